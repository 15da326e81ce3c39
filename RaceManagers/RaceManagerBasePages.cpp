// The defaults that fill the entry grid and the result page, and the
// confirmation of an unusual race setup.
#include "RaceManagers/RaceManagerBase.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/EntryGridModel.h"
#include "RaceManagers/LogicalColumns.h"
#include "RaceManagers/ResultPageSink.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// An entry keeps the results of 16 rounds; the column maps hold no more.
int RoundColumns(int nRounds)
{
    // Any count below 1 still gives one round column, and a count above eRounds is cut to eRounds.
    // For example, 0 gives 1 and -3 gives 1.
    return std::clamp(nRounds, 1, static_cast<int>(CEntryList::eRounds));
}

bool HasDriver(IEntryGridModel& grid, int nRow)
{
    // A row takes part only when its preloaded driver cell is non-empty. Heat and track assignment
    // use this to pass over blank rows.
    return !grid.GetPreLoadData(nRow, eEntryDriver).empty();
}

// Writes a cell of a column that may be missing from the grid.
void SetCell(IEntryGridModel& grid, int nRow, int nPhysical, const std::string& strText)
{
    // A negative physical column means the grid does not show that column, so the text is dropped
    // instead of passed to SetItem.
    if (nPhysical >= 0) grid.SetItem(nRow, nPhysical, strText);
}
}  // namespace

// Returns the text of the entry's best round, not a reformatted number, so the result keeps the
// form it was stored in. When EveryLaneDrivesTheLaps is true the lowest positive value wins;
// otherwise the highest wins. Example with lower better: rounds "", "12.5", "11.9" give "12.5" at
// round 2 (the empty round reads as 0), then "11.9" beats it at round 3. If no round has a result,
// round 1's empty text is returned.
std::string BestRoundResultText(int nEntry, int nRounds)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const bool bLowerIsBetter = EveryLaneDrivesTheLaps();
    // A round without a result (empty, read as 0) is never the best: as a
    // time of 0 no later finish time would beat it.
    std::string strBest = pEntries->GetRaceResult(nEntry, 1);
    double dBest = CUtil::ConvertCsTimeToNumber(strBest);
    // With one round the loop does not run, and round 1's text is returned as it is.
    for (int nRound = 2; nRound <= RoundColumns(nRounds); ++nRound) {
        const std::string strResult = pEntries->GetRaceResult(nEntry, nRound);
        const double dResult = CUtil::ConvertCsTimeToNumber(strResult);
        if (dResult <= 0) continue;
        // The dBest <= 0 test lets the first positive result replace an empty round 1. Because the
        // comparisons are strict, a tie keeps the earlier round.
        if (dBest <= 0 || (bLowerIsBetter ? dResult < dBest : dResult > dBest)) {
            dBest = dResult;
            strBest = strResult;
        }
    }
    return strBest;
}

// Does nothing without a grid. The column manager must be set up for the entry grid first, because
// every AddIfShown asks it whether a logical column maps to a physical one. Columns are added in
// the order written here.
void CRaceManagerBase::SetupEntryDialog(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    if (!pEntry) return;
    IColManager& cols = pEntry->GetColManager();
    cols.Setup(eReportEntryGrid, 0);
    pEntry->AddTitle(DictionaryText(59) + " - " + g_pSettings->RacewayName.Get());
    auto AddIfShown = [&](int nLogical, const std::string& strHeading, uint8_t nFormat, int nWidth) {
        if (cols.GetPhysCol(nLogical, true) >= 0) pEntry->AddColumn(nLogical, strHeading, nFormat, nWidth);
    };
    AddIfShown(eEntryDriver, DictionaryText(60), 0, 25);
    AddIfShown(eEntryComment, DictionaryText(627), 0, 0);
    AddIfShown(eEntryCarID, DictionaryText(556), 2, 0);
    AddIfShown(eEntryQualResult, DictionaryText(61), 0, 20);
    // The three qualifying stages come as one group.
    if (cols.GetPhysCol(eEntryQualResult + 1, true) >= 0)
        for (int nStage = 1; nStage <= 3; ++nStage)
            pEntry->AddColumn(eEntryQualResult + nStage, DictionaryText(61) + CUtil::FormatC(" Q%d", nStage), 0, 20);
    AddIfShown(eEntryTrack, DictionaryText(322), 2, 0);
    AddIfShown(eEntryHeat, DictionaryText(62), 2, 9);
    AddIfShown(eEntryLane, DictionaryText(63), 2, 14);
    AddIfShown(eEntryOffsetLaps, DictionaryText(251), 2, 0);
    AddIfShown(eEntryOffsetPoints, DictionaryText(347), 2, 0);
    AddIfShown(eEntryQualByeTime, DictionaryText(340), 1, 0);
    AddIfShown(eEntryTimeRaced, DictionaryText(351), 1, 0);
    // The grid follows the rounds of the race that runs.
    CRaceManagerBase* pCurrent = g_pEngine && g_pEngine->GetRaceManager() ? g_pEngine->GetRaceManager() : this;
    const int nRounds = pCurrent->GetNumberOfRounds();
    // A single round (or a count of 0) gets one result column. Several rounds get one column per
    // round, capped by RoundColumns and headed by GetResultHeadingForRound with a 0-based index,
    // followed by the combined column if it is mapped. The per-round columns are added without the
    // AddIfShown check.
    if (nRounds <= 1) {
        AddIfShown(eEntryRaceResult, DictionaryText(55), 2, 0);
    } else {
        for (int i = 0; i < RoundColumns(nRounds); ++i)
            pEntry->AddColumn(eEntryRaceResult + i, GetResultHeadingForRound(i), 2, 0);
        AddIfShown(eEntryCombined, DictionaryText(66), 2, 0);
    }
    AddIfShown(eEntryBestTime, DictionaryText(23), 2, 0);
    AddIfShown(eEntryBestLane, DictionaryText(56), 2, 0);
}

// Splits the drivers into heats of at most the maximum, with the last heat taking the rest. For
// example, 10 drivers with a maximum of 4 give sizes 4, 4, 2 and flags 0, 0, 0. Zero or negative
// drivers leave both vectors empty, because they are cleared first.
void CRaceManagerBase::CalcHeatDistribution(int nDrivers, int nMaxPerHeat, std::vector<uint16_t>& heatSizes,
                                            std::vector<uint8_t>& heatFlags)
{
    heatSizes.clear();
    heatFlags.clear();
    // A maximum below 1 would never use the drivers up.
    const int nMax = std::clamp(nMaxPerHeat, 1, static_cast<int>(std::numeric_limits<uint16_t>::max()));
    for (int nLeft = nDrivers; nLeft > 0;) {
        const int nSize = std::min(nMax, nLeft);
        heatSizes.push_back(static_cast<uint16_t>(nSize));
        heatFlags.push_back(0);
        nLeft -= nSize;
    }
}

void CRaceManagerBase::AssignHeatsAndLanes(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    // An empty function means no row is left out.
    AssignHeatsAndLanesLeavingOut(pEntry, {});
}

// Makes two passes over the rows. The first counts the heats that non-flagged drivers occupy, and
// extends the distribution when more drivers take part than the sizes cover. The second writes the
// heat numbers, counting down from that count, and the lane numbers, starting again at 1 in each
// heat. Rows that do not take part get empty heat and lane cells.
void CRaceManagerBase::AssignHeatsAndLanesLeavingOut(IEntryGridModel* pEntry,
                                                     const std::function<bool(int)>& bLeftOut)
{
    if (!pEntry) return;
    // bLeftOut may be empty; then only the driver check decides.
    auto TakesPlace = [&](int nRow) { return HasDriver(*pEntry, nRow) && !(bLeftOut && bLeftOut(nRow)); };
    const int nRows = pEntry->GetRowCount();
    if (nRows <= 0) return;
    std::vector<uint16_t>& sizes = pEntry->GetHeatSizes();
    std::vector<uint8_t>& flags = pEntry->GetHeatFlags();
    // Flags may be shorter than sizes; a heat without a flag counts as not flagged.
    auto IsFlagged = [&](size_t nHeat) { return nHeat < flags.size() && flags[nHeat] != 0; };

    // Count the heats the drivers fill; heats beyond the distribution are
    // added at the maximum per heat.
    const uint16_t nDefaultSize = static_cast<uint16_t>(
        std::clamp(std::atoi(pEntry->GetMaxDriversText().c_str()), 1, static_cast<int>(std::numeric_limits<uint16_t>::max())));
    // nDefaultSize comes from the max-drivers text through atoi. Text that does not parse reads as
    // 0 and is raised to 1.
    size_t nHeatIndex = 0;
    int nPos = 0;
    int nHeats = 0;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (!TakesPlace(nRow)) continue;
        // flags is resized to the length of sizes before both grow, so that the new heat's flag
        // sits at the same index as its size.
        if (nHeatIndex >= sizes.size()) {
            flags.resize(sizes.size(), 0);
            sizes.push_back(nDefaultSize);
            flags.push_back(0);
        }
        // A heat is counted at its first driver, and only if it is not flagged. For example, sizes
        // 4, 4, 2 with no flags and 10 drivers give nHeats = 3.
        if (nPos == 0 && !IsFlagged(nHeatIndex)) ++nHeats;
        if (++nPos >= sizes[nHeatIndex]) {
            nPos = 0;
            ++nHeatIndex;
        }
    }

    // Assign: the first rows form the highest heat, which runs last.
    IColManager& cols = pEntry->GetColManager();
    const int nHeatCol = cols.GetPhysCol(eEntryHeat, true);
    const int nLaneCol = cols.GetPhysCol(eEntryLane, true);
    const int nLanes = TrackLaneCount();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    CLaneColours* pColours = CLaneColours::GetInstance();
    // The heat numbers run downward. With 3 heats the first rows get heat 3, the next heat 2, and
    // the last rows heat 1.
    int nHeat = nHeats;
    nHeatIndex = 0;
    nPos = 0;
    int nLaneIndex = 0;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        // Skipped rows do not advance the lane or the position, and their old heat and lane texts
        // are cleared.
        if (!TakesPlace(nRow)) {
            SetCell(*pEntry, nRow, nHeatCol, std::string());
            SetCell(*pEntry, nRow, nLaneCol, std::string());
            continue;
        }
        while (nLaneIndex < nLanes && pActive->IsLaneInactive(nLaneIndex)) ++nLaneIndex;
        ++nPos;
        const int nLaneNumber = ++nLaneIndex;
        // Drivers of a flagged heat still fill their heat's places, but their cells are left
        // empty.
        if (IsFlagged(nHeatIndex)) {
            SetCell(*pEntry, nRow, nHeatCol, std::string());
            SetCell(*pEntry, nRow, nLaneCol, std::string());
        } else {
            SetCell(*pEntry, nRow, nHeatCol, CUtil::FormatC("%d", nHeat));
            // Beyond the lanes of the track a driver waits for a lane.
            SetCell(*pEntry, nRow, nLaneCol,
                    nLaneNumber <= nLanes
                        ? CUtil::FormatC("%d (%s)", nLaneNumber, pColours->GetColourLabel(nLaneNumber - 1).c_str())
                        : CUtil::FormatC("%d", nLaneNumber));
        }
        // sizes covers every heat reached here, because the first pass extended it for each driver
        // taking part. The heat number drops only after a heat that is not flagged, which matches
        // the count from the first pass.
        if (nPos >= sizes[nHeatIndex]) {
            nPos = 0;
            nLaneIndex = 0;
            if (!IsFlagged(nHeatIndex)) --nHeat;
            ++nHeatIndex;
        }
    }
}

// Acts only under track rotation, and only when the track column is shown. Without a multi-track
// link, every track cell is cleared.
void CRaceManagerBase::AssignTracks(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    if (!pEntry || !CLinkRole::GetInstance()->IsTrackRotation()) return;
    const int nTrackCol = pEntry->GetColManager().GetPhysCol(eEntryTrack, true);
    if (nTrackCol < 0) return;
    const int nRows = pEntry->GetRowCount();
    if (!IsMultiTrackLinked()) {
        for (int nRow = 0; nRow < nRows; ++nRow) pEntry->SetItem(nRow, nTrackCol, std::string());
        return;
    }
    // Each track takes as many drivers as it has lanes; the last configured
    // track takes every driver beyond.
    const CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    // 9999 acts as "no limit". If track 1 has no lanes configured, it takes every driver.
    constexpr int nUnlimited = 9999;
    int nTrack = 1;
    int nLanes = pTracks->GetNumberOfLanes(nTrack);
    if (nLanes <= 0) nLanes = nUnlimited;
    int nPos = 0;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (!HasDriver(*pEntry, nRow)) {
            pEntry->SetItem(nRow, nTrackCol, std::string());
            continue;
        }
        // Example: track 1 has 4 lanes, track 2 has 3, and there is no track 3. Drivers 1 to 4 go
        // to track 1 and drivers 5 to 7 to track 2. At driver 8 the next track reports no lanes,
        // so nLanes becomes unlimited and every later driver stays on track 2. Blank rows are not
        // counted.
        if (++nPos > nLanes) {
            const int nNextLanes = pTracks->GetNumberOfLanes(nTrack + 1);
            if (nNextLanes > 0) {
                ++nTrack;
                nLanes = nNextLanes;
                nPos = 1;
            } else {
                nLanes = nUnlimited;
            }
        }
        pEntry->SetItem(nRow, nTrackCol, CUtil::FormatC("%d", nTrack));
    }
}

// The colour is picked by two parities: the row's group of NumberOfLanes rows, and the row itself.
// Example: with 4 lanes, row 5 is in group 1 (odd) and is itself odd, so it uses colours[1][1]. A
// lane setting below 1 counts as 1, so there is no division by zero.
std::string CRaceManagerBase::GetHtmlRowTag(int nRow)
{
    // Rows alternate in shade; each group of one row per lane alternates in hue.
    const long nLanes = std::max<long>(1, g_pSettings->NumberOfLanes.Get());
    const bool bGroupOdd = (nRow / nLanes) % 2 != 0;
    const bool bRowOdd = nRow % 2 != 0;
    static const char* const colours[2][2] = {{"#999999", "#777777"}, {"#9999AA", "#777788"}};
    return std::string("<tr bgColor=\"") + colours[bGroupOdd][bRowOdd] + "\">\r\n";
}

// A sink that is already filled is left as it is. The method first scans the entries to choose the
// optional columns, then sets up the column manager, adds the headings, writes one row per entry
// that has a driver, and finally appends the team rows.
void CRaceManagerBase::BuildResultPage(IResultPageSink* pResult)
{
    TRACE_ENTER();
    if (!pResult || pResult->IsFilled()) return;
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const int nRoundsOfRace = GetNumberOfRounds();
    const int nRounds = RoundColumns(nRoundsOfRace);

    // What the entries hold decides the optional columns.
    bool bQualResult = false, bRound1 = false, bBestTime = false, bQualByeTime = false, bOffsetLaps = false;
    // An optional column appears when any entry has a value for it. Offset laps count only in a
    // single-round race.
    for (int i = 0; i < nCount; ++i) {
        bQualResult = bQualResult || !pEntries->GetQualResult(i, 0).empty();
        bRound1 = bRound1 || !pEntries->GetRaceResult(i, 1).empty();
        bBestTime = bBestTime || !pEntries->GetBestTime(i).empty();
        bQualByeTime = bQualByeTime || !pEntries->GetQualByeTime(i).empty();
        bOffsetLaps = bOffsetLaps || (nRoundsOfRace == 1 && !pEntries->GetOffsetLaps(i).empty());
    }

    pResult->AddTitle(DictionaryText(27));
    IColManager& cols = pResult->GetColManager();
    // The show flags must reach Setup before the combined-column lookup below, which depends on
    // the column manager's mapping.
    cols.Setup(eReportResultPage, (bQualByeTime ? eShowRemainingTime : 0) | (bQualResult ? eShowQualResult : 0) |
                                      (bOffsetLaps ? eShowLeadLaps : 0));
    if (bQualResult) pResult->AddColumn(eResultQualResult, DictionaryText(51), 0, 22);
    if (bQualByeTime) pResult->AddColumn(eResultRemainingTime, DictionaryText(340), 2, 0);
    if (bOffsetLaps) pResult->AddColumn(eResultLeadLaps, DictionaryText(251), 2, 0);
    pResult->AddColumn(eResultPos, DictionaryText(49), 2, 0);
    pResult->AddColumn(eResultDriver, DictionaryText(50), 0, 35);
    pResult->AddColumn(eResultComment, DictionaryText(627), 0, 0);
    bool bCombined = false;
    if (nRounds == 1) {
        pResult->AddColumn(eResultRaceResult, DictionaryText(55), 2, 0);
    } else {
        for (int i = 0; i < nRounds; ++i)
            pResult->AddColumn(eResultRaceResult + i, CUtil::PadRight(GetResultHeadingForRound(i), 6), 2, 0);
        // The combined column is added, and later filled, only when the column manager maps it.
        bCombined = cols.GetPhysCol(eResultCombined, true) >= 0;
        if (bCombined) pResult->AddColumn(eResultCombined, DictionaryText(54), 2, 0);
    }
    if (bBestTime) {
        pResult->AddColumn(eResultBestTime, DictionaryText(23), 2, 0);
        pResult->AddColumn(eResultBestLane, DictionaryText(56), 0, 0);
    } else {
        pResult->AddColumn(eResultBestTime, std::string(), 1, 0);
        pResult->AddColumn(eResultBestLane, std::string(), 1, 0);
    }
    pResult->AddColumn(eResultHeat, DictionaryText(190), 2, 0);

    // One row per driver, in the order of the entry list.
    int nRow = 0;
    for (int i = 0; i < nCount; ++i) {
        const std::string strDriver = pEntries->GetDriver(i);
        if (strDriver.empty()) continue;
        // The position is the entry's list index plus 1, padded to three characters, while nRow
        // counts only written rows. Example: if entries 0 and 2 have drivers and entry 1 is empty,
        // rows 0 and 1 show positions "  1" and "  3".
        pResult->AddItem(nRow, eResultPos, CUtil::FormatC("%3d", i + 1));
        pResult->AddItem(nRow, eResultDriver, strDriver);
        pResult->AddItem(nRow, eResultComment, pEntries->GetComment(i));
        if (bQualResult || bQualByeTime) pResult->AddItem(nRow, eResultQualResult, pEntries->GetQualResult(i, 0));
        if (bQualByeTime) pResult->AddItem(nRow, eResultRemainingTime, pEntries->GetQualByeTime(i));
        if (bOffsetLaps) pResult->AddItem(nRow, eResultLeadLaps, pEntries->GetOffsetLaps(i));
        // Round results are written only when some entry has a round-1 result.
        if (bRound1) {
            if (nRounds == 1) {
                pResult->AddItem(nRow, eResultRaceResult, pEntries->GetRaceResult(i, 1));
            } else {
                for (int nRound = 1; nRound <= nRounds; ++nRound)
                    pResult->AddItem(nRow, eResultRaceResult + nRound - 1, pEntries->GetRaceResult(i, nRound));
                // The combined cell holds the text of the best round, as chosen by
                // BestRoundResultText.
                if (bCombined) pResult->AddItem(nRow, eResultCombined, BestRoundResultText(i, nRounds));
            }
        }
        pResult->AddItem(nRow, eResultHeat, pEntries->GetHeat(i));
        if (bBestTime) {
            // 99.999 stands for no time.
            const std::string strBestTime = pEntries->GetBestTime(i);
            const bool bNoTime = strBestTime == "99.999";
            pResult->AddItem(nRow, eResultBestTime, bNoTime ? std::string() : strBestTime);
            pResult->AddItem(nRow, eResultBestLane, bNoTime ? std::string() : pEntries->GetBestLane(i));
        }
        ++nRow;
    }
    AddTeamRowsToResult(pResult);
}

// Only the warning text is used. With no warnings the setup is accepted without a prompt.
// Otherwise the user sees the warnings between two dictionary texts, with Cancel as the default
// button, and only OK returns true.
bool CRaceManagerBase::ValidateSetup(CRaceSetupValues*, std::string& strWarnings, bool)
{
    TRACE_ENTER();
    if (strWarnings.empty()) return true;
    return BxMessageBox(DictionaryText(498) + strWarnings + DictionaryText(499), MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}
