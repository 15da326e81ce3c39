// Whether the texts of a window's controls can be read: every caption of a
// label, button, check box, radio button or group box fits its control in
// the control's own font, every button has a caption or a tooltip, and the
// window has a title of its own.
#pragma once

#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/Common/WrapButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <string>
#include <vector>

// A button's caption as it is drawn: "&&" is one ampersand, a single '&'
// marks the next character and is not drawn.
inline QString DrawnButtonText(const QString& strCaption)
{
    QString strOut;
    for (int i = 0; i < strCaption.size(); ++i) {
        if (strCaption[i] == '&' && i + 1 < strCaption.size()) ++i;
        strOut += strCaption[i];
    }
    return strOut;
}

inline int WidestLine(const QFontMetrics& fm, const QStringList& arrLines)
{
    int nWidest = 0;
    for (const QString& strLine : arrLines) nWidest = std::max(nWidest, fm.horizontalAdvance(strLine));
    return nWidest;
}

// Height of n lines as Qt lays them out.
inline int LinesHeight(const QFontMetrics& fm, int nLines)
{
    return nLines <= 0 ? 0 : fm.height() + (nLines - 1) * fm.lineSpacing();
}

// Why the text of one control does not fit (empty when it fits or the
// control shows no text of the kinds checked).
inline std::string WhyTextDoesNotFit(const QWidget* pControl)
{
    auto why = [pControl](const QString& strText, int nNeedW, int nNeedH, int nRoomW, int nRoomH) -> std::string {
        if (nNeedW <= nRoomW && nNeedH <= nRoomH) return std::string();
        return "\"" + strText.toStdString() + "\" needs " + std::to_string(nNeedW) + "x" + std::to_string(nNeedH) +
               ", room " + std::to_string(nRoomW) + "x" + std::to_string(nRoomH) + " (control " +
               std::to_string(ControlId(pControl)) + ")";
    };
    const QFontMetrics fm(pControl->font());
    if (auto* pLabel = qobject_cast<const QLabel*>(pControl)) {
        const QString strText = pLabel->text();
        if (strText.isEmpty() || !pLabel->pixmap().isNull()) return std::string();
        if (strText.contains("&&")) return "\"" + strText.toStdString() + "\" shows a doubled ampersand";
        const QRect rc = pLabel->contentsRect();
        if (pLabel->wordWrap()) {
            const QRect rcNeed =
                fm.boundingRect(QRect(0, 0, rc.width(), 100000), Qt::TextWordWrap | pLabel->alignment(), strText);
            return why(strText, rcNeed.width(), rcNeed.height(), rc.width(), rc.height());
        }
        const QStringList arrLines = strText.split('\n');
        return why(strText, WidestLine(fm, arrLines), LinesHeight(fm, static_cast<int>(arrLines.size())), rc.width(),
                   rc.height());
    }
    if (auto* pBox = qobject_cast<const QGroupBox*>(pControl)) {
        if (pBox->title().isEmpty()) return std::string();
        QStyleOptionGroupBox opt;
        opt.initFrom(pBox);
        opt.text = pBox->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect rcLabel = pBox->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, pBox);
        const QString strText = DrawnButtonText(pBox->title());
        return why(strText, rcLabel.left() + fm.horizontalAdvance(strText), fm.height(), pBox->width(), pBox->height());
    }
    auto* pButton = qobject_cast<const QAbstractButton*>(pControl);
    if (!pButton || pButton->text().isEmpty()) return std::string();
    if (auto* pColor = qobject_cast<const CColorButton*>(pButton)) {
        const QString strText = StaticText(pButton->text());
        // Lines are drawn 3 pixels in from either side; without the
        // multi-line style the caption is one line.
        const QStringList arrLines =
            pColor->IsMultiLine() ? strText.split('\n') : QStringList{QString(strText).replace('\n', ' ')};
        // One line is centred: its ink must stand inside; several: their cells.
        const int nNeedH = arrLines.size() == 1 ? fm.tightBoundingRect(arrLines.front()).height()
                                                : LinesHeight(fm, static_cast<int>(arrLines.size()));
        return why(strText, WidestLine(fm, arrLines), nNeedH, pColor->width() - 6, pColor->height());
    }
    const QString strText = DrawnButtonText(pButton->text());
    const QStringList arrLines = strText.split('\n');
    // One line: its ink must stand inside the control; several: their cells.
    const int nNeedH = arrLines.size() == 1 ? fm.tightBoundingRect(strText).height()
                                            : LinesHeight(fm, static_cast<int>(arrLines.size()));
    if (qobject_cast<const QCheckBox*>(pButton) || qobject_cast<const QRadioButton*>(pButton)) {
        // The text stands right of the indicator.
        QStyleOptionButton opt;
        opt.initFrom(pButton);
        opt.text = pButton->text();
        const QStyle::SubElement eContents = qobject_cast<const QCheckBox*>(pButton) ? QStyle::SE_CheckBoxContents
                                                                                    : QStyle::SE_RadioButtonContents;
        const QRect rc = pButton->style()->subElementRect(eContents, &opt, pButton);
        return why(strText, WidestLine(fm, arrLines), nNeedH, rc.width(), pButton->height());
    }
    if (qobject_cast<const CWrapButton*>(pButton)) {
        const QRect rc = CWrapButton::TextRect(pButton->rect());
        const QRect rcNeed = fm.boundingRect(QRect(0, 0, rc.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, strText);
        return why(strText, rcNeed.width(), rcNeed.height(), rc.width(), rc.height());
    }
    // A push button: inside its bevel, two pixels on either side.
    return why(strText, WidestLine(fm, arrLines), nNeedH, pButton->width() - 4, pButton->height());
}

// Every control of the window with a control id whose text does not fit.
inline std::vector<std::string> TextsThatDoNotFit(const QWidget& window)
{
    std::vector<std::string> arrProblems;
    for (const QWidget* pControl : window.findChildren<QWidget*>())
        // A place-holder too small to show a letter is passed over.
        if (ControlId(pControl) != 0 && pControl->width() >= 8 && pControl->height() >= 8)
            if (std::string strWhy = WhyTextDoesNotFit(pControl); !strWhy.empty()) arrProblems.push_back(strWhy);
    return arrProblems;
}

// Push buttons that show neither a caption nor have a tooltip (an icon
// alone says nothing to the mouse pointer).
inline std::vector<int> ButtonsWithoutCaptionOrTooltip(const QWidget& window)
{
    std::vector<int> arrIds;
    for (const QPushButton* pButton : window.findChildren<QPushButton*>())
        if (pButton->text().trimmed().isEmpty() && pButton->toolTip().trimmed().isEmpty() &&
            !pButton->isHidden())
            arrIds.push_back(ControlId(pButton));
    return arrIds;
}

// What is wrong with a window's title (empty when nothing).
inline std::string WhatIsWrongWithTheTitle(const QWidget& window)
{
    const QString strTitle = window.windowTitle();
    if (strTitle.trimmed().isEmpty()) return "no title";
    if (strTitle == "Dialog") return "titled \"Dialog\"";
    for (const QChar c : strTitle)
        if (c.unicode() < 0x20) return "\"" + strTitle.toStdString() + "\" holds a control character";
    return std::string();
}
