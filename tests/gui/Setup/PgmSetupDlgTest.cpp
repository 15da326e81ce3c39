// The program setup dialog and the simulator editor offscreen over a real
// engine: the opener's restart answer, the space-bar calibration driven by
// key events (presses and auto-repeats) on a hand-stepped clock, the real
// file dialog of the simulator editor, and pictures of both windows.
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Setup/PgmSetupDlg.h"
#include "Dialogs/Setup/SimEditDlg.h"
#include "EngineTestBed.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace PgmSetupDlgTests {

namespace {

// One press of the space bar as the window system delivers it: the first
// press, or an auto-repeat while the key is held.
void PressSpace(bool bAutoRepeat)
{
    // Key events go to the focused widget, as the window system sends them; when nothing has focus
    // yet, the active modal dialog gets them instead.
    QWidget* pTarget = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeModalWidget();
    // The auto-repeat flag is what lets the calibration tell the first press from the repeats of a
    // held key, so every call sets it explicitly.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), bAutoRepeat);
    // sendEvent delivers the key at once, so the dialog has handled it before the next Step of the
    // clock. The time between two presses is then exactly the step taken between them.
    QApplication::sendEvent(pTarget, &press);
}

// The window is either the program setup or the simulator editor. qobject_cast gives null for a
// widget of another type, so when the first cast fails the second branch is used.
template <class T>
T* Item(QWidget* pDlg, int nId)
{
    if (auto* p = qobject_cast<CPgmSetupDlg*>(pDlg)) return p->Controls().ItemAs<T>(nId);
    return qobject_cast<CSimEditDlg*>(pDlg)->Controls().ItemAs<T>(nId);
}

// A real mouse click, so the button's clicked signal runs as it does for a user.
void Click(QWidget* pDlg, int nId) { QTest::mouseClick(Item<QAbstractButton>(pDlg, nId), Qt::LeftButton); }

class PgmSetupDlg : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new fixture object from gtest, so each test builds its own engine here
        // and tears it down in TearDown.
        m_bed.MakeEngine();
        CWatch::GetInstance();  // the hand-stepped clock behind CWatch::GetTime
        // Step dereferences this clock, so a test stops here rather than run its timing steps
        // without one.
        ASSERT_NE(m_bed.m_pClock, nullptr);
    }
    void TearDown() override { m_bed.DestroyEngine(); }
    // The clock moves only when stepped, so the calibration measures exactly the milliseconds
    // given here.
    void Step(uint32_t nMs) { m_bed.m_pClock->Step(nMs); }
    // The label that prompts and reports the calibration's progress.
    std::string InfoLine(CPgmSetupDlg* pDlg) { return Item<QLabel>(pDlg, IDC_SPACEBAR_INFO)->text().toStdString(); }

    CEngineTestBed m_bed{true};
};

}  // namespace

TEST_F(PgmSetupDlg, OpenerGetsARestartForTheFirstOkOnlyAndThePlacementIsKept)
{
    bool bShown = false;
    // The handler is registered before the dialog runs, because the call that runs the dialog does
    // not return until the window closes.
    WhenModalShows<CPgmSetupDlg>([&](CPgmSetupDlg* pDlg) {
        bShown = true;
        EXPECT_EQ(pDlg->windowTitle(), "Brexovant - Program Setup.");
        EXPECT_EQ(Item<QComboBox>(pDlg, IDC_COMBO_LAYOUT)->currentText(), "2 - Fill frame");
        EXPECT_TRUE(Item<QComboBox>(pDlg, IDC_COMBO_PORT)->isEditable());
        EXPECT_FALSE(Item<QComboBox>(pDlg, IDC_COMBO_DECODING)->isVisible());
        EXPECT_FALSE(Item<QCheckBox>(pDlg, IDC_CHECK_4DECIMALS)->isVisible());
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDC_BUTTON_SEARCH_HW)->text(), "Search");
        // The base folder label shows the engine's data path, with nothing in between.
        EXPECT_EQ(Item<QLabel>(pDlg, IDC_PGM_BASE_FOLDER)->text().toStdString(), "Base Folder: " + g_pEngine->GetDataPath());
        pDlg->grab().save(ArtifactFile("program_setup_dlg.png"));
        // The whole window scales: a larger window gives larger controls.
        const int nWidthBefore = Item<QAbstractButton>(pDlg, IDOK)->width();
        // Grows both sides by half, for example 400 by 300 to 600 by 450; the OK button must then
        // be wider than before.
        pDlg->resize(pDlg->width() * 3 / 2, pDlg->height() * 3 / 2);
        EXPECT_GT(Item<QAbstractButton>(pDlg, IDOK)->width(), nWidthBefore);
        Click(pDlg, IDOK);
    });
    // The first OK counts as a change, so the opener answers true and asks for a restart.
    EXPECT_TRUE(RunProgramSetupDialog(nullptr));
    EXPECT_TRUE(bShown);
    EXPECT_EQ(g_pSettings->Layout.Get(), "2 - Fill frame");
    // The window's placement is written under its own section of the ini file.
    EXPECT_NE(ReadBytes(g_pSettings->GetIniFile()).find("[PgmSetupDlg]"), std::string::npos);
    // Nothing changed now; Cancel never asks either.
    WhenModalShows<CPgmSetupDlg>([](CPgmSetupDlg* pDlg) { Click(pDlg, IDOK); });
    // A second OK with nothing changed gives false.
    EXPECT_FALSE(RunProgramSetupDialog(nullptr));
    WhenModalShows<CPgmSetupDlg>([](CPgmSetupDlg* pDlg) {
        // Index 0 picked and then cancelled: the layout setting keeps its value.
        Item<QComboBox>(pDlg, IDC_COMBO_LAYOUT)->setCurrentIndex(0);
        Click(pDlg, IDCANCEL);
    });
    EXPECT_FALSE(RunProgramSetupDialog(nullptr));
    EXPECT_EQ(g_pSettings->Layout.Get(), "2 - Fill frame");
}

TEST_F(PgmSetupDlg, SpacebarCalibrationMeasuresDelayAndRepeat)
{
    bool bDone = false;
    WhenModalShows<CPgmSetupDlg>([&](CPgmSetupDlg* pDlg) {
        // Starting the calibration puts the dialog into key capture and changes the prompt line.
        Click(pDlg, IDC_BUTTON_SPACEBAR_CALIBRATION);
        EXPECT_EQ(InfoLine(pDlg), "Press and hold the keyboard spacebar.");
        EXPECT_TRUE(pDlg->IsCapturingKeys());
        // Focus sits in the language field, so PressSpace sends the keys to that child, and the
        // capture must still see them.
        EXPECT_EQ(pDlg->focusWidget(), Item<QLineEdit>(pDlg, IDC_EDIT_LANGUAGE));
        // Three events finish the measure. The 450 ms step between the first press and the first
        // repeat gives the delay, and the 33 ms step between the two repeats gives the repeat
        // rate.
        PressSpace(false);
        Step(450);
        PressSpace(true);
        Step(33);
        PressSpace(true);
        // The values are in the settings as soon as the third event arrives, before any OK.
        EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 450);
        EXPECT_EQ(g_pSettings->SpacebarRepeat.Get(), 33);
        EXPECT_EQ(InfoLine(pDlg), "Release the spacebar.");
        // Capture ends with the third event.
        EXPECT_FALSE(pDlg->IsCapturingKeys());
        // The result line comes after the wait, without blocking the window.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(InfoLine(pDlg)), QString("Done: Delay=450 Repeat=33"), 3000);
        // Further repeats change nothing.
        Step(40);
        // A repeat after capture has ended leaves the stored rate alone.
        PressSpace(true);
        EXPECT_EQ(g_pSettings->SpacebarRepeat.Get(), 33);
        bDone = true;
        Click(pDlg, IDCANCEL);  // the calibration's values stay
    });
    CPgmSetupDlg dlg;
    // Cancel is the dialog's result, yet the calibrated values checked below remain.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 450);
    EXPECT_EQ(g_pSettings->SpacebarRepeat.Get(), 33);
}

TEST_F(PgmSetupDlg, InterruptedCalibrationStoresNothingAndTheNextClickStartsOver)
{
    // For nEarly 1 only the first press arrives; for 2 the first press and one repeat. Both stop
    // short of the three events the measure needs.
    for (int nEarly : {1, 2}) {
        SCOPED_TRACE(nEarly);
        bool bDone = false;
        WhenModalShows<CPgmSetupDlg>([&](CPgmSetupDlg* pDlg) {
            Click(pDlg, IDC_BUTTON_SPACEBAR_CALIBRATION);
            PressSpace(false);
            if (nEarly == 2) {
                Step(300);
                PressSpace(true);
            }
            // Released early: nothing stored, the line still asks, the keys still count.
            QTest::qWait(20);
            // 500 and 600 are the values these checks start from; the end of each pass sets them
            // back.
            EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 500);
            EXPECT_EQ(g_pSettings->SpacebarRepeat.Get(), 600);
            EXPECT_EQ(InfoLine(pDlg), "Press and hold the keyboard spacebar.");
            EXPECT_TRUE(pDlg->IsCapturingKeys());
            // A new click counts from the first event again: two more events
            // alone do not finish it.
            Click(pDlg, IDC_BUTTON_SPACEBAR_CALIBRATION);
            // Time that passes before the first press is not measured: the 1000 ms step here does
            // not show up in the delay.
            Step(1000);
            PressSpace(false);
            Step(520);
            PressSpace(true);
            // After two events of the new run nothing is stored yet; the third event stores 520
            // and 41.
            EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 500);
            Step(41);
            PressSpace(true);
            EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 520);
            EXPECT_EQ(g_pSettings->SpacebarRepeat.Get(), 41);
            bDone = true;
            Click(pDlg, IDCANCEL);
        });
        CPgmSetupDlg dlg;
        dlg.DoModal();
        EXPECT_TRUE(bDone);
        // The capture has ended once the dialog has closed, even though the last run was finished.
        EXPECT_FALSE(dlg.IsCapturingKeys());
        // Restores the starting values, so the next pass checks against 500 and 600 again.
        g_pSettings->SpacebarDelay.Set(500);
        g_pSettings->SpacebarRepeat.Set(600);
    }
}

TEST_F(PgmSetupDlg, ClosingTheDialogEndsTheKeyCapture)
{
    WhenModalShows<CPgmSetupDlg>([&](CPgmSetupDlg* pDlg) {
        Click(pDlg, IDC_BUTTON_SPACEBAR_CALIBRATION);
        PressSpace(false);
        // OK while a calibration is under way, after only the first press.
        Click(pDlg, IDOK);
    });
    CPgmSetupDlg dlg;
    dlg.DoModal();
    EXPECT_FALSE(dlg.IsCapturingKeys());
    // A space typed into another window afterwards is that window's.
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), " ");
    // The unfinished calibration stored nothing: the delay is still 500.
    EXPECT_EQ(g_pSettings->SpacebarDelay.Get(), 500);
}

// ---------------------------------------------------------------- the simulator editor

TEST_F(PgmSetupDlg, SimulatorEditorStoresLeadingIntegersOnOkAndNothingOnCancel)
{
    // The whole ini file is compared before and after, so a Cancel writes nothing to it at all.
    const std::string strBefore = ReadBytes(g_pSettings->GetIniFile());
    WhenModalShows<CSimEditDlg>([](CSimEditDlg* pDlg) {
        Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->setText("3000");
        Click(pDlg, IDCANCEL);
    });
    // Cancel gives false.
    EXPECT_FALSE(RunSimEditDialog(nullptr));
    EXPECT_EQ(ReadBytes(g_pSettings->GetIniFile()), strBefore);

    bool bShown = false;
    WhenModalShows<CSimEditDlg>([&](CSimEditDlg* pDlg) {
        bShown = true;
        EXPECT_EQ(pDlg->windowTitle(), "Simulator EDIT");
        // The field shows the stored minimum time.
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->text(), "4000");
        EXPECT_TRUE(Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->isEnabled());
        // The replay file field stays disabled while replay is off.
        EXPECT_FALSE(Item<QLineEdit>(pDlg, IDC_SIMEDIT_REPLAY_FILE)->isEnabled());
        pDlg->grab().save(ArtifactFile("simulator_edit_dlg.png"));
        // Only a leading integer is stored: "12ab" becomes 12, and "abc", which has no leading
        // digits, becomes 0.
        Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->setText("12ab");
        Item<QLineEdit>(pDlg, IDC_SIMEDIT_DELTA_TIME)->setText("abc");
        // Replay on: the numbers are disabled, and still written.
        Click(pDlg, IDC_CHECK_REPLAY);
        EXPECT_FALSE(Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->isEnabled());
        EXPECT_TRUE(Item<QLineEdit>(pDlg, IDC_SIMEDIT_RACE_NO)->isEnabled());
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_MIN_TIME)->text(), "12ab");
        Item<QLineEdit>(pDlg, IDC_SIMEDIT_RACE_NO)->setText("4");
        Click(pDlg, IDOK);
    });
    EXPECT_TRUE(RunSimEditDialog(nullptr));
    EXPECT_TRUE(bShown);
    EXPECT_EQ(g_pSettings->MinTime.Get(), 12);
    EXPECT_EQ(g_pSettings->DeltaTime.Get(), 0);
    // Roll was never edited and keeps 500.
    EXPECT_EQ(g_pSettings->Roll.Get(), 500);
    EXPECT_TRUE(g_pSettings->ReplayActive.Get());
    // The race number is kept as text.
    EXPECT_EQ(g_pSettings->RaceNoSelect.Get(), "4");
}

TEST_F(PgmSetupDlg, SimulatorEditorFileDialogKeepsTypedTextAndACancelKeepsTheName)
{
    // Replay on, so the file controls can be used, with an old name for a Cancel to keep.
    g_pSettings->ReplayActive.Set(true);
    g_pSettings->ReplayFile.Set("/old/History.txt");
    const std::string strHistory = m_bed.m_data.File("History20261214.txt");
    // The file must exist to be picked in the real file dialog.
    WriteBytes(strHistory, "Race=1\r\n");
    bool bDone = false;
    WhenModalShows<CSimEditDlg>([&](CSimEditDlg* pDlg) {
        Item<QLineEdit>(pDlg, IDC_SIMEDIT_RACE_NO)->setText("9");
        // Cancelled: the name stays.
        WhenModalShows<QFileDialog>([](QFileDialog* pFiles) { pFiles->reject(); });
        Click(pDlg, IDC_BUTTON_FILE_DLG);
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_REPLAY_FILE)->text(), "/old/History.txt");
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_RACE_NO)->text(), "9");
        // Chosen: the file, and the typed race number survives.
        WhenModalShows<QFileDialog>([&](QFileDialog* pFiles) {
            EXPECT_EQ(pFiles->windowTitle(), "Select the history file to display");
            // Picks the history file in the dialog and accepts it.
            ChooseInFileDialog(pFiles, QString::fromStdString(strHistory));
        });
        Click(pDlg, IDC_BUTTON_FILE_DLG);
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_REPLAY_FILE)->text().toStdString(), strHistory);
        EXPECT_EQ(Item<QLineEdit>(pDlg, IDC_SIMEDIT_RACE_NO)->text(), "9");
        bDone = true;
        Click(pDlg, IDOK);
    });
    EXPECT_TRUE(RunSimEditDialog(nullptr));
    EXPECT_TRUE(bDone);
    EXPECT_EQ(g_pSettings->ReplayFile.Get(), strHistory);
    EXPECT_EQ(g_pSettings->RaceNoSelect.Get(), "9");
}

// The port list holds the serial ports present; a port's stable name is far
// wider than the field, and the drop-down shows it whole all the same.
TEST_F(PgmSetupDlg, PortListShowsTheLongStableNamesWhole)
{
    // Much wider than the port field.
    const std::string strLong = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // For this scope the port list is the two names given here.
    CScopedHook<CChronzetPortListerHook> portLister(
        [strLong] { return std::vector<std::string>{"/dev/ttyUSB0", strLong}; });
    {
        CPgmSetupDlg dlg(nullptr);
        // The dialog is not run modally, so it is set up by hand and shown to get its layout.
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        auto* pPort = Item<QComboBox>(&dlg, IDC_COMBO_PORT);
        // Three entries: the two listed ports and one more, with the long name at index 1.
        ASSERT_EQ(pPort->count(), 3);
        EXPECT_EQ(pPort->itemText(1).toStdString(), strLong);
        pPort->showPopup();
        QApplication::processEvents();
        // The width the long name needs, measured in the drop-down's own font.
        const int nNeeded = pPort->view()->fontMetrics().horizontalAdvance(QString::fromStdString(strLong));
        EXPECT_GT(pPort->view()->viewport()->width(), nNeeded);
        EXPECT_LT(pPort->width(), nNeeded);  // the field alone could not show it
        // Closes the drop-down before the dialog goes out of scope.
        pPort->hidePopup();
    }
}

}  // namespace PgmSetupDlgTests
