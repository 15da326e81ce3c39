// The main window's start-up, on the offscreen platform.
//
// BM_MainWindowStartUp: real time from constructing the main window on a
// fresh data folder with no lap timer attached ("(None)": the simulator) to
// the window shown and its first events handled. Reported beside the start-up
// of the engine alone (engine built, lap-timer link opened on the simulator),
// measured in the same run, and as the ratio of the two, which says what the
// window adds and travels better between machines than the milliseconds do.
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "bench/BenchTemp.h"

#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "ServiceWiring/CoreWiring.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
double MedianMs(std::vector<double> arrMs)
{
    std::sort(arrMs.begin(), arrMs.end());
    return arrMs.empty() ? 0.0 : arrMs[arrMs.size() / 2];
}

// The engine alone: built and its lap-timer link opened, then taken down.
double EngineStartUpMs()
{
    CDataFolder data;
    QElapsedTimer timer;
    timer.start();
    auto pWiring = std::make_unique<CCoreWiring>(data.Args());
    CEngine* pEngine = &pWiring->Engine();
    pEngine->OpenTimingLink();
    const double dMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    pEngine->Shutdown();
    return dMs;
}

void BM_MainWindowStartUp(benchmark::State& state)
{
    CStdErrPrompt prompt;  // a box would show on standard error, answered with its default
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    std::vector<double> arrEngineMs;
    for (int i = 0; i < 5; ++i) arrEngineMs.push_back(EngineStartUpMs());
    std::vector<double> arrWindowMs;
    for (auto _ : state) {
        state.PauseTiming();
        auto pData = std::make_unique<CDataFolder>();
        if (!pData->IsValid()) {
            state.SkipWithError("no temporary folder");
            break;
        }
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        auto pDlg = std::make_unique<CBrexovantDlg>(pData->Args());
        pDlg->OnInitDialog();
        pDlg->show();
        QApplication::processEvents();
        arrWindowMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        pDlg.reset();
        pData.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double dEngine = MedianMs(arrEngineMs);
    const double dWindow = MedianMs(arrWindowMs);
    state.counters["window_ms"] = dWindow;
    state.counters["engine_ms"] = dEngine;
    state.counters["window_per_engine"] = dEngine > 0.0 ? dWindow / dEngine : 0.0;
}
BENCHMARK(BM_MainWindowStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
}  // namespace

int main(int argc, char** argv)
{
    // Windows draw offscreen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own runtime files go to a folder of this run.
    std::string strRuntimeTemplate = BenchTempTemplate("brexovant-bench-run-XXXXXX");
    char* szRuntime = strRuntimeTemplate.data();
    const bool bOwnRuntime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && ::mkdtemp(szRuntime);
    if (bOwnRuntime) qputenv("XDG_RUNTIME_DIR", szRuntime);
    // A first start opens its help page with the desktop's launcher: a
    // benchmark opens nothing on the desktop it runs on.
    std::string strStandInsTemplate = BenchTempTemplate("brexovant-bench-bin-XXXXXX");
    char* szStandIns = strStandInsTemplate.data();
    const bool bStandIns = ::mkdtemp(szStandIns);
    if (bStandIns) {
        const std::string strLauncher = std::string(szStandIns) + "/xdg-open";
        if (FILE* pFile = std::fopen(strLauncher.c_str(), "wb")) {
            std::fputs("#!/bin/sh\nexit 0\n", pFile);
            std::fclose(pFile);
            ::chmod(strLauncher.c_str(), 0755);
        }
        qputenv("PATH", QByteArray(szStandIns) + ":" + qgetenv("PATH"));
    }
    QApplication app(argc, argv);
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (bOwnRuntime) std::filesystem::remove_all(szRuntime, ec);
    if (bStandIns) std::filesystem::remove_all(szStandIns, ec);
    return 0;
}
