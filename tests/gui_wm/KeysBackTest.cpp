// Where the director's keys go when a window the program opened by itself
// over the race closes, under a window manager: back to the box that stood
// (Return answers the box, never a race command in the main window behind
// it), or to the main window when the director worked there. The windows
// are built as main() builds them, by the program's wiring.
#include "PrivateDesktop.h"
#include "ProgramAsStarted.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/Results/ResultDlgOpener.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
std::string NameOf(QWidget* pWindow, QWidget* pMain)
{
    if (!pWindow) return "none";
    if (pWindow == pMain) return "main window";
    const std::string strClass = pWindow->metaObject()->className();
    if (auto* pBox = qobject_cast<QMessageBox*>(pWindow)) return strClass + " \"" + pBox->text().toStdString() + "\"";
    return strClass;
}

// The window the keys go to, once it is the one the test waits for or 5 s
// have passed.
QWidget* WaitForKeys(QWidget* pWanted)
{
    WaitUntil([&] { return QApplication::activeWindow() == pWanted; }, 5000, PumpEvents);
    return QApplication::activeWindow();
}

// The director makes the window the active one (asked again while the
// window manager is still busy with a window that came just before); the
// window active then.
QWidget* Activate(QWidget* pWindow)
{
    for (int n = 0; n < 5 && QApplication::activeWindow() != pWindow; ++n) {
        pWindow->activateWindow();
        WaitUntil([&] { return QApplication::activeWindow() == pWindow; }, 1000, PumpEvents);
    }
    return QApplication::activeWindow();
}

// A box that does not wait, as the lap-timer link shows it; the box once the
// window manager gave it the keys (null after 5 s without).
QMessageBox* StandingBox(const std::string& strText, bool& bClosed)
{
    bClosed = false;
    UserPrompt().NonModalMessageUntilClosed(strText, "Brexovant", [&bClosed] { bClosed = true; });
    QMessageBox* pBox = nullptr;
    WaitUntil(
        [&] {
            pBox = qobject_cast<QMessageBox*>(QApplication::activeWindow());
            return pBox && pBox->text().toStdString() == strText;
        },
        5000, PumpEvents);
    return pBox;
}

class KeysBack : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
};
}  // namespace

TEST_F(KeysBack, AfterAWindowThatOpenedByItselfTheKeysGoBackToTheBoxThatStood)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    ASSERT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
    const std::string strGone = "the lap timer on /dev/ttyUSB0 is gone: the device was unplugged\n"
                                "No laps are counted until it is back; it is opened again as soon as it is.";

    struct structCase
    {
        const char* pszName;
        bool bDirectorInTheMainWindow;         // clicked back into the main window with the box standing
        std::function<void()> fnOpenAndClose;  // a window takes the keys and goes
    };
    bool bOtherClosed = false;
    const structCase cases[] = {
        {"the start lights", false, [] { StartSequence().StartDialogGo(false); }},
        {"a result page published at a stint's end", false,
         [] { ResultDlgOpener().OnButtonResultExecute(0, true, false); }},
        {"another box, answered", false,
         [&] {
             QMessageBox* pOther = StandingBox("The upload failed.", bOtherClosed);
             ASSERT_NE(pOther, nullptr);
             QTest::keyClick(pOther, Qt::Key_Return);
             ASSERT_TRUE(WaitUntil([&] { return bOtherClosed; }, 5000, PumpEvents));
         }},
        {"the start lights, the director in the main window", true, [] { StartSequence().StartDialogGo(false); }},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
        bool bClosed = false;
        QMessageBox* pBox = StandingBox(strGone, bClosed);
        ASSERT_NE(pBox, nullptr) << "the box took the keys";
        QWidget* pHadKeys = pBox;
        if (c.bDirectorInTheMainWindow) {
            ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
            pHadKeys = pMain.get();
        }

        c.fnOpenAndClose();
        EXPECT_EQ(NameOf(WaitForKeys(pHadKeys), pMain.get()), NameOf(pHadKeys, pMain.get()));
        // Return where the keys are now: it answers the box, or (in the main
        // window) presses its default button, Pause.
        EXPECT_FALSE(TrackCallControl().IsActive());
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
        PumpEvents();
        if (c.bDirectorInTheMainWindow) {
            EXPECT_TRUE(TrackCallControl().IsActive()) << "the director's Return is the race command";
            TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
            pBox->close();
        } else {
            EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
            if (TrackCallControl().IsActive()) TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
        }
        EXPECT_TRUE(WaitUntil([&] { return bClosed; }, 5000, PumpEvents)) << "the box stayed";
        if (!bClosed) pBox->close();
        WaitUntil([&] { return bClosed; }, 5000, PumpEvents);
    }
    pMain->CloseWithoutQuestion();
    pMain.reset();
    QApplication::processEvents();
}
