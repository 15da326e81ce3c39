// A report list: column headings (text, width in pixels, alignment) and rows
// of cell texts with an image number each. It is the data behind every list
// window of the program (the window shows it and asks it), and it holds the
// fill operations the dialogs use (auto-width columns, texts, numbers).
#pragma once

#include <string>
#include <vector>

// Alignment of a column (format bits of a heading).
enum : int {
    LVCFMT_LEFT = 0x0000,
    LVCFMT_RIGHT = 0x0001,
    LVCFMT_CENTER = 0x0002,
    LVCFMT_JUSTIFYMASK = 0x0003,
};
// Which members of a column description are given.
enum : unsigned {
    LVCF_FMT = 0x0001,
    LVCF_WIDTH = 0x0002,
    LVCF_TEXT = 0x0004,
    LVCF_SUBITEM = 0x0008,
};

struct structReportColumn
{
    std::string strHeading;
    int nWidth = 0;  // pixels; 0: the column is hidden
    int nFormat = LVCFMT_LEFT;
    int nSubItem = -1;
};

struct structReportCell
{
    std::string strText;
    int nImage = -1;  // -1: no image
};

class CReportList
{
public:
    virtual ~CReportList() = default;

    // ---- columns
    // Inserts at nColumn (clamped to the end); returns the new column's index.
    int InsertColumn(int nColumn, const structReportColumn& column);
    bool DeleteColumn(int nColumn);
    int GetColumnCount() const { return static_cast<int>(m_arrColumns.size()); }
    const structReportColumn& GetColumn(int nColumn) const { return m_arrColumns.at(nColumn); }
    bool SetColumnWidth(int nColumn, int nWidth);
    // Every column as wide as its widest text, heading included.
    void AutoSizeColumns();
    // One column as wide as its widest text, heading included.
    void AutoSizeColumn(int nColumn);
    bool SetColumnHeading(int nColumn, const std::string& strHeading);

    // ---- rows
    // Inserts a row at nRow (clamped to the end) with the first cell's text;
    // returns the new row's index.
    int InsertItem(int nRow, const std::string& strText, int nImage = -1);
    bool DeleteItem(int nRow);
    void DeleteAllItems();
    // Rows and columns.
    void Clear();
    int GetItemCount() const { return static_cast<int>(m_arrRows.size()); }
    bool SetItemText(int nRow, int nColumn, const std::string& strText);
    // The empty text outside the list.
    std::string GetItemText(int nRow, int nColumn) const;
    const std::string& ItemTextRef(int nRow, int nColumn) const;
    bool SetItemImage(int nRow, int nColumn, int nImage);
    int GetItemImage(int nRow, int nColumn) const;
    void SwapRows(int nRow1, int nRow2);
    // Puts the rows in the given order (arrOrder[i]: the old index of new row i).
    void ReorderRows(const std::vector<int>& arrOrder);

    // Many changes at once: the window hears of them once, when the last
    // EndUpdate comes.
    void BeginUpdate() { ++m_nUpdateDepth; }
    void EndUpdate();

    // ---- the fill operations of the dialogs
    // A column as wide as its heading's string width + 15. With LVCF_SUBITEM
    // in the mask the column's sub-item is nSubItem, or the column when -1.
    int InsertColumnAutoWidth(const std::string& strHeading, int nColumn, int nSubItem = -1,
                              unsigned nMask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
                              int nFormat = LVCFMT_LEFT);
    // Column 0 inserts a row at nRow, other columns set that cell's text; an
    // image other than -1 is set on the cell as well.
    bool PutItemText(int nRow, int nColumn, const std::string& strText, int nImage = -1);
    bool PutItemInt(int nRow, int nColumn, int nValue, int nImage = -1);
    bool PutItemUnsigned(int nRow, int nColumn, unsigned nValue, int nImage = -1);
    bool PutItemHex(int nRow, int nColumn, unsigned nValue, int nImage = -1);
    bool PutItemReal(int nRow, int nColumn, double dValue, int nImage = -1);
    // The text of a real: "%10.6f" without blanks and trailing zeros, at
    // least one digit after the point ("12.5", "3.0").
    static std::string FormatReal(double dValue);

    // Width in pixels of a text in the list's font (the window measures it).
    virtual int GetStringWidth(const std::string& strText) const;

protected:
    // The window showing the list: structure (columns or rows) changed, or one
    // cell. A list without a window (one built only to be printed) has
    // nobody to tell.
    virtual void OnListReset() {}
    virtual void OnCellChanged(int /*nRow*/, int /*nColumn*/) {}

private:
    void Reset();
    void CellChanged(int nRow, int nColumn);
    std::vector<structReportColumn> m_arrColumns;
    // Each row holds one cell per column.
    std::vector<std::vector<structReportCell>> m_arrRows;
    int m_nUpdateDepth = 0;
    bool m_bPending = false;
};

// Characters (not bytes) of a UTF-8 text.
int Utf8Length(const std::string& strText);

// Fills the list from cells stored in the order they came (the result and
// history windows' cell stores): a cell of row value 0 is a heading and
// inserts a left-aligned column as wide as its text + 15; any other puts its
// text at row value - 1 (column 0 inserts the row).
template <class TColumn, class TRow>
void FillListFromCells(CReportList& list, const std::vector<std::string>& arrTexts,
                       const std::vector<TColumn>& arrColumns, const std::vector<TRow>& arrRows)
{
    list.BeginUpdate();
    for (size_t i = 0; i < arrTexts.size(); ++i) {
        if (arrRows[i] == 0)
            list.InsertColumnAutoWidth(arrTexts[i], arrColumns[i], -1,
                                       LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_LEFT);
        else list.PutItemText(static_cast<int>(arrRows[i]) - 1, arrColumns[i], arrTexts[i]);
    }
    list.EndUpdate();
}

// Sorts the list's rows on a column, as numbers (race times by their value)
// or as texts compared byte by byte; equal rows keep their order, so the rows
// end where passes of neighbour swaps would leave them.
void SortRowsOnColumn(CReportList& list, int nColumn, bool bNumeric, bool bDescending);
