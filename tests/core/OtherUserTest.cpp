// The tests' step run as another user: a child that ends before returning
// is told by how it ended, and a build the other user cannot open the
// program's modules of is named with the folder closed to it.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OtherUserTests {

TEST(OtherUser, AStepThatEndsBeforeReturningIsToldByHowItEnded)
{
    // Where the other user cannot open the program's modules, an end that
    // may have come of it says so.
    const std::string strWhy = WhyOtherUserCannotOpenModules();
    const std::string strAlso = strWhy.empty() ? "" : "; " + strWhy;
    const auto fnExits = []() -> std::string { ::_exit(8); };
    const auto fnKilled = []() -> std::string { return ::raise(SIGKILL) == 0 ? "not killed" : "no signal"; };
    const auto fnReturns = []() -> std::string { return "seen"; };
    struct Case
    {
        const char* name;
        std::function<std::string()> fn;
        std::string strExpected;
    };
    const std::vector<Case> cases = {
        {"exit", fnExits, "child ended with exit code 8" + strAlso + ": "},
        {"signal", fnKilled, "child ended by signal 9 (Killed)" + strAlso + ": "},
        {"returns", fnReturns, "seen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = RunAsOtherUser(c.fn);
        if (!result) GTEST_SKIP() << kNoOtherUser;
        EXPECT_EQ(*result, c.strExpected);
    }
}

TEST(OtherUser, ModulesBehindAFolderClosedToOthersAreNamed)
{
    CTempDir top;
    const std::string strModules = top.Path() + "lib/brexovant/modules/";
    std::filesystem::create_directories(strModules);
    std::filesystem::create_directories(top.Path() + "bin");
    const std::string strProgram = top.Path() + "bin/brexovant";
    struct Case
    {
        mode_t nTop;
        mode_t nModules;
        std::string strClosed;
    };
    const std::vector<Case> cases = {
        {0700, 0755, top.Path() + "bin/lib/brexovant/modules/: Permission denied"},
        {0755, 0700, top.Path() + "bin/../lib/brexovant/modules/: Permission denied"},
        {0755, 0755, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strClosed);
        ASSERT_EQ(::chmod(top.Path().c_str(), c.nTop), 0);
        ASSERT_EQ(::chmod(strModules.c_str(), c.nModules), 0);
        const std::string strWhy = WhyOtherUserCannotOpenModules(strProgram);
        if (!RunAsOtherUser([] { return std::string(); })) GTEST_SKIP() << kNoOtherUser;
        if (c.strClosed.empty()) {
            EXPECT_EQ(strWhy, "");
        } else {
            EXPECT_EQ(strWhy, "user 65534 cannot open the program's modules (" + c.strClosed +
                                  "): a folder on their way is closed to other users (a home folder of mode 0700); "
                                  "build in a folder they may enter to run this test");
        }
    }
    // With no modules at all (a build with them built in) there is nothing
    // to open.
    std::filesystem::remove_all(top.Path() + "lib");
    EXPECT_EQ(WhyOtherUserCannotOpenModules(strProgram), "");
}

}  // namespace OtherUserTests
