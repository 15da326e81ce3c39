// The heat race's lane rotation at its largest: 350 drivers in one heat, so
// the rotation has 358 places. The main window asks for the driver of every
// lane on every refresh (answered from the rotation kept for the heat and
// stint); a new heat, stint or entry list computes it afresh.
#include "BenchFolder.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <benchmark/benchmark.h>

namespace {

class CHeatRaceBench
{
public:
    CHeatRaceBench()
    {
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->OnDeckLane2.Set(5);
        CEntryList* pEntries = CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(*pEntries);
        pEntries->SetCount(CEntryList::eMaxEntries, false);
        for (int i = 0; i < CEntryList::eMaxEntries; ++i) {
            pEntries->SetDriver(i, "Driver " + std::to_string(i));
            pEntries->SetHeatNumber(i, 1);
            pEntries->SetLaneNumber(i, i + 1);
        }
    }
    ~CHeatRaceBench()
    {
        CActiveLanes::DestroyInstance();
        CLinkRole::DestroyInstance();
        CMultiTrackConfiguration::DestroyInstance();
    }
    CRaceManagerHeatRace m_race;

private:
    CBenchFolder m_folder;
};

}  // namespace

static void BM_HeatRaceEntryOnLaneCached(benchmark::State& state)
{
    CHeatRaceBench bench;
    benchmark::DoNotOptimize(bench.m_race.GetEntryOnLane(3, 1, 350));
    for (auto _ : state) benchmark::DoNotOptimize(bench.m_race.GetEntryOnLane(3, 1, 350));
}
BENCHMARK(BM_HeatRaceEntryOnLaneCached)->Unit(benchmark::kNanosecond);

// Stints 350 and 349 in turn: every question computes the rotation anew.
static void BM_HeatRaceRotationStint350(benchmark::State& state)
{
    CHeatRaceBench bench;
    int nStint = 350;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.m_race.GetEntryOnLane(3, 1, nStint));
        nStint = nStint == 350 ? 349 : 350;
    }
}
BENCHMARK(BM_HeatRaceRotationStint350)->Unit(benchmark::kMicrosecond);
