// The program's own forms of the seams its windows reach: the program's
// start (opened once the main window stands), the user prompt,
// the wait for other programs, the history file chooser and viewer, list
// printing, the clipboard, the race formats' option dialogs, the result
// dialog with its statistics window, web page and logon prompt, the
// statistics pages, and the main window's services with the scoreboard
// window and its opener. One object installs them all for its lifetime and
// removes them in reverse order at its end; main() and the window tests
// build the main window through it, so a test meets the window exactly as
// the race director does.
#pragma once

#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "Dialogs/Common/QtClipboard.h"
#include "Dialogs/Common/QtListPrinting.h"
#include "Dialogs/Common/QtWaitPump.h"
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"
#include "Dialogs/MainWindow/ProgramScoreBoardOpener.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "Dialogs/RaceDay/QtHistoryFileServices.h"
#include "Dialogs/Results/ResultDlg.h"
#include "Dialogs/Results/StatisticsDlg.h"
#include "Dialogs/Setup/RaceTypeOptionDlgs.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"

#include <memory>
#include <string>
#include <vector>

class CBrexovantDlg;

class CProgramWiring
{
public:
    // strVersionCheckHost: the web server ("host[:port]") asked for the
    // newest published version each time the title is set; empty: none.
    explicit CProgramWiring(const std::string& strVersionCheckHost);
    CProgramWiring(const CProgramWiring&) = delete;
    CProgramWiring& operator=(const CProgramWiring&) = delete;

    // The main window as the program runs it: over these services, with its
    // start-up done (the command line goes to the engine, "path=FOLDER").
    std::unique_ptr<CBrexovantDlg> CreateMainWindow(const std::vector<std::string>& vecArgs);

    CQtMainDlgServices& MainDlgServices() { return m_services; }

private:
    CProgramStartLatch m_programStart;
    CQtUserPrompt m_prompt;
    CQtWaitPump m_pump;
    CQtHistoryFileServices m_historyServices;
    CQtListPrinting m_listPrinting;
    CQtClipboard m_clipboard;
    CQtRaceTypeOptionDialogs m_raceTypeDialogs;
    CQtResultDlgOpener m_resultDlgOpener;
    // The result dialog's web page, diplomas and statistics window.
    CQtStatisticsOpener m_resultDlgServices;
    CQtFTPPromptRunner m_ftpPromptRunner;
    CStatisticsWebPages m_statisticsWebPages;
    CProgramScoreBoardOpener m_scoreBoardOpener;
    CQtMainDlgServices m_services{&m_scoreBoardOpener};

    // The forms above behind their seams, for this object's lifetime (taken
    // out in reverse order as the members end).
    CScopedService<CProgramStartSeam> m_programStartInstalled{&m_programStart};
    CScopedService<CUserPromptSeam> m_promptInstalled{&m_prompt};
    CScopedService<CWaitPumpSeam> m_pumpInstalled{&m_pump};
    CScopedService<CHistoryFileServicesSeam> m_historyServicesInstalled{&m_historyServices};
    CScopedService<CListPrintingSeam> m_listPrintingInstalled{&m_listPrinting};
    CScopedService<CClipboardSeam> m_clipboardInstalled{&m_clipboard};
    CScopedService<CRaceTypeOptionDialogsSeam> m_raceTypeDialogsInstalled{&m_raceTypeDialogs};
    CScopedService<CResultDlgOpenerSeam> m_resultDlgOpenerInstalled{&m_resultDlgOpener};
    CScopedService<CResultDlgServicesSeam> m_resultDlgServicesInstalled{&m_resultDlgServices};
    CScopedService<CFTPPromptRunnerSeam> m_ftpPromptRunnerInstalled{&m_ftpPromptRunner};
    CScopedService<CStatisticsDlgServicesSeam> m_statisticsWebPagesInstalled{&m_statisticsWebPages};
};
