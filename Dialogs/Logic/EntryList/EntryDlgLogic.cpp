/*
 * Keeps the entry dialog's grid state apart from its widgets. The grid is a sparse cell store:
 * m_arrCells holds the cells in insertion order, and m_arrCellIndex maps each of the eRows ×
 * eColumns places to a position in it, or -1 for no cell. Alongside it sit the headings, column
 * formats and sort directions, frozen rows and the dialog's text fields. Setup lets the race
 * format lay out the columns and fills the cells from the entry list; OnInitDialog then builds the
 * report list from headings and cells and applies the sort the race calls for. Sorts reorder the
 * list's texts and copy them back into the cells, while edits write list and cells together. The
 * entry list stays locked from construction to destruction.
 */
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/EntryWaitCursor.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

CEntryDlgLogic::CEntryDlgLogic(CReportList& list, IEntryDlgSurface& surface) : m_list(list), m_surface(surface)
{
    TRACE_ENTER();
    // -1 marks a place with no stored cell; HasCell and SetCellArrayItem rely on it.
    for (auto& row : m_arrCellIndex) std::fill(std::begin(row), std::end(row), -1);
    // Locked for the whole life of the logic; only the destructor unlocks it.
    CEntryList::GetInstance()->Lock();
    ResetFreezeOnWholeList();
}

CEntryDlgLogic::~CEntryDlgLogic() { CEntryList::GetInstance()->Unlock(); }

// ---------------------------------------------------------------- columns and cells

bool CEntryDlgLogic::IsCellPlace(int nRow, int nPhysical)
{
    return nRow >= 0 && nRow < eRows && nPhysical >= 0 && nPhysical < eColumns;
}

void CEntryDlgLogic::AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth)
{
    // A logical column the manager cannot place is skipped. The heading is padded to nMinWidth and
    // the sort direction reset, so the first header click sorts ascending.
    const int nPhysical = m_colManager.GetPhysCol(nLogical, false);
    if (nPhysical < 0) return;
    m_arrFormat[nPhysical] = nFormat;
    m_arrSortDir[nPhysical] = 0;
    SetCellHeadingArrayItem(nPhysical, CUtil::PadRight(strHeading, nMinWidth));
}

void CEntryDlgLogic::SetPreLoadData(int nRow, int nLogical, const std::string& strText)
{
    // Fields whose logical column has no physical place are dropped quietly, so Setup can offer
    // every field whatever columns the format shows.
    const int nPhysical = m_colManager.GetPhysCol(nLogical, true);
    if (nPhysical >= 0) SetCellArrayItem(nRow, nPhysical, strText);
}

std::string CEntryDlgLogic::GetPreLoadData(int nRow, int nLogical)
{
    const int nPhysical = m_colManager.GetPhysCol(nLogical, true);
    if (nPhysical < 0) return std::string();
    return GetCellArrayItem(nRow, nPhysical);
}

void CEntryDlgLogic::SetItem(int nRow, int nPhysical, const std::string& strText)
{
    // List and cell store are written together, so later reads through TextOrEmpty see what the
    // list shows.
    if (!IsCellPlace(nRow, nPhysical)) {
        TraceLine(CUtil::FormatC("Entry grid: no cell (%d,%d) to set", nRow, nPhysical));
        return;
    }
    SetListText(nRow, nPhysical, strText);
    SetCellArrayItem(nRow, nPhysical, strText);
}

void CEntryDlgLogic::SetCellArrayItem(int nRow, int nPhysical, const std::string& strText)
{
    // The grid has 350 rows and 33 columns: nothing is ever stored outside.
    if (!IsCellPlace(nRow, nPhysical)) {
        TraceLine(CUtil::FormatC("Entry grid: no cell (%d,%d) to set", nRow, nPhysical));
        return;
    }
    // Reference into the index table. A first write appends the cell and records its position;
    // later writes only replace the text. Cells are never removed; clearing stores an empty text.
    int& nIndex = m_arrCellIndex[nRow][nPhysical];
    if (nIndex >= 0) {
        m_arrCells[nIndex].strText = strText;
    } else {
        nIndex = static_cast<int>(m_arrCells.size());
        m_arrCells.push_back({nRow, nPhysical, strText});
    }
    // Highest row and column ever stored; loops over the grid stop there.
    m_nLastRow = std::max(m_nLastRow, nRow);
    m_nLastCol = std::max(m_nLastCol, nPhysical);
}

bool CEntryDlgLogic::HasCell(int nRow, int nPhysical) const
{
    return IsCellPlace(nRow, nPhysical) && m_arrCellIndex[nRow][nPhysical] >= 0;
}

std::string CEntryDlgLogic::GetCellArrayItem(int nRow, int nPhysical) const
{
    // A missing cell asserts and reads as empty; TextOrEmpty is the variant that does not assert.
    if (HasCell(nRow, nPhysical)) return m_arrCells[m_arrCellIndex[nRow][nPhysical]].strText;
    BX_ASSERT(false, CUtil::FormatC("GetCellArrayItem did not find (%d,%d)", nRow, nPhysical));
    return std::string();
}

void CEntryDlgLogic::SetCellHeadingArrayItem(int nPhysical, const std::string& strText)
{
    // Linear search keeps one heading per physical column; a second call for the same column
    // replaces its text.
    for (structHeading& heading : m_arrHeadings)
        if (heading.nColumn == nPhysical) {
            heading.strText = strText;
            return;
        }
    m_arrHeadings.push_back({nPhysical, strText});
}

std::string CEntryDlgLogic::GetCellHeadingArrayItem(int nPhysical) const
{
    for (const structHeading& heading : m_arrHeadings)
        if (heading.nColumn == nPhysical) return heading.strText;
    BX_ASSERT(false, CUtil::FormatC("GetCellHeadingArrayItem did not find (%d)", nPhysical));
    return std::string();
}

std::vector<int> CEntryDlgLogic::HeadedColumns() const
{
    std::vector<int> arrColumns;
    for (const structHeading& heading : m_arrHeadings) arrColumns.push_back(heading.nColumn);
    // Sorted so OnInitDialog inserts columns left to right, whatever order the format added them
    // in.
    std::sort(arrColumns.begin(), arrColumns.end());
    return arrColumns;
}

std::string CEntryDlgLogic::GetListText(int nRow, int nPhysical) const { return m_list.GetItemText(nRow, nPhysical); }

void CEntryDlgLogic::SetListText(int nRow, int nPhysical, const std::string& strText)
{
    // A row the list does not have yet comes with its first column.
    if (!m_list.SetItemText(nRow, nPhysical, strText)) m_list.PutItemText(nRow, nPhysical, strText);
}

int CEntryDlgLogic::GetRowCount()
{
    // List rows and stored cells can differ in extent; the larger count wins. Example: 12 list
    // rows and a cell in row 19 give 20.
    const bool bAnyCell = !m_arrCells.empty();
    return std::max(m_list.GetItemCount(), bAnyCell ? m_nLastRow + 1 : 0);
}

uint8_t CEntryDlgLogic::GetColumnFormat(int nPhysical) const
{
    // Outside the grid a column reads as not sortable.
    return nPhysical >= 0 && nPhysical < eColumns ? m_arrFormat[nPhysical] : static_cast<uint8_t>(ENTRY_COL_NOSORT);
}

uint8_t CEntryDlgLogic::GetSortDirection(int nPhysical) const
{
    return nPhysical >= 0 && nPhysical < eColumns ? m_arrSortDir[nPhysical] : 0;
}

// ---------------------------------------------------------------- frozen rows

bool CEntryDlgLogic::SetFreeze(int nRow, bool bFreeze)
{
    // A row outside the grid is ignored, yet success is still reported.
    if (nRow < 0 || nRow >= eRows) return true;
    m_arrFrozen[nRow] = bFreeze;
    m_nFrozen += bFreeze ? 1 : -1;
    return true;
}

bool CEntryDlgLogic::IsFrozen(int nRow) const { return nRow >= 0 && nRow < eRows && m_arrFrozen[nRow]; }

void CEntryDlgLogic::ResetFreezeOnWholeList()
{
    std::fill(std::begin(m_arrFrozen), std::end(m_arrFrozen), false);
    m_nFrozen = 0;
}

int CEntryDlgLogic::GetNumberOfDriversWithoutGhosts() const
{
    int nDrivers = 0;
    // Only physical column 0 is read; empty texts and the ghost name do not count.
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow) {
        if (!HasCell(nRow, 0)) continue;
        const std::string& strDriver = m_arrCells[m_arrCellIndex[nRow][0]].strText;
        if (!strDriver.empty() && strDriver != GhostDriverName) ++nDrivers;
    }
    return nDrivers;
}

bool CEntryDlgLogic::IsAllQualified(int nStage) const
{
    const CEntryList* pEntries = CEntryList::GetInstance();
    // Whether a second qualifying stage column exists decides which rule applies below.
    const bool bStages = m_colManager.GetPhysCol(eEntryQualResult + 1, true) >= 0;
    // Entries without a driver are skipped. With stage columns, every driver needs a result for
    // nStage and no bye time; without them, any bye time alone gives false.
    for (int i = pEntries->GetCount() - 1; i >= 0; --i) {
        if (pEntries->GetDriver(i).empty()) continue;
        const bool bByeTime = !pEntries->GetQualByeTime(i).empty();
        if (bStages) {
            const bool bResult = !pEntries->GetQualResult(i, nStage).empty();
            if (!bResult || bByeTime) return false;
        } else if (bByeTime) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- start-up

void CEntryDlgLogic::Setup()
{
    TRACE_ENTER();
    // 1.-2. The buttons' faces.
    struct structFace
    {
        int nId;
        COLORREF clr;
    };
    static const structFace faces[] = {
        {IDC_ENT_OK, RGB(204, 255, 204)},           {IDC_ENT_RANDOM, RGB(204, 255, 204)},
        {IDC_ENT_CANCEL, RGB(255, 204, 204)},       {IDC_ENT_HELP, RGB(255, 255, 204)},
        {IDC_ENT_GHOSTS_QUESTION, RGB(255, 255, 204)}, {IDC_ENT_REMOTE_SETUP, RGB(204, 229, 255)},
        {IDC_ENT_ASSIGN_TRACKS, RGB(204, 229, 255)}, {IDC_ENT_CLEARALL, RGB(255, 204, 229)},
        {IDC_ENT_CLEAR_BUT_NAME, RGB(255, 102, 178)}, {IDC_ENT_ASSIGN_HEATS, RGB(153, 255, 153)},
    };
    // Every button face gets black text.
    for (const structFace& face : faces) m_surface.SetButtonColors(face.nId, RGB(0, 0, 0), face.clr);

    // 3. The race format lays out the columns.
    m_pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    if (m_pFormat) m_pFormat->SetupEntryDialog(this);
    // 4. Its rounds; an entry keeps 16.
    const int nRounds = m_pFormat ? m_pFormat->GetNumberOfRounds() : 1;
    // Example: a format with more rounds than eRounds fills only the eRounds round columns an
    // entry keeps; zero or fewer rounds fill none.
    const int nRoundColumns = std::clamp(nRounds, 0, static_cast<int>(CEntryList::eRounds));

    // 5.-6. One row per entry.
    CEntryList* pEntries = CEntryList::GetInstance();
    // Entries beyond the grid's eRows rows are not shown.
    const int nCount = std::min(pEntries->GetCount(), static_cast<int>(eRows));
    const bool bCombined = m_colManager.GetPhysCol(eEntryCombined, true) >= 0;
    for (int i = 0; i < nCount; ++i) {
        SetPreLoadData(i, eEntryDriver, pEntries->GetDriver(i));
        SetPreLoadData(i, eEntryComment, pEntries->GetComment(i));
        SetPreLoadData(i, eEntryCarID, pEntries->GetCarID(i));
        SetPreLoadData(i, eEntryOffsetLaps, pEntries->GetOffsetLaps(i));
        SetPreLoadData(i, eEntryOffsetPoints, pEntries->GetOffsetPoints(i));
        SetPreLoadData(i, eEntryQualByeTime, pEntries->GetQualByeTime(i));
        for (int nStage = 0; nStage < CEntryList::eQualStages; ++nStage)
            SetPreLoadData(i, eEntryQualResult + nStage, pEntries->GetQualResult(i, nStage));
        SetPreLoadData(i, eEntryTrack, pEntries->GetTrack(i));
        SetPreLoadData(i, eEntryHeat, pEntries->GetHeat(i));
        SetPreLoadData(i, eEntryLane, pEntries->GetLane(i));
        SetPreLoadData(i, eEntryBestTime, pEntries->GetBestTime(i));
        SetPreLoadData(i, eEntryBestLane, pEntries->GetBestLane(i));
        SetPreLoadData(i, eEntryTimeRaced, pEntries->GetTimeRaced(i));
        // Rounds are numbered from 1 while the logical round columns start at eEntryRaceResult,
        // hence the -1.
        for (int nRound = 1; nRound <= nRoundColumns; ++nRound)
            SetPreLoadData(i, eEntryRaceResult + nRound - 1, pEntries->GetRaceResult(i, nRound));
        // The best round, not a total.
        if (bCombined) SetPreLoadData(i, eEntryCombined, BestRoundResultText(i, nRounds));
        // A shown column the entry gave no text (a round column beyond the
        // format's rounds) still gets its cell, so reading it cannot fail.
        for (int nLogical = 0; nLogical < eColumns; ++nLogical) {
            const int nPhysical = m_colManager.GetPhysCol(nLogical, true);
            if (nPhysical >= 0 && !HasCell(i, nPhysical)) SetCellArrayItem(i, nPhysical, std::string());
        }
    }
    // 7. Every other row: an empty cell in every shown column, Driver first.
    for (int nRow = nCount; nRow < eRows; ++nRow)
        for (int nLogical = 0; nLogical < eColumns; ++nLogical) SetPreLoadData(nRow, nLogical, std::string());
    // 8.
    m_strMaxDriversPerHeat = CUtil::FormatC("%d", static_cast<int>(g_pSettings->MaxDriversPerHeat.Get()));
}

void CEntryDlgLogic::SetRemoteText(const std::string& strText)
{
    m_strRemoteText = strText;
    m_bRemote = true;
}

bool CEntryDlgLogic::OnInitDialog()
{
    TRACE_ENTER();
    // 1.
    m_bRaceTypeChanged = false;
    // 4. The columns left to right, then every cell in the order stored; a
    // row's first cell inserts it.
    m_list.BeginUpdate();
    for (int nPhysical : HeadedColumns()) m_list.InsertColumnAutoWidth(GetCellHeadingArrayItem(nPhysical), nPhysical);
    for (const structCell& cell : m_arrCells) SetListText(cell.nRow, cell.nColumn, cell.strText);
    m_list.EndUpdate();
    // 5.
    m_surface.SetWindowTitle(m_strTitle);
    m_strMinMarshals = CUtil::FormatC("%d", static_cast<int>(g_pSettings->MinCornerMarchalls.Get()));
    LoadHeatDistributionHistory();
    FindHeatDistribution();
    // Pushes the member texts into their fields, including the distribution key that
    // FindHeatDistribution has just set.
    UpdateData(false);
    // 6.-9. The programs' buttons, the buttons' states, the heat label (the
    // captions came with the table).
    if (g_pSettings->UserEntry.Get().empty()) m_surface.SetControlState(IDC_ENT_USER_PROGRAM, CONTROL_HIDDEN);
    if (g_pSettings->Excel.Get().empty()) m_surface.SetControlState(IDC_ENT_SPREADSHEET, CONTROL_HIDDEN);
    SetButtonStates();
    SetHeatLabel();
    // 10.
    SortAsTheRaceStands();
    // 11.
    m_surface.SetControlState(IDC_ENT_USN_STAGE, CONTROL_HIDDEN);
    // The format runs after the stage combo was hidden; ShowStageChoice enables it again if the
    // format calls it.
    if (m_pFormat) m_pFormat->InitEntryDialog(this);
    // 14. A linked copy's entry list is loaded and taken at once.
    if (m_bRemote) {
        LoadChartFromText(m_strRemoteText);
        return true;
    }
    return false;
}

void CEntryDlgLogic::UpdateData(bool bSaveAndValidate)
{
    struct structBinding
    {
        int nId;
        std::string* pText;
    };
    const structBinding bindings[] = {{IDC_ENT_DISTRIBUTION_KEY, &m_strDistributionKey},
                                      {IDC_ENT_MAX_DRIVERS, &m_strMaxDriversPerHeat},
                                      {IDC_ENT_MIN_MARSHALS, &m_strMinMarshals},
                                      {IDC_ENT_ENTRIES_COUNT, &m_strEntriesCount}};
    for (const structBinding& b : bindings) {
        // true copies field texts into the members; false pushes the members into the fields.
        if (bSaveAndValidate) *b.pText = m_surface.GetText(b.nId);
        else m_surface.SetText(b.nId, *b.pText);
    }
}

void CEntryDlgLogic::SetButtonStates()
{
    // The Go buttons are live only at round 1, heat 1, stint 1.
    const bool bFirstStint =
        g_pSettings->Heat.Get() == 1 && g_pSettings->Stint.Get() == 1 && g_pSettings->Round.Get() == 1;
    const int nGo = bFirstStint ? CONTROL_ENABLED : CONTROL_DISABLED;
    m_surface.SetControlState(IDC_ENT_GOQUAL, nGo);
    m_surface.SetControlState(IDC_ENT_GORACE, nGo);
    CLinkRole* pLink = CLinkRole::GetInstance();
    m_surface.SetControlState(IDC_ENT_ASSIGN_TRACKS, pLink->IsTrackRotation() ? CONTROL_ENABLED : CONTROL_DISABLED);
    m_surface.SetControlState(IDC_ENT_REMOTE_SETUP, pLink->IsLinkActive() ? CONTROL_ENABLED : CONTROL_DISABLED);
}

void CEntryDlgLogic::SetHeatLabel()
{
    const std::string strType = g_pEngine ? g_pEngine->GetRaceTypeName() : std::string();
    m_surface.SetText(IDC_ENT_HEAT_LABEL,
                      CUtil::FormatC("%s  -  %s=%d %s=%d %s=%d", strType.c_str(), DictionaryText(197).c_str(),
                                     static_cast<int>(g_pSettings->Round.Get()), DictionaryText(102).c_str(),
                                     static_cast<int>(g_pSettings->Heat.Get()), DictionaryText(103).c_str(),
                                     static_cast<int>(g_pSettings->Stint.Get())));
}

void CEntryDlgLogic::SortAsTheRaceStands()
{
    TRACE_ENTER();
    if (!m_pFormat) return;
    const long nQualMode = g_pSettings->QualMode.Get();
    // Qualifying modes 1 and 4 sort descending; every other mode sorts ascending.
    const bool bQualDescending = nQualMode == 1 || nQualMode == 4;
    if (g_pSettings->Round.Get() > 1) {
        if (m_pFormat->HasResultsPerRound()) {
            const int nCombined = m_colManager.GetPhysCol(eEntryCombined, true);
            if (nCombined >= 0) SortOnColumn(nCombined, true);
            return;
        }
        // The round comes from a setup file or a linked copy: one outside
        // the grid's columns leaves the grid as it is.
        const int nRoundIndex = (g_pEngine ? g_pEngine->GetRound() : 1) - 1;
        if (nRoundIndex < 0 || nRoundIndex >= CEntryList::eRounds) {
            TraceLine(CUtil::FormatC("Entry dialog: round %d has no column, the grid opens unsorted", nRoundIndex + 1));
            return;
        }
        const int nRoundCol = m_colManager.GetPhysCol(eEntryRaceResult + nRoundIndex, true);
        if (nRoundCol >= 0) SortOnColumnWithinHeat(nRoundCol, true);
        return;
    }
    const int nQualCol = m_colManager.GetPhysCol(eEntryQualResult, true);
    if (m_pFormat->GetNumberOfQualStages() > 1) {
        const long nQualStage = g_pSettings->QualStage.Get();
        if (nQualStage < 1 || nQualStage > 3) {
            TraceLine(CUtil::FormatC("Entry dialog: qualifying stage %ld is unknown, the grid opens unsorted",
                                     nQualStage));
            return;
        }
        // Stage 3 checks stage 2 results, stages 1 and 2 check stage 1 results; the grid is sorted
        // only when IsAllQualified holds.
        if (IsAllQualified(nQualStage == 3 ? 2 : 1) && nQualCol >= 0) SortOnColumnQ123(nQualCol, bQualDescending);
        return;
    }
    if (IsAllQualified(1) && nQualCol >= 0) SortOnColumn(nQualCol, bQualDescending);
}

// ---------------------------------------------------------------- sorts

void CEntryDlgLogic::CheckSortColumn(int nPhysical) const
{
    BX_ASSERT(nPhysical >= 0 && nPhysical < eColumns, "Invalid nPhysicalCol");
    BX_ASSERT(m_nLastCol >= 0 && m_nLastCol < eColumns, "Invalid m_nLastCol");
}

int CEntryDlgLogic::RowsToSort() const
{
    // Counts up to the lowest row with text in column 0, so empty rows above it still take part.
    for (int nRow = eRows - 1; nRow >= 0; --nRow)
        if (!m_list.ItemTextRef(nRow, 0).empty()) return nRow + 1;
    return 0;
}

template <class WrongOrder>
void CEntryDlgLogic::ExchangeSort(int nRows, bool bKeepFrozen, WrongOrder bWrongOrder)
{
    // arrOrder[i]: the list row whose texts now stand at place i.
    std::vector<int> arrOrder(m_list.GetItemCount());
    // The comparator receives original row indices, so keys read before the sort stay valid while
    // only arrOrder moves. Passes repeat until one makes no swap. With bKeepFrozen, any pair
    // touching a frozen place is skipped, so a frozen row keeps its place and nothing crosses it.
    std::iota(arrOrder.begin(), arrOrder.end(), 0);
    // Only the first nRows places take part; rows below keep their order.
    nRows = std::min(nRows, static_cast<int>(arrOrder.size()));
    bool bSwapped = true;
    bool bAnySwap = false;
    while (bSwapped) {
        bSwapped = false;
        for (int i = 0; i + 1 < nRows; ++i) {
            if (bKeepFrozen && (IsFrozen(i) || IsFrozen(i + 1))) continue;
            if (bWrongOrder(arrOrder[i], arrOrder[i + 1])) {
                std::swap(arrOrder[i], arrOrder[i + 1]);
                bSwapped = bAnySwap = true;
            }
        }
    }
    // The list is reordered once, and only if something moved.
    if (bAnySwap) m_list.ReorderRows(arrOrder);
}

namespace {
// A column's keys as the sort compares them: numbers or texts.
struct structSortKeys
{
    bool bNumeric = false;
    std::vector<double> arrNumbers;
    std::vector<std::string> arrTexts;
    // -1, 0 or 1 for row a against row b.
    int Compare(int a, int b) const
    {
        // Equal keys give 0, so ties never swap and keep their order.
        if (bNumeric) return arrNumbers[a] < arrNumbers[b] ? -1 : arrNumbers[a] > arrNumbers[b] ? 1 : 0;
        const int n = arrTexts[a].compare(arrTexts[b]);
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
};
}  // namespace

void CEntryDlgLogic::SortRows(int nPhysical, bool bDescending, int nRows, bool bKeepFrozen)
{
    structSortKeys keys;
    // Numeric columns compare as numbers converted from time texts; other columns compare as plain
    // text.
    keys.bNumeric = (GetColumnFormat(nPhysical) & ENTRY_COL_NUMERIC) != 0;
    const int nListRows = m_list.GetItemCount();
    if (keys.bNumeric) keys.arrNumbers.resize(nListRows);
    else keys.arrTexts.resize(nListRows);
    for (int nRow = 0; nRow < std::min(nRows, nListRows); ++nRow) {
        const std::string& strText = m_list.ItemTextRef(nRow, nPhysical);
        if (keys.bNumeric) keys.arrNumbers[nRow] = CUtil::ConvertCsTimeToNumber(strText);
        else keys.arrTexts[nRow] = strText;
    }
    ExchangeSort(nRows, bKeepFrozen, [&](int nUpper, int nLower) {
        const int n = keys.Compare(nUpper, nLower);
        // Returns true when the upper row must go below. Example, ascending: 12.3 above 9.8 gives
        // n = 1 and a swap; descending swaps on n = -1 instead.
        return bDescending ? n < 0 : n > 0;
    });
}

// Copies columns 0..m_nLastCol of the sorted rows back, so cell reads follow the new order.
void CEntryDlgLogic::CopyListToCells(int nRows)
{
    for (int nRow = 0; nRow < nRows; ++nRow)
        for (int nColumn = 0; nColumn <= m_nLastCol; ++nColumn)
            SetCellArrayItem(nRow, nColumn, m_list.ItemTextRef(nRow, nColumn));
}

int CEntryDlgLogic::BeginSort(int nPhysical)
{
    CheckSortColumn(nPhysical);
    // Any sort marks the list as changed.
    m_bListChanged = true;
    return RowsToSort();
}

void CEntryDlgLogic::SortOnColumn(int nPhysical, bool bDescending)
{
    TRACE_ENTER();
    const int nRows = BeginSort(nPhysical);
    SortRows(nPhysical, bDescending, nRows, false);
    CopyListToCells(nRows);
}

void CEntryDlgLogic::SortOnNonFrozenColumn(int nPhysical, bool bDescending)
{
    TRACE_ENTER();
    const int nRows = BeginSort(nPhysical);
    SortRows(nPhysical, bDescending, nRows, true);
    CopyListToCells(nRows);
}

void CEntryDlgLogic::SortOnColumnWithinHeat(int nPhysical, bool bDescending)
{
    TRACE_ENTER();
    const int nRows = BeginSort(nPhysical);
    const int nHeatCol = m_colManager.GetPhysCol(eEntryHeat, true);
    // An empty pair of cells looks one column to the left, down to round 1.
    const int nRound1 = m_colManager.GetPhysCol(eEntryRaceResult, true);
    // If round 1 has no column or lies right of the sorted column, only the sorted column is used.
    const int nLeftmost = nRound1 >= 0 && nRound1 <= nPhysical ? nRound1 : nPhysical;
    const int nListRows = m_list.GetItemCount();
    const int nSpan = nPhysical - nLeftmost + 1;
    // The keys of the columns from the leftmost to the sorted one, an empty
    // cell counting as 999999.
    std::vector<structSortKeys> arrKeys(nSpan);
    std::vector<std::vector<char>> arrEmpty(nSpan, std::vector<char>(nListRows, 1));
    std::vector<std::string> arrHeats(nListRows);
    for (int k = 0; k < nSpan; ++k) {
        const int nColumn = nLeftmost + k;
        structSortKeys& keys = arrKeys[k];
        keys.bNumeric = (GetColumnFormat(nColumn) & ENTRY_COL_NUMERIC) != 0;
        if (keys.bNumeric) keys.arrNumbers.resize(nListRows);
        else keys.arrTexts.resize(nListRows);
        for (int nRow = 0; nRow < std::min(nRows, nListRows); ++nRow) {
            const std::string& strText = m_list.ItemTextRef(nRow, nColumn);
            arrEmpty[k][nRow] = strText.empty();
            const std::string strKey = strText.empty() ? std::string("999999") : strText;
            if (keys.bNumeric) keys.arrNumbers[nRow] = CUtil::ConvertCsTimeToNumber(strKey);
            else keys.arrTexts[nRow] = strKey;
        }
    }
    for (int nRow = 0; nRow < std::min(nRows, nListRows); ++nRow)
        if (nHeatCol >= 0) arrHeats[nRow] = m_list.ItemTextRef(nRow, nHeatCol);
    ExchangeSort(nRows, false, [&](int nUpper, int nLower) {
        // Heat texts decide first, compared as text, so rows stay grouped by heat.
        int n = arrHeats[nUpper].compare(arrHeats[nLower]);
        if (n == 0) {
            int k = nSpan - 1;
            while (k > 0 && arrEmpty[k][nUpper] && arrEmpty[k][nLower]) --k;
            n = arrKeys[k].Compare(nUpper, nLower);
        }
        return bDescending ? n < 0 : n > 0;
    });
    CopyListToCells(nRows);
}

void CEntryDlgLogic::SortOnColumnQ123(int nQualResultPhysical, bool bDescending)
{
    TRACE_ENTER();
    const int nRows = BeginSort(nQualResultPhysical);
    // Q1 over every row, then Q2 over the drivers who reached stage 2.
    if (nQualResultPhysical + 1 < eColumns) SortRows(nQualResultPhysical + 1, bDescending, nRows, false);
    const int nQualMax2 = static_cast<int>(g_pSettings->QualMax2.Get());
    // Example: 20 rows and QualMax2 8 sort all 20 on the first column, then the top 8 on the
    // second.
    const int nStage2Rows = std::min(nRows, nQualMax2);
    if (nStage2Rows >= 2 && nQualResultPhysical + 2 < eColumns)
        SortRows(nQualResultPhysical + 2, bDescending, nStage2Rows, false);
    CopyListToCells(nRows);
}

void CEntryDlgLogic::SwapRows(int nRowA, int nRowB)
{
    // Only headed columns are swapped, and only in the list; the cells stay as they were.
    for (int nColumn : HeadedColumns()) {
        const std::string strA = m_list.GetItemText(nRowA, nColumn);
        m_list.SetItemText(nRowA, nColumn, m_list.GetItemText(nRowB, nColumn));
        m_list.SetItemText(nRowB, nColumn, strA);
    }
}

bool CEntryDlgLogic::OnHeaderClicked(int nPhysical)
{
    TRACE_ENTER();
    if (nPhysical < 0 || nPhysical >= eColumns || (m_arrFormat[nPhysical] & ENTRY_COL_NOSORT)) return false;
    CEntryWaitCursor wait(m_surface);
    // Direction 0 sorts ascending and stores 1, so the next click sorts descending.
    const bool bDescending = m_arrSortDir[nPhysical] != 0;
    m_arrSortDir[nPhysical] = bDescending ? 0 : 1;
    SortOnColumn(nPhysical, bDescending);
    return true;
}

// ---------------------------------------------------------------- editing

std::string CEntryDlgLogic::TextOrEmpty(int nRow, int nPhysical) const
{
    return HasCell(nRow, nPhysical) ? m_arrCells[m_arrCellIndex[nRow][nPhysical]].strText : std::string();
}

void CEntryDlgLogic::GetLaneFlags(int nRow, structFieldEditRequest& request)
{
    // Offered marks the lanes to choose from, taken those already used by rows above; both start
    // cleared.
    std::fill(std::begin(request.arrOffered), std::end(request.arrOffered), false);
    std::fill(std::begin(request.arrTaken), std::end(request.arrTaken), false);
    const int nHeatCol = m_colManager.GetPhysCol(eEntryHeat, true);
    const int nLaneCol = m_colManager.GetPhysCol(eEntryLane, true);
    if (nHeatCol < 0 || nLaneCol < 0) return;
    const int nLanes = TrackLaneCount();
    const int nMyHeat = std::atoi(GetListText(nRow, nHeatCol).c_str());
    auto SameHeat = [&](int r) { return std::atoi(GetListText(r, nHeatCol).c_str()) == nMyHeat; };
    auto LaneOf = [&](int r) { return std::atoi(GetListText(r, nLaneCol).c_str()); };
    // The physical lanes in use; taken by a row above in the same heat.
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    for (int l = 0; l < nLanes; ++l) {
        request.arrOffered[l] = pActive->IsLaneActive(l);
        // A lane counts as taken only when a row above in the same heat holds lane number l + 1.
        for (int r = 0; r < nRow && !request.arrTaken[l]; ++r)
            request.arrTaken[l] = SameHeat(r) && LaneOf(r) == l + 1;
    }
    // More drivers in the heat than lanes: the waiting places of round robin.
    const int nCount = std::min(CEntryList::GetInstance()->GetCount(), static_cast<int>(eRows));
    int nInHeat = 0;
    for (int r = 0; r < nCount; ++r)
        if (SameHeat(r)) ++nInHeat;
    // Waiting places sit at indices 8 and up, at most 8 of them. Example: 6 drivers in a heat on 4
    // lanes offer places 8 and 9, for lane numbers 5 and 6.
    const int nPlaces = std::min(std::max(nInHeat - nLanes, 0), 8);
    for (int k = 0; k < nPlaces; ++k) {
        request.arrOffered[8 + k] = true;
        for (int r = 0; r < nRow && !request.arrTaken[8 + k]; ++r)
            request.arrTaken[8 + k] = SameHeat(r) && LaneOf(r) == nLanes + k + 1;
    }
}

int CEntryDlgLogic::OnNMClickList1(int nRow, int nPhysical, IFieldEditPrompt& prompt, const std::string& strTyped)
{
    TRACE_ENTER();
    // 1. The columns the walk cares about.
    const int nLeadLapsCol = m_colManager.GetPhysCol(eEntryOffsetLaps, true);
    const int nDriverCol = m_colManager.GetPhysCol(eEntryDriver, true);
    const int nCommentCol = m_colManager.GetPhysCol(eEntryComment, true);
    const int nLaneCol = m_colManager.GetPhysCol(eEntryLane, true);
    // A click outside the rows or the headed columns does nothing.
    if (nPhysical < 0 || nPhysical > m_nLastCol) return -1;
    // 2.-4. One popup per row, walking down the column; never past row 349.
    int nShown = -1;
    for (; nRow >= 0 && nRow < eRows && nRow < m_list.GetItemCount(); ++nRow) {
        structFieldEditRequest request;
        request.strText = GetListText(nRow, nPhysical);
        // Only the first popup receives the typed text.
        if (nShown < 0) request.strTyped = strTyped;
        nShown = nRow;
        request.strRowLabel = CUtil::FormatC("%d:", nRow + 1);
        if (nPhysical < m_list.GetColumnCount()) request.strColumn = m_list.GetColumn(nPhysical).strHeading;
        request.nRow = nRow;
        request.bIsDriver = nPhysical == nDriverCol;
        request.bIsComment = nPhysical == nCommentCol;
        request.bDropDown = request.bIsDriver || request.bIsComment;
        if (!request.bIsDriver && nDriverCol >= 0) request.strDriver = GetListText(nRow, nDriverCol);
        if (nPhysical == nLaneCol) GetLaneFlags(nRow, request);
        // When the prompt returns false, the walk stops at this row without storing it.
        if (!prompt.EditField(request)) return nShown;
        std::string strText = request.strText;
        if (nPhysical == nLaneCol && !strText.empty() && std::atoi(strText.c_str()) <= 0)
            BxMessageBox(DictionaryText(471));  // stored all the same
        m_bListChanged = true;
        if (nPhysical == nLeadLapsCol) std::replace(strText.begin(), strText.end(), ',', '.');
        SetItem(nRow, nPhysical, strText);
        // A driver edit can change the heat distribution, so it is recomputed after each one.
        if (request.bIsDriver) FindHeatDistribution();
    }
    return nShown;
}

// ---------------------------------------------------------------- buttons

void CEntryDlgLogic::ClearColumns(bool bKeepNames)
{
    m_bListChanged = true;
    // With bKeepNames, the driver, car ID and comment columns are kept; a column with no place is
    // -1 and matches nothing.
    const int nKeep[] = {m_colManager.GetPhysCol(eEntryDriver, true), m_colManager.GetPhysCol(eEntryCarID, true),
                         m_colManager.GetPhysCol(eEntryComment, true)};
    m_list.BeginUpdate();
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow)
        for (int nColumn = 0; nColumn <= m_nLastCol; ++nColumn) {
            if (bKeepNames && std::find(std::begin(nKeep), std::end(nKeep), nColumn) != std::end(nKeep)) continue;
            m_list.SetItemText(nRow, nColumn, std::string());
            // Only existing cells are blanked, so clearing never creates cells.
            if (HasCell(nRow, nColumn)) SetCellArrayItem(nRow, nColumn, std::string());
        }
    m_list.EndUpdate();
}

void CEntryDlgLogic::OnBnClickedClearall()
{
    TRACE_ENTER();
    ClearColumns(false);
    FindHeatDistribution();
}

void CEntryDlgLogic::OnBnClickedClearAllButName()
{
    TRACE_ENTER();
    ClearColumns(true);
}

void CEntryDlgLogic::OnBnClickedReset()
{
    TRACE_ENTER();
    // Fields are read before the reset command runs; after the Go buttons and heat label follow
    // the new heat and stint, they are written back.
    UpdateData(true);
    if (m_pCommands) m_pCommands->OnButtonResetAll();
    // Unlike SetButtonStates, the round is not checked here.
    const int nGo = g_pSettings->Heat.Get() == 1 && g_pSettings->Stint.Get() == 1 ? CONTROL_ENABLED : CONTROL_DISABLED;
    m_surface.SetControlState(IDC_ENT_GOQUAL, nGo);
    m_surface.SetControlState(IDC_ENT_GORACE, nGo);
    SetHeatLabel();
    UpdateData(false);
}

bool CEntryDlgLogic::AfterRaceTypeSwitch()
{
    // Duration style 0 shows the remaining time; any other style shows the elapsed time.
    CWatch::GetInstance()->SetDisplayMode(g_pSettings->RaceDurationStyle.Get() == 0 ? CWatch::eDisplayRemaining
                                                                                     : CWatch::eDisplayElapsed);
    Scoreboard().UpdateAllScoreBoardHeadings();
    m_bRaceTypeChanged = true;
    // The dialog closes through the same validation as OK, and its result is returned.
    return OnOK();
}

bool CEntryDlgLogic::OnBnClickedGoqual()
{
    TRACE_ENTER();
    if (g_pEngine) g_pEngine->SetRaceType(eRaceTypeQualifying);
    // The format is fetched again after the switch, so later calls reach the new race type's
    // manager.
    m_pFormat = g_pEngine ? g_pEngine->GetRaceManager() : m_pFormat;
    return AfterRaceTypeSwitch();
}

bool CEntryDlgLogic::OnBnClickedGoRace()
{
    TRACE_ENTER();
    if (g_pEngine) g_pEngine->SetRaceTypeByName(g_pSettings->LastTypeOfRace.Get());
    m_pFormat = g_pEngine ? g_pEngine->GetRaceManager() : m_pFormat;
    return AfterRaceTypeSwitch();
}

void CEntryDlgLogic::OnCbnSelchangeComboUSNStage()
{
    TRACE_ENTER();
    if (m_pFormat) m_pFormat->UpdateEntryDialog(this);
}

void CEntryDlgLogic::ShowStageChoice(const std::vector<std::string>& vecNames, int nSelected)
{
    m_surface.ResetComboContent(IDC_ENT_USN_STAGE);
    for (const std::string& strName : vecNames) m_surface.AddComboString(IDC_ENT_USN_STAGE, strName);
    m_surface.SetControlState(IDC_ENT_USN_STAGE, CONTROL_ENABLED);
    m_surface.SetComboSelection(IDC_ENT_USN_STAGE, nSelected);
}

int CEntryDlgLogic::GetChosenStage() const
{
    return m_surface.GetComboSelection(IDC_ENT_USN_STAGE);
}

void CEntryDlgLogic::SetAssignButton(bool bLive, COLORREF clrText, COLORREF clrFace)
{
    m_surface.SetControlState(IDC_ENT_ASSIGN_HEATS, bLive ? CONTROL_ENABLED : CONTROL_DISABLED);
    m_surface.SetButtonColors(IDC_ENT_ASSIGN_HEATS, clrText, clrFace);
}

void CEntryDlgLogic::DisableUnstagedControls()
{
    for (int nId : {IDC_ENT_MAKE_GHOSTS, IDC_ENT_RANDOM, IDC_ENT_GOQUAL, IDC_ENT_GORACE, IDC_ENT_MIN_MARSHALS})
        m_surface.SetControlState(nId, CONTROL_DISABLED);
}

bool CEntryDlgLogic::OnOK()
{
    TRACE_ENTER();
    UpdateData(true);
    const int nLanes = static_cast<int>(g_pSettings->NumberOfLanes.Get());
    const int nLaneCol = m_colManager.GetPhysCol(eEntryLane, true);
    const int nHeatCol = m_colManager.GetPhysCol(eEntryHeat, true);
    const int nDriverCol = m_colManager.GetPhysCol(eEntryDriver, true);
    auto LaneNumber = [&](int nRow) { return std::atoi(TextOrEmpty(nRow, nLaneCol).c_str()); };
    // 1. Round robin cannot end a race run over a number of laps.
    if (g_pSettings->RaceDurationStyle.Get() == 1 && nLaneCol >= 0)
        for (int nRow = 0; nRow < eRows; ++nRow)
            if (LaneNumber(nRow) > nLanes) {
                // Every row counts here, with or without a driver.
                BxMessageBox(DictionaryText(525));
                return false;
            }
    // 2. Max drivers per heat: digits only, 1..256.
    const std::string& strMax = m_strMaxDriversPerHeat;
    // At most three digits, so "1000" is refused before conversion; "300" converts but fails the
    // 1..256 range.
    const bool bDigits = !strMax.empty() && strMax.size() <= 3 &&
                         std::all_of(strMax.begin(), strMax.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int nMax = bDigits ? std::atoi(strMax.c_str()) : 0;
    if (nMax < 1 || nMax > 256) {
        BxMessageBox(DictionaryText(175));
        m_surface.SetFocus(IDC_ENT_MAX_DRIVERS);
        return false;
    }
    // 3. A heat race without any heat: probably forgotten.
    if (m_pFormat && m_pFormat->IsHeatRace()) {
        bool bAnyHeat = false;
        for (int nRow = 0; nRow < eRows && !bAnyHeat && nHeatCol >= 0; ++nRow)
            bAnyHeat = !TextOrEmpty(nRow, nHeatCol).empty();
        // MB_DEFBUTTON2 makes Cancel the default; only OK continues without any heat.
        if (!bAnyHeat && BxMessageBox(DictionaryText(176), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return false;
    }
    // 4. Lanes of the rows with a driver: above 0, and a physical lane in use.
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    for (int nRow = 0; nRow < eRows && nLaneCol >= 0 && nDriverCol >= 0; ++nRow) {
        if (TextOrEmpty(nRow, nDriverCol).empty() || TextOrEmpty(nRow, nLaneCol).empty()) continue;
        const int nLane = LaneNumber(nRow);
        // Lane numbers above the lane count are waiting places and pass this check.
        if (nLane <= 0 || (nLane <= nLanes && pActive->IsLaneInactive(nLane - 1))) {
            BxMessageBox(DictionaryText(704));
            return false;
        }
    }
    // 5. Comments in use: the scoreboard's headings follow.
    const int nCommentCol = m_colManager.GetPhysCol(eEntryComment, true);
    bool bComments = false;
    for (int nRow = 0; nRow < eRows && nCommentCol >= 0 && !bComments; ++nRow)
        bComments = !TextOrEmpty(nRow, nCommentCol).empty();
    // The setting and the scoreboard headings change only when the use of comments differs from
    // the stored setting.
    if (g_pSettings->CommentsInUse.Get() != bComments) {
        g_pSettings->CommentsInUse.Set(bComments);
        Scoreboard().UpdateAllScoreBoardHeadings();
    }
    return true;
}
