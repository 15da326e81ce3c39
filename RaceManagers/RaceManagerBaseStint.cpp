// The default start of a stint and of the race clock, for formats without
// heats of their own.
#include "RaceManagers/RaceManagerBase.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"

#include <algorithm>

// Does nothing without an engine. It copies stint, heat and round from the settings into the
// engine. It then stores each track lane's entry as its previous entry and zeroes the lane's
// distance, lap, point and time counters. Lanes whose entry is not -1 also have that entry's best
// time and best lane cleared.
void CRaceManagerBase::StartOfStint()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    pEngine->SetStint(static_cast<int>(g_pSettings->Stint.Get()));
    pEngine->SetHeat(static_cast<int>(g_pSettings->Heat.Get()));
    pEngine->SetRound(static_cast<int>(g_pSettings->Round.Get()));
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) pEngine->m_lanes[i].nPreviousEntry = pEngine->m_lanes[i].nEntry;
    for (int i = 0; i < nLanes; ++i) {
        structLane& r = pEngine->m_lanes[i];
        r.dCarriedDistance = r.dOffsetPoints = r.dDistance = r.dHeatLaps = r.dPoints = r.dStintPoints = 0;
        r.nTimeRaced = 0;
        if (r.nEntry != -1) {
            CEntryList::GetInstance()->SetBestTime(r.nEntry, std::string());
            CEntryList::GetInstance()->SetBestLane(r.nEntry, std::string());
        }
    }
}

// Starts the watch according to RaceDurationStyle, sets the engine to racing when there is one,
// and returns what Start returns. Only races by time get the warning, and only when
// Key10SecWarning is set.
double CRaceManagerBase::StartRaceClock()
{
    TRACE_ENTER();
    CWatch* pWatch = CWatch::GetInstance();
    const long nStintTime = g_pSettings->StintTime.Get();
    double dResult;
    switch (g_pSettings->RaceDurationStyle.Get()) {
    case 0:  // by time
        dResult = pWatch->Start(static_cast<double>(nStintTime), false, CWatch::eDisplayRemaining, true);
        if (g_pSettings->Key10SecWarning.Get()) pWatch->SetWarnings(static_cast<int>(nStintTime), true, false);
        break;
    case 1:  // laps in total: the target grows with each stint
        // With laps in total, the target is StintTime times the stint number: for example, 50 with
        // stint 3 gives 150.
        dResult = pWatch->Start(static_cast<double>(nStintTime) * static_cast<double>(g_pSettings->Stint.Get()), true,
                                CWatch::eDisplayElapsed, true);
        break;
    default:  // 2 laps, 3 every lane drives the laps
        dResult = pWatch->Start(static_cast<double>(nStintTime), true, CWatch::eDisplayElapsed, true);
        break;
    }
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateRacing);
    return dResult;
}
