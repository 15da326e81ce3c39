// The heat race around a stint: what it prepares as a stint starts, what it
// decides once a stint is over, and how round, heat and stint move on.
#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

namespace {
// Race-clock and race-state fields while the cars drive home.
constexpr COLORREF kDriveHomeColour = 0x95FFFF;

double Single(double d)
{
    return static_cast<double>(static_cast<float>(d));
}
}  // namespace

void CRaceManagerHeatRace::StartOfStint()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    CProgramSettings& settings = *g_pSettings;

    // 1. The scoreboard starts afresh: the rows of the round the engine
    // last raced, when that differs, and those of the current round.
    if (pEngine->m_pScoreboard) {
        const long nRound = settings.Round.Get();
        if (pEngine->GetRound() != nRound) {
            settings.Round.Set(pEngine->GetRound());
            Scoreboard().InitScoreBoard();
            settings.Round.Set(nRound);
        }
        Scoreboard().InitScoreBoard();
    }

    // 2.-4. The engine's copies, who drove before, a race not over.
    const long nStint = settings.Stint.Get(), nHeat = settings.Heat.Get(), nRound = settings.Round.Get();
    pEngine->SetStint(static_cast<int>(nStint));
    pEngine->SetHeat(static_cast<int>(nHeat));
    pEngine->SetRound(static_cast<int>(nRound));
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) pEngine->m_lanes[k].nPreviousEntry = pEngine->m_lanes[k].nEntry;
    m_bRaceOver = false;

    CEntryList* pEntries = CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(*pEntries);
    // 5. The first stint of a round.
    if (nStint == 1 && nHeat == 1) {
        const int nCount = pEntries->GetCount();
        for (int i = 0; i < nCount; ++i) pEntries->SetTimeRaced(i, std::string());
        CStatistics::GetInstance()->Clear();
        pEngine->IncrementRaceNumber();
        pEngine->bRecordThisHeat = 0;
        settings.RaceInProgress.Set(true);
        if (nRound == 1) {
            CPrediction::GetInstance()->Reset();
            // A new race: a resume never goes back to the race before.
            CCheckPoint::GetInstance()->SetAsidePreviousRace();
        }
    }

    // 6. Each lane's driver and where he stands in this round.
    for (int k = 0; k < nLanes; ++k) PrepareLane(k);

    // 7. A car that jumps the start loses its power until the pre-end alarm
    // releases it, JumpStartPenalty - 1 seconds (at least one) after the start.
    const int nStartSound = static_cast<int>(settings.StartSound.Get());
    m_nArmedStartSound.store(nStartSound);
    if (nStartSound == 5) {
        const long nPenalty = std::max<long>(1, settings.JumpStartPenalty.Get() - 1);
        CWatch::GetInstance()->SetPreEndAlarmAtRaceTime(static_cast<uint32_t>(std::min(nPenalty, 3600L)) * 1000u);
    }
}

void CRaceManagerHeatRace::PrepareLane(int nLane)
{
    CEngine& engine = *g_pEngine;
    CEntryList* pEntries = CEntryList::GetInstance();
    CEngine::structLane& r = engine.m_lanes[nLane];
    const int e = engine.GetEntryOnLane(nLane);
    r.nEntry = e;
    r.nCarId = engine.GetCarNumber(e);
    if (e == -1) {
        r.dCarriedDistance = r.dOffsetPoints = r.dDistance = r.dHeatLaps = r.dPoints = r.dTotalRaceTime = 0;
        r.dStintPoints = 0;
        r.nTimeRaced = 0;
        return;
    }
    r.dCarriedDistance = Single(CUtil::ConvertCsTimeToNumber(pEntries->GetOffsetLaps(e)));
    r.dOffsetPoints = Single(CUtil::ConvertCsTimeToNumber(pEntries->GetOffsetPoints(e)));
    const long nRound = g_pSettings->Round.Get();
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    if (pEntries->GetTimeRaced(e).empty()) {
        // Not driven yet in this round.
        r.dDistance = r.dCarriedDistance;
        r.dHeatLaps = r.dStintLaps = r.dTotalRaceTime = r.dTrackCallTime = 0;
        r.nTimeRaced = 0;
        r.dPoints = r.dStintPoints = 0;
        if (nRound == 1) {
            pEntries->SetBestTime(e, std::string());
            pEntries->SetBestLane(e, std::string());
        }
    } else if (EveryLaneDrivesTheLaps()) {
        const int nTimeRaced = pEntries->GetTimeRacedValue(e);
        r.dDistance = nTimeRaced;
        r.dHeatLaps = pMath->Subtract(r.dDistance, r.dCarriedDistance);
        r.nTimeRaced = nTimeRaced;
        const double dResult = CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(e, static_cast<int>(nRound)));
        if (UsesPoints())
            r.dPoints = dResult;
        else
            r.dTotalRaceTime = dResult;
    } else {
        r.dDistance = Single(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(e, static_cast<int>(nRound))));
        r.dHeatLaps = pMath->Subtract(r.dDistance, r.dCarriedDistance);
        r.nTimeRaced = pEntries->GetTimeRacedValue(e);
    }
}

void CRaceManagerHeatRace::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    CProgramSettings& settings = *g_pSettings;

    // 1. Zone correction where a lane's result may now be corrected.
    bool bZone = false;
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) bZone = NeedsZoneCorrection(k) || bZone;
    if (pMain) pMain->EnableZoneCorrection(bZone);

    // 2. In challenge mode the cars may drive home first.
    if (pEngine->GetRaceState() == eRaceStateStintEnded) {
        const int nButtons = settings.ChallengeMode.Get() && settings.DriveHome.Get()
                                 ? IMainWindowSurface::eControlDisabled
                                 : IMainWindowSurface::eControlEnabled;
        if (nButtons == IMainWindowSurface::eControlDisabled) {
            pEngine->SetRaceState(eRaceStateLineUp);
            if (pMain) {
                pMain->SetTextColour(IDC_RACE_CLOCK, kDriveHomeColour);
                pMain->SetTextColour(IDC_RACE_STATE, kDriveHomeColour);
            }
        }
        if (pMain) {
            pMain->SetControlState(IDC_WARMUP, nButtons);
            pMain->SetControlState(IDC_WARMUP_SOUND, nButtons);
        }
        if (pEngine->GetRaceState() == eRaceStateLineUp) {
            LapServices().WaitAnnouncerIdle();
            CDriveHome::GetInstance()->Begin();
            return;
        }
    }
    // 3. The drive home is over.
    if (pEngine->GetRaceState() == eRaceStateLineUp) CDriveHome::GetInstance()->End();

    // 4.-6. No intermission, intermission, or the director starts the next heat.
    if (settings.Intermission.Get() == 0) {
        pEngine->SetRaceState(eRaceStateNone);
        CWatch::GetInstance()->StopKeepingDisplay();
        return;
    }
    // The stint that ended, as the engine keeps it: after a drive home the
    // end of the stint has already moved the settings on.
    bool bStopped;
    int nState = eRaceStateIntermission;
    if (settings.StintBeforeHeat.Get()) {
        bStopped = IsLastStintOfRound(pEngine->GetStint(), pEngine->GetHeat());
    } else if (pEngine->GetStint() == GetNumberOfStints(pEngine->GetHeat())) {
        bStopped = true;
        if (pEngine->GetHeat() != GetNumberOfHeats()) nState = eRaceStateManual;
    } else {
        bStopped = false;
    }
    pEngine->SetRaceState(nState);
    if (bStopped)
        CWatch::GetInstance()->StopKeepingDisplay();
    else
        StartIntermissionClock();
}

void CRaceManagerHeatRace::StartIntermissionClock()
{
    const long nSeconds = g_pSettings->Intermission.Get();
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(static_cast<double>(nSeconds), false, CWatch::eDisplayRemaining, false);
    if (g_pSettings->Key10SecWarningIntermission.Get()) pWatch->SetWarnings(static_cast<int>(nSeconds), true, true);
}

bool CRaceManagerHeatRace::IsLastStintOfRound()
{
    return IsLastStintOfRound(g_pSettings->Stint.Get(), g_pSettings->Heat.Get());
}

bool CRaceManagerHeatRace::IsLastStintOfRound(long nStint, long nHeat)
{
    const int nHeats = GetNumberOfHeats();
    if (g_pSettings->StintBeforeHeat.Get()) {
        // Stint by stint: the most stints of any heat, in the last heat.
        long nLast = 0;
        for (int i = 1; i <= nHeats; ++i) nLast = std::max(nLast, GetNumberOfStints(i) * 1000L + nHeats);
        return nStint * 1000 + nHeat == nLast;
    }
    if (nHeat > nHeats) return true;
    if (nHeat != nHeats) return false;
    return nStint >= GetNumberOfStints(static_cast<int>(nHeat));
}

bool CRaceManagerHeatRace::IsEndOfPass()
{
    if (g_pSettings->StintBeforeHeat.Get()) return g_pSettings->Heat.Get() == GetNumberOfHeats();
    return g_pSettings->Stint.Get() == GetNumberOfStints(-1);
}

void CRaceManagerHeatRace::AdvanceRacePosition()
{
    TRACE_ENTER();
    CProgramSettings& settings = *g_pSettings;
    const bool bStintByStint = settings.StintBeforeHeat.Get();
    const bool bEndOfPass = IsEndOfPass();
    const bool bEndOfRound = bEndOfPass && IsLastStintOfRound();
    CIniBatch batch(settings.GetIniFile());
    if (!bEndOfPass) {
        if (bStintByStint)
            settings.Heat.Set(settings.Heat.Get() + 1);
        else
            settings.Stint.Set(settings.Stint.Get() + 1);
    } else if (bEndOfRound) {
        if (settings.Round.Get() < GetNumberOfRounds()) {
            settings.Heat.Set(1);
            settings.Stint.Set(1);
            settings.Round.Set(settings.Round.Get() + 1);
            batch.Commit();
            UserPrompt().ShowMessageWindow(CDictionary::GetInstance()->Get(146));
        } else {
            m_bRaceOver = true;
            settings.RaceInProgress.Set(false);
        }
    } else if (bStintByStint) {
        settings.Heat.Set(1);
        settings.Stint.Set(settings.Stint.Get() + 1);
    } else {
        settings.Stint.Set(1);
        settings.Heat.Set(settings.Heat.Get() + 1);
    }
}
