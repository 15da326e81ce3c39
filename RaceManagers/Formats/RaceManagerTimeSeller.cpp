#include "RaceManagers/Formats/RaceManagerTimeSeller.h"
#include "RaceManagers/RaceManagerDisplay.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

std::string CRaceManagerTimeSeller::LaneName(int nLane)
{
    CLaneColours* pColours = CLaneColours::GetInstance();
    if (g_pSettings->PreferNumbers.Get() || pColours->GetColourName(nLane) == "Custom")
        return CUtil::FormatC("%s: %d", DictionaryText(16).c_str(), nLane + 1);
    return pColours->GetColourNameTranslated(nLane);
}

void CRaceManagerTimeSeller::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!pMain || !g_pEngine) return;
    CEngine& engine = *g_pEngine;
    // 1. Buttons: Start sells time.
    SetupMainButtons(pMain, 323);
    // 2. The total fields show each lane's remaining time.
    const int nLanes = TrackLaneCount();
    pMain->SetControlText(IDC_HEADER_TOTAL, DictionaryText(313));
    pMain->SetFieldSizing(IDC_HEADER_TOTAL, 1, -1);
    for (int i = 0; i < nLanes; ++i) pMain->SetFieldSizing(MainLaneIds(i).nTotal, 1, -1);
    // 3.-4. Every lane idle, the format running at once with the clock stopped
    // (the start switched the track off: the clock switches nothing again).
    for (int i = 0; i < 8; ++i) engine.GetLane(i).bCounting = 0;
    pMain->GoStart();
    engine.SetRaceState(eRaceStateTimeSeller);
    pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->SetDisplayMode(CWatch::eDisplayWallClock);
    pWatch->StopAfterPowerOff();
    // 5. Lane names; no entries, no cars.
    for (int i = 0; i < nLanes; ++i) {
        CEngine::structLane& lane = engine.GetLane(i);
        lane.nEntry = -1;
        lane.nCarId = -1;
        pMain->LetRaceManagerDisplayName(LaneName(i), i);
    }
}

namespace {
// Time is up: the lane's power goes off at once (on the clock's alarm
// caller, or the tick should it come first).
void SwitchOffSoldLane(int nLane) { CPowerRelay::GetInstance()->LaneOff(nLane); }
}  // namespace

void CRaceManagerTimeSeller::OnLaneTimeUp(int nLaneMask)
{
    TRACE_ENTER();
    CLaneCountdown* pCountdown = CLaneCountdown::PeekInstance();
    if (!pCountdown) return;
    for (int i = 0; i < 8; ++i)
        if (nLaneMask & (1 << i)) pCountdown->ExpireIfDue(i, [i] { SwitchOffSoldLane(i); });
}

void CRaceManagerTimeSeller::OnTimerTick(IMainWindowSurface* pMain)
{
    if (!g_pEngine) return;
    CLaneCountdown* pCountdown = CLaneCountdown::GetInstance();
    const int nLanes = TrackLaneCount();
    bool bTimeRuns = false;
    for (int i = 0; i < nLanes; ++i) {
        CEngine::structLane& lane = g_pEngine->GetLane(i);
        bTimeRuns = bTimeRuns || pCountdown->GetRemainingSeconds(i) > 0;
        if (pMain) pMain->SetControlText(MainLaneIds(i).nTotal, pCountdown->FormatRemaining(i));
        // The clock's thread switched the lane off as its time ran out; the
        // tick does it only should it come first.
        pCountdown->ExpireIfDue(i, [i] { SwitchOffSoldLane(i); });
        if (pCountdown->IsExpired(i)) {
            // The lane stops counting, once the passings it made in its time
            // (queued while a window held the tick) are taken.
            g_pEngine->TakeQueuedPassings(1u << i);
            pCountdown->TakeExpired(i);
            lane.bCounting = 0;
            lane.nTimeSellerTicks = eClearTicks;
        }
        if (lane.nTimeSellerTicks > 0 && --lane.nTimeSellerTicks == 0) {
            // The finished customer's laps have been shown long enough.
            lane.dStintLaps = 0;
            lane.dLastLap = NO_TIME;
            lane.dBestLap = NO_TIME;
            lane.bDistanceChanged = 1;
            lane.bNewBest = 1;
        }
    }
    // The race setup is held only while sold time runs.
    if (pMain) pMain->SetRaceLocked(bTimeRuns);
}

bool CRaceManagerTimeSeller::IsOutsideLaneTime(int nLane, uint32_t nArrivedAt)
{
    const CLaneCountdown* pCountdown = CLaneCountdown::PeekInstance();
    return pCountdown &&
           (pCountdown->IsBeforeSale(nLane, nArrivedAt) || pCountdown->HasRunOutBefore(nLane, nArrivedAt));
}

bool CRaceManagerTimeSeller::IsLaneInUse(int)
{
    return false;
}

double CRaceManagerTimeSeller::StartRaceClock()
{
    TRACE_ENTER();
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateTimeSeller);
    return CWatch::GetInstance()->Start(0, false, CWatch::eDisplayWallClock, true);
}

int CRaceManagerTimeSeller::GetEntryOnLane(int nLane, int, int)
{
    return nLane;
}

bool CRaceManagerTimeSeller::ResetsToFreePractice() { return true; }
bool CRaceManagerTimeSeller::CountsTrackRecords() { return false; }
bool CRaceManagerTimeSeller::SupportsJumpStartDetection() { return false; }
