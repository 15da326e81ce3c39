// The history viewer's cells and sorting, free of any window: the viewer is
// filled with a title, its columns and its cells, puts them into its list
// when it opens, and sorts the list on a heading click. A whole file's rows
// come as one table instead: the list then holds the headings and shows the
// table's rows, which sort in the table. Also the numeric cell comparison of
// the statistics grid.
#pragma once

#include "CoreCode/Records/HistoryFileTable.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Common/ReportRowSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Column flags of the viewer.
enum : int {
    HISTORY_COL_NOSORT = 0x01,   // a heading click does nothing
    HISTORY_COL_NUMERIC = 0x02,  // sorted as numbers (race times by their value)
};

class CHistoryCellStore : public IReportRowSource
{
public:
    void AddTitle(const std::string& strTitle) { m_strTitle = strTitle; }
    // The heading is padded with blanks to nWidth characters.
    void AddColumn(int nColumn, const std::string& strHeading, int nFlags, int nWidth);
    void AddItem(int nRow, int nColumn, const std::string& strText);
    // A whole file's rows, kept as they are (not cell by cell).
    void AddRows(std::unique_ptr<CHistoryFileTable> pRows) { m_pRows = std::move(pRows); }
    bool HasRows() const { return m_pRows != nullptr; }
    // The table's rows in their present order (none without a table).
    int GetRowCount() const override { return m_pRows ? m_pRows->GetRowCount() : 0; }
    std::string GetCellText(int nRow, int nColumn) const override;

    const std::string& GetTitle() const { return m_strTitle; }
    int GetMaxColumn() const { return m_nMaxColumn; }
    int GetMaxRow() const { return m_nMaxRow; }
    size_t GetCellCount() const { return m_arrTexts.size(); }

    // Every stored entry in the order it came: a heading inserts a column as
    // wide as its text + 15, a cell puts its text (column 0 inserts the row).
    void FillList(CReportList& list) const;
    // Lets go of the stored headings and cells once the list holds them (a
    // long race's day is millions of cells); titles and column flags stay.
    void ReleaseCells();
    // A click on heading nColumn: ignored for a column that is not sortable
    // (false), else the column's direction flips and the list is sorted.
    bool OnHeaderClicked(CReportList& list, int nColumn);
    // Sorts the list's rows on the column; equal rows keep their order.
    void SortOnColumn(CReportList& list, int nColumn, bool bDescending) const;
    // The same for the table's rows.
    bool OnHeaderClicked(int nColumn);
    void SortOnColumn(int nColumn, bool bDescending);

private:
    int ColumnFlags(int nColumn) const;
    // A heading click on a column that sorts flips its direction: true with
    // the direction to sort in.
    bool TakeHeaderClick(int nColumn, bool& bDescending);

    std::string m_strTitle;
    std::vector<std::string> m_arrTexts;
    std::vector<int16_t> m_arrColumns;
    // Row + 1 (0: a heading). 32 bits: a busy day has more than 65,535 lines.
    std::vector<int32_t> m_arrRows;
    std::vector<uint8_t> m_arrSortDir;   // by column number: 0 next ascending, 1 next descending
    std::vector<uint8_t> m_arrColFlags;  // in registration order
    std::vector<int> m_arrColNumbers;    // the column number of each registration
    int m_nMaxColumn = 0;
    int m_nMaxRow = 0;
    std::unique_ptr<CHistoryFileTable> m_pRows;
};

// Compares two cells of the statistics grid as numbers (race times by their
// value, in single precision): -1, 0 or 1; a missing cell (null) gives 0.
int CompareCellsAsNumbers(const std::string* pA, const std::string* pB);
