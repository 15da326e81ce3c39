// The race clock's instance and threads started and stopped, its counters
// (the program's time, the running, paused and race milliseconds), the start
// and the pause of the race time, and the alarms set and read; the timer's
// wake-ups and the worker are in WatchWorker.cpp, the clock's text in
// WatchClockText.cpp.
#include "CoreCode/Singletons/Watch.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/LaneRecordsView.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"

#include <chrono>
#include <climits>
#include <cmath>

std::atomic<CWatch*> CWatch::s_pInstance{nullptr};
std::mutex CWatch::s_instanceLock;

namespace {
// A millisecond count as an alarm value: never one of the two markers.
uint32_t ToAlarmValue(int64_t nMilliseconds)
{
    if (nMilliseconds < 0) return 0;
    if (nMilliseconds >= static_cast<int64_t>(CWatch::eFired)) return CWatch::eFired - 1;
    return static_cast<uint32_t>(nMilliseconds);
}

// Read through the store; without a store (tools, benchmarks) the store's
// default holds.
long SettingRaceDurationStyle() { return g_pSettings ? g_pSettings->RaceDurationStyle.Get() : 0; }
}  // namespace

// ---------------------------------------------------------------- lifetime

CWatch* CWatch::CreateInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceLock);
    CWatch* p = s_pInstance.load(std::memory_order_acquire);
    if (p == nullptr) {
        p = new CWatch();
        p->Init();
        s_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

void CWatch::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceLock);
    delete s_pInstance.load(std::memory_order_acquire);
}

CWatch::~CWatch()
{
    TRACE_ENTER();
    StopTimer();
    CWatch* pThis = this;
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

void CWatch::Init()
{
    TRACE_ENTER();
    m_nDisplayMode.store(eDisplayWallClock);
    m_bRunning.store(false);
    m_spans = structSpans();  // paused, the counters 0
    m_nPauseAlarm.store(eUnset);
    for (auto& slot : m_nAlarm) slot.store(eUnset);
    for (auto& slot : m_nLaneTimeAlarm) slot.store(eUnset);

    // The run flags are raised before the threads start, so a stop that
    // comes at once still finds threads that will leave.
    m_bWorkerRun.store(true);
    m_bWorkerLeft.store(false);
    m_bCallerRun = true;
    m_caller = std::thread([this] { CallerThread(); });
    m_worker = std::thread([this] { WorkerThread(); });

    m_pTimer = CreateMillisecondTimer();
    const bool bStarted = m_pTimer && m_pTimer->Start(&CWatch::TimerCallback, this);
    BX_ASSERT(bStarted, "The race clock's timer could not start");
}

void CWatch::StopTimer()
{
    TRACE_ENTER();
    if (m_pTimer) m_pTimer->Stop();
    m_bWorkerRun.store(false);
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id()) {
            // Asked on the worker itself: it leaves at its next wait; a later
            // stop from another thread joins it.
            m_workerEvent.Set();
        } else {
            while (!m_bWorkerLeft.load()) {
                m_workerEvent.Set();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_worker.join();
        }
    }
    // After the worker, which hands calls to it.
    StopCaller();
}

void CWatch::StopCaller()
{
    {
        std::lock_guard<std::mutex> lock(m_callsLock);
        m_bCallerRun = false;
        // Calls not made by now are not made at all.
        m_nCallsMade.fetch_add(static_cast<uint32_t>(m_calls.size()));
        m_calls.clear();
    }
    m_callsCondition.notify_all();
    // Asked by an alarm operation on the caller itself: it leaves once that
    // call returns; a later stop from another thread joins it.
    if (m_caller.joinable() && m_caller.get_id() != std::this_thread::get_id()) m_caller.join();
}

// ---------------------------------------------------------------- counters

CWatch::structSpans CWatch::Spans() const
{
    std::lock_guard<std::mutex> lock(m_spansLock);
    return m_spans;
}

int64_t CWatch::RaceNanos(const structSpans& spans, int64_t nNow)
{
    return spans.nRaceBefore + (spans.bPaused ? 0 : nNow - spans.nSegmentStart);
}

uint32_t CWatch::GetTime() const
{
    return static_cast<uint32_t>(Now() / kNanosPerMilli);
}

uint32_t CWatch::GetRunningTime() const
{
    const structSpans spans = Spans();
    const int64_t nRunning = spans.nRunningBefore + (spans.bPaused ? 0 : Now() - spans.nSegmentStart);
    return static_cast<uint32_t>(nRunning / kNanosPerMilli);
}

uint32_t CWatch::GetPausedTime() const
{
    const structSpans spans = Spans();
    if (!spans.bPaused) return spans.nLastPauseMs;
    return static_cast<uint32_t>((Now() - spans.nSegmentStart) / kNanosPerMilli);
}

uint32_t CWatch::GetRaceTime() const
{
    const structSpans spans = Spans();
    return static_cast<uint32_t>(RaceNanos(spans, Now()) / kNanosPerMilli);
}

// ---------------------------------------------------------------- race time

double CWatch::Start(double dDuration, bool bLapBased, int nDisplayMode, bool bSwitchPower)
{
    TRACE_ENTER();
    {
        // A new run: the old run's end, when nobody has acted on it yet, and
        // its stint's alarms go with the old run.
        std::lock_guard<std::mutex> runLock(m_runLock);
        Pause(true);
        EndRunLocked();
        {
            // With the race time set back: the timer fires no end of the old
            // run after this.
            std::lock_guard<std::mutex> lock(m_spansLock);
            m_spans.nRaceBefore = 0;
            m_nEndDueAt.store(eUnset);
        }
        m_nRun.fetch_add(1);
        m_bRunEnded.store(false);
        m_nRunEndedAt.store(eUnset);
    }
    if (nDisplayMode != 0) m_nDisplayMode.store(nDisplayMode);

    double dResult = 0.0;
    if (!(dDuration > 0.0)) {  // 0, negative (or not a number): stop
        for (auto& slot : m_nAlarm) slot.store(eUnset);
        if (m_bRunning.exchange(false)) AnnouncerQueue().KeepDeviceAwake(false);
        if (m_bSwitchedPower.load()) dResult = PowerRelaySwitch().PowerOff(kAllLanes, kPowerStateOff);
        m_bSwitchedPower.store(bSwitchPower);
        return dResult;
    }

    m_bSwitchedPower.store(bSwitchPower);
    m_bLapBased.store(bLapBased);
    if (bLapBased) {
        m_nLapTarget.store(dDuration >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(dDuration));
        m_nAlarm[eEndAlarm].store(eUnset);
    } else {
        const double dMs = std::round(dDuration * 1000.0);
        m_nAlarm[eEndAlarm].store(dMs >= static_cast<double>(eFired) ? eFired - 1 : ToAlarmValue(static_cast<int64_t>(dMs)));
    }
    if (!m_bRunning.exchange(true)) AnnouncerQueue().KeepDeviceAwake(true);
    Pause(false);  // the race time counts from this moment, so a race never ends short
    if (bSwitchPower) dResult = PowerRelaySwitch().AllActiveLanesOn();
    return dResult;
}

void CWatch::StopAfterPowerOff()
{
    TRACE_ENTER();
    m_bSwitchedPower.store(false);
    StopKeepingDisplay();
}

uint32_t CWatch::Pause(bool bPause)
{
    TRACE_ENTER();
    m_nPauseAlarm.store(eUnset);
    uint32_t nResult = 0;
    {
        std::lock_guard<std::mutex> lock(m_spansLock);
        const int64_t nNow = Now();
        structSpans& spans = m_spans;
        if (bPause) {
            // A pause ends the run so far; a pause while paused begins anew.
            if (!spans.bPaused) {
                spans.nRunningBefore += nNow - spans.nSegmentStart;
                spans.nRaceBefore += nNow - spans.nSegmentStart;
            }
            spans.nSegmentStart = nNow;
            spans.bPaused = true;
        } else {
            if (spans.bPaused) {
                spans.nLastPauseMs = static_cast<uint32_t>((nNow - spans.nSegmentStart) / kNanosPerMilli);
                spans.nSegmentStart = nNow;
                spans.bPaused = false;
            }
            nResult = spans.nLastPauseMs;
        }
    }
    WakeTimer();
    return nResult;
}

void CWatch::SetPauseAlarm(uint32_t nMilliseconds)
{
    m_nPauseAlarm.store(nMilliseconds);
    WakeTimer();
}

void CWatch::SetWarnings(int nSeconds, bool bEnabled, bool bIntermission)
{
    TRACE_ENTER();
    m_bIntermissionWarnings.store(bIntermission);
    if (!bEnabled) {
        for (int i = eFirstWarning; i <= eLastWarning; ++i) m_nAlarm[i].store(eUnset);
        return;
    }
    const int64_t t = static_cast<int64_t>(nSeconds) * 1000;
    auto set = [&](int nSlot, int64_t nBefore) { m_nAlarm[nSlot].store(ToAlarmValue(t - nBefore)); };
    if (!bIntermission) {
        if (nSeconds > 60) set(4, 60000);
    } else if (nSeconds > 180) {
        set(1, 180000), set(2, 120000), set(3, 90000), set(4, 60000);
    } else if (nSeconds > 120) {
        set(2, 120000), set(3, 90000), set(4, 60000);
    } else if (nSeconds > 90) {
        set(3, 90000), set(4, 60000);
    } else if (nSeconds > 60) {
        set(4, 60000);
    }
    if (nSeconds > 30) {
        set(5, 30000), set(6, 10000);
    } else if (nSeconds >= 11) {
        set(6, 10000);
    }
    WakeTimer();
}

void CWatch::SetPreEndAlarm(int nSeconds)
{
    TRACE_ENTER();
    const uint32_t nEnd = m_nAlarm[eEndAlarm].load();
    // Counted back from the end in unsigned arithmetic: an alarm before the
    // start wraps far beyond the end and never fires. Without an end time
    // (unset or already fired) there is no pre-end alarm either.
    if (nEnd == eUnset || nEnd == eFired) {
        m_nAlarm[ePreEndAlarm].store(eUnset);
        return;
    }
    uint32_t nValue = nEnd - static_cast<uint32_t>(nSeconds) * 1000u;
    if (nValue == eFired) nValue = eUnset;
    m_nAlarm[ePreEndAlarm].store(nValue);
    WakeTimer();
}

void CWatch::SetPreEndAlarmAtRaceTime(uint32_t nMilliseconds)
{
    TRACE_ENTER();
    m_nAlarm[ePreEndAlarm].store(m_bRunning.load() ? ToAlarmValue(nMilliseconds) : static_cast<uint32_t>(eUnset));
    WakeTimer();
}

void CWatch::SetLaneAlarm(int nSlot, uint32_t nMilliseconds)
{
    TRACE_ENTER();
    if (nSlot < eFirstLaneAlarm || nSlot > eLastLaneAlarm) return;
    m_nAlarm[nSlot].store(ToAlarmValue(static_cast<int64_t>(GetRaceTime()) + nMilliseconds));
    WakeTimer();
}

void CWatch::ClearLaneAlarm(int nSlot)
{
    TRACE_ENTER();
    if (nSlot < eFirstLaneAlarm || nSlot > eLastLaneAlarm) return;
    m_nAlarm[nSlot].store(eUnset);
}

uint32_t CWatch::GetLaneAlarmRemaining(int nSlot) const
{
    if (nSlot < eFirstLaneAlarm || nSlot > eLastLaneAlarm) return 0;
    const uint32_t nAlarm = m_nAlarm[nSlot].load();
    const uint32_t nRace = GetRaceTime();
    // A slot read just before it fires may already be passed by the race time.
    if (nAlarm == eUnset || nAlarm == eFired || nAlarm <= nRace) return 0;
    return nAlarm - nRace;
}

void CWatch::SetLaneTimeAlarm(int nLane, uint32_t nAtTime)
{
    if (nLane < 0 || nLane >= 8) return;
    m_nLaneTimeAlarm[nLane].store(ToAlarmValue(nAtTime));
    WakeTimer();
}

void CWatch::ClearLaneTimeAlarm(int nLane)
{
    if (nLane < 0 || nLane >= 8) return;
    m_nLaneTimeAlarm[nLane].store(eUnset);
}

uint32_t CWatch::GetLaneTimeAlarm(int nLane) const
{
    if (nLane < 0 || nLane >= 8) return eUnset;
    return m_nLaneTimeAlarm[nLane].load();
}

uint32_t CWatch::GetAlarm(int nSlot) const
{
    if (nSlot < 0 || nSlot >= eAlarmCount) return eUnset;
    return m_nAlarm[nSlot].load();
}

void CWatch::EndCountdownNow()
{
    TRACE_ENTER();
    uint32_t nEnd = m_nAlarm[eEndAlarm].load();
    // The markers count as above 100 too.
    if (nEnd > 100 && m_nAlarm[eEndAlarm].compare_exchange_strong(nEnd, 10)) WakeTimer();
}

int CWatch::GetRemainingSeconds() const
{
    const uint32_t nEnd = m_nAlarm[eEndAlarm].load();
    const uint32_t nRace = GetRaceTime();
    if (nEnd == eUnset || nEnd == eFired || nEnd <= nRace) return 0;
    return static_cast<int>((static_cast<uint64_t>(nEnd - nRace) + 999) / 1000);
}

double CWatch::GetRemainingTime() const
{
    const uint32_t nEnd = m_nAlarm[eEndAlarm].load();
    const uint32_t nRace = GetRaceTime();
    if (nEnd == eUnset || nEnd == eFired || nEnd <= nRace) return 0.0;
    return static_cast<double>(nEnd - nRace) / 1000.0;
}

bool CWatch::IsExpired()
{
    TRACE_ENTER();
    if (!m_bRunning.load()) return false;
    // A race by laps ended by its winning passing, as a race by time by its end.
    if (m_nAlarm[eEndAlarm].load() == eFired) return true;
    if (!m_bLapBased.load()) return false;

    const int nTarget = m_nLapTarget.load();
    const int nLanes = TrackLaneCount();
    ILaneRecordsView& lanes = LaneRecordsView();
    switch (SettingRaceDurationStyle()) {
    case 1:
        for (int i = 0; i < nLanes; ++i)
            if (lanes.GetHeatLaps(i) >= nTarget) return true;
        return false;
    case 2:
        for (int i = 0; i < 8; ++i)
            if (lanes.GetStintLaps(i) >= nTarget) return true;
        return false;
    case 3:
        for (int i = 0; i < nLanes; ++i)
            if (lanes.GetEntry(i) != -1 && lanes.GetFinishPlace(i) == 0) return false;
        return true;
    default:
        BX_ASSERT(false, "Unexpected RaceDurationStyle");
        return false;
    }
}
