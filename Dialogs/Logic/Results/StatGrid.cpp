/*
 * Keeps the statistics grid as a vector of rows, each a vector of cells, plus a vector of column
 * widths whose size is the column count and a vector of row heights with one entry per row.
 * Resizing either dimension keeps every row exactly as wide as the width vector. Accessors go
 * through at(), so a bad index throws std::out_of_range. Sorting moves whole rows below the fixed
 * heading row, and the last sorted column and direction are remembered so that heading clicks can
 * toggle.
 */
#include "Dialogs/Logic/Results/StatGrid.h"

#include <algorithm>

void CStatGrid::DeleteAllItems()
{
    m_rows.clear();
    m_arrWidths.clear();
    m_arrHeights.clear();
    // Clearing the sort memory makes the next heading click on any column sort ascending.
    m_nLastSortColumn = -1;
    m_bLastAscending = false;
}

void CStatGrid::SetRowCount(int nRows)
{
    // Added rows get as many default cells as there are columns; shrinking drops rows from the
    // end. A negative count counts as 0.
    m_rows.resize(static_cast<size_t>(std::max(nRows, 0)), std::vector<structStatCell>(m_arrWidths.size()));
    m_arrHeights.resize(m_rows.size(), 0);
}

void CStatGrid::SetColumnCount(int nColumns)
{
    m_arrWidths.resize(static_cast<size_t>(std::max(nColumns, 0)), 0);
    for (auto& row : m_rows) row.resize(m_arrWidths.size());
}

structStatCell& CStatGrid::Cell(int nRow, int nColumn)
{
    return m_rows.at(static_cast<size_t>(nRow)).at(static_cast<size_t>(nColumn));
}
const structStatCell& CStatGrid::Cell(int nRow, int nColumn) const
{
    return m_rows.at(static_cast<size_t>(nRow)).at(static_cast<size_t>(nColumn));
}
void CStatGrid::SetColumnWidth(int nColumn, int nWidth) { m_arrWidths.at(static_cast<size_t>(nColumn)) = nWidth; }
int CStatGrid::GetColumnWidth(int nColumn) const { return m_arrWidths.at(static_cast<size_t>(nColumn)); }
void CStatGrid::SetRowHeight(int nRow, int nHeight) { m_arrHeights.at(static_cast<size_t>(nRow)) = nHeight; }
int CStatGrid::GetRowHeight(int nRow) const { return m_arrHeights.at(static_cast<size_t>(nRow)); }

void CStatGrid::SortRows(int nColumn, bool bAscending, int nFirst, int nLast, CellCompare pCompare)
{
    if (nColumn < 0 || nColumn >= GetColumnCount()) return;
    // The range is clamped so the heading row never moves and nLast stays inside the grid. A range
    // of fewer than two rows does nothing.
    nFirst = std::max(nFirst, GetFixedRowCount());
    nLast = std::min(nLast, GetRowCount() - 1);
    if (nFirst >= nLast) return;
    // stable_sort keeps rows that compare equal in their previous order. Because descending tests
    // n > 0 rather than negating "less", ties also keep their order in that direction.
    std::stable_sort(m_rows.begin() + nFirst, m_rows.begin() + nLast + 1,
                     [&](const std::vector<structStatCell>& a, const std::vector<structStatCell>& b) {
                         const int n = pCompare(&a[static_cast<size_t>(nColumn)].strText,
                                                &b[static_cast<size_t>(nColumn)].strText);
                         return bAscending ? n < 0 : n > 0;
                     });
}

void CStatGrid::SortOnHeadingClick(int nColumn)
{
    // Example: clicking column 3 twice sorts it ascending and then descending; a click on column 4
    // after that starts ascending again.
    const bool bAscending = nColumn == m_nLastSortColumn ? !m_bLastAscending : true;
    SortRows(nColumn, bAscending, GetFixedRowCount(), GetRowCount() - 1,
             [](const std::string* a, const std::string* b) { return a->compare(*b) < 0 ? -1 : (*a == *b ? 0 : 1); });
    m_nLastSortColumn = nColumn;
    m_bLastAscending = bAscending;
}
