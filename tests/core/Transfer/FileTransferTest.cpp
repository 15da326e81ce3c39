// The transfer interface without a server: the choice of transport, the
// trace file shared by several transports, and the SFTP stand-in.
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "FakeTransfer.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/SFTP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <thread>

namespace FileTransferTests {

namespace {
class FileTransferTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // One test points g_pSettings at a local store; resetting it keeps later code from using a
        // destroyed object.
        g_pSettings = nullptr;
        CWatch::DestroyInstance();
    }
    // The same trace file the FTP transport writes.
    std::string Trace() { return ReadBytes(m_foundation.m_dir.File("FTPTrace.txt")); }

    CFoundationFixture m_foundation;
};
}  // namespace

TEST_F(FileTransferTest, TheSettingChoosesTheKindOfEachNewTransport)
{
    const std::string strIni = m_foundation.m_dir.File("Brexovant.ini");
    CProgramSettings store(strIni);
    // CreateFileTransfer reads the SFTP setting of this global store at each call.
    g_pSettings = &store;

    // With the setting at its default, the factory makes a CFTP.
    std::unique_ptr<IFileTransfer> ftp(CreateFileTransfer());
    EXPECT_NE(dynamic_cast<CFTP*>(ftp.get()), nullptr);
    EXPECT_FALSE(ftp->IsConnected());

    // Only transports created after this see the change.
    store.SFTP.Set(true);
    std::unique_ptr<IFileTransfer> sftp(CreateFileTransfer());
    EXPECT_NE(dynamic_cast<CSFTP*>(sftp.get()), nullptr);
    // The transport made before keeps its kind.
    EXPECT_NE(dynamic_cast<CFTP*>(ftp.get()), nullptr);

    // Nothing serves SFTP on this machine: the logon fails and says so.
    sftp->SetTrace(true);
    EXPECT_FALSE(sftp->Logon("127.0.0.1", "user", "secret", ""));
    EXPECT_FALSE(sftp->IsConnected());
    EXPECT_FALSE(sftp->SendFile(m_foundation.m_dir.File("x"), "x"));
    const std::string strTrace = Trace();
    EXPECT_NE(strTrace.find(" Before logon\r\n"), std::string::npos);
    // The logon line names the host, the user and the mode, and ends with ok=0.
    EXPECT_NE(strTrace.find(" Logon 127.0.0.1 user mode=password ok=0\r\n"), std::string::npos);
    EXPECT_EQ(strTrace.find("secret"), std::string::npos);

    // A replaced factory is asked with the setting's value.
    std::vector<bool> vecAsked;
    {
        // While fakeTransfers lives, this hook replaces the factory and receives the setting's
        // value. The first call sees true, left from earlier; the second sees false.
        CScopedHook<CFileTransferFactoryHook> fakeTransfers([&](bool bSFTP) -> IFileTransfer* {
            vecAsked.push_back(bSFTP);
            return new CFakeTransfer();
        });
        std::unique_ptr<IFileTransfer> fake(CreateFileTransfer());
        store.SFTP.Set(false);
        std::unique_ptr<IFileTransfer> fake2(CreateFileTransfer());
        EXPECT_NE(dynamic_cast<CFakeTransfer*>(fake.get()), nullptr);
        EXPECT_EQ(vecAsked, (std::vector<bool>{true, false}));
    }
    // Without it, the standard transports again.
    std::unique_ptr<IFileTransfer> again(CreateFileTransfer());
    // Once the hook's scope has ended, the setting (now false) gives a CFTP again.
    EXPECT_NE(dynamic_cast<CFTP*>(again.get()), nullptr);
}

TEST_F(FileTransferTest, TwoTransportsTracingAtOnceWriteWholeLinesWithTheirOwnGaps)
{
    // One changes folders, the other makes them, so each line tells whose it is.
    CFTP first, second;
    // Neither is logged on, so each call fails at once and traces two lines: 60 rounds give 120
    // lines per transport.
    first.SetTrace(true);
    second.SetTrace(true);
    std::thread a([&] {
        for (int i = 0; i < 60; ++i) {
            first.ChangeDir("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 60; ++i) {
            second.MakeDir("b");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    a.join();
    b.join();

    // Each whole line must be a clock, a gap of at least five digits, and one of the four texts.
    const std::regex line(R"((\d+) (\d{5,}) (Before ChangeDir|ChangeDir=a ok=0|Before MakeDir|MakeDir=b ok=0))");
    struct structLine {
        long nClock;
        long nGap;
    };
    std::map<bool, std::vector<structLine>> perObject;  // keyed by "is the first transport's"
    std::vector<bool> vecOrder;
    const std::string strTrace = Trace();
    size_t nStart = 0;
    while (nStart < strTrace.size()) {
        const size_t nEnd = strTrace.find("\r\n", nStart);
        // Every line must end with CRLF; a missing end would mean a partial write.
        ASSERT_NE(nEnd, std::string::npos) << "a line without its end";
        const std::string strLine = strTrace.substr(nStart, nEnd - nStart);
        nStart = nEnd + 2;
        std::smatch m;
        // Any line that is not one whole known line fails the test, which catches writes mixed
        // into each other.
        ASSERT_TRUE(std::regex_match(strLine, m, line)) << strLine;
        const bool bFirst = m[3].str().find("ChangeDir") != std::string::npos;
        perObject[bFirst].push_back({std::stol(m[1]), std::stol(m[2])});
        vecOrder.push_back(bFirst);
    }
    ASSERT_EQ(perObject[true].size(), 120u);
    ASSERT_EQ(perObject[false].size(), 120u);
    // The lines did interleave.
    int nSwitches = 0;
    for (size_t i = 1; i < vecOrder.size(); ++i) nSwitches += vecOrder[i] != vecOrder[i - 1];
    // More than 10 changes of owner between neighbouring lines show that the two threads really
    // overlapped.
    EXPECT_GT(nSwitches, 10);
    // Each gap is the clock's advance since the same transport's previous line.
    for (auto& [bFirst, vecLines] : perObject) {
        SCOPED_TRACE(bFirst ? "first" : "second");
        for (size_t i = 1; i < vecLines.size(); ++i)
            ASSERT_EQ(vecLines[i].nGap, vecLines[i].nClock - vecLines[i - 1].nClock) << "line " << i;
    }
}

TEST_F(FileTransferTest, ATraceFileThatCannotBeOpenedLeavesTracingOffSilently)
{
    // The data folder is a file: nothing can be made inside it.
    WriteBytes(m_foundation.m_dir.File("blocked"), "x");
    // The data folder path points inside a regular file, so the trace file cannot be created
    // there.
    CTestAppContext context(m_foundation.m_dir.File("blocked") + "/");
    {
        // While this scope lasts, CFTP uses the installed context and its blocked data folder.
        CScopedService<CAppContextSeam> appContextInstalled(&context);
        CFTP ftp;
        ftp.SetTrace(true);
        EXPECT_FALSE(ftp.ChangeDir("a"));
        EXPECT_FALSE(ftp.Logon("", "user", "secret", ""));
    }
    EXPECT_EQ(ReadBytes(m_foundation.m_dir.File("blocked")), "x");
    // No prompt was shown either.
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);

    // Tracing on and off: nothing is written while off, the file is never
    // truncated.
    WriteBytes(m_foundation.m_dir.File("FTPTrace.txt"), "earlier\r\n");
    CFTP ftp;
    // Tracing is off by default, so this call is not written.
    ftp.ChangeDir("unseen");
    ftp.SetTrace(true);
    ftp.ChangeDir("seen");
    ftp.SetTrace(false);
    ftp.ChangeDir("unseen");
    const std::string strTrace = Trace();
    EXPECT_EQ(strTrace.substr(0, 9), "earlier\r\n");
    EXPECT_NE(strTrace.find("ChangeDir=seen ok=0"), std::string::npos);
    EXPECT_EQ(strTrace.find("unseen"), std::string::npos);
}

TEST_F(FileTransferTest, TheInMemoryTransferStallsUntilCancelledAndKeepsTheInterfacesRules)
{
    WriteBytes(m_foundation.m_dir.File("page.htm"), "page");
    // Names resolve inside "/home/site", as the FileContent check below shows.
    CFakeTransfer fake("/home/site");
    // Any operation fails before a logon.
    EXPECT_FALSE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "page.htm"));
    EXPECT_FALSE(fake.Logon("ftp.example.com", "user", "wrong", ""));
    ASSERT_TRUE(fake.Logon("ftp.example.com", "user", "secret", ""));
    // A send into a folder that does not exist fails.
    EXPECT_FALSE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "missing/page.htm"));
    // A leading '/' resolves to the root "/home/site".
    EXPECT_TRUE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "/page.htm"));
    EXPECT_EQ(fake.FileContent("/home/site/page.htm"), "page");
    // Like FTP, it refuses to overwrite an existing local file.
    EXPECT_FALSE(fake.GetFile("page.htm", m_foundation.m_dir.File("page.htm")));

    // Only the next SendFile fails; the one after succeeds.
    fake.FailNext(CFakeTransfer::eSendFile);
    EXPECT_FALSE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "again.htm"));
    EXPECT_TRUE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "again.htm"));

    // The next SendFile blocks until Cancel. WaitForStall confirms the worker has reached that
    // point before the cancel is sent.
    fake.StallNext(CFakeTransfer::eSendFile);
    std::atomic<bool> bResult{true};
    std::thread worker([&] { bResult = fake.SendFile(m_foundation.m_dir.File("page.htm"), "stalled.htm"); });
    ASSERT_TRUE(fake.WaitForStall());
    fake.Cancel();
    worker.join();
    EXPECT_FALSE(bResult.load());
    EXPECT_FALSE(fake.HasFile("/home/site/stalled.htm"));
    // Cancelled: everything fails until the next logon.
    EXPECT_FALSE(fake.ChangeDir("/"));
    ASSERT_TRUE(fake.Logon("ftp.example.com", "user", "secret", ""));
    EXPECT_TRUE(fake.SendFile(m_foundation.m_dir.File("page.htm"), "stalled.htm"));
}

}  // namespace FileTransferTests
