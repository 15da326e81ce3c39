// The statistics at their largest: 350 drivers with a result on each of 8
// lanes. The statistics window calculates them, and checkpoints write and
// read them as text, all on the GUI thread.
#include "BenchFolder.h"
#include "ProgramSettings.h"
#include "Statistics.h"
#include "StatisticsDlgLogic.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class CStatisticsBench
{
public:
    CStatisticsBench()
    {
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->TrackSections.Set(10);
        // Every driver drives every lane once; totals grow stint by stint.
        CStatistics* pStats = CStatistics::GetInstance();
        for (int nStint = 0; nStint < 8; ++nStint) {
            for (int nDriver = 0; nDriver < 350; ++nDriver) {
                const int nLane = (nDriver + nStint) % 8;
                const float fLaps = 9.0f + static_cast<float>((nDriver * 7 + nStint * 3) % 40) / 10.0f;
                const float fBest = 5.0f + static_cast<float>((nDriver * 13 + nLane) % 100) / 100.0f;
                pStats->AddResult("Driver " + std::to_string(nDriver), "Club " + std::to_string(nDriver % 9), nLane,
                                  1 + nDriver / 8, 0.0f, fLaps * static_cast<float>(nStint + 1), 0.0f, fBest,
                                  nDriver % 3 ? std::to_string(5000 + nDriver) : std::string(), 0);
            }
        }
    }
    std::string File() const { return m_folder.Path() + "Stats.txt"; }

private:
    CBenchFolder m_folder;
};

}  // namespace

static void BM_StatisticsCalculate(benchmark::State& state)
{
    CStatisticsBench bench;
    for (auto _ : state) benchmark::DoNotOptimize(CStatistics::GetInstance()->Calculate(0));
    state.SetItemsProcessed(state.iterations() * 350);
}
BENCHMARK(BM_StatisticsCalculate)->Unit(benchmark::kMillisecond);

static void BM_StatisticsExportText(benchmark::State& state)
{
    CStatisticsBench bench;
    for (auto _ : state) benchmark::DoNotOptimize(CStatistics::GetInstance()->ExportText(bench.File()));
    state.SetItemsProcessed(state.iterations() * 350 * 8);
}
BENCHMARK(BM_StatisticsExportText)->Unit(benchmark::kMillisecond);

static void BM_StatisticsImportText(benchmark::State& state)
{
    CStatisticsBench bench;
    CStatistics::GetInstance()->ExportText(bench.File());
    for (auto _ : state) benchmark::DoNotOptimize(CStatistics::GetInstance()->ImportText(bench.File()));
    state.SetItemsProcessed(state.iterations() * 350 * 8);
}
BENCHMARK(BM_StatisticsImportText)->Unit(benchmark::kMillisecond);

// The statistics window's whole regeneration (calculation, grid, colours,
// sorts, summary row) for each data source.
static void BM_StatisticsGenerateGrid(benchmark::State& state)
{
    CStatisticsBench bench;
    CStatisticsDlgLogic dlg;
    dlg.OnSourceChosen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dlg.GenerateStatistics();
        benchmark::DoNotOptimize(dlg.GetGrid().GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * 350);
}
BENCHMARK(BM_StatisticsGenerateGrid)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
