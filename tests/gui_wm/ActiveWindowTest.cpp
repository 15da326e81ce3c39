// Which window takes the director's keys, under a window manager: at the
// start the main window (the scoreboard shown beside it does not take them),
// and after a message box closes, the window that was active when it opened,
// whichever the window manager would choose. The windows are built as main()
// builds them, by the program's wiring, and the boxes are the program's own.
#include "PrivateDesktop.h"
#include "ProgramAsStarted.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {
std::string NameOf(QWidget* pWindow, QWidget* pMain, QWidget* pBoard)
{
    if (!pWindow) return "none";
    if (pWindow == pMain) return "main window";
    if (pWindow == pBoard) return "scoreboard";
    return pWindow->metaObject()->className();
}

// Once a message box is the active window (it has the keys), presses Return
// in it, from the event loop (a box that waits runs its own); bActive tells
// that it was. Gives up after 20 s.
void ReturnInTheActiveBox(bool& bActive)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, &bActive, deadline] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeWindow());
        if (pBox || std::chrono::steady_clock::now() > deadline) {
            pTimer->stop();
            pTimer->deleteLater();
        }
        if (!pBox) return;
        bActive = true;
        QTest::qWait(300);
        QTest::keyClick(pBox, Qt::Key_Return);
    });
    pTimer->start(10);
}

// Waits until the window stands active; the name of the one active then.
std::string WaitActive(QWidget* pWanted, QWidget* pMain, QWidget* pBoard)
{
    WaitUntil([&] { return QApplication::activeWindow() == pWanted; }, 5000, PumpEvents);
    return NameOf(QApplication::activeWindow(), pMain, pBoard);
}
class ActiveWindow : public testing::Test
{
protected:
    // The frame the window manager drew is learned by the windows.
    void TearDown() override { FrameReckoning().Forget(); }
};
}  // namespace

TEST_F(ActiveWindow, TheMainWindowHasTheKeysAtTheStartAndEachWindowAgainAfterABox)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    CScoreBoardDlg* pBoard = program.Wiring().MainDlgServices().GetScoreBoardDlg();
    ASSERT_NE(pBoard, nullptr);
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        ASSERT_TRUE(WaitFramed(*pBoard));
        // The scoreboard is shown again once the main window is painted; after
        // that the main window still has the keys.
        ASSERT_TRUE(program.WaitScoreBoardShownAgain());
        EXPECT_TRUE(pBoard->isVisible());
        EXPECT_EQ(WaitActive(pMain.get(), pMain.get(), pBoard), "main window") << "at the start";

        struct structCase
        {
            const char* pszName;
            QWidget* pActive;                 // the window the director works in
            std::function<void()> fnShowBox;  // returns at once; the box comes from the event loop
        };
        bool bClosed = false;
        const auto boxFromTheTick = [&](unsigned nFlags) {
            return [&, nFlags] {
                QTimer::singleShot(0, pMain.get(), [&, nFlags] {
                    UserPrompt().MessageBox("The lap timer stopped answering.", "Brexovant", nFlags);
                    bClosed = true;
                });
            };
        };
        const structCase cases[] = {
            {"box over the main window", pMain.get(), boxFromTheTick(MB_OK | MB_ICONWARNING)},
            {"question over the main window", pMain.get(), boxFromTheTick(MB_YESNO | MB_ICONQUESTION)},
            {"box over the scoreboard", pBoard, boxFromTheTick(MB_OK | MB_ICONWARNING)},
            {"box that does not wait, over the main window", pMain.get(),
             [&] {
                 UserPrompt().NonModalMessageUntilClosed("The upload failed.", "Brexovant", [&] { bClosed = true; });
             }},
        };
        for (const structCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            c.pActive->activateWindow();
            ASSERT_EQ(WaitActive(c.pActive, pMain.get(), pBoard), NameOf(c.pActive, pMain.get(), pBoard));
            bClosed = false;
            // The box takes the keys; Return closes it.
            bool bBoxActive = false;
            ReturnInTheActiveBox(bBoxActive);
            c.fnShowBox();
            ASSERT_TRUE(WaitUntil([&] { return bClosed; }, 30000, PumpEvents));
            EXPECT_TRUE(bBoxActive);
            EXPECT_EQ(WaitActive(c.pActive, pMain.get(), pBoard), NameOf(c.pActive, pMain.get(), pBoard));
        }
    });
    pMain.reset();
    QApplication::processEvents();
}
