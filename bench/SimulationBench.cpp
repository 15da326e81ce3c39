// Loading a day's history file for a replay: 70,000 lines (title, events and
// lap lines of eight lanes) read, parsed into the replay list and shifted.
// Reported beside the plain read of the same file in the same run, as a
// ratio (load_per_read).
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Singletons/Simulation.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a tab-separated history with CRLF line ends: a header line, then nLines - 1 data lines.
// The time column comes from i; for i = 601 it is hour 18, minute 1, second 0 and millisecond 601,
// giving 180100.601. The hardware stamp starts at 1000.0 and grows by 0.613 per line.
std::string HistoryText(int nLines)
{
    std::string s =
        "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
        "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";
    double dStamp = 1000.0;
    for (int i = 1; i < nLines; ++i) {
        dStamp += 0.613;
        if (i % 50 == 0) {
            s += CUtil::FormatC("20261214\t%02d%02d%02d.%03d\t1\tPowerOff mask=ff timestamp=%.3f\t\t\t\t\t\t\t\t\t\t\t%0.3f\r\n",
                                18 + i / 36000, i / 600 % 60, i / 10 % 60, i % 1000, dStamp, dStamp);
            continue;
        }
        const int nLane = i % 8 + 1;
        // In the lap lines the lane cycles from 1 to 8. The heat is i / 4000 + 1. Laps are i / 8
        // mod 400 and total laps are i / 8. The lap time runs from 4.000 to 4.996 s. The RaceId
        // column is i / 8000 + 1.
        s += CUtil::FormatC("20261214\t%02d%02d%02d.%03d\t0\t%s\t%s\t%d\t%d\t%d\t%3d\t%3d\t%5.3f\t1\t1\t%d\t%0.3f\r\n",
                            18 + i / 36000, i / 600 % 60, i / 10 % 60, i % 1000,
                            ("Driver number " + std::to_string(nLane)).c_str(), "Slot club", i / 4000 + 1, 1, nLane,
                            i / 8 % 400, i / 8, 4.0 + (i % 997) / 1000.0, i / 8000 + 1, dStamp);
    }
    return s;
}

}  // namespace

// With manual time, each iteration reports only the load span. The plain read is timed as well,
// but only for the counters.
static void BM_ReplayLoad70000Lines(benchmark::State& state)
{
    std::string strTemplateTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    char* szTemplate = strTemplateTemplate.data();
    const char* pszDir = ::mkdtemp(szTemplate);
    const std::string strFolder = std::string(pszDir ? pszDir : "/tmp") + "/";
    const std::string strFile = strFolder + "History261214.txt";
    // The file is written once, and every iteration loads that same file again.
    WriteTextFile(strFile, HistoryText(70000), true);

    CSimulation* pSim = CSimulation::GetInstance();
    structSimulationSettings settings;
    settings.bReplayActive = true;
    settings.strReplayFile = strFile;
    double dLoadSeconds = 0, dReadSeconds = 0;
    size_t nLaps = 0;
    for (auto _ : state) {
        // The plain read of the file, as a yardstick.
        auto t0 = std::chrono::steady_clock::now();
        CTextFile file;
        std::string strText;
        file.Open(strFile, CTextFile::modeRead);
        file.ReadAll(strText);
        file.Close();
        benchmark::DoNotOptimize(strText.data());
        auto t1 = std::chrono::steady_clock::now();
        // Read, parse into the replay list, shift.
        pSim->HandOver(settings);
        benchmark::DoNotOptimize(pSim->LoadReplay());
        auto t2 = std::chrono::steady_clock::now();
        nLaps = pSim->GetReplayList().size();
        const double dLoad = std::chrono::duration<double>(t2 - t1).count();
        dReadSeconds += std::chrono::duration<double>(t1 - t0).count();
        dLoadSeconds += dLoad;
        // This makes the reported time per iteration exclude the plain read before it.
        state.SetIterationTime(dLoad);
    }
    // The counters are averages per iteration. For example, 10 iterations that load in 0.5 s in
    // total give load_ms 50; against 0.1 s of reading, load_per_read is 5.
    const double n = static_cast<double>(state.iterations());
    state.counters["laps"] = static_cast<double>(nLaps);
    state.counters["load_ms"] = dLoadSeconds / n * 1000.0;
    state.counters["read_ms"] = dReadSeconds / n * 1000.0;
    // The ratio is 0 when no read time was measured, which avoids a division by zero.
    state.counters["load_per_read"] = dReadSeconds > 0 ? dLoadSeconds / dReadSeconds : 0.0;
    CSimulation::DestroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(strFolder, ec);
}
BENCHMARK(BM_ReplayLoad70000Lines)->UseManualTime()->Unit(benchmark::kMillisecond);
