// How the race setup dialog closes: OK with the field checks and the commit,
// Cancel, and the restart a track or program setup asks for, which keeps the
// race setup's changes as OK does.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"
#include "RaceManagers/RaceManagerBase.h"

#include <memory>

void CSetupDlgLogic::RestartIfNeeded(bool bRestart)
{
    if (!bRestart) return;
    TRACE_ENTER();
    m_bRestartPending = true;
    UpdateData(true);
    if (!HoldsChanges()) {
        m_nChangeImpact = 0;
    } else if (!Commit(0)) {
        BxMessageBox(RACE_SETUP_KEPT_BEFORE_RESTART, MB_OK);
        return;
    }
    RestartNow();
}

void CSetupDlgLogic::RestartNow()
{
    TRACE_ENTER();
    View().KillTimer(RANDOM_QUAL_TIMER);
    // A committed change of the race itself resets the race, as after OK: the
    // restarted program does not offer the old race back.
    if (m_nChangeImpact == 1) m_live.RaceInProgress.Set(false);
    BxMessageBox(DictionaryText(199), MB_OK);
    m_bClosingForRestart = true;
    EndProcessForRestart(RESTART_EXIT_CODE);
}

bool CSetupDlgLogic::HoldsChanges()
{
    CSetupDlgData now = m_data, atOpening = m_dataAtOpening;
    now.ForFormats();
    atOpening.ForFormats();
    return !(now == atOpening);
}

void CSetupDlgLogic::OnBnClickedCancel()
{
    if (m_bClosingForRestart) {
        // The program closes: the dialog goes without a word.
        View().KillTimer(RANDOM_QUAL_TIMER);
        View().EndDialog(IDCANCEL);
        return;
    }
    if (m_bRestartPending) {
        // The director was told: Cancel leaves the changes and closes.
        m_nChangeImpact = 0;
        RestartNow();
        return;
    }
    View().KillTimer(RANDOM_QUAL_TIMER);
    View().EndDialog(IDCANCEL);
}

bool CSetupDlgLogic::ValidateAllFields()
{
    TRACE_ENTER();
    const structSetupCheck check = ValidateSetupFields(m_data, m_live);
    m_data.m_strMaxRound = check.strMaxRound;
    m_data.m_strRound = check.strRound;
    m_nChangeImpact = check.nChangeImpact;
    if (!check.bValid) {
        BxMessageBox(check.strMessage, MB_OK);
        View().SetFocusTo(check.nFocusId);
        return false;
    }
    if (check.bAskReset && BxMessageBox(DictionaryText(711), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
        m_nChangeImpact = 0;
        return false;
    }
    return true;
}

void CSetupDlgLogic::OnBnClickedOkWithOption(int nOption)
{
    TRACE_ENTER();
    if (m_bClosingForRestart) {
        OnBnClickedCancel();
        return;
    }
    // 1.
    UpdateData(true);
    if (!Commit(nOption)) return;
    if (m_bRestartPending) {
        RestartNow();
        return;
    }
    View().KillTimer(RANDOM_QUAL_TIMER);
    View().EndDialog(IDOK);
}

bool CSetupDlgLogic::Commit(int nOption)
{
    TRACE_ENTER();
    // 2.
    if (!ValidateAllFields()) {
        UpdateData(false);
        return false;
    }
    // 3-5. The chosen format checks the setup on a temporary manager.
    m_data.m_strRaceType = CUtil::TrimLeft(m_data.m_strRaceType, " \t");
    bool bAccepted = true;
    {
        std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(m_data.RaceTypeNumber()));
        std::string strWarnings;
        if (pManager) bAccepted = pManager->ValidateSetup(&m_data.ForFormats(), strWarnings, nOption != 0);
    }
    if (!bAccepted) return false;
    // 6.
    PopulatePersisteDataFromDialogData(m_live);
    View().SavePlacement();
    return true;
}
