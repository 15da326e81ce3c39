// A history file as the viewer's rows, over one copy of the file's text: the
// text is kept whole with the start of each line, and a cell is cut out and
// made readable (dates, times, the decimal separator) only when it is asked
// for. The rows can be put in the order of a column; the text never moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CHistoryFileTable
{
public:
    // Rows at LF, a last row without LF kept; bEnglish: '.' as the decimal
    // separator, else ','.
    CHistoryFileTable(std::string&& strText, bool bEnglish);

    int GetRowCount() const { return static_cast<int>(m_arrRowStarts.size()) - 1; }
    // Cells of a row (at most the viewer's 14); nRow in the present order.
    int GetCellCount(int nRow) const;
    // The cell as the viewer shows it; empty beyond the row's cells.
    std::string GetCellText(int nRow, int nColumn) const;
    // Puts the rows in the order of the column's texts, or of their values as
    // numbers (race times by their value); equal rows keep their order.
    void SortOnColumn(int nColumn, bool bNumeric, bool bDescending);

private:
    std::string_view FileRow(int nRow) const;

    std::string m_strText;
    bool m_bEnglish = false;
    // Where each row starts; one more entry, one past the last row's LF.
    std::vector<size_t> m_arrRowStarts;
    // The file's row shown at each place; empty while in the file's order.
    std::vector<uint32_t> m_arrOrder;
};
