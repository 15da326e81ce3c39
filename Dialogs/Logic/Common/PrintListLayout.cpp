/*
 * Lays a report list out as pages of text, fill, frame and line items in device pixels.
 * LayoutPages drives the work. It sizes the columns, derives font heights from the device's
 * vertical dpi and sets column widths from character counts or measured pixel widths. It then
 * walks the rows, opening each page with a title block, headings and a footer. The corner texts,
 * subtitle and cell colours set on the object are shared by every page, and so is the print time,
 * which is taken anew on each layout.
 */
#include "Dialogs/Logic/Common/PrintListLayout.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "Dialogs/Logic/Common/ControlTable.h"
#include "Platform/Files/TextCodec.h"

#include <algorithm>

// One column as it goes on paper.
struct CPrintListLayout::structPrintColumn
{
    std::string strHeading;
    // Zero marks a hidden column: it takes no room and is skipped when drawing.
    int nWidth = 0;
    EPrintAlign eAlign = EPrintAlign::Left;
};

// What every page of one print shares.
struct CPrintListLayout::structPageFrame
{
    structPrintFont fontTitle, fontTitleLarge, fontList, fontFooter;
    // Page width and height in device pixels.
    int W = 0, H = 0;
    int nPen = 1;
};

namespace {
structPrintItem TextItem(const structRect& rc, const structPrintFont& font, const std::string& strText,
                         EPrintAlign eAlign, COLORREF clr = 0)
{
    structPrintItem item;
    item.eKind = structPrintItem::Text;
    item.rc = rc;
    item.font = font;
    item.strText = strText;
    item.eAlign = eAlign;
    item.clr = clr;
    return item;
}

structPrintItem ShapeItem(structPrintItem::EKind eKind, const structRect& rc, COLORREF clr, int nPen = 1)
{
    structPrintItem item;
    item.eKind = eKind;
    item.rc = rc;
    item.clr = clr;
    item.nPen = nPen;
    return item;
}
}  // namespace

void CPrintListLayout::SetCornerText(int nCorner, const std::string& strText)
{
    // Corners 0 to 3 are top left, top right, bottom left and bottom right; any other number is
    // ignored.
    if (nCorner >= 0 && nCorner < 4) m_strCorner[nCorner] = strText;
}

void CPrintListLayout::SetCellColors(int nRow, int nColumn, COLORREF clrBack, COLORREF clrText)
{
    // A later call for the same cell replaces its colours; row -1 addresses the heading row, which
    // AddCells looks up that way.
    m_mapCellColors[{nRow, nColumn}] = {clrBack, clrText};
}

std::string CPrintListLayout::PageText(int nPage, const structLocalTime& t)
{
    return CUtil::FormatC("Page : %d - %02d/%02d/%04d  %02d:%02d:%02d", nPage, t.nDay, t.nMonth, t.nYear, t.nHour,
                          t.nMinute, t.nSecond);
}

// A size at screen resolution scaled to the device, e.g. nSize * 600 / kScreenDpi on a 600 dpi
// printer, rounded half away from zero.
int CPrintListLayout::DeviceFontHeight(int nSize, int nDeviceDpiY) { return MulDiv(nSize, nDeviceDpiY, kScreenDpi); }

std::vector<structPrintPage> CPrintListLayout::LayoutPages(CReportList& list, const std::string& strTitle,
                                                           const structPrintDevice& device,
                                                           const IPrintTextMetrics& metrics)
{
    TRACE_ENTER();
    // 1. Columns sized to their contents first when asked.
    if (m_bAutoSizeColumns) list.AutoSizeColumns();
    // 2. Rows and the moment of printing.
    const int nRows = std::min(list.GetItemCount(), std::max(0, m_nMaxRows));
    // The time is taken once so that every page shows the same moment; above, a negative
    // m_nMaxRows prints no rows.
    m_timePrint = GetLocalTimeNow();
    // 3. Fonts in device pixels.
    const structPageFrame f = PageFrame(device);
    // The width of "X" in the list font is the unit of the character-count widths and of the
    // padding added to fitted widths.
    const int nWidthX = metrics.TextWidth(f.fontList, "X");
    // 4. Print widths from the longest text of each column.
    std::vector<structPrintColumn> arrColumns = MeasureColumns(list, nRows, nWidthX);
    // 5. Widths from the texts' pixel extents.
    if (m_bFitColumns) FitColumnsToText(arrColumns, list, nRows, f, metrics, nWidthX);
    // 6. to 8. The pages, a row at a time.
    return BreakIntoPages(list, nRows, strTitle, arrColumns, f);
}

CPrintListLayout::structPageFrame CPrintListLayout::PageFrame(const structPrintDevice& device) const
{
    structPageFrame f;
    f.W = device.nWidth;
    f.H = device.nHeight;
    f.fontTitle = {m_strTitleFace, DeviceFontHeight(m_nTitleSize, device.nDpiY)};
    f.fontTitleLarge = {m_strTitleFace, 2 * f.fontTitle.nHeight};
    f.fontList = {m_strListFace, DeviceFontHeight(m_nListSize, device.nDpiY)};
    f.fontFooter = {m_strFooterFace, DeviceFontHeight(m_nFooterSize, device.nDpiY)};
    // One pen pixel per 200 dpi, at least 1: 600 dpi gives 3.
    f.nPen = std::max(1, device.nDpiY / 200);
    return f;
}

std::vector<CPrintListLayout::structPrintColumn> CPrintListLayout::MeasureColumns(const CReportList& list, int nRows,
                                                                                   int nWidthX)
{
    const int nColumns = list.GetColumnCount();
    std::vector<structPrintColumn> arrColumns(nColumns);
    for (int c = 0; c < nColumns; ++c) {
        const structReportColumn& col = list.GetColumn(c);
        structPrintColumn& pc = arrColumns[c];
        pc.strHeading = CutUtf8(col.strHeading, 255);
        const int nJustify = col.nFormat & LVCFMT_JUSTIFYMASK;
        pc.eAlign = nJustify == LVCFMT_CENTER  ? EPrintAlign::Center
                    : nJustify == LVCFMT_RIGHT ? EPrintAlign::Right
                                               : EPrintAlign::Left;
        // A hidden column keeps its heading and alignment but stays at width 0, which the later
        // steps skip.
        if (col.nWidth == 0) continue;  // hidden: no width on paper
        int nLongest = Utf8Length(pc.strHeading);
        for (int r = 0; r < nRows; ++r) nLongest = std::max(nLongest, Utf8Length(list.ItemTextRef(r, c)));
        // One spare character: a longest text of 9 characters with "X" 20 pixels wide gives 200.
        pc.nWidth = (nLongest + 1) * nWidthX;
    }
    return arrColumns;
}

void CPrintListLayout::FitColumnsToText(std::vector<structPrintColumn>& arrColumns, const CReportList& list,
                                        int nRows, const structPageFrame& f, const IPrintTextMetrics& metrics,
                                        int nWidthX) const
{
    long long nSum = 0;
    for (int c = 0; c < static_cast<int>(arrColumns.size()); ++c) {
        structPrintColumn& pc = arrColumns[c];
        // Hidden columns stay hidden and stay out of the sum.
        if (pc.nWidth == 0) continue;
        int nWidest = metrics.TextWidth(f.fontList, pc.strHeading);
        for (int r = 0; r < nRows; ++r)
            nWidest = std::max(nWidest, metrics.TextWidth(f.fontList, list.ItemTextRef(r, c)));
        // Measured width plus half an "X" plus 8 pixels: widest 150 with "X" 20 gives 168.
        pc.nWidth = nWidest + nWidthX / 2 + 8;
        nSum += pc.nWidth;
    }
    // Every column is scaled by page width over the total: 600 and 400 on an 800-pixel page become
    // 480 and 320.
    if (m_bShrinkToPage && nSum > f.W)
        for (structPrintColumn& pc : arrColumns)
            pc.nWidth = static_cast<int>(static_cast<long long>(pc.nWidth) * f.W / nSum);
}

std::vector<structPrintPage> CPrintListLayout::BreakIntoPages(const CReportList& list, int nRows,
                                                              const std::string& strTitle,
                                                              const std::vector<structPrintColumn>& arrColumns,
                                                              const structPageFrame& f) const
{
    std::vector<structPrintPage> arrPages;
    const int h = f.fontList.nHeight;
    bool bPageOpen = false;
    bool bRowOnPage = false;
    int y = 0;
    int nUsable = f.H;
    // r advances only when a row is placed, so a row that does not fit is retried on the next
    // page.
    for (int r = 0; r < nRows;) {
        if (!bPageOpen) {
            // A new page: title block, column headings with the thick rule
            // under them, footer.
            structPrintPage page;
            page.nFirstRow = r;
            const std::string strPageText = PageText(static_cast<int>(arrPages.size()) + 1, m_timePrint);
            // Without a title block, the headings start at the page top.
            y = m_bPrintTitle ? AddTitleBlock(page, f, strTitle, strPageText) : 0;
            AddCells(page, list, arrColumns, f, -1, y, y + h + 10);
            // A thick rule (pen 3) runs under the headings, at the bottom of the heading cells.
            page.arrItems.push_back(ShapeItem(structPrintItem::Line, {0, y + h, f.W, y + h}, RGB(0, 0, 0), 3));
            y += h + 10;
            // The footer band and its gap are taken off the page bottom; the rest is the room for
            // rows.
            nUsable = f.H - (m_bPrintFooter ? AddFooter(page, f, strPageText) : 0);
            arrPages.push_back(std::move(page));
            bPageOpen = true;
            bRowOnPage = false;
        }
        structPrintPage& page = arrPages.back();
        // bRowOnPage makes each page take at least one row, so a row too tall for any page cannot
        // open pages endlessly.
        if (y + h > nUsable && bRowOnPage) {
            // The page is full: the same row again on a new page.
            bPageOpen = false;
            continue;
        }
        AddCells(page, list, arrColumns, f, r, y, y + h + 6);
        if (m_bHorizontalLines)
            page.arrItems.push_back(ShapeItem(structPrintItem::Line, {0, y + h + 3, f.W, y + h + 3}, RGB(0, 0, 0)));
        ++page.nRows;
        if (y + h > nUsable) break;  // not even a fresh page holds a row: drawn clipped, the job ends here
        bRowOnPage = true;
        y += h + 6;
        ++r;
    }
    return arrPages;
}

int CPrintListLayout::AddTitleBlock(structPrintPage& page, const structPageFrame& f, const std::string& strTitle,
                                    const std::string& strPageText) const
{
    const int th = f.fontTitle.nHeight;
    // Without a footer the page text goes top right when that corner is
    // free, else bottom right.
    std::string strCorner[4] = {m_strCorner[0], m_strCorner[1], m_strCorner[2], m_strCorner[3]};
    if (!m_bPrintFooter) {
        if (strCorner[1].empty()) strCorner[1] = strPageText;
        else strCorner[3] = strPageText;
    }
    const bool bTop = !strCorner[0].empty() || !strCorner[1].empty();
    const bool bSub = !m_strSubTitle.empty();
    const bool bBottom = !strCorner[2].empty() || !strCorner[3].empty();
    // Two title-font lines for the title, plus one each for the top corners, subtitle and bottom
    // corners: all present with th 40 gives 200.
    const int nBlock = 2 * th + (bTop ? th : 0) + (bSub ? th : 0) + (bBottom ? th : 0);
    if (m_bFillTitle) page.arrItems.push_back(ShapeItem(structPrintItem::Fill, {0, 0, f.W, nBlock}, m_clrTitle));
    int yLine = 0;
    // Corner texts are inset a quarter line from each side.
    const structRect rcInner{th / 4, 0, f.W - th / 4, 0};
    // Lays a left and a right text on one line, either may be empty, then moves yLine down one
    // title line.
    auto corners = [&](const std::string& strLeft, const std::string& strRight) {
        const structRect rc{rcInner.left, yLine, rcInner.right, yLine + th};
        if (!strLeft.empty()) page.arrItems.push_back(TextItem(rc, f.fontTitle, strLeft, EPrintAlign::Left));
        if (!strRight.empty()) page.arrItems.push_back(TextItem(rc, f.fontTitle, strRight, EPrintAlign::Right));
        yLine += th;
    };
    if (bTop) corners(strCorner[0], strCorner[1]);
    page.arrItems.push_back(
        TextItem({0, yLine, f.W, yLine + 2 * th}, f.fontTitleLarge, strTitle, EPrintAlign::Center));
    yLine += 2 * th;
    if (bSub) {
        page.arrItems.push_back(TextItem({0, yLine, f.W, yLine + th}, f.fontTitle, m_strSubTitle, EPrintAlign::Center));
        yLine += th;
    }
    if (bBottom) corners(strCorner[2], strCorner[3]);
    // The frame is added after the texts and encloses the whole block.
    page.arrItems.push_back(ShapeItem(structPrintItem::Frame, {0, 0, f.W, nBlock}, RGB(0, 0, 0), f.nPen));
    // 20 pixels of gap separate the block from the headings.
    return nBlock + 20;
}

int CPrintListLayout::AddFooter(structPrintPage& page, const structPageFrame& f, const std::string& strPageText) const
{
    // The band holds the footer font plus 4 pixels and sits at the page bottom.
    const int fh = f.fontFooter.nHeight + 4;
    const structRect rcBand{0, f.H - fh, f.W - 1, f.H};
    if (m_bFillFooter) page.arrItems.push_back(ShapeItem(structPrintItem::Fill, rcBand, m_clrFooter));
    // The page text takes the left half of the band.
    page.arrItems.push_back(
        TextItem({2, rcBand.top, f.W / 2, rcBand.bottom}, f.fontFooter, strPageText, EPrintAlign::Left));
    page.arrItems.push_back(ShapeItem(structPrintItem::Frame, rcBand, RGB(0, 0, 0), f.nPen));
    // A further 10 pixels above the band are kept free of rows.
    return fh + 10;
}

void CPrintListLayout::AddCells(structPrintPage& page, const CReportList& list,
                                const std::vector<structPrintColumn>& arrColumns, const structPageFrame& f, int nRow,
                                int y, int nLineTo) const
{
    const int h = f.fontList.nHeight;
    int x = 0;
    bool bFirst = true;
    for (int c = 0; c < static_cast<int>(arrColumns.size()); ++c) {
        const structPrintColumn& pc = arrColumns[c];
        if (pc.nWidth == 0) continue;
        // A column starting beyond the right edge ends the row; with clipping, so does one that
        // would cross the edge.
        if (x > f.W) break;
        if (m_bClipAtPageWidth && x + pc.nWidth > f.W) break;
        // Each cell ends a pixel short of the next column, and its text is inset 4 pixels on each
        // side.
        const structRect rcCell{x, y, x + pc.nWidth - 1, y + h};
        const auto [clrBack, clrText] = CellColors(nRow, c);
        // A cell without set colours gets no fill and black text.
        if (clrBack != CLR_PRINT_NONE) page.arrItems.push_back(ShapeItem(structPrintItem::Fill, rcCell, clrBack));
        // Row -1 draws the headings.
        const std::string& strText = nRow < 0 ? pc.strHeading : list.ItemTextRef(nRow, c);
        page.arrItems.push_back(TextItem({rcCell.left + 4, rcCell.top, rcCell.right - 4, rcCell.bottom}, f.fontList,
                                         strText, pc.eAlign, clrText == CLR_PRINT_NONE ? RGB(0, 0, 0) : clrText));
        // Separators sit 2 pixels left of every visible column but the first and run down to
        // nLineTo, the next row's top, so they join into continuous lines.
        if (!bFirst && m_bVerticalLines)
            page.arrItems.push_back(ShapeItem(structPrintItem::Line, {x - 2, y, x - 2, nLineTo}, RGB(0, 0, 0)));
        bFirst = false;
        x += pc.nWidth;
    }
}

std::pair<COLORREF, COLORREF> CPrintListLayout::CellColors(int nRow, int nColumn) const
{
    const auto it = m_mapCellColors.find({nRow, nColumn});
    // Unset cells get CLR_PRINT_NONE for both colours.
    return it == m_mapCellColors.end() ? std::pair<COLORREF, COLORREF>{CLR_PRINT_NONE, CLR_PRINT_NONE} : it->second;
}
