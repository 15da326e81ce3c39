// The result dialog with its Qt list, on the offscreen platform.
//
// BM_OpenResultDialog: 350 entries of five rounds written into the dialog by
// the format, the list window filled and sorted as the dialog opens, and
// the window shown with its first events handled.
#include "Dialogs/Results/ResultDlg.h"

#include "../FiveRoundEntries.h"
#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
class CFiveRoundResults : public CRaceManagerBase
{
public:
    int GetNumberOfRounds() override { return 5; }
    int GetResultSortColumn() override { return eResultRaceResult; }
    bool IsResultSortDescending() override { return true; }
};

void BM_OpenResultDialog(benchmark::State& state)
{
    const CDataFolder data;
    if (!data.IsValid()) return state.SkipWithError("no temporary folder");
    CStdErrPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CScopedHook<CRaceFormatFactoryHook> formats([](int) -> CRaceManagerBase* { return new CFiveRoundResults; });
    {
        CCoreWiring core(data.Args());
        CEngine& engine = core.Engine();
        engine.SetRaceType(eRaceTypeHeatRace);
        FillFiveRoundEntries(false);
        int nRows = 0;
        for (auto _ : state) {
            CResultDlg dlg;
            engine.GetRaceManager()->BuildResultPage(&dlg.Logic());
            dlg.OnInitDialog();
            dlg.show();
            QApplication::processEvents();
            nRows = dlg.List()->GetItemCount();
            benchmark::DoNotOptimize(nRows);
        }
        state.counters["rows"] = nRows;
    }
}
BENCHMARK(BM_OpenResultDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
