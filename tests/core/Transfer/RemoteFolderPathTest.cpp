/*
 * Checks CPublish::BuildRecursiveFTPDirectory against a CFakeTransfer whose login folder is
 * /home/site, which records every transport call. The fixture logs on and adds one folder plus two
 * files that stand where folders would be made. Each table case starts in the "elsewhere" folder
 * with the call and prompt records cleared. It then compares the returned flag, the exact call
 * sequence, the folder left current (or the disconnection) and the single message box. A second
 * test lets MakeDir succeed but ChangeDir fail on the same name.
 */
#include "CoreCode/Singletons/Watch.h"
#include "FakeTransfer.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"

#include <gtest/gtest.h>

namespace RemoteFolderPathTests {

namespace {
// Each test gets a fresh foundation and transport; the foundation's m_prompt records the message
// boxes the code under test shows.
struct RemoteFolderFixture : ::testing::Test {
    CFoundationFixture foundation;
    CFakeTransfer transfer{"/home/site"};

    // CWatch is a singleton, so it is destroyed after each test to keep state from reaching the
    // next one.
    void TearDown() override { CWatch::DestroyInstance(); }

    void SetUp() override
    {
        transfer.AddFolder("/home/site/elsewhere");
        // Adding this file also gives the fake a "Results" folder, so the walk can enter Results
        // and then fail on "Statistics", which is a file.
        transfer.AddFile("/home/site/Results/Statistics", "a file in the way");
        transfer.AddFile("/home/site/blocked", "a file in the way");
        ASSERT_TRUE(transfer.Logon("ftp.example.com", "user", "secret", ""));
    }
};
}  // namespace

TEST_F(RemoteFolderFixture, WalksCreatesAndFails)
{
    struct Case {
        const char* name;
        const char* path;
        bool quiet;
        bool ok;
        // Each component is tried with ChangeDir first; only when that fails come MakeDir and a
        // second ChangeDir, as the expected sequences show.
        std::vector<std::string> calls;  // after Logon, from a session standing in "elsewhere"
        const char* endsIn;              // current folder afterwards ("" = disconnected)
        const char* message;             // the one box shown ("" = none)
    };
    const std::vector<Case> cases = {
        {"three levels made one by one", "ZeruRudado/Statistics/2024/", true, true,
         {"ChangeDir /home/site", "ChangeDir ZeruRudado", "MakeDir ZeruRudado", "ChangeDir ZeruRudado", "ChangeDir Statistics",
          "MakeDir Statistics", "ChangeDir Statistics", "ChangeDir 2024", "MakeDir 2024", "ChangeDir 2024"},
         "/home/site/ZeruRudado/Statistics/2024", ""},
        {"leading, trailing and doubled separators", "/a//b/", false, true,
         {"ChangeDir /home/site", "ChangeDir a", "MakeDir a", "ChangeDir a", "ChangeDir b", "MakeDir b",
          "ChangeDir b"},
         "/home/site/a/b", ""},
        {"the empty path returns to the login folder", "", false, true, {"ChangeDir /home/site"}, "/home/site", ""},
        {"a component that is a file, quiet", "Results/Statistics/2024/", true, false,
         {"ChangeDir /home/site", "ChangeDir Results", "ChangeDir Statistics", "MakeDir Statistics",
          "Disconnect"},
         "", ""},
        {"a component that is a file, with the message", "blocked", false, false,
         {"ChangeDir /home/site", "ChangeDir blocked", "MakeDir blocked", "Disconnect"}, "",
         "Unexpected failure to create the 'blocked' directory. Process aborted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failing cases end in Disconnect, so the next case must log on again before it can
        // start.
        if (!transfer.IsConnected()) {
            ASSERT_TRUE(transfer.Logon("ftp.example.com", "user", "secret", ""));
        }
        // The leading slash is taken from the login folder, so this enters /home/site/elsewhere;
        // starting away from the login folder shows that the first call returns to it.
        ASSERT_TRUE(transfer.ChangeDir("/elsewhere"));
        transfer.ClearCalls();
        foundation.m_prompt.Clear();

        EXPECT_EQ(CPublish::BuildRecursiveFTPDirectory(&transfer, c.path, c.quiet), c.ok);

        EXPECT_EQ(transfer.Calls(), c.calls);
        std::string current;
        // GetCurrentDir fails exactly when the case expects a disconnection (endsIn empty), and
        // succeeds otherwise.
        EXPECT_EQ(transfer.GetCurrentDir(current), std::string(c.endsIn) != "");
        if (c.ok) {
            EXPECT_EQ(current, c.endsIn);
        }
        const auto boxes = foundation.m_prompt.Calls();
        // Quiet cases and successes show no box; a failure that is not quiet shows exactly one.
        ASSERT_EQ(boxes.size(), std::string(c.message).empty() ? 0u : 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].strText, c.message);
        }
    }
    // What was made is there, and nothing was put in place of the files.
    EXPECT_TRUE(transfer.HasFolder("/home/site/ZeruRudado/Statistics/2024"));
    EXPECT_TRUE(transfer.HasFolder("/home/site/a/b"));
    EXPECT_EQ(transfer.FileContent("/home/site/blocked"), "a file in the way");
    // The failed MakeDir left the file alone, so no folder stands at that path.
    EXPECT_FALSE(transfer.HasFolder("/home/site/Results/Statistics"));
}

TEST_F(RemoteFolderFixture, CreatedButNotEnterableEndsWithTheMoveMessage)
{
    // Only ChangeDir on "locked" fails, so MakeDir creates it, but entering it does not.
    transfer.FailName(CFakeTransfer::eChangeDir, "locked");
    EXPECT_FALSE(CPublish::BuildRecursiveFTPDirectory(&transfer, "locked/inner", false));
    // A failure to enter the new folder also disconnects, and the message names the move rather
    // than the creation.
    EXPECT_FALSE(transfer.IsConnected());
    EXPECT_TRUE(transfer.HasFolder("/home/site/locked"));
    const auto boxes = foundation.m_prompt.Calls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, "Unexpected failure to move to the 'locked' directory. Process aborted.");
}

}  // namespace RemoteFolderPathTests
