/*
 * Paints a text that fills the field: every setter only stores a value and asks for a repaint, and
 * paintEvent does all the sizing. It takes a font height from the field's size, rows and fit rule
 * through the layout functions, then shrinks that height until the widest line, measured in the
 * very fonts used to draw it, fits the room. Character metrics are cached per face, weight and
 * italic between paints. An animated text is moved on by a timer whose ticks only request paints;
 * each paint advances the animation one step and tells when the timer starts and stops.
 */
#include "Include/LargeField.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/BxColor.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <algorithm>
#include <QPainter>
#include <QTimerEvent>

namespace {
// The face for every field that has no name of its own; a change shows at each such field's next
// paint.
QString g_strDefaultFontName = QStringLiteral("Arial");
// Em size of the font that measures texts for the fit rule.
constexpr int MEASURE_EM = 100;
}  // namespace

CLargeField::CLargeField(QWidget* pParent) : QWidget(pParent)
{
    // The paint covers the whole field: nothing is erased beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CLargeField::~CLargeField()
{
    // A timer id of 0 means no timer is running.
    if (m_nAnimationTimer) killTimer(m_nAnimationTimer);
}

void CLargeField::SetText(const QString& strText)
{
    // A direct text ends any animation under way; the pending text is dropped.
    m_strShown = strText;
    m_strNext.clear();
    m_nAnimationCounter = 0;
    // The animation timer has nothing left to do.
    if (m_nAnimationTimer) {
        killTimer(m_nAnimationTimer);
        m_nAnimationTimer = 0;
    }
    update();
}

void CLargeField::SetTextAnimated(const QString& strText)
{
    m_strNext = strText;
    // No timer is started here: the next paint sees the counter and starts it through the
    // animation step.
    m_nAnimationCounter = LARGE_FIELD_ANIMATION_STEPS;
    update();
}

void CLargeField::SetBkColor(COLORREF clr)
{
    // The system colour is resolved when set, so a later palette change is not followed.
    m_clrBackground = clr == CLR_SYSTEM ? SystemColorRef(QPalette::Button) : clr;
    update();
}

void CLargeField::SetTextColor(COLORREF clr)
{
    m_clrText = clr == CLR_SYSTEM ? SystemColorRef(QPalette::ButtonText) : clr;
    update();
}

void CLargeField::SetSizing(int nRows, int nFitChars)
{
    // A row count of 0 or below leaves the previous count in place.
    if (nRows > 0) m_nRows = nRows;
    m_nFitChars = nFitChars;
    update();
}

void CLargeField::SetSmallerSubLines(bool b)
{
    m_bSmallerSubLines = b;
    update();
}
void CLargeField::SetVerticalCentre(bool b)
{
    m_bVerticalCentre = b;
    update();
}
void CLargeField::SetBold(bool b)
{
    m_bBold = b;
    update();
}
void CLargeField::SetItalic(bool b)
{
    m_bItalic = b;
    update();
}
void CLargeField::SetUnderline(bool b)
{
    m_bUnderline = b;
    update();
}
void CLargeField::SetStrikeOut(bool b)
{
    m_bStrikeOut = b;
    update();
}
void CLargeField::SetFontName(const QString& strName)
{
    m_strFontName = strName;
    update();
}
void CLargeField::SetDefaultFontName(const QString& strName) { g_strDefaultFontName = strName; }
QString CLargeField::DefaultFontName() { return g_strDefaultFontName; }

QFont CLargeField::FontForCellHeight(int nCellHeight) const
{
    QFont font(m_strFontName.isEmpty() ? g_strDefaultFontName : m_strFontName);
    font.setWeight(m_bBold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_bItalic);
    font.setUnderline(m_bUnderline);
    font.setStrikeOut(m_bStrikeOut);
    // Metrics is called for its side effect: it refreshes m_dCellPerEm for the current face before
    // the pixel size is computed. Without it, the ratio of the previously measured face would be
    // used.
    Metrics();  // the face's cell-to-em ratio
    font.setPixelSize(EmPixelSizeForCellHeight(nCellHeight, m_dCellPerEm));
    return font;
}

const structCharMetrics& CLargeField::Metrics() const
{
    QString strFace = m_strFontName.isEmpty() ? g_strDefaultFontName : m_strFontName;
    // Underline and strike-out are left out of the key because they do not change widths or cell
    // height. A bold italic face named "Arial" gives the key "Arial|bi".
    QString strKey = strFace + (m_bBold ? "|b" : "|n") + (m_bItalic ? "i" : "");
    if (strKey == m_strMetricsKey) return m_metrics;
    QFont font(strFace);
    font.setWeight(m_bBold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_bItalic);
    font.setPixelSize(MEASURE_EM);
    QFontMetricsF fm(font);
    // Measured at 100 px: an ascent of 90 and a descent of 25 give a cell of 115 px and a ratio of
    // 1.15, which FontForCellHeight divides back out.
    double dCell = fm.ascent() + fm.descent();
    m_metrics.nCellHeight = static_cast<int>(dCell + 0.5);
    m_dCellPerEm = dCell / MEASURE_EM;
    // Widths for codes 0 to 127, rounded to whole pixels, with control codes below 32 counted as
    // zero.
    for (int c = 0; c < 128; ++c)
        m_metrics.arrWidths[static_cast<size_t>(c)] =
            c < 32 ? 0 : static_cast<int>(fm.horizontalAdvance(QChar(c)) + 0.5);
    m_strMetricsKey = strKey;
    return m_metrics;
}

int CLargeField::DrawnTextWidth(const QFont& font, const QString& strLine)
{
    if (strLine.isEmpty()) return 0;
    QFontMetrics fm(font);
    // The advance, or the ink where a glyph reaches beyond it (italics).
    return std::max(fm.horizontalAdvance(strLine), fm.boundingRect(strLine).right() + 1);
}

void CLargeField::paintEvent(QPaintEvent*)
{
    TRACE_ENTER();
    QPainter painter(this);
    const int W = width();
    const int H = height();
    // The whole field is filled first, as the opaque-paint attribute requires.
    painter.fillRect(rect(), ColorFromRef(m_clrBackground));

    structLargeFieldSizing sizing;
    sizing.nWidth = W;
    sizing.nHeight = H;
    sizing.nRows = m_nRows;
    sizing.bSmallerSubLines = m_bSmallerSubLines;
    sizing.nFitChars = m_nFitChars;
    const std::string strShown = m_strShown.toStdString();
    const std::string strNext = m_strNext.toStdString();
    int M = LargeFieldFontHeight(sizing, strShown, Metrics());

    // The animation step chooses the text and where it starts.
    structLargeFieldFrame frame = LargeFieldAnimationStep(m_nAnimationCounter, strShown, strNext, M);

    // Whatever the rows and the fit rule gave, the text drawn stays inside
    // the field: measured with the very fonts it is drawn in.
    auto measureWidth = [this, &frame](int nHeight) {
        int nWidest = 0;
        for (const structLargeFieldLine& line : LargeFieldLines(frame.strDrawn, nHeight, 0, m_bSmallerSubLines))
            nWidest = std::max(nWidest, DrawnTextWidth(FontForCellHeight(line.nFontHeight),
                                                       QString::fromStdString(line.strText)));
        return nWidest;
    };
    // When the width check shrinks the height, the step is worked out again because its start
    // position depends on the height. The step's results are stored only once, below, so the
    // animation moves on by one step per paint.
    const int nFitted = LargeFieldShrinkToRoom(M, LargeFieldTextRoom(W, H), measureWidth);
    if (nFitted != M) {
        M = nFitted;
        frame = LargeFieldAnimationStep(m_nAnimationCounter, strShown, strNext, M);
    }
    m_nLastFontHeight = M;
    // The timer is started or stopped as the step asks; a running timer is never started twice.
    if (frame.bStartTimer && !m_nAnimationTimer) m_nAnimationTimer = startTimer(LARGE_FIELD_TIMER_MS);
    if (frame.bStopTimer && m_nAnimationTimer) {
        killTimer(m_nAnimationTimer);
        m_nAnimationTimer = 0;
    }
    m_nAnimationCounter = frame.nCounter;
    m_strShown = QString::fromStdString(frame.strShown);
    m_strNext = QString::fromStdString(frame.strNext);
    // Centring counts the lines of the text that stays in view, not of the text scrolling in.
    int nY0 = frame.nY0;
    // The whole block of lines is centred: the text that stays, not the one
    // an animation brings in below it.
    if (m_bVerticalCentre)
        nY0 += LargeFieldCentreOffset(H, M, LargeFieldLineCount(frame.nCounter > 0 ? strShown : frame.strShown));
    // The state above is stored even when nothing is drawn, and the background is already painted.
    if (frame.strDrawn.empty()) return;

    painter.setPen(ColorFromRef(m_clrText));
    const int x = LargeFieldTextX(H);
    // The font is rebuilt only when the height changes from one line to the next, as with smaller
    // sub-lines.
    int nCurrentHeight = -1;
    QFont font;
    for (const structLargeFieldLine& line : LargeFieldLines(frame.strDrawn, M, nY0, m_bSmallerSubLines)) {
        if (line.nFontHeight != nCurrentHeight) {
            nCurrentHeight = line.nFontHeight;
            font = FontForCellHeight(nCurrentHeight);
            painter.setFont(font);
        }
        // The cell's top at y, as the text is placed on the classic platform.
        QFontMetrics fm(font);
        // drawText takes the baseline, so the ascent is added to put the top of the cell at
        // line.nY.
        painter.drawText(QPoint(x, line.nY + fm.ascent()), QString::fromStdString(line.strText));
    }
}

void CLargeField::timerEvent(QTimerEvent* pEvent)
{
    // Ticks of the animation timer only request a paint; paintEvent decides what moves.
    if (pEvent->timerId() == m_nAnimationTimer) {
        update();
        return;
    }
    QWidget::timerEvent(pEvent);
}

void CLargeField::mousePressEvent(QMouseEvent* pEvent)
{
    m_bPressed = pEvent->button() == Qt::LeftButton;
    QWidget::mousePressEvent(pEvent);
}

void CLargeField::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // A click needs a left press followed by a left release inside the field; a release outside
    // only clears the press.
    const bool bClick = m_bPressed && pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint());
    m_bPressed = false;
    QWidget::mouseReleaseEvent(pEvent);
    if (bClick) emit clicked();
}
