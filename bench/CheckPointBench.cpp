// One checkpoint save at the largest race: 350 entries and 350 statistics
// records of 8 lanes (2,800 lines). It runs inside the end of a stint on the
// GUI thread, so it has to be quick (goal: well under 100 ms).
#include "BenchFolder.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_CheckPointSave(benchmark::State& state)
{
    CBenchFolder folder;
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
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    for (auto _ : state) benchmark::DoNotOptimize(pCheckPoint->Save());
    state.SetItemsProcessed(state.iterations() * 350 * 8);
    CCheckPoint::DestroyInstance();
    CLinkOutbox::DestroyInstance();
}
BENCHMARK(BM_CheckPointSave)->Unit(benchmark::kMillisecond);
