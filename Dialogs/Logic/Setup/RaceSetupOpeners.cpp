#include "Dialogs/Logic/Setup/RaceSetupOpeners.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

void CDefaultRaceSetupOpeners::StartQrHelper() { CExternalProgram::GetInstance()->StartQrHelper(); }
void CDefaultRaceSetupOpeners::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}
void CDefaultRaceSetupOpeners::OpenFacebookPage() { CExternalProgram::GetInstance()->OpenFacebookPage(); }
void CDefaultRaceSetupOpeners::PublishAfterWebSettings(const std::string& strRemoteFolder, const std::string& strFile)
{
    if (CScoreBoardDlgLogic* pBoard = CScoreBoardDlgLogic::GetInstance())
        pBoard->ScoreBoardToWEB(strRemoteFolder, strFile, true, true);
}
