// Pages kept for a web server that does not answer outlive a close of the
// program: the list on disk, read back as outside input, and a close and
// restart against pyftpdlib on 127.0.0.1 that only starts after the restart.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "FtpServers.h"
#include "Platform/Files/AtomicFile.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/KeptPages.h"
#include "Transfer/UploadQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // So is the camera's picture, which is no page of the mirror: the next
    // live page sends a new one.
    fs::create_directories(Data() + "MultiMedia");
    WriteBytes(Data() + "MultiMedia/WebCam.jpg", "jpg");
    _ftpWorkUnit picture = FileUnit(Data() + "MultiMedia/", "WebCam.jpg", "club/");
    picture.nKind = 1;
    units.push_back(picture);
    testing::internal::CaptureStderr();
    CKeptPages::Save(units, "club/");
    EXPECT_EQ(ReadBytes(Mirror() + "ZeruRudado.htm"), "<p>live</p>");

    const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load("club/");
    // What was left out and what was read back, each told in one line.
    const std::string strTold = testing::internal::GetCapturedStderr();
    EXPECT_NE(strTold.find("Brexovant: Kept pages: club/WebCam.jpg is no page of the site's mirror; not listed\n"),
              std::string::npos)
        << strTold;
    EXPECT_NE(strTold.find("Brexovant: Kept pages: 2 from " + CKeptPages::Path() + "\n"), std::string::npos) << strTold;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].strLocalDir + loaded[0].strLocalName, Mirror() + "a.htm");
    EXPECT_EQ(loaded[0].strRemoteHome, "club/Statistics/2026/");
    EXPECT_EQ(loaded[1].strLocalDir + loaded[1].strLocalName, Mirror() + "ZeruRudado.htm");
    EXPECT_EQ(loaded[1].nKind, 1);
    // The mirror's copy is the page: it is never deleted after the send.
    EXPECT_FALSE(loaded[1].bFreeText);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(ReadBytes(Data() + "MultiMedia/WebCam.jpg"), "jpg");

    // Nothing kept: the list goes.
    CKeptPages::Save({}, "club/");
    EXPECT_FALSE(fs::exists(CKeptPages::Path()));
    EXPECT_TRUE(CKeptPages::Load("club/").empty());
}

// Lines the list is read with as they stand: pages of the mirror for the home
// folder or below it, whether the setting writes the home with a leading '/'
// or not. A delete flag in the list is never taken.
TEST_F(KeptPagesListTest, PagesOfTheMirrorForTheHomeFolderAreTakenAndNeverDeleted)
{
    const std::string strHeader = "Brexovant kept web pages 1\n";
    struct structCase
    {
        const char* pszWhat;
        std::string strHome;
        std::string strList;
        size_t nTaken;
    };
    const structCase cases[] = {
        {"home without a leading slash", "club/",
         strHeader + "0\t0\t" + Mirror() + "\ta.htm\tclub/\ta.htm\n0\t0\t" + Mirror() +
             "\tb.htm\tclub/Statistics/2026/\tb.htm\n",
         2},
        {"home with a leading slash", "/club/",
         strHeader + "0\t0\t" + Mirror() + "\ta.htm\t/club/\ta.htm\n1\t0\t" + Mirror() +
             "\tb.htm\t/club/Statistics/2026/\tb.htm\n",
         2},
        {"no home folder: the logon folder is the site", "",
         strHeader + "0\t0\t" + Mirror() + "\ta.htm\t\ta.htm\n0\t0\t" + Mirror() + "\tb.htm\tStatistics/\tb.htm\n", 2},
        {"a delete flag", "club/", strHeader + "0\t1\t" + Mirror() + "\ta.htm\tclub/\ta.htm\n", 1},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_foundation.m_prompt.Clear();
        WriteBytes(CKeptPages::Path(), c.strList);
        const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load(c.strHome);
        ASSERT_EQ(loaded.size(), c.nTaken);
        for (const _ftpWorkUnit& unit : loaded) EXPECT_FALSE(unit.bFreeText);
        EXPECT_EQ(loaded[0].strRemoteHome, c.strHome);
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_FALSE(fs::exists(BadCopyPath(CKeptPages::Path())));
        EXPECT_EQ(ReadBytes(CKeptPages::Path()), c.strList);
    }
}

TEST_F(KeptPagesListTest, ADamagedListIsKeptAsBadNamedAndItsGoodLinesTaken)
{
    const std::string strHeader = "Brexovant kept web pages 1\n";
    const std::string strGood = "0\t0\t" + Mirror() + "\ta.htm\tclub/\ta.htm\n";
    WriteBytes(Data() + "Brexovant.ini", "[ScoreBoard]\nFTPPassword=secret\n");
    WriteBytes(Data() + "BrexovantRecords.ini", "[Records]\n");
    fs::create_symlink(Data() + "Brexovant.ini", Mirror() + "Settings.htm");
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
        {"server folder outside the home", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\telsewhere/\tb.htm\n",
         3, 1},
        {"the logon folder itself", strHeader + "0\t0\t" + Mirror() + "\tb.htm\t\tr5-at-root.css\n" + strGood, 2, 1},
        {"absolute server folder", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\t/elsewhere/\tb.htm\n", 3, 1},
        {"home's name as a prefix", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\tclub2/\tb.htm\n", 3, 1},
        {"climbing out below the home", strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\tclub/../\tb.htm\n", 3, 1},
        {"the settings file", strHeader + "0\t1\t" + Data() + "\tBrexovant.ini\tclub/\tBrexovant.ini\n" + strGood, 2,
         1},
        {"the records file through the mirror",
         strHeader + strGood + "0\t0\t" + Mirror() + "../\tBrexovantRecords.ini\tclub/\tr.htm\n", 3, 1},
        {"a link in the mirror to the settings file",
         strHeader + strGood + "0\t0\t" + Mirror() + "\tSettings.htm\tclub/\tSettings.htm\n", 3, 1},
        {"no good line", strHeader + "0\t1\t" + Data() + "\tBrexovant.ini\t/r5/\tBrexovant.ini\n", 2, 0},
        {"a line longer than the program writes",
         strHeader + strGood + "0\t0\t" + Mirror() + "\tb.htm\tclub/\t" + std::string(CKeptPages::kMostLineBytes, 'x') +
             "\n",
         3, 1},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_foundation.m_prompt.Clear();
        fs::remove(BadCopyPath(CKeptPages::Path()));
        WriteBytes(CKeptPages::Path(), c.strList);
        const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load("club/");
        EXPECT_EQ(loaded.size(), c.nTaken);
        EXPECT_EQ(ReadBytes(BadCopyPath(CKeptPages::Path())), c.strList);
        // A list with a good line stays until its pages went out; one without
        // is moved aside, so the next start says nothing more.
        EXPECT_EQ(fs::exists(CKeptPages::Path()), c.nTaken > 0);
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], CKeptPages::DamagedText(CKeptPages::Path(), c.nBadLine, c.nTaken));
        EXPECT_NE(texts[0].find(CKeptPages::Path() + " is damaged: line " + std::to_string(c.nBadLine)),
                  std::string::npos);
        // Nothing else is touched: the pages and the data folder's files stay.
        EXPECT_EQ(ReadBytes(Mirror() + "a.htm"), "a");
        EXPECT_EQ(ReadBytes(Mirror() + "b.htm"), "b");
        EXPECT_EQ(ReadBytes(Data() + "Brexovant.ini"), "[ScoreBoard]\nFTPPassword=secret\n");
        EXPECT_EQ(ReadBytes(Data() + "BrexovantRecords.ini"), "[Records]\n");
        if (c.nTaken == 0) {
            m_foundation.m_prompt.Clear();
            EXPECT_TRUE(CKeptPages::Load("club/").empty());
            EXPECT_TRUE(BoxTexts().empty());
        }
    }
    // A folder in the list's place is told as unreadable, and nothing is taken.
    m_foundation.m_prompt.Clear();
    fs::remove(CKeptPages::Path());
    fs::create_directory(CKeptPages::Path());
    EXPECT_TRUE(CKeptPages::Load("club/").empty());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(CKeptPages::Path()), std::string::npos);
}

// A list larger than the program writes is not read at all (a line of 50 MB
// cost the start hundreds of MB): it is moved aside as NAME.bad and named,
// and nothing of it is taken.
TEST_F(KeptPagesListTest, AListLargerThanTheProgramWritesIsNotReadKeptAsBadAndNamed)
{
    const std::string strList = "Brexovant kept web pages 1\n0\t0\t" + Mirror() + "\ta.htm\tclub/\t" +
                                std::string(CKeptPages::kMostListBytes, 'x') + "\n";
    WriteBytes(CKeptPages::Path(), strList);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CKeptPages::Load("club/").empty());
    const std::string strTold = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        strTold.find("Brexovant: Kept pages: " + CKeptPages::Path() + " is larger than a list of kept pages can be\n"),
        std::string::npos)
        << strTold;
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{CKeptPages::TooLargeText(CKeptPages::Path())});
    EXPECT_NE(BoxTexts()[0].find(CKeptPages::Path() + " is damaged: it is larger than 4 MB"), std::string::npos)
        << BoxTexts()[0];
    EXPECT_FALSE(fs::exists(CKeptPages::Path()));
    EXPECT_EQ(ReadBytes(BadCopyPath(CKeptPages::Path())), strList);
    EXPECT_EQ(fs::status(BadCopyPath(CKeptPages::Path())).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(Mirror() + "a.htm"), "a");
    // Told once.
    m_foundation.m_prompt.Clear();
    EXPECT_TRUE(CKeptPages::Load("club/").empty());
    EXPECT_TRUE(BoxTexts().empty());
}

// What the program writes stays within what it reads: a page whose line
// would be longer is not listed, and a list that would grow past the bound
// ends before it; the list reads back whole.
TEST_F(KeptPagesListTest, TheListWrittenStaysWithinTheBoundsItIsReadWith)
{
    std::deque<_ftpWorkUnit> units;
    units.push_back(FileUnit(Mirror(), "a.htm", "club/"));
    units.back().strRemoteName = std::string(CKeptPages::kMostLineBytes, 'n') + ".htm";
    const size_t nLong = CKeptPages::kMostLineBytes - Mirror().size() - 64;
    for (int i = 0; i < 300; ++i) {
        units.push_back(FileUnit(Mirror(), "b.htm", "club/"));
        units.back().strRemoteName = std::to_string(i) + std::string(nLong, 'p') + ".htm";
    }
    testing::internal::CaptureStderr();
    CKeptPages::Save(units, "club/");
    const std::string strTold = testing::internal::GetCapturedStderr();
    EXPECT_NE(strTold.find("Brexovant: Kept pages: the list is full; club/"), std::string::npos) << strTold;
    const size_t nSize = ReadBytes(CKeptPages::Path()).size();
    EXPECT_LE(nSize, CKeptPages::kMostListBytes);
    EXPECT_GT(nSize, CKeptPages::kMostListBytes - CKeptPages::kMostLineBytes);
    const std::vector<_ftpWorkUnit> loaded = CKeptPages::Load("club/");
    EXPECT_TRUE(BoxTexts().empty());
    ASSERT_FALSE(loaded.empty());
    EXPECT_LT(loaded.size(), 300u);
    EXPECT_EQ(loaded.front().strRemoteName.substr(0, 2), "0p");
}

TEST(KeptPagesText, TheCloseQuestionKeepsItsTextAndNamesTheWaitingPages)
{
    CFoundationFixture foundation;
    EXPECT_EQ(CBrexovantDlgLogic::ExitQuestion(),
              "You are about to shut down the Brexovant program.\nAre you really sure ?");
    EXPECT_EQ(CKeptPages::WaitingText(0), "");
    EXPECT_EQ(CKeptPages::WaitingText(1),
              "1 page for the web site has not reached the web server yet. It is kept on this PC and goes out at "
              "the next start.");
    EXPECT_EQ(CKeptPages::WaitingText(3),
              "3 pages for the web site have not reached the web server yet. They are kept on this PC and go out at "
              "the next start.");
}

namespace {
class KeptPagesServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhy = CPyFtpServer::WhyUnavailable();
        if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
        fs::create_directories(m_work.Path() + "root");
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("tester"));
        g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
        g_pSettings->FTPAutoDisable.Set(true);
        // The home folder as the publishing window stores it when typed so.
        g_pSettings->FTPHomePath.Set(std::string("/club/"));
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

// The home folder is written with a leading '/', and the list is edited while
// the program is closed to have every page deleted after its send: the pages
// go out all the same, and the mirror keeps them.
TEST_F(KeptPagesServerTest, PagesKeptAtACloseReachTheServerAfterTheNextStartWithoutAWord)
{
    fs::create_directories(Mirror() + "Statistics/2026/");
    WriteBytes(Mirror() + "Statistics/2026/heat1.htm", "<p>heat 1</p>");
    WriteBytes(Mirror() + "Statistics/2026/heat2.htm", "<p>heat 2</p>");
    WriteBytes(Mirror() + "BrexovantResultLink.htm", "<p>index</p>");

    // The server does not answer: every page is kept.
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->SetProbeIntervals(600000, 600000);
    pQueue->AddWorkUnit(FileUnit(Mirror() + "Statistics/2026/", "heat1.htm", "/club/Statistics/2026/"));
    pQueue->AddWorkUnit(FileUnit(Mirror() + "Statistics/2026/", "heat2.htm", "/club/Statistics/2026/"));
    pQueue->AddWorkUnit(FileUnit(Mirror(), "BrexovantResultLink.htm", "/club/"));
    _ftpWorkUnit live;
    live.pText = std::make_shared<const std::string>("<p>live</p>");
    live.bFreeText = true;
    live.strRemoteHome = "/club/";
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
    std::string strList = ReadBytes(CKeptPages::Path());
    for (size_t nPos = strList.find('\n'); nPos + 3 < strList.size(); nPos = strList.find('\n', nPos + 1))
        strList[nPos + 3] = '1';
    ASSERT_EQ(std::count(strList.begin(), strList.end(), '\t'), 4 * 5);
    WriteBytes(CKeptPages::Path(), strList);
    m_foundation.m_prompt.Clear();

    // The next start, with the server up now: the pages go out by themselves.
    ASSERT_TRUE(m_server.Start(m_work.Path() + "root", "tester", "Sesame-4711", m_work.Path() + "pyftpd.log", false))
        << m_server.WhyNot();
    pQueue = CFTPProcessor::GetInstance();
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Remote("club/ZeruRudado.htm")) == "<p>live</p>"; }, 60000));
    EXPECT_EQ(ReadBytes(Remote("club/BrexovantResultLink.htm")), "<p>index</p>");
    EXPECT_EQ(ReadBytes(Remote("club/Statistics/2026/heat1.htm")), "<p>heat 1</p>");
    EXPECT_EQ(ReadBytes(Remote("club/Statistics/2026/heat2.htm")), "<p>heat 2</p>");
    // Everything went out: the list goes, the mirror keeps its pages.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(CKeptPages::Path()); }, 20000));
    EXPECT_EQ(ReadBytes(Mirror() + "ZeruRudado.htm"), "<p>live</p>");
    EXPECT_EQ(ReadBytes(Mirror() + "BrexovantResultLink.htm"), "<p>index</p>");
    EXPECT_EQ(ReadBytes(Mirror() + "Statistics/2026/heat1.htm"), "<p>heat 1</p>");
    EXPECT_EQ(ReadBytes(Mirror() + "Statistics/2026/heat2.htm"), "<p>heat 2</p>");
    EXPECT_TRUE(m_foundation.m_prompt.Calls().empty());
    EXPECT_EQ(pQueue->WaitingCount(), 0u);
}

}  // namespace KeptPagesTests
