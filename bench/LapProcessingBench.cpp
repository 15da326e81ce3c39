// Lap processing: laps per second through CEngine::PollLanes with all eight
// lanes passing on every poll, on an engine whose lap-timer link runs on
// the simulator. Each lap is queued on the link (as the reader thread would)
// and then processed. The second run uses a format with live positions and
// heat-race history lines, the costliest path of a lap.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
class CLiveHeatRace : public CRaceManagerBase
{
public:
    bool IsHeatRace() override { return true; }
    bool HasLivePositions() override { return true; }
};

void RunLaps(benchmark::State& state, bool bLive)
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string strDir = szDir;
    ::setenv("XDG_RUNTIME_DIR", strDir.c_str(), 1);
    CScopedHook<CMillisecondTimerFactoryHook> manualClock([] { return std::make_unique<CManualMillisecondTimer>(); });
    CScopedHook<CRaceFormatFactoryHook> formats([bLive](int) -> CRaceManagerBase* {
        if (bLive) return new CLiveHeatRace();
        return new CRaceManagerBase();
    });
    {
        auto pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + strDir + "/"});
        CEngine* pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeFreePractice);
        g_pSettings->COM_A.Set("(None)");
        pEngine->OpenTimingLink();
        CChronzet* pLink = CChronzet::GetInstance();
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bCounting = 1;
        double dTime = 1.0;
        int64_t nLaps = 0;
        for (auto _ : state) {
            for (int i = 0; i < 8; ++i) pLink->PushCounterMsg(i, static_cast<char>('1' + i), dTime + 0.01 * i);
            pEngine->PollLanes();
            dTime += 2.0;
            nLaps += 8;
        }
        benchmark::DoNotOptimize(pEngine->m_lanes[7].dStintLaps);
        state.SetItemsProcessed(nLaps);
        state.counters["laps/s"] = benchmark::Counter(static_cast<double>(nLaps), benchmark::Counter::kIsRate);
        pWiring.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(strDir, ec);
}

void BM_PollLanesEightLanes(benchmark::State& state)
{
    RunLaps(state, false);
}
BENCHMARK(BM_PollLanesEightLanes)->Unit(benchmark::kMicrosecond);

void BM_PollLanesEightLanesLivePositions(benchmark::State& state)
{
    RunLaps(state, true);
}
BENCHMARK(BM_PollLanesEightLanesLivePositions)->Unit(benchmark::kMicrosecond);
}  // namespace
