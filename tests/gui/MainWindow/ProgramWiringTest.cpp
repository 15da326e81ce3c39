// The main window built as the program builds it (CProgramWiring, the same
// object main() uses) on the offscreen platform: every button and hot key
// of the main window, the scoreboard, the result dialog, the race setup and
// its dialogs reaches a real effect: a window opens, a file is written, a
// job is queued or a setting changes. Each table row names its observable.
// The boxes are the program's own (real message boxes), watched and
// answered like every other window that opens.
#include "Dialogs/MainWindow/ProgramWiring.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Simulation.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Link/ChatDlg.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/Link/PersonalCommunicationServerDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/Setup/AdvSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/TrkSetupDlgLogic.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/Results/ResultDlg.h"
#include "Dialogs/Results/StatisticsDlg.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "FtpServers.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneServerPorts.h"
#include "Platform/Devices/HotKeyService.h"
#include "Platform/Devices/HotKeyTable.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ProgramWiringTests {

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
    ASSERT_TRUE(p->isVisible() && p->isEnabled()) << "button " << nId << " is not there to click";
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
        // The configured programs are stand-ins that note their arguments.
        for (const char* pszName : {"browser", "editor", "spreadsheet"})
            std::filesystem::copy_file(BREXOVANT_ARG_RECORDER, m_tools.File(pszName));
        ::setenv("BXREC_FILE", m_tools.File("record.txt").c_str(), 1);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        m_pWiring.reset();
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

    // One control of a window and what it must lead to: the windows that
    // show (in order; a modeless one with " (modeless)"), and what else is
    // seen afterwards (a file, a started program, a setting, a job).
    struct structRow
    {
        structRow(std::string strControlIn, std::string strObservableIn, std::function<void()> fnActIn,
                  std::vector<std::string> arrWindowsIn, std::function<bool()> fnSeenIn = nullptr,
                  std::map<std::string, CWindowWatch::Handler> handlersIn = {})
            : strControl(std::move(strControlIn)), strObservable(std::move(strObservableIn)), fnAct(std::move(fnActIn)),
              arrWindows(std::move(arrWindowsIn)), fnSeen(std::move(fnSeenIn)), handlers(std::move(handlersIn))
        {
        }
        std::string strControl;
        std::string strObservable;
        std::function<void()> fnAct;
        std::vector<std::string> arrWindows;
        std::function<bool()> fnSeen;
        std::map<std::string, CWindowWatch::Handler> handlers;
    };
    void RunRows(const std::vector<structRow>& rows)
    {
        for (const structRow& row : rows) {
            SCOPED_TRACE(row.strControl + ": " + row.strObservable);
            WriteBytes(m_tools.File("record.txt"), "");
            EXPECT_EQ(CWindowWatch().Run(row.fnAct, row.handlers), row.arrWindows);
            // The effect may come from a thread of its own (a server that
            // stops, a page written): waited for, generously for a loaded machine.
            if (row.fnSeen) {
                EXPECT_TRUE(WaitUntil(row.fnSeen, 30000, PumpEvents));
            }
        }
    }
    // A stand-in program was started with exactly these arguments.
    bool WasStarted(const std::string& strStart)
    {
        for (const std::string& s : Started())
            if (s == strStart) return true;
        return false;
    }
    std::string Ini() { return ReadBytes(m_data.File("Brexovant.ini")); }

    CTempDir m_data, m_tools;
    CRuntimeDir m_runtime;
    // A test's transports, installed until the program's upload worker has ended.
    std::optional<CScopedHook<CFileTransferFactoryHook>> m_transferFactory;
    std::unique_ptr<CProgramWiring> m_pWiring;
    std::unique_ptr<CBrexovantDlg> m_pDlg;
};
}  // namespace

// Save to WEB on the scoreboard: the logon prompt, and after OK the page
// goes to the web server once, under the prompt's folder and name.
TEST_F(ProgramWiringTest, ScoreboardSaveToWebPromptsAndUploadsThePageOnce)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    std::filesystem::create_directories(work.File("root/live"));
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.File("root"), "club", "Sesame-4711", work.File("ftpd.log"))) << server.WhyNot();
    const int nPort = server.Port();
    m_transferFactory.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    Open("[ScoreBoard]\r\nFTPUpdate=0\r\nFTPHomePath=live/\r\nFTPAutoFilename=Board.htm\r\n");
    // The logon as the web publishing dialog stores it.
    g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
    g_pSettings->FTPUserid.Set(std::string("club"));
    g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    CScoreBoardDlg& board = Board();
    bool bPrompted = false;
    const std::vector<std::string> arrShown = CWindowWatch().Run([&] { ClickOn(&board, IDC_SB_SAVEASWEB); },
        {{"CFTPPromptDlg", [&](QWidget* p) {
              bPrompted = true;
              EXPECT_EQ(Item<QLineEdit>(p, IDC_FTPPROMPT_SERVER)->text().toStdString(), "127.0.0.1");
              EXPECT_EQ(Item<QLineEdit>(p, IDC_FTPPROMPT_USERID)->text().toStdString(), "club");
              EXPECT_EQ(Item<QLineEdit>(p, IDC_FTPPROMPT_FILENAME)->text().toStdString(), "Board.htm");
              ClickOn(p, IDOK);
          }}});
    EXPECT_EQ(arrShown, std::vector<std::string>{"CFTPPromptDlg"});
    EXPECT_TRUE(bPrompted);
    const std::string strRemote = work.File("root/live/Board.htm");
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(strRemote).find("</html>") != std::string::npos; }, 20000));
    EXPECT_EQ(ReadBytes(strRemote).rfind("<!DOCTYPE html>", 0), 0u);
    // Once: the server took one page, and the queue has nothing more.
    CFTPProcessor* pQueue = CFTPProcessor::PeekInstance();
    ASSERT_NE(pQueue, nullptr);
    EXPECT_TRUE(WaitUntil([pQueue] { return pQueue->IsIdle(); }, 20000, PumpEvents));
    const std::string strLog = ReadBytes(work.File("ftpd.log"));
    size_t nStores = 0;
    for (size_t nPos = 0; (nPos = strLog.find("<- STOR ", nPos)) != std::string::npos; ++nPos) ++nStores;
    EXPECT_EQ(nStores, 1u) << strLog;
    // The queue's worker ends with the scoreboard window, before the engine goes.
    m_pWiring->MainDlgServices().CloseScoreBoard();
    EXPECT_EQ(pQueue->nState.load(), 2);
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

// A handler that lets a window run until it closes by itself (the start lights).
void LetRun(QWidget* p)
{
    QPointer<QWidget> pWindow(p);
    EXPECT_TRUE(WaitUntil([pWindow] { return pWindow.isNull() || !pWindow->isVisible(); }, 30000, PumpEvents));
}

// A handler that types the answer into the one-line prompt and takes it.
CWindowWatch::Handler AnswerPrompt(const std::string& strAnswer)
{
    return [strAnswer](QWidget* p) {
        auto* pAnswer = p->findChild<QLineEdit*>();
        ASSERT_NE(pAnswer, nullptr);
        pAnswer->setText(Q(strAnswer));
        static_cast<QDialog*>(p)->accept();
    };
}

// An entry list of n drivers, all in heat 1, driver i on lane i.
std::string Entries(int n)
{
    std::string strEntries = "[EntryList]\r\nNoOfEntries=" + std::to_string(n) + "\r\n";
    for (int i = 0; i < n; ++i) {
        char szIndex[16];
        std::snprintf(szIndex, sizeof szIndex, "%03d", i);
        strEntries += std::string("Driver") + szIndex + "=Driver " + std::to_string(i + 1) + "\r\nHeat" + szIndex +
                      "=1\r\nLane" + szIndex + "=" + std::to_string(i + 1) + "\r\n";
    }
    return strEntries;
}

// The track records of class GT: a holder and a second place on each lane.
std::string TrackRecords()
{
    std::string strRecords = "[Records]\r\n";
    for (int i = 1; i <= 8; ++i)
        for (int nPlace : {1, 2}) {
            const std::string strKey = "GT_T" + std::to_string(i) + "_G" + std::to_string(nPlace) + "_1Lap_";
            strRecords += strKey + "Name=" + (nPlace == 1 ? "Holder" : "Second") + std::to_string(i) + "\r\n" + strKey +
                          "Date=01/02/26\r\n" + strKey + "Time=4.3" + std::to_string(nPlace) + "\r\n";
        }
    return strRecords;
}

// Every button and field of the main window in free practice on the
// simulator with eight lanes.
TEST_F(ProgramWiringTest, MainWindowButtonsReachTheirEffects)
{
    WriteBytes(m_data.File("BrexovantRecords.ini"), TrackRecords());
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=8\r\n[Options]\r\nRaceClass=GT\r\nResultSet=Club\r\n");
    CEngine& engine = dlg.Engine();
    ASSERT_TRUE(engine.bSimulation);
    const std::string strProgram = engine.GetProgramPath();
    const std::string strData = engine.GetDataPath();
    const std::string strRecords = strData + "BrexovantRecords.ini";
    auto click = [&](int nId) { return [&dlg, nId] { ClickOn(&dlg, nId); }; };
    auto clickField = [&](int nId) {
        return [&dlg, nId] { QTest::mouseClick(dlg.Controls().ItemAs<QWidget>(nId), Qt::LeftButton); };
    };
    // The track call takes presses less than a second apart (or within the
    // race clock's first second) for one.
    auto clickLater = [&](int nId) {
        return [&dlg, nId] {
            QTest::qWait(1100);
            ClickOn(&dlg, nId);
        };
    };
    std::vector<structRow> rows = {
        {"Race Setup", "the race setup opens", click(IDC_RACE_SETUP), {"CSetupDlg"}},
        {"heat field", "the race setup opens", clickField(IDC_HEAT), {"CSetupDlg"}},
        {"class field", "the race setup opens", clickField(IDC_CLASS), {"CSetupDlg"}},
        {"Entry / Qualify", "the entry list opens", click(IDC_ENTRY), {"CEntryDlg"}},
        {"Result", "the result list opens", click(IDC_RESULT), {"CResultDlg"}},
        {"Track Record", "the lap-record list opens", click(IDC_TRACK_RECORD), {"CResultDlg"}},
        {"Manual lap correction", "the lap correction opens", click(IDC_MANUAL_LAP_CORRECTION), {"CCorrectionDlg"}},
        {"*", "the simulator settings open", click(IDC_SIM_SETTINGS), {"CSimEditDlg"}},
        {"Reset", "the reset choices open", click(IDC_RESET), {"CResetDlg"}},
        {"Pause", "a track call starts", clickLater(IDC_PAUSE), {}, [] { return TrackCallControl().IsActive(); }},
        {"Track Test (during the track call)", "the track test opens", click(IDC_TRACK_TEST), {"CTrackTestDlg"}},
        {"Pause again", "the start lights, then the track call ends", clickLater(IDC_PAUSE), {"CStartDlg"},
         [] { return !TrackCallControl().IsActive(); }, {{"CStartDlg", LetRun}}},
        {"Sim On", "the simulation runs", click(IDC_SIM_ON), {}, [] { return CSimulation::GetInstance()->bSimRunning.load(); }},
        {"Sim Off", "the simulation stops", click(IDC_SIM_ON), {}, [] { return !CSimulation::GetInstance()->bSimRunning.load(); }},
        {"Track", "the track-call switch closes", click(IDC_TRACK), {},
         [&] { return engine.GetLane(CEngine::eTrackCallChannel).cKind == 'A'; }},
        {"Track again", "the track-call switch opens", click(IDC_TRACK), {},
         [&] { return engine.GetLane(CEngine::eTrackCallChannel).cKind == 'D'; }},
        {"Help", "the help page in the browser", click(IDC_HELP_BUTTON), {},
         [&] { return WasStarted("browser " + strProgram + "BrexovantHelp/BrexovantHelp_Main.htm"); }},
        {"Race History", "the result index page in the browser", click(IDC_RACE_HISTORY), {},
         [&] { return WasStarted("browser " + strData + "WebMirror/BrexovantResultLinkClub.htm"); }},
        {"Facebook", "the maker's page in the browser", click(IDC_FACEBOOK), {},
         [&] { return !Started().empty() && Started()[0].rfind("browser http", 0) == 0; }},
    };
    for (int i = 0; i < 8; ++i) {
        const std::string strLane = std::to_string(i + 1);
        const structMainLaneIds& ids = MainLaneIds(i);
        rows.push_back({"simulation " + strLane, "one passing on the lane", click(ids.nSimulation), {},
                        [&engine, i] { return engine.GetLane(i).cKind == static_cast<char>('1' + i); }});
        rows.push_back({"< of lane " + strLane, "the best lap gives way to the second best",
                        [&engine, &dlg, i, nId = ids.nCancelBest] {
                            engine.GetLane(i).dBestLap = 4.0;
                            engine.GetLane(i).dSecondBestLap = 4.5;
                            ClickOn(&dlg, nId);
                        },
                        {}, [&engine, i] { return engine.GetLane(i).dBestLap == 4.5; }});
        rows.push_back({"> of lane " + strLane, "the lane's record goes, the second place moves up",
                        click(ids.nEraseRecord), {}, [strRecords, strLane] {
                            const std::string strFile = ReadBytes(strRecords);
                            return strFile.find("Holder" + strLane) == std::string::npos &&
                                   strFile.find("GT_T" + strLane + "_G1_1Lap_Name=Second" + strLane) != std::string::npos;
                        }});
    }
    rows.push_back({"Erase all track records", "asks, and Yes erases every record of the class",
                    click(IDC_ERASE_ALL_RECORDS), {"QMessageBox"},
                    [&] { return ReadBytes(strRecords).find("Second") == std::string::npos; },
                    {{"QMessageBox", [](QWidget* p) { Answer(p, QMessageBox::Yes); }}}});
    // The time seller sells track time from Start.
    rows.push_back({"Start of the time seller", "the sale dialog",
                    [&] {
                        engine.SetRaceType(eRaceTypeTimeSeller);
                        dlg.Logic().SetupMainDisplay();
                        ClickOn(&dlg, IDC_START);
                    },
                    {"CTimeSellerDlg"}});
    RunRows(rows);
}

// The race buttons of a heat race of four drivers on four lanes (in
// challenge mode, where every stint ends with the zone correction), and the
// work after its first stint: the automatic save writes its file, and the
// automatic print without a printer is told in the message area.
TEST_F(ProgramWiringTest, HeatRaceButtonsAndTheWorkAfterAStint)
{
    WriteBytes(m_data.File("BrexovantEntry.ini"), Entries(4));
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Heat race\r\nStintTime=8\r\n"
                              "Intermission=600\r\nAutoprint=1\r\nAutosave=1\r\nWarmUpTime=600\r\n"
                              "ChallengeMode=1\r\n");
    CEngine& engine = dlg.Engine();
    ASSERT_EQ(engine.GetRaceType(), eRaceTypeHeatRace);
    auto click = [&](int nId) { return [&dlg, nId] { ClickOn(&dlg, nId); }; };
    auto clickLater = [&](int nId) {
        return [&dlg, nId] {
            QTest::qWait(1100);
            ClickOn(&dlg, nId);
        };
    };
    auto state = [&engine](int nState) { return [&engine, nState] { return engine.GetRaceState() == nState; }; };
    const std::map<std::string, CWindowWatch::Handler> lights = {{"CStartDlg", LetRun}};
    RunRows({
        {"WarmUp", "the warm-up runs", click(IDC_WARMUP), {}, state(eRaceStateWarmUp)},
        {"(Cancel)", "the warm-up ends", click(IDC_WARMUP), {}, [&] { return engine.GetRaceState() != eRaceStateWarmUp; }},
        {"w/sound", "the warm-up runs", click(IDC_WARMUP_SOUND), {}, state(eRaceStateWarmUp)},
        {"(Cancel)", "the warm-up ends", click(IDC_WARMUP), {}, [&] { return engine.GetRaceState() != eRaceStateWarmUp; }},
        {"Start", "the start lights, then the race runs", click(IDC_START), {"CStartDlg"}, state(eRaceStateRacing), lights},
        {"Pause", "a track call stops the race", clickLater(IDC_PAUSE), {}, [] { return TrackCallControl().IsActive(); }},
        {"Pause again", "the start lights, then the race runs on", clickLater(IDC_PAUSE), {"CStartDlg"},
         [] { return !TrackCallControl().IsActive(); }, lights},
    });
    // The stint runs out; its end saves the lanes.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_data.File("Autosave")); }, 60000, PumpEvents))
        << engine.GetRaceState();
    QTest::qWait(100);
    std::vector<std::string> arrSaved;
    for (const auto& entry : std::filesystem::directory_iterator(m_data.File("Autosave")))
        arrSaved.push_back(entry.path().filename().string());
    ASSERT_EQ(arrSaved.size(), 1u);
    EXPECT_NE(ReadBytes(m_data.File("Autosave/" + arrSaved[0])).find("Driver 1"), std::string::npos);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_TRUE(dlg.GetDlgItem(IDC_MESSAGE)->isVisible());
        EXPECT_EQ(dlg.GetText(IDC_MESSAGE).rfind("Auto print: no printer is available", 0), 0u) << dlg.GetText(IDC_MESSAGE);
    }
    RunRows({
        {"Zone correction", "the zone correction opens", click(IDC_ZONE_CORRECTION), {"CZoneCorrectionDlg"}},
        {"Reset", "the reset choices open", click(IDC_RESET), {"CResetDlg"}},
    });
}

// Every hot key of the main window, in a simple race that ends when every
// lane has done its laps: S starts it, the lane keys ask and correct, stop
// and end lanes, Space and Alt+Space call and release the track call, R
// resets the race.
TEST_F(ProgramWiringTest, MainWindowHotKeysReachTheirEffects)
{
    WriteBytes(m_data.File("BrexovantEntry.ini"), Entries(8));
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=8\r\n[Options]\r\nRaceType=Simple race\r\n"
                              "RaceDurationStyle=3\r\nStintTime=50\r\n");
    CEngine& engine = dlg.Engine();
    ASSERT_EQ(engine.GetRaceType(), eRaceTypeTimeTrial);
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // A key as the race director presses it in the main window.
    auto key = [&dlg](Qt::Key nKey, Qt::KeyboardModifiers mods = Qt::NoModifier, int nWaitMs = 0) {
        return [&dlg, nKey, mods, nWaitMs] {
            if (nWaitMs) QTest::qWait(nWaitMs);
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, nKey, mods);
        };
    };
    std::string strAsked;
    auto yes = [&strAsked](QWidget* p) {
        strAsked = qobject_cast<QMessageBox*>(p)->text().toStdString();
        Answer(p, QMessageBox::Yes);
    };
    const std::map<std::string, CWindowWatch::Handler> answerYes = {{"QMessageBox", yes}};
    auto laps = [&engine](int nLane, double dLaps) {
        return [&engine, nLane, dLaps] { return engine.GetLane(nLane).dStintLaps == dLaps; };
    };
    std::vector<structRow> rows = {
        {"S", "the start lights, then the race runs", key(Qt::Key_S), {"CStartDlg"},
         [&] { return engine.GetRaceState() == eRaceStateRacing; }, {{"CStartDlg", LetRun}}},
        {"Space", "a track call", key(Qt::Key_Space, Qt::NoModifier, 1100), {}, [] { return TrackCallControl().IsActive(); }},
        {"Alt+Space", "the start lights, then the track call is released", key(Qt::Key_Space, Qt::AltModifier, 1100),
         {"CStartDlg"}, [] { return !TrackCallControl().IsActive(); }, {{"CStartDlg", LetRun}}},
    };
    for (int i = 0; i < 8; ++i) {
        const Qt::Key nF = static_cast<Qt::Key>(Qt::Key_F1 + i);
        const std::string strF = "F" + std::to_string(i + 1);
        rows.push_back({"Shift+" + strF, "asks, and Yes counts the lane up twice", [key, nF] {
                            for (int n = 0; n < 2; ++n) key(nF, Qt::ShiftModifier, 0)();
                        },
                        {"QMessageBox", "QMessageBox"}, laps(i, 2), answerYes});
        rows.push_back({"Ctrl+" + strF, "asks, and Yes counts the lane down", key(nF, Qt::ControlModifier),
                        {"QMessageBox"}, laps(i, 1), answerYes});
        rows.push_back({strF, "asks, and Yes resets the lane's count", key(nF), {"QMessageBox"}, laps(i, 0), answerYes});
        rows.push_back({"Ctrl+Shift+" + strF, "a stop-and-go on the lane", key(nF, Qt::ControlModifier | Qt::ShiftModifier),
                        {}, [&engine, i] { return engine.GetLane(i).bStopAndGo != 0; }});
        rows.push_back({"Alt+Shift+" + strF, "asks, and Yes ends the lane's race",
                        key(nF, Qt::AltModifier | Qt::ShiftModifier), {"QMessageBox"},
                        [&engine, i] { return engine.GetLane(i).nFinishPlace == 9; }, answerYes});
        rows.push_back({"Alt+" + strF, "the warning that Alt does not clear a counter", key(nF, Qt::AltModifier),
                        {"QMessageBox"}, [&] { return strAsked == Text(618); },
                        {{"QMessageBox", [&strAsked](QWidget* p) {
                              strAsked = qobject_cast<QMessageBox*>(p)->text().toStdString();
                              Answer(p, QMessageBox::Ok);
                          }}}});
    }
    rows.push_back({"R", "the race is reset", key(Qt::Key_R), {},
                    [&] { return engine.GetRaceState() != eRaceStateRacing && engine.GetLane(0).nFinishPlace == 0; }});
    RunRows(rows);
    EXPECT_EQ(strAsked, Text(618));
}

// Every button of the scoreboard window.
TEST_F(ProgramWiringTest, ScoreboardButtonsReachTheirEffects)
{
    CBrexovantDlg& dlg = Open();
    CScoreBoardDlg& board = Board();
    board.show();
    QApplication::processEvents();
    const std::string strProgram = dlg.Engine().GetProgramPath();
    auto click = [&board](int nId) { return [&board, nId] { ClickOn(&board, nId); }; };
    auto fontHeight = [this] { return GetPrivateProfileInt("ScoreBoardDlg", "lfHeight", -15, m_data.File("Brexovant.ini")); };
    auto showSettings = [this] { return GetPrivateProfileInt("ScoreBoard", "ShowSettings", 1, m_data.File("Brexovant.ini")); };
    const int nHeight = fontHeight();
    RunRows({
        {"Print result", "the print preview", click(IDC_SB_PRINTRESULT), {"QPrintPreviewDialog"}},
        {"Save to WEB", "the logon prompt", click(IDC_SB_SAVEASWEB), {"CFTPPromptDlg"}},
        {"Connect tracks", "the link connection window", click(IDC_SB_WEBCONNECT), {"CWEBConnectDlg (modeless)"}},
        {"Chat", "a chat window", click(IDC_SB_CHAT), {"CChatDlg (modeless)"}},
        {"Help", "the scoreboard's help page in the browser", click(IDC_SB_HELP), {},
         [&] { return WasStarted("browser " + strProgram + "BrexovantHelp/BrexovantHelp_Scoreboard.htm"); }},
        {"Select Font", "the font dialog", click(IDC_SB_FONT), {"QFontDialog"}},
        {"+", "a larger list font is stored", click(IDC_SB_FONT_PLUS), {}, [&] { return fontHeight() < nHeight; }},
        {"-", "the smaller one again", click(IDC_SB_FONT_MINUS), {}, [&] { return fontHeight() == nHeight; }},
        {"Clear", "the list is emptied",
         [&] {
             const std::string strPath = m_data.File("rows.txt");
             WriteBytes(strPath, "\t5\t\t5\t5\tAnna\t\t4.100\t4.000\t1\t1\t1\t\t\t\t\r\n");
             ASSERT_TRUE(board.Logic().ImportScoreBoard(strPath));
             board.Logic().ScoreboardTimerTick();
             ASSERT_EQ(board.List()->GetItemCount(), 1);
             ClickOn(&board, IDC_SB_CLEAR);
         },
         {}, [&] { return board.List()->GetItemCount() == 0; }},
        {"...", "the button column is hidden and that is stored", click(IDC_SB_SETTINGS), {},
         [&] { return showSettings() == 0 && !board.GetDlgItem(IDC_SB_HELP)->isVisible(); }},
        {"... again", "the button column shows again", click(IDC_SB_SETTINGS), {},
         [&] { return showSettings() == 1 && board.GetDlgItem(IDC_SB_HELP)->isVisible(); }},
    });
}

// Every button of the result dialog (a heat race's, whose results are
// published, so that its Statistics button shows), the statistics window's
// buttons that hand work on, and the entry list's clipboard.
TEST_F(ProgramWiringTest, ResultDialogButtonsReachTheirEffects)
{
    WriteBytes(m_data.File("BrexovantEntry.ini"), Entries(4));
    WriteBytes(m_data.File("BrexovantRecords.ini"), TrackRecords());
    CBrexovantDlg& dlg =
        Open("[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Heat race\r\nRaceClass=GT\r\n");
    const std::string strData = dlg.Engine().GetDataPath();
    // A history file of another day, for the viewer.
    const std::string strHistory = m_data.File("History_20260102.txt");
    WriteBytes(strHistory, "260102\t201500\tDriver 1\t\t1\t1\t1\t1\t4.310\r\n");
    // The pages the statistics window has written to the web mirror so far.
    auto mirrorPages = [&strData] {
        size_t nPages = 0;
        if (std::filesystem::exists(strData + "WebMirror"))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(strData + "WebMirror"))
                nPages += entry.is_regular_file() ? 1 : 0;
        return nPages;
    };
    size_t nPagesBefore = 0;
    // The editor takes its time: the race tick goes on meanwhile.
    ::setenv("BXREC_SLEEP_MS", "1500", 1);
    int nTicks = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&nTicks] { ++nTicks; });
    // The result dialog from the main window, with a button of it pressed.
    auto inResult = [&](int nId) -> std::map<std::string, CWindowWatch::Handler> {
        return {{"CResultDlg", [nId](QWidget* p) { ClickOn(p, nId); }}};
    };
    auto result = [&dlg] { ClickOn(&dlg, IDC_RESULT); };
    QApplication::clipboard()->clear();
    RunRows({
        {"Help", "the result list's help page in the browser", result, {"CResultDlg"},
         [&] { return !Started().empty() && Started()[0].find("BrexovantHelp/") != std::string::npos; },
         inResult(IDC_RESULT_HELP)},
        {"History", "the history file chooser", result, {"CResultDlg", "QFileDialog"}, nullptr,
         inResult(IDC_RESULT_HISTORY)},
        {"History, a file chosen", "the history viewer shows it", result, {"CResultDlg", "QFileDialog", "CHistoryDlg"},
         nullptr,
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_HISTORY); }},
          {"QFileDialog", [&](QWidget* p) {
               auto* pFiles = qobject_cast<QFileDialog*>(p);
               ASSERT_NE(pFiles, nullptr);
               // The name typed as the director types it.
               auto* pName = pFiles->findChild<QLineEdit*>("fileNameEdit");
               ASSERT_NE(pName, nullptr);
               pName->setText(Q(strHistory));
               static_cast<QDialog*>(pFiles)->accept();
           }}}},
        {"History in the spreadsheet", "the history file chooser", result, {"CResultDlg", "QFileDialog"}, nullptr,
         inResult(IDC_RESULT_HISTORY_SPREADSHEET)},
        {"Diploma", "the position prompt", result, {"CResultDlg", "CPromptDlg"}, nullptr, inResult(IDC_RESULT_DIPLOMA)},
        {"As WEB page", "the logon prompt", result, {"CResultDlg", "CFTPPromptDlg"}, nullptr, inResult(IDC_RESULT_WEB)},
        {"Print", "the print preview", result, {"CResultDlg", "QPrintPreviewDialog"}, nullptr,
         inResult(IDC_RESULT_PRINT)},
        {"Diploma of a lap record", "the lane asked for, then the holder's diploma in the browser",
         [&dlg] { ClickOn(&dlg, IDC_TRACK_RECORD); }, {"CResultDlg", "CPromptDlg"},
         [&] {
             return WasStarted("browser " + strData + "MultiMedia/TempDiploma.htm") &&
                    ReadBytes(strData + "MultiMedia/TempDiploma.htm").find("Holder1") != std::string::npos;
         },
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_DIPLOMA); }},
          {"CPromptDlg", AnswerPrompt("1")}}},
        {"Statistics", "the statistics window", result, {"CResultDlg", "CStatisticsDlg"}, nullptr,
         inResult(IDC_RESULT_STATS)},
        {"Statistics: As WEB page", "the logon prompt", result, {"CResultDlg", "CStatisticsDlg", "CFTPPromptDlg"},
         nullptr,
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_STATS); }},
          {"CStatisticsDlg", [](QWidget* p) { ClickOn(p, IDC_STAT_MANUAL_WEB); }}}},
        {"Statistics: Auto WEB", "the statistics pages are written to the web mirror", result,
         {"CResultDlg", "CStatisticsDlg"}, [&] { return mirrorPages() > nPagesBefore; },
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_STATS); }},
          {"CStatisticsDlg", [&](QWidget* p) {
               nPagesBefore = mirrorPages();
               ClickOn(p, IDC_STAT_AUTO_WEB);
           }}}},
        {"Statistics: Print", "the print preview", result, {"CResultDlg", "CStatisticsDlg", "QPrintPreviewDialog"},
         nullptr,
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_STATS); }},
          {"CStatisticsDlg", [](QWidget* p) { ClickOn(p, IDC_STAT_PRINT); }}}},
        {"Clipboard", "the list as text on the clipboard", result, {"CResultDlg"},
         [] { return QApplication::clipboard()->text().contains("Driver 1"); }, inResult(IDC_RESULT_CLIPBOARD)},
        {"Save", "the file dialog", result, {"CResultDlg", "QFileDialog"}, nullptr, inResult(IDC_RESULT_SAVE)},
        {"To Excel", "the list file in the spreadsheet program", result, {"CResultDlg"},
         [&] { return !Started().empty() && Started()[0].rfind("spreadsheet " + strData, 0) == 0; },
         inResult(IDC_RESULT_TO_EXCEL)},
        {"To Notepad", "the list file in the editor, the race tick going on while it is open", result, {"CResultDlg"},
         [&] { return !Started().empty() && Started()[0].rfind("editor " + strData, 0) == 0 && nTicks > 10; },
         {{"CResultDlg", [&](QWidget* p) {
               nTicks = 0;
               ticks.start(20);
               ClickOn(p, IDC_RESULT_TO_NOTEPAD);
               ticks.stop();
           }}}},
        {"OK", "the dialog closes and keeps its place", result, {"CResultDlg"},
         [&] { return ReadBytes(m_data.File("Brexovant.ini")).find("[ResultDlg]") != std::string::npos; },
         inResult(IDOK)},
        // The entry list's exchange with the desktop's clipboard.
        {"Entry / Qualify: To clipboard", "the entry list as text on the clipboard",
         [&] {
             QApplication::clipboard()->clear();
             ClickOn(&dlg, IDC_ENTRY);
         },
         {"CEntryDlg"}, [] { return QApplication::clipboard()->text().contains("Driver 4"); },
         {{"CEntryDlg", [](QWidget* p) { ClickOn(p, IDC_ENT_TO_CLIPBOARD); }}}},
        {"Entry / Qualify: From clipboard", "the grid takes the clipboard's text",
         [&dlg] { ClickOn(&dlg, IDC_ENTRY); }, {"CEntryDlg"},
         [] { return QApplication::clipboard()->text().contains("Driver Z"); },
         {{"CEntryDlg", [](QWidget* p) {
               // A name changed in the copied text comes back into the grid,
               // and from there onto the clipboard again.
               ClickOn(p, IDC_ENT_TO_CLIPBOARD);
               QApplication::clipboard()->setText(QApplication::clipboard()->text().replace("Driver 4", "Driver Z"));
               ClickOn(p, IDC_ENT_FROM_CLIPBOARD);
               QApplication::clipboard()->clear();
               ClickOn(p, IDC_ENT_TO_CLIPBOARD);
           }}}},
    });
    ::unsetenv("BXREC_SLEEP_MS");
}

namespace {
// The open window of a class (null when none is open).
QWidget* OpenWindowOf(const char* pszClass)
{
    for (QWidget* p : QApplication::topLevelWidgets())
        if (p->isVisible() && std::string(p->metaObject()->className()) == pszClass) return p;
    return nullptr;
}
}  // namespace

// Every button of the race setup, and the buttons of the dialogs it opens
// that reach beyond their own dialog (another window, a program, a
// setting, a server).
TEST_F(ProgramWiringTest, RaceSetupAndItsDialogsReachTheirEffects)
{
    // Any free ports: the server listens on what the system chose.
    const structPhoneServerPorts freePorts{0, 0};
    CScopedService<CPhoneServerPortsSeam> freePortsInstalled(&freePorts);
    CBrexovantDlg& dlg = Open("[Options]\r\nRaceClass=GT\r\nEvent=Club night\r\n");
    const std::string strProgram = dlg.Engine().GetProgramPath();
    const std::string strData = dlg.Engine().GetDataPath();
    auto setup = [&dlg] { ClickOn(&dlg, IDC_RACE_SETUP); };
    auto press = [](int nId) { return [nId](QWidget* p) { ClickOn(p, nId); }; };
    // The race setup with a race type chosen and its options button pressed.
    auto options = [](int nRaceType) {
        return [nRaceType](QWidget* p) {
            auto* pCombo = Item<QComboBox>(p, IDC_RS_RACETYPE);
            ASSERT_NE(pCombo, nullptr);
            // As the user picks it from the list.
            pCombo->setCurrentIndex(pCombo->findText(Q(CUtil::RaceTypeToText(nRaceType)), Qt::MatchContains));
            pCombo->activated(pCombo->currentIndex());
            ClickOn(p, IDC_RS_CONFIG);
        };
    };
    auto browsed = [this](const std::string& strPage) {
        return [this, strPage] { return WasStarted("browser " + strPage); };
    };
    auto ini = [this](const char* pszSection, const char* pszKey) {
        return GetPrivateProfileString(pszSection, pszKey, "", m_data.File("Brexovant.ini"));
    };
    bool bQueued = false;
    RunRows({
        {"race type options of the move-up heat race", "its options dialog", setup, {"CSetupDlg", "RaceTypeMoveUpDlg"},
         nullptr, {{"CSetupDlg", options(eRaceTypeMoveUpHeatRace)}}},
        {"race type options of Crash & Burn", "its options dialog", setup, {"CSetupDlg", "CRaceTypeCrashAndBurnDlg"},
         nullptr, {{"CSetupDlg", options(eRaceTypeCrashAndBurn)}}},
        {"race type options of US Nationals", "its options dialog", setup, {"CSetupDlg", "CRaceTypeUSNationalsDlg"},
         nullptr, {{"CSetupDlg", options(eRaceTypeUSNationals)}}},
        {"Advanced", "the advanced setup", setup, {"CSetupDlg", "CAdvSetupDlg"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_ADVANCED)}}},
        {"Advanced: Help", "its help page in the browser", setup, {"CSetupDlg", "CAdvSetupDlg"},
         browsed(CAdvSetupDlgLogic::HelpPage()), {{"CSetupDlg", press(IDC_RS_ADVANCED)}, {"CAdvSetupDlg", press(IDC_ADV_HELP)}}},
        {"Advanced: find file", "the file dialog", setup, {"CSetupDlg", "CAdvSetupDlg", "QFileDialog"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_ADVANCED)}, {"CAdvSetupDlg", press(IDC_ADV_FINDFILE)}}},
        {"Track setup", "the track setup", setup, {"CSetupDlg", "CTrkSetupDlg"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_TRACKSETUP)}}},
        {"Track setup: Help", "its help page in the browser", setup, {"CSetupDlg", "CTrkSetupDlg"},
         browsed(strProgram + TRKSETUP_HELP_PAGE),
         {{"CSetupDlg", press(IDC_RS_TRACKSETUP)}, {"CTrkSetupDlg", press(IDC_TRK_HELP)}}},
        {"Program setup", "the program setup", setup, {"CSetupDlg", "CPgmSetupDlg"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_PROGRAMSETUP)}}},
        {"Program setup: pick a program", "the file dialog", setup, {"CSetupDlg", "CPgmSetupDlg", "QFileDialog"},
         nullptr, {{"CSetupDlg", press(IDC_RS_PROGRAMSETUP)}, {"CPgmSetupDlg", press(IDC_PGM_PROGRAM_PICK)}}},
        {"WEB setup", "the web publishing dialog", setup, {"CSetupDlg", "CWEBPublishDlg"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_WEBSETUP)}}},
        {"WEB setup: Help", "its help page in the browser", setup, {"CSetupDlg", "CWEBPublishDlg"},
         browsed(CWEBPublishDlgLogic::HelpPath()),
         {{"CSetupDlg", press(IDC_RS_WEBSETUP)}, {"CWEBPublishDlg", press(IDC_WEB_HELP)}}},
        {"WEB setup: FTP enable", "the uploads are switched off and that is stored", setup,
         {"CSetupDlg", "CWEBPublishDlg"}, [&] { return ini("ScoreBoard", "FTPEnable") == "0"; },
         {{"CSetupDlg", press(IDC_RS_WEBSETUP)}, {"CWEBPublishDlg", press(IDC_WEB_FTP_ENABLE)}}},
        {"WEB setup: FTP trace", "the transfer trace in the editor",
         [&] {
             WriteBytes(strData + "FTPTrace.txt", "220 ready\r\n");
             setup();
         },
         {"CSetupDlg", "CWEBPublishDlg"},
         [&] { return WasStarted("editor " + strData + "FTPTrace.txt"); },
         {{"CSetupDlg", press(IDC_RS_WEBSETUP)}, {"CWEBPublishDlg", press(IDC_WEB_FTP_TRACE_DISPLAY)}}},
        {"Load", "the race-setup file dialog", setup, {"CSetupDlg", "QFileDialog"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_LOAD)}}},
        {"Save", "the race-setup file dialog", setup, {"CSetupDlg", "QFileDialog"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_SAVE)}}},
        {"Remote setup (this copy serves a link)", "the race setup is queued for the linked copies",
         [&] {
             ASSERT_TRUE(CLinkServer::GetInstance()->Start(CLinkOutbox::GetInstance()->GetQueue(), "Club", "secret", 0));
             // The server runs once its thread listens; the setup offers the
             // button from then on.
             ASSERT_TRUE(WaitUntil([] { return CLinkServer::GetInstance()->IsRunning(); }, 30000, PumpEvents));
             setup();
             CLinkServer::GetInstance()->Stop();
         },
         {"CSetupDlg"}, [&] { return bQueued; },
         {{"CSetupDlg", [&](QWidget* p) {
               ClickOn(p, IDC_RS_REMOTESETUP);
               bQueued = !CLinkOutbox::GetInstance()->IsEmpty();
           }}}},
        {"Phone server, Start", "its window, and the server listens", setup,
         {"CSetupDlg", "CPersonalCommunicationServerDlg (modeless)"}, [&] { return ini("PgmSetup", "PersonalCommunicationServerActive") == "1"; },
         {{"CSetupDlg", [](QWidget* p) {
               ClickOn(p, IDC_RS_PHONESERVER);
               QWidget* pPhone = OpenWindowOf("CPersonalCommunicationServerDlg");
               ASSERT_NE(pPhone, nullptr);
               ClickOn(pPhone, IDC_PCS_STARTSTOP);
           }}}},
        {"Phone server, Stop", "the server stops", setup, {"CSetupDlg", "CPersonalCommunicationServerDlg (modeless)"},
         [&] { return ini("PgmSetup", "PersonalCommunicationServerActive") == "0"; },
         {{"CSetupDlg", [](QWidget* p) {
               ClickOn(p, IDC_RS_PHONESERVER);
               QWidget* pPhone = OpenWindowOf("CPersonalCommunicationServerDlg");
               ASSERT_NE(pPhone, nullptr);
               ClickOn(pPhone, IDC_PCS_STARTSTOP);
           }}}},
        {"Error report", "the description prompt", setup, {"CSetupDlg", "CRTE_Dlg"}, nullptr,
         {{"CSetupDlg", press(IDC_RS_ERRORREPORT)}}},
        {"Help", "the race setup's help page in the browser", setup, {"CSetupDlg"},
         browsed(strProgram + RACE_SETUP_HELP_PAGE), {{"CSetupDlg", press(IDC_RS_HELP)}}},
        {"Facebook", "the maker's page in the browser", setup, {"CSetupDlg"},
         [&] { return !Started().empty() && Started()[0].rfind("browser http", 0) == 0; },
         {{"CSetupDlg", press(IDC_RS_FACEBOOK)}}},
        {"class memory +", "the class is remembered", setup, {"CSetupDlg"}, [&] { return ini("Options", "RaceClass0") == "GT"; },
         {{"CSetupDlg", press(IDC_RS_CLASS_MPLUS)}}},
        {"class memory -", "the class is forgotten", setup, {"CSetupDlg"}, [&] { return ini("Options", "RaceClass0").empty(); },
         {{"CSetupDlg", press(IDC_RS_CLASS_MMINUS)}}},
        {"Cancel", "nothing is stored", setup, {"CSetupDlg"}, [&] { return ini("Options", "Event") == "Club night"; },
         {{"CSetupDlg", [](QWidget* p) {
               Item<QLineEdit>(p, IDC_RS_EVENT)->setText("Cup final");
               ClickOn(p, IDC_RS_CANCEL);
           }}}},
        {"OK", "the race setup is stored", setup, {"CSetupDlg"}, [&] { return ini("Options", "Event") == "Cup final"; },
         {{"CSetupDlg", [](QWidget* p) {
               Item<QLineEdit>(p, IDC_RS_EVENT)->setText("Cup final");
               ClickOn(p, IDC_RS_OK);
           }}}},
    });
}

// The bye round button of the qualification: the driver up next is skipped
// and the entry file says so (no time).
TEST_F(ProgramWiringTest, QualificationByeRoundSkipsTheDriverUpNext)
{
    WriteBytes(m_data.File("BrexovantEntry.ini"), Entries(3));
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Qualification\r\n");
    ASSERT_EQ(dlg.Engine().GetRaceType(), eRaceTypeQualifying);
    RunRows({
        {"Bye round / Next qual", "the driver up next is given no time, in the entry file",
         [&dlg] { ClickOn(&dlg, IDC_BYE_ROUND); }, {},
         [this] { return ReadBytes(m_data.File("BrexovantEntry.ini")).find("BestTime00") != std::string::npos &&
                         ReadBytes(m_data.File("BrexovantEntry.ini")).find("=99.999") != std::string::npos; }},
    });
}

// The diploma of a place in the qualification's result: the place asked for,
// then the diploma of the driver in that place in the browser.
TEST_F(ProgramWiringTest, ResultDiplomaOfAPlaceOpensInTheBrowser)
{
    WriteBytes(m_data.File("BrexovantEntry.ini"), Entries(3) + "QualResult000=4.512\r\n");
    CBrexovantDlg& dlg = Open("[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Qualification\r\n");
    ASSERT_EQ(dlg.Engine().GetRaceType(), eRaceTypeQualifying);
    const std::string strDiploma = dlg.Engine().GetDataPath() + "MultiMedia/TempDiploma.htm";
    RunRows({
        {"Result: Diploma", "the place asked for, then the diploma of the driver with a result in the browser",
         [&dlg] { ClickOn(&dlg, IDC_RESULT); }, {"CResultDlg", "CPromptDlg"},
         [&] { return WasStarted("browser " + strDiploma) && ReadBytes(strDiploma).find("Driver 1") != std::string::npos; },
         {{"CResultDlg", [](QWidget* p) { ClickOn(p, IDC_RESULT_DIPLOMA); }},
          {"CPromptDlg", AnswerPrompt("1")}}},
    });
}

}  // namespace ProgramWiringTests
