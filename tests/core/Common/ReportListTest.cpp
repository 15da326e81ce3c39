// The report list tells the window showing it about every change: a cell
// changed on its own at once, and changes made inside an update together
// when the update ends.
#include "Dialogs/Logic/Common/ReportList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ReportListTests {

namespace {
// A list whose window counts what it was told.
class CToldList : public CReportList
{
public:
    int nResets = 0;
    std::vector<std::pair<int, int>> cells;

protected:
    void OnListReset() override { ++nResets; }
    void OnCellChanged(int nRow, int nColumn) override { cells.emplace_back(nRow, nColumn); }
};
}  // namespace

TEST(ReportList, CellsChangedInsideAnUpdateReachTheWindowWhenItEnds)
{
    const struct
    {
        const char* pszWhat;
        std::function<void(CReportList&)> fnChange;
    } changes[] = {
        {"text", [](CReportList& l) { l.SetItemText(1, 1, "new"); }},
        {"image", [](CReportList& l) { l.SetItemImage(0, 1, 3); }},
        {"text of a later column", [](CReportList& l) { l.PutItemText(1, 2, "x"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.pszWhat);
        CToldList list;
        for (int i = 0; i < 3; ++i) list.InsertColumn(i, structReportColumn());
        list.InsertItem(0, "a");
        list.InsertItem(1, "b");
        // Outside an update: the one cell at once.
        list.nResets = 0;
        c.fnChange(list);
        EXPECT_EQ(list.nResets, 0);
        EXPECT_EQ(list.cells.size(), 1u);
        // Inside nested updates: nothing until the outermost one ends, then
        // the whole list once.
        list.cells.clear();
        list.BeginUpdate();
        list.BeginUpdate();
        c.fnChange(list);
        list.EndUpdate();
        EXPECT_EQ(list.nResets, 0);
        list.EndUpdate();
        EXPECT_EQ(list.nResets, 1);
        EXPECT_TRUE(list.cells.empty());
        // An update that changed nothing tells nothing.
        list.BeginUpdate();
        list.EndUpdate();
        EXPECT_EQ(list.nResets, 1);
    }
}

}  // namespace ReportListTests
