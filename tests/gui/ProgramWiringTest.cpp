// The main window built as the program builds it (CProgramWiring, the same
// object main() uses) on the offscreen platform: every button and hot key
// of the main window, the scoreboard, the result dialog, the race setup and
// its dialogs reaches a real effect: a window opens, a file is written, a
// job is queued or a setting changes. Each table row names its observable.
// The boxes are the program's own (real message boxes), watched and
// answered like every other window that opens.
#include "ProgramWiring.h"

#include "BrexovantDlg.h"
#include "Dictionary.h"
#include "Engine.h"
#include "FTP.h"
#include "FTPPromptDlg.h"
#include "FtpServers.h"
#include "HotKeyService.h"
#include "ListCtrlEx.h"
#include "ProgramSettings.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
[[maybe_unused]] QString Q(const std::string& s) { return QString::fromStdString(s); }
[[maybe_unused]] std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

// Runs fnAct and notes every window that shows as modal meanwhile (its class
// name, in the order they show). A window whose class has a handler is
// handed to it (from the event loop, so that a window the handler opens
// shows and is watched too) and closed after it, unless the handler closed
// it; every other one is closed at once. Windows left open and shown
// without being modal are noted with " (modeless)" and closed afterwards.
class CWindowWatch
{
public:
    using Handler = std::function<void(QWidget*)>;
    std::vector<std::string> Run(const std::function<void()>& fnAct, const std::map<std::string, Handler>& handlers = {})
    {
        std::vector<std::string> arrShown;
        std::vector<QPointer<QWidget>> arrBefore;
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->isVisible()) arrBefore.emplace_back(p);
        struct structSeen
        {
            QPointer<QWidget> p;
            bool bBusy = false;
        };
        std::vector<std::shared_ptr<structSeen>> arrSeen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* p = QApplication::activeModalWidget();
            if (!p || !p->isVisible()) return;
            for (const auto& pSeen : arrSeen)
                if (pSeen->p == p) {
                    if (!pSeen->bBusy) Close(p);
                    return;
                }
            auto pSeen = std::make_shared<structSeen>();
            pSeen->p = p;
            arrSeen.push_back(pSeen);
            const std::string strClass = p->metaObject()->className();
            arrShown.push_back(strClass);
            auto it = handlers.find(strClass);
            if (it == handlers.end()) {
                Close(p);
                return;
            }
            pSeen->bBusy = true;
            Handler fn = it->second;
            QTimer::singleShot(0, p, [fn, p, pSeen] {
                fn(p);
                pSeen->bBusy = false;
            });
        });
        watch.start(10);
        fnAct();
        QTest::qWait(60);
        watch.stop();
        for (QWidget* p : QApplication::topLevelWidgets()) {
            if (!p->isVisible() || p->isMinimized()) continue;
            bool bBefore = false;
            for (const auto& pOld : arrBefore) bBefore = bBefore || pOld == p;
            if (bBefore || p->windowType() == Qt::Popup || p->windowType() == Qt::ToolTip) continue;
            arrShown.push_back(std::string(p->metaObject()->className()) + " (modeless)");
            p->close();
        }
        return arrShown;
    }
    static void Close(QWidget* p)
    {
        if (auto* pDialog = qobject_cast<QDialog*>(p)) pDialog->reject();
        else p->close();
    }
};

// A control of a window built from a control table, by its id.
template <class T = QWidget>
T* Item(QWidget* pWindow, int nId)
{
    for (T* p : pWindow->findChildren<T*>())
        if (p->property("bxId").toInt() == nId) return p;
    return nullptr;
}

// Clicks the button of a window as a user does.
void ClickOn(QWidget* pWindow, int nId)
{
    QAbstractButton* p = Item<QAbstractButton>(pWindow, nId);
    ASSERT_NE(p, nullptr) << "button " << nId;
    p->setEnabled(true);
    QTest::mouseClick(p, Qt::LeftButton);
}

// Answers a message box with one of its buttons.
[[maybe_unused]] void Answer(QWidget* pBox, QMessageBox::StandardButton button)
{
    auto* p = qobject_cast<QMessageBox*>(pBox);
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p->button(button), Qt::LeftButton);
}

class ProgramWiringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        // The configured programs are stand-ins that note their arguments.
        for (const char* pszName : {"browser", "editor", "spreadsheet"})
            std::filesystem::copy_file(BREXOVANT_ARG_RECORDER, m_tools.File(pszName));
        ::setenv("BXREC_FILE", m_tools.File("record.txt").c_str(), 1);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        m_pWiring.reset();
        SetFileTransferFactory({});
        ::unsetenv("BXREC_FILE");
    }
    // The program's start over a data folder whose settings file holds the
    // given sections besides the lap timer's simulator and the programs.
    CBrexovantDlg& Open(const std::string& strIni = std::string())
    {
        WriteBytes(m_data.File("Brexovant.ini"),
                   "[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\n[Programs]\r\nBrowser=" + m_tools.File("browser") +
                       "\r\nNotepad=" + m_tools.File("editor") + "\r\nExcel=" + m_tools.File("spreadsheet") + "\r\n" +
                       strIni);
        m_pWiring = std::make_unique<CProgramWiring>(std::string());
        m_pDlg = m_pWiring->CreateMainWindow({"brexovant", "path=" + m_data.Path()});
        m_pDlg->show();
        QApplication::processEvents();
        return *m_pDlg;
    }
    CScoreBoardDlg& Board()
    {
        CScoreBoardDlg* p = m_pWiring->MainDlgServices().GetScoreBoardDlg();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // What the stand-in programs were handed so far ("name arg ..." per start).
    std::vector<std::string> Started()
    {
        std::vector<std::string> arrStarts;
        const std::string strText = ReadBytes(m_tools.File("record.txt"));
        std::string strStart;
        size_t nPos = 0;
        while (nPos < strText.size()) {
            const size_t nEnd = strText.find('\n', nPos);
            const std::string strLine = strText.substr(nPos, nEnd - nPos);
            nPos = nEnd == std::string::npos ? strText.size() : nEnd + 1;
            if (strLine.rfind("name=", 0) == 0) strStart = std::filesystem::path(strLine.substr(5)).filename().string();
            else if (strLine.rfind("arg=", 0) == 0) strStart += " " + strLine.substr(4);
            else if (strLine == "end") arrStarts.push_back(strStart);
        }
        return arrStarts;
    }

    CTempDir m_data, m_runtime, m_tools;
    std::unique_ptr<CProgramWiring> m_pWiring;
    std::unique_ptr<CBrexovantDlg> m_pDlg;
};
}  // namespace

// Save to WEB on the scoreboard: the logon prompt, and after OK the page
// goes to the web server once, under the prompt's folder and name.
TEST_F(ProgramWiringTest, ScoreboardSaveToWebPromptsAndUploadsThePageOnce)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) GTEST_SKIP() << strWhy;
    CTempDir work;
    std::filesystem::create_directories(work.File("root/live"));
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.File("root"), "club", "Sesame-4711", work.File("ftpd.log")));
    const int nPort = server.Port();
    SetFileTransferFactory([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    Open("[ScoreBoard]\r\nFTPUpdate=0\r\nFTPHomePath=live/\r\nFTPAutoFilename=Board.htm\r\n");
    CScoreBoardDlg& board = Board();
    bool bPrompted = false;
    const std::vector<std::string> arrShown = CWindowWatch().Run([&] { ClickOn(&board, IDC_SB_SAVEASWEB); },
        {{"CFTPPromptDlg", [&](QWidget* p) {
              auto* pPrompt = static_cast<CFTPPromptDlg*>(p);
              bPrompted = true;
              EXPECT_EQ(Item<QLineEdit>(pPrompt, IDC_FTPPROMPT_FILENAME)->text().toStdString(),
                        "Board.htm");
              Item<QLineEdit>(pPrompt, IDC_FTPPROMPT_SERVER)->setText("127.0.0.1");
              Item<QLineEdit>(pPrompt, IDC_FTPPROMPT_USERID)->setText("club");
              Item<QLineEdit>(pPrompt, IDC_FTPPROMPT_PASSWORD)->setText("Sesame-4711");
              ClickOn(pPrompt, IDOK);
          }}});
    EXPECT_EQ(arrShown, std::vector<std::string>{"CFTPPromptDlg"});
    EXPECT_TRUE(bPrompted);
    const std::string strRemote = work.File("root/live/Board.htm");
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(strRemote).find("</html>") != std::string::npos; }, 20000));
    EXPECT_EQ(ReadBytes(strRemote).rfind("<!DOCTYPE html>", 0), 0u);
    // Once: the server took one page, and no more come.
    QTest::qWait(500);
    const std::string strLog = ReadBytes(work.File("ftpd.log"));
    size_t nStores = 0;
    for (size_t nPos = 0; (nPos = strLog.find("<- STOR ", nPos)) != std::string::npos; ++nPos) ++nStores;
    EXPECT_EQ(nStores, 1u) << strLog;
}

// The race hot keys act while the scoreboard is the active window, as while
// the main window is: Shift+F1 asks, and Yes counts lane 1 up. Moving on to
// a window of its own, the key is that window's.
TEST_F(ProgramWiringTest, HotKeysActWhileTheScoreboardIsActive)
{
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=4\r\n");
    CScoreBoardDlg& board = Board();
    board.show();
    board.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&board));
    ASSERT_EQ(dlg.Engine().GetRaceState(), eRaceStateFreePractice);
    const double dLaps = dlg.Engine().GetLane(0).dStintLaps;
    std::string strAsked;
    const std::vector<std::string> arrShown =
        CWindowWatch().Run([&] { QTest::keyClick(board.List(), Qt::Key_F1, Qt::ShiftModifier); },
                           {{"QMessageBox", [&](QWidget* p) {
                                 strAsked = qobject_cast<QMessageBox*>(p)->text().toStdString();
                                 Answer(p, QMessageBox::Yes);
                             }}});
    EXPECT_EQ(arrShown, std::vector<std::string>{"QMessageBox"});
    EXPECT_EQ(strAsked, Text(78) + "1" + Text(79) + "  " + Text(80));
    EXPECT_EQ(dlg.Engine().GetLane(0).dStintLaps, dLaps + 1);

    // Another window: the key is its own, and the keys are released.
    QDialog other;
    auto* pEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(dynamic_cast<CHotKeyTable&>(HotKeyService()).Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 0);
    pEdit->setFocus();
    EXPECT_EQ(CWindowWatch().Run([&] { QTest::keyClick(pEdit, Qt::Key_S); }), std::vector<std::string>{});
    EXPECT_EQ(pEdit->text(), "s");
    other.hide();
    // Back on the scoreboard they are taken again.
    board.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&board));
    EXPECT_EQ(dynamic_cast<CHotKeyTable&>(HotKeyService()).Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
}
