// The web-publishing dialog offscreen: it opens with the stored values (the
// password masked, an interval outside the list shown as "(No)", the embed
// codes hidden without live stream, the key file disabled without SFTP),
// stores a normalised home path and the untouched interval on OK, toggles
// the FTP enable button and restarts a suspended queue, its buttons
// following the queue's state while it stays open. A picture of the dialog
// goes to the artifacts.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/WebPages/WEBPublishDlg.h"
#include "EngineTestBed.h"
#include "FtpServers.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

namespace WEBPublishDlgTests {

namespace {
std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

template <class T>
T* Item(CWEBPublishDlg* pDlg, int nId)
{
    return pDlg->Controls().ItemAs<T>(nId);
}

class WEBPublishWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine("[ScoreBoard]\r\nFTPUpdate=15000\r\nFTPEnable=1\r\nWEBCam=1\r\n");
        g_pSettings->FTPPassword.Set(std::string("topsecret"));
        g_pSettings->LiveStreamEmbedCode.Set(std::string("<iframe live>"));
    }
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngineTestBed m_bed{false};
};
}  // namespace

TEST_F(WEBPublishWindow, OpensWithStoredValuesAndStoresOnOk)
{
    CWEBPublishDlg dlg;
    bool bChecked = false;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Txt(64));
        auto* pPassword = Item<QLineEdit>(pDlg, IDC_WEB_PASSWORD);
        ASSERT_NE(pPassword, nullptr);
        EXPECT_EQ(pPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pPassword->text().toStdString(), "topsecret");
        EXPECT_EQ(Item<QComboBox>(pDlg, IDC_WEB_INTERVAL)->currentIndex(), 0);
        EXPECT_EQ(Item<QComboBox>(pDlg, IDC_WEB_INTERVAL)->count(), 7);
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_LIVESTREAM_CODE)->isVisible());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_PRIVATE_KEY)->isEnabled());
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_ENABLE)->text().toStdString(), Txt(740));
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_STATUS)->isVisible());
        EXPECT_TRUE(pDlg->GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(pDlg->grab().save(ArtifactFile("WEBPublishDlg.png")));
        // SFTP on: the key file can be edited, and the title names the SFTP
        // server; off again, the FTP server.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_SFTP), Qt::LeftButton);
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_PRIVATE_KEY)->isEnabled());
        EXPECT_EQ(pDlg->windowTitle().toStdString(), "WEB publish mode (SFTP server)");
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_SFTP), Qt::LeftButton);
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Txt(64));
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_SFTP), Qt::LeftButton);
        // Live stream: the embed codes show.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_CAM_LIVE), Qt::LeftButton);
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_LIVESTREAM_CODE)->isVisible());
        Item<QLineEdit>(pDlg, IDC_WEB_HOMEPATH)->setText("ZeruRudado");
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "ZeruRudado/");
    EXPECT_EQ(g_pSettings->FTPUpdate.Get(), 15000);
    EXPECT_TRUE(g_pSettings->SFTP.Get());
    EXPECT_EQ(g_pSettings->WEBCam.Get(), 2);
    EXPECT_EQ(g_pSettings->LiveStreamEmbedCode.Get(), "<iframe live>");
}

TEST_F(WEBPublishWindow, EnableToggleAndRestartOfASuspendedQueue)
{
    CFTPProcessor::GetInstance()->bSuspended = true;
    CWEBPublishDlg dlg;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        auto* pEnable = Item<QAbstractButton>(pDlg, IDC_WEB_FTP_ENABLE);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(825));
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_RESTART), Qt::LeftButton);
        EXPECT_FALSE(CFTPProcessor::GetInstance()->bSuspended.load());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        EXPECT_EQ(pEnable->text().toStdString(), Txt(825));
        // While the window stays open its buttons follow the queue: running
        // again, then suspended again (the server still does not answer).
        EXPECT_TRUE(QTest::qWaitFor([&] { return pEnable->text().toStdString() == Txt(740); }, 5000));
        CFTPProcessor::GetInstance()->bSuspended = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled(); }, 5000));
        EXPECT_EQ(pEnable->text().toStdString(), Txt(825));
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_RESTART), Qt::LeftButton);
        QTest::mouseClick(pEnable, Qt::LeftButton);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(741));
        EXPECT_FALSE(g_pSettings->FTPEnable.Get());
        QTest::mouseClick(pEnable, Qt::LeftButton);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(740));
        EXPECT_TRUE(g_pSettings->FTPEnable.Get());
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The server field says a server may carry its port; "Display FTP-trace"
// without a trace file says that tracing is off and where it is switched on,
// and with one opens it in the text editor.
TEST_F(WEBPublishWindow, ServerPortFormsAndTheTraceButtonWithoutATrace)
{
    CTempDir tools;
    const std::string strEditor = tools.File("editor");
    std::filesystem::copy_file(BREXOVANT_ARG_RECORDER, strEditor);
    g_pSettings->Notepad.Set(strEditor);
    ::setenv("BXREC_FILE", tools.File("record.txt").c_str(), 1);
    const std::string strTrace = m_bed.m_data.File("FTPTrace.txt");
    std::filesystem::remove(strTrace);
    CWEBPublishDlg dlg;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        const std::string strTip = pDlg->GetDlgItem(IDC_WEB_SERVER)->toolTip().toStdString();
        EXPECT_NE(strTip.find("ftp.example.com:2121"), std::string::npos) << strTip;
        EXPECT_NE(strTip.find("]:2121"), std::string::npos) << strTip;
        // No trace: a box naming the file, whether tracing is on, and the
        // check box that switches it on.
        const std::string strFile = std::filesystem::path(strTrace).lexically_normal().string();
        for (const auto& [bOn, pszState] : {std::pair{false, "Tracing is off. To switch it on, tick '"},
                                            std::pair{true, "Tracing is switched on ('"}}) {
            g_pSettings->FTPTrace.Set(bOn);
            m_bed.m_prompt.Clear();
            QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_TRACE_DISPLAY), Qt::LeftButton);
            ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
            const std::string strText = m_bed.m_prompt.Calls()[0].strText;
            EXPECT_NE(strText.find("\n" + strFile + "\n"), std::string::npos) << strText;
            EXPECT_NE(strText.find(pszState + Txt(691) + "'"), std::string::npos) << strText;
        }
        EXPECT_EQ(ReadBytes(tools.File("record.txt")), "");
        // A trace: the editor opens it, no box.
        WriteBytes(strTrace, "0 00000 Before logon\r\n");
        m_bed.m_prompt.Clear();
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_TRACE_DISPLAY), Qt::LeftButton);
        WaitUntil([&] { return ReadBytes(tools.File("record.txt")).find("end\n") != std::string::npos; }, 2000,
                  PumpEvents);
        const std::string strRecord = ReadBytes(tools.File("record.txt"));
        const size_t nArg = strRecord.find("arg=");
        ASSERT_NE(nArg, std::string::npos) << strRecord;
        EXPECT_EQ(std::filesystem::path(strRecord.substr(nArg + 4, strRecord.find('\n', nArg) - nArg - 4)).lexically_normal(),
                  std::filesystem::path(strFile));
        EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ::unsetenv("BXREC_FILE");
}

// PC-Web Sync against a server that froze (stopped with SIGSTOP): the
// dialog waits disabled, OK and Cancel included, while the event loop (and
// with it the main window's tick) keeps running, until the transport's
// logon limit ends the job; then the dialog is enabled again.
TEST_F(WEBPublishWindow, PcWebSyncAgainstAFrozenServerLeavesTheEventLoopRunning)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    std::filesystem::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    // Short limits: 4 s to connect and log on, 4 s without progress.
    CScopedHook<CFileTransferFactoryHook> transferFactory(
        [nPort](bool) -> IFileTransfer* { return new CFTP(nPort, 4, 4); });
    g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
    g_pSettings->FTPUserid.Set(std::string("tester"));
    g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    ASSERT_TRUE(server.Process().Signal(SIGSTOP));

    // A 50 ms timer on this thread stands for the main window's tick.
    long nTicks = 0, nLongestGapMs = 0;
    auto last = std::chrono::steady_clock::now();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        nLongestGapMs = std::max<long>(nLongestGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
        ++nTicks;
    });
    CWEBPublishDlg dlg;
    bool bChecked = false;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        last = std::chrono::steady_clock::now();
        tick.start(50);
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_PCWEBSYNC), Qt::LeftButton);
        EXPECT_FALSE(pDlg->GetDlgItem(IDOK)->isEnabled());
        EXPECT_FALSE(pDlg->GetDlgItem(IDCANCEL)->isEnabled());
        WaitUntil([&] { return pDlg->GetDlgItem(IDOK)->isEnabled(); }, 30000, PumpEvents);
        tick.stop();
        EXPECT_TRUE(pDlg->GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(pDlg->GetDlgItem(IDCANCEL)->isEnabled());
        EXPECT_GE(nTicks, 20);  // the 4 s logon limit passed beside the loop
        // A loop that waited for the logon would stand still for its 4 s; a
        // loaded machine holds it up for a few hundred milliseconds.
        EXPECT_LT(nLongestGapMs, 2000);
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bChecked);
    // The failed logon was told.
    EXPECT_GE(m_bed.m_prompt.Count(), 1u);
    server.Process().Signal(SIGCONT);
}

}  // namespace WEBPublishDlgTests
