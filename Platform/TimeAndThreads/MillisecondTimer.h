// The race clock's timer: a clock that counts from its start, and a thread
// that sleeps until the moment its owner asks to be called next. The owner's
// wake function reads the clock, does what is due and returns when it is due
// again (or never); a change made by another thread (a start, a pause, an
// alarm set) calls Wake, and the function runs again at once and plans anew.
// So the thread sleeps without a timeout while nothing is due, and wakes at
// the moment something is due, not on a periodic tick.
//
// The real form reads CLOCK_MONOTONIC and sleeps to absolute deadlines with a
// timer slack of one nanosecond, so a due moment is met to well within a
// millisecond. Tests replace it through the factory hook by a hand-stepped
// clock that moves one millisecond at a time on the caller's thread.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IMillisecondTimer
{
public:
    // Returned by a wake function that has nothing due.
    static constexpr int64_t kNever = INT64_MAX;
    // Called on the timer's thread with the clock's time (nanoseconds since
    // Start); returns the clock time at which it is to be called again, or
    // kNever. It is never called before the time it returned, except after
    // a Wake.
    using WakeFunction = int64_t (*)(void* pUser, int64_t nNowNs);

    virtual ~IMillisecondTimer() = default;
    // Starts the clock at 0 and calls the wake function at once; false when
    // the timer could not start.
    virtual bool Start(WakeFunction pfnWake, void* pUser) = 0;
    // No call of the wake function runs once it returns. Safe to call twice.
    virtual void Stop() = 0;
    // Nanoseconds since Start (0 before it).
    virtual int64_t GetNanoseconds() const = 0;
    // Something the wake function looks at changed: it is called again soon,
    // whatever it returned last.
    virtual void Wake() = 0;
};

// The real timer.
class CMonotonicMillisecondTimer : public IMillisecondTimer
{
public:
    CMonotonicMillisecondTimer() = default;
    ~CMonotonicMillisecondTimer() override;
    bool Start(WakeFunction pfnWake, void* pUser) override;
    void Stop() override;
    int64_t GetNanoseconds() const override;
    void Wake() override;

    // Figures for measurements: how often the thread has called the wake
    // function, and the CPU time it has used.
    uint64_t GetWakeCount() const { return m_nWakes.load(std::memory_order_relaxed); }
    // Nanoseconds of CPU time of the timer thread; -1 when not running.
    int64_t GetThreadCpuNanoseconds();
    // True when the timer thread runs with real-time scheduling.
    bool IsRealTime() const { return m_bRealTime.load(); }

private:
    void Run();

    WakeFunction m_pfnWake = nullptr;
    void* m_pUser = nullptr;
    std::thread m_thread;
    std::mutex m_lock;  // the two flags below, for the sleep
    std::condition_variable m_changed;
    bool m_bStop = false;
    bool m_bWake = false;
    std::atomic<bool> m_bStarted{false};
    std::atomic<int64_t> m_nStartNs{-1};  // CLOCK_MONOTONIC at the start
    std::atomic<uint64_t> m_nWakes{0};
    std::atomic<bool> m_bRealTime{false};
};

// A clock that moves only when told to, on the caller's thread (tests).
class CManualMillisecondTimer : public IMillisecondTimer
{
public:
    bool Start(WakeFunction pfnWake, void* pUser) override;
    void Stop() override;
    // A hand-stepped clock stands at the end of the last millisecond stepped.
    int64_t GetNanoseconds() const override { return static_cast<int64_t>(m_nStepped.load()) * 1000000; }
    void Wake() override { m_bWake.store(true); }
    // Moves the clock nCount milliseconds, one at a time, calling the wake
    // function at each millisecond at which it is due (nothing when not started).
    void Step(uint32_t nCount = 1);
    // Moves the clock without calling the wake function, as a timer thread
    // held up by the machine; the next Step catches up with what fell due.
    void Advance(uint32_t nCount);
    bool IsStarted() const { return m_bStarted.load(); }
    // How often the wake function has been called.
    uint64_t GetWakeCount() const { return m_nWakes.load(); }

private:
    std::atomic<WakeFunction> m_pfnWake{nullptr};
    std::atomic<void*> m_pUser{nullptr};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bWake{false};
    std::atomic<int64_t> m_nDueNs{kNever};
    std::atomic<uint64_t> m_nStepped{0};
    std::atomic<uint64_t> m_nWakes{0};
};

// How the race clock's timer is made: the real one unless a test installed
// a factory of its own (a hand-stepped timer).
class CMillisecondTimerFactoryHook
    : public CProcessHook<CMillisecondTimerFactoryHook, std::unique_ptr<IMillisecondTimer>()>
{
public:
    static constexpr const char* kName = "MillisecondTimerFactory";
    static Function& DefaultForm();  // makes a CMonotonicMillisecondTimer
};

// A new timer from the factory hook.
inline std::unique_ptr<IMillisecondTimer> CreateMillisecondTimer() { return CMillisecondTimerFactoryHook::Get()(); }

// Raises the calling thread's scheduling priority as far as the process may
// (real-time first for the timer, else a lower nice value); quietly keeps the
// normal priority when neither is allowed. Returns true when raised.
bool RaiseThreadPriority(bool bRealTime);
