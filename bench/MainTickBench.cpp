// The main window's 50 ms tick.
//
// BM_TickEightLanesRacing: CPU time of one tick while eight lanes race and
// every lane brings a new lap (and a new best lap) on every tick: the lap is
// queued on the link as the reader thread would, then the tick pops and
// processes it, refreshes all eight lanes' fields and the clock.
//
// BM_FrameToFieldLatency: real time from the last byte of a device frame
// written to a pseudo-terminal to the lane field's new text, with the
// lap-timer link on the real serial port, the real race clock and a tick
// thread running every 50 ms as the window's timer does. Reported as
// percentiles in milliseconds.
#include "../tests/support/Fakes/MainTickFakes.h"
#include "../tests/support/Peers/PtyDevice.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
std::string MakeTempDir()
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) return std::string();
    ::setenv("XDG_RUNTIME_DIR", szDir, 1);
    return szDir;
}

void RemoveDir(const std::string& strDir)
{
    std::error_code ec;
    std::filesystem::remove_all(strDir, ec);
}

void BM_TickEightLanesRacing(benchmark::State& state)
{
    const std::string strDir = MakeTempDir();
    if (strDir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    CScopedHook<CMillisecondTimerFactoryHook> manualClock([] { return std::make_unique<CManualMillisecondTimer>(); });
    {
        CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });  // the base behaviour
        auto pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + strDir + "/"});
        CEngine* pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeFreePractice);
        g_pSettings->COM_A.Set("(None)");
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->ShowVelocity.Set(true);
        pEngine->OpenTimingLink();
        CChronzet* pLink = CChronzet::GetInstance();
        CFakeTickView view;
        CFakeTickServices services;
        services.nPowerState = 1;
        CFakeTickTimer timer;
        CEngineRaceControlCore core(*pEngine);
        CMainTick tick(*pEngine, view, core, services, timer);
        tick.StartTimer();
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bCounting = 1;
        CWatch::GetInstance()->Start(3600.0, false, CWatch::eDisplayRemaining, false);
        pEngine->SetRaceState(eRaceStateRacing);
        double dTime = 1.0, dLap = 5.0;
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < 8; ++i) pLink->PushCounterMsg(i, static_cast<char>('1' + i), dTime + 0.01 * i);
            dLap -= 0.0001;  // every lap a new best lap
            dTime += dLap;
            state.ResumeTiming();
            tick.OnTimer(tick.GetTimerHandle());
        }
        benchmark::DoNotOptimize(pEngine->m_lanes[7].dStintLaps);
        if (pEngine->m_lanes[7].dStintLaps < 1) state.SkipWithError("no laps counted");
        pWiring.reset();
    }
    RemoveDir(strDir);
}
BENCHMARK(BM_TickEightLanesRacing)->Unit(benchmark::kMicrosecond);

// A window whose laps field of lane 1 notes when its text changes.
class CTimedView : public CFakeTickView
{
public:
    void SetTextAnimated(int nId, const std::string& s) override
    {
        if (nId == FakeLaneIds(0).nLaps) nChanged.store(std::chrono::steady_clock::now().time_since_epoch().count());
        CFakeTickView::SetText(nId, s);
    }
    std::atomic<int64_t> nChanged{0};
};

void BM_FrameToFieldLatency(benchmark::State& state)
{
    const std::string strDir = MakeTempDir();
    CPtyDevice device;
    if (strDir.empty() || !device.IsValid()) {
        state.SkipWithError("no temporary folder or pseudo-terminal");
        return;
    }
    device.StartAnswering("> ChronzetII - 2.3\n");
    std::vector<double> samples;
    {
        CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });  // the base behaviour
        auto pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + strDir + "/"});
        CEngine* pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeFreePractice);
        g_pSettings->COM_A.Set(device.SlavePath());
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->StintTime.Set(3600);
        g_pSettings->MinLapTime.Set(0);
        pEngine->OpenTimingLink();
        CTimedView view;
        CFakeTickServices services;
        services.bRealPower = true;
        CFakeTickTimer timer;
        CEngineRaceControlCore core(*pEngine);
        CMainTick tick(*pEngine, view, core, services, timer);
        tick.StartTimer();
        tick.OnButtonStart();
        if (pEngine->GetRaceState() != eRaceStateRacing) state.SkipWithError("the race did not start");

        // The GUI thread's stand-in: one tick every 50 ms.
        std::atomic<bool> bStop{false};
        std::thread ticker([&] {
            auto next = std::chrono::steady_clock::now();
            while (!bStop) {
                next += std::chrono::milliseconds(MAIN_TICK_MS);
                std::this_thread::sleep_until(next);
                tick.OnTimer(tick.GetTimerHandle());
            }
        });
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> phase(0, 49);
        uint32_t nDevice = static_cast<uint32_t>(pEngine->m_lanes[0].dPreviousDetection * 1000.0) + 1000;
        for (auto _ : state) {
            std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
            const int64_t nBefore = view.nChanged.load();
            nDevice += 4000;
            const std::string strFrame = CPtyDevice::Report('1', nDevice);
            device.Send(strFrame);
            const auto sent = std::chrono::steady_clock::now();
            while (view.nChanged.load() == nBefore &&
                   std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(1000))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            const int64_t nAt = view.nChanged.load();
            if (nAt == nBefore) {
                state.SkipWithError("a lap did not reach the field");
                break;
            }
            samples.push_back(static_cast<double>(nAt - sent.time_since_epoch().count()) / 1e6);
        }
        bStop = true;
        ticker.join();
        pWiring.reset();
    }
    device.StopAnswering();
    RemoveDir(strDir);
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    auto pct = [&](double p) { return samples[std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()))]; };
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = samples.back();
}
BENCHMARK(BM_FrameToFieldLatency)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
