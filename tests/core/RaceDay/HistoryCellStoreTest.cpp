// The history viewer's cell store and sorting, and the numeric cell
// comparison of the statistics grid.
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/HistoryFileTable.h"
#include "CoreCode/Records/HistoryViewer.h"
#include "Dialogs/Logic/RaceDay/HistoryCellStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace HistoryCellStoreTests {

namespace {
std::vector<std::string> Column(const CReportList& list, int nColumn)
{
    std::vector<std::string> v;
    for (int r = 0; r < list.GetItemCount(); ++r) v.push_back(list.GetItemText(r, nColumn));
    return v;
}

// Two columns: a time (flags as given) and a tag that shows the order of equal rows.
CHistoryCellStore TwoColumns(int nFlags, const std::vector<std::string>& times)
{
    CHistoryCellStore cells;
    cells.AddTitle("history");
    cells.AddColumn(0, "Time", nFlags, 0);
    cells.AddColumn(1, "Tag", HISTORY_COL_NOSORT, 0);
    for (size_t r = 0; r < times.size(); ++r) {
        cells.AddItem(static_cast<int>(r), 0, times[r]);
        cells.AddItem(static_cast<int>(r), 1, "r" + std::to_string(r));
    }
    return cells;
}

// The same times as a file's rows (lap time column 10, the tag as the driver
// in column 3), shown from the file's table.
constexpr int kTableTime = 10, kTableTag = 3;
CHistoryCellStore TableColumns(int nFlags, const std::vector<std::string>& times)
{
    CHistoryCellStore cells;
    for (int c = 0; c < 14; ++c) cells.AddColumn(c, "c", c == kTableTime ? nFlags : HISTORY_COL_NOSORT, 0);
    std::string strText;
    for (size_t r = 0; r < times.size(); ++r) strText += "\t\t\tr" + std::to_string(r) + "\t\t\t\t\t\t\t" + times[r] + "\r\n";
    cells.AddRows(std::make_unique<CHistoryFileTable>(std::move(strText), true));
    return cells;
}

std::vector<std::string> Column(const CHistoryCellStore& rows, int nColumn)
{
    std::vector<std::string> v;
    for (int r = 0; r < rows.GetRowCount(); ++r) v.push_back(rows.GetCellText(r, nColumn));
    return v;
}
}  // namespace

TEST(HistoryCellStoreTest, TheLogsColumnsIgnoreHeadingClicks)
{
    CTempDir data;
    CTestAppContext context(data.Path());
    CScopedService<CAppContextSeam> appContextInstalled(&context);
    CHistoryCellStore cells;
    for (const structHistoryColumn& c : HistoryViewerColumns())
        cells.AddColumn(c.nColumn, c.strHeading, c.nFlags, c.nWidth);
    const std::vector<structHistoryCell> arrCells = ConvertHistoryText(
        "20260514\t210411.123\t2\tZed\r\n20260513\t090000.000\t2\tAnn\r\n20260515\t120000.500\t2\tBob\r\n", true);
    for (const structHistoryCell& c : arrCells) cells.AddItem(c.nRow, c.nColumn, c.strText);
    CReportList list;
    cells.FillList(list);
    ASSERT_EQ(list.GetColumnCount(), 14);
    EXPECT_EQ(list.GetColumn(0).strHeading.size(), 14u);  // padded to its width
    const std::vector<std::string> before = Column(list, 3);
    for (int c = 0; c < 14; ++c) EXPECT_FALSE(cells.OnHeaderClicked(list, c));
    EXPECT_EQ(Column(list, 3), before);
    EXPECT_EQ(before, (std::vector<std::string>{"Zed", "Ann", "Bob"}));
}

TEST(HistoryCellStoreTest, NumericAndByteOrderSorts)
{
    struct Case
    {
        int nFlags;
        std::vector<std::string> first, second;  // after the first and the second click
    };
    const Case cases[] = {
        {HISTORY_COL_NUMERIC, {"9.5", "10.25", "10.25", "1:02.000"}, {"1:02.000", "10.25", "10.25", "9.5"}},
        // Byte order: '0' comes before ':' and both before '9'.
        {0, {"10.25", "10.25", "1:02.000", "9.5"}, {"9.5", "1:02.000", "10.25", "10.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nFlags);
        CHistoryCellStore cells = TwoColumns(c.nFlags, {"10.25", "1:02.000", "9.5", "10.25"});
        CReportList list;
        cells.FillList(list);
        EXPECT_TRUE(cells.OnHeaderClicked(list, 0));
        EXPECT_EQ(Column(list, 0), c.first);
        // Equal rows keep their order, in both directions: r0 before r3.
        const std::vector<std::string> tags = Column(list, 1);
        EXPECT_LT(std::find(tags.begin(), tags.end(), "r0"), std::find(tags.begin(), tags.end(), "r3"));
        EXPECT_TRUE(cells.OnHeaderClicked(list, 0));
        EXPECT_EQ(Column(list, 0), c.second);
        const std::vector<std::string> tags2 = Column(list, 1);
        EXPECT_LT(std::find(tags2.begin(), tags2.end(), "r0"), std::find(tags2.begin(), tags2.end(), "r3"));
        // The tag column does not sort.
        EXPECT_FALSE(cells.OnHeaderClicked(list, 1));
        EXPECT_EQ(Column(list, 1), tags2);

        // A file's rows sort in its table, the same way.
        CHistoryCellStore rows = TableColumns(c.nFlags, {"10.25", "1:02.000", "9.5", "10.25"});
        EXPECT_TRUE(rows.OnHeaderClicked(kTableTime));
        EXPECT_EQ(Column(rows, kTableTime), c.first);
        const std::vector<std::string> rowTags = Column(rows, kTableTag);
        EXPECT_LT(std::find(rowTags.begin(), rowTags.end(), "r0"), std::find(rowTags.begin(), rowTags.end(), "r3"));
        EXPECT_TRUE(rows.OnHeaderClicked(kTableTime));
        EXPECT_EQ(Column(rows, kTableTime), c.second);
        const std::vector<std::string> rowTags2 = Column(rows, kTableTag);
        EXPECT_LT(std::find(rowTags2.begin(), rowTags2.end(), "r0"), std::find(rowTags2.begin(), rowTags2.end(), "r3"));
        EXPECT_FALSE(rows.OnHeaderClicked(kTableTag));
        EXPECT_EQ(Column(rows, kTableTag), rowTags2);
    }
}

TEST(HistoryCellStoreTest, RowNumbersBeyondSixteenBits)
{
    CHistoryCellStore cells;
    cells.AddColumn(0, "Line", 0, 0);
    cells.AddColumn(1, "Text", 0, 0);
    const int nRows = 70000;
    for (int r = 0; r < nRows; ++r) {
        cells.AddItem(r, 0, std::to_string(r));
        cells.AddItem(r, 1, "t" + std::to_string(r));
    }
    EXPECT_EQ(cells.GetMaxRow(), nRows - 1);
    CReportList list;
    cells.FillList(list);
    ASSERT_EQ(list.GetColumnCount(), 2);
    ASSERT_EQ(list.GetItemCount(), nRows);
    EXPECT_EQ(list.GetColumn(1).strHeading, "Text");
    EXPECT_EQ(list.GetItemText(65535, 0), "65535");
    EXPECT_EQ(list.GetItemText(65535, 1), "t65535");
    EXPECT_EQ(list.GetItemText(nRows - 1, 1), "t69999");
}

// A column past the viewer's fourteen is a fault that ends the program (the
// fatal box, on standard error here, names the check).
TEST(HistoryCellStoreDeathTest, SortingBeyondTheLastColumnEndsTheProgram)
{
    CTempDir data;
    CTestAppContext context(data.Path());
    CHistoryCellStore cells = TwoColumns(0, {"b", "a"});
    CReportList list;
    cells.FillList(list);
    CStdErrPrompt prompt;
    EXPECT_EXIT(
        [&] {
            CScopedService<CAppContextSeam> appContextInstalled2(&context);
            CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
            cells.SortOnColumn(list, 14, false);
        }(),
        testing::ExitedWithCode(8), "Invalid col");
    cells.SortOnColumn(list, 13, false);  // the last column is still one: nothing to sort here
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b", "a"}));
}

TEST(HistoryCellStoreTest, CompareCellsAsNumbers)
{
    const std::string a = " 4,5", b = "4.5", c = "4.75", t1 = "1:00.000", t2 = "59.999";
    EXPECT_EQ(CompareCellsAsNumbers(&a, &b), 0);
    EXPECT_EQ(CompareCellsAsNumbers(&a, &c), -1);
    EXPECT_EQ(CompareCellsAsNumbers(&c, &b), 1);
    EXPECT_EQ(CompareCellsAsNumbers(&t1, &t2), 1);  // a minute is more than 59.999 seconds
    EXPECT_EQ(CompareCellsAsNumbers(nullptr, &b), 0);
    EXPECT_EQ(CompareCellsAsNumbers(&a, nullptr), 0);
    // Single precision: values that only differ past it are equal.
    const std::string d1 = "1.00000001", d2 = "1.00000002";
    EXPECT_EQ(CompareCellsAsNumbers(&d1, &d2), 0);
}

}  // namespace HistoryCellStoreTests
