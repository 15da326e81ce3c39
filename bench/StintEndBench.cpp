// The end of a stint at the largest heat race (350 entries on 8 lanes, 2,800
// statistics lines): CEngine::EndOfStint, the work the main window's tick
// does on the window's thread when the run-out is over (results into the
// entry list, statistics, the checkpoint, the race position), timed in three
// forms interleaved, the order turned every iteration:
//   disk_at_once   the data folder below /tmp, every file written and synced
//                  on the window's thread (no file-write worker)
//   disk_behind    the same with the program's file-write worker
//   memory         the data folder in /dev/shm, written at once: the same
//                  stint end without a disk to wait for (the baseline)
// Reported: each form's mean in ms, each disk form minus the baseline and
// its ratio to the baseline.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/ScopedFileWriteWorker.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"
#include "bench/LargestHeatRace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
enum { eDiskAtOnce, eDiskBehind, eMemory, eForms };

std::string MakeFolderBelow(const char* pszParent)
{
    std::string strTemplate = std::string(pszParent) + "/brexovant-bench-XXXXXX";
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) + "/" : std::string();
}

std::unique_ptr<CCoreWiring> MakeHeatRaceEngine(const std::string& strData)
{
    auto pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + strData});
    CEngine* pEngine = &pWiring->Engine();
    g_pSettings->COM_A.Set("(None)");
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->Intermission.Set(0);
    g_pSettings->AnnounceWinner.Set(false);
    pEngine->SetRaceType(eRaceTypeHeatRace);
    return pWiring;
}

}  // namespace

static void BM_StintEndDiskAtOnceBehindAndMemory(benchmark::State& state)
{
    CScopedHook<CMillisecondTimerFactoryHook> manualClock([] { return std::make_unique<CManualMillisecondTimer>(); });
    const std::string arrFolders[eForms] = {MakeFolderBelow(BenchTempBase().c_str()),
                                            MakeFolderBelow(BenchTempBase().c_str()),
                                            MakeFolderBelow(BenchMemoryBase().c_str())};
    if (std::any_of(std::begin(arrFolders), std::end(arrFolders), [](const std::string& s) { return s.empty(); })) {
        state.SkipWithError("no folder in /tmp or /dev/shm");
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", arrFolders[eMemory].c_str(), 1);
    double arrMs[eForms] = {0.0, 0.0, 0.0};
    int nFirst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int nStep = 0; nStep < eForms; ++nStep) {
            const int nForm = (nFirst + nStep) % eForms;
            std::optional<CScopedFileWriteWorker> worker;
            if (nForm == eDiskBehind) worker.emplace();
            std::unique_ptr<CCoreWiring> pWiring = MakeHeatRaceEngine(arrFolders[nForm]);
            CEngine* pEngine = &pWiring->Engine();
            FillLargestHeatRace(true);
            pEngine->StartOfStint();
            for (int k = 0; k < 8; ++k) {
                pEngine->m_lanes[k].dStintLaps = 20 + k;
                pEngine->m_lanes[k].dBestLap = 4.5 + 0.01 * k;
            }
            DrainFileWrites();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(pEngine->EndOfStint());
            arrMs[nForm] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            DrainFileWrites();
            pWiring.reset();
        }
        nFirst = (nFirst + 1) % eForms;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    const double dMemory = arrMs[eMemory] / n;
    state.counters["disk_at_once_ms"] = arrMs[eDiskAtOnce] / n;
    state.counters["disk_behind_ms"] = arrMs[eDiskBehind] / n;
    state.counters["memory_ms"] = dMemory;
    state.counters["at_once_minus_memory_ms"] = arrMs[eDiskAtOnce] / n - dMemory;
    state.counters["behind_minus_memory_ms"] = arrMs[eDiskBehind] / n - dMemory;
    state.counters["at_once_per_memory"] = dMemory > 0 ? arrMs[eDiskAtOnce] / n / dMemory : 0;
    state.counters["behind_per_memory"] = dMemory > 0 ? arrMs[eDiskBehind] / n / dMemory : 0;
    IniForgetCache();
    for (const std::string& strFolder : arrFolders) {
        std::error_code ec;
        std::filesystem::remove_all(strFolder, ec);
    }
}
BENCHMARK(BM_StintEndDiskAtOnceBehindAndMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
