// The race clock: cost of the stamp beside a bare read of the monotonic
// clock, cost of one wake of its timer with every slot armed, the lateness of
// its alarms in a long race beside a bare thread sleeping to the same kind of
// deadlines, and the wall time of a 2 s race with every core busy.
//
// The alarm run lasts 3 s; with BREXOVANT_LONG_BENCH set it lasts 600 s (a
// 10-minute race).
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "bench/Quantile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace {
CManualMillisecondTimer* g_pManualTimer = nullptr;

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

// The real timer with a note of each moment it was due and when its
// function ran for it: the lateness of each firing, in microseconds.
class CTimedRealTimer : public IMillisecondTimer
{
public:
    bool Start(WakeFunction pfnWake, void* pUser) override
    {
        m_pfnWake = pfnWake;
        m_pUser = pUser;
        return m_real.Start(&CTimedRealTimer::OnWake, this);
    }
    void Stop() override { m_real.Stop(); }
    int64_t GetNanoseconds() const override { return m_real.GetNanoseconds(); }
    void Wake() override { m_real.Wake(); }

    CMonotonicMillisecondTimer m_real;
    std::vector<double> m_fireLateUs;  // on the timer's thread until it stops
    std::atomic<int64_t> m_nLastFiredDue{-1};

private:
    static int64_t OnWake(void* pUser, int64_t nNow)
    {
        auto* pThis = static_cast<CTimedRealTimer*>(pUser);
        if (pThis->m_nDue != kNever && nNow >= pThis->m_nDue) {
            pThis->m_fireLateUs.push_back(static_cast<double>(nNow - pThis->m_nDue) / 1e3);
            pThis->m_nLastFiredDue.store(pThis->m_nDue);
        }
        pThis->m_nDue = pThis->m_pfnWake(pThis->m_pUser, nNow);
        return pThis->m_nDue;
    }
    WakeFunction m_pfnWake = nullptr;
    void* m_pUser = nullptr;
    int64_t m_nDue = kNever;
};

CTimedRealTimer* g_pTimedTimer = nullptr;

// The race format's side of a race with stop-and-go penalties on eight
// lanes: each expiry is noted (how long after its due moment the worker
// called out) and the lane gets its next penalty, 0.2 to 2 s ahead.
class CPenaltyLanes : public IRaceManagerAlarms
{
public:
    void OnPreEndAlarm() override {}
    void OnTrackCallAlarm() override {}
    void OnLaneTimeUp(int) override {}
    void OnStopAndGoExpired(int nMask) override
    {
        const int64_t nNow = g_pTimedTimer->GetNanoseconds();
        const int64_t nDue = g_pTimedTimer->m_nLastFiredDue.load();
        std::lock_guard<std::mutex> lock(m_lock);
        if (nDue >= 0) m_calloutLateUs.push_back(static_cast<double>(nNow - nDue) / 1e3);
        for (int nLane = 0; nLane < 8; ++nLane)
            if (nMask & (1 << nLane)) Arm(nLane);
    }
    void Arm(int nLane) { CWatch::GetInstance()->SetLaneAlarm(CWatch::eFirstLaneAlarm + nLane, m_delay(m_random)); }
    std::vector<double> m_calloutLateUs;
    std::mutex m_lock;

private:
    std::mt19937 m_random{97};
    std::uniform_int_distribution<uint32_t> m_delay{200, 2000};
};

std::vector<double> BareSleeps(int nSeconds)
{
    std::vector<double> late;
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> delay(200, 2000);
    const int64_t nEnd = MonotonicNanos() + static_cast<int64_t>(nSeconds) * 1000000000;
    int64_t nDue = MonotonicNanos();
    while (nDue < nEnd) {
        nDue += delay(random) * 1000000 / 8;  // eight lanes' worth of deadlines
        timespec ts{static_cast<time_t>(nDue / 1000000000), static_cast<long>(nDue % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        late.push_back(static_cast<double>(MonotonicNanos() - nDue) / 1e3);
    }
    return late;
}

// A bare thread sleeping to absolute deadlines as often as the race's alarms
// fall due, with the timer thread's priority and timer slack: what the
// machine gives such a thread, the lateness in microseconds.
std::vector<double> BareSleeperLateness(int nSeconds)
{
    std::vector<double> late;
    std::thread sleeper([&] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        RaiseThreadPriority(true);
        late = BareSleeps(nSeconds);
    });
    sleeper.join();
    return late;
}

// Nanoseconds of one bare read of CLOCK_MONOTONIC, the yardstick of the
// clock's own costs.
double BareClockReadNanos()
{
    const int64_t t0 = MonotonicNanos();
    for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(MonotonicNanos());
    return static_cast<double>(MonotonicNanos() - t0) / 100000.0;
}

// Runs the benchmark's loop and reports each pass over a bare clock read
// measured just before.
template <typename F>
void PerBareClockRead(benchmark::State& state, F fnEach)
{
    const double dBareNs = BareClockReadNanos();
    const int64_t t0 = MonotonicNanos();
    int64_t nCount = 0;
    for (auto _ : state) {
        fnEach();
        ++nCount;
    }
    const double dEach = static_cast<double>(MonotonicNanos() - t0) / static_cast<double>(std::max<int64_t>(nCount, 1));
    state.counters["per_bare_clock_read"] = dEach / std::max(dBareNs, 1e-3);
}
}  // namespace

// The program's millisecond stamp beside a bare read of CLOCK_MONOTONIC.
static void BM_WatchGetTime(benchmark::State& state)
{
    CWatch::DestroyInstance();
    CWatch& w = *CWatch::GetInstance();  // the real timer
    PerBareClockRead(state, [&w] { benchmark::DoNotOptimize(w.GetTime()); });
    CWatch::DestroyInstance();
}
BENCHMARK(BM_WatchGetTime);

// One wake of the clock's timer in a running race with all sixteen slots
// armed, none due: what each wake-up costs, beside a bare clock read.
static void BM_WatchWake(benchmark::State& state)
{
    CScopedHook<CMillisecondTimerFactoryHook> manualTimer(MakeManualTimer);
    CWatch::DestroyInstance();
    CWatch& w = *CWatch::GetInstance();
    w.Start(4000000, false, 4, false);
    w.SetWarnings(3000000, true, true);
    w.SetPreEndAlarm(5);
    for (int i = 8; i <= 15; ++i) w.SetLaneAlarm(i, 3500000000u);
    PerBareClockRead(state, [] {
        g_pManualTimer->Wake();
        g_pManualTimer->Step(1);
    });
    CWatch::DestroyInstance();
}
BENCHMARK(BM_WatchWake);

// A race with stop-and-go penalties running out on eight lanes all the time:
// how late each alarm fires (the timer's thread at the due moment) and how
// late the worker calls the race format, beside a bare thread sleeping to
// deadlines as often in the same run; and how often the timer woke.
static void BM_WatchAlarmLateness(benchmark::State& state)
{
    const char* pLong = std::getenv("BREXOVANT_LONG_BENCH");
    const int nSeconds = (pLong && *pLong && *pLong != '0') ? 600 : 3;
    for (auto _ : state) {
        const std::vector<double> bare = BareSleeperLateness(std::max(3, nSeconds / 10));
        CScopedHook<CMillisecondTimerFactoryHook> timedTimer([] {
            auto p = std::make_unique<CTimedRealTimer>();
            g_pTimedTimer = p.get();
            return p;
        });
        CPenaltyLanes lanes;
        CScopedService<CRaceManagerAlarmsSeam> alarmsInstalled(&lanes);
        CWatch::DestroyInstance();
        CWatch& w = *CWatch::GetInstance();
        w.Start(nSeconds + 5, false, 4, false);
        w.SetWarnings(nSeconds + 5, true, false);
        for (int nLane = 0; nLane < 8; ++nLane) lanes.Arm(nLane);
        const uint64_t nWakes0 = g_pTimedTimer->m_real.GetWakeCount();
        const int64_t nCpu0 = g_pTimedTimer->m_real.GetThreadCpuNanoseconds();
        const int64_t t0 = MonotonicNanos();
        std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
        const double dWall = static_cast<double>(MonotonicNanos() - t0) / 1e9;
        const double dWakes = static_cast<double>(g_pTimedTimer->m_real.GetWakeCount() - nWakes0);
        const int64_t nCpu = g_pTimedTimer->m_real.GetThreadCpuNanoseconds() - nCpu0;
        w.StopTimer();  // the timer's notes are read once its thread has ended
        std::vector<double> callouts;
        {
            std::lock_guard<std::mutex> lock(lanes.m_lock);
            callouts = lanes.m_calloutLateUs;
        }
        const std::vector<double>& fires = g_pTimedTimer->m_fireLateUs;
        state.counters["seconds"] = nSeconds;
        state.counters["alarms"] = static_cast<double>(fires.size());
        state.counters["fire_p50_us"] = Quantile(fires, 0.50);
        state.counters["fire_p99_us"] = Quantile(fires, 0.99);
        state.counters["fire_max_us"] = Quantile(fires, 1.0);
        state.counters["callout_p99_us"] = Quantile(callouts, 0.99);
        state.counters["bare_sleep_p50_us"] = Quantile(bare, 0.50);
        state.counters["bare_sleep_p99_us"] = Quantile(bare, 0.99);
        state.counters["fire_p99_per_bare"] = Quantile(fires, 0.99) / std::max(1.0, Quantile(bare, 0.99));
        state.counters["timer_wakes_per_s"] = dWakes / dWall;
        state.counters["timer_cpu_pct"] = 100.0 * static_cast<double>(nCpu) / (dWall * 1e9);
        state.counters["realtime_sched"] = g_pTimedTimer->m_real.IsRealTime() ? 1 : 0;
        CWatch::DestroyInstance();
    }
}
BENCHMARK(BM_WatchAlarmLateness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Wall time from the start of a 2 s race until it reports its end, with
// every core busy.
static void BM_WatchTwoSecondRaceAllCoresBusy(benchmark::State& state)
{
    for (auto _ : state) {
        CWatch::DestroyInstance();  // the real timer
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
