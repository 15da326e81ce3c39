// The end of a stint as the race director sees it, on the real main window
// (offscreen platform) at the largest heat race (350 entries on 8 lanes,
// 2,800 statistics lines), with the program's file-write worker as in the
// program:
//   stint_end     the main tick's stint end (CMainTick::EndOfStint: the
//                 results, statistics, checkpoint and the next stint's lanes
//                 set up), then the window painted whole and the events
//                 handled: the window's thread from the stint's end to the
//                 next stint shown
//   repaint       the same window painted whole and the events handled,
//                 nothing changed: the baseline
// interleaved, the order turned every iteration. Reported: the median and
// the largest of each, and the stint end's extra over the repaint.
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/ScopedFileWriteWorker.h"
#include "bench/LargestHeatRace.h"
#include "bench/Quantile.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Paints the whole window now and handles what waits; milliseconds from t0.
double PaintedAfter(CBrexovantDlg& dlg, std::chrono::steady_clock::time_point t0)
{
    dlg.repaint();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StintEndAsSeen(benchmark::State& state)
{
    CStdErrPrompt prompt;  // a box would show on standard error, answered with its default
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CScopedFileWriteWorker fileWrites;
    CDataFolder data;
    if (!data.IsValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto pDlg = std::make_unique<CBrexovantDlg>(data.Args());
    pDlg->OnInitDialog();
    pDlg->show();
    CEngine& engine = pDlg->Engine();
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->Intermission.Set(0);
    g_pSettings->AnnounceWinner.Set(false);
    engine.SetRaceType(eRaceTypeHeatRace);
    FillLargestHeatRace(false);
    pDlg->Logic().SetupMainDisplay();
    PaintedAfter(*pDlg, std::chrono::steady_clock::now());

    std::vector<double> stintEnd, repaint;
    bool bStintFirst = true;
    for (auto _ : state) {
        engine.StartOfStint();
        for (int k = 0; k < 8; ++k) {
            engine.m_lanes[k].dStintLaps = 20 + k;
            engine.m_lanes[k].dBestLap = 4.5 + 0.01 * k;
        }
        QApplication::processEvents();
        for (int nStep = 0; nStep < 2; ++nStep) {
            const auto t0 = std::chrono::steady_clock::now();
            if (bStintFirst == (nStep == 0)) {
                pDlg->Tick().EndOfStint();
                stintEnd.push_back(PaintedAfter(*pDlg, t0));
            } else {
                repaint.push_back(PaintedAfter(*pDlg, t0));
            }
        }
        bStintFirst = !bStintFirst;
        DrainFileWrites();
    }
    pDlg.reset();
    state.counters["stint_end_p50_ms"] = Quantile(stintEnd, 0.5);
    state.counters["stint_end_max_ms"] = Quantile(stintEnd, 1.0);
    state.counters["repaint_p50_ms"] = Quantile(repaint, 0.5);
    state.counters["repaint_max_ms"] = Quantile(repaint, 1.0);
    state.counters["extra_p50_ms"] = Quantile(stintEnd, 0.5) - Quantile(repaint, 0.5);
    state.counters["extra_max_ms"] = Quantile(stintEnd, 1.0) - Quantile(repaint, 1.0);
    state.counters["stint_end_per_repaint"] =
        Quantile(repaint, 0.5) > 0 ? Quantile(stintEnd, 0.5) / Quantile(repaint, 0.5) : 0.0;
}
BENCHMARK(BM_StintEndAsSeen)->Iterations(16)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
