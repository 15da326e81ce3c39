// The race setup dialog's buttons that open other dialogs, windows and
// pages: the format's options, the advanced setup, the track and program
// setups (either may ask for a restart), web publishing, factory mode, the QR
// helper, the phone server, the error report, help and the social page.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/UserErrorReport.h"
#include "RaceManagers/RaceManagerBase.h"

#include <memory>

void CSetupDlgLogic::OnBnClickedButton_RaceConfig()
{
    UpdateData(true);
    std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(m_data.RaceTypeNumber()));
    if (!pManager) return;
    pManager->ShowRaceConfigDialog(&m_data.ForFormats());
    m_data.TakeFromFormats();
    pManager.reset();
    UpdateData(false);
}

void CSetupDlgLogic::OnBnClickedAdvanced()
{
    UpdateData(true);
    CSetupDlgData copy = m_data;
    if (Openers().RunAdvancedSetup(View().ParentWindow(), copy)) m_data = copy;
    UpdateData(false);
}

void CSetupDlgLogic::OnTrackSetup() { RestartIfNeeded(Openers().RunTrackSetup(View().ParentWindow())); }
void CSetupDlgLogic::OnProgramSetup() { RestartIfNeeded(Openers().RunProgramSetup(View().ParentWindow())); }

void CSetupDlgLogic::OnBnClickedWebsetup()
{
    if (Openers().RunWebPublish(View().ParentWindow()))
        Openers().PublishAfterWebSettings(m_live.FTPHomePath.Get(), "ZeruRudado.htm");
}

void CSetupDlgLogic::OnBnClickedFactory() { Openers().RunFactoryDialog(View().ParentWindow()); }
void CSetupDlgLogic::OnBnClickedQRScanner() { Openers().StartQrHelper(); }

void CSetupDlgLogic::OnBnClickedPersonalCommunicationServer()
{
    // One window at a time: a later press brings it to the top.
    if (!Openers().RaisePhoneServerWindow()) Openers().CreatePhoneServerWindow();
}

void CSetupDlgLogic::OnBnClickedGenerateErrorReport() { GenerateUserErrorReport(); }

void CSetupDlgLogic::OnBnClickedHelp()
{
    Openers().OpenInBrowser(AppContext().GetProgramPath() + RACE_SETUP_HELP_PAGE);
}

void CSetupDlgLogic::OnBnClickedFacebook() { Openers().OpenFacebookPage(); }
