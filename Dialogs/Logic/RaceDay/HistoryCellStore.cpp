/*
 * Keeps headings and cells in three parallel arrays (text, column, row + 1) in arrival order, and
 * replays them into a report list. Column flags and sort directions are kept per registration and
 * per column number. These survive ReleaseCells, so header clicks keep working after the cell
 * memory is freed. A heading click flips the column's direction through TakeHeaderClick, then
 * sorts either the list or, when a file table was given, the table.
 */
#include "Dialogs/Logic/RaceDay/HistoryCellStore.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

#include <algorithm>

void CHistoryCellStore::AddColumn(int nColumn, const std::string& strHeading, int nFlags, int nWidth)
{
    // Headings go into the same arrays as cells, so FillList replays both in one pass, in the
    // order they were added.
    m_arrTexts.push_back(CUtil::PadRight(strHeading, nWidth));
    m_arrColumns.push_back(static_cast<int16_t>(nColumn));
    m_arrRows.push_back(0);
    m_arrColFlags.push_back(static_cast<uint8_t>(nFlags));
    m_arrColNumbers.push_back(nColumn);
    // A negative column number is still registered with its flags, but gets no sort direction.
    if (nColumn >= 0) {
        // Missing slots are filled with 0 (ascending). Registering a column number again resets
        // its direction.
        if (static_cast<size_t>(nColumn) >= m_arrSortDir.size()) m_arrSortDir.resize(nColumn + 1, 0);
        m_arrSortDir[nColumn] = 0;
    }
    // m_nMaxColumn starts at 0, so negative column numbers never lower it.
    m_nMaxColumn = std::max(m_nMaxColumn, nColumn);
}

void CHistoryCellStore::AddItem(int nRow, int nColumn, const std::string& strText)
{
    m_arrTexts.push_back(strText);
    m_arrColumns.push_back(static_cast<int16_t>(nColumn));
    // Stored one higher because 0 marks a heading; for example row 0 is stored as 1.
    m_arrRows.push_back(nRow + 1);
    m_nMaxRow = std::max(m_nMaxRow, nRow);
}

void CHistoryCellStore::FillList(CReportList& list) const
{
    TRACE_ENTER();
    FillListFromCells(list, m_arrTexts, m_arrColumns, m_arrRows);
}

void CHistoryCellStore::ReleaseCells()
{
    // Swapping with an empty vector gives the capacity back; clear() would keep the memory
    // allocated.
    std::vector<std::string>().swap(m_arrTexts);
    std::vector<int16_t>().swap(m_arrColumns);
    std::vector<int32_t>().swap(m_arrRows);
}

int CHistoryCellStore::ColumnFlags(int nColumn) const
{
    // Linear search over the registrations; for a duplicated column number, the first
    // registration's flags win.
    for (size_t i = 0; i < m_arrColNumbers.size(); ++i)
        if (m_arrColNumbers[i] == nColumn) return m_arrColFlags[i];
    return HISTORY_COL_NOSORT;  // not one of ours: nothing to sort
}

std::string CHistoryCellStore::GetCellText(int nRow, int nColumn) const
{
    return m_pRows ? m_pRows->GetCellText(nRow, nColumn) : std::string();
}

bool CHistoryCellStore::TakeHeaderClick(int nColumn, bool& bDescending)
{
    if (ColumnFlags(nColumn) & HISTORY_COL_NOSORT) return false;
    // at() throws for a column number with no direction slot.
    uint8_t& nDir = m_arrSortDir.at(nColumn);
    bDescending = nDir != 0;
    // Example: the first click on a new column reads 0, sorts ascending and stores 1, so the next
    // click sorts descending.
    nDir = bDescending ? 0 : 1;
    return true;
}

bool CHistoryCellStore::OnHeaderClicked(CReportList& list, int nColumn)
{
    TRACE_ENTER();
    bool bDescending = false;
    if (!TakeHeaderClick(nColumn, bDescending)) return false;
    SortOnColumn(list, nColumn, bDescending);
    return true;
}

bool CHistoryCellStore::OnHeaderClicked(int nColumn)
{
    TRACE_ENTER();
    bool bDescending = false;
    if (!TakeHeaderClick(nColumn, bDescending)) return false;
    SortOnColumn(nColumn, bDescending);
    return true;
}

void CHistoryCellStore::SortOnColumn(int nColumn, bool bDescending)
{
    TRACE_ENTER();
    BX_ASSERT(nColumn <= 13, "Invalid col");
    // The table's sort is bounded by the highest registered column; the list's sort below is
    // bounded by the list's own column count.
    if (!m_pRows || nColumn < 0 || nColumn > m_nMaxColumn) return;
    m_pRows->SortOnColumn(nColumn, (ColumnFlags(nColumn) & HISTORY_COL_NUMERIC) != 0, bDescending);
}

void CHistoryCellStore::SortOnColumn(CReportList& list, int nColumn, bool bDescending) const
{
    TRACE_ENTER();
    BX_ASSERT(nColumn <= 13, "Invalid col");
    if (nColumn < 0 || nColumn >= list.GetColumnCount()) return;
    SortRowsOnColumn(list, nColumn, (ColumnFlags(nColumn) & HISTORY_COL_NUMERIC) != 0, bDescending);
}

int CompareCellsAsNumbers(const std::string* pA, const std::string* pB)
{
    if (!pA || !pB) return 0;
    // Both values are narrowed to float before comparing, so two times that differ only beyond
    // single precision compare as equal.
    const float fA = static_cast<float>(ConvertCsTimeToNumber(*pA));
    const float fB = static_cast<float>(ConvertCsTimeToNumber(*pB));
    if (fA < fB) return -1;
    if (fA == fB) return 0;
    return 1;
}
