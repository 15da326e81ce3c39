// The race clock and the program-wide millisecond time base.
//
// The counters are read from the timer's monotonic clock: milliseconds since
// creation, and the running, paused and race milliseconds from the moments
// the clock last started, paused and resumed. The timer's thread sleeps until
// the next alarm is due (a slot in race time, the pause alarm in paused time,
// a lane's time alarm in the program's time) and fires it at its millisecond;
// while nothing is due it sleeps without a timeout, and a start, a pause or an
// alarm set wakes it to plan anew. A worker thread acts on the fired slots:
// it ends the race time (pause and, when the clock switched it on, all lane
// power off) and queues the time warnings; the race format's alarm operations
// it hands to a third thread, the alarm caller, so that a release waiting for
// its beeps (or a track call waiting for the GUI thread) never holds up the
// end of a race. It also builds the clock text of the main window in three
// display modes.
//
// Threads: the timer thread fires slots (a slot at the fired marker belongs
// to the worker until the worker resets it); the worker resets fired slots,
// ends the race time and hands the format's calls over; the alarm caller
// calls the format, one alarm's calls after another; the GUI thread starts,
// pauses, sets alarms and reads. The slots are atomics; the moments the
// counters are read from change together under a short lock, held by no call
// out of the clock.
//
// Runs: every start (a stop too) begins a new run of the clock, and a run
// ends when its race time is over, acted on once by whoever comes first: the
// worker when the end fires, or the window (EndRun) when its tick or a reset
// stops the race. The end of a run takes its stint's alarms (the pre-end and
// the lanes' stop-and-go alarms) with it, and a release that waited across
// the end (DoWhileRunGoesOn) is refused. A second lock, the run lock, orders
// these: it is held while a run ends or begins and while a release acts, never
// by the timer's thread. The moment a run ended is kept (the moment its race
// time ran out, however late anyone acted on it), so that the window measures
// the run-out from it.
#pragma once

#include "Platform/TimeAndThreads/AutoResetEvent.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class CWatch
{
public:
    enum : uint32_t {
        eUnset = 0xFFFFFFFFu,  // -1: the alarm is not set
        eFired = 0xFFFFFFFEu,  // -2: the alarm fired, the worker has not handled it yet
    };
    enum {
        eAlarmCount = 16,
        eEndAlarm = 0,           // end of the race time
        eFirstWarning = 1,       // 1..6: 3 min, 2 min, 1:30, 1 min, 30 s, 10 s before the end
        eLastWarning = 6,
        ePreEndAlarm = 7,
        eFirstLaneAlarm = 8,     // 8..15: stop-and-go of lanes 1..8
        eLastLaneAlarm = 15,
    };
    enum {
        eDisplayNone = 0,
        eDisplayWallClock = 2,
        eDisplayElapsed = 3,
        eDisplayRemaining = 4,
    };

    // Creates the clock on first use and returns it. Cheap once created.
    static CWatch* GetInstance()
    {
        CWatch* p = s_pInstance.load(std::memory_order_acquire);
        return p ? p : CreateInstance();
    }
    // The clock when it exists, else nullptr (never creates it).
    static CWatch* PeekInstance() { return s_pInstance.load(std::memory_order_acquire); }
    // The clock's time (GetTime), 0 while there is no clock; never creates one.
    static uint32_t PeekTime()
    {
        const CWatch* p = PeekInstance();
        return p ? p->GetTime() : 0;
    }
    // Deletes the clock (the core's wiring does this at shut-down).
    static void DestroyInstance();

    ~CWatch();
    CWatch(const CWatch&) = delete;
    CWatch& operator=(const CWatch&) = delete;

    // Milliseconds since the clock was created: the program's monotonic stamp.
    uint32_t GetTime() const;
    // Milliseconds counted while not paused, never reset (lane-hit stamps).
    uint32_t GetRunningTime() const;
    // Milliseconds since the last pause began (while running: the length of
    // the last pause).
    uint32_t GetPausedTime() const;
    // Milliseconds of race time since the last start, pauses not counted.
    uint32_t GetRaceTime() const;

    // Starts (duration above 0) or stops (0 or less) the race time. Returns
    // the power relays' time stamp when this call switched power, else 0.
    double Start(double dDuration, bool bLapBased, int nDisplayMode, bool bSwitchPower);
    // Stops the race clock as a start without a duration does, in the display
    // mode it has (a clock that switched the power on switches it off).
    void StopKeepingDisplay() { Start(0, false, GetDisplayMode(), false); }
    // Stops the race clock as StopKeepingDisplay does, once its caller has
    // switched every lane off itself: the power the clock switched on is off
    // already and is not switched (nor written to the history) again.
    void StopAfterPowerOff();

    // The number of the current run (a start begins the next one).
    uint32_t GetRun() const { return m_nRun.load(); }
    // The run whose alarms the alarm caller is calling the race format for:
    // an alarm operation reads it on the caller's thread before it waits.
    uint32_t GetAlarmRun() const { return m_nAlarmRun.load(); }
    // Ends the current run as the window stops its race: an end the worker
    // has not acted on yet is left to the caller, the stint's alarms are
    // cleared, and a release of the run is refused from now on.
    void EndRun();
    // Runs fnAction under the run lock while run nRun goes on (neither ended
    // nor followed by a start); false, without running it, otherwise.
    bool DoWhileRunGoesOn(uint32_t nRun, const std::function<void()>& fnAction);
    // The moment (GetTime) the current run's race time ran out: the
    // millisecond its end fell due, or the winning passing of a race by laps,
    // however late anyone acted on it; eUnset while the race time has not run
    // out (a run ended before its end, a stopped clock, a race by laps
    // without its end).
    uint32_t GetRaceTimeEnd() const;
    // A race by laps ends at nAt (GetTime), its winning passing's moment:
    // the worker acts on it as on the end of a race time (paused, the power
    // it switched on switched off), once, and only while run nRun of a race
    // by laps goes on. Called by the lap-timer reader: it only hands the end
    // to the worker and takes no lock a power switch holds.
    void EndLapRace(uint32_t nRun, uint32_t nAt);
    // The lanes of the mask (bit n = lane n) go off on the worker, while run
    // nRun goes on (lanes through their laps). Takes no lock a power switch
    // holds.
    void SwitchOffLanes(uint32_t nRun, uint32_t nLaneMask);
    // The moment (GetTime) the current run ended: the end of its race time,
    // or the moment the window ended it before (EndRun); eUnset while it goes
    // on.
    uint32_t GetRunEndTime() const;
    // Pauses or resumes; clears the pause alarm. Resuming returns the
    // milliseconds spent paused, pausing 0.
    uint32_t Pause(bool bPause);
    bool IsPaused() const { return Spans().bPaused; }

    void SetWarnings(int nSeconds, bool bEnabled, bool bIntermission);
    void SetPreEndAlarm(int nSeconds);
    // Arms the pre-end alarm at a race time (milliseconds since the start),
    // whether the race runs by time or by laps; while the clock does not run
    // the alarm is cleared instead.
    void SetPreEndAlarmAtRaceTime(uint32_t nMilliseconds);
    void SetLaneAlarm(int nSlot, uint32_t nMilliseconds);
    void ClearLaneAlarm(int nSlot);
    uint32_t GetLaneAlarmRemaining(int nSlot) const;
    void EndCountdownNow();

    // A lane's time alarm (lane 0-7), at a moment of the program's time
    // (GetTime), fired whether the race clock runs, stands or is paused: the
    // race format's OnLaneTimeUp is called with the lanes whose moment came.
    // Not part of a run: a start leaves these alarms alone.
    void SetLaneTimeAlarm(int nLane, uint32_t nAtTime);
    void ClearLaneTimeAlarm(int nLane);
    uint32_t GetLaneTimeAlarm(int nLane) const;

    // The pause alarm, in milliseconds of paused time (race formats set it
    // directly; eUnset clears it).
    void SetPauseAlarm(uint32_t nMilliseconds);
    uint32_t GetPauseAlarm() const { return m_nPauseAlarm.load(); }
    uint32_t GetAlarm(int nSlot) const;

    int GetRemainingSeconds() const;
    double GetRemainingTime() const;
    bool IsRunning() const { return m_bRunning.load(); }
    bool IsTimedRaceRunning() const { return m_bRunning.load() && !m_bLapBased.load(); }
    bool IsLapRaceExpired() { return m_bLapBased.load() && IsExpired(); }
    bool IsExpired();
    bool IsLapBased() const { return m_bLapBased.load(); }
    int GetLapTarget() const { return m_nLapTarget.load(); }

    int GetDisplayMode() const { return m_nDisplayMode.load(); }
    void SetDisplayMode(int nMode) { m_nDisplayMode.store(nMode); }
    // Clock texts (GUI thread).
    std::string FormatClock();
    std::string GetAmPmText() const;
    std::string GetClockText() const;

    // Stops the timer, the worker and the alarm caller; alarms fire no more
    // afterwards.
    void StopTimer();

    // Waits until the worker has handled every alarm fired so far and the
    // alarm caller has made every call they asked for; false after
    // nTimeoutMs without that. For callers that step the clock by hand.
    bool WaitForAlarmsHandled(int nTimeoutMs = 5000) const;

private:
    // The moments the counters are read from, in nanoseconds of the timer's
    // clock: the current run or pause began at nSegmentStart; before it the
    // clock had run nRunningBefore in all and nRaceBefore since the start.
    struct structSpans
    {
        bool bPaused = true;
        int64_t nSegmentStart = 0;
        int64_t nRunningBefore = 0;
        int64_t nRaceBefore = 0;
        uint32_t nLastPauseMs = 0;  // the length of the last pause, once resumed
    };

    static constexpr uint8_t kAllLanes = 0xFF;
    static constexpr int64_t kNanosPerMilli = 1000000;
    static constexpr int kPowerStateOff = 0;

    CWatch() = default;
    static CWatch* CreateInstance();
    void Init();
    int64_t Now() const { return m_pTimer ? m_pTimer->GetNanoseconds() : 0; }
    structSpans Spans() const;
    static int64_t RaceNanos(const structSpans& spans, int64_t nNow);
    void WakeTimer();
    static int64_t TimerCallback(void* pUser, int64_t nNowNs);
    int64_t OnWake(int64_t nNowNs);
    // The race format's calls one firing asked for, made by the alarm caller
    // in this order: pre-end, stop-and-go, track call, lanes' time up.
    struct structFormatCalls
    {
        uint32_t nRun = 0;  // the run the alarms were taken in (GetAlarmRun)
        bool bPreEnd = false;
        uint32_t nStopAndGoMask = 0;
        bool bTrackCall = false;
        uint32_t nTimeUpMask = 0;
    };
    void WorkerThread();
    void HandleFiredAlarms();
    // The end of a race by laps asked for (EndLapRace), made the fired end
    // of its run when that run still goes on.
    void TakeLapRaceEnd();
    void HandleEnd();
    void HandleLanesOff();
    void CallerThread();
    void QueueFormatCalls(const structFormatCalls& calls);
    void MakeFormatCalls(const structFormatCalls& calls);
    void StopCaller();
    // Under the run lock: the current run's end is taken and its stint's
    // alarms cleared.
    void EndRunLocked();

    static std::atomic<CWatch*> s_pInstance;
    static std::mutex s_instanceLock;

    mutable std::mutex m_spansLock;
    structSpans m_spans;
    std::atomic<bool> m_bWorkerRun{false};
    std::atomic<bool> m_bWorkerLeft{true};
    std::atomic<uint32_t> m_nAlarm[eAlarmCount];
    std::atomic<uint32_t> m_nPauseAlarm{eUnset};
    std::atomic<uint32_t> m_nLaneTimeAlarm[8];
    std::unique_ptr<IMillisecondTimer> m_pTimer;
    CAutoResetEvent m_workerEvent;
    std::thread m_worker;
    std::atomic<bool> m_bSwitchedPower{false};
    std::atomic<bool> m_bLapBased{false};
    std::atomic<int> m_nLapTarget{0};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bIntermissionWarnings{false};
    std::atomic<int> m_nDisplayMode{eDisplayWallClock};
    std::string m_strClock;
    std::string m_strAmPmStacked;
    std::string m_strAmPm;

    // Hand-over counts between the timer and the worker: signals sent, and
    // the signals whose alarms the worker has handled.
    std::atomic<uint32_t> m_nSignals{0};
    std::atomic<uint32_t> m_nSignalsHandled{0};
    // Set by the timer when the end alarm fires; taken by the worker, or
    // dropped when the run ends otherwise or a start begins a new one.
    std::atomic<bool> m_bEndFired{false};
    // The moment (GetTime) the end alarm of the current run fell due.
    std::atomic<uint32_t> m_nEndDueAt{eUnset};

    // The end of a race by laps and the lanes to switch off, handed to the
    // worker (EndLapRace, SwitchOffLanes).
    std::atomic<bool> m_bLapEndAsked{false};
    std::atomic<uint32_t> m_nLapEndRun{0};
    std::atomic<uint32_t> m_nLapEndAt{0};
    std::mutex m_lanesOffLock;
    std::deque<std::pair<uint32_t, uint32_t>> m_lanesOff;  // (run, lane mask)

    std::mutex m_runLock;
    std::atomic<uint32_t> m_nRun{0};
    std::atomic<bool> m_bRunEnded{false};
    std::atomic<uint32_t> m_nRunEndedAt{eUnset};
    std::atomic<uint32_t> m_nAlarmRun{0};

    // The alarm caller: the calls the worker handed over, and how many were
    // handed over and made (WaitForAlarmsHandled).
    std::mutex m_callsLock;
    std::condition_variable m_callsCondition;
    std::deque<structFormatCalls> m_calls;
    bool m_bCallerRun = false;
    std::thread m_caller;
    std::atomic<uint32_t> m_nCallsQueued{0};
    std::atomic<uint32_t> m_nCallsMade{0};
};
