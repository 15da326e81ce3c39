// The pages of a printed list on a fixed page and resolution: title block,
// headings, rows, footer, columns that fit or fall off, and page breaks.
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PrintListLayoutTests {

namespace {
// Every character is half the font's height wide.
class CHalfHeightMetrics : public IPrintTextMetrics
{
public:
    // Width is the UTF-8 character count times half the font height, so a 10-pixel font gives 5
    // pixels a character and a 200-pixel font gives 100 for "X".
    int TextWidth(const structPrintFont& font, const std::string& strText) const override
    {
        return Utf8Length(strText) * font.nHeight / 2;
    }
};

// A page of 1000 × 1400 pixels at 96 dots per inch: font heights equal sizes.
constexpr structPrintDevice kPage{1000, 1400, 96, 96};

// Each heading gets an 80-wide left-aligned column. A row's first cell is its 1-based number and
// cell c holds the letter 'a' + c followed by the 0-based row, so row 0 reads "1", "b0", "c0".
// Every text on a page is unique, so tests can find items by text alone.
CReportList MakeList(int nRows, std::vector<std::string> headings = {"Lane", "Driver", "Laps"})
{
    CReportList list;
    for (size_t c = 0; c < headings.size(); ++c)
        list.InsertColumn(static_cast<int>(c), {headings[c], 80, LVCFMT_LEFT, -1});
    for (int r = 0; r < nRows; ++r) {
        list.InsertItem(r, std::to_string(r + 1));
        for (size_t c = 1; c < headings.size(); ++c)
            list.SetItemText(r, static_cast<int>(c), std::string(1, static_cast<char>('a' + c)) + std::to_string(r));
    }
    return list;
}

// Returns the first text item whose string matches exactly, or null when the text was not laid out
// on the page; only Text items count, never frames, fills or lines.
const structPrintItem* FindText(const structPrintPage& page, const std::string& strText)
{
    for (const structPrintItem& item : page.arrItems)
        if (item.eKind == structPrintItem::Text && item.strText == strText) return &item;
    return nullptr;
}

// The title block's frame: the first frame of the page that starts at the top.
const structPrintItem* TitleFrame(const structPrintPage& page)
{
    for (const structPrintItem& item : page.arrItems)
        if (item.eKind == structPrintItem::Frame && item.rc.top == 0) return &item;
    return nullptr;
}

// The page texts these tests expect show the moment held by this fixed calendar, day/month/year
// and then hours, minutes and seconds with two digits each.
class PrintListLayoutTest : public testing::Test
{
protected:
    CFixedCalendar m_calendar{2026, 3, 7, 9, 5, 3};
    CHalfHeightMetrics m_metrics;
};
}  // namespace

// A list with columns but no rows and a list with no columns at all both give an empty page
// vector, not a page with only a title block.
TEST_F(PrintListLayoutTest, AListWithoutRowsPrintsNoPage)
{
    CPrintListLayout layout;
    CReportList list = MakeList(0);
    EXPECT_TRUE(layout.LayoutPages(list, "Results", kPage, m_metrics).empty());
    CReportList empty;
    EXPECT_TRUE(layout.LayoutPages(empty, "Results", kPage, m_metrics).empty());
}

// Each case sets the four corner texts, the subtitle and the footer flag on a fresh layout. It
// then checks the title frame's height in title-font lines, the headings' top and where the page
// text is placed.
TEST_F(PrintListLayoutTest, TitleBlockGrowsByALinePerCornerLineAndSubtitle)
{
    const std::string strPageText = "Page : 1 - 07/03/2026  09:05:03";
    struct Case
    {
        const char* pszName;
        std::vector<std::string> corners;  // TL, TR, BL, BR
        std::string strSub;
        bool bFooter;
        int nBlockLines;      // in title-font heights
        int nPageTextTop;     // -1: page text in the footer
    };
    // At 96 dpi heights equal sizes, so h is the default title font height; the title itself is
    // drawn at 2h.
    const int h = 10;
    // The title takes two lines. The top corners share one line, the bottom corners another, and
    // each such line counts once when either of its corners is set; the subtitle adds one line, so
    // all five give 5. Without a footer the page text joins the block. It takes the top-right
    // corner when that is free (top 0). Otherwise it takes the bottom-right corner, below the top
    // line, title and any subtitle (3h or 4h).
    const Case cases[] = {
        {"plain", {"", "", "", ""}, "", true, 2, -1},
        {"top left", {"Club", "", "", ""}, "", true, 3, -1},
        {"top right", {"", "Track", "", ""}, "", true, 3, -1},
        {"subtitle", {"", "", "", ""}, "Event", true, 3, -1},
        {"bottom left", {"", "", "Round=1", ""}, "", true, 3, -1},
        {"all five", {"Club", "Track", "Round=1", "Heat race"}, "Event", true, 5, -1},
        {"no footer", {"", "", "", ""}, "", false, 3, 0},
        {"no footer, top right taken", {"", "Track", "", ""}, "", false, 4, 3 * h},
        {"no footer, everything set", {"Club", "Track", "Round=1", ""}, "Event", false, 5, 4 * h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPrintListLayout layout;
        for (int i = 0; i < 4; ++i) layout.SetCornerText(i, c.corners[i]);
        layout.SetSubTitle(c.strSub);
        layout.SetPrintFooter(c.bFooter);
        CReportList list = MakeList(3);
        const auto pages = layout.LayoutPages(list, "Results", kPage, m_metrics);
        ASSERT_EQ(pages.size(), 1u);
        const structPrintItem* pFrame = TitleFrame(pages[0]);
        ASSERT_NE(pFrame, nullptr);
        // The frame runs from the page top to the block's bottom, so its bottom equals the line
        // count times h.
        EXPECT_EQ(pFrame->rc.bottom, c.nBlockLines * h);
        // The title: twice the title font, centred under the top corner line.
        const structPrintItem* pTitle = FindText(pages[0], "Results");
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->font.nHeight, 2 * h);
        EXPECT_EQ(pTitle->eAlign, EPrintAlign::Center);
        // The headings start 20 below the block.
        const structPrintItem* pHeading = FindText(pages[0], "Lane");
        ASSERT_NE(pHeading, nullptr);
        EXPECT_EQ(pHeading->rc.top, c.nBlockLines * h + 20);
        const structPrintItem* pPageText = FindText(pages[0], strPageText);
        ASSERT_NE(pPageText, nullptr);
        // In the footer the page text is bottom-aligned with the page edge, 2 pixels from the
        // left. In the block it is right-aligned h / 4 = 2 pixels from the right edge.
        if (c.nPageTextTop < 0) {
            EXPECT_EQ(pPageText->rc.bottom, kPage.nHeight);  // in the footer band
            EXPECT_EQ(pPageText->rc.left, 2);
        } else {
            EXPECT_EQ(pPageText->rc.top, c.nPageTextTop);
            EXPECT_EQ(pPageText->eAlign, EPrintAlign::Right);
            EXPECT_EQ(pPageText->rc.right, kPage.nWidth - h / 4);
        }
    }
}

// A font size becomes pixels as size × 1200 / 96, so 20 gives 250 (the title text doubles it to
// 500) and 16 gives 200. The frame pen is 1200 / 200 = 6 pixels.
TEST_F(PrintListLayoutTest, FontsScaleWithThePrinterResolution)
{
    CPrintListLayout layout;
    layout.SetTitleFontSize(20);
    layout.SetListFontSize(16);
    CReportList list = MakeList(1);
    const structPrintDevice printer{9000, 12000, 1200, 1200};
    const auto pages = layout.LayoutPages(list, "Intermediate", printer, m_metrics);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(FindText(pages[0], "Intermediate")->font.nHeight, 2 * 250);
    EXPECT_EQ(FindText(pages[0], "Driver")->font.nHeight, 200);
    // The frame's pen: a 200th of an inch.
    EXPECT_EQ(TitleFrame(pages[0])->nPen, 6);
    // Widths: (longest text + 1) × the width of "X" (100 here): "Driver" is 6 long.
    const structPrintItem* pLane = FindText(pages[0], "Lane");
    const structPrintItem* pDriver = FindText(pages[0], "Driver");
    // Lane's longest text is "Lane", 4 characters against the row label "1", so its column is (4 +
    // 1) × 100 wide and Driver starts 500 further right.
    EXPECT_EQ(pDriver->rc.left - pLane->rc.left, (4 + 1) * 100);
}

// A column of width 0 drops both its heading and its cells, and the columns after it move left to
// close the gap.
TEST_F(PrintListLayoutTest, AHiddenColumnDoesNotAppear)
{
    CPrintListLayout layout;
    CReportList list = MakeList(2, {"Lane", "Secret", "Laps"});
    // Setting width 0 is what hides column 1; its heading "Secret" and cell "b0" are then absent.
    list.SetColumnWidth(1, 0);
    const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(FindText(pages[0], "Secret"), nullptr);
    EXPECT_EQ(FindText(pages[0], "b0"), nullptr);
    EXPECT_NE(FindText(pages[0], "c0"), nullptr);
    ASSERT_NE(FindText(pages[0], "Laps"), nullptr);
    // "Laps" follows "Lane" directly: 5 characters of 5 pixels.
    EXPECT_EQ(FindText(pages[0], "Laps")->rc.left, 25 + 4);
}

TEST_F(PrintListLayoutTest, AListWiderThanThePageLosesItsRightColumnsUnlessFitted)
{
    // Ten columns of 30 characters: 155 pixels each, the page holds six.
    std::vector<std::string> headings;
    // "Column N" is 8 characters, and the 21 dots make 29; the extra character of the width rule
    // brings each column to the 30 counted above.
    for (int c = 0; c < 10; ++c) headings.push_back("Column " + std::to_string(c) + std::string(21, '.'));
    struct Case
    {
        bool bFit, bShrink, bClip;
        int nShown;
    };
    // Only fitting and shrinking together bring all ten headings onto the page. Shrinking without
    // fitting has no effect. Without clipping, the seventh column, which crosses the right edge,
    // is placed as well.
    const Case cases[] = {
        {false, false, true, 6},
        {false, true, true, 6},   // shrinking needs fitting
        {true, false, true, 6},   // fitted widths alone still too wide
        {true, true, true, 10},
        {false, false, false, 7}, // without clipping: the column across the edge too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bFit << c.bShrink << c.bClip);
        CPrintListLayout layout;
        layout.SetFitColumns(c.bFit);
        layout.SetShrinkToPage(c.bShrink);
        layout.SetClipAtPageWidth(c.bClip);
        CReportList list = MakeList(2, headings);
        const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
        ASSERT_EQ(pages.size(), 1u);
        int nShown = 0;
        // nRight collects each shown heading's right edge plus 4, and that value must stay within
        // the page width whenever clipping is on.
        int nRight = 0;
        for (const std::string& s : headings)
            if (const structPrintItem* p = FindText(pages[0], s)) {
                ++nShown;
                nRight = std::max(nRight, p->rc.right + 4);
            }
        EXPECT_EQ(nShown, c.nShown);
        if (c.bClip) {
            EXPECT_LE(nRight, kPage.nWidth);
        }
    }
}

TEST_F(PrintListLayoutTest, RowsBreakOntoNewPagesEachPrintedOnce)
{
    // h = 10: the title block 20 + 20, headings 10 + 10, rows every 16 pixels;
    // the footer takes 14 + 10 of the 1400: 82 rows a page.
    CPrintListLayout layout;
    CReportList list = MakeList(350);
    const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
    // 350 rows at 82 a page make four full pages and 350 - 328 = 22 rows on the fifth.
    ASSERT_EQ(pages.size(), 5u);
    int nNext = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        // Pages cover the rows in order with no gap and no overlap: each page's first row is where
        // the previous page stopped.
        EXPECT_EQ(pages[p].nFirstRow, nNext);
        EXPECT_EQ(pages[p].nRows, p + 1 < pages.size() ? 82 : 350 - 4 * 82);
        EXPECT_NE(FindText(pages[p], "Page : " + std::to_string(p + 1) + " - 07/03/2026  09:05:03"), nullptr);
        // The last row of the page ends above the footer's margin.
        const structPrintItem* pLast = FindText(pages[p], std::to_string(nNext + pages[p].nRows));
        ASSERT_NE(pLast, nullptr);
        // 1400 - 24 is the top of the footer: its 14 plus the 10 of margin above it.
        EXPECT_LE(pLast->rc.bottom, 1400 - 24);
        nNext += pages[p].nRows;
    }
    EXPECT_EQ(nNext, 350);
    // Maximum rows: the rest is left out.
    layout.SetMaxRows(82);
    EXPECT_EQ(layout.LayoutPages(list, "T", kPage, m_metrics).size(), 1u);
}

TEST_F(PrintListLayoutTest, ARowTooTallForAnyPageEndsTheJobAfterOneClippedPage)
{
    CPrintListLayout layout;
    // A 1500-pixel list font makes one row taller than the 1400-pixel page. Clipping is off, so
    // columns crossing the right edge are still placed, as the wider-list cases show.
    layout.SetListFontSize(1500);
    layout.SetClipAtPageWidth(false);
    CReportList list = MakeList(5);
    const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
    ASSERT_EQ(pages.size(), 1u);
    // The single page holds the first row, labelled "1", and no page is made for the second row,
    // labelled "2", or any later one.
    EXPECT_EQ(pages[0].nRows, 1);
    EXPECT_NE(FindText(pages[0], "1"), nullptr);
    EXPECT_EQ(FindText(pages[0], "2"), nullptr);
}

TEST_F(PrintListLayoutTest, LinesColoursAndFills)
{
    // Vertical lines are on by default here: they are counted before being turned off at the end.
    CPrintListLayout layout;
    layout.SetHorizontalLines(true);
    layout.SetFillTitle(true, RGB(1, 2, 3));
    layout.SetFillFooter(true, RGB(4, 5, 6));
    // Row -1 addresses the heading row, so this colours Driver's heading cell with a red fill and
    // blue text.
    layout.SetCellColors(-1, 1, RGB(200, 0, 0), RGB(0, 0, 200));
    // CLR_PRINT_NONE as background gives row 0, column 2 green text but no fill.
    layout.SetCellColors(0, 2, CLR_PRINT_NONE, RGB(0, 128, 0));
    CReportList list = MakeList(2);
    const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
    ASSERT_EQ(pages.size(), 1u);
    int nFills = 0, nRowRules = 0, nThick = 0, nVertical = 0;
    for (const structPrintItem& item : pages[0].arrItems) {
        if (item.eKind == structPrintItem::Fill) {
            ++nFills;
            EXPECT_TRUE(item.clr == RGB(1, 2, 3) || item.clr == RGB(4, 5, 6) || item.clr == RGB(200, 0, 0));
        }
        if (item.eKind == structPrintItem::Line && item.rc.top == item.rc.bottom) {
            if (item.nPen == 3) ++nThick;
            else ++nRowRules;
        }
        if (item.eKind == structPrintItem::Line && item.rc.left == item.rc.right) ++nVertical;
    }
    // Three fills: the title block, the footer and Driver's heading cell; the cell set with
    // CLR_PRINT_NONE adds none.
    EXPECT_EQ(nFills, 3);
    // Of the horizontal lines, one has pen 3 and the others are row rules, one for each of the two
    // rows.
    EXPECT_EQ(nThick, 1);
    EXPECT_EQ(nRowRules, 2);
    EXPECT_EQ(nVertical, 3 * 2);  // before columns 2 and 3, on headings and two rows
    EXPECT_EQ(FindText(pages[0], "Driver")->clr, RGB(0, 0, 200));
    // Colours apply only to the cell named: b0 and c1, beside the coloured cells, keep black text.
    EXPECT_EQ(FindText(pages[0], "b0")->clr, RGB(0, 0, 0));
    EXPECT_EQ(FindText(pages[0], "c0")->clr, RGB(0, 128, 0));
    EXPECT_EQ(FindText(pages[0], "c1")->clr, RGB(0, 0, 0));
    // Without vertical lines none are drawn.
    layout.SetVerticalLines(false);
    const auto plain = layout.LayoutPages(list, "T", kPage, m_metrics);
    for (const structPrintItem& item : plain[0].arrItems)
        EXPECT_FALSE(item.eKind == structPrintItem::Line && item.rc.left == item.rc.right);
}

TEST_F(PrintListLayoutTest, PageTextOfThirdPage)
{
    structLocalTime t;
    t.nYear = 2026, t.nMonth = 3, t.nDay = 7, t.nHour = 9, t.nMinute = 5, t.nSecond = 3;
    // PageText joins the page number with the moment as day/month/year, two spaces, then the time.
    EXPECT_EQ(CPrintListLayout::PageText(3, t), "Page : 3 - 07/03/2026  09:05:03");
    CPrintListLayout layout;
    CReportList list = MakeList(200);
    // At 82 rows a page, 200 rows make three pages of 82, 82 and 36, and the third carries its own
    // number.
    const auto pages = layout.LayoutPages(list, "T", kPage, m_metrics);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NE(FindText(pages[2], "Page : 3 - 07/03/2026  09:05:03"), nullptr);
}

TEST(ReportListTest, FillOperations)
{
    CReportList list;
    EXPECT_EQ(list.InsertColumnAutoWidth("Lane", 0), 0);
    // Auto width is 6 pixels a character plus 15, so "Lane" gives 39; column 0 inserted this way
    // gets subitem 0.
    EXPECT_EQ(list.GetColumn(0).nWidth, 4 * 6 + 15);
    EXPECT_EQ(list.GetColumn(0).nSubItem, 0);
    // The mask decides which arguments take effect. With LVCF_SUBITEM | LVCF_FMT the subitem 5 and
    // right alignment are kept. With LVCF_TEXT alone the centre format is ignored and the column
    // stays left-aligned.
    list.InsertColumnAutoWidth("Time", 1, 5, LVCF_SUBITEM | LVCF_FMT, LVCFMT_RIGHT);
    EXPECT_EQ(list.GetColumn(1).nSubItem, 5);
    EXPECT_EQ(list.GetColumn(1).nFormat, LVCFMT_RIGHT);
    list.InsertColumnAutoWidth("Code", 2, -1, LVCF_TEXT, LVCFMT_CENTER);
    EXPECT_EQ(list.GetColumn(2).nSubItem, -1);
    EXPECT_EQ(list.GetColumn(2).nFormat, LVCFMT_LEFT);

    // Column 0 inserts a row; other columns fill it.
    EXPECT_TRUE(list.PutItemText(0, 0, "first"));
    // Writing column 0 inserts a row at that index, so "before" becomes row 0 and pushes "first"
    // down to row 1.
    EXPECT_TRUE(list.PutItemText(0, 0, "before"));
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), "first");
    // PutItemReal writes the text formatted by FormatReal and also sets the cell's image, here 3.
    EXPECT_TRUE(list.PutItemReal(1, 1, 12.5, 3));
    EXPECT_EQ(list.GetItemImage(1, 1), 3);
    // Columns other than 0 only fill existing rows: there is no row 7, so the call returns false.
    EXPECT_FALSE(list.PutItemText(7, 1, "no such row"));
    // 10 is written as two upper-case hexadecimal digits.
    EXPECT_TRUE(list.PutItemHex(1, 2, 10));
    EXPECT_EQ(list.GetItemText(1, 2), "0A");
    EXPECT_TRUE(list.PutItemInt(0, 1, -42));
    EXPECT_EQ(list.GetItemText(0, 1), "-42");
    EXPECT_TRUE(list.PutItemUnsigned(0, 2, 4000000000u));
    EXPECT_EQ(list.GetItemText(0, 2), "4000000000");
    EXPECT_TRUE(list.SetItemImage(0, 0, 7));
    EXPECT_EQ(list.GetItemImage(0, 0), 7);
    EXPECT_EQ(list.GetItemText(1, 1), "12.5");

    // FormatReal keeps at least one decimal, as in 3.0, 0.0 and 100.0, and otherwise only the
    // digits needed: 12.5, -0.25, 1234567.125.
    const std::pair<double, const char*> reals[] = {
        {12.5, "12.5"}, {3.0, "3.0"}, {0.0, "0.0"}, {-0.25, "-0.25"}, {100.0, "100.0"}, {1234567.125, "1234567.125"},
    };
    for (const auto& [d, psz] : reals) EXPECT_EQ(CReportList::FormatReal(d), psz) << d;
}

}  // namespace PrintListLayoutTests
