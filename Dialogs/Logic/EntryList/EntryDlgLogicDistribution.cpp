// The entry dialog's heat distribution (driver count, distribution key,
// remembered keys), the assignment buttons (heats and lanes, tracks, the
// random draw, ghost drivers) and the text form of the grid.
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/EntryWaitCursor.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// HeatDistributionHistoryPath appends this name to the data path, so the remembered keys sit
// beside the program's other data files.
const char kHistoryFile[] = "HeatDistributionHistory.txt";

// A heat size as the 16-bit count the heat list keeps.
uint16_t HeatSize(long nSize)
{
    // Clamping before the cast keeps the value from wrapping: 70000 becomes 65535, and -3 becomes
    // 0.
    return static_cast<uint16_t>(std::clamp<long>(nSize, 0, std::numeric_limits<uint16_t>::max()));
}

// Calls fn(line, first comma, second comma) for each line of the text that
// is not empty (CR LF or LF; npos for a comma missing) while fn returns true.
template <class Fn>
void ForEachHistoryLine(const std::string& strText, Fn fn)
{
    size_t nStart = 0;
    while (nStart < strText.size()) {
        // When no LF is left, find returns npos and min turns it into the text's end, so a last
        // line without LF is still read. For example, "3,4,x\n\n" gives one call with "3,4,x", and
        // the empty second line is skipped.
        const size_t nEnd = std::min(strText.find('\n', nStart), strText.size());
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // A file copied from a Windows installation ends its lines with CR LF.
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        if (strLine.empty()) continue;
        const size_t nFirst = strLine.find(',');
        // The second comma is searched for only when a first one exists. A line with a single
        // comma reports npos for the second, and both callers treat that as not a record.
        const size_t nSecond = nFirst == std::string::npos ? nFirst : strLine.find(',', nFirst + 1);
        // A false from fn ends the walk; IsUnreadableHeatDistributionHistory uses this to stop at
        // the first good record.
        if (!fn(strLine, nFirst, nSecond)) return;
    }
}

// Digits, with blanks around them.
bool IsCountText(const std::string& strText)
{
    // Only spaces are trimmed, so " 12 " counts, while "12x", "-3" and an empty field do not.
    const std::string strCount = CUtil::Trim(strText, " ");
    return !strCount.empty() &&
           std::all_of(strCount.begin(), strCount.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// ---------------------------------------------------------------- the key

std::string CEntryDlgLogic::DistributionKeyText(const std::vector<uint16_t>& arrSizes,
                                                const std::vector<uint8_t>& arrFlags)
{
    // Each heat adds a leading blank, so a key is either empty or starts with a space. Sizes
    // {6,6,5} with flags {0,0,1} give " 6 6 (5)". Only a flag of exactly 1 is shown in brackets,
    // and a heat with no flag entry is plain.
    std::string strKey;
    for (size_t i = 0; i < arrSizes.size(); ++i) {
        const bool bFlagged = i < arrFlags.size() && arrFlags[i] == 1;
        strKey += CUtil::FormatC(bFlagged ? " (%d)" : " %d", static_cast<int>(arrSizes[i]));
    }
    return strKey;
}

int CEntryDlgLogic::CountDrivers()
{
    // Rows up to m_nLastRow count when their first column has text and they are not frozen. The
    // count is also stored three wide in m_strEntriesCount (7 gives "  7"), and
    // SaveHeatDistributionHistory parses it back from there.
    int nDrivers = 0;
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow)
        if (!m_list.ItemTextRef(nRow, 0).empty() && !IsFrozen(nRow)) ++nDrivers;
    m_strEntriesCount = CUtil::FormatC("%3d", nDrivers);
    return nDrivers;
}

void CEntryDlgLogic::CalcHeatDistribution()
{
    TRACE_ENTER();
    // A maximum that is empty or below 1 is passed to the format as 1.
    const int nMax = std::max(1, CUtil::ParseLeadingInt(m_strMaxDriversPerHeat));
    const int nDrivers = CountDrivers();
    m_arrHeatSizes.clear();
    m_arrHeatFlags.clear();
    // Without a format the sizes stay empty and the key becomes empty. The resize below gives
    // every heat a flag, 0 for any the format left out, so later index loops can read both arrays
    // together.
    if (m_pFormat) m_pFormat->CalcHeatDistribution(nDrivers, nMax, m_arrHeatSizes, m_arrHeatFlags);
    m_arrHeatFlags.resize(m_arrHeatSizes.size(), 0);
    m_strDistributionKey = DistributionKeyText(m_arrHeatSizes, m_arrHeatFlags);
    UpdateData(false);
}

void CEntryDlgLogic::DistributionKeyCalc()
{
    TRACE_ENTER();
    // Each size is clamped up to 1 first and then down to nMax. With a maximum of 6, the token "9"
    // becomes 6 and "0" becomes 1.
    const long nMax = CUtil::ParseLeadingInt(m_strMaxDriversPerHeat);
    m_arrHeatSizes.clear();
    m_arrHeatFlags.clear();
    size_t nPos = 0;
    const std::string& strKey = m_strDistributionKey;
    // Runs of blanks are skipped one at a time, so "  6   (5)" parses like " 6 (5)".
    while (nPos < strKey.size()) {
        if (strKey[nPos] == ' ') {
            ++nPos;
            continue;
        }
        // A token runs to the next blank or to the key's end, so it is never empty when its first
        // character is read.
        const size_t nEnd = std::min(strKey.find(' ', nPos), strKey.size());
        std::string strToken = strKey.substr(nPos, nEnd - nPos);
        nPos = nEnd;
        // "(5)": a heat the format fills later; the ")" ends the number.
        const bool bFlagged = strToken[0] == '(';
        if (bFlagged) strToken.erase(0, 1);
        long nSize = CUtil::ParseLeadingInt(strToken);
        if (nSize < 1) nSize = 1;
        if (nSize > nMax) nSize = nMax;
        m_arrHeatSizes.push_back(HeatSize(nSize));
        m_arrHeatFlags.push_back(bFlagged ? 1 : 0);
    }
}

void CEntryDlgLogic::FindHeatDistribution()
{
    TRACE_ENTER();
    // A move-up race always computes its own distribution.
    const bool bMoveUp = g_pEngine && g_pEngine->GetRaceType() == eRaceTypeMoveUpHeatRace;
    if (!bMoveUp) {
        const int nDrivers = CountDrivers();
        const int nMax = CUtil::ParseLeadingInt(m_strMaxDriversPerHeat);
        // The first record that matches both the driver count and the maximum wins. Its key is
        // parsed as stored and is not fitted to the drivers; only OnEnKillfocusEditdistributionkey
        // does that fitting.
        for (const HeatDistributionRecord& record : m_arrHistory)
            if (record.nDrivers == nDrivers && record.nMaxPerHeat == nMax) {
                m_strDistributionKey = record.strKey;
                DistributionKeyCalc();
                UpdateData(false);
                return;
            }
    }
    // Reached for a move-up race or when no record matches.
    CalcHeatDistribution();
}

// ---------------------------------------------------------------- the edits

void CEntryDlgLogic::OnEnChangeEditdriversperheat()
{
    TRACE_ENTER();
    // The edited maximum has to be in m_strMaxDriversPerHeat before the distribution is looked up.
    UpdateData(true);
    FindHeatDistribution();
}

void CEntryDlgLogic::OnEnChangeEditdistributionkey()
{
    TRACE_ENTER();
    UpdateData(true);
    // The key is reparsed on every keystroke, but it is fitted to the driver count only when the
    // edit loses focus.
    DistributionKeyCalc();
    UpdateData(false);
}

void CEntryDlgLogic::OnEnKillfocusEditdistributionkey()
{
    TRACE_ENTER();
    // The sizes and flags fitted here are the ones DistributionKeyCalc built at the last change of
    // the key.
    UpdateData(true);
    // The key is fitted to the drivers: missing heats at the maximum, the
    // last one cut to what remains, heats beyond left out.
    int nRemaining = CountDrivers();
    const int nMax = std::max(1, CUtil::ParseLeadingInt(m_strMaxDriversPerHeat));
    m_arrHeatFlags.resize(m_arrHeatSizes.size(), 0);
    size_t nHeat = 0;
    // With 14 drivers, a maximum of 6 and the key " 5", the heats become 5, then 6 for a missing
    // heat, then 3 for what remains: " 5 6 3". With 10 drivers and " 8 8 8" they become 8 and 2,
    // and the third heat is cut. With no drivers the key becomes empty.
    for (; nRemaining >= 1; ++nHeat) {
        if (nHeat >= m_arrHeatSizes.size()) {
            m_arrHeatSizes.push_back(0);
            m_arrHeatFlags.push_back(0);
        }
        // A size of 0 marks a heat that was appended just above, and it takes the maximum.
        int nSize = m_arrHeatSizes[nHeat] != 0 ? m_arrHeatSizes[nHeat] : nMax;
        nSize = std::min(nSize, nRemaining);
        nRemaining -= nSize;
        m_arrHeatSizes[nHeat] = HeatSize(nSize);
    }
    m_arrHeatSizes.resize(nHeat);
    m_arrHeatFlags.resize(nHeat);
    m_strDistributionKey = DistributionKeyText(m_arrHeatSizes, m_arrHeatFlags);
    UpdateData(false);
}

void CEntryDlgLogic::OnEnChangeEditMinMarshals()
{
    TRACE_ENTER();
    UpdateData(true);
    // The setting is written on every change of the edit, not when the dialog is saved.
    g_pSettings->MinCornerMarchalls.Set(CUtil::ParseLeadingInt(m_strMinMarshals));
}

// ---------------------------------------------------------------- remembered keys

std::string CEntryDlgLogic::HeatDistributionHistoryPath() { return AppContext().GetDataPath() + kHistoryFile; }

// Each line is "drivers,maximum,key", and the key is everything after the second comma, commas
// included. Lines without a second comma are traced and skipped. The number fields are not checked
// here; IsUnreadableHeatDistributionHistory does that.
std::vector<CEntryDlgLogic::HeatDistributionRecord> CEntryDlgLogic::ParseHeatDistributionHistory(
    const std::string& strText)
{
    std::vector<HeatDistributionRecord> arrRecords;
    ForEachHistoryLine(strText, [&](const std::string& strLine, size_t nFirst, size_t nSecond) {
        if (nSecond == std::string::npos) {
            TraceLine("Heat distribution history: a line without drivers, maximum and key is left out");
            return true;
        }
        HeatDistributionRecord record;
        record.nDrivers = CUtil::ParseLeadingInt(strLine.substr(0, nFirst));
        record.nMaxPerHeat = CUtil::ParseLeadingInt(strLine.substr(nFirst + 1, nSecond - nFirst - 1));
        record.strKey = strLine.substr(nSecond + 1);
        arrRecords.push_back(std::move(record));
        return true;
    });
    return arrRecords;
}

std::string CEntryDlgLogic::HeatDistributionHistoryText(const std::vector<HeatDistributionRecord>& arrRecords)
{
    std::string strText;
    for (const HeatDistributionRecord& record : arrRecords) {
        // One record, one line, whatever the key holds.
        std::string strKey = record.strKey;
        // Blanks are what DistributionKeyCalc splits on anyway, so a key read back gives the same
        // heats.
        std::replace(strKey.begin(), strKey.end(), '\r', ' ');
        std::replace(strKey.begin(), strKey.end(), '\n', ' ');
        // 14 drivers, maximum 6 and key " 6 4 4" give "14,6, 6 4 4\n". The key keeps its leading
        // blank, and ParseHeatDistributionHistory returns it unchanged.
        strText += CUtil::FormatC("%d,%d,", record.nDrivers, record.nMaxPerHeat) + strKey + "\n";
    }
    return strText;
}

bool CEntryDlgLogic::IsUnreadableHeatDistributionHistory(const std::string& strBytes)
{
    // A text file of ours holds no NUL (one in UTF-16 begins with 0xFF).
    if (!strBytes.empty() && static_cast<unsigned char>(strBytes[0]) != 0xFF &&
        strBytes.find('\0') != std::string::npos)
        return true;
    // Some line, and not one of "drivers,maximum,key".
    bool bAnyLine = false, bAnyRecord = false;
    // bAnyRecord is overwritten on each line, and the walk stops at the first line that is a
    // record. It therefore ends true only when some line has two count fields. An empty file, or
    // one with only empty lines, is not unreadable.
    ForEachHistoryLine(strBytes, [&](const std::string& strLine, size_t nFirst, size_t nSecond) {
        bAnyLine = true;
        bAnyRecord = nSecond != std::string::npos && IsCountText(strLine.substr(0, nFirst)) &&
                     IsCountText(strLine.substr(nFirst + 1, nSecond - nFirst - 1));
        return !bAnyRecord;
    });
    return bAnyLine && !bAnyRecord;
}

void CEntryDlgLogic::LoadHeatDistributionHistory()
{
    TRACE_ENTER();
    m_arrHistory.clear();
    m_bHistoryUnreadable = false;
    const std::string strPath = HeatDistributionHistoryPath();
    // When EnsureFileExists fails, the history stays empty and is not marked unreadable.
    if (!CTextFile::EnsureFileExists(strPath)) return;
    std::string strBytes;
    // The raw bytes are used only for the check; the records come from a second read of the file
    // as text.
    ReadFileBytes(strPath, strBytes);
    // A file of something else is kept aside before the first save replaces it.
    m_bHistoryUnreadable = IsUnreadableHeatDistributionHistory(strBytes);
    if (m_bHistoryUnreadable) TraceLine("Heat distribution history: " + strPath + " holds no distribution");
    else m_arrHistory = ParseHeatDistributionHistory(ReadWholeTextFile(strPath));
}

void CEntryDlgLogic::SaveHeatDistributionHistory()
{
    TRACE_ENTER();
    // The driver count is the one CountDrivers last wrote into m_strEntriesCount, not a fresh
    // count.
    const int nDrivers = CUtil::ParseLeadingInt(m_strEntriesCount);
    const int nMax = CUtil::ParseLeadingInt(m_strMaxDriversPerHeat);
    // One record per number of drivers, whatever the maximum.
    auto it = std::find_if(m_arrHistory.begin(), m_arrHistory.end(),
                           [&](const HeatDistributionRecord& record) { return record.nDrivers == nDrivers; });
    if (it != m_arrHistory.end()) {
        it->nMaxPerHeat = nMax;
        it->strKey = m_strDistributionKey;
    } else {
        m_arrHistory.push_back({nDrivers, nMax, m_strDistributionKey});
    }
    const std::string strPath = HeatDistributionHistoryPath();
    if (m_bHistoryUnreadable) {
        // What could not be read is kept as NAME.bad, or not replaced at all.
        if (!KeepBadCopy(strPath)) return;
        ReportBadFileKept(strPath);
        m_bHistoryUnreadable = false;
    }
    WriteTextFile(strPath, HeatDistributionHistoryText(m_arrHistory), true);
}

// ---------------------------------------------------------------- the buttons

void CEntryDlgLogic::OnBnClickedAssignHeatAndLanes()
{
    TRACE_ENTER();
    m_bListChanged = true;
    // The history is saved even without a format, so the key currently shown is remembered for the
    // current driver count.
    if (m_pFormat) m_pFormat->AssignHeatsAndLanes(this);
    SaveHeatDistributionHistory();
}

void CEntryDlgLogic::OnBnClickedAssignTracks()
{
    TRACE_ENTER();
    m_bListChanged = true;
    // Unlike the heats-and-lanes button, this one saves no history.
    if (m_pFormat) m_pFormat->AssignTracks(this);
}

void CEntryDlgLogic::OnBnClickedRandom()
{
    TRACE_ENTER();
    // 1.
    m_bListChanged = true;
    CEntryWaitCursor wait(m_surface);
    IRandomSource& random = RandomSource();
    // The watch's time seeds each draw, so two clicks at different times give different orders.
    random.Seed(CWatch::GetInstance()->GetTime());
    // 2.
    const int nDriverCol = m_colManager.GetPhysCol(eEntryDriver, true);
    const int nQualCol = m_colManager.GetPhysCol(eEntryQualResult, true);
    const int nHeatCol = m_colManager.GetPhysCol(eEntryHeat, true);
    const int nLaneCol = m_colManager.GetPhysCol(eEntryLane, true);
    // A layout without one of them leaves the grid as it is.
    if (nDriverCol < 0 || nQualCol < 0 || nHeatCol < 0 || nLaneCol < 0) {
        TraceLine("Random heat and lanes: the grid lacks the Driver, QualResult, Heat or Lane column");
        return;
    }
    // 3. A three-digit number per driver only shuffles the rows.
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow) {
        if (GetListText(nRow, nDriverCol).empty()) continue;
        // random.Next() % 999 lies in 0..998, and the zero padding ("007") makes the text order
        // match the numeric order. Equal numbers are possible.
        SetItem(nRow, nQualCol, CUtil::FormatC("%03d", random.Next() % 999));
        // Heat and lane are emptied so the assignment below does not start from the previous
        // placement.
        SetItem(nRow, nHeatCol, std::string());
        SetItem(nRow, nLaneCol, std::string());
    }
    // 4. As a heading click does.
    SortOnColumn(nQualCol, m_arrSortDir[nQualCol] != 0);
    m_arrSortDir[nQualCol] = m_arrSortDir[nQualCol] ? 0 : 1;
    // 5.
    OnBnClickedAssignHeatAndLanes();
    // 6.
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow)
        if (!GetListText(nRow, nDriverCol).empty()) SetItem(nRow, nQualCol, std::string());
}

void CEntryDlgLogic::OnBnClickedMakeGhosts()
{
    TRACE_ENTER();
    // 1.
    UpdateData(true);
    // Unless the on-deck lane is 1 and the second on-deck lane is 0, the user only gets a message.
    if (g_pSettings->OnDeckLane.Get() != 1 || g_pSettings->OnDeckLane2.Get() != 0) {
        BxMessageBox(DictionaryText(725));
        return;
    }
    // 2.
    const int nDrivers = GetNumberOfDriversWithoutGhosts();
    const int nMarshals = CUtil::ParseLeadingInt(m_strMinMarshals);
    const int nLanes = CActiveLanes::GetInstance()->CountActiveLanes();
    // 3.
    if (nDrivers - nMarshals <= 0) {
        BxMessageBox(DictionaryText(702));
        return;
    }
    // 4. Enough drivers off the track to marshal every corner.
    const float fPerLane = static_cast<float>(nLanes) / static_cast<float>(nDrivers - nMarshals);
    // With 8 lanes, 10 drivers and 3 marshals: fPerLane = 8/7 ≈ 1.143, times 3 is 3.43, ceil gives
    // 4, so nTotal = 12 and nGhosts = 2.
    const int nTotal = nLanes + static_cast<int>(std::ceil(fPerLane * static_cast<float>(nMarshals)));
    const int nGhosts = nTotal - nDrivers;
    if (nGhosts <= 0) {
        BxMessageBox(DictionaryText(703));
        return;
    }
    // 5. The old ghosts go, the new ones come evenly spread.
    LoadChartFromText(SaveToTextCreatingRegularSpacedGhosts(nGhosts, nDrivers, nLanes));
    // 6. One heat with everybody, run as round robin.
    m_strMaxDriversPerHeat = CUtil::FormatC("%d", nTotal);
    // This is written without the leading blank DistributionKeyText adds, which
    // DistributionKeyCalc accepts; with a total of 12 it gives one heat of 12.
    m_strDistributionKey = CUtil::FormatC("%d", nTotal);
    DistributionKeyCalc();
    UpdateData(false);
    // 7.
    OnBnClickedAssignHeatAndLanes();
    // 8. The first rows stay on their lanes, in the track's rotation.
    const int nLaneCol = m_colManager.GetPhysCol(eEntryLane, true);
    // Row 0 gets OnDeckLane, and each later row gets the LaneRotation entry of the lane before it.
    // A lane outside 1..eLaneCount is written and then ends the loop, so LaneRotation is never
    // indexed outside its range. Without a Lane column nothing is written.
    long nLane = g_pSettings->OnDeckLane.Get();
    for (int nRow = 0; nRow < nLanes && nLaneCol >= 0; ++nRow) {
        SetItem(nRow, nLaneCol, CUtil::FormatC("%d (%s)", static_cast<int>(nLane), DictionaryText(726).c_str()));
        if (nLane < 1 || nLane > CActiveLanes::eLaneCount) break;
        nLane = g_pSettings->LaneRotation[nLane - 1].Get();
    }
}

void CEntryDlgLogic::OnBnClickedMakeGhostsQuestionMark()
{
    TRACE_ENTER();
    // This only shows a dictionary text; nothing changes.
    BxMessageBox(DictionaryText(699));
}

// ---------------------------------------------------------------- the text form

std::string CEntryDlgLogic::RowText(int nRow, int nLastColumn) const
{
    std::string strLine;
    // Every cell, the last one included, is followed by a tab, then comes CR LF: "Ann" and "3" up
    // to column 1 give "Ann\t3\t\r\n".
    for (int nColumn = 0; nColumn <= nLastColumn; ++nColumn) strLine += GetListText(nRow, nColumn) + "\t";
    return strLine + "\r\n";
}

bool CEntryDlgLogic::IsRowEmpty(int nRow) const
{
    // A row is empty only when every column up to m_nLastCol is empty, not just the Driver column.
    for (int nColumn = 0; nColumn <= m_nLastCol; ++nColumn)
        if (!m_list.ItemTextRef(nRow, nColumn).empty()) return false;
    return true;
}

std::string CEntryDlgLogic::SaveToText(bool bHeadings) const
{
    TRACE_ENTER();
    std::string strText;
    if (bHeadings) {
        // The "*" marks the heading line, which ParseEntryText skips on load. Each column gets the
        // text of every heading with that column number, joined together; a column without a
        // heading gets just a tab.
        strText = "*";
        for (int nColumn = 0; nColumn <= m_nLastCol; ++nColumn) {
            for (const structHeading& heading : m_arrHeadings)
                if (heading.nColumn == nColumn) strText += heading.strText;
            strText += "\t";
        }
        strText += "\r\n";
    }
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow)
        if (!IsRowEmpty(nRow)) strText += RowText(nRow, m_nLastCol);
    return strText;
}

std::string CEntryDlgLogic::CurrentBoardToText() const
{
    TRACE_ENTER();
    // Unlike SaveToText, empty rows inside the used area become empty lines, so row positions
    // survive. Rows and columns after the last filled cell are cut. An empty grid still gives row
    // 0's single cell: "\t\r\n".
    int nLastRow = 0;
    int nLastColumn = 0;
    for (int nRow = 0; nRow <= m_nLastRow; ++nRow)
        for (int nColumn = 0; nColumn <= m_nLastCol; ++nColumn)
            if (!m_list.ItemTextRef(nRow, nColumn).empty()) {
                nLastRow = std::max(nLastRow, nRow);
                nLastColumn = std::max(nLastColumn, nColumn);
            }
    std::string strText;
    for (int nRow = 0; nRow <= nLastRow; ++nRow) strText += RowText(nRow, nLastColumn);
    return strText;
}

std::string CEntryDlgLogic::SaveToTextCreatingRegularSpacedGhosts(int nGhosts, int nDrivers, int nLanes) const
{
    TRACE_ENTER();
    // 1.
    if (nDrivers < 1 || nGhosts < 1) return SaveToText(false);
    // 2.
    const int nLines = nGhosts + nDrivers;
    std::vector<std::string> arrLines(nLines);
    int k = 0;
    // The steps are lines per driver and lines per ghost. With 10 drivers and 2 ghosts there are
    // 12 lines, a driver step of 1.2 and a ghost step of 6.
    const float fRealStep = static_cast<float>(nLines) / static_cast<float>(nDrivers);
    const float fGhostStep = static_cast<float>(nLines) / static_cast<float>(nGhosts);
    float fRealSum = 0;
    float fGhostSum = 0;
    // A ghost line holds only the name, so when loaded it fills just the first column.
    const std::string strGhostLine = std::string(GhostDriverName) + "\r\n";
    const long nOnDeck = g_pSettings->OnDeckLane.Get();
    // 4. Ghosts follow while the drivers are ahead of them; once the lanes
    // are filled the count starts again from whether the on-deck lane got a ghost.
    auto PlaceGhosts = [&] {
        for (;;) {
            if (k == nLanes) {
                const bool bGhostOnDeck =
                    nOnDeck >= 1 && nOnDeck <= nLines && arrLines[nOnDeck - 1] == strGhostLine;
                fGhostSum = bGhostOnDeck ? fGhostStep : 0;
                fRealSum = bGhostOnDeck ? 0 : fRealStep;
            }
            // With 10 drivers, 2 ghosts, 8 lanes and on-deck lane 1 the order is D G D D D D D G
            // followed by four D. A ghost follows the first driver (1.2 > 0). The next comes after
            // the sixth driver, when the driver sum of 7.2 passes the ghost sum of 6.
            if (!(fRealSum > fGhostSum && nGhosts > 0 && k < nLines)) return;
            arrLines[k++] = strGhostLine;
            fGhostSum += fGhostStep;
            --nGhosts;
        }
    };
    // 3. Only the rows with a driver take lines, so the lines never
    // outnumber the drivers and the ghosts.
    for (int nRow = 0; nRow <= m_nLastRow && k < nLines; ++nRow) {
        const std::string& strDriver = m_list.ItemTextRef(nRow, 0);
        // Existing ghosts are skipped, so the ghosts are placed again from nothing. The loop stops
        // once all nLines are filled.
        if (strDriver.empty() || strDriver == GhostDriverName) continue;
        arrLines[k++] = RowText(nRow, m_nLastCol);
        fRealSum += fRealStep;
        PlaceGhosts();
    }
    // 5.
    std::string strText;
    // Slots never filled stay empty strings and add nothing.
    for (const std::string& strLine : arrLines) strText += strLine;
    return strText;
}

std::vector<CEntryDlgLogic::structTextCell> CEntryDlgLogic::ParseEntryText(const std::string& strText, int nRows,
                                                                           int nColumns, bool& bTooLong)
{
    std::vector<structTextCell> arrCells;
    bTooLong = false;
    size_t nPos = 0;
    // A heading line is skipped.
    if (!strText.empty() && strText[0] == '*') {
        const size_t nLf = strText.find('\n');
        // A heading line without any LF leaves nothing to load.
        nPos = nLf == std::string::npos ? strText.size() : nLf + 1;
    }
    int nRow = 0;
    int nColumn = 0;
    std::string strCell;
    auto Store = [&] {
        // Cells outside nRows by nColumns are dropped without notice, except that too many rows
        // set bTooLong.
        if (nRow < nRows && nColumn < nColumns) arrCells.push_back({nRow, nColumn, strCell});
        strCell.clear();
    };
    for (; nPos < strText.size(); ++nPos) {
        const char c = strText[nPos];
        if (c == '\t') {
            // The tab that ends each line of RowText makes one more, empty cell per line, which is
            // stored only when that column exists.
            Store();
            ++nColumn;
        } else if (c == '\n') {
            Store();
            nColumn = 0;
            // bTooLong is set only when text follows the nRows-th line break. With nRows 2,
            // "a\nb\n" fits, while "a\nb\nc" is too long and "c" is not stored.
            if (++nRow >= nRows && nPos + 1 < strText.size()) {
                bTooLong = true;
                return arrCells;
            }
        } else if (c != '\r' && c != ';') {
            strCell += c;
        }
    }
    // A last line without LF is stored only if its final cell has text.
    if (!strCell.empty()) Store();
    return arrCells;
}

void CEntryDlgLogic::LoadChartFromText(const std::string& strText)
{
    TRACE_ENTER();
    // 1.
    ClearColumns(false);
    // 2.-4. Cells land in the grid's columns, those with a heading.
    const std::vector<int> arrHeaded = HeadedColumns();
    // This is one past the highest headed column. Headed columns {0,1,4} give 5, so text for
    // columns 2 and 3 loads too. With no headed column every cell is dropped.
    const int nColumns = arrHeaded.empty() ? 0 : arrHeaded.back() + 1;
    bool bTooLong = false;
    m_list.BeginUpdate();
    for (const structTextCell& cell : ParseEntryText(strText, eRows, nColumns, bTooLong))
        SetItem(cell.nRow, cell.nColumn, cell.strText);
    m_list.EndUpdate();
    // The message comes after the grid has been filled up to the row limit.
    if (bTooLong) BxMessageBox(DictionaryText(480));
    // 5.
    FindHeatDistribution();
}
