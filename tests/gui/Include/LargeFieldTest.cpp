#include "Include/LargeField.h"

#include "Dialogs/Common/BxColor.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace LargeFieldTests {

namespace {
// Rows of an image that hold a pixel of the given colour (fuzzy, for anti-aliasing).
struct structInk {
    int nTop = -1, nBottom = -1, nLeft = -1, nRight = -1;
};
structInk InkOf(const QImage& img, const QColor& clrBackground)
{
    structInk ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - clrBackground.red()) + std::abs(c.green() - clrBackground.green()) +
                    std::abs(c.blue() - clrBackground.blue()) < 120)
                continue;
            if (ink.nTop < 0) ink.nTop = y;
            ink.nBottom = y;
            if (ink.nLeft < 0 || x < ink.nLeft) ink.nLeft = x;
            if (x > ink.nRight) ink.nRight = x;
        }
    return ink;
}

class CPaintCounter : public QObject
{
public:
    int m_nPaints = 0;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint) ++m_nPaints;
        return false;
    }
};
}  // namespace

TEST(LargeField, PaintsBackgroundAndTextSizedToTheField)
{
    CLargeField field;
    field.resize(300, 90);
    field.SetBkColor(RGB(0, 0, 128));
    field.SetTextColor(RGB(255, 255, 0));
    field.SetSizing(2, 0);
    field.SetText("12\nAnna");
    QImage img = field.grab().toImage();
    EXPECT_EQ(field.LastFontHeight(), 45);
    // A sampled pixel far from the text has the background colour.
    EXPECT_EQ(img.pixelColor(295, 5), QColor(0, 0, 128));
    EXPECT_EQ(img.pixelColor(0, 89), QColor(0, 0, 128));
    // Both lines are drawn: ink in the upper and in the lower half, starting at x = 90 / 16.
    structInk upper = InkOf(img.copy(0, 0, 300, 45), QColor(0, 0, 128));
    structInk lower = InkOf(img.copy(0, 45, 300, 45), QColor(0, 0, 128));
    EXPECT_GE(upper.nTop, 0);
    EXPECT_GE(lower.nTop, 0);
    EXPECT_GE(upper.nLeft, 5);
    EXPECT_LE(upper.nLeft, 12);
}

TEST(LargeField, CellHeightFillsTheRowAsOnTheClassicPlatform)
{
    // One row of 100 pixels: the cell (ascent + descent) is the row, so a
    // digit's ink reaches from near the top to the baseline, well inside the field.
    CLargeField field;
    field.resize(400, 100);
    field.SetText("8");
    QImage img = field.grab().toImage();
    structInk ink = InkOf(img, Qt::white);
    ASSERT_GE(ink.nTop, 0);
    int nInkHeight = ink.nBottom - ink.nTop + 1;
    EXPECT_GT(nInkHeight, 55);
    EXPECT_LT(nInkHeight, 80);
    EXPECT_GT(ink.nTop, 5);
    EXPECT_LT(ink.nBottom, 95);

    // An empty text paints only the background.
    field.SetText("");
    EXPECT_LT(InkOf(field.grab().toImage(), Qt::white).nTop, 0);
}

TEST(LargeField, FittingKeepsTheTextInsideTheWidth)
{
    CLargeField field;
    field.resize(200, 90);
    field.SetSizing(1, -1);
    field.SetText("Alexandra Winterbottom");
    structInk ink = InkOf(field.grab().toImage(), Qt::white);
    EXPECT_LT(field.LastFontHeight(), 90);
    EXPECT_LT(ink.nRight, 200);
    field.SetText("Al");
    field.grab();
    EXPECT_EQ(field.LastFontHeight(), 90);

    // Fit 4: the same height for one and four characters.
    field.SetSizing(1, 4);
    field.SetText("7");
    field.grab();
    int nOne = field.LastFontHeight();
    field.SetText("1234");
    field.grab();
    EXPECT_EQ(field.LastFontHeight(), nOne);
}

// The restart banner: two rows, vertically centred, in a wide title field.
// Both lines are drawn whole, with as much room above as below.
TEST(LargeField, CentredTwoRowBannerShowsBothLinesWhole)
{
    CLargeField field;
    field.resize(900, 60);
    field.SetBkColor(RGB(164, 164, 164));
    field.SetTextColor(RGB(0, 0, 0));
    field.SetSizing(2, -1);
    field.SetVerticalCentre(true);
    field.SetText("*** RESTART ***\nCars should start from the indicated zones !");
    const structInk ink = InkOf(field.grab().toImage(), QColor(164, 164, 164));
    EXPECT_EQ(field.LastFontHeight(), 30);
    ASSERT_GE(ink.nTop, 0);
    EXPECT_LT(ink.nBottom, 60 - 2) << "the second line is cut at the bottom";
    // The glyphs' own margins differ above and below: half a line at most.
    EXPECT_LT(std::abs(ink.nTop - (59 - ink.nBottom)), 15);
}

TEST(LargeField, SystemColoursFollowThePalette)
{
    CLargeField field;
    field.SetBkColor(CLR_SYSTEM);
    field.SetTextColor(CLR_SYSTEM);
    EXPECT_EQ(field.BkColor(), SystemColorRef(QPalette::Button));
    EXPECT_EQ(field.TextColor(), SystemColorRef(QPalette::ButtonText));
}

TEST(LargeField, AnimationRunsTenPaintsAndEndsWithTheNewText)
{
    CLargeField field;
    field.resize(200, 60);
    field.SetText("12");
    field.show();
    QApplication::processEvents();
    CPaintCounter counter;
    field.installEventFilter(&counter);
    field.SetTextAnimated("13");
    WaitUntil([&] { return !field.IsAnimating() && counter.m_nPaints > 0; }, 10000, PumpEvents);
    EXPECT_FALSE(field.IsAnimating());
    EXPECT_EQ(field.GetText(), "13");
    EXPECT_GE(counter.m_nPaints, 10);
    // The timer is gone: no further paints come by themselves.
    int nPaints = counter.m_nPaints;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(counter.m_nPaints, nPaints);

    // SetText during an animation ends it at once.
    field.SetTextAnimated("14");
    QApplication::processEvents();
    field.SetText("20");
    EXPECT_FALSE(field.IsAnimating());
    EXPECT_EQ(field.GetText(), "20");
}

}  // namespace LargeFieldTests
