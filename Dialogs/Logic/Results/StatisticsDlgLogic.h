// The statistics window without its widgets: the grid of lane values of the
// selected heat (one row per driver, a summary row of lane bests), the window
// title, and the settings the radios and the heat selector write.
//
// Every regeneration builds the grid from nothing out of the statistics
// store; the window shows the grid as it is.
//
// GUI thread only.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Platform/ProcessService.h"

#include <cstdint>
#include <string>
#include <vector>

class CPrintListLayout;
class CReportList;
class CStatistics;
class CStatisticsDlgLogic;
struct StructStatRecord;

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

class CStatisticsDlgLogic;

// What the window does for the logic (do-nothing forms for a program
// without windows).
class IStatisticsDlgServices
{
public:
    virtual ~IStatisticsDlgServices() = default;
    // The fixed batch of pages of the automatic run and the Auto WEB button.
    virtual void AutoToWeb(CStatisticsDlgLogic& /*dlg*/) {}
    // The current view as a page (As WEB page).
    virtual void ManualSaveToWeb(CStatisticsDlgLogic& /*dlg*/) {}
};
// Never null: the do-nothing form until a service is installed.
class CStatisticsDlgServicesSeam : public CProcessService<CStatisticsDlgServicesSeam, IStatisticsDlgServices>
{
public:
    static constexpr const char* kName = "StatisticsDlgServices";
};
inline IStatisticsDlgServices& StatisticsDlgServices() { return CStatisticsDlgServicesSeam::Get(); }

class CStatisticsDlgLogic
{
public:
    enum { IDD = 170, IDT_AUTOMATIC_RUN = 1029, AUTOMATIC_RUN_DELAY_MS = 50 };
    enum ESource { eSourceLapTime = 0, eSourceLaps = 1, eSourcePotential = 2, eSourceDevelopment = 3 };
    enum EDirection { eDirectionOverall = 0, eDirectionPersonal = 1, eDirectionNone = 2 };
    // Logical columns of the grid.
    enum {
        eColPos = 0,
        eColDriver = 1,
        eColComment = 2,
        eColQual = 3,
        eColLane = 4,
        eColBestOfRow = 12,
        eColTotal = 13
    };

    // Source and direction from section "Statistics" of the settings file;
    // values outside their range count as 0.
    CStatisticsDlgLogic();

    // ---- the run values the result dialog copies in
    bool m_bAutomaticRun = false;
    bool m_bNoIndex = false;
    int m_nStatisticsHeat = 0;

    // ---- opening: the heat selector's items ("All", "1" .. current heat),
    // "All" selected and the heat filter 0; then the grid. In the automatic
    // run the heat filter becomes the statistics heat.
    void InitDialog();
    const std::vector<std::string>& GetHeatItems() const { return m_arrHeatItems; }
    int GetHeatSelection() const { return m_nHeatSelection; }
    // The caption of the second source radio as it stands now.
    static std::string GetSourceCaption1();
    // The window title (text 402 in the automatic run).
    const std::string& GetTitle() const { return m_strTitle; }
    std::string GetWindowCaption() const;

    // ---- handlers
    void OnSourceChosen(int nSource);
    void OnDirectionChosen(int nDirection);
    void OnHeatSelected(int nItem);
    // Source and direction for a published page: the grid is built again,
    // the settings stay as the radios left them.
    void ShowView(int nSource, int nDirection);
    // Export and import of the whole store; false when the store reported a failure.
    bool Export(const std::string& strPath);
    bool Import(const std::string& strPath);

    // The grid as a list to print: headings with their alignment and
    // widths, rows 1 to last (the summary row included), the cell colours
    // under (row - 1, column) with the headings at -1, and the print's
    // settings (landscape, fonts, corner texts).
    void BuildPrint(CReportList& list, CPrintListLayout& print, int nListFontSize) const;
    static std::string PrintTitle();

    // ---- the grid pipeline
    void GenerateStatistics();
    void GenerateStatistics_2();
    std::string BuildHeading() const;
    std::string BuildHeadingCore() const;
    void BuildTheGrid();
    void GenerateResultGridData();
    void AddLaneInformation(const StructStatRecord& record, int k);
    void MarkBestInBold();
    void MarkOverallBestInExtraBold();
    void SortIntoDisplaySequence();
    void GenerateBestOverall();

    int GetSource() const { return m_nSource; }
    int GetDirection() const { return m_nDirection; }
    int GetHeatFilter() const { return m_nHeatFilter; }
    const CStatGrid& GetGrid() const { return m_grid; }
    CStatGrid& GetGrid() { return m_grid; }
    // The physical column of a logical one (-1 when not shown).
    int PhysCol(int nLogical) { return m_colManager.GetPhysCol(nLogical, true); }
    // Settings file of the section "Statistics".
    static std::string IniFile();

private:
    int PhysColChecked(int nLogical, const char* pszMessage);
    static void MakeBold(structStatCell& cell) { cell.nWeight = 800; }

    int m_nSource = 0;
    int m_nDirection = 0;
    int m_nHeatFilter = 0;
    int m_nRecords = 0;
    std::vector<std::string> m_arrHeatItems;
    int m_nHeatSelection = 0;
    std::string m_strTitle;
    CColManager m_colManager;
    CStatGrid m_grid;
};
