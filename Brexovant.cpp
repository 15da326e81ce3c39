// The program: builds the application, runs the main race-control window
// until it closes and returns the exit code.
#include "BrexovantDlg.h"
#include "BuildConfig.h"
#include "HistoryDlg.h"
#include "PrintListCtrl.h"
#include "PathUtil.h"
#include "QtClipboard.h"
#include "QtUserPrompt.h"
#include "QtWaitPump.h"
#include "RaceTypeOptionDlgs.h"
#include "ScoreBoardDlg.h"
#include "UserPrompt.h"
#include "WEBConnectDlg.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <clocale>
#include <string>
#include <vector>

namespace {
// The program's scoreboard window opens the link windows and runs the
// upload queue with its page templates.
class CProgramScoreBoardOpener : public CQtLinkWindowOpener
{
public:
    void LoadTemplates() override { m_upload.LoadTemplates(); }
    void CreateUploadQueue() override { m_upload.CreateUploadQueue(); }
    void StopUploadQueue() override { m_upload.StopUploadQueue(); }

private:
    CScoreBoardUploadOpener m_upload;
};
}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Numbers are written and read in the "C" form whatever the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Dates and times follow the user's settings.
    std::setlocale(LC_TIME, "");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    QApplication::setWindowIcon(QIcon(QString::fromStdString(ProgramResourcePath() + "Icons/128.png")));

    CQtUserPrompt prompt;
    SetUserPrompt(&prompt);
    CQtWaitPump pump;
    SetWaitPump(&pump);
    CQtHistoryFileServices historyServices;
    SetHistoryFileServices(&historyServices);
    CQtListPrinting listPrinting;
    SetListPrinting(&listPrinting);
    CQtClipboard clipboard;
    SetClipboard(&clipboard);
    CQtRaceTypeOptionDialogs raceTypeDialogs;
    SetRaceTypeOptionDialogs(&raceTypeDialogs);
    {
        // The engine reads "path=FOLDER" from the command line.
        std::vector<std::string> vecArgs(argv, argv + argc);
        // The main window's services build the scoreboard window around the board.
        CProgramScoreBoardOpener opener;
        CQtMainDlgServices services(&opener);
        // The title's check for a newer version asks the maker's server.
        services.SetVersionCheckHost(BREXOVANT_VERSION_HOST);
        CBrexovantDlg dlg(vecArgs, &services);
        // Messages that do not wait stay above the main window, also those
        // its start-up has shown already.
        prompt.SetOwnerWindow(&dlg);
        dlg.OnInitDialog();
        dlg.exec();
    }
    SetRaceTypeOptionDialogs(nullptr);
    SetClipboard(nullptr);
    SetListPrinting(nullptr);
    SetHistoryFileServices(nullptr);
    SetWaitPump(nullptr);
    SetUserPrompt(nullptr);
    return 0;
}
