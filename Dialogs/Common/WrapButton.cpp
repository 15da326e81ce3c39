/*
 * Paints a push button in two passes. First the style draws the bevel and any icon with the
 * caption blanked, then the caption is drawn centred and word-wrapped inside TextRect.
 */
#include "Dialogs/Common/WrapButton.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

CWrapButton::CWrapButton(const QString& strText, QWidget* pParent) : QPushButton(strText, pParent) {}

void CWrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The bevel (and an icon) as the style draws them, the caption wrapped.
    const QString strText = opt.text;
    opt.text.clear();
    painter.drawControl(QStyle::CE_PushButton, opt);
    if (strText.isEmpty()) return;
    QRect rc = TextRect(rect());
    // A pressed button's caption moves by the style's own press offset, matching where the style
    // would draw it.
    if (isDown()) rc.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                               style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    style()->drawItemText(&painter, rc, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                          isEnabled(), strText, QPalette::ButtonText);
}
