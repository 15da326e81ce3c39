// The program: builds the application, runs the main race-control window
// until it closes and returns the exit code.
#include "BuildConfig.h"
#include "CoreCode/Foundation/Program/DevelopmentLayout.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/MainWindow/QuitSignals.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/ScopedFileWriteWorker.h"
#include "Platform/Processes/DescriptorLimit.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {
const char kUsage[] =
    "Usage: brexovant [path=FOLDER]\n"
    "       brexovant --help | --version\n"
    "\n"
    "Race management and lap timing for slot-car clubs.\n"
    "\n"
    "  path=FOLDER  keep the race data (settings, entry list, setups, results,\n"
    "               history) in FOLDER instead of ~/Brexovant/; the folder name\n"
    "               ends at the first blank\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Options of the Qt toolkit with one dash (-platform, -style ...) go to Qt.\n";

// The options that only print are answered before the application object
// exists, so they work without a display. An unknown long option gets the
// usage on stderr; an argument holding "path=" names the data folder
// however it is written. The exit code, or -1 to start the program.
int AnswerPrintingOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("Brexovant %s\n", BREXOVANT_VERSION_TEXT);
            return 0;
        }
        if (arg.starts_with("--") && arg.find("path=") == std::string_view::npos) {
            std::fprintf(stderr, "brexovant: unknown option %s\n\n%s", argv[i], kUsage);
            return 2;
        }
    }
    return -1;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (const int nExitCode = AnswerPrintingOptions(argc, argv); nExitCode >= 0) return nExitCode;
    // A log-out, a shut-down or Ctrl+C closes the program as a confirmed exit does.
    InstallQuitSignals();
    // The link and the phone server take many connections: the descriptors
    // the process may open are raised to the hard limit, as servers do.
    RaiseDescriptorLimit();
    QApplication app(argc, argv);
    // The window class the desktop entry names (StartupWMClass), and the
    // Wayland application id, whatever name the program was started by.
    QApplication::setApplicationName("brexovant");
    QApplication::setDesktopFileName("brexovant");
    // Numbers are written and read in the "C" form whatever the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Dates and times follow the user's settings.
    std::setlocale(LC_TIME, "");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    QApplication::setWindowIcon(QIcon(QString::fromStdString(ProgramResourcePath() + "Icons/128.png")));
    // A debug build started from the build folder that made it runs as on a
    // developer's desk (the service test is offered); any other never does.
    CScopedHook<CDevelopmentLayoutHook> developmentLayout(
        [] { return IsDevelopmentLayout(OwnProgramFile(), BREXOVANT_DEBUG_BUILD != 0); });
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
