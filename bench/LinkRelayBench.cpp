// A scoreboard row from one linked copy to another through the link server,
// each copy on its own 50 ms tick as the scoreboard runs it: C1's tick
// forwards the row, S's tick relays it, C2's tick puts it in C2's list.
// Measured from the moment the row is posted on C1 to its dispatch on C2,
// over 1000 rows posted at random moments of the ticks. The goal is a p99 of
// at most three ticks (150 ms); p99_vs_goal is p99 / 150 ms.
//
// The two arguments are the phases of S's and C2's ticks after C1's, in ms:
// evenly spread (17, 34), and the worst case (49, 98: each tick comes just
// before the row arrives, so every hop waits almost a whole tick).
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkServer.h"
#include "Platform/Sockets/LittleEndian.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kRows = 1000;
constexpr auto kTick = std::chrono::milliseconds(50);

// The link runs on both sides; the scoreboard is shared (mode 1).
class CRelayRuntime : public ILinkRuntime
{
public:
    bool IsServerRunning() override { return true; }
    bool IsClientRunning() override { return true; }
    int GetClientSocket() override { return 0; }
    std::string GetClientName() override { return std::string(); }
    std::string GetServerName() override { return std::string(); }
};

class CRelaySettings : public ILinkSettings
{
public:
    long GetCoordinationMode() override { return 1; }
    bool GetConvertToPoints() override { return false; }
    long GetRemoteTrackNumber() override { return 1; }
};

class CCountingLog : public ILinkLog
{
public:
    void Add(const std::string& strText, int) override
    {
        if (strText.find("Signon accepted.") != std::string::npos) nAccepted.fetch_add(1);
    }
    std::atomic<int> nAccepted{0};
};

// One copy's tick: every 50 ms from its phase on, its queue drained into fnHandle.
class CTicker
{
public:
    CTicker(CQueue& queue, Clock::time_point first, std::function<void(std::uint8_t*, std::uint32_t)> fnHandle)
        : m_thread([this, &queue, first, fnHandle] {
              for (Clock::time_point next = first; !m_bStop.load(); next += kTick) {
                  std::this_thread::sleep_until(next);
                  std::uint32_t nLength = 0;
                  while (std::uint8_t* p = queue.Pop(&nLength)) {
                      fnHandle(p, nLength);
                      CQueue::FreeBlock(p);
                  }
              }
          })
    {
    }
    ~CTicker()
    {
        m_bStop.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

std::vector<std::uint8_t> Row(int nId)
{
    std::vector<std::uint8_t> row(structLinkMessage::eScoreboardRecordSize, 0);
    WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
    WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    WriteInt32LE(row.data() + 100, nId);
    return row;
}

}  // namespace

static void BM_LinkRowThroughServerLatency(benchmark::State& state)
{
    CRelayRuntime runtime;
    CRelaySettings settings;
    CCountingLog log;
    CScopedService<CLinkRuntimeSeam> linkRuntimeInstalled(&runtime);
    CScopedService<CLinkSettingsSeam> linkSettingsInstalled(&settings);
    CScopedService<CLinkLogSeam> linkLogInstalled(&log);
    CLinkRole::GetInstance();
    CWatch::GetInstance();
    const auto phaseS = std::chrono::milliseconds(state.range(0));
    const auto phaseC2 = std::chrono::milliseconds(state.range(1));

    for (auto _ : state) {
        CQueue queueS, queueC1, queueC2;
        CLinkServer server;
        server.SetBindAddress("127.0.0.1");
        server.Start(&queueS, "S", "bench", 0);
        while (server.GetListenPort() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CLinkClient c1, c2;
        std::array<std::atomic<std::int64_t>, kRows> postedAt{};
        std::array<std::int64_t, kRows> latency{};
        std::atomic<int> nArrived{0};
        // The clients connect before the ticks begin; their sign-on goes through the ticks.
        c1.Start(&queueC1, "C1", "bench", "127.0.0.1", server.GetListenPort());
        c2.Start(&queueC2, "C2", "bench", "127.0.0.1", server.GetListenPort());
        {
            const Clock::time_point start = Clock::now() + kTick;
            CTicker tickS(queueS, start + phaseS,
                          [&](std::uint8_t* p, std::uint32_t n) { server.HandleMessage(p, n); });
            CTicker tickC1(queueC1, start, [&](std::uint8_t* p, std::uint32_t n) { c1.OnMessage(p, n); });
            CTicker tickC2(queueC2, start + phaseC2, [&](std::uint8_t* p, std::uint32_t n) {
                c2.OnMessage(p, n);
                if (ReadInt32LE(p + 8) != eCMD_SCOREBOARD_DATA || ReadInt32LE(p + 4) == 0) return;
                const int nId = ReadInt32LE(p + 100);
                if (nId < 0 || nId >= kRows) return;
                latency[nId] = Clock::now().time_since_epoch().count() - postedAt[nId].load();
                nArrived.fetch_add(1);
            });
            while (log.nAccepted.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));

            // Rows at random moments: 3 to 11 ms apart.
            std::mt19937 random(4711);
            std::uniform_int_distribution<int> gap(3000, 11000);
            for (int nId = 0; nId < kRows; ++nId) {
                std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
                const std::vector<std::uint8_t> row = Row(nId);
                postedAt[nId].store(Clock::now().time_since_epoch().count());
                queueC1.Push(row.data(), static_cast<std::uint32_t>(row.size()));
            }
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (nArrived.load() < kRows && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        c1.Stop();
        c2.Stop();
        server.Stop();
        if (nArrived.load() < kRows) {
            state.SkipWithError("rows were lost");
            break;
        }
        std::vector<double> ms;
        for (std::int64_t n : latency)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::duration(n)).count());
        std::sort(ms.begin(), ms.end());
        const double dP50 = ms[ms.size() / 2];
        const double dP99 = ms[ms.size() * 99 / 100 - 1];
        state.SetIterationTime(ms.back() / 1000.0);
        state.counters["p50_ms"] = dP50;
        state.counters["p99_ms"] = dP99;
        state.counters["max_ms"] = ms.back();
        state.counters["p99_vs_goal"] = dP99 / 150.0;
    }
    CLinkRole::DestroyInstance();
}
BENCHMARK(BM_LinkRowThroughServerLatency)->Args({17, 34})->Args({49, 98})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
