// One checkpoint save at the largest race: 350 entries and 350 statistics
// records of 8 lanes (2,800 lines). It runs inside the end of a stint on the
// GUI thread, so it has to be quick (goal: well under 100 ms).
#include "BenchFolder.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// The largest race: 350 entries of three rounds and 350 statistics records of 8 lanes.
void FillLargestRace()
{
    g_pSettings->NumberOfLanes.Set(8);
    CEntryList* pList = CEntryList::GetInstance();
    {
        CEntryList::CWriteBatch batch(*pList);
        pList->SetCount(CEntryList::eMaxEntries, true);
        for (int i = 0; i < CEntryList::eMaxEntries; ++i) {
            pList->SetDriver(i, "Driver " + std::to_string(i));
            pList->SetComment(i, "Club " + std::to_string(i % 9));
            pList->SetCarID(i, std::to_string(100 + i));
            pList->SetHeat(i, std::to_string(1 + i / 8));
            pList->SetLane(i, std::to_string(1 + i % 8));
            for (int nRound = 1; nRound <= 3; ++nRound) pList->SetRaceResult(i, std::to_string(40 + i % 17) + ".25", nRound);
        }
    }
    CStatistics* pStats = CStatistics::GetInstance();
    for (int nStint = 0; nStint < 8; ++nStint)
        for (int nDriver = 0; nDriver < 350; ++nDriver)
            pStats->AddResult("Driver " + std::to_string(nDriver), "Club", (nDriver + nStint) % 8, 1 + nDriver / 8,
                              0.0f, 10.0f * static_cast<float>(nStint + 1), 0.0f, 5.0f + (nDriver % 100) / 100.0f, "",
                              0);
}
}  // namespace

static void BM_CheckPointSave(benchmark::State& state)
{
    CBenchFolder folder;
    FillLargestRace();
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    for (auto _ : state) benchmark::DoNotOptimize(pCheckPoint->Save());
    state.SetItemsProcessed(state.iterations() * 350 * 8);
    CCheckPoint::DestroyInstance();
    CLinkOutbox::DestroyInstance();
}
BENCHMARK(BM_CheckPointSave)->Unit(benchmark::kMillisecond);

// What the disk adds to a save on the window's thread: the same save with the
// slot's folder on the disk (/tmp) and in memory (/dev/shm, where a sync
// costs nothing), interleaved, the order swapped every iteration. The
// settings file stays on the disk in both.
static void BM_CheckPointSaveOnDiskBesideMemory(benchmark::State& state)
{
    CBenchFolder folder;
    FillLargestRace();
    std::string strMemoryTemplate = BenchMemoryTemplate("brexovant-bench-XXXXXX");
    char* szMemory = strMemoryTemplate.data();
    if (!::mkdtemp(szMemory)) {
        state.SkipWithError("no folder in /dev/shm");
        return;
    }
    CDefaultAppContext memoryContext(std::string(szMemory) + "/");
    IAppContext* pDiskContext = &AppContext();
    double arrMs[2] = {0.0, 0.0};  // disk, memory
    bool bMemoryFirst = false;
    for (auto _ : state) {
        for (int nStep = 0; nStep < 2; ++nStep) {
            const bool bMemory = (nStep == 0) == bMemoryFirst;
            CScopedService<CAppContextSeam> context(bMemory ? static_cast<IAppContext*>(&memoryContext) : pDiskContext);
            CCheckPoint::DestroyInstance();
            CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();  // its folder in the context's data folder
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(pCheckPoint->Save());
            arrMs[bMemory ? 1 : 0] +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            CCheckPoint::DestroyInstance();
        }
        bMemoryFirst = !bMemoryFirst;
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["disk_ms"] = arrMs[0] / n;
    state.counters["memory_ms"] = arrMs[1] / n;
    state.counters["disk_minus_memory_ms"] = (arrMs[0] - arrMs[1]) / n;
    state.counters["disk_per_memory"] = arrMs[1] > 0 ? arrMs[0] / arrMs[1] : 0;
    CLinkOutbox::DestroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(szMemory, ec);
}
BENCHMARK(BM_CheckPointSaveOnDiskBesideMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
