// Stint start and end, lane start control: the engine operations that bracket
// a stint, arm the lanes at the start, pause all lanes and speak the placings.
// All run on the GUI thread.
#include "CoreCode/Engine/Engine.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <optional>

void CEngine::StartOfStint()
{
    TRACE_ENTER();
    m_nStintState = 1;
    m_pRaceManager->StartOfStint();
}

int CEngine::EndOfStint()
{
    TRACE_ENTER();
    m_nStintState = 2;
    // The settings the end of a stint changes (the race position, the latest
    // checkpoint) land in one replace of the settings file, after the
    // checkpoint's files.
    std::optional<CIniBatch> batch;
    if (g_pSettings) batch.emplace(g_pSettings->GetIniFile());
    return m_pRaceManager->EndOfStint();
}

void CEngine::StartLanes()
{
    TRACE_ENTER();
    const int nPowerState = CPowerRelay::GetInstance()->GetState();
    if (nPowerState == ePowerTrackCallRace) {
        // The start after a track call during a race is the end of that call.
        TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
        return;
    }
    if (nPowerState != ePowerOff) return;

    m_nStintState = 1;
    m_stintEnd = structStintEnd();
    // No passing is the new stint's until its power comes on: one the window
    // takes up meanwhile (during the start lights) came before its start.
    m_stintStart.Begin();
    m_lapRaceEnd.Clear();
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        structLane& r = m_lanes[i];
        r.nDetectionStamp = r.nPreviousStamp = 0;
        r.dStintLaps = 0;
        r.dDetectionTime = r.dPreviousDetection = 0;
        r.dBestLap = r.dSecondBestLap = r.dReferenceLap = NO_TIME;
        for (double& d : r.dRecentLaps) d = NO_TIME;
        r.lstTexts.clear();
        r.nFinishPlace = 0;
        r.bNewTrackRecord = 0;
        r.dTrackCallTime = r.dRollCredit = 0;
        r.bPassedUnpowered = 0;
    }
    for (int i = 0; i < nLanes; ++i) m_lanes[i].bTimingStarted = m_lanes[i].bTimingStartedBefore = 0;

    // Arm the lanes: through the start lights, except in the practice
    // formats that start at once.
    const int nType = m_nRaceType == eRaceTypeCount ? eRaceTypeFreePractice : m_nRaceType;
    IStartSequence& sequence = StartSequence();
    if (nType != eRaceTypeFreePractice && nType != eRaceTypeTimeSeller && sequence.CanShowLights()) {
        sequence.StartDialogGo(false);
    } else {
        for (int i = 0; i < 8; ++i) m_lanes[i].bCounting = m_pRaceManager->IsLaneInUse(i) ? 1 : 0;
    }

    // The stint starts at its power-on: a passing that reached the program
    // before (in the intermission, during the start lights) is none of its
    // laps, however late the window takes it up. The first lap of every lane
    // is measured from the power-on.
    CWatch* pWatch = CWatch::GetInstance();
    m_stintStart.StartAt(pWatch->GetTime());
    // A stint started while the lap timer is away: its power-on reaches the
    // device only when the lap timer is back, and the device acknowledges it
    // then (a power-on acknowledged later than the last one before now).
    const CChronzet* pLink = CChronzet::PeekInstance();
    m_bStartedWhileAway = pLink && pLink->IsLost();
    m_dPowerOnAckBeforeStart = pLink ? pLink->LastPowerOnAckTime() : 0.0;
    const double t = m_pRaceManager->StartRaceClock();
    const int32_t nStamp = static_cast<int32_t>(pWatch->GetRunningTime());
    for (int i = 0; i < nLanes; ++i) {
        structLane& r = m_lanes[i];
        r.dDetectionTime = r.dPreviousDetection = t;
        r.nDetectionStamp = nStamp;
        r.dLastPassing = t;
        r.dStintRaceTime = -t;
        r.bLapTargetReached = 0;
        r.bLapSeen = 1;
    }
    for (int i = 0; i < nLanes; ++i) m_lanes[i].dStintPoints = 0;
    ArmLapRaceEnd();
}

void CEngine::ArmLapRaceEnd()
{
    const CWatch* pWatch = CWatch::GetInstance();
    const long nStyle = g_pSettings->RaceDurationStyle.Get();
    if (!pWatch->IsRunning() || !pWatch->IsLapBased() || nStyle < 1 || nStyle > 3) return;
    CLapRaceEnd::structArming arming;
    arming.nRun = pWatch->GetRun();
    arming.nStyle = static_cast<int>(nStyle);
    arming.nTarget = nStyle == 3 ? static_cast<int>(g_pSettings->StintTime.Get()) : pWatch->GetLapTarget();
    arming.rule = CurrentLapRule();
    arming.bChallenge = g_pSettings->ChallengeMode.Get();
    arming.bLanesThrough = TakesLanesThrough();
    for (int i = 0; i < CLapRaceEnd::eLanes; ++i) arming.lanes[i] = LapCountOf(i);
    m_lapRaceEnd.Arm(arming);
}

bool CEngine::PauseLanes()
{
    TRACE_ENTER();
    // The stint's run of the clock ends first, whether or not the power is
    // still on (the clock's worker may have switched it off already): its
    // penalties end with it, and a release still waiting for its beeps
    // neither powers a lane nor counts.
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->EndRun();
    for (int i = 0; i < 8; ++i) m_lanes[i].bStopAndGo = 0;
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    const int nPowerState = pRelay->GetState();
    if (nPowerState != ePowerRacing && nPowerState != ePowerTrackCallIdle && nPowerState != ePowerTrackCallRace)
        return false;
    const double x = pRelay->PowerOff(0xFF, ePowerOff);
    // The clock stops without switching off again the power it switched on:
    // the history tells of this one power-off.
    pWatch->StopAfterPowerOff();
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        structLane& r = m_lanes[i];
        // Now how long before the power-off the car last passed (negative).
        if (r.bLapSeen) r.dLastPassing -= x;
        r.bLapSeen = 0;
    }
    return true;
}

structStintEnd CEngine::StintEndAt(uint32_t nEndAt)
{
    structStintEnd end;
    end.bKnown = true;
    end.nAt = nEndAt;
    // The power-off that ended the race time was sent as it ran out or after
    // (by the clock's worker, or by the window that came first); one sent
    // before belongs to an earlier moment, and its device time is not this
    // end's.
    uint32_t nSentAt = 0;
    uint32_t nAckAt = 0;
    double dTime = 0;
    const CPowerRelay* pRelay = CPowerRelay::PeekInstance();
    if (pRelay && pRelay->GetLastPowerOff(nSentAt, dTime, &nAckAt) && static_cast<int32_t>(nSentAt - nEndAt) >= 0) {
        end.dDeviceTime = dTime;
        end.nDeviceTimeAt = nAckAt;
    }
    return end;
}

structStintEnd CEngine::GetStintEnd() const
{
    if (m_stintEnd.bKnown) return m_stintEnd;
    if (m_nRaceState != eRaceStateRacing) return structStintEnd();
    // A race by laps ended by its winning passing.
    structStintEnd lapEnd;
    if (m_lapRaceEnd.GetEnd(lapEnd)) return lapEnd;
    const CWatch* pWatch = CWatch::PeekInstance();
    const uint32_t nEndAt = pWatch ? pWatch->GetRaceTimeEnd() : static_cast<uint32_t>(CWatch::eUnset);
    if (nEndAt == CWatch::eUnset) return structStintEnd();
    return StintEndAt(nEndAt);
}

double CEngine::TakeUpStintEnd(uint32_t nEndAt)
{
    TRACE_ENTER();
    // A race by laps ends at its winning passing, when a passing ended it
    // (not a lap the director added by hand later).
    structStintEnd lapEnd;
    if (m_lapRaceEnd.GetEnd(lapEnd) && static_cast<int32_t>(lapEnd.nAt - nEndAt) <= 0) {
        m_stintEnd = lapEnd;
        nEndAt = lapEnd.nAt;
    } else {
        m_stintEnd = StintEndAt(nEndAt);
    }
    m_lapRaceEnd.Disarm();
    const int32_t nSince = static_cast<int32_t>(CWatch::GetInstance()->GetTime() - nEndAt);
    return std::max(0.0, RUN_OUT_SECONDS - std::max(0, nSince) / 1000.0);
}

bool CEngine::RunOutBoundAhead(uint32_t nNow) const
{
    const structStintEnd end = GetStintEnd();
    return end.bKnown && static_cast<int32_t>(nNow - end.RunOutOverAt()) < 0;
}

bool CEngine::PassingsMayBeOnTheirWay() const
{
    CChronzet* pLink = CChronzet::PeekInstance();
    return pLink && pLink->MayHoldUnqueuedReports();
}

void CEngine::TakeQueuedPassings(unsigned nLaneMask)
{
    TRACE_ENTER();
    CChronzet* pLink = CChronzet::PeekInstance();
    if (!pLink) return;
    // Bounded: a lap timer that keeps sending never holds the window here.
    const int kMostPerLane = 1000;
    for (int nLane = 0; nLane < 8; ++nLane) {
        if (!(nLaneMask & (1u << nLane))) continue;
        int n = 0;
        while (n < kMostPerLane && TakePassing(*pLink, nLane)) ++n;
    }
}

void CEngine::AnnouncePlacings()
{
    TRACE_ENTER();
    if (!g_pSettings->AnnounceWinner.Get()) return;
    const bool bLaps = m_pRaceManager->IsResultInLaps();
    const int nLanes = TrackLaneCount();
    float values[8] = {};
    bool bRemaining[8] = {};
    for (int i = 0; i < nLanes; ++i) {
        values[i] = static_cast<float>(bLaps ? m_lanes[i].dDistance : m_lanes[i].dStintRaceTime);
        bRemaining[i] = values[i] > 0.0f;
    }
    static const char* const kPlaces[4] = {"Winner.wav", "Second.wav", "Third.wav", "Fourth.wav"};
    for (const char* pszPlace : kPlaces) {
        // The best remaining lane: most distance or least time; the lower lane on a tie.
        int nBest = -1;
        for (int i = 0; i < nLanes; ++i) {
            if (!bRemaining[i]) continue;
            if (nBest < 0 || (bLaps ? values[i] > values[nBest] : values[i] < values[nBest])) nBest = i;
        }
        if (nBest < 0) continue;
        bRemaining[nBest] = false;
        AnnouncerQueue().Add(pszPlace);
        if (g_pSettings->AnnounceNames.Get())
            AnnouncerQueue().AddSpeech(CEntryList::GetInstance()->GetDriver(m_lanes[nBest].nPreviousEntry));
        else
            LapServices().AnnounceLane(nBest);
    }
}
