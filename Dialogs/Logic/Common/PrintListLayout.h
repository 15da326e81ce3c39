// The pages of a printed list: what goes on which page and where, in device
// pixels, for a given page size and resolution. The settings of a list print
// (fonts, corner texts, lines, colours, orientation ...) live here too; the
// windows side draws the pages on a printer, a PDF file or a picture.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// "No colour" in the cell-colour table: only the top byte set.
constexpr COLORREF CLR_PRINT_NONE = 0xFF000000u;

// A font as the page asks for it: the face and the cell height in device pixels.
struct structPrintFont
{
    std::string strFace;
    int nHeight = 0;
    bool operator==(const structPrintFont&) const = default;
};

// Text extents on the device the pages are for.
class IPrintTextMetrics
{
public:
    virtual ~IPrintTextMetrics() = default;
    virtual int TextWidth(const structPrintFont& font, const std::string& strText) const = 0;
};

// The printable area of a page and the device's resolution.
struct structPrintDevice
{
    int nWidth = 0;   // pixels
    int nHeight = 0;  // pixels
    int nDpiX = 96;
    int nDpiY = 96;
};

enum class EPrintAlign { Left, Center, Right };

// One drawing step of a page.
struct structPrintItem
{
    enum EKind { Fill, Frame, Line, Text };
    EKind eKind = Fill;
    structRect rc;  // Line: from (left, top) to (right, bottom)
    int nPen = 1;   // Frame and Line
    COLORREF clr = 0;  // fill, pen or text colour
    structPrintFont font;
    std::string strText;
    EPrintAlign eAlign = EPrintAlign::Left;  // Text: single line, centred vertically
};

struct structPrintPage
{
    std::vector<structPrintItem> arrItems;
    // The list rows on the page (first, count).
    int nFirstRow = 0;
    int nRows = 0;
};

class CPrintListLayout
{
public:
    virtual ~CPrintListLayout() = default;

    // ---- settings of the print
    void SetLandscape(bool bLandscape) { m_nOrientation = bLandscape ? 2 : 1; }
    int GetOrientation() const { return m_nOrientation; }  // 0 printer default, 1 portrait, 2 landscape
    void SetOrientation(int nOrientation) { m_nOrientation = nOrientation; }
    void SetPaperSize(int nPaperSize) { m_nPaperSize = nPaperSize; }
    int GetPaperSize() const { return m_nPaperSize; }
    void SetMaxRows(int nRows) { m_nMaxRows = nRows; }

    void SetAutoSizeColumns(bool b) { m_bAutoSizeColumns = b; }
    void SetFitColumns(bool b) { m_bFitColumns = b; }
    void SetShrinkToPage(bool b) { m_bShrinkToPage = b; }
    void SetPrintTitle(bool b) { m_bPrintTitle = b; }
    void SetPrintFooter(bool b) { m_bPrintFooter = b; }
    void SetClipAtPageWidth(bool b) { m_bClipAtPageWidth = b; }
    void SetVerticalLines(bool b) { m_bVerticalLines = b; }
    void SetHorizontalLines(bool b) { m_bHorizontalLines = b; }
    void SetFillTitle(bool b, COLORREF clr) { m_bFillTitle = b; m_clrTitle = clr; }
    void SetFillFooter(bool b, COLORREF clr) { m_bFillFooter = b; m_clrFooter = clr; }
    // Sizes in screen pixels.
    void SetTitleFont(const std::string& strFace, int nSize) { m_strTitleFace = strFace; m_nTitleSize = nSize; }
    void SetFooterFont(const std::string& strFace, int nSize) { m_strFooterFace = strFace; m_nFooterSize = nSize; }
    void SetListFont(const std::string& strFace, int nSize) { m_strListFace = strFace; m_nListSize = nSize; }
    void SetTitleFontSize(int nSize) { m_nTitleSize = nSize; }
    void SetFooterFontSize(int nSize) { m_nFooterSize = nSize; }
    void SetListFontSize(int nSize) { m_nListSize = nSize; }
    // Corners of the title block: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    void SetCornerText(int nCorner, const std::string& strText);
    const std::string& GetCornerText(int nCorner) const { return m_strCorner[nCorner & 3]; }
    void SetSubTitle(const std::string& strText) { m_strSubTitle = strText; }
    // Background and text colour of a cell (row -1: the headings); CLR_PRINT_NONE: none.
    void SetCellColors(int nRow, int nColumn, COLORREF clrBack, COLORREF clrText);
    void ClearCellColors() { m_mapCellColors.clear(); }

    // The page text of the footer: "Page : 3 - 07/03/2026  09:05:03".
    static std::string PageText(int nPage, const structLocalTime& t);
    // Font height in device pixels of a size in screen pixels (96 per inch).
    static int DeviceFontHeight(int nSize, int nDeviceDpiY);

    // Lays out every page of the list for the device; the print time is
    // taken from the calendar clock now. No rows: no page.
    std::vector<structPrintPage> LayoutPages(CReportList& list, const std::string& strTitle,
                                             const structPrintDevice& device, const IPrintTextMetrics& metrics);
    const structLocalTime& GetPrintTime() const { return m_timePrint; }

    // The screen's resolution the font sizes are given in.
    static constexpr int kScreenDpi = 96;

private:
    struct structPrintColumn;
    struct structPageFrame;

    // The steps of LayoutPages.
    // The page size, the fonts in device pixels and the pen of a print.
    structPageFrame PageFrame(const structPrintDevice& device) const;
    // Headings, alignment and a width from the longest text (nWidthX a
    // character); a hidden column gets no width.
    static std::vector<structPrintColumn> MeasureColumns(const CReportList& list, int nRows, int nWidthX);
    // Widths from the texts' pixel extents, shrunk to the page when asked.
    void FitColumnsToText(std::vector<structPrintColumn>& arrColumns, const CReportList& list, int nRows,
                          const structPageFrame& f, const IPrintTextMetrics& metrics, int nWidthX) const;
    // The rows a page at a time, each page opened with its title block,
    // headings and footer; a row that does not fit goes on the next page.
    std::vector<structPrintPage> BreakIntoPages(const CReportList& list, int nRows, const std::string& strTitle,
                                                const std::vector<structPrintColumn>& arrColumns,
                                                const structPageFrame& f) const;
    // The title block at the top of a page; returns where the headings go.
    int AddTitleBlock(structPrintPage& page, const structPageFrame& f, const std::string& strTitle,
                      const std::string& strPageText) const;
    // The footer band; returns the height it takes from the rows.
    int AddFooter(structPrintPage& page, const structPageFrame& f, const std::string& strPageText) const;
    // One line of cells: the headings (row -1) or a list row; nLineTo is the
    // bottom of the vertical lines.
    void AddCells(structPrintPage& page, const CReportList& list, const std::vector<structPrintColumn>& arrColumns,
                  const structPageFrame& f, int nRow, int y, int nLineTo) const;
    // Background and text colour of a cell, CLR_PRINT_NONE where none is set.
    std::pair<COLORREF, COLORREF> CellColors(int nRow, int nColumn) const;

protected:
    int m_nOrientation = 0;
    int m_nPaperSize = 0;
    int m_nMaxRows = 9999999;
    bool m_bAutoSizeColumns = false;
    bool m_bFitColumns = false;
    bool m_bShrinkToPage = true;
    bool m_bPrintTitle = true;
    bool m_bPrintFooter = true;
    bool m_bClipAtPageWidth = true;
    bool m_bVerticalLines = true;
    bool m_bHorizontalLines = false;
    bool m_bFillTitle = false;
    bool m_bFillFooter = false;
    std::string m_strTitleFace = "Arial";
    std::string m_strFooterFace = "Arial";
    std::string m_strListFace = "Arial";
    int m_nTitleSize = 10;
    int m_nFooterSize = 10;
    int m_nListSize = 10;
    std::string m_strCorner[4];
    std::string m_strSubTitle;
    COLORREF m_clrTitle = RGB(255, 255, 255);
    COLORREF m_clrFooter = RGB(255, 255, 255);
    std::map<std::pair<int, int>, std::pair<COLORREF, COLORREF>> m_mapCellColors;
    structLocalTime m_timePrint;
};
