// The 1 ms periodic timer: calls a tick function once for every millisecond
// that passes. The real form is a thread sleeping to absolute CLOCK_MONOTONIC
// deadlines; when it wakes late it runs the missed ticks (a bounded number per
// wake-up, the rest carried to the next), so no tick is ever dropped and the
// count of ticks never drifts from the monotonic clock. Tests replace it by a
// hand-stepped form through the factory hook.
#pragma once

#include "CoreCode/Foundation/ProcessService.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class IMillisecondTimer
{
public:
    using TickFunction = void (*)(void* pUser);

    virtual ~IMillisecondTimer() = default;
    // Begins the periodic ticks; false when the timer could not start.
    virtual bool Start(TickFunction pfnTick, void* pUser) = 0;
    // Ends the ticks; no tick runs once it returns. Safe to call twice.
    virtual void Stop() = 0;
    // Tick n (counted from 1 since Start) stands for the n-th millisecond
    // after the start. Returns the number of the tick whose millisecond holds
    // the present moment: ticks up to it lie before now or around it, even
    // when some of them have not run yet; later ticks lie wholly after now.
    virtual uint64_t GetCurrentTick() const = 0;
};

// The real timer.
class CMonotonicMillisecondTimer : public IMillisecondTimer
{
public:
    // Ticks run per wake-up at most; the rest waits for the next wake-up.
    enum { eMaxTicksPerWakeUp = 64 };

    CMonotonicMillisecondTimer() = default;
    ~CMonotonicMillisecondTimer() override;
    bool Start(TickFunction pfnTick, void* pUser) override;
    void Stop() override;
    // The millisecond in progress: the one that ends at the next deadline.
    uint64_t GetCurrentTick() const override;

    // Figures for measurements: ticks run, the largest number of ticks that
    // one wake-up found due, and the CPU time the timer thread has used.
    uint64_t GetTicksRun() const { return m_nTicksRun.load(std::memory_order_relaxed); }
    uint64_t GetLargestBacklog() const { return m_nLargestBacklog.load(std::memory_order_relaxed); }
    // Nanoseconds of CPU time of the timer thread; -1 when not running.
    int64_t GetThreadCpuNanoseconds();
    // True when the timer thread runs with real-time scheduling.
    bool IsRealTime() const { return m_bRealTime.load(); }

private:
    void Run();

    TickFunction m_pfnTick = nullptr;
    void* m_pUser = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStarted{false};
    std::atomic<int64_t> m_nStartNanos{-1};  // CLOCK_MONOTONIC at tick 0
    std::atomic<uint64_t> m_nTicksRun{0};
    std::atomic<uint64_t> m_nLargestBacklog{0};
    std::atomic<bool> m_bRealTime{false};
};

// A timer that ticks only when told to, on the caller's thread (tests).
class CManualMillisecondTimer : public IMillisecondTimer
{
public:
    bool Start(TickFunction pfnTick, void* pUser) override;
    void Stop() override;
    // A hand-stepped clock stands at the end of the last tick stepped.
    uint64_t GetCurrentTick() const override { return m_nStepped.load(); }
    // Runs nCount ticks now (nothing when not started).
    void Step(uint32_t nCount = 1);
    bool IsStarted() const { return m_bStarted.load(); }

private:
    std::atomic<TickFunction> m_pfnTick{nullptr};
    std::atomic<void*> m_pUser{nullptr};
    std::atomic<bool> m_bStarted{false};
    std::atomic<uint64_t> m_nStepped{0};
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
