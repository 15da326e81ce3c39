#include "Dialogs/MainWindow/ProgramWiring.h"

#include "Dialogs/Common/FirstEventWatch.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include <QTimer>

namespace {
const int kProgramStartLimitMs = 5000;
}  // namespace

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
    // What waits for the main window (ProgramStart.h) goes on once the
    // window manager has put it on the screen and given it the keys, or
    // after a few seconds in any case (a window shown minimized, or behind a
    // question of its start, is not activated).
    new CFirstEventWatch(pDlg.get(), QEvent::WindowActivate, [this] { m_programStart.MarkShown(); });
    QTimer::singleShot(kProgramStartLimitMs, pDlg.get(), [this] { m_programStart.MarkShown(); });
    pDlg->OnInitDialog();
    return pDlg;
}
