/*
 * Tests the program's own Qt controls by drawing them offscreen and reading the pixels, or by
 * driving them with keys and mouse through QTest. Colour buttons are judged by their face colour
 * and by which rows hold pixels of the text colour. RowsWith and Bands turn a grabbed image into a
 * list of such rows and a count of their runs. The extended combo box is filled with race types,
 * two of them flagged as headings, and the tests check that no key, click or activation leaves a
 * heading as the current item.
 */
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ComboFillTarget.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Logic/Common/ComboMemory.h"
#include "Dialogs/Logic/Common/ComboMemoryList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ControlsTests {

namespace {
// Rows holding a pixel close to the colour.
std::vector<int> RowsWith(const QImage& img, const QColor& clr, int nTolerance = 60)
{
    // Each row is listed at most once, in rising order, because the inner loop stops at the first
    // match; Bands relies on that order.
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 5; x < img.width() - 5; ++x) {
            QColor c = img.pixelColor(x, y);
            // Closeness is the sum of the three channel differences: grey 128,128,128 against
            // 120,130,128 differs by 8 + 2 + 0 = 10, which passes a tolerance of 30.
            if (std::abs(c.red() - clr.red()) + std::abs(c.green() - clr.green()) + std::abs(c.blue() - clr.blue()) <
                nTolerance) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

int Bands(const std::vector<int>& rows)
{
    int nBands = 0;
    // Counts runs of consecutive rows: {3,4,5,9,10} gives 2, since 9 is not 5 + 1; an empty list
    // gives 0.
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1) ++nBands;
    return nBands;
}

void FillRaceTypes(CExtendedComboBox& combo)
{
    for (const char* p : {"Practice", "Free practice", "Timed practice", "Races", "Heat race", "Team race"})
        combo.addItem(p);
    // Item 0 "Practice" and item 3 "Races" get flag 1, the headings the tests below expect to be
    // skipped.
    combo.SetItemFlag(0, 1);
    combo.SetItemFlag(3, 1);
}
}  // namespace

TEST(ColorButton, FacesAndEngravedDisabledText)
{
    // The third colour becomes the face once the button is disabled, as the check at 10,14 further
    // down shows.
    CColorButton button(RGB(0, 0, 0), CLR_OK_FACE, RGB(200, 200, 200));
    button.setText("OK");
    button.resize(90, 28);
    QImage img = button.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 14), ColorFromRef(CLR_OK_FACE));
    EXPECT_FALSE(RowsWith(img, Qt::black, 30).empty());

    button.setEnabled(false);
    img = button.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 14), QColor(200, 200, 200));
    // Engraved: white and grey text, no black text.
    EXPECT_FALSE(RowsWith(img, QColor(128, 128, 128), 30).empty());
    EXPECT_FALSE(RowsWith(img, Qt::white, 30).empty());
    img.setPixelColor(0, 0, Qt::white);  // frame pixels aside
    std::vector<int> black;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            if (img.pixelColor(x, y) == QColor(0, 0, 0)) black.push_back(y);
    EXPECT_TRUE(black.empty());
}

TEST(ColorButton, MultiLineCaptionDrawsTwoLines)
{
    CColorButton button(RGB(0, 0, 0), CLR_CANCEL_FACE);
    button.resize(120, 50);
    button.setText("Warm\nup");
    button.SetMultiLine(true);
    // A loose tolerance of 200 lets the anti-aliased edges of the glyphs count, so two text lines
    // with a gap between them give two bands.
    EXPECT_EQ(Bands(RowsWith(button.grab().toImage(), Qt::black, 200)), 2);
    button.SetMultiLine(false);
    EXPECT_EQ(Bands(RowsWith(button.grab().toImage(), Qt::black, 200)), 1);
}

TEST(ExtendedComboBox, HeadingCannotBeChosenByKeys)
{
    CExtendedComboBox combo;
    FillRaceTypes(combo);
    combo.resize(200, 24);
    combo.show();
    combo.setCurrentIndex(2);
    QSignalSpy spy(&combo, &QComboBox::currentIndexChanged);
    // From item 2, Down steps over the heading at 3 to item 4, Up returns to 2, and Home stops at
    // 1 because item 0 is a heading.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 4);  // over the heading "Races"
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.currentIndex(), 2);
    QTest::keyClick(&combo, Qt::Key_Home);
    EXPECT_EQ(combo.currentIndex(), 1);  // the first heading is left out
    // Typing the heading's first letter does not choose it.
    combo.setCurrentIndex(4);
    QTest::keyClicks(&combo, "R");
    EXPECT_TRUE(combo.IsItemEnabled(combo.currentIndex()));
    EXPECT_EQ(combo.currentIndex(), 4);
    // Every index reported while the keys were pressed must be enabled, so no heading was current
    // even for a moment.
    for (const QList<QVariant>& args : spy) EXPECT_TRUE(combo.IsItemEnabled(args.at(0).toInt()));
}

TEST(ExtendedComboBox, HeadingCannotBeChosenByMouse)
{
    CExtendedComboBox combo;
    FillRaceTypes(combo);
    combo.resize(200, 24);
    combo.show();
    combo.setCurrentIndex(4);
    combo.showPopup();
    QApplication::processEvents();
    QAbstractItemView* pView = combo.view();
    QRect rcHeading = pView->visualRect(combo.model()->index(3, 0));
    ASSERT_TRUE(rcHeading.isValid());
    // The click lands in the middle of the heading's row in the popup list.
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, rcHeading.center());
    QApplication::processEvents();
    EXPECT_EQ(combo.currentIndex(), 4);
    EXPECT_EQ(combo.currentText(), "Heat race");

    // An enabled item is chosen as usual.
    if (!pView->isVisible()) combo.showPopup();
    QApplication::processEvents();
    QRect rcTeam = pView->visualRect(combo.model()->index(5, 0));
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, rcTeam.center());
    QApplication::processEvents();
    EXPECT_EQ(combo.currentIndex(), 5);
    combo.hidePopup();

    // Chosen anyway (an activation of a heading): the previous choice comes back.
    emit combo.activated(3);
    EXPECT_EQ(combo.currentIndex(), 5);
}

TEST(ExtendedComboBox, ItemHeightScale)
{
    CExtendedComboBox combo;
    double dScale = ComboScreenScale(combo.logicalDpiX());
    int nBefore = combo.SelectionFieldHeight();
    combo.SetItemHeightScale(0.5);
    // The expected height comes from the same helper, fed the earlier height, a screen scale of
    // 1.0 and the new item scale of 0.5, plus 2.
    EXPECT_EQ(combo.SelectionFieldHeight(), ComboSelectionHeight(nBefore, 1.0, 0.5) + 2);
    EXPECT_DOUBLE_EQ(dScale, 1.0);  // the offscreen screen has 96 dots per inch
}

TEST(ComboFill, FillsAComboBoxFromARememberedList)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem("stale");
    CComboMemoryList list;
    list.m_arrTexts[0] = "Anna";
    list.m_arrTexts[2] = "Carla";
    CComboFillTarget target(&combo);
    // The stale item goes, the empty slot 1 is skipped, leaving 2 items, and "Bert" becomes the
    // edit text even though the list does not hold it.
    CComboMemory().Fill(target, list, "Bert");
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "Anna");
    EXPECT_EQ(combo.itemText(1), "Carla");
    EXPECT_EQ(combo.currentText(), "Bert");
}

}  // namespace ControlsTests
