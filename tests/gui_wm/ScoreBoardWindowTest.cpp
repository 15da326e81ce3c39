// The scoreboard under a window manager: Escape and its close box minimise
// it alone; the main window behind it stays on the screen with the race in
// view. The windows are built as main() builds them, by the program's wiring.
#include "PrivateDesktop.h"
#include "ProgramAsStarted.h"

#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
class ScoreBoardWindow : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
};
}  // namespace

TEST_F(ScoreBoardWindow, EscapeAndTheCloseBoxMinimiseTheBoardAloneTheMainWindowStaysShown)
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
        ASSERT_TRUE(program.WaitScoreBoardShownAgain());
        const unsigned long nMain = pMain->winId(), nBoard = pBoard->winId();

        struct structCase
        {
            const char* pszName;
            std::function<void()> fnMinimise;
        };
        const structCase cases[] = {
            {"Escape", [&] { QTest::keyClick(pBoard, Qt::Key_Escape); }},
            {"the close box", [&] { pBoard->close(); }},
        };
        for (const structCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            ActivateAsTheDirector(nBoard);
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == pBoard; }, 5000, PumpEvents));
            ASSERT_EQ(TransientForOnTheServer(nBoard), nMain) << "the board stands in front of the main window";

            c.fnMinimise();
            EXPECT_TRUE(WaitUntil([&] { return IsHiddenByTheWindowManager(nBoard) && pBoard->isMinimized(); }, 5000,
                                  PumpEvents));
            QTest::qWait(500);  // and the main window, a while after
            EXPECT_TRUE(IsMappedOnTheServer(nMain));
            EXPECT_FALSE(IsHiddenByTheWindowManager(nMain)) << "the main window went with the board";
            EXPECT_FALSE(pMain->isMinimized());

            // Shown again, it stands in front of the main window again.
            ActivateAsTheDirector(nBoard);
            EXPECT_TRUE(WaitUntil([&] { return !IsHiddenByTheWindowManager(nBoard) && !pBoard->isMinimized(); }, 5000,
                                  PumpEvents));
            EXPECT_TRUE(WaitUntil([&] { return TransientForOnTheServer(nBoard) == nMain; }, 5000, PumpEvents));
        }
    });
    pMain.reset();
    QApplication::processEvents();
}
