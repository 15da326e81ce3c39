// SIGTERM, SIGHUP and SIGINT close the program as a confirmed exit does, and
// so does the program's own close for a restart: first the watcher over
// windows in this process (a window over the main window, one whose cancel
// asks a question, a second signal, a close with an exit code), then the
// real program on a pseudo-terminal lap timer, sent each signal while it runs.
#include "Dialogs/MainWindow/QuitSignals.h"

#include "CoreCode/Foundation/Program/ProgramClose.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "Platform/Files/IniFile.h"
#include "PtyDevice.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace QuitSignalTests {

namespace {
namespace fs = std::filesystem;

// A window whose cancel asks first, and stays open on No.
class CAskingDialog : public QDialog
{
public:
    using QDialog::QDialog;
    void reject() override
    {
        ++nAsked;
        if (BxMessageBox("Discard your changes?", MB_YESNO | MB_DEFBUTTON2) == IDYES) QDialog::reject();
    }
    int nAsked = 0;
};

size_t Count(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) ++n;
    return n;
}
}  // namespace

TEST(QuitSignals, WindowsOverTheMainWindowCloseFirstThenItClosesWithoutItsQuestion)
{
    CQtUserPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    ASSERT_TRUE(InstallQuitSignals());
    {
        QDialog main;
        int nClosed = 0;
        CQuitSignalWatcher watcher(&main, [&] {
            ++nClosed;
            main.QDialog::reject();
        });
        CAskingDialog asking(&main);
        QTimer::singleShot(0, &main, [&] {
            // The window over the main window, then two signals while it is
            // open: its cancel asks, the question gets the answer of a closed
            // box (No), and the window closes without asking again.
            QTimer::singleShot(50, &asking, [&] {
                ::raise(SIGTERM);
                ::raise(SIGHUP);
            });
            asking.exec();
        });
        main.exec();
        EXPECT_TRUE(watcher.IsQuitting());
        EXPECT_EQ(nClosed, 1);
        EXPECT_EQ(asking.nAsked, 1);
        EXPECT_FALSE(asking.isVisible());
        EXPECT_FALSE(main.isVisible());
    }
    UninstallQuitSignals();
    struct sigaction action = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(QuitSignals, TheProgramsOwnCloseTakesTheSameStepsAndGivesItsExitCode)
{
    ASSERT_TRUE(InstallQuitSignals());
    {
        QDialog main;
        int nClosed = 0;
        CQuitSignalWatcher watcher(&main, [&] {
            ++nClosed;
            main.QDialog::reject();
        });
        CScopedService<CProgramCloseSeam> programCloseInstalled(&watcher);
        QDialog over(&main);
        QTimer::singleShot(0, &main, [&] {
            // A setup over the main window asks for the restart; a second
            // close and a signal while it closes change nothing.
            QTimer::singleShot(50, &over, [&] {
                ProgramClose().CloseProgram(8);
                ProgramClose().CloseProgram(3);
                ::raise(SIGINT);
            });
            over.exec();
        });
        main.exec();
        EXPECT_TRUE(watcher.IsQuitting());
        EXPECT_EQ(watcher.ExitCode(), 8);
        EXPECT_EQ(nClosed, 1);
        EXPECT_FALSE(over.isVisible());
        EXPECT_FALSE(main.isVisible());
    }
    UninstallQuitSignals();
}

TEST(QuitSignals, BeforeTheWatcherASignalActsAsBeforeAndAnIgnoredOneStaysIgnored)
{
    struct Case
    {
        const char* pszWhat;
        int nSignal;
        bool bIgnoredBefore;
        bool bEnds;
    };
    const Case cases[] = {
        {"SIGTERM in the start-up ends the program", SIGTERM, false, true},
        {"SIGHUP in the start-up ends the program", SIGHUP, false, true},
        {"SIGHUP under nohup stays ignored", SIGHUP, true, false},
        {"SIGINT in the start-up ends the program", SIGINT, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As the starter left it: ignored (nohup) or not, whatever the
            // test run itself was started with.
            ::signal(c.nSignal, c.bIgnoredBefore ? SIG_IGN : SIG_DFL);
            if (!InstallQuitSignals()) ::_exit(3);
            ::raise(c.nSignal);
            ::_exit(0);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        if (c.bEnds) {
            ASSERT_TRUE(WIFSIGNALED(nStatus)) << nStatus;
            EXPECT_EQ(WTERMSIG(nStatus), c.nSignal);
        } else {
            ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
            EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        }
    }
}

namespace {
// The program in a process of its own, its output in a file.
class CProgram
{
public:
    bool Start(const std::vector<std::string>& vecArgs, const std::string& strOutput)
    {
        std::vector<char*> argv;
        for (const std::string& s : vecArgs) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, strOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The quit signals as a desktop gives them, even when the test run
        // itself was started with them ignored (nohup).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t setDefault;
        sigemptyset(&setDefault);
        sigaddset(&setDefault, SIGTERM);
        sigaddset(&setDefault, SIGHUP);
        sigaddset(&setDefault, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &setDefault);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const int nError = ::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return nError == 0;
    }
    // The wait status once the program ended; false after nTimeoutMs.
    bool WaitForExit(int nTimeoutMs, int& nStatus, const std::function<void()>& fnMeanwhile = {})
    {
        const bool bEnded = WaitUntil([&] { return ::waitpid(m_pid, &nStatus, WNOHANG) == m_pid; }, nTimeoutMs,
                                      [&] {
                                          if (fnMeanwhile) fnMeanwhile();
                                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      });
        if (bEnded) m_pid = -1;
        return bEnded;
    }
    pid_t Pid() const { return m_pid; }
    ~CProgram()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

std::string HistoryText(const std::string& strData)
{
    std::string strText;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(strData + "History", ec))
        if (entry.is_regular_file()) strText += ReadBytes(entry.path().string());
    return strText;
}
}  // namespace

TEST(QuitSignals, TheProgramClosesAsAConfirmedExitOnTermHangUpAndInterrupt)
{
    for (int nSignal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(nSignal);
        CTempDir data, runtime;
        CPtyDevice device;
        ASSERT_TRUE(device.IsValid());
        device.StartAnswering("> ChronzetII - 2.3\n");
        const std::string strIni = data.File("Brexovant.ini");
        WriteBytes(strIni, "[PgmSetup]\r\nFirstTime=1\r\nAutoConvertStep=2\r\nCOM_A=" + device.SlavePath() +
                               "\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Free practice\r\n"
                               "MinLapTime=0.5\r\n");
        const std::string strEntries =
            "[EntryList]\r\nNoOfEntries=3\r\nDriver000=Anna\r\nDriver001=Ben\r\nDriver002=Cleo\r\n";
        WriteBytes(data.File("BrexovantEntry.ini"), strEntries);

        const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
        const std::string strOldRuntime = pszRuntime ? pszRuntime : "";
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        CProgram program;
        const bool bStarted = program.Start({BREXOVANT_PROGRAM, "path=" + data.Path()}, data.File("output.txt"));
        if (pszRuntime) ::setenv("XDG_RUNTIME_DIR", strOldRuntime.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(bStarted);

        // Running, free practice counting the laps of lane 1 (the main
        // window's tick writes them to the history).
        uint32_t nTicks = 1000;
        ASSERT_TRUE(WaitUntil(
            [&] {
                nTicks += 3000;
                device.Send(CPtyDevice::Report('1', nTicks));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return HistoryText(data.Path()).find("\t0\t") != std::string::npos;
            },
            30000))
            << ReadBytes(data.File("output.txt")) << device.NotOpenedBy(program.Pid());
        // Its lap timer is this test's device.
        EXPECT_EQ(device.NotOpenedBy(program.Pid()), "") << ReadBytes(data.File("output.txt"));
        const size_t nPowerOffs = Count(device.Received(), ">F");

        // The signal, then more of both while the program closes.
        ASSERT_EQ(::kill(program.Pid(), nSignal), 0);
        int nStatus = -1;
        int nRound = 0;
        ASSERT_TRUE(program.WaitForExit(30000, nStatus, [&] {
            if (++nRound % 4 == 0) ::kill(program.Pid(), nRound % 8 == 0 ? SIGTERM : SIGHUP);
        })) << ReadBytes(data.File("output.txt"));
        ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
        EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        // Told once on standard error.
        const std::string strOutput = ReadBytes(data.File("output.txt"));
        EXPECT_EQ(Count(strOutput, "Brexovant: Quit signal: the program closes\n"), 1u) << strOutput;

        // The history's end line once, last.
        const std::string strHistory = HistoryText(data.Path());
        EXPECT_EQ(Count(strHistory, "\t1\t*** Start ***\t"), 1u) << strHistory;
        EXPECT_EQ(Count(strHistory, "\t1\t*** End ***\t"), 1u) << strHistory;
        const size_t nEnd = strHistory.rfind("*** End ***");
        EXPECT_EQ(strHistory.find("\r\n", nEnd) + 2, strHistory.size());
        // The settings kept, with the window's placement the exit writes; the entries as they were.
        IniForgetCache();
        EXPECT_EQ(GetPrivateProfileString("PgmSetup", "COM_A", "", strIni), device.SlavePath());
        EXPECT_EQ(GetPrivateProfileString("TrkSetup", "NumberOfLanes", "", strIni), "4");
        EXPECT_NE(GetPrivateProfileString("BrexovantDlg", "right", "", strIni), "");
        const char* const drivers[] = {"Anna", "Ben", "Cleo"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GetPrivateProfileString("EntryList", "Driver00" + std::to_string(i), "",
                                              data.File("BrexovantEntry.ini")),
                      drivers[i]);
        IniForgetCache();
        // The lanes' power switched off at the close, and the port free.
        EXPECT_GT(Count(device.Received(), ">F"), nPowerOffs);
        const int fd = ::open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
}

}  // namespace QuitSignalTests
