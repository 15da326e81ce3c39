// The main window with its 50 ms tick on the offscreen platform: Start on
// the simulator, simulated passings, and the lane fields as they show them.
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "LinkFakes.h"
#include "MainWindowFixture.h"
#include "Platform/Devices/HotKeyService.h"
#include "Platform/Devices/HotKeyTable.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace MainTickWindowTests {

namespace {
// A track call that records its callers and tells the window it changed.
class CRecordingTrackCall : public ITrackCallControl
{
public:
    void TrackCallStart(int nSource) override { Change(true, nSource); }
    void TrackCallEnd(int nSource) override { Change(false, nSource); }
    bool IsActive() override { return bActive; }
    void AddPendingLanes(uint8_t) override {}
    void Change(bool bOn, int nSource)
    {
        bActive = bOn;
        sources.push_back(bOn ? nSource : -nSource - 10);
        if (g_pEngine) g_pEngine->bTrackCallChanged = 1;
    }
    bool bActive = false;
    std::vector<int> sources;
};

// The main window over the base behaviour: Start races on a clock that runs out.
class MainTickWindowTest : public CMainWindowFixture
{
protected:
    void SetUp() override
    {
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nMinLapTime=0.05\r\n"
             "StintTime=600\r\n");
    }
    std::string Field(int nId) { return m_pDlg->GetText(nId); }

    CRecordingTrackCall m_trackCall;
    CScopedService<CTrackCallControlSeam> m_trackCallControlInstalled{&m_trackCall};
};
}  // namespace

TEST_F(MainTickWindowTest, SimulatedLapsAppearInTheLaneFields)
{
    CEngine& engine = m_pDlg->Engine();
    ASSERT_TRUE(engine.bSimulation);
    auto* pStart = qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_START));
    ASSERT_NE(pStart, nullptr);
    pStart->click();
    ASSERT_EQ(engine.GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerRacing);
    EXPECT_EQ(Field(MainLaneIds(0).nLapTime), "---");
    // The clock field follows the race clock on the tick.
    ASSERT_TRUE(WaitUntil([&] { return !Field(IDC_RACE_CLOCK).empty(); }, 10000, PumpEvents));

    const structMainLaneIds& lane1 = MainLaneIds(0);
    const structMainLaneIds& lane3 = MainLaneIds(2);
    CChronzet::GetInstance()->SimulateLaneNow(0);
    // Both counters roll to the new count, each on its own animation.
    ASSERT_TRUE(
        WaitUntil([&] { return Field(lane1.nLaps) == "  1" && Field(lane1.nTotal) == "  1"; }, 10000, PumpEvents))
        << Field(lane1.nLaps) << " / " << Field(lane1.nTotal);
    const double dFirst = engine.GetLane(0).dLastLap;
    EXPECT_GT(dFirst, 0.0);
    EXPECT_EQ(Field(lane1.nLapTime).substr(0, 4), CUtil::FormatLapTime(dFirst).substr(0, 4));

    QElapsedTimer pause;
    pause.start();
    WaitUntil([&] { return pause.elapsed() > 300; }, 3000, PumpEvents);
    CChronzet::GetInstance()->SimulateLaneNow(0);
    CChronzet::GetInstance()->SimulateLaneNow(2);
    ASSERT_TRUE(
        WaitUntil([&] { return Field(lane1.nLaps) == "  2" && Field(lane3.nLaps) == "  1"; }, 10000, PumpEvents));
    const double dSecond = engine.GetLane(0).dLastLap;
    EXPECT_GT(dSecond, 0.25);
    EXPECT_EQ(Field(lane1.nLapTime), CUtil::FormatLapTime(dSecond));
    EXPECT_EQ(Field(lane1.nBest).substr(0, 5), CUtil::FormatLapTime(engine.GetLane(0).dBestLap));
    EXPECT_EQ(Field(MainLaneIds(1).nLaps), "");

    // Reset (everything, until the reset dialog exists): power off, fields emptied.
    auto* pReset = qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_RESET));
    ASSERT_NE(pReset, nullptr);
    pReset->click();
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerOff);
    EXPECT_EQ(Field(lane1.nLaps), "");
    EXPECT_EQ(Field(lane1.nLapTime), "");
    EXPECT_EQ(m_prompt.Count(), 0u);
}

// On the simulator the lane buttons show the lane power in their face: on
// after Start, off after Reset, which also gives Race History its rest colour.
TEST_F(MainTickWindowTest, SimulationButtonsShowTheLanePower)
{
    auto* pLane1 = m_pDlg->Controls().ItemAs<CColorButton>(MainLaneIds(0).nSimulation);
    auto* pLane4 = m_pDlg->Controls().ItemAs<CColorButton>(MainLaneIds(3).nSimulation);
    auto* pHistory = m_pDlg->Controls().ItemAs<CColorButton>(IDC_RACE_HISTORY);
    ASSERT_TRUE(pLane1 && pLane4 && pHistory);
    ASSERT_TRUE(m_pDlg->Engine().bSimulation);
    qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_START))->click();
    ASSERT_TRUE(WaitUntil([&] { return pLane1->FaceColor() == 0x99FFCCu; }, 10000, PumpEvents))
        << std::hex << pLane1->FaceColor();
    EXPECT_EQ(pLane4->FaceColor(), 0x99FFCCu);

    // A published result turns Race History green; Reset takes it back.
    m_pDlg->SetBkColor(IDC_RACE_HISTORY, 0x99FFCC);
    EXPECT_EQ(pHistory->FaceColor(), 0x99FFCCu);
    qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_RESET))->click();
    EXPECT_EQ(pHistory->FaceColor(), 0xC8C8C8u);
    ASSERT_TRUE(WaitUntil([&] { return pLane1->FaceColor() == 0xC1B6FFu; }, 10000, PumpEvents))
        << std::hex << pLane1->FaceColor();
    EXPECT_EQ(pLane4->FaceColor(), 0xC1B6FFu);
}

// Enter presses the default button Pause: a track call from the pause
// button, shown as the yellow flag on the next tick; Enter again ends it.
TEST_F(MainTickWindowTest, EnterTogglesTheTrackCall)
{
    m_pDlg->activateWindow();
    QTest::keyClick(m_pDlg.get(), Qt::Key_Return);
    ASSERT_EQ(m_trackCall.sources, (std::vector<int>{3}));
    ASSERT_TRUE(WaitUntil([&] { return Field(IDC_EVENT_TITLE) == "YELLOW FLAG"; }, 10000, PumpEvents))
        << Field(IDC_EVENT_TITLE);
    EXPECT_EQ(Field(IDC_PAUSE), "***** Resume *****");
    QTest::keyClick(m_pDlg.get(), Qt::Key_Return);
    EXPECT_EQ(m_trackCall.sources, (std::vector<int>{3, -13}));
    ASSERT_TRUE(WaitUntil([&] { return Field(IDC_PAUSE) == "Pause"; }, 10000, PumpEvents));
    EXPECT_EQ(Field(IDC_EVENT_TITLE), m_pDlg->Engine().GetEventTitle());
}

// The window's scoreboard drains the link message queue on the window's tick:
// this copy's rows reach it, and a start from the server of a race over
// virtual lanes presses this window's Start.
TEST_F(MainTickWindowTest, ScoreboardTickRunsInTheWindow)
{
    CEngine& engine = m_pDlg->Engine();
    CScoreBoardDlgLogic* pBoard = CScoreBoardDlgLogic::GetInstance();
    ASSERT_NE(pBoard, nullptr);
    EXPECT_EQ(engine.m_pScoreboard, pBoard);

    structScoreboardRecord record;
    record.strDriver = "Anna";
    record.nLane = 2;
    ASSERT_TRUE(CLinkOutbox::GetInstance()->PostScoreboardRecord(record));
    ASSERT_TRUE(WaitUntil([&] { return pBoard->GetRowCount() == 1; }, 10000, PumpEvents));
    EXPECT_EQ(pBoard->GetCell(0, eSBColDriver), "Anna");

    const int nStateBefore = engine.GetRaceState();
    CLinkFakesFixture link;
    link.m_runtime.bClient = true;
    link.m_settings.nCoordinationMode = eCOORDINATION_VIRTUAL_LANES;
    std::vector<std::uint8_t> start = EncodeRemoteCommand(eREMOTE_COMMAND_START, std::string());
    structLinkMessage::SetOrigin(start.data(), start.size(), 5);
    ASSERT_TRUE(CLinkOutbox::GetInstance()->PostMessage(start.data(), static_cast<std::uint32_t>(start.size())));
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRaceState() != nStateBefore; }, 10000, PumpEvents)) << nStateBefore;
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
}

// The hot keys belong to the main window while it is active: Space goes to
// the keyboard track call, not to the focused button; in another window of
// the program the keys reach that window; minimised, the keys are released.
TEST_F(MainTickWindowTest, HotKeysWhileTheWindowIsActive)
{
    m_pDlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
    // The first press counts only once the keyboard's repeat time has passed.
    QTest::qWait(700);
    auto* pWarmUp = qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_WARMUP));
    ASSERT_NE(pWarmUp, nullptr);
    pWarmUp->setFocus();
    const std::string strWarmUp = Field(IDC_WARMUP);
    QTest::keyClick(pWarmUp, Qt::Key_Space);
    EXPECT_EQ(m_trackCall.sources, (std::vector<int>{1}));
    EXPECT_EQ(Field(IDC_WARMUP), strWarmUp);
    // F1 while no race runs: the corrections are refused.
    const size_t nBoxes = m_prompt.Count();
    QTest::keyClick(pWarmUp, Qt::Key_F1);
    ASSERT_EQ(m_prompt.Count(), nBoxes + 1);
    EXPECT_EQ(m_prompt.Calls().back().strText, CDictionary::GetInstance()->Get(81));

    // Another window of the program: the key is its own.
    QDialog other;
    QLineEdit* pEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    pEdit->setFocus();
    QTest::keyClick(pEdit, Qt::Key_S);
    QTest::keyClick(pEdit, Qt::Key_Space);
    EXPECT_EQ(pEdit->text(), "s ");
    EXPECT_EQ(m_trackCall.sources, (std::vector<int>{1}));
    other.hide();

    // Minimised: every key but Alt+F1 to F8 is released.
    m_pDlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
    auto& keys = dynamic_cast<CHotKeyTable&>(HotKeyService());
    EXPECT_EQ(keys.Find(0, HOTKEY_SPACE), 100);
    m_pDlg->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(keys.Find(0, HOTKEY_SPACE), 0);
    EXPECT_EQ(keys.Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 0);
    EXPECT_EQ(keys.Find(HOTKEY_MOD_ALT, HOTKEY_F1 + 7), 39);
}

namespace {
// The main window with the dialogs of the program's race commands: the base
// format's race on a clock of two seconds, and the time seller.
class ModalCommandWindowTest : public CMainWindowFixture
{
protected:
    ModalCommandWindowTest()
        : CMainWindowFixture(
              [](int nType) { return nType == eRaceTypeTimeSeller ? MakeRaceFormat(nType) : new CRaceManagerBase(); })
    {
    }
    void SetUp() override
    {
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nMinLapTime=0.05\r\n"
             "StintTime=2\r\n",
             &m_services);
    }
    std::string Field(int nId) { return m_pDlg->GetText(nId); }
    static QAbstractButton* Button(QWidget* pWindow, int nId)
    {
        for (auto* p : pWindow->findChildren<QAbstractButton*>())
            if (p->property("bxId").toInt() == nId) return p;
        return nullptr;
    }
    // Clicks the main window's button and hands the modal window it opens
    // to fnInside; a window fnInside leaves open is cancelled.
    void WhileModal(int nButton, const std::function<void(QDialog&)>& fnInside)
    {
        bool bSeen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!pDialog || bSeen) return;
            bSeen = true;
            watch.stop();
            fnInside(*pDialog);
            if (pDialog->isVisible()) pDialog->reject();
        });
        watch.start(10);
        QAbstractButton* pButton = Button(m_pDlg.get(), nButton);
        ASSERT_TRUE(pButton && pButton->isEnabled());
        pButton->click();
        EXPECT_TRUE(bSeen);
    }

    CQtMainDlgServices m_services;
};
}  // namespace

// While the reset dialog stands the race waits for the director's answer:
// the clock runs out and its thread switches the power off, but the race
// state stays and a passing meanwhile is not shown. Declining the reset
// lets the tick take up both: the passing counts, the stint runs out.
TEST_F(ModalCommandWindowTest, TheResetDialogHoldsTheTickUntilItCloses)
{
    CEngine& engine = m_pDlg->Engine();
    const structMainLaneIds& lane1 = MainLaneIds(0);
    Button(m_pDlg.get(), IDC_START)->click();
    ASSERT_EQ(engine.GetRaceState(), eRaceStateRacing);
    WhileModal(IDC_RESET, [&](QDialog& dlg) {
        EXPECT_STREQ(dlg.metaObject()->className(), "CResetDlg");
        CChronzet::GetInstance()->SimulateLaneNow(0);
        ASSERT_TRUE(WaitUntil([] { return CWatch::GetInstance()->IsExpired(); }, 10000, PumpEvents));
        EXPECT_TRUE(WaitUntil([] { return CPowerRelay::GetInstance()->GetState() == ePowerOff; }, 10000, PumpEvents));
        // Several periods of the tick go by.
        QTest::qWait(300);
        EXPECT_EQ(engine.GetRaceState(), eRaceStateRacing);
        EXPECT_EQ(Field(lane1.nLaps), "");
    });
    EXPECT_TRUE(WaitUntil([&] { return Field(lane1.nLaps) == "  1"; }, 10000, PumpEvents)) << Field(lane1.nLaps);
    EXPECT_TRUE(WaitUntil([&] { return engine.GetRaceState() != eRaceStateRacing; }, 10000, PumpEvents));
    EXPECT_EQ(engine.GetLane(0).dStintLaps, 1.0);
}

// The time seller's sale holds the tick as well: a customer's passing while
// the director sells more time shows when the sale closes, not before, and
// the remaining time stands still on the screen meanwhile.
TEST_F(ModalCommandWindowTest, TheTimeSellersSaleHoldsTheTickUntilItCloses)
{
    CEngine& engine = m_pDlg->Engine();
    const structMainLaneIds& lane1 = MainLaneIds(0);
    engine.SetRaceType(eRaceTypeTimeSeller);
    m_pDlg->Logic().SetupMainDisplay();
    // Five minutes for lane 1.
    WhileModal(IDC_START, [&](QDialog& dlg) {
        EXPECT_STREQ(dlg.metaObject()->className(), "CTimeSellerDlg");
        for (int nId : {1257, 1226, 1}) {
            QAbstractButton* p = Button(&dlg, nId);
            ASSERT_NE(p, nullptr) << nId;
            p->click();
        }
    });
    ASSERT_TRUE(engine.GetLane(0).bCounting);
    // The clock runs (on a busy machine the display may pass a second by).
    ASSERT_TRUE(
        WaitUntil([&] { return !Field(lane1.nTotal).empty() && Field(lane1.nTotal) <= "04:59"; }, 10000, PumpEvents))
        << Field(lane1.nTotal);
    std::string strHeld;
    WhileModal(IDC_START, [&](QDialog& dlg) {
        EXPECT_STREQ(dlg.metaObject()->className(), "CTimeSellerDlg");
        strHeld = Field(lane1.nTotal);
        CChronzet::GetInstance()->SimulateLaneNow(0);
        QTest::qWait(1500);
        EXPECT_EQ(Field(lane1.nLaps), "");
        EXPECT_EQ(Field(lane1.nTotal), strHeld);
    });
    EXPECT_TRUE(WaitUntil([&] { return Field(lane1.nLaps) == "  1"; }, 10000, PumpEvents)) << Field(lane1.nLaps);
    EXPECT_TRUE(WaitUntil([&] { return Field(lane1.nTotal) < strHeld; }, 10000, PumpEvents)) << Field(lane1.nTotal);
}

}  // namespace MainTickWindowTests
