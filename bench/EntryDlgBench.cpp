// The entry dialog's grid at its largest: 350 entries of five rounds laid
// out and filled as the dialog opens, a numeric sort of 350 rows that stand
// in reverse order, and the write-back of the whole grid after OK.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/EntryList/NullEntryDlgSurface.h"
#include "FiveRoundEntries.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
// A heat race of five rounds with the combined column.
class CFiveRounds : public CRaceManagerBase
{
public:
    int GetNumberOfRounds() override { return 5; }
    bool ShowsRoundColumns() override { return true; }
    bool HasResultsPerRound() override { return true; }
    bool IsHeatRace() override { return true; }
};

// An engine over a temporary data folder with 350 entries of five rounds;
// the entry with index i has results counting up with i.
class CEntryBench
{
public:
    CEntryBench()
    {
        std::string strTemplateTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
        char* szTemplate = strTemplateTemplate.data();
        const char* pszDir = ::mkdtemp(szTemplate);
        m_strDir = pszDir ? pszDir : "";
        if (m_strDir.empty()) return;
        ::setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
        m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_strDir + "/"});
        m_pEngine = &m_pCore->Engine();
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
        FillFiveRoundEntries(true);
    }
    ~CEntryBench()
    {
        m_pEngine = nullptr;
        m_pCore.reset();
        std::error_code ec;
        if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
    }
    bool Ready() const { return m_pEngine != nullptr; }

private:
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) -> CRaceManagerBase* { return new CFiveRounds; }};
    std::string m_strDir;
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
};
}  // namespace

static void BM_EntryDlgSetupAndInit(benchmark::State& state)
{
    CEntryBench bench;
    if (!bench.Ready()) return state.SkipWithError("no temporary folder");
    g_pSettings->Round.Set(1);
    CNullEntryDlgSurface surface;
    for (auto _ : state) {
        CReportList list;
        CEntryDlgLogic dlg(list, surface);
        dlg.Setup();
        dlg.OnInitDialog();
        benchmark::DoNotOptimize(list.GetItemCount());
    }
}
BENCHMARK(BM_EntryDlgSetupAndInit)->Unit(benchmark::kMillisecond);

static void BM_EntryDlgNumericSortReversed(benchmark::State& state)
{
    CEntryBench bench;
    if (!bench.Ready()) return state.SkipWithError("no temporary folder");
    g_pSettings->Round.Set(1);
    CNullEntryDlgSurface surface;
    CReportList list;
    CEntryDlgLogic dlg(list, surface);
    dlg.Setup();
    dlg.OnInitDialog();
    const int nRound1 = dlg.GetColManager().GetPhysCol(eEntryRaceResult, false);
    bool bDescending = true;
    for (auto _ : state) {
        // Every sort finds the rows in the reverse of the order it makes.
        dlg.SortOnColumn(nRound1, bDescending);
        bDescending = !bDescending;
    }
}
BENCHMARK(BM_EntryDlgNumericSortReversed)->Unit(benchmark::kMillisecond);

static void BM_EntryDlgWriteBack(benchmark::State& state)
{
    CEntryBench bench;
    if (!bench.Ready()) return state.SkipWithError("no temporary folder");
    g_pSettings->Round.Set(1);
    CNullEntryDlgSurface surface;
    CReportList list;
    CEntryDlgLogic dlg(list, surface);
    dlg.Setup();
    dlg.OnInitDialog();
    for (auto _ : state) WriteEntryGridBack(dlg);
    state.SetItemsProcessed(state.iterations() * CEntryList::eMaxEntries);
}
BENCHMARK(BM_EntryDlgWriteBack)->Unit(benchmark::kMillisecond);
