/*
 * Keeps columns and rows in memory and routes every change through Reset for structural changes or
 * CellChanged for one cell. Those either call the window hooks at once or, between BeginUpdate and
 * EndUpdate, only set a pending flag that the outermost EndUpdate turns into a single list reset.
 * Column edits insert or erase the matching cell in every row, so each row always holds one cell
 * per column. The fill helpers and the sort are built on these basic edits, the sort applying its
 * result through one ReorderRows call.
 */
#include "Dialogs/Logic/Common/ReportList.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

#include <algorithm>

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as two bytes,
// counts as 1.
int Utf8Length(const std::string& strText)
{
    int n = 0;
    for (unsigned char c : strText)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Six pixels per character: "Lane" measures 24. A derived list can override this to measure with a
// real font.
int CReportList::GetStringWidth(const std::string& strText) const
{
    // Without a window: an average character of the dialog font.
    return 6 * Utf8Length(strText);
}

void CReportList::Reset()
{
    if (m_nUpdateDepth > 0) m_bPending = true;
    else OnListReset();
}

void CReportList::CellChanged(int nRow, int nColumn)
{
    // Inside an update the window hears of the cell with the rest at its end.
    if (m_nUpdateDepth > 0) m_bPending = true;
    else OnCellChanged(nRow, nColumn);
}

// A surplus EndUpdate at depth 0 is ignored. Even if only cells changed inside the update, the
// window gets a full list reset rather than per-cell notices.
void CReportList::EndUpdate()
{
    if (m_nUpdateDepth > 0 && --m_nUpdateDepth == 0 && m_bPending) {
        m_bPending = false;
        OnListReset();
    }
}

// Out-of-range indices are clamped: -3 becomes 0, and 99 on a four-column list becomes 4, an
// append.
int CReportList::InsertColumn(int nColumn, const structReportColumn& column)
{
    nColumn = std::clamp(nColumn, 0, GetColumnCount());
    m_arrColumns.insert(m_arrColumns.begin() + nColumn, column);
    for (auto& row : m_arrRows) row.insert(row.begin() + nColumn, structReportCell());
    Reset();
    return nColumn;
}

bool CReportList::DeleteColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount()) return false;
    m_arrColumns.erase(m_arrColumns.begin() + nColumn);
    for (auto& row : m_arrRows) row.erase(row.begin() + nColumn);
    Reset();
    return true;
}

// A negative width is stored as 0, which hides the column.
bool CReportList::SetColumnWidth(int nColumn, int nWidth)
{
    if (nColumn < 0 || nColumn >= GetColumnCount()) return false;
    m_arrColumns[nColumn].nWidth = std::max(0, nWidth);
    Reset();
    return true;
}

// The width is the widest of the heading and all cell texts plus a 12-pixel margin. With the
// default measure, heading "Name" (24) and a 10-character cell (60) give 72. A hidden column is
// given a width again.
void CReportList::AutoSizeColumns()
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        int nWidest = GetStringWidth(m_arrColumns[c].strHeading);
        for (const auto& row : m_arrRows) nWidest = std::max(nWidest, GetStringWidth(row[c].strText));
        m_arrColumns[c].nWidth = nWidest + 12;
    }
    Reset();
}

// Same rule as AutoSizeColumns for one column; an out-of-range index does nothing and sends no
// reset.
void CReportList::AutoSizeColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount()) return;
    int nWidest = GetStringWidth(m_arrColumns[nColumn].strHeading);
    for (const auto& row : m_arrRows) nWidest = std::max(nWidest, GetStringWidth(row[nColumn].strText));
    m_arrColumns[nColumn].nWidth = nWidest + 12;
    Reset();
}

bool CReportList::SetColumnHeading(int nColumn, const std::string& strHeading)
{
    if (nColumn < 0 || nColumn >= GetColumnCount()) return false;
    m_arrColumns[nColumn].strHeading = strHeading;
    Reset();
    return true;
}

// With no columns the new row is empty and the text and image are dropped.
int CReportList::InsertItem(int nRow, const std::string& strText, int nImage)
{
    nRow = std::clamp(nRow, 0, GetItemCount());
    std::vector<structReportCell> row(m_arrColumns.size());
    if (!row.empty()) row[0] = {strText, nImage};
    m_arrRows.insert(m_arrRows.begin() + nRow, std::move(row));
    Reset();
    return nRow;
}

bool CReportList::DeleteItem(int nRow)
{
    if (nRow < 0 || nRow >= GetItemCount()) return false;
    m_arrRows.erase(m_arrRows.begin() + nRow);
    Reset();
    return true;
}

void CReportList::DeleteAllItems()
{
    m_arrRows.clear();
    Reset();
}

void CReportList::Clear()
{
    m_arrRows.clear();
    m_arrColumns.clear();
    Reset();
}

bool CReportList::SetItemText(int nRow, int nColumn, const std::string& strText)
{
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= GetColumnCount()) return false;
    m_arrRows[nRow][nColumn].strText = strText;
    CellChanged(nRow, nColumn);
    return true;
}

// Outside the list this returns a shared static empty string. A returned reference lasts only
// until the rows or that row's cells are changed.
const std::string& CReportList::ItemTextRef(int nRow, int nColumn) const
{
    static const std::string strEmpty;
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= GetColumnCount()) return strEmpty;
    return m_arrRows[nRow][nColumn].strText;
}

std::string CReportList::GetItemText(int nRow, int nColumn) const { return ItemTextRef(nRow, nColumn); }

bool CReportList::SetItemImage(int nRow, int nColumn, int nImage)
{
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= GetColumnCount()) return false;
    m_arrRows[nRow][nColumn].nImage = nImage;
    CellChanged(nRow, nColumn);
    return true;
}

int CReportList::GetItemImage(int nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= GetColumnCount()) return -1;
    return m_arrRows[nRow][nColumn].nImage;
}

void CReportList::SwapRows(int nRow1, int nRow2)
{
    if (nRow1 < 0 || nRow2 < 0 || nRow1 >= GetItemCount() || nRow2 >= GetItemCount()) return;
    std::swap(m_arrRows[nRow1], m_arrRows[nRow2]);
    Reset();
}

// arrOrder must name each old row once: {2, 0, 1} puts old row 2 first. A size mismatch is
// ignored, and an index outside the rows makes at() throw.
void CReportList::ReorderRows(const std::vector<int>& arrOrder)
{
    if (static_cast<int>(arrOrder.size()) != GetItemCount()) return;
    std::vector<std::vector<structReportCell>> arrRows;
    arrRows.reserve(arrOrder.size());
    for (int n : arrOrder) arrRows.push_back(std::move(m_arrRows.at(n)));
    m_arrRows = std::move(arrRows);
    Reset();
}

// ---------------------------------------------------------------- fill operations

int CReportList::InsertColumnAutoWidth(const std::string& strHeading, int nColumn, int nSubItem, unsigned nMask,
                                       int nFormat)
{
    // The width is set from the heading even when LVCF_WIDTH is absent: "Time" gives 24 + 15 = 39
    // with the default measure. Without LVCF_FMT the column is left-aligned; without LVCF_SUBITEM
    // nSubItem stays -1.
    TRACE_ENTER();
    structReportColumn column;
    column.strHeading = strHeading;
    column.nWidth = GetStringWidth(strHeading) + 15;
    column.nFormat = (nMask & LVCF_FMT) ? nFormat : LVCFMT_LEFT;
    if (nMask & LVCF_SUBITEM) column.nSubItem = nSubItem == -1 ? nColumn : nSubItem;
    return InsertColumn(nColumn, column);
}

// Column 0 always inserts a new row, shifting later rows down, and never overwrites. A row past
// the end is clamped to an append, so only a negative row fails. Other columns need an existing
// row, and a failed image set does not change the result.
bool CReportList::PutItemText(int nRow, int nColumn, const std::string& strText, int nImage)
{
    if (nColumn == 0) {
        if (nRow < 0) return false;
        const int nAt = InsertItem(nRow, strText, nImage);
        return nAt >= 0;
    }
    if (!SetItemText(nRow, nColumn, strText)) return false;
    if (nImage != -1) SetItemImage(nRow, nColumn, nImage);
    return true;
}

bool CReportList::PutItemInt(int nRow, int nColumn, int nValue, int nImage)
{
    return PutItemText(nRow, nColumn, CUtil::FormatC("%d", nValue), nImage);
}

bool CReportList::PutItemUnsigned(int nRow, int nColumn, unsigned nValue, int nImage)
{
    return PutItemText(nRow, nColumn, CUtil::FormatC("%u", nValue), nImage);
}

bool CReportList::PutItemHex(int nRow, int nColumn, unsigned nValue, int nImage)
{
    // At least two upper-case hex digits: 10 gives "0A", 300 gives "12C".
    return PutItemText(nRow, nColumn, CUtil::FormatC("%02X", nValue), nImage);
}

bool CReportList::PutItemReal(int nRow, int nColumn, double dValue, int nImage)
{
    return PutItemText(nRow, nColumn, FormatReal(dValue), nImage);
}

// 12.5 becomes " 12.500000", trimmed to "12.500000" and stripped to "12.5". 3 strips to "3." and
// gets its "0" back as "3.0".
std::string CReportList::FormatReal(double dValue)
{
    std::string s = CUtil::FormatC("%10.6f", dValue);
    s = CUtil::Trim(s, " ");
    if (s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s += '0';
    return s;
}

// Sorts row indices rather than the rows themselves, so the list is changed by one ReorderRows and
// the window gets a single reset.
void SortRowsOnColumn(CReportList& list, int nColumn, bool bNumeric, bool bDescending)
{
    const int nRows = list.GetItemCount();
    std::vector<int> arrOrder(nRows);
    for (int r = 0; r < nRows; ++r) arrOrder[r] = r;
    // A stable sort leaves the rows exactly where passes of neighbour swaps
    // would: a pair is swapped only when it is out of order, never when equal.
    if (bNumeric) {
        std::vector<double> arrKeys(nRows);
        // The keys are computed once per row instead of on every comparison.
        for (int r = 0; r < nRows; ++r) arrKeys[r] = ConvertCsTimeToNumber(list.ItemTextRef(r, nColumn));
        std::stable_sort(arrOrder.begin(), arrOrder.end(), [&](int a, int b) {
            return bDescending ? arrKeys[a] > arrKeys[b] : arrKeys[a] < arrKeys[b];
        });
    } else {
        std::stable_sort(arrOrder.begin(), arrOrder.end(), [&](int a, int b) {
            // std::string::compare orders byte by byte, so "Zed" sorts before "ann". Equal texts
            // give false either way, which keeps their order in a descending sort too.
            const int n = list.ItemTextRef(a, nColumn).compare(list.ItemTextRef(b, nColumn));
            return bDescending ? n > 0 : n < 0;
        });
    }
    list.ReorderRows(arrOrder);
}
