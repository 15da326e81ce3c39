// Lap processing on the engine's lane records: detections popped from the
// lap-timer link become laps, best laps, reference laps, distances,
// positions, lap targets, sounds, history lines and track records.
#include "CoreCode/Engine/Engine.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cmath>

namespace {
// Points of a place get this factor for a full set of stints (1.01 in single precision).
constexpr double FULL_STINTS_FACTOR = static_cast<double>(1.01f);

// The race clock's alarm calls, routed to the engine's current race format.
// The format stays alive for the length of a call even when the GUI thread
// replaces it meanwhile.
class CRaceManagerAlarmForwarder : public IRaceManagerAlarms
{
public:
    void OnPreEndAlarm() override
    {
        if (auto p = Current()) p->OnPreEndAlarm();
    }
    void OnStopAndGoExpired(int nLaneMask) override
    {
        if (auto p = Current()) p->OnStopAndGoExpired(nLaneMask);
    }
    void OnTrackCallAlarm() override
    {
        if (auto p = Current()) p->OnTrackCallAlarm();
    }
    void OnLaneTimeUp(int nLaneMask) override
    {
        if (auto p = Current()) p->OnLaneTimeUp(nLaneMask);
    }

private:
    static std::shared_ptr<CRaceManagerBase> Current()
    {
        CEngine* pEngine = g_pEngine;
        return pEngine ? pEngine->GetRaceManagerShared() : nullptr;
    }
};
}  // namespace

std::shared_ptr<CRaceManagerBase> CEngine::GetRaceManagerShared()
{
    std::lock_guard<std::mutex> guard(m_managerLock);
    return m_pRaceManager;
}

IRaceFormat* CEngine::CurrentFormat() { return m_pRaceManager.get(); }

std::shared_ptr<IRaceFormat> CEngine::CurrentFormatShared() { return GetRaceManagerShared(); }

void CEngine::ConnectRaceManagerAlarms(bool bConnect)
{
    static CRaceManagerAlarmForwarder s_forwarder;
    CRaceManagerAlarmsSeam::Install(bConnect ? &s_forwarder : nullptr);
}

void CEngine::SetLapWaker(std::function<void()> fnWaker)
{
    std::lock_guard<std::mutex> lock(m_lapWakerLock);
    m_fnLapWaker = std::move(fnWaker);
    m_bLapWakePending.store(false);
}

void CEngine::OnLaneHitQueued()
{
    // One wake at a time: the GUI thread takes it before it polls, so a
    // passing queued meanwhile asks for the next.
    if (m_bLapWakePending.exchange(true)) return;
    std::lock_guard<std::mutex> lock(m_lapWakerLock);
    if (m_fnLapWaker) m_fnLapWaker();
}

bool CEngine::LaneHitsQueued()
{
    CChronzet* pLink = CChronzet::PeekInstance();
    return pLink && pLink->HasQueuedHits();
}

void CEngine::OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick)
{
    if (nLane < 0 || nLane >= 8) return;
    const CPowerRelay* pRelay = CPowerRelay::PeekInstance();
    const bool bRacingPower = pRelay && pRelay->GetState() == ePowerRacing;
    m_lapRaceEnd.OnPassingQueued(nLane, nSeq, dTime, nTick, m_lanes[nLane].bCounting != 0, bRacingPower);
}

CLapRaceEnd::structLaneCount CEngine::LapCountOf(int nLane) const
{
    const structLane& r = m_lanes[nLane];
    CLapRaceEnd::structLaneCount count;
    count.nTakenSeq = r.nDetectionSeq;
    count.dTakenTime = r.dDetectionTime;
    count.nTakenTick = r.nDetectionTick;
    count.dStintLaps = r.dStintLaps;
    count.dHeatLaps = r.dHeatLaps;
    count.dPrevious = r.dPreviousDetection;
    count.dRollCredit = r.dRollCredit;
    count.bThrough = r.nFinishPlace != 0;
    count.bMustFinish = nLane < TrackLaneCount() && r.nEntry != -1;
    return count;
}

structLapRule CEngine::CurrentLapRule() const
{
    structLapRule rule;
    rule.dMinLapTime = g_pSettings->MinLapTime.Get();
    rule.bRollTime = !g_pSettings->DoNotUseRollTime.Get();
    rule.bNoMinimum = m_nRaceType == eRaceTypeQualifying || m_nRaceType == eRaceTypeQ1Q2Q3;
    return rule;
}

bool CEngine::TakesLanesThrough() const
{
    return (m_pRaceManager->IsHeatRace() || m_nRaceType == eRaceTypeTimeTrial ||
            m_nRaceType == eRaceTypeHighScoreList) &&
           EveryLaneDrivesTheLaps();
}

bool CEngine::TakePassing(CChronzet& link, int nLane)
{
    if (!link.PopLaneEvent(nLane)) return false;
    ProcessLap(nLane);
    m_lapRaceEnd.Tell(nLane, LapCountOf(nLane), true);
    return true;
}

void CEngine::PollLanes()
{
    CChronzet* pLink = CChronzet::PeekInstance();
    if (!pLink) return;
    // What changed a lane's count without a passing (a lap added by hand, a
    // track call's roll credit) reaches the end of a race by laps first.
    for (int nLane = 0; nLane < 8; ++nLane) m_lapRaceEnd.Tell(nLane, LapCountOf(nLane), false);
    if (pLink->PopLaneEvent(eTrackCallChannel)) {
        const structLane& call = m_lanes[eTrackCallChannel];
        ILapServices& services = LapServices();
        if (g_pSettings->RemoteTrackCallMode.Get() != 2) {
            if (call.cKind == 'A') services.TrackCallStart(0);
            else if (call.cKind == 'D') services.TrackCallEnd(0);
        } else if (call.dDetectionOwnClock > 0.5) {  // the device's own clock: not at its start
            if (services.IsTrackCallActive()) services.TrackCallEnd(0);
            else services.TrackCallStart(0);
        }
    }
    for (int nLane = 0; nLane < 8; ++nLane) TakePassing(*pLink, nLane);
}

unsigned char CEngine::ProcessLap(int nLane)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    structLane& r = m_lanes[nLane];
    // 1. A lane outside the stint is not counted, nor a passing whose own
    // time lies before the stint's start, past the run-out after the stint's
    // race time, or outside the lane's own time (a sold lane), however late
    // it is taken up.
    if (!r.bCounting) return r.bTimingStarted;
    if (m_stintStart.IsBefore(r.nDetectionTick)) return r.bTimingStarted;
    if (GetStintEnd().IsPastRunOut(r.dDetectionTime, r.nDetectionTick)) return r.bTimingStarted;
    if (m_pRaceManager->IsOutsideLaneTime(nLane, r.nDetectionTick)) return r.bTimingStarted;
    ILapServices& services = LapServices();
    IAnnouncerQueue& announcer = AnnouncerQueue();
    const unsigned char nBit = static_cast<unsigned char>(1u << nLane);

    // 2. The lap. A stint started while the lap timer was away has its start
    // on no device clock: each lane's first lap is timed from the power-on
    // the device acknowledged on its return, never from before the lanes had
    // power.
    if (m_bStartedWhileAway && r.dStintLaps == 0 && r.dPreviousDetection <= 0) {
        const CChronzet* pLink = CChronzet::PeekInstance();
        const double dOn = pLink ? pLink->LastPowerOnAckTime() : 0.0;
        if (dOn > m_dPowerOnAckBeforeStart && dOn <= r.dDetectionTime) {
            r.dPreviousDetection = dOn;
            r.dStintRaceTime -= dOn;
        }
    }
    // One from before a restart of the lap timer to after it is
    // measured across the restart by the program's clock: it counts, but is
    // no timed lap (no best lap, no record), as the first after a track call.
    if (r.dPreviousDetection <= r.dClockJoin) r.bTimingStarted = 0;
    r.dLastLap = structLapRule::LapTime(r.dDetectionTime, r.dPreviousDetection);
    // 3. The invalid-lap mark of the previous passing goes.
    if (nInvalidLapMask & nBit) {
        nInvalidLapMask = static_cast<unsigned char>(nInvalidLapMask & ~nBit);
        r.bMarksChanged = 1;
    }
    // 4. The minimum lap time, with a roll credit under racing power.
    const int nPowerState = services.GetPowerState();
    const structLapRule rule = CurrentLapRule();
    const double dMinimum = rule.Minimum(r.dRollCredit, nPowerState == 1);
    if (rule.bRollTime) {
        r.dRollCredit = 0;
        r.bPassedUnpowered = nPowerState == 1 ? 0 : 1;
    }
    // 5. A short lap is invalid; the lap start stays at the last valid passing.
    if (rule.IsShort(r.dLastLap, dMinimum, r.dStintLaps)) {
        if (g_pSettings->AutomaticTrackCall.Get()) {
            services.TrackCallStart(2);
            announcer.Add("InvalidTime.wav");
        } else {
            announcer.Add("..\\Common\\Plung.wav");
        }
        nInvalidLapMask |= nBit;
        r.bMarksChanged = 1;
        CDictionary* pDict = CDictionary::GetInstance();
        // The dictionary texts are joined, never used as formats.
        const std::string strEvent = pDict->Get(134) + CUtil::FormatC("=%d ", nLane + 1) + pDict->Get(135) +
                                     CUtil::FormatC("=%0.4f ", r.dLastLap) + pDict->Get(136) +
                                     CUtil::FormatC("=%0.4f", dMinimum);
        HistoryLog().WriteEvent(strEvent, r.dDetectionTime);
        return r.bTimingStarted;
    }
    // 6. A valid passing.
    r.nPreviousStamp = r.nDetectionStamp;
    r.dPreviousDetection = r.dDetectionTime;
    r.dLastPassing = r.dDetectionTime;
    r.bLapSeen = 1;
    CRaceManagerBase* pManager = m_pRaceManager.get();
    const bool bHeatRace = pManager->IsHeatRace();
    // 7. The lap target of a race where every lane drives the laps.
    if (TakesLanesThrough() && r.nFinishPlace == 0) CheckLapTarget(nLane);
    // 8. Laps and distance.
    UpdateLaneDistance(nLane, 1);
    r.bDistanceChanged = 1;
    // 9. The passing sound.
    const long nPling = g_pSettings->PlingStatus.Get();
    if (nPling == 2) {
        const bool bFaster = r.bTimingStarted && r.dLastLap < r.dBestLap - LAP_TIME_MARGIN;
        announcer.Add(bFaster ? "..\\Common\\PlingPlung.wav" : "..\\Common\\Pling.wav");
    } else if (nPling == 0 || nPling == 1) {
        if ((nPowerState == 0 || nPowerState == 2 || nPowerState == 3) && m_nRaceType != eRaceTypeTimeSeller)
            announcer.Add("..\\Common\\Pling.wav");
    }
    // 10. The reference lap.
    UpdateReferenceLap(nLane);
    // 11. The history lap line.
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        const std::string strDriver = pEntries->GetDriver(r.nEntry);
        const std::string strComment = pEntries->GetComment(r.nEntry);
        services.WriteLap(strDriver, strComment, bHeatRace ? static_cast<int>(g_pSettings->Heat.Get()) : 0,
                          bHeatRace ? static_cast<int>(g_pSettings->Stint.Get()) : 0, nLane + 1,
                          static_cast<float>(r.dStintLaps), bHeatRace ? static_cast<float>(r.dDistance) : 0.0f,
                          static_cast<float>(r.dLastLap), r.bTimingStarted,
                          bHeatRace ? static_cast<int>(g_pSettings->Round.Get()) : 0,
                          bHeatRace ? static_cast<int>(g_pSettings->RaceNumber.Get()) : 0, r.dDetectionTime);
    }
    // 12. A passing that ends a real lap.
    if (r.bTimingStarted) {
        if (r.dLastLap < r.dBestLap - LAP_TIME_MARGIN) {
            r.dSecondBestLap = r.dBestLap;
            r.dBestLap = r.dLastLap;
            r.bNewBest = 1;
            if (nPling == 1) announcer.Add("..\\Common\\Pling.wav");
        } else if (r.dLastLap < r.dSecondBestLap) {
            r.dSecondBestLap = r.dLastLap;
        }
        if (pManager->CountsTrackRecords() || g_pSettings->RecordsDuringPractise.Get()) {
            if (r.dLastLap < services.GetRecordTime(nLane, 0) - LAP_TIME_MARGIN) {
                AnnounceTrackRecord(nLane);
                services.InsertRecord(nLane, 0, r.dLastLap, GetDriverOnLane(nLane));
                r.bNewTrackRecord = 1;
                bRecordThisHeat = 1;
                TrackRecordStore().Load();
                nNewTrackRecordMask |= nBit;
                r.bMarksChanged = 1;
            } else {
                if (nNewTrackRecordMask & nBit) {
                    nNewTrackRecordMask = static_cast<unsigned char>(nNewTrackRecordMask & ~nBit);
                    r.bMarksChanged = 1;
                }
                for (int nPlace = 1; nPlace <= 2; ++nPlace) {
                    if (services.GetRecordTime(nLane, nPlace) > r.dLastLap) {
                        services.InsertRecord(nLane, nPlace, r.dLastLap, GetDriverOnLane(nLane));
                        break;
                    }
                }
            }
        }
        pManager->OnLap(nLane);
        if (((g_pSettings->AnnounceLapTimesMask.Get() & nBit) || pManager->AnnouncesLapTimes()) && r.dLastLap > 2.0)
            services.AnnounceNumber(static_cast<float>(r.dLastLap), 2);
    }
    // 13.
    const unsigned char bBefore = r.bTimingStarted;
    r.bTimingStartedBefore = bBefore;
    r.bTimingStarted = 1;
    return bBefore;
}

void CEngine::UpdateLaneDistance(int nLane, int nLaps)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    structLane& r = m_lanes[nLane];
    if (nLaps != 0) {
        if (!g_pSettings->ChallengeMode.Get()) {
            r.dStintLaps = std::floor(r.dStintLaps);
            r.dHeatLaps = std::floor(r.dHeatLaps);
        }
        r.dStintLaps += nLaps;
        r.dHeatLaps += nLaps;
        r.dDistance = CDistanceMath::GetInstance()->Add(r.dHeatLaps, r.dCarriedDistance);
    } else {
        r.nTimeRaced = 0;
        r.dStintLaps = r.dHeatLaps = 0;
        r.nPosition = 0;
        r.dDistance = 0;
        r.dDetectionTime = r.dPreviousDetection = 0;
        r.nDetectionStamp = r.nPreviousStamp = 0;
        r.dBestLap = r.dSecondBestLap = r.dReferenceLap = NO_TIME;
        for (double& d : r.dRecentLaps) d = NO_TIME;
        r.lstTexts.clear();
        if (r.nEntry != -1) {
            CEntryList::GetInstance()->SetBestTime(r.nEntry, std::string());
            CEntryList::GetInstance()->SetBestLane(r.nEntry, std::string());
        }
        r.nFinishPlace = 0;
        r.dTotalRaceTime = r.dTrackCallTime = 0;
        r.dPoints = r.dStintPoints = 0;
        r.bNewTrackRecord = 0;
    }
    if (m_pRaceManager->HasLivePositions()) {
        m_dLatestPassingTime = r.dDetectionTime;
        UpdateLivePositions();
    } else {
        m_dLatestPassingTime = 0;
    }
}

void CEngine::UpdateReferenceLap(int nLane)
{
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    structLane& r = m_lanes[nLane];
    if (!r.bTimingStarted) return;
    for (int i = 8; i > 0; --i) r.dRecentLaps[i] = r.dRecentLaps[i - 1];
    r.dRecentLaps[0] = r.dLastLap;
    double dSorted[9];
    for (int i = 0; i < 9; ++i) {
        if (r.dRecentLaps[i] > TIME_PRESENT_BELOW) {
            r.dReferenceLap = NO_TIME;
            return;
        }
        dSorted[i] = r.dRecentLaps[i];
    }
    // Without the three fastest, the mean of the next three.
    std::sort(dSorted, dSorted + 9);
    r.dReferenceLap = (dSorted[3] + dSorted[4] + dSorted[5]) / 3.0;
}

void CEngine::CheckLapTarget(int nLane)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    structLane& r = m_lanes[nLane];
    const long nStintLaps = g_pSettings->StintTime.Get();
    if (r.dStintLaps + 1 < static_cast<double>(nStintLaps)) return;
    // 1. This lane is through.
    r.bLapTargetReached = 1;
    r.nFinishPlace = -1;
    r.dStintRaceTime += r.dDetectionTime - r.dTrackCallTime;
    r.dTotalRaceTime += r.dStintRaceTime;
    // 2. The places are given again among all lanes through.
    const int nLanes = TrackLaneCount();
    int n = 1;
    for (int i = 0; i < nLanes; ++i) {
        if (m_lanes[i].nFinishPlace >= 1 && m_lanes[i].nFinishPlace <= 8) {
            m_lanes[i].nFinishPlace = -1;
            ++n;
        }
    }
    // 3. By stint race time, the lower lane first on a tie.
    const int nActive = CActiveLanes::GetInstance()->CountActiveLanes();
    const long nFullLanes = g_pSettings->HalfTrackUsed.Get() ? nActive / 2 : nActive;
    const long nFull = nStintLaps * nFullLanes - nStintLaps;
    for (int nPlace = 1; nPlace <= n; ++nPlace) {
        int nBest = -1;
        for (int i = 0; i < 8; ++i) {
            if (m_lanes[i].nFinishPlace != -1) continue;
            if (nBest < 0 || m_lanes[i].dStintRaceTime < m_lanes[nBest].dStintRaceTime) nBest = i;
        }
        if (nBest < 0) break;
        structLane& p = m_lanes[nBest];
        p.nFinishPlace = nPlace;
        double dPoints = nActive - nPlace + 1;
        if (p.nTimeRaced == nFull) dPoints *= FULL_STINTS_FACTOR;
        p.dPoints = p.dPoints - p.dStintPoints + dPoints;
        p.dStintPoints = dPoints;
        p.bDistanceChanged = 1;
    }
    // 4. The lane stops (unless the race clock's thread switched it off at
    // this passing already).
    if (m_lapRaceEnd.ClaimLaneOff(nLane)) LapServices().LaneOff(nLane);
    r.bCounting = 0;
}

namespace {
// Ranks lanes by value: lanes with a finishing place keep it; the others get
// positions after them by value, 0 for a value below one lap.
void RankByValue(CEngine::structLane* pLanes, int nLanes, double* pValues)
{
    int k = 0, m = 0;
    for (int i = 0; i < nLanes; ++i) {
        if (pLanes[i].nFinishPlace > 0) {
            pLanes[i].nPosition = pLanes[i].nFinishPlace;
            pValues[i] = -1;
            if (pLanes[i].nFinishPlace < 9) ++k;
            else ++m;
        }
    }
    while (k < nLanes - m) {
        ++k;
        int nBest = -1;
        for (int i = 0; i < nLanes; ++i) {
            if (pLanes[i].nFinishPlace > 0 || !(pValues[i] > -1)) continue;
            if (nBest < 0 || pValues[i] > pValues[nBest]) nBest = i;
        }
        if (nBest < 0) break;  // every lane placed
        pLanes[nBest].nPosition = pValues[nBest] < 1 ? 0 : k;
        pValues[nBest] = -1;
    }
}
}  // namespace

void CEngine::UpdateLanePositions()
{
    const int nLanes = TrackLaneCount();
    double dValues[8];
    for (int i = 0; i < nLanes; ++i) dValues[i] = m_lanes[i].dDistance;
    RankByValue(m_lanes, nLanes, dValues);
}

void CEngine::UpdateLivePositions()
{
    const int nLanes = TrackLaneCount();
    const bool bChallenge = g_pSettings->ChallengeMode.Get();
    double dValues[8];
    for (int i = 0; i < nLanes; ++i) {
        const structLane& r = m_lanes[i];
        double t;
        if (r.bLapSeen) t = m_dLatestPassingTime == 0 ? 0.0 : m_dLatestPassingTime - r.dLastPassing;
        else t = -r.dLastPassing;
        const double dFraction = std::min(t, 99.999) / 100.0;
        dValues[i] = bChallenge ? CDistanceMath::GetInstance()->Add(r.dDistance, dFraction)
                                : CDistanceMath::GetInstance()->Add(std::floor(r.dHeatLaps) + dFraction, r.dCarriedDistance);
    }
    RankByValue(m_lanes, nLanes, dValues);
}

void CEngine::CancelBestTime(int nLane)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= 8) return;
    structLane& r = m_lanes[nLane];
    r.dBestLap = r.dSecondBestLap;
    r.dSecondBestLap = NO_TIME;
    r.bNewBest = 1;
}

double CEngine::GetExpectedLapTime(int nLane)
{
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    const structLane& r = m_lanes[nLane];
    double d;
    if (IsTimePresent(r.dReferenceLap)) d = r.dReferenceLap;
    else if (IsTimePresent(r.dBestLap) && r.dBestLap > 0.5) d = r.dBestLap * 1.1;
    else d = g_pSettings->MinLapTime.Get() * 1.25;
    return d < 1.0 ? 1.0 : d;
}

double CEngine::EstimateSectionsAtPowerOff(int nLane)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    const structLane& r = m_lanes[nLane];
    if (r.dStintLaps < 1) return 0.0;
    int64_t nElapsed = LapServices().GetPowerOffRaceTime() - r.nPreviousStamp;
    if (nElapsed < 0) nElapsed = 0;
    const long nSections = g_pSettings->TrackSections.Get();
    double dSections =
        std::floor(static_cast<double>(nElapsed) / 1000.0 / GetExpectedLapTime(nLane) * static_cast<double>(nSections));
    dSections = std::min(dSections, static_cast<double>(nSections - 1));
    dSections = std::max(dSections, 0.0);
    return dSections / (nSections > 10 ? 100.0 : 10.0);
}

void CEngine::AnnounceTrackRecord(int nLane)
{
    TRACE_ENTER();
    if (!g_pSettings->AnnounceRecords.Get()) return;
    ILapServices& services = LapServices();
    if (m_nRaceType != eRaceTypeQualifying && m_nRaceType != eRaceTypeQ1Q2Q3) {
        for (int nPlace = 0; nPlace < 3; ++nPlace)
            if (services.GetRecordTimeText(nLane, nPlace) == "999") return;
    }
    AnnouncerQueue().Add("TrackRecord.wav");
    if (g_pSettings->AnnounceNames.Get()) AnnouncerQueue().AddSpeech(GetDriverOnLane(nLane));
    services.AnnounceLane(nLane);
}

// Also called by the lap-timer link's reader thread: car numbers are shared
// values and the announcer queue takes items from any thread.
int CEngine::FindLaneForCar(int nCarId)
{
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i)
        if (m_lanes[i].nCarId == nCarId) return i;
    AnnouncerQueue().Add("..\\Common\\Plung.wav");
    return -1;
}
