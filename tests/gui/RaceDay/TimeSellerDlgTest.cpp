// The time-seller and track-test windows on the offscreen platform: Start in
// the time seller opens the sale over the main window, the All-lanes box ticks
// the lanes and clears itself, an unreadable time keeps the window open, OK
// sells; the track test's lane fields switch the power when clicked, the
// arrows step the minimum lap time and OK refuses what is out of range.
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/RaceDay/TimeSellerDlg.h"
#include "Dialogs/RaceDay/TrackTestDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Include/LargeField.h"
#include "RelayFakes.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace TimeSellerDlgTests {

namespace {
// Dictionary text by number, so the checks follow the loaded language.
std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

class TimeSellerWindows : public testing::Test
{
protected:
    // Four lanes, no lap-timer port and individual power relay; the main window is given the
    // services object, which is why TearDown destroys the window before the services.
    void SetUp() override
    {
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n"
                                                 "IndividualPowerRelay=1\r\n");
        m_pServices = std::make_unique<CQtMainDlgServices>();
        m_pMain = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()},
                                                  m_pServices.get());
        // The window is initialised and shown by hand; processEvents lets the pending show events
        // run before the test starts.
        m_pMain->OnInitDialog();
        m_pMain->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_pMain.reset();
        m_pServices.reset();
    }
    // Precondition: pDlg is a CTemplateDlg; returns null if the control is not a button.
    static QAbstractButton* Button(QDialog* pDlg, int nId)
    {
        return qobject_cast<QAbstractButton*>(static_cast<CTemplateDlg*>(pDlg)->GetDlgItem(nId));
    }
    // Reads the engine's lane state rather than the dialog, so the checks see the power state the
    // engine keeps.
    bool Powered(int n) { return m_pMain->Engine().GetLane(n).bPowered != 0; }

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    // Members are built before SetUp and destroyed after TearDown, so the prompt and relay device
    // seams are in place for the main window's whole life.
    CScriptedRelayDevice m_device{true};
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    std::unique_ptr<CQtMainDlgServices> m_pServices;
    std::unique_ptr<CBrexovantDlg> m_pMain;
};
}  // namespace

TEST_F(TimeSellerWindows, StartOpensTheSaleAndOkSellsOnTheTickedLanes)
{
    m_pMain->Engine().SetRaceType(eRaceTypeTimeSeller);
    // Rebuilds the main display for the new race type, which puts the time-seller text on the
    // Start button.
    m_pMain->Logic().SetupMainDisplay();
    EXPECT_EQ(m_pMain->GetText(IDC_START), Text(323));
    EXPECT_EQ(m_pMain->Engine().GetRaceState(), eRaceStateTimeSeller);

    bool bSeen = false;
    WhenModalShows<CTimeSellerDlg>([&](CTimeSellerDlg* pDlg) {
        bSeen = true;
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Text(TXT_SELL_TITLE));
        // Eight lane boxes exist; only the four configured lanes are visible.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(pDlg->GetDlgItem(IDC_SELL_LANE1 + i)->isVisible(), i < 4) << i;
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_SELL_LANE1 + 1),
                  Text(16) + " 2 (" + CLaneColours::GetInstance()->GetColourName(1) + ")");
        // All lanes ticks every lane and leaves itself unticked.
        Button(pDlg, IDC_SELL_ALL_LANES)->click();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(qobject_cast<QCheckBox*>(pDlg->GetDlgItem(IDC_SELL_LANE1 + i))->isChecked()) << i;
        EXPECT_FALSE(qobject_cast<QCheckBox*>(pDlg->GetDlgItem(IDC_SELL_ALL_LANES))->isChecked());
        // Unticks the first lane again, so only lanes 2 to 4 get power at the end.
        Button(pDlg, IDC_SELL_LANE1)->click();
        auto* pTime = qobject_cast<QLineEdit*>(pDlg->GetDlgItem(IDC_SELL_TIME));
        // One hour shows as 60:00; Reset brings the field back to "0".
        Button(pDlg, IDC_SELL_1HOUR)->click();
        EXPECT_EQ(pTime->text(), "60:00");
        Button(pDlg, IDC_SELL_RESET)->click();
        EXPECT_EQ(pTime->text(), "0");
        // A time that cannot be read: the window stays, the text selected.
        pTime->setText("5 min");
        // The unreadable time gives one message and keeps the dialog open with its text selected
        // for typing over.
        Button(pDlg, IDOK)->click();
        EXPECT_TRUE(pDlg->isVisible());
        EXPECT_EQ(m_prompt.Count(), 1u);
        EXPECT_EQ(pTime->selectedText(), "5 min");
        // One hour again, written as hours:minutes:seconds, giving the 3600 seconds checked on
        // each sold lane.
        pTime->setText("1:00:00");
        Button(pDlg, IDOK)->click();
        EXPECT_FALSE(pDlg->isVisible());
    });
    // Start opens the sale modally; the click returns once OK in the callback has closed it.
    qobject_cast<QAbstractButton*>(m_pMain->GetDlgItem(IDC_START))->click();
    ASSERT_TRUE(bSeen);
    // The first lane was unticked, so it stays unpowered, while lanes 2 to 4 run with a
    // 3600-second countdown.
    EXPECT_FALSE(Powered(0));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(Powered(i)) << i;
        EXPECT_EQ(m_pMain->Engine().GetLane(i).bCounting, 1) << i;
        EXPECT_EQ(CLaneCountdown::GetInstance()->GetRemainingSeconds(i), 3600) << i;
    }
}

TEST_F(TimeSellerWindows, TrackTestSwitchesLanesAndKeepsItsFlags)
{
    CEngine& engine = m_pMain->Engine();
    // The large field of lane nLane, counted from 0.
    auto field = [](CTrackTestDlg* pDlg, int nLane) {
        return pDlg->Controls().ItemAs<CLargeField>(IDC_TRACKTEST_LANE1 + nLane);
    };
    bool bSeen = false;
    WhenModalShows<CTrackTestDlg>([&](CTrackTestDlg* pDlg) {
        bSeen = true;
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Text(TXT_TRACKTEST_TITLE));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(field(pDlg, i)->isVisible(), i < 4) << i;
        // The lane number with a leading space, on the lane's own colour.
        EXPECT_EQ(field(pDlg, 1)->GetText(), " 2");
        EXPECT_EQ(field(pDlg, 1)->BkColor(), static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(1)));
        // Two clicks on a lane: on, then off.
        QTest::mouseClick(field(pDlg, 1), Qt::LeftButton);
        EXPECT_TRUE(Powered(1));
        EXPECT_EQ(field(pDlg, 1)->TextColor(), CLR_TRACKTEST_ON);
        QTest::mouseClick(field(pDlg, 1), Qt::LeftButton);
        EXPECT_FALSE(Powered(1));
        EXPECT_EQ(field(pDlg, 1)->TextColor(), CLR_TRACKTEST_OFF);
        // The third lane is switched on first, so All is seen to switch every lane on rather than
        // toggle each one.
        QTest::mouseClick(field(pDlg, 2), Qt::LeftButton);
        Button(pDlg, IDC_TRACKTEST_ALL)->click();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Powered(i)) << i;
            EXPECT_EQ(field(pDlg, i)->TextColor(), CLR_TRACKTEST_ON) << i;
        }
        // The arrows step by a tenth within 0 to 60.
        auto* pMinLap = qobject_cast<QLineEdit*>(pDlg->GetDlgItem(IDC_TRACKTEST_MINLAP));
        EXPECT_EQ(pMinLap->text(), "1.50");
        Button(pDlg, IDC_TRACKTEST_UP)->click();
        EXPECT_EQ(pMinLap->text(), "1.60");
        // Down from 0.05 stops at 0.00 instead of going negative.
        pMinLap->setText("0.05");
        Button(pDlg, IDC_TRACKTEST_DOWN)->click();
        EXPECT_EQ(pMinLap->text(), "0.00");
        // Out of range or not a number: the message, and the window stays.
        for (const char* psz : {"61", "x"}) {
            // Cleared on each pass so exactly one message per refused value is counted.
            m_prompt.Clear();
            pMinLap->setText(psz);
            Button(pDlg, IDOK)->click();
            EXPECT_TRUE(pDlg->isVisible()) << psz;
            ASSERT_EQ(m_prompt.Count(), 1u) << psz;
            EXPECT_EQ(m_prompt.Calls()[0].strText, Text(TXT_TRACKTEST_INVALID));
        }
        // A valid value closes the dialog and is kept in its logic, as checked after DoModal.
        pMinLap->setText("2.25");
        Button(pDlg, IDOK)->click();
        EXPECT_FALSE(pDlg->isVisible());
    });
    {
        // The logic gets its starting minimum lap time before the dialog opens; the callback
        // expects it shown as "1.50".
        CTrackTestDlg dlg(engine, m_pMain.get());
        dlg.Logic().m_strMinLapTime = "1.50";
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.Logic().m_strMinLapTime, "2.25");
    }
    ASSERT_TRUE(bSeen);
    // The next opening shows the lanes the last one left on, and All
    // switches them all off.
    bSeen = false;
    // Second opening: the lanes left powered by the first dialog show as on, and All now switches
    // them all off.
    WhenModalShows<CTrackTestDlg>([&](CTrackTestDlg* pDlg) {
        bSeen = true;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(field(pDlg, i)->TextColor(), CLR_TRACKTEST_ON) << i;
        Button(pDlg, IDC_TRACKTEST_ALL)->click();
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Powered(i)) << i;
        // Closing with reject makes DoModal return IDCANCEL.
        pDlg->reject();
    });
    CTrackTestDlg again(engine, m_pMain.get());
    again.Logic().m_strMinLapTime = "1.50";
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(bSeen);
}

}  // namespace TimeSellerDlgTests
