// The program: builds the application, runs the main race-control window
// until it closes and returns the exit code.
#include "BuildConfig.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/MainWindow/QuitSignals.h"
#include "Platform/FileWriteQueue.h"
#include "Platform/PathUtil.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // A log-out, a shut-down or Ctrl+C closes the program as a confirmed exit does.
    InstallQuitSignals();
    QApplication app(argc, argv);
    // Numbers are written and read in the "C" form whatever the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Dates and times follow the user's settings.
    std::setlocale(LC_TIME, "");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    QApplication::setWindowIcon(QIcon(QString::fromStdString(ProgramResourcePath() + "Icons/128.png")));
    int nExitCode = 0;
    {
        // Settings, records and checkpoints are written behind the window's
        // thread; everything handed over is written before the program ends.
        CScopedFileWriteWorker fileWrites;
        // The windows' services and openers; the title's check for a newer
        // version asks the maker's server.
        CProgramWiring wiring(BREXOVANT_VERSION_HOST);
        // The engine reads "path=FOLDER" from the command line.
        std::unique_ptr<CBrexovantDlg> pDlg = wiring.CreateMainWindow(std::vector<std::string>(argv, argv + argc));
        CBrexovantDlg* pMain = pDlg.get();
        CQuitSignalWatcher quitSignals(pMain, [pMain] { pMain->CloseWithoutQuestion(); });
        // A setup that needs a restart closes the program through the same steps.
        CScopedService<CProgramCloseSeam> programCloseInstalled(&quitSignals);
        pDlg->exec();
        nExitCode = quitSignals.ExitCode();
        // The main window and its engine go (the history's end line, every
        // file closed) before the process ends with the code.
    }
    return nExitCode;
}
