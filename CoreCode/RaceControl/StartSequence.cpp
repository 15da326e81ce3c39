#include "CoreCode/RaceControl/StartSequence.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "RaceManagers/RaceManagerBase.h"

void CNoLightsStartSequence::ArmLanes()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    CRaceManagerBase* pManager = pEngine->GetRaceManager();
    for (int i = 0; i < 8; ++i) {
        structLane& r = pEngine->m_lanes[i];
        r.bHitSeen = 0;
        r.bSkipNextHit = 0;
        r.bCounting = pManager && pManager->IsLaneInUse(i) ? 1 : 0;
    }
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->bCountLaps = 1;
}

void CNoLightsStartSequence::ClearStartFlags()
{
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    for (int i = 0; i < 8; ++i) {
        structLane& r = pEngine->m_lanes[i];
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
    if (!g_pEngine) return;
    if (!bResume) ClearStartFlags();
    ArmLanes();
}
