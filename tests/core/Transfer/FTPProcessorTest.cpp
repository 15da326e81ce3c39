// The background upload queue against a scripted transfer session.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "FakeTransfer.h"
#include "Platform/Processes/PublishingLibraries.h"
#include "Platform/Processes/ServiceModule.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/KeptPages.h"
#include "Transfer/UploadQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace FTPProcessorTests {

namespace {
using namespace std::chrono;

int CountCalls(const std::vector<std::string>& calls, const std::string& strStart)
{
    int n = 0;
    for (const std::string& s : calls) n += s.rfind(strStart, 0) == 0;
    return n;
}

class FTPProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
        g_pSettings->FTPUserid.Set(std::string("user"));
        g_pSettings->FTPPassword.Set(std::string("secret"));
    }
    void TearDown() override
    {
        CFTPProcessor::DestroyInstance();
        g_pSettings = nullptr;
        // The transfer trace made the race clock; later tests make their own.
        CWatch::DestroyInstance();
    }
    CFTPProcessor* Queue()
    {
        CFTPProcessor* p = CFTPProcessor::GetInstance();
        return p;
    }
    _ftpWorkUnit TextUnit(const std::string& strName, const std::string& strText, int nKind = 0,
                          const std::string& strHome = "")
    {
        _ftpWorkUnit unit;
        unit.nKind = nKind;
        unit.pText = std::make_shared<const std::string>(strText);
        unit.strRemoteHome = strHome;
        unit.strRemoteName = strName;
        return unit;
    }
    _ftpWorkUnit FileUnit(const std::string& strName, const std::string& strText, int nKind, bool bFree)
    {
        std::ofstream(m_foundation.m_dir.File(strName)) << strText;
        _ftpWorkUnit unit;
        unit.nKind = nKind;
        unit.strLocalDir = m_foundation.m_dir.Path();
        unit.strLocalName = strName;
        unit.strRemoteName = strName;
        unit.bFreeText = bFree;
        return unit;
    }
    bool Exists(const std::string& strName) { return ::access(m_foundation.m_dir.File(strName).c_str(), F_OK) == 0; }

    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
    CFakeTransfer* m_pFake = nullptr;
    // Fake transports, unless a test installs its own; both stay until the
    // queue's worker has ended.
    CScopedHook<CFileTransferFactoryHook> m_fakeTransfers{[this](bool) -> IFileTransfer* {
        m_pFake = new CFakeTransfer("/home/site");
        return m_pFake;
    }};
    std::optional<CScopedHook<CFileTransferFactoryHook>> m_transfers;
};
}  // namespace

TEST_F(FTPProcessorTest, UnitsGoOutInOrderEachKindAsItSays)
{
    CFTPProcessor* pQueue = Queue();
    pQueue->AddWorkUnit(TextUnit("A.htm", "page A"));
    pQueue->AddWorkUnit(FileUnit("B.htm", "page B", 1, true));
    pQueue->AddWorkUnit(FileUnit("K.htm", "page K", 2, true));
    pQueue->AddWorkUnit(TextUnit("C.htm", "page C"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/C.htm"); }));

    std::vector<std::string> sends;
    for (const std::string& s : m_pFake->Calls())
        if (s.rfind("SendFile", 0) == 0 || s.rfind("DeleteFile", 0) == 0 || s.rfind("RenameFile", 0) == 0)
            sends.push_back(s);
    EXPECT_EQ(sends, (std::vector<std::string>{"SendFile A.htm", "SendFile UploadB.htm", "DeleteFile B.htm",
                                               "RenameFile UploadB.htm B.htm", "SendFile C.htm"}));
    EXPECT_EQ(m_pFake->FileContent("/home/site/A.htm"), "page A");
    EXPECT_EQ(m_pFake->FileContent("/home/site/B.htm"), "page B");
    EXPECT_FALSE(m_pFake->HasFile("/home/site/UploadB.htm"));
    EXPECT_FALSE(m_pFake->HasFile("/home/site/K.htm"));
    // The file unit's local file went; the dropped unit kept its own.
    EXPECT_FALSE(Exists("B.htm"));
    EXPECT_TRUE(Exists("K.htm"));
    EXPECT_EQ(ReadBytes(CFTPProcessor::ScratchPath()), "page C");
}

TEST_F(FTPProcessorTest, SwitchedOffStillWritesTheScratchPageAndDeletesFreedFiles)
{
    g_pSettings->FTPEnable.Set(false);
    CFTPProcessor* pQueue = Queue();
    pQueue->AddWorkUnit(TextUnit("A.htm", "page A"));
    pQueue->AddWorkUnit(FileUnit("B.htm", "page B", 0, true));
    ASSERT_TRUE(WaitUntil([&] { return !Exists("B.htm"); }));
    EXPECT_EQ(ReadBytes(CFTPProcessor::ScratchPath()), "page A");
    EXPECT_TRUE(m_pFake->Calls().empty());
}

TEST_F(FTPProcessorTest, AScratchPageThatCannotBeWrittenIsToldWithoutWaitingAndItsUploadFails)
{
    // The template folder is a file, so the scratch page cannot be written.
    WriteBytes(m_foundation.m_dir.Path() + "MultiMedia", "not a folder");
    g_pSettings->FTPAutoDisable.Set(false);
    CFTPProcessor* pQueue = Queue();
    pQueue->AddWorkUnit(TextUnit("A.htm", "page A"));
    ASSERT_TRUE(WaitUntil([&] { return CountCalls(m_pFake->Calls(), "SendFile A.htm") == 4; }));
    pQueue->Stop();
    EXPECT_FALSE(m_pFake->HasFile("/home/site/A.htm"));
    const auto shown = m_foundation.m_prompt.Calls();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].bNonModal);
    EXPECT_EQ(shown[0].strText, WorkFileErrorText(CFTPProcessor::ScratchPath(), ENOTDIR));
}

TEST_F(FTPProcessorTest, AnEmptyServerSuspendsSilentlyAndTheUnitsWaitForOne)
{
    g_pSettings->FTPServer.Set(std::string());
    CFTPProcessor* pQueue = Queue();
    pQueue->AddWorkUnit(TextUnit("A.htm", "page A"));
    ASSERT_TRUE(WaitUntil([&] { return pQueue->bSuspended.load(); }));
    pQueue->AddWorkUnit(FileUnit("B.htm", "page B", 0, true));
    ASSERT_TRUE(WaitUntil([&] { return pQueue->HeldCount() == 2; }));
    EXPECT_TRUE(m_pFake->Calls().empty());
    EXPECT_TRUE(Exists("B.htm"));
    // The server given: the kept units go out first, in their order.
    g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
    pQueue->AddWorkUnit(TextUnit("C.htm", "page C"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/C.htm"); }));
    std::vector<std::string> sends;
    for (const std::string& s : m_pFake->Calls())
        if (s.rfind("SendFile", 0) == 0) sends.push_back(s);
    EXPECT_EQ(sends, (std::vector<std::string>{"SendFile A.htm", "SendFile B.htm", "SendFile C.htm"}));
    EXPECT_EQ(m_pFake->FileContent("/home/site/B.htm"), "page B");
    EXPECT_FALSE(Exists("B.htm"));
    EXPECT_FALSE(pQueue->bSuspended.load());
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);
}

TEST_F(FTPProcessorTest, FourFailuresSuspendOnceWhenAskedElseTheNextUnitIsTried)
{
    for (bool bAutoDisable : {true, false}) {
        SCOPED_TRACE(bAutoDisable);
        CFTPProcessor::DestroyInstance();
        m_foundation.m_prompt.Clear();
        ::unlink(CFTPProcessor::ScratchPath().c_str());
        g_pSettings->FTPAutoDisable.Set(bAutoDisable);
        CFTPProcessor* pQueue = Queue();
        m_pFake->FailName(CFakeTransfer::eSendFile, "A.htm");
        pQueue->AddWorkUnit(TextUnit("A.htm", "page A"));
        pQueue->AddWorkUnit(TextUnit("B.htm", "page B"));
        pQueue->AddWorkUnit(TextUnit("C.htm", "page C"));
        ASSERT_TRUE(WaitUntil([&] {
            return bAutoDisable ? ReadBytes(CFTPProcessor::ScratchPath()) == "page C"
                                : m_pFake->HasFile("/home/site/C.htm");
        }));
        CFTPProcessor::GetInstance()->Stop();
        const auto calls = m_pFake->Calls();
        EXPECT_EQ(CountCalls(calls, "SendFile A.htm"), 4);
        EXPECT_EQ(CountCalls(calls, "Logon"), bAutoDisable ? 4 : 6);
        EXPECT_EQ(m_pFake->HasFile("/home/site/C.htm"), !bAutoDisable);
        EXPECT_EQ(pQueue->bSuspended.load(), bAutoDisable);
        // Nothing is dropped: the failed page (and, while suspended, every
        // later one) is kept for the server's return.
        EXPECT_EQ(pQueue->HeldCount(), bAutoDisable ? 3u : 1u);
        const auto shown = m_foundation.m_prompt.Calls();
        ASSERT_EQ(shown.size(), bAutoDisable ? 1u : 0u);
        if (bAutoDisable) {
            EXPECT_TRUE(shown[0].bNonModal);
            EXPECT_EQ(shown[0].strText, CFTPProcessor::SuspendedText(1));
            EXPECT_EQ(shown[0].strText.rfind(AppContext().GetText(686), 0), 0u);
        }
    }
}

// A server that stops answering loses no page: what could not go is kept,
// the newest version of each page once, and goes out in its order when the
// window restarts the queue or when the server, asked again, answers.
TEST_F(FTPProcessorTest, KeptPagesGoOutInOrderOnRestartOrWhenTheServerAnswersAgain)
{
    for (bool bRestart : {true, false}) {
        SCOPED_TRACE(bRestart ? "restart" : "server answers again");
        CFTPProcessor::DestroyInstance();
        m_foundation.m_prompt.Clear();
        testing::internal::CaptureStderr();
        CFTPProcessor* pQueue = Queue();
        pQueue->SetProbeIntervals(bRestart ? 600000 : 100, bRestart ? 600000 : 200);
        // Down for the first unit's four logons; without a restart the
        // queue asks again by itself.
        m_pFake->FailNext(CFakeTransfer::eLogon, 4);
        pQueue->AddWorkUnit(TextUnit("Index.htm", "index 1"));
        ASSERT_TRUE(WaitUntil([&] { return pQueue->bSuspended.load(); }));
        pQueue->AddWorkUnit(FileUnit("Result.htm", "result", 0, true));
        pQueue->AddWorkUnit(TextUnit("Index.htm", "index 2"));
        pQueue->AddWorkUnit(TextUnit("Stats.htm", "stats", 0, "Statistics"));
        if (bRestart) {
            ASSERT_TRUE(WaitUntil([&] { return pQueue->HeldCount() == 3; }));
            EXPECT_TRUE(Exists("Result.htm"));
            m_pFake->ClearCalls();
            pQueue->Restart();
        }
        ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/Statistics/Stats.htm"); }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return pQueue->IsIdle(); }));
        std::vector<std::string> sends;
        for (const std::string& s : m_pFake->Calls())
            if (s.rfind("SendFile", 0) == 0) sends.push_back(s);
        EXPECT_EQ(sends, (std::vector<std::string>{"SendFile Result.htm", "SendFile Index.htm", "SendFile Stats.htm"}));
        EXPECT_EQ(m_pFake->FileContent("/home/site/Index.htm"), "index 2");
        EXPECT_EQ(m_pFake->FileContent("/home/site/Result.htm"), "result");
        EXPECT_FALSE(Exists("Result.htm"));
        EXPECT_FALSE(pQueue->bSuspended.load());
        EXPECT_EQ(pQueue->HeldCount(), 0u);
        // The server's return is written to standard error as well.
        const std::string strTold = testing::internal::GetCapturedStderr();
        if (!bRestart) {
            EXPECT_NE(strTold.find("Brexovant: Upload queue: the server answers again; 3 kept pages go out\n"),
                      std::string::npos)
                << strTold;
        }
        std::vector<std::string> texts;
        for (const auto& call : m_foundation.m_prompt.Calls()) texts.push_back(call.strText);
        std::vector<std::string> expected = {CFTPProcessor::SuspendedText(1)};
        if (!bRestart) expected.push_back(CFTPProcessor::ResumedText(3));
        EXPECT_EQ(texts, expected);
    }
}

// Publishing without its module (a broken install), by FTP and by SFTP: no
// web server is contacted, and the box that says uploading is suspended
// names the module and the mend instead of sending the director to the
// logon data.
TEST(FTPProcessorModule, WithoutThePublishingModuleTheSuspensionNamesTheModule)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The copy of this test that meets the missing module (a fresh process,
    // which runs the test again from its start) works in this test's data
    // folder: it finds the folder's name in its environment.
    const CFolderSharedWithDeathTest data("BREXOVANT_TEST_MODULE_DATA");
    const std::string strData = data.Path();
    // No module is in this folder (there is no folder).
    const std::string strModules = strData + "modules/";
    // The boxes go to standard error; the copy ends with 0 when each names the
    // module and none speaks of the logon.
    EXPECT_EXIT(
        {
            CTestAppContext context(strData);
            CScopedService<CAppContextSeam> appContextInstalled(&context);
            CRecordingPrompt prompt;
            CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
            CScopedHook<CServiceModuleFoldersHook> foldersInstalled(
                [&] { return std::vector<std::string>{strModules}; });
            CProgramSettings settings(context.GetIniFileName());
            g_pSettings = &settings;
            settings.FTPServer.Set(std::string("127.0.0.1"));
            settings.FTPUserid.Set(std::string("user"));
            settings.FTPPassword.Set(std::string("secret"));
            settings.FTPAutoDisable.Set(true);
            bool bNamed = true;
            for (const bool bSFTP : {false, true}) {
                CFTPProcessor::DestroyInstance();
                prompt.Clear();
                settings.SFTP.Set(bSFTP);
                _ftpWorkUnit unit;
                unit.pText = std::make_shared<const std::string>("page");
                unit.strRemoteName = "A.htm";
                CFTPProcessor::GetInstance()->AddWorkUnit(unit);
                WaitUntil([&] { return prompt.Count() > 0; }, 20000);
                const std::string strText = prompt.Count() == 1 ? prompt.Calls()[0].strText : "no box, or more";
                std::fprintf(stderr, "%s\n", strText.c_str());
                const std::string strOpening =
                    "Uploading has been suspended: no web server was contacted.\n" + PublishingModuleError() + "\n\n";
                bNamed = bNamed && strText.rfind(strOpening, 0) == 0 && strText.find("logon") == std::string::npos;
            }
            std::fflush(stderr);
            std::_Exit(bNamed ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "Uploading has been suspended: no web server was contacted\\.\n"
        "The program's module libbrexovant_publishing\\.so could not be loaded \\(looked in [^)]*modules/\\): it is "
        "in none of them\\. Install the program again\\.\n\nNo page is lost: the 1 page waiting");
}

// The transport (FTP or SFTP) and the server follow the settings between two
// units, without a restart of the program.
TEST_F(FTPProcessorTest, AChangedTransportOrServerTakesEffectAtTheNextUnit)
{
    std::mutex lock;
    std::vector<bool> kinds;
    std::vector<CFakeTransfer*> fakes;
    m_transfers.emplace([&](bool bSFTP) -> IFileTransfer* {
        std::lock_guard<std::mutex> guard(lock);
        kinds.push_back(bSFTP);
        fakes.push_back(
            new CFakeTransfer(bSFTP ? "/home/sftp" : "/home/ftp", bSFTP ? "ssh.example.com" : "ftp.example.com"));
        return fakes.back();
    });
    // The nth transport made, once it exists, holds the file.
    auto sent = [&](size_t n, const std::string& strPath) {
        std::lock_guard<std::mutex> guard(lock);
        return fakes.size() == n + 1 && fakes[n]->HasFile(strPath);
    };
    CFTPProcessor* pQueue = Queue();
    pQueue->bUploadKeep = true;
    pQueue->AddWorkUnit(TextUnit("A.htm", "a"));
    ASSERT_TRUE(WaitUntil([&] { return sent(0, "/home/ftp/A.htm"); }));
    // The window's OK: SFTP to another server.
    g_pSettings->SFTP.Set(true);
    g_pSettings->FTPServer.Set(std::string("ssh.example.com"));
    pQueue->AddWorkUnit(TextUnit("B.htm", "b"));
    ASSERT_TRUE(WaitUntil([&] { return sent(1, "/home/sftp/B.htm"); }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(kinds, (std::vector<bool>{false, true}));
    }
    EXPECT_FALSE(pQueue->bSuspended.load());
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);
    // Back to FTP: the pages go there again.
    g_pSettings->SFTP.Set(false);
    g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
    pQueue->AddWorkUnit(TextUnit("C.htm", "c"));
    ASSERT_TRUE(WaitUntil([&] { return sent(2, "/home/ftp/C.htm"); }));
    pQueue->Stop();
    EXPECT_EQ(kinds, (std::vector<bool>{false, true, false}));
}

TEST_F(FTPProcessorTest, TheSessionFollowsTheUploadFlagsAndTheRemoteFolder)
{
    CFTPProcessor* pQueue = Queue();
    pQueue->bUploadKeep = true;
    pQueue->AddWorkUnit(TextUnit("A.htm", "a", 0, "live"));
    pQueue->AddWorkUnit(TextUnit("B.htm", "b", 0, "live"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/live/B.htm"); }));
    EXPECT_EQ(CountCalls(m_pFake->Calls(), "Logon"), 1);
    EXPECT_TRUE(m_pFake->IsConnected());
    // Another folder: a new logon into it.
    pQueue->AddWorkUnit(TextUnit("C.htm", "c", 0, "results/2026"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/results/2026/C.htm"); }));
    EXPECT_EQ(CountCalls(m_pFake->Calls(), "Logon"), 2);
    // The second flag closes the session after each unit.
    pQueue->bUploadClose = true;
    pQueue->AddWorkUnit(TextUnit("D.htm", "d", 0, "results/2026"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/results/2026/D.htm"); }));
    ASSERT_TRUE(WaitUntil([&] { return !m_pFake->IsConnected(); }));
    pQueue->AddWorkUnit(TextUnit("E.htm", "e", 0, "results/2026"));
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/results/2026/E.htm"); }));
    EXPECT_EQ(CountCalls(m_pFake->Calls(), "Logon"), 3);
}

TEST_F(FTPProcessorTest, UnitsWaitWhileNotReadyThenGoOutOldestFirst)
{
    CFTPProcessor* pQueue = Queue();
    pQueue->bReady = false;
    for (const char* psz : {"A.htm", "B.htm", "C.htm"}) pQueue->AddWorkUnit(TextUnit(psz, psz));
    std::this_thread::sleep_for(milliseconds(700));
    EXPECT_TRUE(m_pFake->Calls().empty());
    const auto ready = steady_clock::now();
    pQueue->bReady = true;
    ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/C.htm"); }));
    // The worker looks at the flag every 500 ms.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - ready).count(), 3000);
    std::vector<std::string> sends;
    for (const std::string& s : m_pFake->Calls())
        if (s.rfind("SendFile", 0) == 0) sends.push_back(s);
    EXPECT_EQ(sends, (std::vector<std::string>{"SendFile A.htm", "SendFile B.htm", "SendFile C.htm"}));
}

TEST_F(FTPProcessorTest, StopReturnsQuicklyWhenIdleAndWhenATransferStalls)
{
    CFTPProcessor* pQueue = Queue();
    std::this_thread::sleep_for(milliseconds(50));
    auto start = steady_clock::now();
    pQueue->Stop();
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 5000);
    EXPECT_EQ(pQueue->nState.load(), 2);

    CFTPProcessor::DestroyInstance();
    pQueue = Queue();
    m_pFake->StallNext(CFakeTransfer::eSendFile);
    pQueue->AddWorkUnit(TextUnit("A.htm", "a"));
    ASSERT_TRUE(m_pFake->WaitForStall());
    // Waiting for the stalled transfer, it would never return.
    start = steady_clock::now();
    CFTPProcessor::DestroyInstance();
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 5000);
}

// A server that stalls in the middle of a send: the queue is still trying,
// nothing is given up yet. The close question counts every page not sent,
// the one in progress too, and the close lists them all for the next start.
TEST_F(FTPProcessorTest, TheCloseQuestionCountsThePagesAStalledServerHasNotTakenYet)
{
    const std::string strMirror = m_foundation.m_dir.Path() + "WebMirror/";
    std::filesystem::create_directories(strMirror);
    CFTPProcessor* pQueue = Queue();
    m_pFake->StallNext(CFakeTransfer::eSendFile);
    for (const char* pszName : {"a.htm", "b.htm", "c.htm"}) {
        std::ofstream(strMirror + pszName) << pszName;
        _ftpWorkUnit unit;
        unit.strLocalDir = strMirror;
        unit.strLocalName = pszName;
        unit.strRemoteName = pszName;
        pQueue->AddWorkUnit(unit);
    }
    ASSERT_TRUE(m_pFake->WaitForStall());
    EXPECT_EQ(pQueue->HeldCount(), 0u);
    EXPECT_FALSE(pQueue->bSuspended.load());
    EXPECT_EQ(pQueue->WaitingCount(), 3u);
    EXPECT_EQ(CBrexovantDlgLogic::ExitQuestion(),
              "You are about to shut down the Brexovant program.\nAre you really sure ?\n\n" +
                  CKeptPages::WaitingText(3));
    // The close: every one of them is listed.
    CFTPProcessor::DestroyInstance();
    EXPECT_EQ(CKeptPages::Load("").size(), 3u);
}

TEST_F(FTPProcessorTest, GuiSideCallsNeverWaitOnAStalledTransfer)
{
    CFTPProcessor* pQueue = Queue();
    pQueue->bUploadKeep = true;
    for (CFakeTransfer::EOperation eStall : {CFakeTransfer::eChangeDir, CFakeTransfer::eSendFile}) {
        m_pFake->StallNext(eStall);
        pQueue->AddWorkUnit(TextUnit("A.htm", "a", 0, "deep/folder"));
        ASSERT_TRUE(m_pFake->WaitForStall());
        const auto start = steady_clock::now();
        pQueue->DisconnectIfIdle();
        pQueue->Disconnect();
        pQueue->AddWorkUnit(TextUnit("B.htm", "b", 0, "deep/folder"));
        // Waiting for the stalled transfer, they would never return.
        EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 1000);
        m_pFake->ReleaseStall();
        ASSERT_TRUE(WaitUntil([&] { return m_pFake->HasFile("/home/site/deep/folder/B.htm"); }));
        // The disconnect asked for came after the unit, so B started afresh.
        EXPECT_TRUE(m_pFake->HasFile("/home/site/deep/folder/A.htm"));
        m_pFake->ClearCalls();
        pQueue->DisconnectIfIdle();
        ASSERT_TRUE(WaitUntil([&] { return !m_pFake->IsConnected(); }));
    }
}

TEST(FTPProcessorEngineTest, TheEngineLockStaysFreeWhileASendStallsAndShutDownJoinsTheWorker)
{
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CFakeTransfer* pFake = nullptr;
    CScopedHook<CFileTransferFactoryHook> transferFactory(
        [&](bool) -> IFileTransfer* { return pFake = new CFakeTransfer("/home/site"); });
    {
        CCoreWiring core(std::vector<std::string>{"brexovant", "path=" + data.Path()});
        CEngine& engine = core.Engine();
        g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
        g_pSettings->FTPUserid.Set(std::string("user"));
        g_pSettings->FTPPassword.Set(std::string("secret"));
        CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
        pFake->StallNext(CFakeTransfer::eSendFile);
        _ftpWorkUnit unit;
        unit.pText = std::make_shared<const std::string>("page");
        unit.strRemoteName = "live.htm";
        pQueue->AddWorkUnit(unit);
        ASSERT_TRUE(pFake->WaitForStall());
        // The page went out whole before the send, and the lock is free.
        EXPECT_EQ(ReadBytes(CFTPProcessor::ScratchPath()), "page");
        const auto start = steady_clock::now();
        bool bLocked = false;
        std::thread gui([&] {
            bLocked = WaitUntil([&] { return engine.Lock().try_lock(); }, 1000,
                                [] { std::this_thread::sleep_for(milliseconds(1)); });
            if (bLocked) engine.Lock().unlock();
        });
        gui.join();
        // Held through the stalled send, the lock would never come free.
        EXPECT_TRUE(bLocked);
        EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 1500);
    }
    // Shut-down stopped the stalled worker and deleted the queue.
    EXPECT_EQ(CFTPProcessor::PeekInstance(), nullptr);
}

}  // namespace FTPProcessorTests
