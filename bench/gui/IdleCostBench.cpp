// What the program costs the machine while it waits and while it races, on
// the offscreen platform, beside an empty Qt window in the same run.
//
// BM_IdleAndRacingCost: first an empty Qt window alone, then beside it the
// program's own main window (free practice set up, no lap timer attached: the
// simulator; nothing started), then the same window racing eight lanes with
// the lap simulation on. Each phase lets the event loop run for a few seconds
// (10 s with BREXOVANT_LONG_BENCH set) and counts, over the whole process,
// the CPU time (getrusage) and the voluntary context switches of every
// thread (/proc/self/task/*/status): each is a wake-up. The lap timer's
// threads ("laptimer read", "laptimer cmd") and the simulation's feeder
// ("simulation") are counted apart while racing: the device and the
// simulator, whose own wake-ups come with every lap.
//
// Counters: wake-ups a second and CPU % of one core per phase, the window
// thread's wake-ups, the idle window's CPU over the empty window's in
// percentage points, and racing's wake-ups beyond the device's and the
// simulator's own.
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
struct structThreadCount
{
    std::string strName;
    long nWakes = 0;
};

// Each live thread's name and voluntary context switches.
std::map<std::string, structThreadCount> ThreadCounts()
{
    std::map<std::string, structThreadCount> counts;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        structThreadCount count;
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, count.strName);
        std::ifstream status(entry.path() / "status");
        std::string strLine;
        while (std::getline(status, strLine))
            if (strLine.rfind("voluntary_ctxt_switches:", 0) == 0) count.nWakes = std::atol(strLine.c_str() + 24);
        counts[entry.path().filename().string()] = count;
    }
    return counts;
}

struct structPhase
{
    double dWakesPerSecond = 0;  // the whole process
    double dCpuPercent = 0;      // of one core
    double dGuiWakesPerSecond = 0;
    double dOwnWakesPerSecond = 0;  // the lap timer's and the simulation's threads
    std::string strThreads;         // the busiest threads, for the log
};

bool IsDeviceOrSimulator(const std::string& strName)
{
    return strName == "laptimer read" || strName == "laptimer cmd" || strName == "simulation";
}

// Lets the event loop run for nMilliseconds and counts what the process did.
structPhase MeasurePhase(int nMilliseconds)
{
    const std::string strGuiThread = std::to_string(::syscall(SYS_gettid));
    rusage before{}, after{};
    const auto threadsBefore = ThreadCounts();
    ::getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::getrusage(RUSAGE_SELF, &after);
    const auto threadsAfter = ThreadCounts();

    auto micros = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) * 1e6 + static_cast<double>(tv.tv_usec); };
    structPhase phase;
    phase.dCpuPercent = 100.0 * (micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) -
                                 micros(before.ru_stime)) / (dSeconds * 1e6);
    // All threads, those that ended meanwhile included.
    phase.dWakesPerSecond = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / dSeconds;
    std::ostringstream threads;
    for (const auto& [strTid, count] : threadsAfter) {
        const auto it = threadsBefore.find(strTid);
        const double dRate = static_cast<double>(count.nWakes - (it != threadsBefore.end() ? it->second.nWakes : 0)) / dSeconds;
        if (strTid == strGuiThread) phase.dGuiWakesPerSecond = dRate;
        if (IsDeviceOrSimulator(count.strName)) phase.dOwnWakesPerSecond += dRate;
        if (dRate >= 0.5) threads << " " << count.strName << (strTid == strGuiThread ? " (window)" : "") << " " << dRate;
    }
    phase.strThreads = threads.str();
    return phase;
}

int PhaseMilliseconds()
{
    const char* pLong = std::getenv("BREXOVANT_LONG_BENCH");
    return (pLong && *pLong && *pLong != '0') ? 10000 : 3000;
}

void BM_IdleAndRacingCost(benchmark::State& state)
{
    CStdErrPrompt prompt;  // a box would show on standard error, answered with its default
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    const int nMs = PhaseMilliseconds();
    // The race format's common part: a timed race on every lane.
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
    for (auto _ : state) {
        CDataFolder data;
        if (!data.IsValid()) {
            state.SkipWithError("no temporary folder");
            break;
        }
        if (FILE* pFile = std::fopen((data.Args()[1].substr(5) + "Brexovant.ini").c_str(), "wb")) {
            // No lap timer (the simulator), eight lanes, an hour's practice.
            std::fputs("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=8\r\n[Options]\r\nStintTime=3600\r\n",
                       pFile);
            std::fclose(pFile);
        }
        QWidget empty;
        empty.setWindowTitle("Empty window");
        empty.resize(400, 300);
        empty.show();
        MeasurePhase(500);  // shown and settled
        const structPhase emptyPhase = MeasurePhase(nMs);

        auto pDlg = std::make_unique<CBrexovantDlg>(data.Args());
        pDlg->OnInitDialog();
        pDlg->show();
        pDlg->Engine().SetRaceType(eRaceTypeFreePractice);
        MeasurePhase(2000);  // the first start's work and the sound device's trial are over
        const structPhase idlePhase = MeasurePhase(nMs);

        auto* pStart = qobject_cast<QAbstractButton*>(pDlg->GetDlgItem(IDC_START));
        auto* pSim = qobject_cast<QAbstractButton*>(pDlg->GetDlgItem(IDC_SIM_ON));
        if (!pStart || !pSim) {
            state.SkipWithError("no start or simulation button");
            break;
        }
        pStart->click();  // the start lights run their sequence, then the race
        for (int i = 0; i < 100 && pDlg->Engine().GetRaceState() != eRaceStateRacing; ++i) MeasurePhase(100);
        pSim->click();
        MeasurePhase(2000);  // the first laps
        const auto nState = pDlg->Engine().GetRaceState();
        const bool bSim = CSimulation::GetInstance()->bSimRunning.load();
        const bool bRacing = nState == eRaceStateRacing && bSim && CWatch::GetInstance()->IsRunning();
        const structPhase racingPhase = MeasurePhase(nMs);
        pSim->click();
        pDlg.reset();
        if (!bRacing) {
            std::fprintf(stderr, "race state %d, simulation %d\n", static_cast<int>(nState), bSim ? 1 : 0);
            state.SkipWithError("the race or the simulation did not start");
            break;
        }

        std::printf("empty window:%s\nidle program:%s\nracing 8 lanes:%s\n", emptyPhase.strThreads.c_str(),
                    idlePhase.strThreads.c_str(), racingPhase.strThreads.c_str());
        state.counters["empty_wakes_per_s"] = emptyPhase.dWakesPerSecond;
        state.counters["empty_cpu_pct"] = emptyPhase.dCpuPercent;
        state.counters["idle_wakes_per_s"] = idlePhase.dWakesPerSecond;
        state.counters["idle_window_wakes_per_s"] = idlePhase.dGuiWakesPerSecond;
        state.counters["idle_cpu_pct"] = idlePhase.dCpuPercent;
        state.counters["idle_cpu_over_empty_pp"] = idlePhase.dCpuPercent - emptyPhase.dCpuPercent;
        state.counters["racing_wakes_per_s"] = racingPhase.dWakesPerSecond;
        state.counters["racing_window_wakes_per_s"] = racingPhase.dGuiWakesPerSecond;
        state.counters["racing_device_and_sim_wakes_per_s"] = racingPhase.dOwnWakesPerSecond;
        state.counters["racing_beyond_device_and_sim_per_s"] =
            racingPhase.dWakesPerSecond - racingPhase.dOwnWakesPerSecond;
        state.counters["racing_cpu_pct"] = racingPhase.dCpuPercent;
    }
}
BENCHMARK(BM_IdleAndRacingCost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
