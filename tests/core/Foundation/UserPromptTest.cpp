// The user-prompt service's own windows without a window system: the message
// window's handle, the standard-error answers, the recording fake and the
// error report the user asks for.
#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Logic/Common/UserErrorReport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace UserPromptTests {

// One fresh handle per case goes through the same order: an optional early Close, SetCloser, an
// optional MarkClosed, then Close twice. Calling Close twice shows that the closer runs at most
// once. Closing before any closer is set still ends with exactly one call, while a handle the user
// already marked closed gets none.
TEST(MessageWindowHandle, ClosesItsWindowOnceWhicheverSideComesFirst)
{
    struct Case {
        const char* pszName;
        // When set, Close is called before SetCloser, while there is nothing yet to call.
        bool bCloseBeforeWindowStands;
        bool bDismissedByUser;
        // How many times the closer must have run after both final Close calls.
        int nExpectedCloserCalls;
    };
    const Case cases[] = {
        {"owner closes an open window", false, false, 1},
        {"owner closes before the window stands", true, false, 1},
        {"user dismissed it first: nothing left to close", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMessageWindow handle;
        int nCalls = 0;
        // A new handle starts open in every case.
        EXPECT_FALSE(handle.IsClosed());
        if (c.bCloseBeforeWindowStands) handle.Close();
        handle.SetCloser([&nCalls]() { ++nCalls; });
        // Records that the window is already gone, so the following Close calls have nothing to
        // run and the count stays 0.
        if (c.bDismissedByUser) handle.MarkClosed();
        handle.Close();
        handle.Close();
        EXPECT_TRUE(handle.IsClosed());
        EXPECT_EQ(nCalls, c.nExpectedCloserCalls);
    }
}

TEST(MessageWindowHandle, CloserMayMarkTheHandleClosedItself)
{
    // The window's own closing reports back through the same handle: no
    // lock may be held while the closer runs.
    CMessageWindow handle;
    // The closer calls back into the same handle, so the test only ends if MarkClosed can run from
    // inside Close; otherwise join would wait forever.
    handle.SetCloser([&handle]() { handle.MarkClosed(); });
    std::thread owner([&handle]() { handle.Close(); });
    owner.join();
    EXPECT_TRUE(handle.IsClosed());
}

// CStdErrPrompt needs no input: each text prompt returns its default as if OK were pressed, and
// the message window it hands back is already closed.
TEST(StdErrPrompt, AnswersLikeOkOnWhatTheFieldsStartWith)
{
    CFoundationFixture fixture;
    CStdErrPrompt prompt;
    std::shared_ptr<CMessageWindow> pWindow = prompt.ShowMessageWindow("The round has completed.");
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->IsClosed());  // a poller never waits on a window nobody sees
    EXPECT_EQ(prompt.PromptText("Diploma", "Please enter position", "3"), std::optional<std::string>("3"));
    // An empty default comes back as an empty answer, not as nullopt, so it still counts as OK and
    // not as cancel.
    EXPECT_EQ(prompt.PromptText("Diploma", "Please enter position", ""), std::optional<std::string>(""));
    EXPECT_EQ(prompt.PromptHighScoreName("Lane = 2 (Blue)", "ABC"), std::optional<std::string>("ABC"));
    // Called with no default, the answer is an empty string.
    EXPECT_EQ(prompt.PromptErrorDescription(), std::optional<std::string>(""));
}

TEST(RecordingPrompt, ScriptedPromptsAndMessageWindowsRunWithoutAWindow)
{
    CFoundationFixture fixture;
    // The fixture's fake is what UserPrompt() reaches below, as the five calls it records show.
    CRecordingPrompt& prompt = fixture.m_prompt;
    // Answers are used in call order: "7" for the position, nullopt (cancel) for the lane, "Anna"
    // for the high-score name.
    prompt.QueueText(std::string("7"));
    prompt.QueueText(std::nullopt);
    prompt.QueueText(std::string("Anna"));

    // A caller keeps its default when the prompt is cancelled.
    std::string strPosition = "1";
    if (auto answer = UserPrompt().PromptText("Diploma", "Please enter position", strPosition)) strPosition = *answer;
    EXPECT_EQ(strPosition, "7");
    std::string strLane = "2";
    if (auto answer = UserPrompt().PromptText("Diploma", "Please enter lane number", strLane)) strLane = *answer;
    EXPECT_EQ(strLane, "2");
    // The caller passes only the text; the recorded caption below comes from PromptHighScoreName
    // itself.
    EXPECT_EQ(UserPrompt().PromptHighScoreName("Lane = 1 (Red)"), std::optional<std::string>("Anna"));
    // With the script used up, OK on the field's start.
    EXPECT_EQ(UserPrompt().PromptErrorDescription("Describe it"), std::optional<std::string>(""));

    // A message window stays open while the format polls it.
    std::shared_ptr<CMessageWindow> pWindow = UserPrompt().ShowMessageWindow("*** End of Q1 ***");
    // Unlike CStdErrPrompt, the fake's window stays open until CloseMessageWindows is called.
    EXPECT_FALSE(pWindow->IsClosed());
    ASSERT_EQ(prompt.MessageWindows().size(), 1u);
    prompt.CloseMessageWindows();
    EXPECT_TRUE(pWindow->IsClosed());

    std::vector<structPromptCall> calls = prompt.Calls();
    // The cancelled lane prompt is recorded too, so the order is position, lane, high score, error
    // description, message window.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].eKind, EPromptKind::Text);
    EXPECT_EQ(calls[0].strCaption, "Diploma");
    EXPECT_EQ(calls[0].strText, "Please enter position");
    EXPECT_EQ(calls[0].strDefault, "1");
    EXPECT_EQ(calls[2].eKind, EPromptKind::HighScoreName);
    EXPECT_EQ(calls[2].strText, "Lane = 1 (Red)");
    EXPECT_EQ(calls[2].strCaption, "High Score");
    EXPECT_EQ(calls[3].eKind, EPromptKind::ErrorDescription);
    // Here too the caption is not passed by the caller; "Describe it" is recorded as the text.
    EXPECT_EQ(calls[3].strCaption, "RunTime Error - Dialog");
    EXPECT_EQ(calls[4].eKind, EPromptKind::MessageWindow);
    EXPECT_EQ(calls[4].strText, "*** End of Q1 ***");
}

TEST(UserErrorReport, OkWritesTheDescribedReportCancelWritesNothing)
{
    CFoundationFixture fixture;
    fixture.m_prompt.QueueText(std::string("Clock froze\nafter the red flag"));
    // Asks for a description through the prompt and, when it is answered, writes the report into
    // the fixture's data folder and returns the path.
    std::string strFile = GenerateUserErrorReport();
    ASSERT_FALSE(strFile.empty());
    // rfind with position 0 tests whether the path starts with the folder path.
    EXPECT_EQ(strFile.rfind(fixture.m_dir.Path(), 0), 0u);  // in the data folder
    // The line break in the answer is kept in the report, below the "User description:" heading.
    EXPECT_NE(ReadBytes(strFile).find("User description:\nClock froze\nafter the red flag\n"), std::string::npos);
    std::vector<structPromptCall> calls = fixture.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eKind, EPromptKind::ErrorDescription);
    // The prompt text already names the file, so the name is fixed before the user is asked.
    EXPECT_EQ(calls[0].strText.rfind("An error report will be generated with the name:\n" + strFile + "\n", 0), 0u);
    // Removing the report leaves the folder empty, so the check after the cancel sees only what
    // the cancelled call writes.
    std::remove(strFile.c_str());

    fixture.m_prompt.QueueText(std::nullopt);
    EXPECT_EQ(GenerateUserErrorReport(), "");
    // An empty folder shows that the cancel wrote no file at all.
    EXPECT_TRUE(std::filesystem::is_empty(fixture.m_dir.Path()));
}

}  // namespace UserPromptTests
