// The race setup dialog offscreen over a real engine: the race type list
// whose headings cannot be chosen, the restricted mode on the real controls,
// the Factory mode and Config buttons, the phone-server button, OK through
// the window, and a picture of the window.
#include "Dialogs/Setup/SetupDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "EngineTestBed.h"
#include "MainWindowFixture.h"
#include "Network/Link/LinkServer.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace SetupDlgTests {

namespace {

// Move-up, Crash & Burn and US Nationals have options dialogs of their own.
class CConfigFormat : public CRaceManagerBase
{
public:
    explicit CConfigFormat(int nType) : m_nType(nType) {}
    bool HasRaceConfigDialog() override
    {
        return m_nType == eRaceTypeMoveUpHeatRace || m_nType == eRaceTypeCrashAndBurn ||
               m_nType == eRaceTypeUSNationals;
    }
    int GetNumberOfRounds() override { return m_nType == eRaceTypeUSNationals ? 4 : 1; }

private:
    int m_nType;
};

class CPhoneOpeners : public CNullRaceSetupOpeners
{
public:
    bool RaisePhoneServerWindow() override
    {
        if (m_nCreated) ++m_nRaised;
        return m_nCreated > 0;
    }
    void CreatePhoneServerWindow() override { ++m_nCreated; }
    int m_nCreated = 0, m_nRaised = 0;
};

class CLayoutLogic : public CSetupDlgLogic
{
public:
    CLayoutLogic(CProgramSettings& live, bool bDebugLayout) : CSetupDlgLogic(live), m_bDebugLayout(bDebugLayout) {}

protected:
    bool IsDebugLayout() override { return m_bDebugLayout; }

private:
    bool m_bDebugLayout;
};

class SetupDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n[Options]\r\nRaceType=Named practice\r\n");
    }
    void TearDown() override
    {
        m_pDlg.reset();
        m_bed.DestroyEngine();
    }
    CSetupDlg& Open(bool bRaceRunning = false, bool bDebugLayout = true)
    {
        m_pDlg = std::make_unique<CSetupDlg>(*g_pSettings, &m_openers, nullptr,
                                             std::make_unique<CLayoutLogic>(*g_pSettings, bDebugLayout));
        m_pDlg->Logic().m_bRaceRunning = bRaceRunning;
        m_pDlg->OnInitDialog();
        m_pDlg->show();
        QApplication::processEvents();
        return *m_pDlg;
    }
    template <class T>
    T* Item(int nId)
    {
        return m_pDlg->Controls().ItemAs<T>(nId);
    }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int nType) { return new CConfigFormat(nType); }};
    CEngineTestBed m_bed{false};
    CPhoneOpeners m_openers;
    std::unique_ptr<CSetupDlg> m_pDlg;
};

}  // namespace

TEST_F(SetupDlgTest, HeadingsOfTheRaceTypeListCannotBeChosen)
{
    Open();
    auto* pType = Item<QComboBox>(IDC_RS_RACETYPE);
    ASSERT_NE(pType, nullptr);
    EXPECT_EQ(pType->currentText().toStdString(), CUtil::RaceTypeToText(eRaceTypeNamedPractice));
    const int nHeading = pType->currentIndex() + 1;  // "Qualifying"
    // The keys step over the heading.
    pType->setFocus();
    QTest::keyClick(pType, Qt::Key_Down);
    EXPECT_EQ(pType->currentText().toStdString(), CUtil::RaceTypeToText(eRaceTypeQualifying));
    QTest::keyClick(pType, Qt::Key_Up);
    EXPECT_EQ(pType->currentIndex(), nHeading - 1);
    // From the first format, Up finds no entry to choose.
    pType->setCurrentIndex(1);
    QTest::keyClick(pType, Qt::Key_Up);
    EXPECT_EQ(pType->currentIndex(), 1);
    // The mouse: a heading in the open list neither selects nor closes it as a choice.
    pType->showPopup();
    QApplication::processEvents();
    QAbstractItemView* pView = pType->view();
    const QRect rc = pView->visualRect(pView->model()->index(nHeading, 0));
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    QApplication::processEvents();
    EXPECT_EQ(pType->currentIndex(), 1);
    EXPECT_FALSE(pView->model()->flags(pView->model()->index(nHeading, 0)) & Qt::ItemIsEnabled);
    pType->hidePopup();
}

TEST_F(SetupDlgTest, ConfigFollowsTheChosenFormatAndFactoryModeTheLayout)
{
    Open();
    auto* pType = Item<QComboBox>(IDC_RS_RACETYPE);
    EXPECT_FALSE(Item<QWidget>(IDC_RS_FACTORY)->isHidden());
    for (int nType = 0; nType < eRaceTypeCount; ++nType) {
        const int nIndex = pType->findText(QString::fromStdString(CUtil::RaceTypeToText(nType)));
        if (nType == eRaceTypeTimeSeller) {
            EXPECT_EQ(nIndex, -1);  // not without the power mask
            continue;
        }
        ASSERT_GE(nIndex, 0) << nType;
        pType->setCurrentIndex(nIndex);
        emit pType->activated(nIndex);
        const bool bConfig = nType == eRaceTypeMoveUpHeatRace || nType == eRaceTypeCrashAndBurn ||
                             nType == eRaceTypeUSNationals;
        EXPECT_EQ(!Item<QWidget>(IDC_RS_CONFIG)->isHidden(), bConfig) << nType;
        EXPECT_EQ(Item<QLineEdit>(IDC_RS_MAXROUND)->text().toStdString(),
                  nType == eRaceTypeUSNationals ? "4" : "1");
    }
    Open(false, false);
    EXPECT_TRUE(Item<QWidget>(IDC_RS_FACTORY)->isHidden());
}

TEST_F(SetupDlgTest, RestrictedModeSetsTheRealControls)
{
    Open(true);
    for (const auto& [nId, nCode] : SetupDlgRestrictedStates()) {
        EXPECT_EQ(Item<QWidget>(nId)->isEnabled(), nCode == CONTROL_ENABLED) << nId;
        EXPECT_FALSE(Item<QWidget>(nId)->isHidden()) << nId;
    }
    // Both arrows of a spin control follow it.
    EXPECT_FALSE(Item<QWidget>(IDC_RS_ROUND_SPIN_DOWN)->isEnabled());
    EXPECT_TRUE(Item<QWidget>(IDC_RS_MINLAPTIME_SPIN_DOWN)->isEnabled());
    EXPECT_TRUE(Item<QWidget>(IDC_RS_DRIVEHOMETIME)->isEnabled());
}

TEST_F(SetupDlgTest, PhoneServerButtonMakesOneWindowAndThenRaisesIt)
{
    Open();
    auto* pButton = Item<QAbstractButton>(IDC_RS_PHONESERVER);
    QTest::mouseClick(pButton, Qt::LeftButton);
    QTest::mouseClick(pButton, Qt::LeftButton);
    EXPECT_EQ(m_openers.m_nCreated, 1);
    EXPECT_EQ(m_openers.m_nRaised, 1);
}

TEST_F(SetupDlgTest, SpinArrowsAndOkThroughTheWindow)
{
    CSetupDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle().toStdString(), RACE_SETUP_CAPTION);
    auto* pOk = Item<CColorButton>(IDC_RS_OK);
    EXPECT_EQ(pOk->FaceColor(), RGB(204, 255, 204));
    QTest::mouseClick(Item<QAbstractButton>(IDC_RS_HEAT_SPIN), Qt::LeftButton);
    QTest::mouseClick(Item<QAbstractButton>(IDC_RS_HEAT_SPIN), Qt::LeftButton);
    QTest::mouseClick(Item<QAbstractButton>(IDC_RS_HEAT_SPIN_DOWN), Qt::LeftButton);
    EXPECT_EQ(Item<QLineEdit>(IDC_RS_HEAT)->text(), "2");
    Item<QLineEdit>(IDC_RS_EVENT)->setText("Club night");
    // A picture of the window for the eye.
    const QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(strDir);
    EXPECT_TRUE(dlg.grab().save(strDir + "/race_setup_dlg.png"));
    QTest::mouseClick(pOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_pSettings->Heat.Get(), 2);
    EXPECT_EQ(g_pSettings->Event.Get(), "Club night");
    EXPECT_EQ(g_pSettings->RaceType.Get(), "Named practice");
}

// Tab goes round the dialog with one stop for each spin field: its arrows
// take no focus (the mouse still steps them), so the stint time is reached
// without passing eight arrows on the way.
TEST_F(SetupDlgTest, EverySpinFieldIsOneTabStop)
{
    CSetupDlg& dlg = Open();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // From where the dialog opens, as the director meets it.
    QWidget* pFirst = QApplication::focusWidget();
    ASSERT_NE(pFirst, nullptr);
    std::vector<int> visited;
    int nTabsToStintTime = -1;
    for (int nTabs = 1; nTabs < 100; ++nTabs) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        if (pFocus == pFirst) break;
        visited.push_back(pFocus->property("bxId").toInt());
        if (pFocus == Item<QWidget>(IDC_RS_STINTTIME) && nTabsToStintTime < 0) nTabsToStintTime = nTabs;
    }
    const std::pair<int, int> spins[] = {{IDC_RS_ROUND, IDC_RS_ROUND_SPIN},
                                         {IDC_RS_MAXROUND, IDC_RS_MAXROUND_SPIN},
                                         {IDC_RS_HEAT, IDC_RS_HEAT_SPIN},
                                         {IDC_RS_STINT, IDC_RS_STINT_SPIN},
                                         {IDC_RS_MINLAPTIME, IDC_RS_MINLAPTIME_SPIN}};
    for (const auto& [nEdit, nUp] : spins) {
        SCOPED_TRACE(nEdit);
        EXPECT_EQ(std::count(visited.begin(), visited.end(), nEdit), 1) << "the field is a Tab stop";
        EXPECT_EQ(std::count(visited.begin(), visited.end(), nUp), 0) << "its up arrow is none";
        EXPECT_EQ(std::count(visited.begin(), visited.end(), nUp + 1), 0) << "its down arrow is none";
        EXPECT_EQ(Item<QWidget>(nUp)->focusPolicy(), Qt::NoFocus);
    }
    // Class and its two memory buttons, result set and its two, event,
    // round, max round, heat, stint: the stint time is next (20 Tabs when
    // each arrow was a stop).
    EXPECT_EQ(nTabsToStintTime, 12);
}

// ---- a race setup received from a linked copy, through the main window

namespace {

// The main window over the program's own formats.
class RemoteSetupTest : public CMainWindowFixture
{
protected:
    RemoteSetupTest() : CMainWindowFixture(nullptr) {}
    void SetUp() override
    {
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[Options]\r\nRaceType=Free practice\r\nRaceClass=GT\r\nEvent=Spring\r\n");
        // This copy runs the link server: a setup from a linked copy is
        // obeyed in track rotation (the coordination mode out of the box).
        CLinkServer* pServer = CLinkServer::GetInstance();
        pServer->SetBindAddress("127.0.0.1");
        ASSERT_TRUE(pServer->Start(CLinkOutbox::GetInstance()->GetQueue(), "Club", "pw", 0));
        WaitUntil([&] { return pServer->IsRunning(); }, 5000, PumpEvents);
        ASSERT_TRUE(pServer->IsRunning());
    }
    // A setup text from connection 1, then one scoreboard tick.
    void Receive(const std::string& strText)
    {
        std::vector<std::uint8_t> bytes = EncodeRemoteCommand(eREMOTE_COMMAND_RACE_SETUP_DATA, strText);
        bytes[4] = 1;  // the arrival connection
        ASSERT_TRUE(CLinkOutbox::GetInstance()->PostMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        m_pDlg->Engine().m_pScoreboard->ScoreboardTimerTick();
    }
};

const char* const kHeatRaceSetup = "[Options]\r\nRaceType=Heat race\r\nRaceClass=F1\r\nEvent=Remote cup\r\nHeat=2\r\n";

}  // namespace

TEST_F(RemoteSetupTest, TheTickAppliesAReceivedSetupAndTheMainWindowFollows)
{
    Receive(kHeatRaceSetup);
    EXPECT_FALSE(m_pDlg->IsRaceSetupOpen());
    EXPECT_EQ(g_pSettings->RaceType.Get(), "Heat race");
    EXPECT_EQ(g_pSettings->Event.Get(), "Remote cup");
    // Change impact 1: the engine runs the new format, the class field
    // shows the class and the whole race is reset (heat 1 again).
    EXPECT_EQ(m_pDlg->Engine().GetRaceType(), eRaceTypeHeatRace);
    EXPECT_EQ(m_pDlg->GetText(IDC_CLASS), "F1");
    EXPECT_EQ(g_pSettings->Heat.Get(), 1);
}

TEST_F(RemoteSetupTest, AReceivedSetupIsDroppedDuringARaceOrWhileTheDialogIsOpen)
{
    g_pSettings->RaceInProgress.Set(true);
    Receive(kHeatRaceSetup);
    EXPECT_EQ(g_pSettings->Event.Get(), "Spring");
    g_pSettings->RaceInProgress.Set(false);
    // The local race setup dialog is open: the text is dropped, the dialog stays.
    bool bSeen = false;
    QTimer::singleShot(50, [&] {
        auto* pSetup = qobject_cast<CSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pSetup, nullptr);
        bSeen = m_pDlg->IsRaceSetupOpen();
        Receive(kHeatRaceSetup);
        EXPECT_EQ(g_pSettings->Event.Get(), "Spring");
        pSetup->reject();
    });
    QTest::mouseClick(qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_RACE_SETUP)), Qt::LeftButton);
    EXPECT_TRUE(bSeen);
    EXPECT_FALSE(m_pDlg->IsRaceSetupOpen());
    EXPECT_EQ(g_pSettings->Event.Get(), "Spring");
}

TEST_F(RemoteSetupTest, AReceivedChallengeSetupAsksOnTheReceivingCopyAndStaysOpen)
{
    // The receiving operator answers the question with Cancel: the dialog
    // stays open with the received values until the operator closes it.
    m_prompt.QueueAnswer(IDCANCEL);
    bool bOpen = false;
    std::string strEventShown;
    QTimer::singleShot(50, [&] {
        auto* pSetup = qobject_cast<CSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pSetup, nullptr);
        bOpen = m_pDlg->IsRaceSetupOpen();
        strEventShown = pSetup->Controls().ItemAs<QLineEdit>(IDC_RS_EVENT)->text().toStdString();
        pSetup->reject();
    });
    Receive("[Options]\r\nRaceType=Heat race\r\nRaceClass=F1\r\nEvent=Remote cup\r\nHeat=2\r\nChallengeMode=1\r\n");
    EXPECT_TRUE(bOpen);
    EXPECT_EQ(strEventShown, "Remote cup");
    ASSERT_EQ(m_prompt.Count(), 1u);
    const std::string strQuestion = m_prompt.Calls()[0].strText;
    EXPECT_EQ(strQuestion.rfind(CDictionary::GetInstance()->Get(498), 0), 0u);
    EXPECT_NE(strQuestion.find(CDictionary::GetInstance()->Get(500)), std::string::npos);
    EXPECT_EQ(g_pSettings->Event.Get(), "Spring");
    EXPECT_EQ(g_pSettings->RaceType.Get(), "Free practice");
    EXPECT_FALSE(m_pDlg->IsRaceSetupOpen());
}

}  // namespace SetupDlgTests
