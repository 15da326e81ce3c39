/*
 * The program's own race-setup openers: each hands its request to the external-program singleton,
 * or to the scoreboard window for publishing, and only a missing QR scanner is reported to the
 * user.
 */
#include "Dialogs/Logic/Setup/RaceSetupOpeners.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

void CDefaultRaceSetupOpeners::StartQrHelper()
{
    // The director pressed the button: a scanner that is not there is told.
    if (!CExternalProgram::GetInstance()->StartQrHelper())
        BxMessageBox(CExternalProgram::QrHelperMissingText(), MB_OK | MB_ICONWARNING);
}
void CDefaultRaceSetupOpeners::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}
void CDefaultRaceSetupOpeners::OpenFacebookPage() { CExternalProgram::GetInstance()->OpenFacebookPage(); }
void CDefaultRaceSetupOpeners::PublishAfterWebSettings(const std::string& strRemoteFolder, const std::string& strFile)
{
    // With no scoreboard window open the instance is null, and nothing is rebuilt or queued.
    if (CScoreBoardDlgLogic* pBoard = CScoreBoardDlgLogic::GetInstance())
        pBoard->ScoreBoardToWEB(strRemoteFolder, strFile, true, true);
}
