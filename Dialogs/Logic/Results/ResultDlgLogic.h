// The result dialog's logic, free of any window: the cell store the race
// formats fill (the result page) or the lap-record builder fills, the list
// built from it, sorting and renumbering, the text exports, the print
// settings and the steps of the unattended publishing run. The Qt window
// (CResultDlg) owns one and hands it its list. GUI thread only.
#pragma once

#include "Dialogs/Logic/Common/ColManager.h"
#include "RaceManagers/ResultPageSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CPrintListLayout;
class CRaceManagerBase;
class CReportList;

// Column flags of the result page (the race formats' format byte).
enum : int {
    RESULT_COL_NOSORT = 0x01,   // a heading click does nothing
    RESULT_COL_NUMERIC = 0x02,  // sorted as numbers (race times by their value)
};

class CResultDlgLogic : public IResultPageSink
{
public:
    enum { IDT_AUTOMATIC_RUN = 1028, AUTOMATIC_RUN_DELAY_MS = 100 };

    // ---- the page, filled before the window opens
    void AddTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) override;
    void AddItem(int nRow, int nLogical, const std::string& strText) override;
    int GetCount() override { return m_nHighestRow + 1; }
    IColManager& GetColManager() override { return m_colManager; }
    // True once any cell (heading or row) is stored.
    bool IsFilled() override { return !m_arrTexts.empty(); }

    // The three best laps of every lane (report type 7).
    void BuildLapRecordDataPage();

    int GetReportType() const { return m_colManager.GetReportType(); }
    const std::string& GetTitle() const { return m_strTitle; }
    int GetHighestColumn() const { return m_nHighestColumn; }
    int GetHighestRow() const { return m_nHighestRow; }
    int GetColumnFlags(int nPhysical) const;
    // The heading of a physical column (the empty text when it has none).
    std::string GetHeading(int nPhysical) const;

    // ---- the run values the opener sets
    bool m_bAutomaticRun = false;
    bool m_bNoIndex = false;
    int m_nStatisticsHeat = 0;

    // ---- the list
    // Every stored cell in storage order: a heading inserts a column as wide
    // as its text + 15, a row cell puts its text (column 0 inserts the row).
    void FillList(CReportList& list) const;
    // The sort on opening (result pages only): the format's column and
    // direction, per round or per heat as the format counts its results.
    // From then on only a driver with a result in the format's result
    // column (in any heat's column where it counts per heat) has a position,
    // and every sort keeps such drivers above those without one.
    void InitialSort(CReportList& list, CRaceManagerBase* pFormat);
    // A heading click: ignored for a column that cannot be sorted (false);
    // else the first click sorts ascending, the next descending, and so on.
    bool OnHeaderClicked(CReportList& list, int nPhysical);
    // Sorts on the physical column; equal rows keep their order. A result
    // page is renumbered afterwards.
    void SortOnColumn(CReportList& list, int nPhysical, bool bDescending);
    // The sort of formats that count per heat: higher heat first, then the
    // column, stepping left over cells empty in both rows but never left of
    // the first round column.
    void SortOnColumnPromoting(CReportList& list, int nPhysical, bool bDescending);
    // The sort of a staged event (US Nationals) over its stage columns: who
    // raced a later stage ranks above who went out before it, and drivers out
    // at the same stage rank by their result in it.
    void SortOnLastStage(CReportList& list, bool bDescending);
    // Positions "%3d" 1, 2, 3 ... down the list in the logical column; on a
    // result page ranked by its format, a row without a result gets none.
    void ReNumber(CReportList& list, int nLogical);
    // Whether the row counts in the ranking of the page: it holds a result,
    // or the page has no ranking of its format.
    bool HasResult(const CReportList& list, int nRow) const;

    // ---- exports (rows from the list, in the order shown)
    // Every cell followed by a TAB, each line ending "\t\r\n"; rows 0 to the
    // highest row; the heading line first when asked.
    std::string ExportText(const CReportList& list, bool bWithHeadings) const;
    // Every cell followed by a TAB, each row ending "\r\n"; no heading line.
    std::string ClipboardText(const CReportList& list) const;
    // Writes the export; false (the user told) when the file cannot be written.
    bool SaveResultToFile(const CReportList& list, const std::string& strPath, bool bWithHeadings) const;
    // The export files in the local web mirror, then the program (not after a
    // failed export).
    void ExportToSpreadsheet(const CReportList& list) const;
    void ExportToNotepad(const CReportList& list) const;
    static std::string SpreadsheetFile();
    static std::string NotepadFile();

    // ---- buttons that reach other parts
    // History button 17: the viewer when no spreadsheet program is set.
    void OnHistorySpreadsheet() const;
    // The number the diploma prompt asks for (decimal; no digits give 0);
    // nothing when cancelled.
    std::optional<int> AskDiplomaNumber() const;
    void MakeDiploma(CReportList& list, int nNumber);
    // The help page of the report type, under the program folder.
    std::string HelpFile() const;

    // ---- printing
    // Landscape, fonts 20 / 20 / the format's size, the corner texts, the
    // subtitle and fitted column widths.
    void SetupPrint(CPrintListLayout& print, int nListFontSize) const;
    // "Track Record" on the lap-record page, else "Result".
    std::string PrintTitle() const;

    // ---- the unattended run, once its timer has fired: the statistics
    // (not for qualifying or Q1-Q2-Q3), then the web page when no statistics
    // heat is given. The window closes afterwards.
    void RunAutomaticSteps(CReportList& list, int nRaceType);

private:
    // The physical column of a logical column that must exist.
    int PhysCol(int nLogical);
    void CheckPhysicalColumn(int nPhysical) const;
    std::string RowText(const CReportList& list, int nRow, const char* pszRowEnd) const;

    CColManager m_colManager;
    std::vector<std::string> m_arrTexts;
    std::vector<uint16_t> m_arrColumns;
    std::vector<uint16_t> m_arrRows;      // row + 1; 0 marks a heading
    std::vector<uint8_t> m_arrSortDir;    // by physical column: 0 next ascending, 1 next descending
    std::vector<uint8_t> m_arrColFlags;   // by physical column
    // The ranking of a result page, taken from its format on opening: the
    // physical columns that hold a driver's result.
    bool m_bRanked = false;
    std::vector<int> m_arrResultColumns;
    std::string m_strTitle;
    int m_nHighestColumn = 0;
    int m_nHighestRow = 0;
};
