#include "CoreCode/Singletons/Watch.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/LaneRecordsView.h"
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/WatchEndHook.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

std::atomic<CWatch*> CWatch::s_pInstance{nullptr};
std::mutex CWatch::s_instanceLock;

namespace {
// Sounds of the time warnings, slots 1 to 6 (slot 6 rings the bell instead
// at the end of an intermission).
const char* const kWarningSounds[6] = {
    "Warning3Min.wav", "Warning2Min.wav", "Warning1Min30Sec.wav",
    "Warning1Min.wav", "Warning30Sec.wav", "Warning10Sec.wav",
};
const char* const kIntermissionBell = "..\\Common\\BoxingBell.wav";

const uint8_t kAllLanes = 0xFF;
const int64_t kNanosPerMilli = 1000000;
const int kPowerStateOff = 0;

// A millisecond count as an alarm value: never one of the two markers.
uint32_t ToAlarmValue(int64_t nMilliseconds)
{
    if (nMilliseconds < 0) return 0;
    if (nMilliseconds >= static_cast<int64_t>(CWatch::eFired)) return CWatch::eFired - 1;
    return static_cast<uint32_t>(nMilliseconds);
}

// Settings read through the store; without a store (tools, benchmarks) the
// store's defaults hold.
long SettingRaceDurationStyle() { return g_pSettings ? g_pSettings->RaceDurationStyle.Get() : 0; }
bool Setting12HourClock() { return g_pSettings ? g_pSettings->Key12HourClock.Get() : false; }

std::string FormatHms(unsigned nHours, unsigned nMinutes, unsigned nSeconds)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%02u:%02u:%02u", nHours, nMinutes, nSeconds);
    return sz;
}

std::string FormatSeconds(uint32_t nSeconds)
{
    return FormatHms(nSeconds / 3600, (nSeconds / 60) % 60, nSeconds % 60);
}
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

// ---------------------------------------------------------------- timer and worker

void CWatch::WakeTimer()
{
    if (m_pTimer) m_pTimer->Wake();
}

int64_t CWatch::TimerCallback(void* pUser, int64_t nNowNs)
{
    return static_cast<CWatch*>(pUser)->OnWake(nNowNs);
}

int64_t CWatch::OnWake(int64_t nNowNs)
{
    // Fires what is due at this moment and returns when the next alarm is
    // due: a few atomic steps, no allocation, nothing called out. The slots
    // are judged under the lock of the moments, so a start (a pause, the
    // race time set back, the new end, the resume) is seen whole or not at
    // all: a new race's end is never compared with the old race's time.
    int64_t nNext = IMillisecondTimer::kNever;
    bool bFired = false;
    // The lanes' time alarms run on the program's time, whatever the race
    // clock does.
    for (auto& slot : m_nLaneTimeAlarm) {
        uint32_t nAlarm = slot.load();
        if (nAlarm == eUnset || nAlarm == eFired) continue;
        const int64_t nDue = static_cast<int64_t>(nAlarm) * kNanosPerMilli;
        if (nNowNs >= nDue) {
            if (slot.compare_exchange_strong(nAlarm, eFired)) bFired = true;
        } else {
            nNext = std::min(nNext, nDue);
        }
    }
    std::unique_lock<std::mutex> lock(m_spansLock);
    const structSpans& spans = m_spans;
    if (spans.bPaused) {
        uint32_t nAlarm = m_nPauseAlarm.load();
        if (nAlarm != eUnset && nAlarm != eFired) {
            const int64_t nDue = spans.nSegmentStart + static_cast<int64_t>(nAlarm) * kNanosPerMilli;
            if (nNowNs >= nDue) {
                if (m_nPauseAlarm.compare_exchange_strong(nAlarm, eFired)) bFired = true;
            } else {
                nNext = std::min(nNext, nDue);  // a lane's time alarm may be due first
            }
        }
    } else {
        const int64_t nRace = RaceNanos(spans, nNowNs);
        for (int i = 0; i < eAlarmCount; ++i) {
            uint32_t nAlarm = m_nAlarm[i].load();
            if (nAlarm == eUnset || nAlarm == eFired) continue;
            const int64_t nAlarmNs = static_cast<int64_t>(nAlarm) * kNanosPerMilli;
            if (nAlarmNs <= nRace) {
                if (m_nAlarm[i].compare_exchange_strong(nAlarm, eFired)) {
                    if (i == eEndAlarm) {
                        // The moment it fell due, should this wake come late.
                        const int64_t nDueNs = nNowNs - (nRace - nAlarmNs);
                        m_nEndDueAt.store(static_cast<uint32_t>(nDueNs / kNanosPerMilli));
                        m_bEndFired.store(true);
                    }
                    bFired = true;
                }
            } else {
                nNext = std::min(nNext, nNowNs + (nAlarmNs - nRace));
            }
        }
    }
    lock.unlock();
    if (bFired) {
        m_nSignals.fetch_add(1, std::memory_order_acq_rel);
        m_workerEvent.Set();
    }
    return nNext;
}

void CWatch::WorkerThread()
{
    TRACE_ENTER();
    NameThisThread("clock worker");
    RaiseThreadPriority(false);
    for (;;) {
        m_workerEvent.Wait();
        if (!m_bWorkerRun.load()) {
            m_bWorkerLeft.store(true);
            return;
        }
        const uint32_t nSeen = m_nSignals.load(std::memory_order_acquire);
        HandleFiredAlarms();
        m_nSignalsHandled.store(nSeen, std::memory_order_release);
    }
}

void CWatch::HandleFiredAlarms()
{
    TRACE_ENTER();
    TakeLapRaceEnd();
    HandleEnd();
    HandleLanesOff();

    // The alarms are taken under the run lock with the run they belong to: a
    // run that ended meanwhile cleared its stint's alarms first, and one that
    // ends later refuses the release its alarm operation asks for.
    bool bWarning[eLastWarning + 1] = {};
    structFormatCalls calls;
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        calls.nRun = m_nRun.load();
        for (int i = eFirstWarning; i < eAlarmCount; ++i) {
            // Taking the slot back from the marker: a slot that was set anew in
            // the meantime keeps its new value and is not acted on.
            uint32_t nExpected = eFired;
            if (m_nAlarm[i].load() != eFired || !m_nAlarm[i].compare_exchange_strong(nExpected, eUnset)) continue;
            if (i <= eLastWarning) bWarning[i] = true;
            else if (i == ePreEndAlarm) calls.bPreEnd = true;
            else calls.nStopAndGoMask |= 1u << (i - eFirstLaneAlarm);
        }
    }
    for (int i = eFirstWarning; i <= eLastWarning; ++i) {
        if (!bWarning[i]) continue;
        const bool bBell = i == eLastWarning && m_bIntermissionWarnings.load();
        AnnouncerQueue().Add(bBell ? kIntermissionBell : kWarningSounds[i - eFirstWarning]);
    }

    uint32_t nExpected = eFired;
    calls.bTrackCall = m_nPauseAlarm.load() == eFired && m_nPauseAlarm.compare_exchange_strong(nExpected, eUnset);
    for (int i = 0; i < 8; ++i) {
        nExpected = eFired;
        if (m_nLaneTimeAlarm[i].load() == eFired && m_nLaneTimeAlarm[i].compare_exchange_strong(nExpected, eUnset))
            calls.nTimeUpMask |= 1u << i;
    }
    // The format's operations may wait (a release for its beeps, a track call
    // for the GUI thread): the alarm caller makes them, and this thread is
    // free for the next end.
    if (calls.bPreEnd || calls.nStopAndGoMask != 0 || calls.bTrackCall || calls.nTimeUpMask != 0)
        QueueFormatCalls(calls);
}

void CWatch::QueueFormatCalls(const structFormatCalls& calls)
{
    {
        std::lock_guard<std::mutex> lock(m_callsLock);
        if (!m_bCallerRun) return;
        m_calls.push_back(calls);
        m_nCallsQueued.fetch_add(1, std::memory_order_acq_rel);
    }
    m_callsCondition.notify_one();
}

void CWatch::CallerThread()
{
    TRACE_ENTER();
    NameThisThread("clock alarms");
    RaiseThreadPriority(false);
    for (;;) {
        structFormatCalls calls;
        {
            std::unique_lock<std::mutex> lock(m_callsLock);
            m_callsCondition.wait(lock, [this] { return !m_bCallerRun || !m_calls.empty(); });
            if (!m_bCallerRun) return;
            calls = m_calls.front();
            m_calls.pop_front();
        }
        MakeFormatCalls(calls);
        m_nCallsMade.fetch_add(1, std::memory_order_acq_rel);
    }
}

void CWatch::MakeFormatCalls(const structFormatCalls& calls)
{
    TRACE_ENTER();
    m_nAlarmRun.store(calls.nRun);
    IRaceManagerAlarms& alarms = RaceManagerAlarms();
    if (calls.bPreEnd) alarms.OnPreEndAlarm();
    if (calls.nStopAndGoMask != 0) alarms.OnStopAndGoExpired(static_cast<int>(calls.nStopAndGoMask));
    if (calls.bTrackCall) alarms.OnTrackCallAlarm();
    if (calls.nTimeUpMask != 0) alarms.OnLaneTimeUp(static_cast<int>(calls.nTimeUpMask));
}

void CWatch::EndLapRace(uint32_t nRun, uint32_t nAt)
{
    TRACE_ENTER();
    m_nLapEndRun.store(nRun);
    m_nLapEndAt.store(nAt);
    m_bLapEndAsked.store(true);
    m_nSignals.fetch_add(1, std::memory_order_acq_rel);
    m_workerEvent.Set();
}

void CWatch::SwitchOffLanes(uint32_t nRun, uint32_t nLaneMask)
{
    TRACE_ENTER();
    {
        std::lock_guard<std::mutex> lock(m_lanesOffLock);
        m_lanesOff.emplace_back(nRun, nLaneMask);
    }
    m_nSignals.fetch_add(1, std::memory_order_acq_rel);
    m_workerEvent.Set();
}

void CWatch::TakeLapRaceEnd()
{
    if (!m_bLapEndAsked.exchange(false)) return;
    std::lock_guard<std::mutex> lock(m_runLock);
    if (m_nRun.load() != m_nLapEndRun.load() || m_bRunEnded.load() || !m_bRunning.load() || !m_bLapBased.load()) return;
    // A race by laps has no end alarm of its own: its end fires here, at the
    // winning passing's moment, and is acted on as any end.
    uint32_t nExpected = eUnset;
    if (!m_nAlarm[eEndAlarm].compare_exchange_strong(nExpected, eFired)) return;
    m_nEndDueAt.store(m_nLapEndAt.load());
    m_bEndFired.store(true);
}

void CWatch::HandleLanesOff()
{
    std::deque<std::pair<uint32_t, uint32_t>> requests;
    {
        std::lock_guard<std::mutex> lock(m_lanesOffLock);
        requests.swap(m_lanesOff);
    }
    for (const auto& [nRun, nMask] : requests) {
        DoWhileRunGoesOn(nRun, [nMask = nMask] {
            for (int i = 0; i < 8; ++i)
                if (nMask & (1u << i)) PowerRelaySwitch().LaneOff(i);
        });
    }
}

void CWatch::HandleEnd()
{
    // End of the race time. The slot stays at the fired marker so that
    // IsExpired sees it; the end is acted on once per firing.
    if (m_nAlarm[eEndAlarm].load() != eFired || !m_bEndFired.load()) return;
    // The hold point runs on a copy of its own: a test that ends while the
    // worker is held takes its hook away without pulling it from under the
    // worker.
    if (const CWatchEndHook::Function fnHold = CWatchEndHook::Get()) fnHold();
    std::lock_guard<std::mutex> lock(m_runLock);
    // Looked at again under the lock: the window may have acted on this end
    // meanwhile (its tick stopped the race and started the run-out); then the
    // race seen here is over already and nothing is left to do.
    if (m_nAlarm[eEndAlarm].load() != eFired || !m_bEndFired.load()) return;
    EndRunLocked();
    if (m_bSwitchedPower.load()) PowerRelaySwitch().PowerOff(kAllLanes, kPowerStateOff);
}

void CWatch::EndRunLocked()
{
    const bool bEndFired = m_bEndFired.exchange(false);
    if (bEndFired) Pause(true);
    for (int i = ePreEndAlarm; i <= eLastLaneAlarm; ++i) m_nAlarm[i].store(eUnset);
    if (m_bRunEnded.load()) return;
    // A run whose race time ran out ended at that moment, whoever acts on it.
    m_nRunEndedAt.store(bEndFired ? m_nEndDueAt.load() : GetTime());
    m_bRunEnded.store(true);
}

uint32_t CWatch::GetRaceTimeEnd() const
{
    if (!m_bRunning.load() || m_nAlarm[eEndAlarm].load() != eFired) return eUnset;
    return m_nEndDueAt.load();
}

uint32_t CWatch::GetRunEndTime() const
{
    if (m_bRunEnded.load()) return m_nRunEndedAt.load();
    // Ended by its race time, not yet acted on.
    return GetRaceTimeEnd();
}

void CWatch::EndRun()
{
    TRACE_ENTER();
    std::lock_guard<std::mutex> lock(m_runLock);
    EndRunLocked();
}

bool CWatch::DoWhileRunGoesOn(uint32_t nRun, const std::function<void()>& fnAction)
{
    TRACE_ENTER();
    std::lock_guard<std::mutex> lock(m_runLock);
    if (m_nRun.load() != nRun || m_bRunEnded.load()) return false;
    fnAction();
    return true;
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

// ---------------------------------------------------------------- clock text

std::string CWatch::FormatClock()
{
    TRACE_ENTER();
    switch (m_nDisplayMode.load()) {
    case eDisplayWallClock: {
        const structLocalTime now = GetLocalTimeNow();
        int nHour = now.nHour;
        if (Setting12HourClock()) {
            if (nHour < 12) {
                m_strAmPm = "am";
                m_strAmPmStacked = "A\nM";
            } else {
                m_strAmPm = "pm";
                m_strAmPmStacked = "P\nM";
                if (nHour > 12) nHour -= 12;
            }
        } else {
            m_strAmPm.clear();
            m_strAmPmStacked.clear();
        }
        m_strClock = FormatHms(static_cast<unsigned>(nHour), static_cast<unsigned>(now.nMinute),
                               static_cast<unsigned>(now.nSecond));
        break;
    }
    case eDisplayElapsed:
        m_strClock = FormatSeconds(GetRaceTime() / 1000);
        break;
    case eDisplayRemaining:
        m_strClock = FormatSeconds(static_cast<uint32_t>(GetRemainingSeconds()));
        break;
    default:
        m_strClock.clear();
        break;
    }
    return m_strClock;
}

std::string CWatch::GetAmPmText() const
{
    return m_nDisplayMode.load() == eDisplayWallClock ? m_strAmPmStacked : std::string();
}

std::string CWatch::GetClockText() const
{
    if (m_nDisplayMode.load() == eDisplayWallClock) return m_strClock + " " + m_strAmPm;
    return m_strClock;
}

bool CWatch::WaitForAlarmsHandled(int nTimeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        // The worker counts a call it handed over before it counts its signal
        // handled: once the signals are, the calls read here are all of theirs.
        if (m_nSignalsHandled.load(std::memory_order_acquire) == m_nSignals.load(std::memory_order_acquire) &&
            m_nCallsMade.load(std::memory_order_acquire) == m_nCallsQueued.load(std::memory_order_acquire))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
