// The lap-correction, zone-correction, reset and factory dialogs offscreen:
// each opens; a click on a lane's add field counts that lane up through the
// main window, whose hot keys stay on while the dialog is active; the reset
// dialog ends with the stored result and stays open when the checkpoint
// chooser is cancelled. Pictures of each dialog go to the artifacts.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/RaceDay/CheckPointDlg.h"
#include "Dialogs/RaceDay/CorrectionDlg.h"
#include "Dialogs/RaceDay/FactoryDlg.h"
#include "Dialogs/RaceDay/ResetDlg.h"
#include "Dialogs/RaceDay/ZoneCorrectionDlg.h"
#include "Dialogs/Setup/QtRaceSetupOpeners.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "EngineTestBed.h"
#include "Include/LargeField.h"
#include "MainWindowFixture.h"
#include "Platform/Devices/HotKeyService.h"
#include "Platform/Devices/HotKeyTable.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace ServiceDlgsTests {

namespace {
// Looks up text number n in the program's dictionary, so the expectations follow whichever
// language is loaded rather than fixed strings.
std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

// Saves a snapshot of the window to the artifacts file of that name; a failed save fails the test
// but does not stop it.
void Picture(QWidget* pWindow, const char* pszName) { EXPECT_TRUE(pWindow->grab().save(ArtifactFile(pszName))); }

// Fetches the control with resource id nId from a template dialog, cast to the widget type the
// caller expects.
template <class T>
T* Item(CTemplateDlg* pDlg, int nId)
{
    return pDlg->Controls().ItemAs<T>(nId);
}

// The main window over the program's own formats.
class LapCorrectionWindow : public CMainWindowFixture
{
protected:
    LapCorrectionWindow() : CMainWindowFixture(nullptr) {}
    void SetUp() override
    {
        // Four lanes and no lap-timer port; the visible lane fields and the hot-key check below
        // depend on exactly four lanes.
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nStintTime=600\r\n");
    }
};

class ServiceDlgs : public testing::Test
{
protected:
    // Each test gets a fresh engine, destroyed again in TearDown, so no engine state carries from
    // one test to the next.
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngineTestBed m_bed{false};
};
}  // namespace

TEST_F(LapCorrectionWindow, AddFieldCountsTheLaneAndHotKeysStay)
{
    CEngine& engine = m_pDlg->Engine();
    // Free practice runs on the simulator from the start (its laps may come
    // in between, so counts are compared).
    ASSERT_EQ(engine.GetRaceState(), eRaceStateFreePractice);
    auto& keys = dynamic_cast<CHotKeyTable&>(HotKeyService());
    bool bChecked = false;
    // The callback runs once the correction dialog shows as a modal window; OnButtonCorrection
    // below blocks in that modal loop until the OK click at the end, and bChecked proves the
    // callback really ran.
    WhenModalShows<CCorrectionDlg>([&](CCorrectionDlg* pDlg) {
        // Key clicks go to the active window, so the dialog must be active before Shift+F1 is sent
        // to it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(pDlg));
        QApplication::processEvents();
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Txt(484));
        // Four lanes: fields for lanes 1 to 4 only.
        EXPECT_TRUE(Item<CLargeField>(pDlg, IDC_CORRECTION_PLUS1 + 3)->isVisible());
        EXPECT_FALSE(Item<CLargeField>(pDlg, IDC_CORRECTION_PLUS1 + 4)->isVisible());
        // Free practice: no stop-and-go.
        EXPECT_FALSE(Item<CLargeField>(pDlg, IDC_CORRECTION_SNG1)->isVisible());
        Picture(pDlg, "LapCorrection.png");

        // Both stint counts are read just before the click, so a simulator lap that came in
        // earlier does not upset the +1 comparisons.
        const double dLane2 = engine.GetLane(1).dStintLaps;
        const double dLane1 = engine.GetLane(0).dStintLaps;
        // The prompt count before the click: the add field must count the lane without asking,
        // while the hot key below must ask exactly once.
        const size_t nBoxes = m_prompt.Count();
        QTest::mouseClick(Item<CLargeField>(pDlg, IDC_CORRECTION_PLUS1 + 1), Qt::LeftButton);
        EXPECT_EQ(engine.GetLane(1).dStintLaps, dLane2 + 1);
        // The main window's laps field for the second lane (index 1) must show the new count
        // formatted the way the main window formats it.
        EXPECT_EQ(m_pDlg->GetText(MainLaneIds(1).nLaps), CUtil::FormatLaps(dLane2 + 1, false));
        EXPECT_EQ(engine.GetLane(0).dStintLaps, dLane1);
        EXPECT_EQ(m_prompt.Count(), nBoxes);
        // The main window's hot keys work in the dialog: Shift+F1, asked, counts lane 1.
        EXPECT_EQ(keys.Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
        // The queued yes answers the question Shift+F1 raises; the count for the first lane is
        // checked only after that answer.
        m_prompt.QueueAnswer(IDYES);
        QTest::keyClick(pDlg, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(m_prompt.Count(), nBoxes + 1);
        EXPECT_EQ(engine.GetLane(0).dStintLaps, dLane1 + 1);
        bChecked = true;
        // Ends the dialog's modal loop so OnButtonCorrection returns.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
    });
    m_pDlg->OnButtonCorrection();
    EXPECT_TRUE(bChecked);
}

TEST_F(ServiceDlgs, ZoneCorrectionRefusesAZoneOutsideTheTrack)
{
    // Sixteen sections, so the zone 16 entered below is refused while 15 is accepted.
    g_pSettings->TrackSections.Set(16);
    CZoneCorrectionDlg dlg;
    // A distance is laps and zone: "12.05" is lap 12, zone 5, which the dialog splits into the two
    // fields checked below; index 1 is left unset and its laps field is hidden.
    dlg.Logic().SetLane(0, "Ann", "12.05");
    dlg.Logic().SetLane(2, "Bob", "7.10");
    bool bChecked = false;
    WhenModalShows<CZoneCorrectionDlg>([&](CZoneCorrectionDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Zone correction");
        EXPECT_EQ(pDlg->GetDlgItemText(ZONE_LAPS_IDS[0]), "12");
        EXPECT_EQ(pDlg->GetDlgItemText(ZONE_ZONES_IDS[0]), "5");
        EXPECT_FALSE(pDlg->GetDlgItem(ZONE_LAPS_IDS[1])->isVisible());
        Picture(pDlg, "ZoneCorrection.png");
        auto* pZones = Item<QLineEdit>(pDlg, ZONE_ZONES_IDS[2]);
        // Entered on the third lane (index 2).
        pZones->setText("16");
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
        // The refused OK keeps the dialog open and shows one message: the dictionary text, then
        // the lane number and the refused zone, "3 -> 16".
        EXPECT_TRUE(pDlg->isVisible());
        EXPECT_EQ(m_bed.m_prompt.Calls().back().strText, Txt(762) + "3 -> 16");
        pZones->setText("15");
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(dlg.Logic().GetDistance(0), "12.05");
    // The third lane kept its 7 laps and took the new zone 15, so "7.10" became "7.15"; the first
    // lane is unchanged.
    EXPECT_EQ(dlg.Logic().GetDistance(2), "7.15");
}

TEST_F(ServiceDlgs, ResetDialogEndsWithTheStoredResult)
{
    // Each button id with the result the dialog must end with; id 0 stands for pressing Escape
    // instead of clicking a button.
    struct Case { int nId, nResult; };
    for (const Case& c : {Case{IDC_RESET_NONE, 0}, Case{IDC_RESET_ALL, 1}, Case{IDC_RESET_HEAT, 2},
                          Case{IDC_RESET_STINT, 4}, Case{0, 0}}) {
        SCOPED_TRACE(c.nId);
        CResetDlg dlg;
        // Both allowed so that every button in the cases is enabled.
        dlg.Logic().m_bHeatResetAllowed = dlg.Logic().m_bStintResetAllowed = true;
        WhenModalShows<CResetDlg>([&](CResetDlg* pDlg) {
            if (c.nId == 0) QTest::keyClick(pDlg, Qt::Key_Escape);
            else QTest::mouseClick(Item<QAbstractButton>(pDlg, c.nId), Qt::LeftButton);
        });
        // The value RunModal returns and the stored GetResult must agree for every way out.
        EXPECT_EQ(dlg.RunModal(), c.nResult);
        EXPECT_EQ(dlg.GetResult(), c.nResult);
    }
}

TEST_F(ServiceDlgs, ResetDialogThroughTheWindowsServices)
{
    // The reset dialog is opened through the main window's services, which here offer neither heat
    // nor stint reset.
    CQtMainDlgServices services;
    bool bChecked = false;
    WhenModalShows<CResetDlg>([&](CResetDlg* pDlg) {
        // Neither heat nor stint offered: only three buttons work.
        EXPECT_FALSE(Item<QAbstractButton>(pDlg, IDC_RESET_HEAT)->isEnabled());
        EXPECT_FALSE(Item<QAbstractButton>(pDlg, IDC_RESET_STINT)->isEnabled());
        for (int nId : {IDC_RESET_NONE, IDC_RESET_ALL, IDC_RESET_CHECKPOINT})
            EXPECT_TRUE(Item<QAbstractButton>(pDlg, nId)->isEnabled()) << nId;
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDC_RESET_ALL)->text().toStdString(), Txt(710));
        Picture(pDlg, "Reset.png");
        // The checkpoint chooser cancelled: the reset dialog stays.
        WhenModalShows<CCheckPointDlg>([&](CCheckPointDlg* pChooser) {
            QTest::mouseClick(Item<QAbstractButton>(pChooser, IDCANCEL), Qt::LeftButton);
            // Posted with a zero timer so the checks run after the chooser's modal loop has
            // returned and the reset dialog handles events again; pDlg is captured by value
            // because the outer callback has returned by then.
            QTimer::singleShot(0, [&, pDlg] {
                EXPECT_TRUE(pDlg->isVisible());
                EXPECT_EQ(pDlg->GetResult(), 0);
                bChecked = true;
                QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_RESET_ALL), Qt::LeftButton);
            });
        });
        // This click opens the chooser modally and so triggers the nested callback, which
        // therefore has to be registered before it.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_RESET_CHECKPOINT), Qt::LeftButton);
    });
    int nSlot = -1;
    // The result 1 comes from the All click made after the chooser was cancelled; nSlot, which
    // starts at -1, must come back as 0.
    EXPECT_EQ(services.RunResetDialog(1, nSlot), 1);
    EXPECT_EQ(nSlot, 0);
    EXPECT_TRUE(bChecked);
}

TEST_F(ServiceDlgs, FactoryDialogOpensWithTheLanguage)
{
    // The race setup's Factory button opens it through the program's openers.
    CQtRaceSetupOpeners openers;
    bool bChecked = false;
    WhenModalShows<CFactoryDlg>([&](CFactoryDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Factory dialog");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_FACTORY_LANGUAGE), g_pSettings->Language.Get());
        Picture(pDlg, "Factory.png");
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_FACTORY_UNIT_TEST), Qt::LeftButton);
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        // rfind from position 0 matches only at the front, so this checks that the message starts
        // with the unit-test result, whatever follows.
        EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText.rfind("Result of Unit test: Test OK", 0), 0u);
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
    });
    // Blocks until the OK click in the callback ends the dialog.
    openers.RunFactoryDialog(nullptr);
    EXPECT_TRUE(bChecked);
}

}  // namespace ServiceDlgsTests
