// The background upload queue against pyftpdlib on 127.0.0.1.
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "FtpServers.h"
#include "Platform/Files/AtomicFile.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/UploadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

namespace FTPProcessorServerTests {

namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

class FTPProcessorServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhy = CPyFtpServer::WhyUnavailable();
        if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
        // The server's document root is the work folder's root subfolder, so uploads show up as
        // ordinary local files.
        fs::create_directories(m_work.Path() + "root");
        ASSERT_TRUE(
            m_server.Start(m_work.Path() + "root", "tester", "Sesame-4711", m_work.Path() + "pyftpd.log", false))
            << m_server.WhyNot();
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("tester"));
        g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    }
    void TearDown() override
    {
        // This resumes a server that a test left stopped before the queue is destroyed, so a
        // worker still waiting in a transfer to it can finish.
        m_server.Process().Signal(SIGCONT);
        // The queue goes before the settings pointer is cleared, because its worker reads the
        // global settings.
        CFTPProcessor::DestroyInstance();
        g_pSettings = nullptr;
        // The transfer trace made the race clock; later tests make their own.
        CWatch::DestroyInstance();
    }
    // Only the kind and remote names are filled in here; each test adds either the text or a local
    // file.
    _ftpWorkUnit Unit(int nKind, const std::string& strName, const std::string& strHome = "live")
    {
        _ftpWorkUnit unit;
        unit.nKind = nKind;
        unit.strRemoteHome = strHome;
        unit.strRemoteName = strName;
        return unit;
    }
    // This maps a remote path to its place under the server's root, so tests check uploads by
    // reading the disk directly.
    std::string Remote(const std::string& strPath) { return m_work.Path() + "root/" + strPath; }

    CFoundationFixture m_foundation;
    CTempDir m_work;
    CPyFtpServer m_server;
    std::unique_ptr<CProgramSettings> m_pSettings;
    // Transports to the test's server.
    CScopedHook<CFileTransferFactoryHook> m_transferFactory{
        [this](bool) -> IFileTransfer* { return new CFTP(m_server.Port()); }};
};
}  // namespace

TEST_F(FTPProcessorServerTest, TextAndFileUnitsEndOnTheServerUnderTheirNames)
{
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    _ftpWorkUnit text = Unit(1, "live.htm");
    text.pText = std::make_shared<const std::string>("<p>live</p>");
    pQueue->AddWorkUnit(text);
    _ftpWorkUnit file = Unit(1, "results.htm", "club/results");
    WriteBytes(m_work.File("results.htm"), "<p>results</p>");
    file.strLocalDir = m_work.Path();
    file.strLocalName = "results.htm";
    file.bFreeText = true;
    pQueue->AddWorkUnit(file);
    // Units go out in order, so once the second unit's file has arrived the first one can be
    // checked without waiting.
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Remote("club/results/results.htm")) == "<p>results</p>"; }, 20000));
    EXPECT_EQ(ReadBytes(Remote("live/live.htm")), "<p>live</p>");
    // Neither temporary name with the Upload prefix may be left on the server.
    EXPECT_FALSE(fs::exists(Remote("live/Uploadlive.htm")));
    EXPECT_FALSE(fs::exists(Remote("club/results/Uploadresults.htm")));
    // Because of bFreeText, the local source file is deleted after its upload.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(m_work.File("results.htm")); }, 20000));
}

TEST_F(FTPProcessorServerTest, AStoppedServerNeverHoldsUpTheGuiSide)
{
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    // With this flag set, the session stays open between units.
    pQueue->bUploadKeep = true;
    _ftpWorkUnit first = Unit(0, "first.htm");
    first.pText = std::make_shared<const std::string>("first");
    pQueue->AddWorkUnit(first);
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Remote("live/first.htm")) == "first"; }, 20000));

    // The server freezes while the worker is inside the next unit.
    std::recursive_mutex engineLock;  // stands for the engine's: the page is written under it
    // The stopped server leaves the worker blocked inside the next unit's transfer.
    ASSERT_TRUE(m_server.Process().Signal(SIGSTOP));
    long nLongestMs = 0;
    const auto end = steady_clock::now() + seconds(5);
    // In each step about 200 ms apart, roughly 25 over the 5 s freeze, the test writes the page
    // under the lock, queues a unit and asks for both disconnects, timing the whole step.
    for (int n = 0; steady_clock::now() < end; ++n) {
        const auto start = steady_clock::now();
        {
            std::lock_guard<std::recursive_mutex> lock(engineLock);
            ASSERT_TRUE(ReplaceFileWhole(m_work.File("page.htm"), "page " + std::to_string(n)));
        }
        // The names cycle through page0 to page2, so the same remote names are queued again and
        // again.
        _ftpWorkUnit unit = Unit(0, "page" + std::to_string(n % 3) + ".htm");
        unit.pText = std::make_shared<const std::string>("page " + std::to_string(n));
        pQueue->AddWorkUnit(unit);
        // Neither disconnect call may wait for the worker, which is stuck on the frozen server.
        pQueue->DisconnectIfIdle();
        pQueue->Disconnect();
        nLongestMs = std::max<long>(nLongestMs, duration_cast<milliseconds>(steady_clock::now() - start).count());
        std::this_thread::sleep_for(milliseconds(200));
    }
    // Held up by the frozen server, a step would last the whole freeze (5 s);
    // the bound leaves room for a loaded machine's disk (the page is synced).
    EXPECT_LT(nLongestMs, 2000);
    // After the resume, the last unit must still arrive, which shows the queue recovered from the
    // freeze.
    ASSERT_TRUE(m_server.Process().Signal(SIGCONT));
    _ftpWorkUnit last = Unit(0, "last.htm");
    last.pText = std::make_shared<const std::string>("last");
    pQueue->AddWorkUnit(last);
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(Remote("live/last.htm")) == "last"; }, 120000));
}

TEST_F(FTPProcessorServerTest, EveryFetchedCopyIsOneWholeVersion)
{
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->bUploadKeep = true;
    const std::string strPage = m_work.File("page.htm");
    std::set<std::string> versions;
    std::vector<std::string> fetched;
    std::string strLast;
    for (int n = 0; n < 200; ++n) {
        // Each version is long enough to need many blocks.
        const std::string strVersion = "v" + std::to_string(n) + std::string(100000 + n, char('a' + n % 26));
        versions.insert(strVersion);
        strLast = strVersion;
        ASSERT_TRUE(ReplaceFileWhole(strPage, strVersion));
        _ftpWorkUnit unit = Unit(1, "page.htm");
        unit.strLocalDir = m_work.Path();
        unit.strLocalName = "page.htm";
        pQueue->AddWorkUnit(unit);
        // Between the delete and the rename the page is briefly missing.
        const std::string strCopy = ReadBytes(Remote("live/page.htm"));
        if (!strCopy.empty()) fetched.push_back(strCopy);
    }
    _ftpWorkUnit done = Unit(0, "done.htm");
    done.pText = std::make_shared<const std::string>("done");
    // This unit acts as a barrier: units go out in order, so once done.htm exists, every page unit
    // has been handled.
    pQueue->AddWorkUnit(done);
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Remote("live/done.htm")) == "done"; }, 120000));
    fetched.push_back(ReadBytes(Remote("live/page.htm")));
    EXPECT_EQ(fetched.back(), strLast);
    // Each fetched copy must match exactly one whole version, never a partial or mixed one; the
    // first 8 characters name the version when this fails.
    for (const std::string& strCopy : fetched) EXPECT_EQ(versions.count(strCopy), 1u) << strCopy.substr(0, 8);
}

}  // namespace FTPProcessorServerTests
