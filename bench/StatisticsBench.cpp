// The statistics at their largest: 350 drivers with a result on each of 8
// lanes. The statistics window calculates them, and checkpoints write and
// read them as text, all on the GUI thread.
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"
#include "StatisticsBenchField.h"

#include <benchmark/benchmark.h>

#include <string>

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
