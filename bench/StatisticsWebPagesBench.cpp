// The statistics pages at their largest: the race-development page with its
// graph and the lap-time page for 350 drivers over 8 lanes, built from the
// grid on the GUI thread. Each reports its time against the regeneration of
// the same grid, measured in the same run ("vs_grid").
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"
#include "StatisticsBenchField.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {
double InSeconds(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }

void PageBench(benchmark::State& state, int nSource)
{
    CStatisticsBench bench;
    CStatisticsDlgLogic dlg;
    dlg.ShowView(nSource, CStatisticsDlgLogic::eDirectionOverall);
    // The grid's regeneration, the yardstick.
    const int nGridRuns = 5;
    const auto gridStart = std::chrono::steady_clock::now();
    for (int i = 0; i < nGridRuns; ++i) dlg.GenerateStatistics();
    const double dGrid = InSeconds(std::chrono::steady_clock::now() - gridStart) / nGridRuns;
    const std::string strIndex = CStatisticsWebPages::GenerateIndexName(dlg);
    const std::string strTrailer = CStatisticsWebPages::GenerateTrailerText(dlg);
    size_t nBytes = 0;
    const auto pageStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string strPage = CStatisticsWebPages::GridToHTML(dlg, "Stats.htm", strIndex, strTrailer);
        nBytes = strPage.size();
        benchmark::DoNotOptimize(strPage.data());
    }
    const double dPage = InSeconds(std::chrono::steady_clock::now() - pageStart) / static_cast<double>(state.iterations());
    state.counters["rows"] = dlg.GetGrid().GetRowCount();
    state.counters["page_bytes"] = static_cast<double>(nBytes);
    state.counters["vs_grid"] = dGrid > 0 ? dPage / dGrid : 0;
    state.SetItemsProcessed(state.iterations() * 350);
}
}  // namespace

static void BM_StatisticsPageWithGraph(benchmark::State& state) { PageBench(state, CStatisticsDlgLogic::eSourceDevelopment); }
BENCHMARK(BM_StatisticsPageWithGraph)->Unit(benchmark::kMillisecond);

static void BM_StatisticsLapTimePage(benchmark::State& state) { PageBench(state, CStatisticsDlgLogic::eSourceLapTime); }
BENCHMARK(BM_StatisticsLapTimePage)->Unit(benchmark::kMillisecond);

// The graph alone (its part of the race-development page).
static void BM_StatisticsGraphOnly(benchmark::State& state)
{
    CStatisticsBench bench;
    CStatisticsDlgLogic dlg;
    dlg.ShowView(CStatisticsDlgLogic::eSourceDevelopment, CStatisticsDlgLogic::eDirectionOverall);
    for (auto _ : state) benchmark::DoNotOptimize(CStatisticsWebPages::GridToGraph(dlg));
}
BENCHMARK(BM_StatisticsGraphOnly)->Unit(benchmark::kMillisecond);
