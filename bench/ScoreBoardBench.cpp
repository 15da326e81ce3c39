// The scoreboard's tick with a full board.
//
// BM_ScoreboardTick350Rows: one tick that applies a changed record for each
// of 350 drivers (posted before the tick, as the lane records and the linked
// copies do), then sorts the rows, renumbers them and computes the deltas.
// Goal: under 5 ms.
//
// BM_LivePage350Rows: the live-timing page built from the shipped templates
// and a board of 350 rows (every row escaped, its placeholders replaced, the
// whole page escaped). Goal: under 5 ms.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "ServiceWiring/CoreWiring.h"
#include "Transfer/Publish.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Runs the body with an engine over a fresh temporary data folder.
void WithEngine(benchmark::State& state, const std::function<void(CEngine&)>& body)
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", szDir, 1);
    {
        auto pWiring =
            std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + std::string(szDir) + "/"});
        CEngine* pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeHeatRace);
        body(*pEngine);
    }
    std::error_code ec;
    std::filesystem::remove_all(szDir, ec);
}

void BM_ScoreboardTick350Rows(benchmark::State& state)
{
    WithEngine(state, [&state](CEngine& engine) {
        auto pBoard = std::make_unique<CScoreBoardDlgLogic>(engine);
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
    });
}

void BM_LivePage350Rows(benchmark::State& state)
{
    WithEngine(state, [&state](CEngine& engine) {
        CPublish::CopyShippedFiles(engine.GetProgramPath());
        auto pBoard = std::make_unique<CScoreBoardDlgLogic>(engine);
        pBoard->LoadTemplates();
        CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
        for (int i = 0; i < 350; ++i) {
            structScoreboardRecord record;
            record.strDriver = CUtil::FormatC("Driver %03d/Co-driver \xC3\xA9", i);
            record.strComment = "Club & friends";
            record.strTrack = "Raceway";
            record.nLane = i % 8 + 1;
            record.dScore = 100.0 - 0.1 * i;
            record.dBestLap = 4.0 + 0.001 * i;
            record.dLastLap = 4.5;
            pOutbox->PostScoreboardRecord(record);
        }
        pBoard->ScoreboardTimerTick();
        size_t nBytes = 0;
        for (auto _ : state) {
            const std::string strPage = pBoard->BuildScoreboardInHTML();
            nBytes = strPage.size();
            benchmark::DoNotOptimize(strPage.data());
        }
        if (pBoard->GetRowCount() != 350 || nBytes < 350 * 100) state.SkipWithError("page incomplete");
    });
}
}  // namespace
BENCHMARK(BM_ScoreboardTick350Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LivePage350Rows)->Unit(benchmark::kMillisecond);
