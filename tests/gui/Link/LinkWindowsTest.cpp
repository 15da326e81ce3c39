// The link's connection and chat windows and the phone-server window
// offscreen: the phone window over a real phone server on free ports (its
// toggle follows whether the server listens, one window at a time, a QR code
// that decodes to the address), the chat window without a link, and
// pictures of all three.
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Link/ChatDlg.h"
#include "Dialogs/Link/PersonalCommunicationServerDlg.h"
#include "Dialogs/Link/WEBConnectDlg.h"
#include "EngineTestBed.h"
#include "HeldPort.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkLog.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerPorts.h"
#include "Platform/Sockets/TcpSocket.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

namespace LinkWindowsTests {

namespace {

// Checks for a button first and then a label with this id and returns its text; any other widget
// type or an unknown id gives an empty string, so the waits below simply keep polling.
std::string Caption(CResizableDlg& dlg, int nId)
{
    if (auto* p = dlg.Controls().ItemAs<QAbstractButton>(nId)) return p->text().toStdString();
    if (auto* p = dlg.Controls().ItemAs<QLabel>(nId)) return p->text().toStdString();
    return std::string();
}

// Each test gets a fresh engine, a WebSocket port held by the fixture and the phone-server port
// seam pointing at m_ports, so the dialog's server binds to ports chosen here.
class LinkWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine comes first: TearDown and the dialogs read g_pEngine.
        m_bed.MakeEngine();
        // The WebSocket port is held by the test, so that it can be taken
        // and freed again with nobody else stepping in; HTTP on any free port.
        m_nWebSocketPort = m_webSocketPort.Port();
        // m_ports is already filled here, before any test opens the dialog, because
        // m_portsInstalled holds its address.
        m_ports = {static_cast<unsigned short>(m_nWebSocketPort), 0};
    }
    void TearDown() override
    {
        // Deletes a phone window a test left registered, before the engine goes; a test that
        // pressed OK cleared the pointer and deleted the window itself.
        if (g_pEngine->m_pCommunicationServerDlg) delete g_pEngine->m_pCommunicationServerDlg;
        m_bed.DestroyEngine();
    }
    // Saving a picture that fails counts as a test failure but does not stop the test.
    static void Save(QWidget& w, const char* pszName) { EXPECT_TRUE(w.grab().save(ArtifactFile(pszName))); }

    CEngineTestBed m_bed{false};
    CHeldPort m_webSocketPort;
    int m_nWebSocketPort = 0;
    structPhoneServerPorts m_ports;
    // Declared after m_ports, so the address it takes is of a member that is already constructed.
    CScopedService<CPhoneServerPortsSeam> m_portsInstalled{&m_ports};
};

}  // namespace

TEST_F(LinkWindowsTest, PhoneWindowFollowsTheListeningServer)
{
    ASSERT_FALSE(g_pSettings->PersonalCommunicationServerActive.Get());
    CPersonalCommunicationServerDlg* pDlg = CPersonalCommunicationServerDlg::Open();
    ASSERT_TRUE(pDlg);
    // A second request raises the first window.
    EXPECT_EQ(CPersonalCommunicationServerDlg::Open(), pDlg);
    EXPECT_EQ(g_pEngine->m_pCommunicationServerDlg, pDlg);
    // A nonzero id means the dialog's refresh timer runs while the window is open.
    EXPECT_NE(pDlg->TimerId(), 0u);
    auto* pButton = pDlg->Controls().ItemAs<CColorButton>(IDC_PCS_STARTSTOP);
    ASSERT_TRUE(pButton);
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_STARTSTOP), "Start\nPersonal Communication\nServer");
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_ADDRESS), "");
    EXPECT_FALSE(pDlg->GetDlgItem(IDC_PCS_QR)->isVisible());
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_LOG), "<No data>");
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_COUNT), "Current number of connections: 0");

    // The WebSocket port taken: the start fails and the window shows no server.
    const int fdTaken = ListenTcp4("0.0.0.0", m_nWebSocketPort);
    // A negative descriptor means the test could not take the port, so the failure below could not
    // be provoked.
    ASSERT_GE(fdTaken, 0);
    pDlg->OnBnClickedButtonStartStopServer();
    // The start reports its outcome through the log, so the test pumps events for up to 10 s; on a
    // timeout the log's text is printed.
    ASSERT_TRUE(WaitUntil([&] { return Caption(*pDlg, IDC_PCS_LOG).find("Could not listen") != std::string::npos; },
                          10000, PumpEvents))
        << Caption(*pDlg, IDC_PCS_LOG);
    // The setting stays on after the failed start, while the caption, the button colour, the
    // address and the QR picture all show no server.
    EXPECT_TRUE(g_pSettings->PersonalCommunicationServerActive.Get());
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_STARTSTOP), "Start\nPersonal Communication\nServer");
    EXPECT_EQ(pButton->FaceColor(), RGB(200, 200, 200));
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_ADDRESS), "");
    EXPECT_FALSE(pDlg->GetDlgItem(IDC_PCS_QR)->isVisible());
    ::close(fdTaken);

    // Freed: a press starts it.
    pDlg->OnBnClickedButtonStartStopServer();
    // The running caption appears only once the server has started, so the test polls again.
    ASSERT_TRUE(
        WaitUntil([&] { return Caption(*pDlg, IDC_PCS_STARTSTOP) == "Personal Connection\nServer\nis running"; }, 10000,
                  PumpEvents))
        << Caption(*pDlg, IDC_PCS_LOG);
    EXPECT_EQ(pButton->FaceColor(), RGB(204, 255, 153));
    // The shown address always ends in :8080, whatever HTTP port the seam allowed.
    const std::string strAddress = "http://" + CLinkClient::GetLocalAddress() + ":8080";
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_ADDRESS), strAddress);
    EXPECT_TRUE(pDlg->GetDlgItem(IDC_PCS_QR)->isVisible());
    Save(*pDlg, "PersonalCommunicationServerDlg.png");

    // The picture decodes to the address.
    const QImage image = pDlg->QrImage();
    ASSERT_FALSE(image.isNull());
    const structQrModules code = CPersonalCommunicationServerDlgLogic::EncodeQr(strAddress);
    const int m = CPersonalCommunicationServerDlgLogic::ModuleSize(pDlg->QrSize(), code.n);
    // The picture holds n modules plus four quiet modules on each side, each m pixels wide; with n
    // = 25 and m = 3 that is 99 pixels.
    ASSERT_EQ(image.width(), m * (code.n + 8));
    const QString strZbar = QStandardPaths::findExecutable("zbarimg");
    // If zbarimg is installed it decodes the saved picture; otherwise each module is checked
    // against the encoder's own matrix.
    if (!strZbar.isEmpty()) {
        const QString strFile = ArtifactFile("PhoneQrCode.png");
        ASSERT_TRUE(image.save(strFile));
        QProcess zbar;
        zbar.start(strZbar, {"--raw", "-q", strFile});
        ASSERT_TRUE(zbar.waitForFinished(20000));
        EXPECT_EQ(zbar.readAllStandardOutput().trimmed().toStdString(), strAddress);
    } else {
        // Samples the top-left pixel of each module, shifted by the four quiet modules, and
        // expects black exactly where the module is dark.
        for (int y = 0; y < code.n; ++y)
            for (int x = 0; x < code.n; ++x)
                EXPECT_EQ(image.pixelColor(m * (x + 4), m * (y + 4)) == QColor(Qt::black), code.IsDark(x, y));
    }

    // A press stops it again.
    pDlg->OnBnClickedButtonStartStopServer();
    // Stopping happens at once: the caption, address and setting are checked without waiting.
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_STARTSTOP), "Start\nPersonal Communication\nServer");
    EXPECT_EQ(Caption(*pDlg, IDC_PCS_ADDRESS), "");
    EXPECT_FALSE(g_pSettings->PersonalCommunicationServerActive.Get());

    // OK clears the engine's pointer and the timer.
    pDlg->OnBnClickedOk();
    EXPECT_EQ(g_pEngine->m_pCommunicationServerDlg, nullptr);
    EXPECT_EQ(pDlg->TimerId(), 0u);
    // The engine's pointer is already cleared, so TearDown does not delete this window a second
    // time.
    delete pDlg;
}

TEST_F(LinkWindowsTest, QrCodeInATinyFrameUsesOnePixelModules)
{
    const std::string strText = "http://192.168.1.20:8080";
    const structQrModules code = CPersonalCommunicationServerDlgLogic::EncodeQr(strText);
    ASSERT_GT(code.n, 20);
    // Each of these frames is narrower than n + 8 pixels, so the modules stay one pixel wide and
    // the picture overflows the frame instead of vanishing.
    for (int nFrame : {0, 5, code.n + 7}) {
        const QImage image = CPersonalCommunicationServerDlg::DrawQrImage(strText, nFrame);
        EXPECT_EQ(image.width(), code.n + 8) << nFrame;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    }
    // Three pixels per module fit, and the two spare pixels are too few for a fourth; with n = 29
    // a frame of 113 gives a width of 111.
    EXPECT_EQ(CPersonalCommunicationServerDlg::DrawQrImage(strText, 3 * (code.n + 8) + 2).width(), 3 * (code.n + 8));
}

TEST_F(LinkWindowsTest, ChatWindowWithoutLinkAndConnectionWindow)
{
    // Connection type 0 is the setting under which the chat reports that it is not connected.
    g_pSettings->RemoteConnectionType.Set(0);
    auto* pChat = new CChatDlg(nullptr);
    pChat->OnInitDialog();
    pChat->show();
    auto* pInput = pChat->Controls().ItemAs<QLineEdit>(IDC_CHAT_INPUT);
    auto* pView = pChat->Controls().ItemAs<QPlainTextEdit>(IDC_CHAT_VIEW);
    ASSERT_TRUE(pInput && pView);
    // Enter with nothing typed sends nothing.
    QTest::keyClick(pInput, Qt::Key_Return);
    // The view only reads the chat log when refreshed, so each check refreshes first.
    pChat->RefreshChatText();
    EXPECT_EQ(pView->toPlainText().trimmed().toStdString(), "");
    QTest::keyClicks(pInput, "<b>ready</b>");
    QTest::keyClick(pInput, Qt::Key_Return);
    EXPECT_TRUE(pInput->text().isEmpty());
    EXPECT_TRUE(pChat->isVisible());
    pChat->RefreshChatText();
    // The typed markup is not echoed; only the not-connected notice appears.
    EXPECT_EQ(pView->toPlainText().trimmed().toStdString(), "(Not connected)");
    Save(*pChat, "ChatDlg.png");
    pChat->close();

    auto* pConnect = new CWEBConnectDlg(nullptr);
    pConnect->OnInitDialog();
    pConnect->show();
    EXPECT_EQ(pConnect->windowTitle().toStdString(), "WEB Connection - " + g_pSettings->RacewayName.Get());
    auto* pPassword = pConnect->Controls().ItemAs<QLineEdit>(IDC_WC_PASSWORD);
    ASSERT_TRUE(pPassword);
    EXPECT_EQ(pPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pConnect->Logic().nConnectionType, 0);
    // Enter closes nothing.
    QTest::keyClick(pConnect, Qt::Key_Return);
    // Return on the connection window must not trigger a default button that closes it.
    EXPECT_TRUE(pConnect->isVisible());
    LinkLog().Add("a line from the link", 1);
    pConnect->UpdateLinkStatus();
    EXPECT_NE(pConnect->Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG)->toPlainText().indexOf("a line from the link"), -1);
    Save(*pConnect, "WEBConnectDlg.png");
    pConnect->close();
    // Runs the deferred deletions posted while the windows closed, before TearDown destroys the
    // engine they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(LinkWindowsTest, ServerWithoutPasswordAsksForItInOneMessage)
{
    // Out of the box: no password.
    g_pSettings->Password.Set("");
    g_pSettings->RemoteConnectionType.Set(0);
    auto* pConnect = new CWEBConnectDlg(nullptr);
    pConnect->OnInitDialog();
    pConnect->show();
    pConnect->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pConnect));
    auto* pServer = pConnect->Controls().ItemAs<QAbstractButton>(IDC_WC_RADIO_SERVER);
    auto* pNone = pConnect->Controls().ItemAs<QAbstractButton>(IDC_WC_RADIO_NOCONNECT);
    auto* pPassword = pConnect->Controls().ItemAs<QLineEdit>(IDC_WC_PASSWORD);
    ASSERT_TRUE(pServer && pNone && pPassword);
    std::vector<std::string> messages;
    // The handler records each message box, saves a picture of the first and accepts it, so the
    // click below can return.
    WhenModalShows<QMessageBox>([&](QMessageBox* pBox) {
        messages.push_back(pBox->text().toStdString());
        EXPECT_TRUE(pBox->grab().save(ArtifactFile("WEBConnectDlgPasswordNeeded.png")));
        pBox->accept();
    });
    QTest::mouseClick(pServer, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, 60000, PumpEvents));
    // The short wait gives a second message the chance to appear, so that the count of one proves
    // a single message.
    QTest::qWait(200);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("needs a password"), std::string::npos);
    EXPECT_NE(messages[0].find("\"Password\""), std::string::npos);
    // Back to no connection, the password field ready for typing.
    EXPECT_TRUE(pNone->isChecked());
    EXPECT_EQ(g_pSettings->RemoteConnectionType.Get(), 0);
    EXPECT_TRUE(QTest::qWaitForWindowActive(pConnect));
    EXPECT_EQ(pConnect->focusWidget(), pPassword);
    EXPECT_TRUE(pPassword->hasFocus());
    // The text is typed into whatever has the focus, so it lands in the password field only if the
    // focus really went there.
    QTest::keyClicks(pConnect->focusWidget(), "club pw");
    EXPECT_EQ(pPassword->text().toStdString(), "club pw");
    pConnect->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}


TEST_F(LinkWindowsTest, LogAndChatViewsShowEveryLineThatFits)
{
    g_pSettings->RemoteConnectionType.Set(0);
    for (int i = 1; i <= 3; ++i) {
        LinkLog().Add("link line " + std::to_string(i), 1);
        CChatLog::GetInstance()->Add("chat line " + std::to_string(i));
    }
    auto* pConnect = new CWEBConnectDlg(nullptr);
    pConnect->OnInitDialog();
    pConnect->show();
    auto* pChat = new CChatDlg(nullptr);
    pChat->OnInitDialog();
    pChat->show();
    QCoreApplication::processEvents();
    // Each case pairs a window with its view, the line count the window's logic computed and the
    // prefix of the three lines logged above.
    struct Case { CResizableDlg* pDlg; int nView; int nLines; const char* pszLine; };
    for (const Case& c : {Case{pConnect, IDC_WC_LOG, pConnect->Logic().nLogLines, "link line "},
                          Case{pChat, IDC_CHAT_VIEW, pChat->Logic().nChatLines, "chat line "}}) {
        auto* pView = c.pDlg->Controls().ItemAs<QPlainTextEdit>(c.nView);
        ASSERT_TRUE(pView);
        // As many lines as the view's height holds, and every one of the three shown.
        EXPECT_EQ(c.nLines, CWEBConnectDlgLogic::NumberOfLines(QFontMetrics(pView->font()).height(),
                                                               pView->viewport()->height()));
        EXPECT_GE(c.nLines, 3);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NE(pView->toPlainText().indexOf(QString::fromStdString(c.pszLine + std::to_string(i))), -1) << c.pszLine << i;
    }
    // The chat closes first; the connection window, opened first, closes last.
    pChat->close();
    pConnect->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace LinkWindowsTests
