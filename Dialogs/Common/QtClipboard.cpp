/*
 * Copies and reads plain text on the application clipboard; with no clipboard, setting returns
 * false and reading returns no value.
 */
#include "Dialogs/Common/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool CQtClipboard::SetPlainText(const std::string& strText)
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (!pClipboard) return false;
    pClipboard->clear();
    pClipboard->setText(QString::fromStdString(strText));
    return true;
}

std::optional<std::string> CQtClipboard::GetPlainText()
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (!pClipboard) return std::nullopt;
    return pClipboard->text().toStdString();
}
