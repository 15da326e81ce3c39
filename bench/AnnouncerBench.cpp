// The announcer's queue: the cost of Add into a ring with room (one thread,
// nothing else running), then Add from one and from four threads while the
// player plays without a break (each item lasts 100 us, so the ring is mostly
// full and most further items are dropped). Reported per call: the mean, the
// worst single call (a call that waited on playback would take 100 us or
// more), the share of items that found room, and the ratio of the mean to
// the uncontended Add of the same run.
#include "CoreCode/Announcer/Announcer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Plays every item for a set time, counting them.
class CBusySound : public ISoundOutput
{
public:
    explicit CBusySound(std::chrono::microseconds play) : m_play(play) {}
    bool PlayFile(const std::string&, const std::atomic<bool>*) override
    {
        const auto end = Clock::now() + m_play;
        while (Clock::now() < end) {
        }
        m_nPlayed.fetch_add(1);
        return true;
    }
    bool PlaySamples(const std::vector<int16_t>&, int, const std::atomic<bool>*) override { return true; }
    bool PlaySilence(int, const std::atomic<bool>*) override { return true; }
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
    void SetVolume(uint32_t) override {}

    std::atomic<long> m_nPlayed{0};

private:
    std::chrono::microseconds m_play;
};

const std::string kItem = "..\\Common\\PlingPlung.wav";
double g_dUncontendedNs = 0;

// 100 Adds into an idle ring per iteration, timed by hand; the ring is
// emptied between iterations.
void BM_AnnouncerAddWithRoom(benchmark::State& state)
{
    auto pSound = std::make_shared<CBusySound>(std::chrono::microseconds(0));
    CAnnouncer announcer("/nowhere/", pSound, nullptr);
    double dTotalNs = 0;
    long nCalls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i) announcer.Add(kItem);
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        dTotalNs += static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        nCalls += 100;
        announcer.WaitIdle();
    }
    g_dUncontendedNs = dTotalNs / static_cast<double>(std::max(1L, nCalls));
    state.counters["ns_per_add"] = g_dUncontendedNs;
}
BENCHMARK(BM_AnnouncerAddWithRoom)->UseManualTime()->Iterations(40);

std::unique_ptr<CAnnouncer> g_pBusy;
std::shared_ptr<CBusySound> g_pBusySound;
// Each adder's own figures, written inside its loop (so they are complete
// when the loop's closing barrier lets thread 0 read them).
struct alignas(64) structAdder
{
    int64_t nWorstNs = 0;
    int64_t nTotalNs = 0;
    long nAdds = 0;
    long nLong = 0;  // calls of a play's length or more
};
structAdder g_adders[4];

void BM_AnnouncerAddWhilePlaying(benchmark::State& state)
{
    const int t = state.thread_index();
    if (t == 0) {
        g_pBusySound = std::make_shared<CBusySound>(std::chrono::microseconds(100));
        g_pBusy = std::make_unique<CAnnouncer>("/nowhere/", g_pBusySound, nullptr);
        for (structAdder& a : g_adders) a = structAdder();
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        g_pBusy->Add(kItem);
        const int64_t n = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        structAdder& a = g_adders[t];
        a.nWorstNs = std::max(a.nWorstNs, n);
        a.nTotalNs += n;
        ++a.nAdds;
        if (n >= 100000) ++a.nLong;
    }
    if (t == 0) {
        const long nPlayed = g_pBusySound->m_nPlayed.load();
        g_pBusy.reset();  // what still waits in the ring is not played
        int64_t nWorst = 0, nTotal = 0;
        long nAdds = 0, nLong = 0;
        for (const structAdder& a : g_adders) {
            nWorst = std::max(nWorst, a.nWorstNs);
            nTotal += a.nTotalNs;
            nAdds += a.nAdds;
            nLong += a.nLong;
        }
        nAdds = std::max(1L, nAdds);
        const double dMean = static_cast<double>(nTotal) / static_cast<double>(nAdds);
        state.counters["ns_per_add"] = dMean;
        state.counters["worst_us"] = static_cast<double>(nWorst) / 1000.0;
        state.counters["calls_over_100us_ppm"] = 1e6 * static_cast<double>(nLong) / static_cast<double>(nAdds);
        state.counters["found_room_pct"] =
            100.0 * static_cast<double>(std::min<long>(nPlayed + CAnnouncer::eRingSize, nAdds)) / static_cast<double>(nAdds);
        if (g_dUncontendedNs > 0) state.counters["ratio_to_uncontended"] = dMean / g_dUncontendedNs;
    }
}
BENCHMARK(BM_AnnouncerAddWhilePlaying)->Threads(1)->Threads(4)->UseRealTime();
}  // namespace
