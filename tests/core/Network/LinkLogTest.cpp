// The link log (ring and file) and the chat log.
#include "LinkFakes.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace LinkLogTests {

namespace {

struct structRingCase
{
    const char* pszName;
    std::function<void(CLogRing&)> fnFill;
    int n;
    std::string strExpected;
};

class LinkLogFileTest : public ::testing::Test
{
protected:
    LinkLogFileTest()
    {
        m_log.SetStampSource([this] { return m_nStamp; });
    }
    std::string FileOf(int nYear, int nMonth, int nDay)
    {
        return CLinkLog::FilePath(m_foundation.m_dir.Path(), nYear, nMonth, nDay);
    }

    CFoundationFixture m_foundation;
    CFakeLinkRuntime m_runtime;
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    std::uint32_t m_nStamp = 5;
    CLinkLog m_log;
    CFixedCalendar m_calendar{2026, 3, 7, 9, 5, 2};
};

}  // namespace

TEST(LinkLogRingTest, ReturnsTheNewestLinesOldestFirstAsTheRingHoldsThem)
{
    auto lines = [](int nCount) {
        return [nCount](CLogRing& ring) {
            for (int i = 1; i <= nCount; ++i) ring.Add("line " + std::to_string(i));
        };
    };
    std::string strLast50;
    for (int i = 2; i <= 51; ++i) strLast50 += (i > 2 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    const structRingCase cases[] = {
        {"one line, three asked", lines(1), 3, "\r\n\r\nline 1"},
        {"all slots empty", lines(0), 3, ""},
        {"none asked", lines(4), 0, ""},
        {"two of three", lines(3), 2, "line 2\r\nline 3"},
        {"the 51st overwrites the first", lines(51), 50, strLast50},
        {"never more than 50", lines(51), 80, strLast50},
        {"an empty newest line shows nothing",
         [](CLogRing& ring) {
             ring.Add("a");
             ring.Add("");
         },
         3, "\r\na"},
        // After the clear the next line lands in the slot after the newest
        // before it, the cleared slot below it stays empty.
        {"the slot after a clear",
         [](CLogRing& ring) {
             ring.Add("a");
             ring.Add("b");
             ring.Clear();
             ring.Add("c");
         },
         3, "\r\n\r\nc"},
    };
    for (const structRingCase& c : cases) {
        CLogRing ring;
        c.fnFill(ring);
        EXPECT_EQ(ring.GetLastLines(c.n), c.strExpected) << c.pszName;
    }
    CLogRing ring;
    ring.Add("a");
    ring.Add("b");
    ring.Clear();
    ring.Add("c");
    EXPECT_EQ(ring.GetIndex(), 3);
}

TEST(LinkLogRingTest, LevelOneLinesAloneReachTheViewAndTheNewLinesFlag)
{
    CFoundationFixture foundation;
    CLinkLog log;
    log.Add("trace", 0);
    log.Add("sync detail", 2);
    EXPECT_FALSE(log.HasNewLines());
    log.Add("seen", 1);
    EXPECT_TRUE(log.HasNewLines());
    EXPECT_EQ(log.GetLastLines(2), "\r\nseen");
    EXPECT_FALSE(log.HasNewLines());
    log.Add("again", 1);
    EXPECT_EQ(log.Clear(), "");
    EXPECT_FALSE(log.HasNewLines());
    EXPECT_EQ(log.GetLastLines(50), "");
    // No server runs: nothing reaches a file.
    EXPECT_FALSE(log.IsFileOpen());
    EXPECT_FALSE(std::filesystem::exists(foundation.m_dir.Path() + "ServerLog"));
}

TEST(LinkLogRingTest, ControlCharactersFromPeersCannotStartALineOfTheirOwn)
{
    CFoundationFixture foundation;
    CLinkLog log;
    log.Add("CLIENT(1 - evil\r\n12:00:00..000 - forged\t) - Signed on", 1);
    EXPECT_EQ(log.GetLastLines(1), "CLIENT(1 - evil  12:00:00..000 - forged ) - Signed on");

    CChatLog* pChat = CChatLog::GetInstance();
    pChat->Add("hi\r\nServer: fake");
    pChat->Add("second");
    EXPECT_TRUE(pChat->HasNewLines());
    EXPECT_EQ(pChat->GetLastLines(3), "\r\nhi  Server: fake\r\nsecond");
    EXPECT_FALSE(pChat->HasNewLines());
    CChatLog::DestroyInstance();
}

TEST(LinkLogRingTest, InstalledBehindTheSeamOnlyInPlaceOfTheNullFormAndRemovedBeforeItGoes)
{
    CFoundationFixture foundation;
    CLinkLog::Install();
    EXPECT_EQ(&LinkLog(), CLinkLog::GetInstance());
    CLinkLog::DestroyInstance();
    EXPECT_NE(dynamic_cast<CNullLinkLog*>(&LinkLog()), nullptr);

    CRecordingLinkLog recording;
    CScopedService<CLinkLogSeam> linkLogInstalled(&recording);
    CLinkLog::Install();
    EXPECT_EQ(&LinkLog(), &recording);
    CLinkLog::DestroyInstance();
    EXPECT_EQ(&LinkLog(), &recording);
}

TEST_F(LinkLogFileTest, LinesOfEveryLevelGoToTheDatedFileWithTheirStampsWhileTheServerRuns)
{
    // Lines before the server runs are lost for the file.
    m_log.Add("before", 1);
    EXPECT_FALSE(m_log.IsFileOpen());

    std::filesystem::create_directories(std::filesystem::path(FileOf(2026, 3, 7)).parent_path());
    WriteBytes(FileOf(2026, 3, 7), "old\r\n");
    m_runtime.bServer = true;
    m_log.Add("trace line", 0);
    m_nStamp = 123456;
    m_calendar.Now().nSecond = 3;
    m_log.Add("sync line", 2);
    m_log.Add("user line", 1);
    ASSERT_TRUE(m_log.IsFileOpen());
    EXPECT_EQ(m_log.GetFilePath(), m_foundation.m_dir.Path() + "ServerLog/2026/ServerLog260307.txt");
    EXPECT_EQ(ReadBytes(FileOf(2026, 3, 7)), "old\r\n"
                                             "09:05:02..005 - trace line\r\n"
                                             "09:05:03..123456 - sync line\r\n"
                                             "09:05:03..123456 - user line\r\n");
    // The view got the level-1 lines only.
    EXPECT_EQ(m_log.GetLastLines(3), "\r\nbefore\r\nuser line");
}

TEST_F(LinkLogFileTest, ALineAConnectionRepeatsIsWrittenOnceASecondWithTheCountOfTheRest)
{
    m_runtime.bServer = true;
    // Connection 7 floods one kind; connection 8's line of that kind and
    // 7's line of another kind are written as they come.
    for (int i = 0; i < 1000; ++i) {
        m_nStamp = 100 + i / 2;
        m_log.AddRepeated(7, "=Trace= eCMD_CHAT", "chat " + std::to_string(i), 0);
        if (i == 10) m_log.AddRepeated(8, "=Trace= eCMD_CHAT", "chat of 8", 0);
        if (i == 20) m_log.AddRepeated(7, "rejected", "rejected of 7", 1);
    }
    // Within the second nothing is summed up yet.
    m_nStamp = 1099;
    m_log.FlushRepeated();
    // The second is over: the sum of 7's chat, once; 8's single line has no sum.
    m_nStamp = 1100;
    m_log.FlushRepeated();
    m_log.FlushRepeated();
    // The next line of the kind begins a new second.
    m_log.AddRepeated(7, "=Trace= eCMD_CHAT", "chat again", 0);
    m_log.AddRepeated(7, "=Trace= eCMD_CHAT", "chat again 2", 0);
    m_nStamp = 2100;
    m_log.FlushRepeated();
    EXPECT_EQ(ReadBytes(FileOf(2026, 3, 7)), "09:05:02..100 - chat 0\r\n"
                                             "09:05:02..105 - chat of 8\r\n"
                                             "09:05:02..110 - rejected of 7\r\n"
                                             "09:05:02..1100 - chat 999 [999 more like this within 1 s]\r\n"
                                             "09:05:02..1100 - chat again\r\n"
                                             "09:05:02..2100 - chat again 2 [1 more like this within 1 s]\r\n");
    EXPECT_EQ(m_log.GetLastLines(2), "\r\nrejected of 7");
}

// Lines about connections that have not signed on are summed across
// connections by address and kind, over windows that double; another
// address, or another kind, is written as it comes. Only a minute's window
// without a line ends the run.
TEST_F(LinkLogFileTest, LinesOfConnectionsNotSignedOnAreSummedByAddressAcrossConnections)
{
    m_runtime.bServer = true;
    // Connections 1..3000 from one address, each accepted and each sending
    // a bad length (through its origin); one line from another address.
    auto connection = [&](int nOrigin) {
        m_log.SetOriginAddress(nOrigin, "10.0.0.9");
        m_log.AddFromAddress("10.0.0.9", "Accepting new CLIENT", "accept " + std::to_string(nOrigin), 1);
        m_log.AddRepeated(nOrigin, "bad length", "bad " + std::to_string(nOrigin), 1);
        m_log.SetOriginAddress(nOrigin, "");
    };
    for (int i = 1; i <= 3000; ++i) {
        m_nStamp = 100 + i;  // 3 s of connections, one a millisecond
        connection(i);
        if (i == 500) m_log.AddFromAddress("10.0.0.7", "Accepting new CLIENT", "accept from 7", 1);
        m_log.FlushRepeated();
    }
    // A connection that signed on is no longer summed with its address.
    m_log.AddRepeated(3000, "bad length", "bad of a track", 1);
    // The run goes on quietly, its windows doubling, until a minute's window
    // closes with nothing in it (4 + 8 + 16 + 32 + 60 s after the last sum).
    for (m_nStamp = 3100; m_nStamp < 124000; m_nStamp += 50) m_log.FlushRepeated();
    // Then a new run begins with a line written at once.
    connection(3001);
    EXPECT_EQ(ReadBytes(FileOf(2026, 3, 7)),
              "09:05:02..101 - accept 1\r\n"
              "09:05:02..101 - bad 1\r\n"
              "09:05:02..600 - accept from 7\r\n"
              "09:05:02..1101 - accept 1000 [999 more like this from 10.0.0.9 within 1 s]\r\n"
              "09:05:02..1101 - bad 1000 [999 more like this from 10.0.0.9 within 1 s]\r\n"
              "09:05:02..3100 - bad of a track\r\n"
              "09:05:02..3150 - accept 3000 [2000 more like this from 10.0.0.9 within 2 s]\r\n"
              "09:05:02..3150 - bad 3000 [2000 more like this from 10.0.0.9 within 2 s]\r\n"
              "09:05:02..124000 - accept 3001\r\n"
              "09:05:02..124000 - bad 3001\r\n");
}

// Beyond 16 addresses of one kind at once, further addresses are one.
TEST_F(LinkLogFileTest, ACrowdOfAddressesIsSummedAsOneBeyondSixteen)
{
    m_runtime.bServer = true;
    for (int nRound = 0; nRound < 10; ++nRound)
        for (int nHost = 1; nHost <= 40; ++nHost)
            m_log.AddFromAddress("10.0.1." + std::to_string(nHost), "refused", "refused " + std::to_string(nHost), 0);
    m_nStamp = 1005;
    m_log.FlushRepeated();
    const std::string strFile = ReadBytes(FileOf(2026, 3, 7));
    EXPECT_EQ(std::count(strFile.begin(), strFile.end(), '\n'), 17 + 17) << strFile;
    EXPECT_NE(strFile.find("refused 40 [239 more like this from further addresses within 1 s]"), std::string::npos)
        << strFile;
}

TEST_F(LinkLogFileTest, ALaterServerRunWritesIntoTheSameFileEvenOnTheNextDay)
{
    m_runtime.bServer = true;
    m_log.Add("first run", 0);
    m_runtime.bServer = false;
    m_log.Add("between runs", 0);
    m_calendar.Now().nDay = 8;
    m_runtime.bServer = true;
    m_log.Add("second run", 0);
    EXPECT_EQ(ReadBytes(FileOf(2026, 3, 7)), "09:05:02..005 - first run\r\n09:05:02..005 - second run\r\n");
    EXPECT_FALSE(std::filesystem::exists(FileOf(2026, 3, 8)));
}

TEST_F(LinkLogFileTest, AFolderThatCannotBeMadeLosesTheLineAndTheNextLineTriesAgain)
{
    // A file where the log's folder belongs.
    const std::string strBlocker = m_foundation.m_dir.Path() + "ServerLog";
    WriteBytes(strBlocker, "not a folder");
    m_runtime.bServer = true;
    m_log.Add("lost", 1);
    EXPECT_FALSE(m_log.IsFileOpen());
    EXPECT_EQ(m_log.GetLastLines(1), "lost");

    ::unlink(strBlocker.c_str());
    m_log.Add("kept", 0);
    ASSERT_TRUE(m_log.IsFileOpen());
    EXPECT_EQ(ReadBytes(FileOf(2026, 3, 7)), "09:05:02..005 - kept\r\n");
}

}  // namespace LinkLogTests
