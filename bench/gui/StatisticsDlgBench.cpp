// The statistics window with its Qt grid, on the offscreen platform.
//
// BM_StatisticsWindowSourceClick: 350 drivers with a result on each of 8
// lanes; one source radio chosen in the open window: the grid regenerated
// from the store and every cell redrawn into the table, with the events
// that follow handled. Argument: the data source.
#include "Dialogs/Results/StatisticsDlg.h"

#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "ServiceWiring/CoreWiring.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <string>

namespace {
void BM_StatisticsWindowSourceClick(benchmark::State& state)
{
    const CDataFolder data;
    if (!data.IsValid()) return state.SkipWithError("no temporary folder");
    CStdErrPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    {
        CCoreWiring core(data.Args());
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->TrackSections.Set(10);
        CStatistics* pStats = CStatistics::GetInstance();
        pStats->Clear();
        for (int nStint = 0; nStint < 8; ++nStint)
            for (int nDriver = 0; nDriver < 350; ++nDriver) {
                const int nLane = (nDriver + nStint) % 8;
                const float fLaps = 9.0f + static_cast<float>((nDriver * 7 + nStint * 3) % 40) / 10.0f;
                const float fBest = 5.0f + static_cast<float>((nDriver * 13 + nLane) % 100) / 100.0f;
                pStats->AddResult("Driver " + std::to_string(nDriver), "Club", nLane, 1, 0.0f,
                                  fLaps * static_cast<float>(nStint + 1), 0.0f, fBest, "", 0);
            }
        CStatisticsDlg dlg;
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        const int nSource = static_cast<int>(state.range(0));
        for (auto _ : state) {
            dlg.OnSourceClicked(nSource);
            QApplication::processEvents();
            benchmark::DoNotOptimize(dlg.Grid()->rowCount());
        }
        state.counters["rows"] = dlg.Grid()->rowCount();
    }
}
BENCHMARK(BM_StatisticsWindowSourceClick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
