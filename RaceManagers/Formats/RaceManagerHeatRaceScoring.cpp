// The heat race at the end of a stint: results, history, best laps,
// statistics, the carry into the next round, placings, the move to the next
// stint and the checkpoint; the end-of-stint sounds, the scoreboard value,
// statistics records of linked copies and the release after a jump start.
#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"

#include <algorithm>

namespace {

// The value as the link's points conversion turns it, when it does.
double Converted(double dValue, bool bConvert)
{
    return bConvert ? CUtil::ApplyResultFactor(dValue) : dValue;
}
}  // namespace

int CRaceManagerHeatRace::EndOfStint()
{
    return FinishStint(false);
}

int CRaceManagerHeatRace::FinishStint(bool bRerun)
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return 0;
    CProgramSettings& settings = *g_pSettings;
    CEntryList* pEntries = CEntryList::GetInstance();

    // 1. Statistics.
    AddStintStatistics();

    // 2. Each driven lane's result, history event, time raced and best lap.
    const int nLanes = TrackLaneCount();
    const int nRound = static_cast<int>(settings.Round.Get());
    const long nStyle = settings.RaceDurationStyle.Get();
    {
        CEntryList::CWriteBatch batch(*pEntries);
        for (int k = 0; k < nLanes; ++k) {
            const CEngine::structLane& r = pEngine->m_lanes[k];
            const int t = r.nEntry;
            if (t < 0 || t >= pEntries->GetCount()) continue;
            const std::string strDriver = pEntries->GetDriver(t);
            std::string strEvent;
            if (nStyle == 3 && UsesPoints()) {
                pEntries->SetRaceResultDecimal(t, r.dPoints, nRound);
                strEvent = CUtil::FormatC("End Result=%1.2f %s", r.dPoints, strDriver.c_str());
            } else if (nStyle == 3) {
                pEntries->SetRaceResultTime(t, r.dTotalRaceTime, nRound);
                strEvent = CUtil::FormatC("End Result=%1.3f %s", r.dTotalRaceTime, strDriver.c_str());
            } else {
                pEntries->SetRaceResultValue(t, r.dDistance, nRound);
                strEvent = CUtil::FormatC("End Result=%s %s", CUtil::FormatLaps(r.dDistance, false).c_str(),
                                          strDriver.c_str());
            }
            HistoryLog().WriteEvent(strEvent, 0.0);
            pEntries->SetTimeRacedNumber(t, r.nTimeRaced + static_cast<int>(settings.StintTime.Get()));
            // A stored "---" (a stint without a timed lap) is no best time.
            if (pEntries->GetBestTime(t).empty() || static_cast<float>(pEntries->GetBestTimeValue(t)) > r.dBestLap) {
                pEntries->SetBestTime(t, CUtil::FormatLapTime(r.dBestLap));
                pEntries->SetBestLane(t, settings.PreferNumbers.Get() ? std::to_string(k + 1)
                                                                      : CLaneColours::GetInstance()->GetColourLabel(k));
            }
        }
    }
    // 3. Who drove stays in nPreviousEntry.
    for (int k = 0; k < nLanes; ++k) {
        pEngine->m_lanes[k].nEntry = -1;
        pEngine->m_lanes[k].nCarId = -1;
    }

    // 4. Where rounds accumulate, the round's result leads into the next.
    if (IsLastStintOfRound() && GetNumberOfRounds() > 1 && AccumulatesRounds() && !RanksByBestLapTime() &&
        nStyle != 3 && HasResultsPerRound()) {
        CEntryList::CWriteBatch batch(*pEntries);
        const int nCount = pEntries->GetCount();
        for (int i = 0; i < nCount; ++i) pEntries->SetOffsetLaps(i, pEntries->GetRaceResult(i, nRound));
    }

    // 5. Placings at the end of a heat (stint by stint: of the round).
    const bool bStintByStint = settings.StintBeforeHeat.Get();
    if (!bRerun && (bStintByStint ? IsLastStintOfRound() : settings.Stint.Get() == GetNumberOfStints(-1)))
        pEngine->AnnouncePlacings();

    // 6.-7. The next stint; a heat passed over in stint-by-stint order ends
    // at once, with no lane occupied.
    AdvanceRacePosition();
    if (!m_bRaceOver && bStintByStint && settings.Stint.Get() > GetNumberOfStints(-1)) return FinishStint(true);

    // 8.-9.
    CCheckPoint::GetInstance()->Save();
    return m_bRaceOver ? 1 : 0;
}

void CRaceManagerHeatRace::AddStintStatistics()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    CEntryList* pEntries = CEntryList::GetInstance();
    CStatistics* pStatistics = CStatistics::GetInstance();
    const bool bFinishTime = EveryLaneDrivesTheLaps();
    const bool bConvert = CLinkRole::GetInstance()->IsConvertToPoints();
    const int nHeat = static_cast<int>(g_pSettings->Heat.Get());
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) {
        const CEngine::structLane& r = pEngine->m_lanes[k];
        const int e = r.nEntry;
        if (e < 0 || e >= pEntries->GetCount()) continue;
        const double d1 = bFinishTime ? r.dStintRaceTime : Converted(r.dStintLaps, bConvert);
        const double d2 = bFinishTime ? r.dTotalRaceTime : Converted(r.dHeatLaps, bConvert);
        pStatistics->AddResult(pEntries->GetDriver(e), pEntries->GetComment(e), k, nHeat, static_cast<float>(d1),
                               static_cast<float>(d2), static_cast<float>(r.dCarriedDistance),
                               static_cast<float>(r.dBestLap), pEntries->GetQualResult(e, 0), r.bNewTrackRecord);
    }
}

void CRaceManagerHeatRace::AddStatisticsRecord(const std::string& strText1, const std::string& strText2,
                                               float fHeatPoints, float fTotalPoints, int nLane, int nHeat, int n5,
                                               float fBestLap, const std::string& strText3, int n7)
{
    TRACE_ENTER();
    // A record from a linked copy: its lane is checked before it is stored.
    if (nLane < 1 || nLane > 8) {
        TraceLine(CUtil::FormatC("Statistics record of a linked copy dropped: lane %d", nLane));
        return;
    }
    CStatistics::GetInstance()->AddResult(strText1, strText2, nLane - 1, nHeat, fHeatPoints, fTotalPoints,
                                          static_cast<float>(n5), fBestLap, strText3, static_cast<uint8_t>(n7));
}

void CRaceManagerHeatRace::AnnounceEndOfStint()
{
    TRACE_ENTER();
    const bool bLast = g_pSettings->StintBeforeHeat.Get() ? IsLastStintOfRound()
                                                          : g_pSettings->Stint.Get() == GetNumberOfStints(-1);
    const bool bChallenge = g_pSettings->ChallengeMode.Get();
    const bool bDriveHome = g_pSettings->DriveHome.Get();
    IAnnouncerQueue& announcer = AnnouncerQueue();
    if (bLast) {
        announcer.Add("EndRace.wav");
        if (bChallenge) announcer.Add(bDriveHome ? "DriveToEnd.wav" : "ReturnToStart.wav");
    } else if (!bChallenge) {
        announcer.Add("EndStint.wav");
    } else if (bDriveHome) {
        announcer.Add("DriveToStart.wav");
    } else {
        announcer.Add("EndStint.wav");
        announcer.Add("ReturnToStart.wav");
    }
}

bool CRaceManagerHeatRace::FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord)
{
    if (!pRecord || !g_pEngine) return true;
    const int nLane = pRecord->nLane;
    if (nLane < 1 || nLane > 8) return true;
    const CEngine::structLane& r = g_pEngine->m_lanes[nLane - 1];
    const bool bPrediction = g_pSettings->Prediction.Get();
    // The prediction of the record's driver: worked out on the lane while he
    // drives it; once the stint has ended and the lane waits for the next
    // driver (a zone correction's record), his stored one, so that the next
    // driver's is not overwritten with it.
    auto Prediction = [&]() {
        CPrediction* pPrediction = CPrediction::GetInstance();
        if (nEntry >= 0 && r.nEntry != nEntry) return pPrediction->GetPrediction(nEntry);
        return pPrediction->CalcDynamic(nLane - 1, false);
    };
    if (EveryLaneDrivesTheLaps()) {
        if (UsesPoints())
            pRecord->dScore = r.dPoints;
        else if (bPrediction)
            pRecord->dScore = Prediction();
        else
            pRecord->dScore = r.dTotalRaceTime;
        return true;
    }
    // The record's total laps already hold the distance with the offset laps.
    const double dValue = bPrediction ? Prediction() : pRecord->dTotalLaps;
    pRecord->dScore = dValue;
    if (CLinkRole::GetInstance()->IsConvertToPoints()) {
        pRecord->dScore = CUtil::ApplyResultFactor(dValue);
        pRecord->dHeatPoints = CUtil::ApplyResultFactor(pRecord->dLaps);
        pRecord->dTotalPoints = CUtil::ApplyResultFactor(pRecord->dTotalLaps);
    }
    // Results per heat: the rows sort by heat first.
    if (!HasResultsPerRound()) pRecord->dScore += (pRecord->nStartHeat % 100) * 100000.0;
    return true;
}

// On the race clock's alarm caller: only the lane flags, the announcer's queue and
// the relays, which lock themselves; no setting is read here.
void CRaceManagerHeatRace::OnPreEndAlarm()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine || m_nArmedStartSound.load() != 5) return;
    bool bAny = false;
    for (int k = 0; k < 8; ++k) bAny = bAny || pEngine->m_lanes[k].bHitSeen;
    if (!bAny) return;
    // As a stop-and-go release: refused when the stint ended during the beeps.
    CWatch* pWatch = CWatch::GetInstance();
    const uint32_t nRun = pWatch->GetAlarmRun();
    AnnouncerQueue().Add("..\\Common\\StartBeep.wav");
    AnnouncerQueue().Add("..\\Common\\StartBeepGo.wav");
    LapServices().WaitAnnouncerIdle();
    pWatch->DoWhileRunGoesOn(nRun, [pEngine] {
        for (int k = 0; k < 8; ++k) {
            CEngine::structLane& r = pEngine->m_lanes[k];
            if (!r.bHitSeen) continue;
            r.bHitSeen = 0;
            r.bCounting = 1;
            r.bStopAndGo = 0;
            LapServices().LaneOn(k, true);
        }
    });
}
