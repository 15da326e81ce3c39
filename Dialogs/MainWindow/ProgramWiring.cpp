#include "Dialogs/MainWindow/ProgramWiring.h"

#include "Dialogs/MainWindow/BrexovantDlg.h"

CProgramWiring::CProgramWiring(const std::string& strVersionCheckHost)
{
    CUserPromptSeam::Install(&m_prompt);
    CWaitPumpSeam::Install(&m_pump);
    CHistoryFileServicesSeam::Install(&m_historyServices);
    CListPrintingSeam::Install(&m_listPrinting);
    CClipboardSeam::Install(&m_clipboard);
    CRaceTypeOptionDialogsSeam::Install(&m_raceTypeDialogs);
    CResultDlgOpenerSeam::Install(&m_resultDlgOpener);
    CResultDlgServicesSeam::Install(&m_resultDlgServices);
    CFTPPromptRunnerSeam::Install(&m_ftpPromptRunner);
    CStatisticsDlgServicesSeam::Install(&m_statisticsWebPages);
    m_services.SetVersionCheckHost(strVersionCheckHost);
}

CProgramWiring::~CProgramWiring()
{
    CStatisticsDlgServicesSeam::RemoveInstalled();
    CFTPPromptRunnerSeam::RemoveInstalled();
    CResultDlgServicesSeam::RemoveInstalled();
    CResultDlgOpenerSeam::RemoveInstalled();
    CRaceTypeOptionDialogsSeam::RemoveInstalled();
    CClipboardSeam::RemoveInstalled();
    CListPrintingSeam::RemoveInstalled();
    CHistoryFileServicesSeam::RemoveInstalled();
    CWaitPumpSeam::RemoveInstalled();
    CUserPromptSeam::RemoveInstalled();
}

std::unique_ptr<CBrexovantDlg> CProgramWiring::CreateMainWindow(const std::vector<std::string>& vecArgs)
{
    auto pDlg = std::make_unique<CBrexovantDlg>(vecArgs, &m_services);
    // Messages that do not wait stay above the main window, also those its
    // start-up has shown already.
    m_prompt.SetOwnerWindow(pDlg.get());
    pDlg->OnInitDialog();
    return pDlg;
}
