/*
 * Push buttons that may become the dialog's default unless switched off; a static helper makes the
 * button whose bxId matches the default.
 */
#include "Dialogs/Common/OddButton.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QVariant>

COddButton::COddButton(QWidget* pParent) : QPushButton(pParent) { setAutoDefault(true); }

COddButton::COddButton(const QString& strText, QWidget* pParent) : QPushButton(strText, pParent)
{
    setAutoDefault(true);
}

void COddButton::EnableDefault(bool bCanBeDefault)
{
    setAutoDefault(bCanBeDefault);
    if (!bCanBeDefault) setDefault(false);
}

void COddButton::SetDefaultButton(QWidget* pWindow, int nId)
{
    TRACE_ENTER();
    if (!pWindow) return;
    // Every other push button loses default; a button without bxId reads as 0.
    for (QPushButton* pButton : pWindow->findChildren<QPushButton*>())
        pButton->setDefault(pButton->property("bxId").toInt() == nId);
}
