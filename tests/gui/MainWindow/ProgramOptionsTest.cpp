// The program's printing options as a user types them in a terminal with no
// display at all (no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM): --help,
// -h and --version answer and exit 0 before any window or data folder is
// made; an unknown long option gets the usage on stderr and exit 2.
#include "BuildConfig.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace ProgramOptionsTests {

namespace {
struct Outcome
{
    int nExitCode = -1;  // -1: killed, or still running after 30 s
    std::string strOut;
    std::string strErr;
};

// Runs the program with the arguments in an environment of its own: HOME is
// the given folder, and nothing names a display.
Outcome RunProgram(const std::vector<std::string>& vecArgs, const CTempDir& home)
{
    std::vector<std::string> args = {BREXOVANT_PROGRAM};
    args.insert(args.end(), vecArgs.begin(), vecArgs.end());
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.Path(), "LANG=C.UTF-8",
                                    "BREXOVANT_SOUND_DEVICE=null"};
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    CTempDir output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, output.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int nError = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (nError != 0) return outcome;
    int nStatus = 0;
    if (!WaitUntil([&] { return ::waitpid(pid, &nStatus, WNOHANG) != 0; }, 30000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &nStatus, 0);
    }
    if (WIFEXITED(nStatus)) outcome.nExitCode = WEXITSTATUS(nStatus);
    outcome.strOut = ReadBytes(output.File("out"));
    outcome.strErr = ReadBytes(output.File("err"));
    return outcome;
}
}  // namespace

TEST(ProgramOptions, HelpAndVersionAnswerWithoutADisplayAndAnUnknownOptionGetsTheUsage)
{
    CTempDir home;
    const Outcome help = RunProgram({"--help"}, home);
    ASSERT_EQ(help.nExitCode, 0) << help.strErr;
    EXPECT_EQ(help.strOut.rfind("Usage: brexovant [path=FOLDER]\n", 0), 0u) << help.strOut;
    EXPECT_NE(help.strOut.find("\n  path=FOLDER "), std::string::npos) << help.strOut;
    EXPECT_NE(help.strOut.find("--version"), std::string::npos) << help.strOut;
    EXPECT_EQ(help.strErr, "");

    struct Case
    {
        const char* pszWhat;
        std::vector<std::string> args;
        int nExitCode;
        std::string strOut;
        std::string strErr;
    };
    const std::string strVersion = std::string("Brexovant ") + BREXOVANT_VERSION_TEXT + "\n";
    const std::vector<Case> cases = {
        {"-h is --help", {"-h"}, 0, help.strOut, ""},
        {"--version", {"--version"}, 0, strVersion, ""},
        {"an option after the data folder", {"path=/srv/club", "--version"}, 0, strVersion, ""},
        {"an unknown long option", {"--bogus"}, 2, "", "brexovant: unknown option --bogus\n\n" + help.strOut},
        // The data folder is read wherever "path=" stands in an argument, so an
        // argument holding it is never refused as an unknown option.
        {"the data folder written as an option", {"--path=/srv/club", "--version"}, 0, strVersion, ""},
        {"the first option counts", {"--bogus", "--help"}, 2, "", "brexovant: unknown option --bogus\n\n" + help.strOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const Outcome outcome = RunProgram(c.args, home);
        EXPECT_EQ(outcome.nExitCode, c.nExitCode);
        EXPECT_EQ(outcome.strOut, c.strOut);
        EXPECT_EQ(outcome.strErr, c.strErr);
    }
    // None of them made a data folder, or anything else in the home.
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

}  // namespace ProgramOptionsTests
