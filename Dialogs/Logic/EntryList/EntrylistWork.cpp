#include "Dialogs/Logic/EntryList/EntrylistWork.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/MainWindow/RaceControlSeams.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cstdlib>

void CTickEntryDlgCommands::OnButtonResetAll() { m_tick.OnButtonResetAll(); }

void WriteEntryGridBack(CEntryDlgLogic& dlg)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(*pEntries);
    pEntries->RemoveAll();
    CRaceManagerBase* pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    const bool bDigital = g_pEngine && g_pEngine->IsDigitalSystem();
    const bool bStages = pFormat && pFormat->GetNumberOfQualStages() > 1;
    const bool bByeTime = g_pEngine && g_pEngine->IsQualModeMultiRound();
    const bool bTracks = CLinkRole::GetInstance()->IsTrackRotation();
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
    engine.bEntryDialogOpen = 1;
    const int nResult = pDlg->DoModal();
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
