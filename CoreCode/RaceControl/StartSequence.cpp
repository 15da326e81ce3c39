/*
 * Arms or clears the running race's eight lane flags directly and switches lap counting on the
 * CChronzet instance when one exists. StartDialogGo clears the flags only for a new start, then
 * arms the lanes, and does nothing without a running race.
 */
#include "CoreCode/RaceControl/StartSequence.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/RaceFormat.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Singletons/Chronzet.h"

void CNoLightsStartSequence::ArmLanes()
{
    TRACE_ENTER();
    IRaceState* pRace = RunningRace();
    if (!pRace) return;
    IRaceFormat* pFormat = pRace->CurrentFormat();
    for (int i = 0; i < 8; ++i) {
        structLane& r = pRace->GetLane(i);
        r.bHitSeen = 0;
        r.bSkipNextHit = 0;
        // A lane counts only when a format exists and reports that lane in use; with no format,
        // every lane stays off.
        r.bCounting = pFormat && pFormat->IsLaneInUse(i) ? 1 : 0;
    }
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->bCountLaps = 1;
}

void CNoLightsStartSequence::ClearStartFlags()
{
    IRaceState* pRace = RunningRace();
    if (!pRace) return;
    for (int i = 0; i < 8; ++i) {
        structLane& r = pRace->GetLane(i);
        r.bHitSeen = 0;
        r.bSkipNextHit = 0;
        r.bCounting = 0;
        r.bStopAndGo = 0;
    }
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->bCountLaps = 0;
}

void CNoLightsStartSequence::StartDialogGo(bool bResume)
{
    TRACE_ENTER();
    if (!RunningRace()) return;
    if (!bResume) ClearStartFlags();
    ArmLanes();
}
