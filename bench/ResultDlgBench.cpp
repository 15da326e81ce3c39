// The result dialog's page at its largest: 350 entries of five rounds written
// into the cell store by the format, the list built from it and the sort on
// opening. Goal: under 10 ms. The per-heat sort (passes of neighbour swaps)
// is measured on the same page for comparison. The HTML page of the same 350
// rows is measured too (goal: under 10 ms), with its ratio to the text export
// of the same list timed in the same run.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/WebPages/ResultWebPages.h"
#include "FiveRoundEntries.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
// Five rounds, sorted on round 1 with the best first; per round or per heat.
class CFiveRoundResults : public CRaceManagerBase
{
public:
    int GetNumberOfRounds() override { return 5; }
    bool HasResultsPerRound() override { return s_bPerRound; }
    int GetResultSortColumn() override { return eResultRaceResult; }
    bool IsResultSortDescending() override { return true; }
    static inline bool s_bPerRound = true;
};

// An engine over a temporary data folder with 350 entries whose results
// stand in the opposite of the sorted order.
class CResultBench
{
public:
    explicit CResultBench(bool bPerRound)
    {
        std::string strTemplateTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
        char* szTemplate = strTemplateTemplate.data();
        const char* pszDir = ::mkdtemp(szTemplate);
        m_strDir = pszDir ? pszDir : "";
        if (m_strDir.empty()) return;
        ::setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
        CFiveRoundResults::s_bPerRound = bPerRound;
        m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_strDir + "/"});
        m_pEngine = &m_pCore->Engine();
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
        FillFiveRoundEntries(false);
    }
    ~CResultBench()
    {
        m_pEngine = nullptr;
        m_pCore.reset();
        std::error_code ec;
        if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
    }
    bool Ready() const { return m_pEngine != nullptr; }
    CRaceManagerBase* Format() { return m_pEngine->GetRaceManager(); }

private:
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) -> CRaceManagerBase* { return new CFiveRoundResults; }};
    std::string m_strDir;
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
};

void OpenPage(benchmark::State& state, bool bPerRound)
{
    CResultBench bench(bPerRound);
    if (!bench.Ready()) return state.SkipWithError("no temporary folder");
    int nRows = 0;
    for (auto _ : state) {
        CResultDlgLogic logic;
        bench.Format()->BuildResultPage(&logic);
        CReportList list;
        logic.FillList(list);
        logic.InitialSort(list, bench.Format());
        nRows = list.GetItemCount();
        benchmark::DoNotOptimize(nRows);
    }
    state.counters["rows"] = nRows;
}
}  // namespace

static void BM_ResultPageFillAndSort(benchmark::State& state) { OpenPage(state, true); }
BENCHMARK(BM_ResultPageFillAndSort)->Unit(benchmark::kMillisecond);

static void BM_ResultPageFillAndPerHeatSort(benchmark::State& state) { OpenPage(state, false); }
BENCHMARK(BM_ResultPageFillAndPerHeatSort)->Unit(benchmark::kMillisecond);

namespace {
// Seconds per call of fn, over n calls.
template <class F>
double SecondsPerCall(int n, F fn)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}
}  // namespace

static void BM_ResultPageHtml(benchmark::State& state)
{
    CResultBench bench(true);
    if (!bench.Ready()) return state.SkipWithError("no temporary folder");
    CResultDlgLogic logic;
    bench.Format()->BuildResultPage(&logic);
    CReportList list;
    logic.FillList(list);
    logic.InitialSort(list, bench.Format());
    CResultWebPage page(logic, list);
    size_t nBytes = 0;
    for (auto _ : state) {
        const std::string strPage = page.GridToHTML("Result00001_R1.htm", "Result: heading", std::string());
        nBytes = strPage.size();
        benchmark::DoNotOptimize(nBytes);
    }
    // The page against the tab-separated export of the same list, both timed here.
    const double dHtml = SecondsPerCall(20, [&] {
        benchmark::DoNotOptimize(page.GridToHTML("Result00001_R1.htm", "Result: heading", std::string()));
    });
    const double dExport = SecondsPerCall(20, [&] { benchmark::DoNotOptimize(logic.ExportText(list, true)); });
    state.counters["rows"] = list.GetItemCount();
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["ratio_to_text_export"] = dExport > 0 ? dHtml / dExport : 0;
}
BENCHMARK(BM_ResultPageHtml)->Unit(benchmark::kMillisecond);
