// Pages kept for a web server that does not answer outlive a close of the
// program: the list on disk, read back as outside input, and a close and
// restart against pyftpdlib on 127.0.0.1 that only starts after the restart.
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "FtpServers.h"
#include "Platform/AtomicFile.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/KeptPages.h"
#include "Transfer/UploadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace KeptPagesTests {

namespace {
namespace fs = std::filesystem;

_ftpWorkUnit FileUnit(const std::string& strDir, const std::string& strName, const std::string& strHome)
{
    _ftpWorkUnit unit;
    unit.strLocalDir = strDir;
    unit.strLocalName = strName;
    unit.strRemoteHome = strHome;
    unit.strRemoteName = strName;
    return unit;
}

class KeptPagesListTest : public ::testing::Test
{
protected:
    std::string Data() const { return m_foundation.m_dir.Path(); }
    std::string Mirror() const { return Data() + "WebMirror/"; }
    void SetUp() override
    {
        fs::create_directories(Mirror());
        WriteBytes(Mirror() + "a.htm", "a");
        WriteBytes(Mirror() + "b.htm", "b");
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const structPromptCall& call : m_foundation.m_prompt.Calls()) texts.push_back(call.strText);
        return texts;
    }
    CFoundationFixture m_foundation;
};
}  // namespace

TEST_F(KeptPagesListTest, ListWrittenWholeReadsBackItsUnitsAndTextUnitsByTheirMirrorCopy)
{
    std::deque<_ftpWorkUnit> units;
    units.push_back(FileUnit(Mirror(), "a.htm", "club/Statistics/2026/"));
    _ftpWorkUnit live;
    live.nKind = 1;
    live.pText = std::make_shared<const std::string>("<p>live</p>");
    live.bFreeText = true;
    live.strRemoteHome = "club/";
    live.strRemoteName = "ZeruRudado.htm";
    live.strMirrorCopy = Mirror() + "ZeruRudado.htm";
    units.push_back(live);
    _ftpWorkUnit noCopy = live;  // a text unit without a mirror copy is left out
    noCopy.strMirrorCopy.clear();
    noCopy.strRemoteName = "other.htm";
    units.push_back(noCopy);
    CKeptPages::Save(units);
    EXPECT_EQ(ReadBytes(Mirror() + "ZeruRudado.htm"), "<p>live</p>");

    const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].strLocalDir + loaded[0].strLocalName, Mirror() + "a.htm");
    EXPECT_EQ(loaded[0].strRemoteHome, "club/Statistics/2026/");
    EXPECT_EQ(loaded[1].strLocalDir + loaded[1].strLocalName, Mirror() + "ZeruRudado.htm");
    EXPECT_EQ(loaded[1].nKind, 1);
    // The mirror's copy is the page: it is never deleted after the send.
    EXPECT_FALSE(loaded[1].bFreeText);
    EXPECT_TRUE(BoxTexts().empty());

    // Nothing kept: the list goes.
    CKeptPages::Save({});
    EXPECT_FALSE(fs::exists(CKeptPages::Path()));
    EXPECT_TRUE(CKeptPages::Load().empty());
}

TEST_F(KeptPagesListTest, ADamagedListIsKeptAsBadNamedAndItsGoodLinesTaken)
{
    const std::string strHeader = "Brexovant kept web pages 1\n";
    const std::string strGood = "0\t0\t" + Mirror() + "\ta.htm\tclub/\ta.htm\n";
    struct structCase
    {
        const char* pszWhat;
        std::string strList;
        int nBadLine;
        size_t nTaken;
    };
    const structCase cases[] = {
        {"empty file", "", 1, 0},
        {"random bytes", "\x13\x88\xfe junk \x01\x02", 1, 0},
        {"another file's text", "[Options]\nRaceType=Heat race\n", 1, 0},
        {"cut line", strHeader + strGood + "0\t0\t" + Mirror(), 3, 1},
        {"wrong kind", strHeader + "7\t0\t" + Mirror() + "\ta.htm\tclub/\ta.htm\n" + strGood, 2, 1},
        {"local file outside the data folder", strHeader + strGood + "0\t1\t/etc/\tpasswd\tclub/\tpasswd\n", 3, 1},
        {"local file climbing out", strHeader + "0\t1\t" + Mirror() + "../../\tx.htm\tclub/\tx.htm\n" + strGood, 2, 1},
        {"server home climbing out", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\t../other/\tb.htm\n", 3, 1},
        {"absolute server name", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\tclub/\t/etc/b.htm\n", 3, 1},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_foundation.m_prompt.Clear();
        fs::remove(BadCopyPath(CKeptPages::Path()));
        WriteBytes(CKeptPages::Path(), c.strList);
        const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load();
        EXPECT_EQ(loaded.size(), c.nTaken);
        EXPECT_EQ(ReadBytes(BadCopyPath(CKeptPages::Path())), c.strList);
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], CKeptPages::DamagedText(CKeptPages::Path(), c.nBadLine, c.nTaken));
        EXPECT_NE(texts[0].find(CKeptPages::Path() + " is damaged: line " + std::to_string(c.nBadLine)),
                  std::string::npos);
        // Nothing else is touched: the pages stay.
        EXPECT_EQ(ReadBytes(Mirror() + "a.htm"), "a");
        EXPECT_EQ(ReadBytes(Mirror() + "b.htm"), "b");
    }
    // A folder in the list's place is told as unreadable, and nothing is taken.
    m_foundation.m_prompt.Clear();
    fs::remove(CKeptPages::Path());
    fs::create_directory(CKeptPages::Path());
    EXPECT_TRUE(CKeptPages::Load().empty());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(CKeptPages::Path()), std::string::npos);
}

TEST(KeptPagesText, TheCloseQuestionKeepsItsTextAndNamesTheWaitingPages)
{
    CFoundationFixture foundation;
    EXPECT_EQ(CBrexovantDlgLogic::ExitQuestion(),
              "You are about to shut down the Brexovant program.\nAre you really sure ?");
    EXPECT_EQ(CKeptPages::WaitingText(0), "");
    EXPECT_EQ(CKeptPages::WaitingText(1),
              "1 page for the web site is still waiting, because the web server does not answer. It is kept on "
              "this PC and goes out at the next start.");
    EXPECT_EQ(CKeptPages::WaitingText(3),
              "3 pages for the web site are still waiting, because the web server does not answer. They are kept "
              "on this PC and go out at the next start.");
}

namespace {
class KeptPagesServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhy = CPyFtpServer::WhyUnavailable();
        if (!strWhy.empty()) GTEST_SKIP() << strWhy;
        fs::create_directories(m_work.Path() + "root");
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("tester"));
        g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
        g_pSettings->FTPAutoDisable.Set(true);
    }
    void TearDown() override
    {
        CFTPProcessor::DestroyInstance();
        g_pSettings = nullptr;
        CWatch::DestroyInstance();
    }
    std::string Mirror() const { return m_foundation.m_dir.Path() + "WebMirror/"; }
    std::string Remote(const std::string& strPath) { return m_work.Path() + "root/" + strPath; }

    CFoundationFixture m_foundation;
    CTempDir m_work;
    // Its port is held from here on; nothing listens until Start.
    CPyFtpServer m_server;
    std::unique_ptr<CProgramSettings> m_pSettings;
    CScopedHook<CFileTransferFactoryHook> m_transferFactory{
        [this](bool) -> IFileTransfer* { return new CFTP(m_server.Port(), 5, 10); }};
};
}  // namespace

TEST_F(KeptPagesServerTest, PagesKeptAtACloseReachTheServerAfterTheNextStartWithoutAWord)
{
    fs::create_directories(Mirror() + "Statistics/2026/");
    WriteBytes(Mirror() + "Statistics/2026/heat1.htm", "<p>heat 1</p>");
    WriteBytes(Mirror() + "Statistics/2026/heat2.htm", "<p>heat 2</p>");
    WriteBytes(Mirror() + "BrexovantResultLink.htm", "<p>index</p>");

    // The server does not answer: every page is kept.
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->SetProbeIntervals(600000, 600000);
    pQueue->AddWorkUnit(FileUnit(Mirror() + "Statistics/2026/", "heat1.htm", "club/Statistics/2026/"));
    pQueue->AddWorkUnit(FileUnit(Mirror() + "Statistics/2026/", "heat2.htm", "club/Statistics/2026/"));
    pQueue->AddWorkUnit(FileUnit(Mirror(), "BrexovantResultLink.htm", "club/"));
    _ftpWorkUnit live;
    live.pText = std::make_shared<const std::string>("<p>live</p>");
    live.bFreeText = true;
    live.strRemoteHome = "club/";
    live.strRemoteName = "ZeruRudado.htm";
    live.strMirrorCopy = Mirror() + "ZeruRudado.htm";
    pQueue->AddWorkUnit(live);
    ASSERT_TRUE(WaitUntil([&] { return pQueue->HeldCount() == 4; }, 60000));
    EXPECT_EQ(pQueue->WaitingCount(), 4u);
    // The close question says so.
    EXPECT_EQ(CBrexovantDlgLogic::ExitQuestion(),
              "You are about to shut down the Brexovant program.\nAre you really sure ?\n\n" +
                  CKeptPages::WaitingText(4));

    // The program closes; the list is on disk.
    CFTPProcessor::DestroyInstance();
    ASSERT_TRUE(fs::is_regular_file(CKeptPages::Path()));

    // The next start, with the server up now: the pages go out by themselves.
    ASSERT_TRUE(m_server.Start(m_work.Path() + "root", "tester", "Sesame-4711", m_work.Path() + "pyftpd.log", false));
    pQueue = CFTPProcessor::GetInstance();
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Remote("club/ZeruRudado.htm")) == "<p>live</p>"; }, 60000));
    EXPECT_EQ(ReadBytes(Remote("club/BrexovantResultLink.htm")), "<p>index</p>");
    EXPECT_EQ(ReadBytes(Remote("club/Statistics/2026/heat1.htm")), "<p>heat 1</p>");
    EXPECT_EQ(ReadBytes(Remote("club/Statistics/2026/heat2.htm")), "<p>heat 2</p>");
    // Everything went out: the list goes, the mirror keeps its pages.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(CKeptPages::Path()); }, 20000));
    EXPECT_EQ(ReadBytes(Mirror() + "ZeruRudado.htm"), "<p>live</p>");
    EXPECT_EQ(pQueue->WaitingCount(), 0u);
}

}  // namespace KeptPagesTests
