// The statistics window without its widgets: the grid of lane values of the
// selected heat (one row per driver, a summary row of lane bests), the window
// title, and the settings the radios and the heat selector write.
//
// Every regeneration builds the grid from nothing out of the statistics
// store; the window shows the grid as it is.
//
// GUI thread only.
#pragma once

#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Results/StatGrid.h"

#include <cstdint>
#include <string>
#include <vector>

class CPrintListLayout;
class CReportList;
class CStatistics;
struct StructStatRecord;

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
