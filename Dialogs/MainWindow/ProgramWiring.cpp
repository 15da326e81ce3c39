#include "Dialogs/MainWindow/ProgramWiring.h"

#include "Dialogs/MainWindow/BrexovantDlg.h"

CProgramWiring::CProgramWiring(const std::string& strVersionCheckHost)
{
    SetUserPrompt(&m_prompt);
    SetWaitPump(&m_pump);
    SetHistoryFileServices(&m_historyServices);
    SetListPrinting(&m_listPrinting);
    SetClipboard(&m_clipboard);
    SetRaceTypeOptionDialogs(&m_raceTypeDialogs);
    SetResultDlgOpener(&m_resultDlgOpener);
    SetResultDlgServices(&m_resultDlgServices);
    SetFTPPromptRunner(&m_ftpPromptRunner);
    SetStatisticsDlgServices(&m_statisticsWebPages);
    m_services.SetVersionCheckHost(strVersionCheckHost);
}

CProgramWiring::~CProgramWiring()
{
    SetStatisticsDlgServices(nullptr);
    SetFTPPromptRunner(nullptr);
    SetResultDlgServices(nullptr);
    SetResultDlgOpener(nullptr);
    SetRaceTypeOptionDialogs(nullptr);
    SetClipboard(nullptr);
    SetListPrinting(nullptr);
    SetHistoryFileServices(nullptr);
    SetWaitPump(nullptr);
    SetUserPrompt(nullptr);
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
