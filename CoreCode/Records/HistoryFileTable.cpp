/*
 * Splits the file's text once into row starts, then cuts a single cell out through HistoryLineCell
 * only when it is asked for. m_arrOrder maps each shown place to a file row. Sorting rewrites only
 * that order, never the text.
 */
#include "CoreCode/Records/HistoryFileTable.h"

#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Records/HistoryViewer.h"

#include <algorithm>
#include <cstring>

CHistoryFileTable::CHistoryFileTable(std::string&& strText, bool bEnglish)
    : m_strText(std::move(strText)), m_bEnglish(bEnglish)
{
    const char* pBegin = m_strText.data();
    const size_t nSize = m_strText.size();
    size_t nStart = 0;
    while (nStart < nSize) {
        const void* pLf = std::memchr(pBegin + nStart, '\n', nSize - nStart);
        if (!pLf) {
            // A last row without its line end counts when it holds more than CRs.
            if (m_strText.find_first_not_of('\r', nStart) != std::string::npos) {
                m_arrRowStarts.push_back(nStart);
                nStart = nSize + 1;
            }
            // A trailing run of CRs alone is no row: nStart stays at its first byte, so the
            // previous row still ends at its LF.
            break;
        }
        m_arrRowStarts.push_back(nStart);
        nStart = static_cast<size_t>(static_cast<const char*>(pLf) - pBegin) + 1;
    }
    // This closing entry bounds the last row. For "a\nbc" the starts become {0, 2, 5}: two rows,
    // and the last row ends at 5 - 1 = 4, the text's size.
    m_arrRowStarts.push_back(nStart);
    m_arrRowStarts.shrink_to_fit();
}

std::string_view CHistoryFileTable::FileRow(int nRow) const
{
    // nRow must lie in 0..GetRowCount()-1; GetCellCount and GetCellText check this before calling.
    const size_t nFileRow = m_arrOrder.empty() ? static_cast<size_t>(nRow) : m_arrOrder[nRow];
    const size_t nStart = m_arrRowStarts[nFileRow];
    // The next row starts one past this one's LF (or past the text's end).
    const size_t nEnd = std::min(m_arrRowStarts[nFileRow + 1] - 1, m_strText.size());
    return std::string_view(m_strText).substr(nStart, nEnd - nStart);
}

int CHistoryFileTable::GetCellCount(int nRow) const
{
    if (nRow < 0 || nRow >= GetRowCount()) return 0;
    return HistoryLineCellCount(FileRow(nRow));
}

std::string CHistoryFileTable::GetCellText(int nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= GetRowCount()) return std::string();
    return HistoryLineCell(FileRow(nRow), nColumn, m_bEnglish);
}

void CHistoryFileTable::SortOnColumn(int nColumn, bool bNumeric, bool bDescending)
{
    const int nRows = GetRowCount();
    // arrOrder holds the file row at each present place, because GetCellText reads keys by place
    // through the current order.
    std::vector<uint32_t> arrOrder(nRows);
    for (int r = 0; r < nRows; ++r) arrOrder[r] = m_arrOrder.empty() ? static_cast<uint32_t>(r) : m_arrOrder[r];
    // The keys of the present order, by place; a stable sort leaves equal rows
    // where passes of neighbour swaps would.
    std::vector<uint32_t> arrPlaces(nRows);
    for (int r = 0; r < nRows; ++r) arrPlaces[r] = static_cast<uint32_t>(r);
    if (bNumeric) {
        std::vector<double> arrKeys(nRows);
        // Keys are the shown cell texts, so dates and times are converted after their slashes and
        // colons were added.
        for (int r = 0; r < nRows; ++r) arrKeys[r] = ConvertCsTimeToNumber(GetCellText(r, nColumn));
        std::stable_sort(arrPlaces.begin(), arrPlaces.end(), [&](uint32_t a, uint32_t b) {
            return bDescending ? arrKeys[a] > arrKeys[b] : arrKeys[a] < arrKeys[b];
        });
    } else {
        std::vector<std::string> arrKeys(nRows);
        for (int r = 0; r < nRows; ++r) arrKeys[r] = GetCellText(r, nColumn);
        std::stable_sort(arrPlaces.begin(), arrPlaces.end(), [&](uint32_t a, uint32_t b) {
            const int n = arrKeys[a].compare(arrKeys[b]);
            return bDescending ? n > 0 : n < 0;
        });
    }
    std::vector<uint32_t> arrNew(nRows);
    // Sorted places become file rows: if places {2, 0, 1} sort first, the new order holds the file
    // rows that stood at places 2, 0 and 1.
    for (int r = 0; r < nRows; ++r) arrNew[r] = arrOrder[arrPlaces[r]];
    m_arrOrder = std::move(arrNew);
}
