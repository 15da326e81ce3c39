#include "Dialogs/MainWindow/ProgramWiring.h"

#include "Dialogs/MainWindow/BrexovantDlg.h"

CProgramWiring::CProgramWiring(const std::string& strVersionCheckHost)
{
    m_services.SetVersionCheckHost(strVersionCheckHost);
}

std::unique_ptr<CBrexovantDlg> CProgramWiring::CreateMainWindow(const std::vector<std::string>& vecArgs)
{
    auto pDlg = std::make_unique<CBrexovantDlg>(vecArgs, &m_services);
    // Messages that do not wait stay above the main window, also those its
    // start-up has shown already.
    m_prompt.SetOwnerWindow(pDlg.get());
    m_services.SetOwnerWindow(pDlg.get());
    pDlg->OnInitDialog();
    return pDlg;
}
