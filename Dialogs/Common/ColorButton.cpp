/*
 * Draws a push button in the classic 3D style with caller-chosen colours: a face fill, a two-ring
 * frame that looks raised or pressed, text shifted by one pixel, and a dotted focus rectangle.
 * Colours are kept as COLORREF and converted only when painting, so CLR_SYSTEM follows the
 * application palette. Each SetColor overload stores its extra colours and then calls the shorter
 * overload, which ends in update() to repaint.
 */
#include "Dialogs/Common/ColorButton.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/BxColor.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariant>

CColorButton::CColorButton(QWidget* pParent) : COddButton(pParent) { SetDefaultColors(); }

CColorButton::CColorButton(COLORREF clrText, COLORREF clrFace, QWidget* pParent) : COddButton(pParent)
{
    // Palette defaults come first, so the light, highlight and shadow colours this overload does
    // not take stay as palette colours.
    SetDefaultColors();
    SetColor(clrText, clrFace, SystemColorRef(QPalette::Button));
}

CColorButton::CColorButton(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, QWidget* pParent)
    : COddButton(pParent)
{
    SetDefaultColors();
    SetColor(clrText, clrFace, clrDisabled);
}

CColorButton::CColorButton(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, COLORREF clrLight,
                           COLORREF clrHighlight, COLORREF clrShadow, COLORREF clrDarkShadow, QWidget* pParent)
    : COddButton(pParent)
{
    // Every colour is given here, so no palette defaults are read.
    SetColor(clrText, clrFace, clrDisabled, clrLight, clrHighlight, clrShadow, clrDarkShadow);
}

void CColorButton::SetColor(COLORREF clrText, COLORREF clrFace)
{
    m_clrText = clrText;
    m_clrFace = clrFace;
    update();
}

void CColorButton::SetColor(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled)
{
    m_clrDisabled = clrDisabled;
    SetColor(clrText, clrFace);
}

void CColorButton::SetColor(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, COLORREF clrLight,
                            COLORREF clrHighlight, COLORREF clrShadow, COLORREF clrDarkShadow)
{
    m_clrLight = clrLight;
    m_clrHighlight = clrHighlight;
    m_clrShadow = clrShadow;
    m_clrDarkShadow = clrDarkShadow;
    SetColor(clrText, clrFace, clrDisabled);
}

void CColorButton::SetDefaultColors()
{
    m_clrText = SystemColorRef(QPalette::ButtonText);
    m_clrFace = SystemColorRef(QPalette::Button);
    m_clrDisabled = SystemColorRef(QPalette::Button);
    m_clrLight = SystemColorRef(QPalette::Midlight);
    m_clrHighlight = SystemColorRef(QPalette::Light);
    m_clrShadow = SystemColorRef(QPalette::Mid);
    m_clrDarkShadow = SystemColorRef(QPalette::Dark);
    update();
}

void CColorButton::SetMultiLine(bool bMultiLine)
{
    m_bMultiLine = bMultiLine;
    update();
}

void CColorButton::SetTextAlign(EButtonAlign eAlign, EButtonVAlign eVAlign)
{
    m_eAlign = eAlign;
    m_eVAlign = eVAlign;
    update();
}

namespace {
// One-pixel lines on the inside of a rectangle given by its edges
// (right and bottom exclusive, as the classic drawing functions take them).
void Line(QPainter& p, const QColor& c, int x1, int y1, int x2, int y2)
{
    p.setPen(QPen(c, 1));
    p.drawLine(x1, y1, x2, y2);
}
void Frame(QPainter& p, const QColor& c, const QRect& rc)
{
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle, so the rectangle is
    // shrunk by one to keep the line inside.
    p.drawRect(rc.adjusted(0, 0, -1, -1));
}
void Raised(QPainter& p, const QColor& clrTopLeft, const QColor& clrBottomRight, const QRect& rc)
{
    // r and b are the last pixels inside; for example, left 0 and width 10 give r = 9.
    int l = rc.left(), t = rc.top(), r = rc.left() + rc.width() - 1, b = rc.top() + rc.height() - 1;
    Line(p, clrTopLeft, l, t, r, t);
    Line(p, clrTopLeft, l, t, l, b);
    Line(p, clrBottomRight, l, b, r, b);
    Line(p, clrBottomRight, r, t, r, b);
}
}  // namespace

void CColorButton::paintEvent(QPaintEvent*)
{
    TRACE_ENTER();
    QPainter p(this);
    QRect rc = rect();
    bool bDisabled = !isEnabled();
    bool bSelected = isDown();
    bool bFocus = hasFocus();
    bool bDefault = isDefault();

    // 1. Face.
    p.fillRect(rc, ColorFromRef(bDisabled ? m_clrDisabled : m_clrFace));

    // 2. Frame: pressed, outlined and raised, or raised.
    QRect rcFrame = rc;
    // Pressed: two sunken rings, dark shadow outside and shadow inside, each step shrinking the
    // rectangle by one pixel per side.
    if (bSelected) {
        Frame(p, ColorFromRef(m_clrDarkShadow), rcFrame);
        rcFrame.adjust(1, 1, -1, -1);
        Frame(p, ColorFromRef(m_clrShadow), rcFrame);
    } else {
        // Focus or default adds a black outer ring, which pushes both raised rings one pixel
        // further in.
        if (bFocus || bDefault) {
            Frame(p, Qt::black, rcFrame);
            rcFrame.adjust(1, 1, -1, -1);
        }
        Raised(p, ColorFromRef(m_clrHighlight), ColorFromRef(m_clrDarkShadow), rcFrame);
        rcFrame.adjust(1, 1, -1, -1);
        Raised(p, ColorFromRef(m_clrLight), ColorFromRef(m_clrShadow), rcFrame);
    }

    // 3. Text, one pixel left-up (normal) or right-down (pressed). As on
    // every push button, "&&" is one ampersand and "&" marks the mnemonic.
    QString strText = text();
    // In single-line mode, newlines become spaces so the text draws as one line.
    QStringList arrLines = m_bMultiLine ? strText.split('\n') : QStringList{QString(strText).replace('\n', ' ')};
    QFontMetrics fm(font());
    int nLineHeight = fm.height();
    int nLines = static_cast<int>(arrLines.size());
    auto Draw = [&](const QRect& rcText, const QColor& color) {
        // Edges as the classic rectangle: right and bottom exclusive.
        int nLeft = rcText.left(), nTop = rcText.top();
        int nRight = rcText.left() + rcText.width(), nBottom = rcText.top() + rcText.height();
        int nFirstTop;
        switch (m_eVAlign) {
        case EButtonVAlign::Bottom: nFirstTop = nBottom - nLineHeight * nLines - 2; break;
        case EButtonVAlign::Top: nFirstTop = nTop + 2; break;
        // Example: the up-left rectangle of a 30-pixel button (top -1, bottom 29) with line height
        // 13 and one line gives (29 - 13 + 1) / 2 - 1 = 7.
        default: nFirstTop = (nBottom - nLineHeight * nLines - nTop) / 2 - 1; break;
        }
        // Mnemonic underlines follow the style's hint; each entry is drawn single-line because the
        // text was already split above.
        int nFlags = Qt::TextSingleLine |
                     (style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) ? Qt::TextShowMnemonic
                                                                                      : Qt::TextHideMnemonic);
        switch (m_eAlign) {
        case EButtonAlign::Left: nFlags |= Qt::AlignLeft | Qt::AlignTop; break;
        case EButtonAlign::Right: nFlags |= Qt::AlignRight | Qt::AlignTop; break;
        case EButtonAlign::Center: nFlags |= Qt::AlignHCenter | Qt::AlignTop; break;
        case EButtonAlign::Neither: nFlags |= Qt::AlignHCenter | Qt::AlignVCenter; break;
        }
        p.setPen(color);
        for (int i = 0; i < nLines; ++i) {
            // Each line box is inset 3 pixels from the left and right edges; QPoint corners are
            // inclusive, hence the extra -1 on the exclusive right edge.
            QRect rcLine(QPoint(nLeft + 3, nFirstTop + i * nLineHeight),
                         QPoint(nRight - 3 - 1, nFirstTop + (i + 1) * nLineHeight - 1));
            p.drawText(rcLine, nFlags, arrLines[i]);
        }
    };
    QRect rcUpLeft = rc.translated(-1, -1);
    QRect rcDownRight = rc.translated(1, 1);
    // Disabled text looks embossed: white one pixel down-right, then grey one pixel up-left drawn
    // over it.
    if (bDisabled) {
        Draw(rcDownRight, Qt::white);
        Draw(rcUpLeft, QColor(128, 128, 128));
    } else {
        // Pressed text moves one pixel down-right; CLR_SYSTEM text takes the palette's button-text
        // colour.
        Draw(bSelected ? rcDownRight : rcUpLeft, ColorFromRef(m_clrText, QPalette::ButtonText));
    }

    // 4. Focus rectangle.
    if (bFocus) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The dotted rectangle is inset 4 pixels on each side, and the far edges take one pixel
        // more for the pen, as in Frame.
        p.drawRect(rc.adjusted(4, 4, -5, -5));
    }
}
