/*
 * Moves the entry dialog's grid into the CEntryList singleton. EntrylistActualWork gets the dialog
 * from the factory and runs it modally with the engine's entry-dialog flag set. On OK it calls
 * WriteEntryGridBack under a wait cursor, completes the view's setup and stores the
 * drivers-per-heat maximum. AssignStageHeats runs the dialog logic without a window, so its
 * OnInitDialog assigns the current US Nationals stage. It then copies only heat and lane back to
 * the matching entries. Each write to the list happens inside one CWriteBatch.
 */
#include "Dialogs/Logic/EntryList/EntrylistWork.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDialog.h"
#include "Dialogs/Logic/EntryList/EntryWaitCursor.h"
#include "Dialogs/Logic/EntryList/NullEntryDlgSurface.h"
#include "Dialogs/Logic/MainWindow/RaceControlView.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Whether the drivers with a heat in the entry list are exactly the drivers
// the grid lets race (its rows not frozen); ghosts left out.
bool RacingRowsHaveTheirHeats(CEntryDlgLogic& dlg)
{
    // racing holds the grid's unfrozen drivers; withHeat holds the entry list's drivers that have
    // a non-empty heat.
    std::vector<std::string> racing, withHeat;
    for (int nRow = 0; nRow < CEntryDlgLogic::eRows; ++nRow) {
        const std::string strDriver = dlg.GetPreLoadData(nRow, eEntryDriver);
        if (!strDriver.empty() && strDriver != GhostDriverName && !dlg.IsFrozen(nRow)) racing.push_back(strDriver);
    }
    const CEntryList* pEntries = CEntryList::GetInstance();
    for (int i = 0; i < pEntries->GetCount(); ++i) {
        const std::string strDriver = pEntries->GetDriver(i);
        if (!strDriver.empty() && strDriver != GhostDriverName && !pEntries->GetHeat(i).empty())
            withHeat.push_back(strDriver);
    }
    // Sorting makes the comparison ignore order but not repeats: grid {B, A} against list {A, B}
    // is true, against {A} false.
    std::sort(racing.begin(), racing.end());
    std::sort(withHeat.begin(), withHeat.end());
    return racing == withHeat;
}

// A grid row by its cells other than heat and lane, which the stages' sorts
// move together and the assignment leaves as they are.
std::string RowWithoutHeatAndLane(CEntryDlgLogic& dlg, int nRow)
{
    // Each kept cell is followed by a tab, so two rows match only when every cell except heat and
    // lane is equal.
    std::string strKey;
    for (int nLogical = 0; nLogical < CEntryDlgLogic::eColumns; ++nLogical)
        if (nLogical != eEntryHeat && nLogical != eEntryLane) strKey += dlg.GetPreLoadData(nRow, nLogical) + '\t';
    return strKey;
}
}  // namespace

// k counts only rows with a driver, so gaps close up: drivers in rows 0 and 2 become entries 0 and
// 1.
void WriteEntryGridBack(CEntryDlgLogic& dlg)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    // The batch spans RemoveAll and every setter below, ending when the function returns.
    CEntryList::CWriteBatch batch(*pEntries);
    pEntries->RemoveAll();
    CRaceManagerBase* pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    const bool bDigital = g_pEngine && g_pEngine->IsDigitalSystem();
    const bool bStages = pFormat && pFormat->GetNumberOfQualStages() > 1;
    const bool bByeTime = g_pEngine && g_pEngine->IsQualModeMultiRound();
    const bool bTracks = CLinkRole::GetInstance()->IsTrackRotation();
    // Limits the race-result columns read to the list's eRounds; without a format one round is
    // written.
    const int nRounds = std::clamp(pFormat ? pFormat->GetNumberOfRounds() : 1, 0, static_cast<int>(CEntryList::eRounds));
    int k = 0;
    for (int nRow = 0; nRow < CEntryDlgLogic::eRows; ++nRow) {
        const std::string strDriver = dlg.GetPreLoadData(nRow, eEntryDriver);
        if (strDriver.empty()) continue;
        auto Cell = [&](int nLogical) { return dlg.GetPreLoadData(nRow, nLogical); };
        pEntries->SetDriver(k, strDriver);
        pEntries->SetComment(k, Cell(eEntryComment));
        if (bDigital) pEntries->SetCarID(k, Cell(eEntryCarID));
        pEntries->SetQualResult(k, Cell(eEntryQualResult), 0);
        // Stages 1 to 3 come from the columns right after eEntryQualResult; stage 0 is written in
        // every format.
        if (bStages)
            for (int nStage = 1; nStage <= 3; ++nStage)
                pEntries->SetQualResult(k, Cell(eEntryQualResult + nStage), nStage);
        if (bByeTime) pEntries->SetQualByeTime(k, Cell(eEntryQualByeTime));
        if (bTracks) pEntries->SetTrack(k, Cell(eEntryTrack));
        pEntries->SetHeat(k, Cell(eEntryHeat));
        pEntries->SetLane(k, Cell(eEntryLane));
        pEntries->SetBestTime(k, Cell(eEntryBestTime));
        pEntries->SetBestLane(k, Cell(eEntryBestLane));
        pEntries->SetOffsetPoints(k, Cell(eEntryOffsetPoints));
        pEntries->SetOffsetLaps(k, Cell(eEntryOffsetLaps));
        pEntries->SetTimeRaced(k, Cell(eEntryTimeRaced));
        for (int nRound = 1; nRound <= nRounds; ++nRound)
            pEntries->SetRaceResult(k, Cell(eEntryRaceResult + nRound - 1), nRound);
        ++k;
    }
}

int EntrylistActualWork(CEngine& engine, IRaceControlView& view, IEntryDialogFactory& factory,
                        IEntryDlgCommands& commands, bool bRemote, const std::string& strText)
{
    TRACE_ENTER();
    // 1. The dialog over the entry list; the names for the prediction.
    std::unique_ptr<IEntryDialog> pDlg = factory.CreateEntryDialog(commands);
    CEntryDlgLogic& logic = pDlg->Logic();
    logic.Setup();
    CPrediction::GetInstance()->SaveNames();
    if (bRemote) logic.SetRemoteText(strText);
    // Set before DoModal; AssignStageHeats does nothing while it is 1.
    engine.bEntryDialogOpen = 1;
    const int nResult = pDlg->DoModal();
    // The inner braces end the wait cursor once the write-back is done, before the view completes
    // its setup.
    if (nResult == IDOK) {
        {
            // 2. The grid becomes the entry list.
            CEntryWaitCursor wait(logic.Surface());
            WriteEntryGridBack(logic);
        }
        // 3.
        if (engine.GetRaceType() != 0) view.CompleteSetup(logic.IsRaceTypeChanged(), logic.IsListChanged());
        // 4.
        g_pSettings->MaxDriversPerHeat.Set(std::max(1, std::atoi(logic.GetMaxDriversText().c_str())));
        g_pSettings->Flush();
    }
    // 5. OK or Cancel alike.
    engine.bEntryDialogOpen = 0;
    return nResult;
}

bool AssignStageHeats(CEngine& engine, bool bOnlyWhenUnassigned)
{
    TRACE_ENTER();
    // Only a stage from eStageHeats to eStageFinal is assigned.
    const long nStage = g_pSettings->USNationals_Stage.Get();
    if (engine.GetRaceType() != eRaceTypeUSNationals || engine.bEntryDialogOpen ||
        nStage < CRaceManagerUSNationals::eStageHeats || nStage > CRaceManagerUSNationals::eStageFinal)
        return false;
    // The grid as the entry dialog opens over it: the format replays its
    // stages and assigns the current one.
    CReportList list;
    CNullEntryDlgSurface surface;
    // A throwaway report list and a surface that draws nothing, so the logic runs with no window.
    CEntryDlgLogic dlg(list, surface);
    dlg.Setup();
    CEntryList* pEntries = CEntryList::GetInstance();
    // Entries beyond eRows get no key and keep their heat and lane.
    const int nCount = std::min(pEntries->GetCount(), static_cast<int>(CEntryDlgLogic::eRows));
    // Row i is entry i until the stages sort the rows.
    std::vector<std::string> entryRows;
    // The keys are taken after Setup but before OnInitDialog, which is where the stages sort and
    // assign the rows.
    for (int i = 0; i < nCount; ++i) entryRows.push_back(RowWithoutHeatAndLane(dlg, i));
    dlg.OnInitDialog();
    // This return comes before SaveNames and any write, so the list is untouched.
    if (bOnlyWhenUnassigned && RacingRowsHaveTheirHeats(dlg)) return false;
    // Only each entry's heat and lane change: the list keeps its order and
    // every field the grid does not show.
    CPrediction::GetInstance()->SaveNames();
    {
        CEntryList::CWriteBatch batch(*pEntries);
        // done makes each entry take at most one row, so two identical rows go to two different
        // entries in list order.
        std::vector<bool> done(entryRows.size(), false);
        for (int nRow = 0; nRow < nCount; ++nRow) {
            // Rows without a driver are skipped; a row whose key matches no unmatched entry
            // changes nothing.
            if (dlg.GetPreLoadData(nRow, eEntryDriver).empty()) continue;
            const std::string strRow = RowWithoutHeatAndLane(dlg, nRow);
            for (size_t i = 0; i < entryRows.size(); ++i) {
                if (done[i] || entryRows[i] != strRow) continue;
                done[i] = true;
                pEntries->SetHeat(static_cast<int>(i), dlg.GetPreLoadData(nRow, eEntryHeat));
                pEntries->SetLane(static_cast<int>(i), dlg.GetPreLoadData(nRow, eEntryLane));
                break;
            }
        }
    }
    TraceLine(CUtil::FormatC("US Nationals: the heats and lanes of stage %ld assigned", nStage));
    return true;
}
