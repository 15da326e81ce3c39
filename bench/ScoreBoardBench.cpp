// The scoreboard's tick with a full board.
//
// BM_ScoreboardTick350Rows: one tick that applies a changed record for each
// of 350 drivers (posted before the tick, as the lane records and the linked
// copies do), then sorts the rows, renumbers them and computes the deltas.
// Goal: under 5 ms.
#include "Engine.h"
#include "LinkOutbox.h"
#include "ScoreBoardDlgLogic.h"
#include "ScoreboardRecord.h"
#include "Util.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
void BM_ScoreboardTick350Rows(benchmark::State& state)
{
    char szDir[] = "/tmp/brexovant-bench-XXXXXX";
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", szDir, 1);
    {
        auto pEngine = std::make_unique<CEngine>(std::vector<std::string>{"brexovant", "path=" + std::string(szDir) + "/"});
        pEngine->SetRaceType(eRaceTypeHeatRace);
        auto pBoard = std::make_unique<CScoreBoardDlgLogic>(*pEngine);
        pBoard->SetScoreMode(eScoreModeLaps);
        CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
        std::vector<structScoreboardRecord> records(350);
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].strDriver = CUtil::FormatC("Driver %03zu", i);
            records[i].strComment = "Club";
            records[i].strTrack = "Raceway";
            records[i].nLane = static_cast<int>(i % 8) + 1;
            records[i].dBestLap = 4.0 + 0.001 * static_cast<double>(i);
            records[i].dLastLap = 4.5;
        }
        unsigned nRound = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // Every row changes, and the order with it.
            ++nRound;
            for (size_t i = 0; i < records.size(); ++i) {
                records[i].dScore = static_cast<double>((i * 7919u + nRound * 104729u) % 5000u) / 100.0;
                records[i].dTotalLaps = records[i].dLaps = records[i].dScore;
                pOutbox->PostScoreboardRecord(records[i]);
            }
            state.ResumeTiming();
            pBoard->ScoreboardTimerTick();
        }
        if (pBoard->GetRowCount() != 350) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(pBoard->GetCell(0, eSBColPosition));
        pBoard.reset();
        pEngine.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(szDir, ec);
}
}  // namespace
BENCHMARK(BM_ScoreboardTick350Rows)->Unit(benchmark::kMillisecond);
