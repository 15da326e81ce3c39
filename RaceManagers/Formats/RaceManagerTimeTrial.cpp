/*
 * Runs the simple race on top of the base race manager. Setup reuses the base display, opens
 * warm-up and labels Start and Reset with their keys. At the end of each stint, EndOfStint writes
 * every lane's distance or finish time and best lap into the lane's entry. AfterEndOfStint then
 * returns to the manual state with the clock stopped. It announces the placings after the last
 * stint, or otherwise, in challenge mode, calls the cars back. IsLastStint decides which of these
 * happens.
 */
#include "RaceManagers/Formats/RaceManagerTimeTrial.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

namespace {

void EnableWarmUp(IMainWindowSurface* pMain)
{
    // Warm-up is reopened both at setup and after every stint, so drivers can warm up between
    // stints.
    pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlEnabled);
    pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlEnabled);
}
}  // namespace

void CRaceManagerTimeTrial::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!pMain || !g_pEngine) return;
    // 1., 3., 4. The drivers on their lanes, the manual state, the clock stopped.
    CRaceManagerBase::SetupMainDisplay(pMain);
    // 1.-2. Warm-up is open; Start and Reset show their hot keys.
    EnableWarmUp(pMain);
    CDictionary* pDictionary = CDictionary::GetInstance();
    // The letters in brackets name the keys bound to Start and Reset.
    pMain->SetControlText(IDC_START, pDictionary->Get(42) + " (s)");
    pMain->SetControlText(IDC_RESET, pDictionary->Get(30) + " (r)");
}

void CRaceManagerTimeTrial::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // 1. Back to the manual state with the clock stopped.
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateManual);
    CWatch* pWatch = CWatch::GetInstance();
    // The clock stops but keeps showing the final time.
    pWatch->StopKeepingDisplay();
    if (pMain) {
        pMain->EnableZoneCorrection(false);
        EnableWarmUp(pMain);
    }
    // 2. The race is over: the placings.
    if (IsLastStint()) {
        // Returning here skips the challenge call, so the last stint announces only the placings.
        if (g_pEngine) g_pEngine->AnnouncePlacings();
        return;
    }
    // 3. A challenge sends the cars back to the start.
    if (g_pSettings->ChallengeMode.Get()) AnnouncerQueue().Add("ReturnToStart.wav");
}

int CRaceManagerTimeTrial::EndOfStint()
{
    TRACE_ENTER();
    if (!g_pEngine) return 0;
    CEntryList* pEntries = CEntryList::GetInstance();
    // Every entry write in the loop happens while this batch object is alive.
    CEntryList::CWriteBatch batch(*pEntries);
    // When every lane drives the set laps, the finish time ranks the entries; otherwise the
    // distance covered does.
    const bool bFinishTime = EveryLaneDrivesTheLaps();
    const bool bNumbers = g_pSettings->PreferNumbers.Get();
    const int nLanes = TrackLaneCount();
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        const CEngine::structLane& lane = g_pEngine->GetLane(nLane);
        const int nEntry = lane.nEntry;
        // Lanes with no entry, or an entry number outside the list, are left out.
        if (nEntry < 0 || nEntry >= pEntries->GetCount()) continue;
        if (bFinishTime)
            pEntries->SetRaceResultTime(nEntry, lane.dTotalRaceTime, 1);
        else
            pEntries->SetRaceResultValue(nEntry, lane.dDistance, 1);
        // A lane without a timed best lap leaves its entry's earlier best time and lane untouched.
        if (!IsTimePresent(lane.dBestLap)) continue;
        pEntries->SetBestTime(nEntry, CUtil::FormatLapTime(lane.dBestLap));
        // The lane is stored as a one-based number (lane 0 as "1") or as its colour label,
        // following the numbers setting.
        pEntries->SetBestLane(nEntry, bNumbers ? CUtil::FormatC("%d", nLane + 1)
                                               : CLaneColours::GetInstance()->GetColourLabel(nLane));
    }
    return 0;
}

int CRaceManagerTimeTrial::GetEntryOnLane(int nLane, int, int)
{
    // Example: with 5 entries, lanes 0 to 4 carry entries 0 to 4, and lane 5 returns -1.
    if (nLane < 0 || nLane >= CEntryList::GetInstance()->GetCount()) return -1;
    return nLane;
}

void CRaceManagerTimeTrial::AnnounceEndOfStint()
{
    // The last stint plays the end-of-race sound; any earlier stint plays the end-of-stint sound.
    AnnouncerQueue().Add(IsLastStint() ? "EndRace.wav" : "EndStint.wav");
}

bool CRaceManagerTimeTrial::IsResultSortDescending()
{
    // Results in laps rank the highest count first; results in time rank the lowest first.
    return RunningFormat().IsResultInLaps();
}

// The race-result column of the result page.
int CRaceManagerTimeTrial::GetResultSortColumn() { return 9; }
bool CRaceManagerTimeTrial::HasLivePositions() { return true; }
bool CRaceManagerTimeTrial::StoresLastTypeOfRace() { return true; }
bool CRaceManagerTimeTrial::CountsTrackRecords() { return true; }
bool CRaceManagerTimeTrial::UsesTimeListLayout() { return true; }
bool CRaceManagerTimeTrial::SupportsJumpStartDetection() { return true; }

bool CRaceManagerTimeTrial::IsLastStint()
{
    // The stint setting holds the current stint, so equality with the running format's stint count
    // marks the last one.
    return g_pSettings->Stint.Get() == RunningFormat().GetNumberOfStints(-1);
}
