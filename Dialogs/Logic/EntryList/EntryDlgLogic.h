// The entry and qualifying dialog without its window: the grid's cells, its
// headings, per-column format and sort-direction bytes, frozen rows, the two
// flags read by the main window after OK, the filling from the entry list
// and the sorts. The window shows the list texts (a report list it hands
// in) and implements the control surface; the race formats see this object
// as the entry-grid model, and US Nationals also as the staged grid.
//
// Two stores are kept, as the dialog always has: the cell array (what is
// read back into the entry list) and the list texts (what the grid shows).
// SetItem writes both; the sorts reorder the list texts and copy them back.
//
// The entry list stays locked from construction to destruction. GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "RaceManagers/EntryGridModel.h"
#include "RaceManagers/StagedEntryGrid.h"

#include <cstdint>
#include <string>
#include <vector>

class CPrintListLayout;
class CRaceManagerBase;
class CReportList;

// The dialog's controls as its logic writes them, keyed by the template's
// ids (EntryDlgTemplate.h).
class IEntryDlgSurface
{
public:
    virtual ~IEntryDlgSurface() = default;
    // 0 hides, 4 shows disabled, 5 shows enabled; other codes do nothing.
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual void SetText(int nId, const std::string& strText) = 0;
    virtual std::string GetText(int nId) const = 0;
    virtual void SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace) = 0;
    virtual void SetWindowTitle(const std::string& strTitle) = 0;
    // The wait cursor while long work runs (see CEntryWaitCursor,
    // EntryWaitCursor.h).
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Moves the keyboard focus to a control.
    virtual void SetFocus(int /*nId*/) {}
    // A combo box's items: emptied, one added at the end, one selected (-1:
    // none) and the selection read back (-1: none). What the program sets is
    // not the director's choice: it reports no change of selection.
    virtual void ResetComboContent(int /*nId*/) {}
    virtual void AddComboString(int /*nId*/, const std::string& /*strText*/) {}
    virtual void SetComboSelection(int /*nId*/, int /*nIndex*/) {}
    virtual int GetComboSelection(int /*nId*/) const { return -1; }
    // The file dialog for one file (bSave: the save dialog), started in the
    // folder remembered under the key, the filter in the system's form
    // ("All Files (*.*)|*.*||"); the chosen path, empty when cancelled.
    virtual std::string ChooseFile(bool /*bSave*/, const std::string& /*strKey*/, const std::string& /*strTitle*/,
                                   const std::string& /*strFilter*/)
    {
        return std::string();
    }
    // The driver catalogue: several existing files at once, shown as
    // thumbnails; the chosen paths in the dialog's order, none when cancelled.
    virtual std::vector<std::string> ChooseCatalogFiles(const std::string& /*strKey*/,
                                                        const std::string& /*strTitle*/,
                                                        const std::string& /*strFilter*/)
    {
        return {};
    }
};

// What the field edit popup is given for one cell, and (after OK) its text.
struct structFieldEditRequest
{
    enum { eLaneFlags = 16 };  // lanes 1..8, then the round-robin places #1..#8
    std::string strText;       // in: the cell's text; out: the new text
    std::string strTyped;      // typed on the grid to open the popup: the edit starts with it, not strText
    std::string strDriver;     // the row's driver; empty when the Driver column is edited
    std::string strRowLabel;   // "%d:" of the row counted from 1
    std::string strColumn;     // the heading of the column edited
    int nRow = 0;
    bool bDropDown = false;    // the Driver or the Comment column
    bool bIsDriver = false;
    bool bIsComment = false;
    bool arrOffered[eLaneFlags] = {};
    bool arrTaken[eLaneFlags] = {};
};

// Runs the field edit popup; true for OK (the text is in the request),
// false for Cancel.
class IFieldEditPrompt
{
public:
    virtual ~IFieldEditPrompt() = default;
    virtual bool EditField(structFieldEditRequest& request) = 0;
};

// What the dialog asks of the main window.
class IEntryDlgCommands
{
public:
    virtual ~IEntryDlgCommands() = default;
    // The main window's reset of the race.
    virtual void OnButtonResetAll() = 0;
};

// The driver name of a ghost: counted in heat sizes, never a real driver
// (the same text marks an empty lane elsewhere).
inline constexpr const char* GhostDriverName = "-";

// Format bits of a grid column.
enum : uint8_t {
    ENTRY_COL_NOSORT = 0x01,   // a heading click does not sort the column
    ENTRY_COL_NUMERIC = 0x02,  // sorted as numbers (race times by their value)
};

class CEntryDlgLogic : public IEntryGridModel, public IStagedEntryGrid
{
public:
    enum { eRows = 350, eColumns = IColManager::eLogicalColumns };

    // Locks the entry list and clears every frozen flag.
    CEntryDlgLogic(CReportList& list, IEntryDlgSurface& surface);
    ~CEntryDlgLogic() override;
    CEntryDlgLogic(const CEntryDlgLogic&) = delete;
    CEntryDlgLogic& operator=(const CEntryDlgLogic&) = delete;

    // ---- the race formats' view of the grid
    void AddTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) override;
    std::string GetPreLoadData(int nRow, int nLogical) override;
    void SetItem(int nRow, int nPhysical, const std::string& strText) override;
    IColManager& GetColManager() override { return m_colManager; }
    std::vector<uint16_t>& GetHeatSizes() override { return m_arrHeatSizes; }
    std::vector<uint8_t>& GetHeatFlags() override { return m_arrHeatFlags; }
    int GetRowCount() override;
    std::string GetMaxDriversText() override { return m_strMaxDriversPerHeat; }
    void SetControlState(int nControlId, int nCode) override { m_surface.SetControlState(nControlId, nCode); }
    IStagedEntryGrid* GetStagedGrid() override { return this; }

    // ---- a staged format's view of the grid and its controls (the rows,
    // sorts, heat label, distribution and assignment are below)
    void ShowStageChoice(const std::vector<std::string>& vecNames, int nSelected) override;
    int GetChosenStage() const override;
    void SetAssignButton(bool bLive, COLORREF clrText, COLORREF clrFace) override;
    void DisableUnstagedControls() override;

    // ---- start-up
    // Colours the buttons, lets the race format lay out the columns and
    // fills every row of the grid from the entry list.
    void Setup();
    // The dialog's initialisation after its window exists; true when the
    // dialog is to end with OK at once (a remote entry list was loaded).
    bool OnInitDialog();
    // Makes the dialog load this text and close with OK as it opens.
    void SetRemoteText(const std::string& strText);

    // ---- cells, headings and list texts
    void SetPreLoadData(int nRow, int nLogical, const std::string& strText);
    void SetCellArrayItem(int nRow, int nPhysical, const std::string& strText);
    // A cell that does not exist is an internal error.
    std::string GetCellArrayItem(int nRow, int nPhysical) const;
    bool HasCell(int nRow, int nPhysical) const;
    void SetCellHeadingArrayItem(int nPhysical, const std::string& strText);
    std::string GetCellHeadingArrayItem(int nPhysical) const;
    std::string GetListText(int nRow, int nPhysical) const;
    void SetListText(int nRow, int nPhysical, const std::string& strText);

    // ---- frozen rows
    bool SetFreeze(int nRow, bool bFreeze) override;
    bool IsFrozen(int nRow) const override;
    void ResetFreezeOnWholeList() override;
    int GetFrozenCount() const { return m_nFrozen; }
    int GetNumberOfDriversWithoutGhosts() const override;
    int GetNoOfNonFrozenEntries() const { return GetNumberOfDriversWithoutGhosts() - m_nFrozen; }

    // Whether every entry with a driver has its result of the qualifying
    // stage (the entry list is asked, not the grid).
    bool IsAllQualified(int nStage) const;

    // ---- sorts of the rows up to the last one with a driver
    void SortOnColumn(int nPhysical, bool bDescending) override;
    void SortOnNonFrozenColumn(int nPhysical, bool bDescending) override;
    void SortOnColumnWithinHeat(int nPhysical, bool bDescending);
    void SortOnColumnQ123(int nQualResultPhysical, bool bDescending);
    // Swaps the list texts of two rows in every column with a heading.
    void SwapRows(int nRowA, int nRowB);
    // A heading click: sorts the column in its next direction unless its
    // format keeps it from sorting (false then).
    bool OnHeaderClicked(int nPhysical);

    // ---- editing and the buttons
    void SetCommands(IEntryDlgCommands* pCommands) { m_pCommands = pCommands; }
    // A click on a cell (or F2, Return or typing on it): one popup for it
    // and one for each row below it, as long as the director ends them with
    // OK. strTyped, what was typed on the cell, stands in the first popup in
    // place of the cell's text. Returns the row of the last popup (the row
    // the director stopped at), or -1 when none was shown.
    int OnNMClickList1(int nRow, int nPhysical, IFieldEditPrompt& prompt, const std::string& strTyped = {});
    // The lanes offered to a row's Lane cell and those taken by the rows
    // above it in the same heat.
    void GetLaneFlags(int nRow, structFieldEditRequest& request);
    void OnBnClickedClearall();
    void OnBnClickedClearAllButName();
    void OnBnClickedReset();
    // Go qualify and Go heat race switch the race type and close through
    // OnOK; true when the dialog is to end with OK.
    bool OnBnClickedGoqual();
    bool OnBnClickedGoRace();
    void OnCbnSelchangeComboUSNStage();
    // The heat label: race type, Round, Heat and Stint.
    void SetHeatLabel() override;
    // The checks of OK in order; true when they pass and the dialog is to
    // end with OK (the window saves its placement).
    bool OnOK();
    IEntryDlgSurface& Surface() { return m_surface; }

    // ---- the heat distribution
    // One remembered distribution: the key last used for a number of drivers.
    struct HeatDistributionRecord
    {
        int nDrivers = 0;
        int nMaxPerHeat = 0;
        std::string strKey;
        bool operator==(const HeatDistributionRecord&) const = default;
    };
    // The file of remembered distributions in the data folder.
    static std::string HeatDistributionHistoryPath();
    // The records of the file's text ("%d,%d,%s" lines; empty lines and
    // lines without two commas are left out).
    static std::vector<HeatDistributionRecord> ParseHeatDistributionHistory(const std::string& strText);
    static std::string HeatDistributionHistoryText(const std::vector<HeatDistributionRecord>& arrRecords);
    // The file's bytes are no distributions: NUL bytes, or lines of which
    // none is "drivers,maximum,key". Such a file is kept as NAME.bad (and the
    // user told once) before the first save replaces it.
    static bool IsUnreadableHeatDistributionHistory(const std::string& strBytes);
    // The key text of heat sizes and flags: " %d", or " (%d)" for a flagged heat.
    static std::string DistributionKeyText(const std::vector<uint16_t>& arrSizes, const std::vector<uint8_t>& arrFlags);
    // The rows with a driver that are not frozen; sets the entries count text.
    int CountDrivers();
    void CalcHeatDistribution();
    void DistributionKeyCalc();
    void FindHeatDistribution() override;
    void LoadHeatDistributionHistory();
    void SaveHeatDistributionHistory();
    const std::vector<HeatDistributionRecord>& GetHeatDistributionHistory() const { return m_arrHistory; }
    // The edits: max drivers per heat, distribution key (changed and
    // left), minimum marshals.
    void OnEnChangeEditdriversperheat();
    void OnEnChangeEditdistributionkey();
    void OnEnKillfocusEditdistributionkey();
    void OnEnChangeEditMinMarshals();
    // The buttons: Assign heat and lanes, Assign multi track, Random heat
    // and lanes, Make ghosts and its "?".
    void OnBnClickedAssignHeatAndLanes() override;
    void OnBnClickedAssignTracks();
    void OnBnClickedRandom();
    void OnBnClickedMakeGhosts();
    void OnBnClickedMakeGhostsQuestionMark();

    // ---- the text form of the grid: cells each followed by a TAB, CR LF
    // line ends, an optional heading line beginning with "*"
    std::string SaveToText(bool bHeadings) const;
    // The rectangle that holds any non-empty cell, without heading line.
    std::string CurrentBoardToText() const;
    // The grid's rows with g ghost lines ("-") spread among the d drivers;
    // never more than g + d lines.
    std::string SaveToTextCreatingRegularSpacedGhosts(int nGhosts, int nDrivers, int nLanes) const;
    // One cell of a text read into the grid.
    struct structTextCell
    {
        int nRow;
        int nColumn;
        std::string strText;
        bool operator==(const structTextCell&) const = default;
    };
    // Reads a text into cells of rows 0..nRows-1 and columns 0..nColumns-1
    // (text beyond them is dropped); bTooLong when the text goes on after
    // the nRows-th line.
    static std::vector<structTextCell> ParseEntryText(const std::string& strText, int nRows, int nColumns,
                                                      bool& bTooLong);
    // Replaces the grid by the text and finds the heat distribution again.
    void LoadChartFromText(const std::string& strText);

    // ---- entry lists in files, other programs, the clipboard, linked
    // copies, the driver catalogue, printing and the guides
    // Writes SaveToText into the file, replacing it; false when it could not
    // be written (told to the user).
    bool SaveEntryList(const std::string& strPath, bool bHeadings) const;
    // Reads the whole file and loads it; a file that cannot be read loads as
    // an empty grid.
    void LoadEntryList(const std::string& strPath);
    // The temporary files handed to the editor, the spreadsheet program and
    // the user program.
    static std::string TempNotepadPath();
    static std::string TempSpreadsheetPath();
    // The driver name of a catalogue file: without its folder and extension.
    static std::string CatalogDriverName(const std::string& strPath);
    // What the print of the grid is given: settings, title and rows.
    void PreparePrint(CPrintListLayout& print, std::string& strTitle);
    void OnButtonSave();
    void OnBnClickedButtonLoad();
    void OnBnClickedButtonNotepad();
    void OnBnClickedButtonSpreadsheet();
    void OnBnClickedUserEntry();
    void OnBnClickedButtonToClipboard();
    void OnBnClickedButtonFromClipboard();
    void OnBnClickedRemoteSetup();
    void OnBnClickedButtonCatalog();
    void OnBnClickedButtonPrint();
    void OnBnClickedHelp();
    void OnBnClickedHelpVideo();
    void OnBnClickedFacebook();

    // ---- what the window and the main window read
    bool IsRaceTypeChanged() const { return m_bRaceTypeChanged; }
    bool IsListChanged() const { return m_bListChanged; }
    int GetLastRow() const { return m_nLastRow; }
    int GetLastCol() const { return m_nLastCol; }
    const std::string& GetTitle() const { return m_strTitle; }
    uint8_t GetColumnFormat(int nPhysical) const;
    uint8_t GetSortDirection(int nPhysical) const;
    CReportList& List() { return m_list; }
    // The physical columns with a heading, left to right.
    std::vector<int> HeadedColumns() const;
    // Moves the texts of the edits between the controls and the members
    // (true: controls to members).
    void UpdateData(bool bSaveAndValidate);
    const std::string& GetMinMarshalsText() const { return m_strMinMarshals; }
    const std::string& GetEntriesCountText() const { return m_strEntriesCount; }
    const std::string& GetDistributionKeyText() const { return m_strDistributionKey; }

private:
    struct structCell
    {
        int nRow;
        int nColumn;
        std::string strText;
    };
    struct structHeading
    {
        int nColumn;
        std::string strText;
    };
    static bool IsCellPlace(int nRow, int nPhysical);
    // 1 + the last row whose Driver cell the grid shows filled; 0 for none.
    int RowsToSort() const;
    // Exchange passes over rows 0..nRows-1 of the list texts: a pair is
    // swapped when bWrongOrder(upper, lower) holds for the rows' present
    // order (and, with bKeepFrozen, neither place is frozen). The texts
    // move with ReorderRows once the passes are done.
    template <class WrongOrder>
    void ExchangeSort(int nRows, bool bKeepFrozen, WrongOrder bWrongOrder);
    void SortRows(int nPhysical, bool bDescending, int nRows, bool bKeepFrozen);
    void CheckSortColumn(int nPhysical) const;
    // The checks and the list-changed flag every sort starts with; the rows to sort.
    int BeginSort(int nPhysical);
    void CopyListToCells(int nRows);
    void SetButtonStates();
    void SortAsTheRaceStands();
    void ClearColumns(bool bKeepNames);
    bool AfterRaceTypeSwitch();
    std::string TextOrEmpty(int nRow, int nPhysical) const;
    // One row of the text form: each cell followed by a TAB, then CR LF.
    std::string RowText(int nRow, int nLastColumn) const;
    bool IsRowEmpty(int nRow) const;
    // Writes the grid into a temporary file, lets the program edit it
    // (waited for) and loads it back; nothing runs when the file cannot be written.
    void EditInProgram(const std::string& strFile, bool bHeadings, void (*pfnRun)(const std::string&));

    CReportList& m_list;
    IEntryDlgSurface& m_surface;
    bool m_bRaceTypeChanged = false;
    bool m_bListChanged = false;
    int m_nLastRow = 0;
    std::string m_strRemoteText;
    bool m_bRemote = false;
    CRaceManagerBase* m_pFormat = nullptr;
    mutable CColManager m_colManager;  // asking it changes nothing
    std::vector<uint16_t> m_arrHeatSizes;
    std::string m_strMaxDriversPerHeat;
    std::string m_strMinMarshals;
    std::vector<uint8_t> m_arrHeatFlags;
    std::string m_strEntriesCount;
    std::string m_strDistributionKey;
    std::vector<HeatDistributionRecord> m_arrHistory;
    bool m_bHistoryUnreadable = false;
    uint8_t m_arrFormat[eColumns] = {};
    uint8_t m_arrSortDir[eColumns] = {};
    std::string m_strTitle;
    std::vector<structCell> m_arrCells;
    int m_arrCellIndex[eRows][eColumns];  // index into m_arrCells, -1: no cell
    std::vector<structHeading> m_arrHeadings;
    int m_nLastCol = 0;
    IEntryDlgCommands* m_pCommands = nullptr;
    bool m_arrFrozen[eRows] = {};
    int m_nFrozen = 0;
};
