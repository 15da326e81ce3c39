// Text extents and fonts of a paint device, as the pages of a printed list
// (PrintListLayout.h) are laid out and drawn on it: a font of cell height h
// is the face at the pixel size whose line height is h.
#pragma once

#include "Dialogs/Logic/Common/PrintListLayout.h"

#include <QFont>

#include <map>
#include <string>
#include <utility>

class QPaintDevice;

class CQtPrintMetrics : public IPrintTextMetrics
{
public:
    explicit CQtPrintMetrics(QPaintDevice* pDevice) : m_pDevice(pDevice) {}
    int TextWidth(const structPrintFont& font, const std::string& strText) const override;
    QFont Font(const structPrintFont& font) const;

private:
    QPaintDevice* m_pDevice;
    mutable std::map<std::pair<std::string, int>, QFont> m_mapFonts;
};
