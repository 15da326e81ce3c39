// The statistics window's grid (StatisticsDlgLogic.h): rows and columns of
// coloured cells, row 0 the fixed heading row, with their widths and
// heights and the sorts of the rows. The window shows it as it is.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>
#include <vector>

// Colours of the grid.
constexpr COLORREF CLR_STAT_HEADING = RGB(153, 153, 153);
constexpr COLORREF CLR_STAT_FIXED_DEFAULT = RGB(200, 200, 200);
constexpr COLORREF CLR_STAT_GRID_BACK = RGB(204, 204, 204);
constexpr COLORREF CLR_STAT_PLAIN = RGB(254, 239, 154);
constexpr COLORREF CLR_STAT_FIRST = RGB(135, 254, 88);
constexpr COLORREF CLR_STAT_SECOND = RGB(182, 254, 166);
constexpr COLORREF CLR_STAT_THIRD = RGB(216, 255, 207);
constexpr COLORREF CLR_STAT_THIRD_LAST = RGB(253, 183, 191);
constexpr COLORREF CLR_STAT_SECOND_LAST = RGB(252, 144, 156);
constexpr COLORREF CLR_STAT_LAST = RGB(251, 85, 105);
// A cell colour left at the grid's default (white cells, black text).
constexpr COLORREF CLR_STAT_DEFAULT = CLR_SYSTEM;

// Alignment flags of a cell (as the print list reads them).
enum EStatCellFormat : unsigned { eStatAlignLeft = 0, eStatAlignCenter = 1, eStatAlignRight = 2 };

struct structStatCell
{
    std::string strText;
    COLORREF clrBack = CLR_STAT_DEFAULT;
    COLORREF clrText = CLR_STAT_DEFAULT;
    int nWeight = 400;  // 800 bold
    bool bItalic = false;
    unsigned nFormat = eStatAlignCenter;
};

// Rows and columns of cells; row 0 is the fixed heading row.
class CStatGrid
{
public:
    void DeleteAllItems();
    void SetRowCount(int nRows);
    void SetColumnCount(int nColumns);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_arrWidths.size()); }
    structStatCell& Cell(int nRow, int nColumn);
    const structStatCell& Cell(int nRow, int nColumn) const;
    void SetColumnWidth(int nColumn, int nWidth);
    int GetColumnWidth(int nColumn) const;
    void SetRowHeight(int nRow, int nHeight);
    int GetRowHeight(int nRow) const;
    int GetFixedRowCount() const { return 1; }
    bool IsFixed(int nRow) const { return nRow < GetFixedRowCount(); }

    // Stable sort of the rows nFirst..nLast by one column's cells.
    using CellCompare = int (*)(const std::string*, const std::string*);
    void SortRows(int nColumn, bool bAscending, int nFirst, int nLast, CellCompare pCompare);
    // A click on a heading: every row below the headings by byte-wise text,
    // ascending on the first click of a column, reversed on the next one.
    void SortOnHeadingClick(int nColumn);

private:
    std::vector<std::vector<structStatCell>> m_rows;
    std::vector<int> m_arrWidths;
    std::vector<int> m_arrHeights;
    int m_nLastSortColumn = -1;
    bool m_bLastAscending = false;
};
