// COLORREF values to Qt colours: the one place where the conversion lives.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

// The colour of a COLORREF; CLR_SYSTEM (-1) gives the application palette's
// colour for the role.
inline QColor ColorFromRef(COLORREF clr, QPalette::ColorRole eSystemRole = QPalette::Button)
{
    if (clr == CLR_SYSTEM) return QApplication::palette().color(QPalette::Active, eSystemRole);
    return QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr));
}

inline COLORREF RefFromColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// The system colour of a palette role as a COLORREF.
inline COLORREF SystemColorRef(QPalette::ColorRole eRole)
{
    return RefFromColor(QApplication::palette().color(QPalette::Active, eRole));
}
