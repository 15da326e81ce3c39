// The race clock: cost of the stamp and of one tick, drift of the clock
// against the monotonic clock with every core busy, the CPU the timer thread
// uses, and the wall time of a 2 s race under load.
//
// The drift run lasts 3 s; with BREXOVANT_LONG_BENCH set it lasts 60 s.
#include "CoreCode/Singletons/Watch.h"
#include "Platform/MillisecondTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {
CMonotonicMillisecondTimer* g_pRealTimer = nullptr;
CManualMillisecondTimer* g_pManualTimer = nullptr;

// The race clock's timers, each installed for one benchmark.
std::unique_ptr<IMillisecondTimer> MakeRealTimer()
{
    auto p = std::make_unique<CMonotonicMillisecondTimer>();
    g_pRealTimer = p.get();
    return p;
}

std::unique_ptr<IMillisecondTimer> MakeManualTimer()
{
    auto p = std::make_unique<CManualMillisecondTimer>();
    g_pManualTimer = p.get();
    return p;
}

int64_t MonotonicNanos()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Keeps every core busy while it exists.
class CBusyCores
{
public:
    CBusyCores()
    {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile uint64_t x = 0;
                while (!m_bStop.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~CBusyCores()
    {
        m_bStop = true;
        for (auto& t : m_threads) t.join();
    }
    size_t Count() const { return m_threads.size(); }

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_threads;
};

// Lag of the clock behind CLOCK_MONOTONIC, relative to a reference moment,
// in milliseconds: taken just after each of nEdges ticks and the smallest
// kept, so that the delay of seeing a tick does not count.
double LagAtTickEdges(CWatch& w, int64_t nMonoRef, uint32_t nStampRef, int nEdges)
{
    double dBest = 1e9;
    for (int i = 0; i < nEdges; ++i) {
        const uint32_t n = w.GetTime();
        uint32_t nStamp;
        while ((nStamp = w.GetTime()) == n) {
        }
        const int64_t nMono = MonotonicNanos();
        dBest = std::min(dBest, static_cast<double>(nMono - nMonoRef) / 1e6 - static_cast<double>(nStamp - nStampRef));
    }
    return dBest;
}
}  // namespace

static void BM_WatchGetTime(benchmark::State& state)
{
    CScopedHook<CMillisecondTimerFactoryHook> manualTimer(MakeManualTimer);
    CWatch::DestroyInstance();
    for (auto _ : state) benchmark::DoNotOptimize(CWatch::GetInstance()->GetTime());
    CWatch::DestroyInstance();
}
BENCHMARK(BM_WatchGetTime);

// One tick of a running race with all sixteen slots armed.
static void BM_WatchTick(benchmark::State& state)
{
    CScopedHook<CMillisecondTimerFactoryHook> manualTimer(MakeManualTimer);
    CWatch::DestroyInstance();
    CWatch& w = *CWatch::GetInstance();
    w.Start(4000000, false, 4, false);
    w.SetWarnings(3000000, true, true);
    w.SetPreEndAlarm(5);
    for (int i = 8; i <= 15; ++i) w.SetLaneAlarm(i, 3500000000u);
    for (auto _ : state) g_pManualTimer->Step(1);
    CWatch::DestroyInstance();
}
BENCHMARK(BM_WatchTick);

// Drift of the race clock against CLOCK_MONOTONIC with every core busy (the
// change of its lag between the start and the end of the run), the largest
// lag seen on the way, and the CPU the timer thread used.
static void BM_WatchDriftAllCoresBusy(benchmark::State& state)
{
    const char* pLong = std::getenv("BREXOVANT_LONG_BENCH");
    const int nSeconds = (pLong && *pLong && *pLong != '0') ? 60 : 3;
    for (auto _ : state) {
        CScopedHook<CMillisecondTimerFactoryHook> realTimer(MakeRealTimer);
        CWatch::DestroyInstance();
        CBusyCores busy;
        CWatch& w = *CWatch::GetInstance();
        w.Start(100000, false, 4, false);  // a race runs, so every tick checks the slots
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        const uint32_t nStamp0 = w.GetTime();
        const int64_t nMono0 = MonotonicNanos();
        const int64_t nCpu0 = g_pRealTimer->GetThreadCpuNanoseconds();
        const double dLagStart = LagAtTickEdges(w, nMono0, nStamp0, 50);
        double dMaxLagMs = 0;
        const int64_t nEnd = nMono0 + static_cast<int64_t>(nSeconds) * 1000000000;
        while (MonotonicNanos() < nEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const uint32_t nStamp = w.GetTime();
            const int64_t nMono = MonotonicNanos();
            dMaxLagMs = std::max(dMaxLagMs, static_cast<double>(nMono - nMono0) / 1e6 -
                                                static_cast<double>(nStamp - nStamp0) - dLagStart);
        }
        const double dLagEnd = LagAtTickEdges(w, nMono0, nStamp0, 50);
        const int64_t nCpu1 = g_pRealTimer->GetThreadCpuNanoseconds();
        const double dWallMs = static_cast<double>(MonotonicNanos() - nMono0) / 1e6;

        state.counters["seconds"] = nSeconds;
        state.counters["busy_threads"] = static_cast<double>(busy.Count());
        state.counters["drift_ms"] = dLagEnd - dLagStart;
        state.counters["max_lag_ms"] = dMaxLagMs;
        state.counters["clock_thread_cpu_pct"] = 100.0 * static_cast<double>(nCpu1 - nCpu0) / (dWallMs * 1e6);
        state.counters["largest_backlog_ticks"] = static_cast<double>(g_pRealTimer->GetLargestBacklog());
        state.counters["realtime_sched"] = g_pRealTimer->IsRealTime() ? 1 : 0;
        CWatch::DestroyInstance();
    }
}
BENCHMARK(BM_WatchDriftAllCoresBusy)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Wall time from the start of a 2 s race until it reports its end, with
// every core busy.
static void BM_WatchTwoSecondRaceAllCoresBusy(benchmark::State& state)
{
    for (auto _ : state) {
        CScopedHook<CMillisecondTimerFactoryHook> realTimer(MakeRealTimer);
        CWatch::DestroyInstance();
        CBusyCores busy;
        CWatch& w = *CWatch::GetInstance();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t nStart = MonotonicNanos();
        w.Start(2.0, false, 4, false);
        while (!w.IsExpired()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        state.counters["race_s"] = static_cast<double>(MonotonicNanos() - nStart) / 1e9;
        CWatch::DestroyInstance();
    }
}
BENCHMARK(BM_WatchTwoSecondRaceAllCoresBusy)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
