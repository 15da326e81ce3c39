/*
 * Holds the result dialog's page as three parallel arrays: the cell text, its physical column, and
 * its row plus one, where 0 marks a heading. AddColumn and AddItem fill these arrays through the
 * column manager's logical-to-physical mapping, and FillList turns them into the list. InitialSort
 * chooses the physical columns that count as a driver's result and runs one of three sorts: by a
 * column, by the last stage reached, or the heat-promoting neighbour-swap sort. The m_bRanked flag
 * and m_arrResultColumns it sets make HasResult and ReNumber pass over drivers without a result in
 * later sorts. Exports read rows back from the list in display order, up to the highest stored row
 * and column, while printing, diplomas, help and the unattended run pass work on to settings,
 * prompts and the ResultDlgServices seam.
 */
#include "Dialogs/Logic/Results/ResultDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Results/ResultDlgServices.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/Publish.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace {
// The highest logical column the sorts and the renumbering may name.
constexpr int kLastSortColumn = eResultHeat;

// The decimal value at the start of a text (blanks skipped; no digits give 0).
long DecimalValue(const std::string& strText)
{
    // strtoll skips leading blanks, takes an optional sign and stops at the first non-digit, so
    // "12abc" gives 12. It saturates at the long long limits, and the clamp then narrows the value
    // to long: where long is 32 bits, "9999999999" gives LONG_MAX.
    const long long n = std::strtoll(strText.c_str(), nullptr, 10);
    return static_cast<long>(std::clamp<long long>(n, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}
}  // namespace

// ---------------------------------------------------------------- the cell store

int CResultDlgLogic::PhysCol(int nLogical) { return m_colManager.GetPhysCol(nLogical, false); }

// A heading is stored like any cell but with row marker 0, and a logical column the layout hides
// (negative physical column) is dropped entirely. Padding the heading to nMinWidth widens the list
// column, because FillList sizes each column from its heading text.
void CResultDlgLogic::AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth)
{
    const int nPhysical = PhysCol(nLogical);
    if (nPhysical < 0) return;
    m_arrTexts.push_back(CUtil::PadRight(strHeading, nMinWidth));
    m_arrColumns.push_back(static_cast<uint16_t>(nPhysical));
    m_arrRows.push_back(0);
    // The flag and sort-direction arrays are indexed by physical column and grow on demand.
    // Physical columns that no call names keep flag 0, so they count as sortable text columns.
    if (static_cast<size_t>(nPhysical) >= m_arrColFlags.size()) {
        m_arrColFlags.resize(nPhysical + 1, 0);
        m_arrSortDir.resize(nPhysical + 1, 0);
    }
    m_arrColFlags[nPhysical] = nFormat;
    // Each newly added column starts with direction 0, so its first heading click sorts ascending.
    m_arrSortDir[nPhysical] = 0;
    // m_nHighestColumn bounds the exports, which write every column from 0 to it, and the range
    // checks in SortOnColumn.
    m_nHighestColumn = std::max(m_nHighestColumn, nPhysical);
}

// Rows are stored as nRow + 1 in a uint16_t, so only rows 0 to 65534 fit; 0 stays reserved for
// headings. m_nHighestRow feeds GetCount and decides how many rows the exports write.
void CResultDlgLogic::AddItem(int nRow, int nLogical, const std::string& strText)
{
    // A cell of a column the layout does not show is not stored (the formats
    // write some cells whatever the layout shows).
    const int nPhysical = m_colManager.GetPhysCol(nLogical, true);
    if (nPhysical < 0) return;
    // Release builds still drop an out-of-range cell after the assert instead of truncating its
    // row number.
    BX_ASSERT(nRow >= 0 && nRow < 65535, "Invalid row");
    if (nRow < 0 || nRow >= 65535) return;
    m_arrTexts.push_back(strText);
    m_arrColumns.push_back(static_cast<uint16_t>(nPhysical));
    m_arrRows.push_back(static_cast<uint16_t>(nRow + 1));
    m_nHighestRow = std::max(m_nHighestRow, nRow);
}

// A column outside the known range reports NOSORT. OnHeaderClicked therefore returns false for it
// before it indexes m_arrSortDir.
int CResultDlgLogic::GetColumnFlags(int nPhysical) const
{
    if (nPhysical < 0 || static_cast<size_t>(nPhysical) >= m_arrColFlags.size()) return RESULT_COL_NOSORT;
    return m_arrColFlags[nPhysical];
}

// Linear search for the first stored text with row marker 0 in this physical column; if a column
// was added twice, the earlier heading wins.
std::string CResultDlgLogic::GetHeading(int nPhysical) const
{
    for (size_t i = 0; i < m_arrTexts.size(); ++i)
        if (m_arrRows[i] == 0 && m_arrColumns[i] == nPhysical) return m_arrTexts[i];
    return std::string();
}

// Builds the track-record page. Logical columns 0 and 1 hold the lane number and the lane label,
// and each place p in 0..2 takes four logical columns 4p+2 to 4p+5 for name, time, speed and date.
// For example, place 1 uses 6, 7, 8 and 9.
void CResultDlgLogic::BuildLapRecordDataPage()
{
    TRACE_ENTER();
    // 1. Speed columns with ShowVelocity, headed by the unit.
    const bool bSpeed = g_pSettings->ShowVelocity.Get();
    // The unit text becomes the speed heading, padded by five blanks because its column's minimum
    // width is 0.
    const std::string strUnit = bSpeed ? CSpeedDisplay::GetInstance()->GetUnitText() + "     " : std::string();
    // 2. The layout and the title.
    m_colManager.Setup(eReportTrackRecords, 0);
    AddTitle(AppContext().GetText(24));
    // 3. The columns: lane, then name, time, speed and date of each place.
    AddColumn(0, AppContext().GetText(72), 0, 0);
    AddColumn(1, AppContext().GetText(63), 0, 10);
    static const int kPlaceHeadings[3] = {74, 76, 77};
    // With the headings listed in kPlaceHeadings, p = 2 adds logical columns 10 to 13. The speed
    // column is left out entirely when ShowVelocity is off.
    for (int p = 0; p < 3; ++p) {
        AddColumn(4 * p + 2, AppContext().GetText(kPlaceHeadings[p]), 0, 21);
        AddColumn(4 * p + 3, AppContext().GetText(75), RESULT_COL_NUMERIC, 8);
        if (bSpeed) AddColumn(4 * p + 4, strUnit, RESULT_COL_NUMERIC, 0);
        AddColumn(4 * p + 5, AppContext().GetText(186), RESULT_COL_NUMERIC, 14);
    }
    // 4. One row per lane; a place without a date stays empty.
    const int nLanes = TrackLaneCount();
    // With PreferNumbers, the label is the lane number padded to three characters (lane 3 gives "
    // 3"); otherwise it is the lane's colour label.
    const bool bNumbers = g_pSettings->PreferNumbers.Get();
    ITrackRecordStore& records = TrackRecordStore();
    for (int n = 0; n < nLanes; ++n) {
        AddItem(n, 0, CUtil::FormatC("%d", n + 1));
        AddItem(n, 1, bNumbers ? CUtil::FormatC("%3d", n + 1) : CLaneColours::GetInstance()->GetColourLabel(n));
        for (int p = 0; p < 3; ++p) {
            const std::string strDate = records.GetDate(n, p);
            // A place without a date gets none of its four cells, so a lane without records shows
            // only its number and label.
            if (strDate.empty()) continue;
            const std::string strTime = records.GetTimeText(n, p);
            AddItem(n, 4 * p + 2, records.GetName(n, p));
            AddItem(n, 4 * p + 3, strTime);
            // Speed is derived from the stored time text, converted to a number; it is written
            // only when the speed column exists.
            if (bSpeed) AddItem(n, 4 * p + 4, CSpeedDisplay::GetInstance()->FormatSpeed(ConvertCsTimeToNumber(strTime)));
            AddItem(n, 4 * p + 5, strDate);
        }
    }
}

// ---------------------------------------------------------------- the list

void CResultDlgLogic::FillList(CReportList& list) const
{
    TRACE_ENTER();
    // The list is built straight from the three parallel arrays in storage order.
    FillListFromCells(list, m_arrTexts, m_arrColumns, m_arrRows);
}

void CResultDlgLogic::InitialSort(CReportList& list, CRaceManagerBase* pFormat)
{
    TRACE_ENTER();
    // Only a result page with a known format is ranked; otherwise m_bRanked stays false and
    // HasResult counts every row.
    if (!pFormat || GetReportType() != eReportResultPage) return;
    const int nLogical = pFormat->GetResultSortColumn();
    // The format ranks the page by its result: per round its column, per
    // heat the column of any heat.
    m_bRanked = true;
    m_arrResultColumns.clear();
    // An out-of-range column from the format means no result column; every shown column from race
    // result to best time then counts as a result, and the rows are only renumbered.
    if (nLogical < 0 || nLogical >= IColManager::eLogicalColumns) {
        // A format that names no result column (the practices, the time
        // seller) keeps the rows in entry order; a position goes only to a
        // driver with some result on the page (a race result or a best time),
        // never to one who has not driven.
        for (int n = eResultRaceResult; n <= eResultBestTime; ++n)
            if (const int nColumn = m_colManager.GetPhysCol(n, true); nColumn >= 0) m_arrResultColumns.push_back(nColumn);
        ReNumber(list, eResultPos);
        return;
    }
    const bool bPerRound = pFormat->HasResultsPerRound();
    // For the US Nationals counted per round, each stage column from the first race result up to
    // the format's column counts, and rows rank by the last stage they reached.
    if (bPerRound && g_pEngine && g_pEngine->GetRaceType() == eRaceTypeUSNationals) {
        // Every stage raced so far counts: its columns from the first.
        for (int n = eResultRaceResult; n <= nLogical; ++n)
            if (const int nColumn = m_colManager.GetPhysCol(n, true); nColumn >= 0) m_arrResultColumns.push_back(nColumn);
        SortOnLastStage(list, pFormat->IsResultSortDescending());
        return;
    }
    // Per round, only the format's own column counts; per heat, every column from the race result
    // up to the one before the combined column counts.
    for (int n = bPerRound ? nLogical : eResultRaceResult; n <= (bPerRound ? nLogical : eResultCombined - 1); ++n)
        if (const int nColumn = m_colManager.GetPhysCol(n, true); nColumn >= 0) m_arrResultColumns.push_back(nColumn);
    // The format's column is not shown on this page, so the rows stay in entry order and only
    // positions are written.
    const int nPhysical = m_colManager.GetPhysCol(nLogical, true);
    if (nPhysical < 0) {
        // Nobody has a result yet.
        ReNumber(list, eResultPos);
        return;
    }
    const bool bDescending = pFormat->IsResultSortDescending();
    // Per-round formats sort plainly on the column; the others use the heat-promoting sort.
    if (pFormat->HasResultsPerRound()) SortOnColumn(list, nPhysical, bDescending);
    else SortOnColumnPromoting(list, nPhysical, bDescending);
}

// The direction is read before it is flipped: with nDir 0 the click sorts ascending and stores 1,
// so the next click sorts descending. Because GetColumnFlags rejects out-of-range columns first,
// the at() below never throws.
bool CResultDlgLogic::OnHeaderClicked(CReportList& list, int nPhysical)
{
    TRACE_ENTER();
    if (GetColumnFlags(nPhysical) & RESULT_COL_NOSORT) return false;
    uint8_t& nDir = m_arrSortDir.at(nPhysical);
    const bool bDescending = nDir != 0;
    nDir = bDescending ? 0 : 1;
    SortOnColumn(list, nPhysical, bDescending);
    return true;
}

// Only asserts; callers still make their own range check and return.
void CResultDlgLogic::CheckPhysicalColumn(int nPhysical) const
{
    BX_ASSERT(nPhysical >= 0 && nPhysical <= m_nHighestColumn, "Invalid nPhysicalCol");
}

void CResultDlgLogic::SortOnColumn(CReportList& list, int nPhysical, bool bDescending)
{
    TRACE_ENTER();
    CheckPhysicalColumn(nPhysical);
    if (nPhysical < 0 || nPhysical > m_nHighestColumn) return;
    const bool bNumeric = (GetColumnFlags(nPhysical) & RESULT_COL_NUMERIC) != 0;
    // Pages other than the result page use the generic row sort, with no ranking and no
    // renumbering.
    if (GetReportType() != eReportResultPage) {
        SortRowsOnColumn(list, nPhysical, bNumeric, bDescending);
        return;
    }
    // On a result page a driver without a result ranks after every driver
    // with one, and a numeric cell without a value (empty, or "---" for no
    // time: both read as 0) after every value, whichever the direction;
    // read as 0 it would lead a list of times.
    const int nRows = list.GetItemCount();
    // The sort runs over row indices with values computed once per row, so the comparator never
    // re-parses times.
    std::vector<int> arrOrder(nRows);
    std::vector<double> arrValues(nRows);
    std::vector<char> arrRanked(nRows);
    for (int r = 0; r < nRows; ++r) {
        arrOrder[r] = r;
        arrRanked[r] = HasResult(list, r);
        if (bNumeric) arrValues[r] = ConvertCsTimeToNumber(list.ItemTextRef(r, nPhysical));
    }
    // Ranked rows come first, then text compares as plain strings, or numbers put positive values
    // before zero ones. For example, ascending over "12.34", "", "9.80" gives 9.80, 12.34, then
    // the empty cell; zero values compare equal and keep their order.
    std::stable_sort(arrOrder.begin(), arrOrder.end(), [&](int a, int b) {
        if (arrRanked[a] != arrRanked[b]) return arrRanked[a] != 0;
        if (!bNumeric) {
            const int n = list.ItemTextRef(a, nPhysical).compare(list.ItemTextRef(b, nPhysical));
            return bDescending ? n > 0 : n < 0;
        }
        const bool bA = arrValues[a] > 0, bB = arrValues[b] > 0;
        if (bA != bB) return bA;
        if (!bA) return false;
        return bDescending ? arrValues[a] > arrValues[b] : arrValues[a] < arrValues[b];
    });
    list.ReorderRows(arrOrder);
    // Positions are rewritten to match the new order, and unranked rows get an empty position.
    ReNumber(list, eResultPos);
}

// For each row, the result columns are scanned from the last back to the first, and the index of
// the first positive value found is the row's stage. With columns [R1, R2, R3], a driver with R1
// and R2 has stage 1 and ranks above a driver with only R1 (stage 0). Rows with no result (-1)
// fall to the bottom in their original order.
void CResultDlgLogic::SortOnLastStage(CReportList& list, bool bDescending)
{
    TRACE_ENTER();
    const int nRows = list.GetItemCount();
    std::vector<int> arrOrder(nRows);
    // Per row the last stage with a result (-1: none) and that result.
    std::vector<int> arrStage(nRows, -1);
    std::vector<double> arrValue(nRows, 0.0);
    for (int r = 0; r < nRows; ++r) {
        arrOrder[r] = r;
        for (int k = static_cast<int>(m_arrResultColumns.size()) - 1; k >= 0; --k) {
            const double d = ConvertCsTimeToNumber(list.ItemTextRef(r, m_arrResultColumns[static_cast<size_t>(k)]));
            if (d > 0) {
                arrStage[r] = k;
                arrValue[r] = d;
                break;
            }
        }
    }
    // Higher stage first; within a stage, the result in that stage's column in the asked
    // direction; rows without any result compare equal.
    std::stable_sort(arrOrder.begin(), arrOrder.end(), [&](int a, int b) {
        if (arrStage[a] != arrStage[b]) return arrStage[a] > arrStage[b];
        if (arrStage[a] < 0) return false;
        return bDescending ? arrValue[a] > arrValue[b] : arrValue[a] < arrValue[b];
    });
    list.ReorderRows(arrOrder);
    ReNumber(list, eResultPos);
}

void CResultDlgLogic::SortOnColumnPromoting(CReportList& list, int nPhysical, bool bDescending)
{
    TRACE_ENTER();
    // The physical column is bounded by the highest logical sort column, eResultHeat.
    BX_ASSERT(nPhysical >= 0 && nPhysical <= kLastSortColumn, "Invalid nPhysicalCol");
    if (nPhysical < 0 || nPhysical > kLastSortColumn) return;
    const int nHeatCol = PhysCol(eResultHeat);
    const int nFirstRoundCol = PhysCol(eResultRaceResult);
    // Without both the heat column and the first round column the rows stay as they are.
    if (nHeatCol < 0 || nFirstRoundCol < 0) return;

    const int nRows = list.GetItemCount();
    std::vector<int> arrOrder(nRows);
    std::vector<long> arrHeat(nRows);
    std::vector<char> arrRanked(nRows);
    for (int r = 0; r < nRows; ++r) {
        arrOrder[r] = r;
        // The heat is the leading decimal number of the heat cell; an empty cell gives heat 0,
        // which sorts below every numbered heat.
        arrHeat[r] = DecimalValue(list.ItemTextRef(r, nHeatCol));
        arrRanked[r] = HasResult(list, r);
    }
    // Only in descending order, an empty compared cell is read as "999999", so it counts as a very
    // large value and rises above filled cells of the same heat and ranking.
    static const std::string strNoResult = "999999";
    // Whether the upper row a and the lower row b are to be swapped.
    auto OutOfOrder = [&](int a, int b) {
        // A driver with a result above every driver without one.
        if (arrRanked[a] != arrRanked[b]) return arrRanked[b] != 0;
        // Higher heat first, in both directions.
        if (arrHeat[a] != arrHeat[b]) return arrHeat[a] < arrHeat[b];
        // Step left over cells empty in both rows, never left of round 1.
        int c = nPhysical;
        while (list.ItemTextRef(a, c).empty() && list.ItemTextRef(b, c).empty() && c > nFirstRoundCol) --c;
        // Example: when sorting on the round 3 column, if both rows are empty in rounds 3 and 2,
        // the comparison uses round 1. The column flags used below are those of the column
        // actually reached.
        const std::string* pA = &list.ItemTextRef(a, c);
        const std::string* pB = &list.ItemTextRef(b, c);
        if (bDescending) {
            if (pA->empty()) pA = &strNoResult;
            if (pB->empty()) pB = &strNoResult;
        }
        if (GetColumnFlags(c) & RESULT_COL_NUMERIC) {
            const double dA = ConvertCsTimeToNumber(*pA);
            const double dB = ConvertCsTimeToNumber(*pB);
            return bDescending ? dB > dA : dA > dB;
        }
        const int n = pA->compare(*pB);
        return bDescending ? n < 0 : n > 0;
    };
    // Passes of neighbour swaps until one swaps nothing.
    for (bool bSwapped = true; bSwapped;) {
        bSwapped = false;
        for (int h = 0; h + 1 < nRows; ++h)
            if (OutOfOrder(arrOrder[h], arrOrder[h + 1])) {
                std::swap(arrOrder[h], arrOrder[h + 1]);
                bSwapped = true;
            }
    }
    list.ReorderRows(arrOrder);
    // Pages other than the result page are reordered but not renumbered.
    if (GetReportType() == eReportResultPage) ReNumber(list, eResultPos);
}

// Positions count only ranked rows: with rows result, result, none, result the column reads "  1",
// "  2", "", "  3". BeginUpdate and EndUpdate bracket the batch of text changes.
void CResultDlgLogic::ReNumber(CReportList& list, int nLogical)
{
    TRACE_ENTER();
    BX_ASSERT(nLogical >= 0 && nLogical <= kLastSortColumn, "Invalid nLogicalCol");
    if (nLogical < 0 || nLogical > kLastSortColumn) return;
    const int nPhysical = PhysCol(nLogical);
    if (nPhysical < 0) return;
    list.BeginUpdate();
    int nPosition = 0;
    for (int i = 0; i < list.GetItemCount(); ++i)
        list.SetItemText(i, nPhysical, HasResult(list, i) ? CUtil::FormatC("%3d", ++nPosition) : std::string());
    list.EndUpdate();
}

// A page that InitialSort has not ranked counts every row. A ranked row needs any of its result
// columns to read above 0.
bool CResultDlgLogic::HasResult(const CReportList& list, int nRow) const
{
    if (!m_bRanked) return true;
    // A result is a value above 0: no result is empty (or "---") and reads 0.
    for (const int nColumn : m_arrResultColumns)
        if (ConvertCsTimeToNumber(list.ItemTextRef(nRow, nColumn)) > 0) return true;
    return false;
}

// ---------------------------------------------------------------- exports

std::string CResultDlgLogic::RowText(const CReportList& list, int nRow, const char* pszRowEnd) const
{
    // Every column from 0 to the highest is written, even one no cell filled. For example, a
    // highest column of 2 with row end "\t\r\n" gives "a\tb\tc\t\t\r\n".
    std::string strLine;
    for (int c = 0; c <= m_nHighestColumn; ++c) {
        strLine += list.ItemTextRef(nRow, c);
        strLine += '\t';
    }
    return strLine + pszRowEnd;
}

std::string CResultDlgLogic::ExportText(const CReportList& list, bool bWithHeadings) const
{
    std::string strText;
    if (bWithHeadings) {
        // The heading line ends like the rows, so headings and cells stay in the same tab columns.
        for (int c = 0; c <= m_nHighestColumn; ++c) strText += GetHeading(c) + '\t';
        strText += "\t\r\n";
    }
    // Rows 0 to the highest stored row are read from the list in its current, sorted order.
    for (int r = 0; r <= m_nHighestRow; ++r) strText += RowText(list, r, "\t\r\n");
    return strText;
}

std::string CResultDlgLogic::ClipboardText(const CReportList& list) const
{
    std::string strText;
    for (int r = 0; r <= m_nHighestRow; ++r) strText += RowText(list, r, "\r\n");
    return strText;
}

bool CResultDlgLogic::SaveResultToFile(const CReportList& list, const std::string& strPath, bool bWithHeadings) const
{
    TRACE_ENTER();
    // The writer tells the user when the file cannot be made.
    return WriteTextFile(strPath, ExportText(list, bWithHeadings), false);
}

// Fixed names: each export overwrites the previous temporary file.
std::string CResultDlgLogic::SpreadsheetFile() { return CPublish::GetLocalWebMirrorPath() + "TempSpreadsheet.txt"; }

std::string CResultDlgLogic::NotepadFile() { return CPublish::GetLocalWebMirrorPath() + "TempNotepad.txt"; }

void CResultDlgLogic::ExportToSpreadsheet(const CReportList& list) const
{
    TRACE_ENTER();
    const std::string strPath = SpreadsheetFile();
    // The spreadsheet program opens only after a successful write.
    if (SaveResultToFile(list, strPath, true)) CExternalProgram::GetInstance()->OpenInSpreadsheet(strPath);
}

void CResultDlgLogic::ExportToNotepad(const CReportList& list) const
{
    TRACE_ENTER();
    const std::string strPath = NotepadFile();
    if (SaveResultToFile(list, strPath, false)) CExternalProgram::GetInstance()->OpenInNotepad(strPath, false);
}

// ---------------------------------------------------------------- other buttons

void CResultDlgLogic::OnHistorySpreadsheet() const
{
    TRACE_ENTER();
    // When no spreadsheet program is set, the history file is shown in the viewer instead.
    if (g_pSettings->Excel.Get().empty()) CHistory::GetInstance()->ShowHistoryFile();
    else CHistory::GetInstance()->OpenInSpreadsheet();
}

std::optional<int> CResultDlgLogic::AskDiplomaNumber() const
{
    TRACE_ENTER();
    // The prompt's text id depends on the report type; 238 is its title.
    const int nPrompt = GetReportType() == eReportTrackRecords ? 239 : 240;
    const std::optional<std::string> answer = UserPrompt().PromptText(AppContext().GetText(238), AppContext().GetText(nPrompt), std::string());
    if (!answer) return std::nullopt;
    // A cancelled prompt gives nullopt. Otherwise the leading decimal value is clamped into int,
    // so "abc" gives 0 and "9999999999" gives INT_MAX.
    return static_cast<int>(std::clamp<long>(DecimalValue(*answer), std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
}

void CResultDlgLogic::MakeDiploma(CReportList& list, int nNumber)
{
    TRACE_ENTER();
    // On the lap-record page the number is handed on as a lane, otherwise as a position.
    if (GetReportType() == eReportTrackRecords) ResultDlgServices().MakeTrackRecordDiploma(*this, list, nNumber);
    else ResultDlgServices().MakeDiploma(*this, list, nNumber);
}

std::string CResultDlgLogic::HelpFile() const
{
    // The help page path is relative to the program folder and chosen by report type.
    return AppContext().GetProgramPath() + (GetReportType() == eReportResultPage
                                                ? "BrexovantHelp/BrexovantHelp_Result.htm"
                                                : "BrexovantHelp/BrexovantHelp_TrackRecords.htm");
}

// ---------------------------------------------------------------- printing

void CResultDlgLogic::SetupPrint(CPrintListLayout& print, int nListFontSize) const
{
    print.SetLandscape(true);
    print.SetTitleFontSize(20);
    print.SetFooterFontSize(20);
    print.SetListFontSize(nListFontSize);
    print.SetCornerText(0, g_pSettings->RaceClass.Get());
    print.SetCornerText(1, g_pSettings->RacewayName.Get());
    // The stint whose results the page holds: the one raced last (the
    // settings already name the next once a stint has ended).
    const bool bRaced = g_pEngine && g_pEngine->GetHeat() > 0 && g_pEngine->GetStint() > 0;
    const int nRound = bRaced ? g_pEngine->GetRound() : static_cast<int>(g_pSettings->Round.Get());
    const int nHeat = bRaced ? g_pEngine->GetHeat() : static_cast<int>(g_pSettings->Heat.Get());
    const int nStint = bRaced ? g_pEngine->GetStint() : static_cast<int>(g_pSettings->Stint.Get());
    print.SetCornerText(2, CUtil::FormatC("%s=%d %s=%d %s=%d", AppContext().GetText(197).c_str(), nRound,
                                          AppContext().GetText(190).c_str(), nHeat, AppContext().GetText(191).c_str(),
                                          nStint));
    // Without an engine the fourth corner stays empty.
    print.SetCornerText(3, g_pEngine ? g_pEngine->GetRaceTypeAndDurationXlateText() : std::string());
    print.SetSubTitle(g_pSettings->Event.Get());
    // Widths from the texts, shrunk to the page when wider.
    print.SetFitColumns(true);
    print.SetShrinkToPage(true);
}

// The title text id depends on the report type.
std::string CResultDlgLogic::PrintTitle() const { return AppContext().GetText(GetReportType() == eReportTrackRecords ? 24 : 27); }

// ---------------------------------------------------------------- the unattended run

void CResultDlgLogic::RunAutomaticSteps(CReportList& list, int nRaceType)
{
    TRACE_ENTER();
    // Race types 4 and 15 skip the statistics. RunStatistics takes m_nStatisticsHeat by value, so
    // the check below reads the value the opener set.
    if (nRaceType != 4 && nRaceType != 15) ResultDlgServices().RunStatistics(m_bAutomaticRun, m_bNoIndex, m_nStatisticsHeat);
    if (m_nStatisticsHeat == 0) ResultDlgServices().PublishWebPage(*this, list);
}
