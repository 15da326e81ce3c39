// The race clock's timer and worker: the timer's wake-ups plan the next due
// alarm, the worker ends the race time and hands the race format's calls to
// the alarm caller; the end of a run and the releases that wait on it.
#include "CoreCode/Singletons/Watch.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Singletons/WatchEndHook.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <chrono>

namespace {
// Sounds of the time warnings, slots 1 to 6 (slot 6 rings the bell instead
// at the end of an intermission).
const char* const kWarningSounds[6] = {
    "Warning3Min.wav", "Warning2Min.wav",  "Warning1Min30Sec.wav",
    "Warning1Min.wav", "Warning30Sec.wav", "Warning10Sec.wav",
};
const char* const kIntermissionBell = "..\\Common\\BoxingBell.wav";
}  // namespace

void CWatch::WakeTimer()
{
    if (m_pTimer) m_pTimer->Wake();
}

int64_t CWatch::TimerCallback(void* pUser, int64_t nNowNs) { return static_cast<CWatch*>(pUser)->OnWake(nNowNs); }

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
