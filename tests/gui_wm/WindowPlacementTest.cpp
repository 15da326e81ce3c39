// Window placement under a real window manager: a window opened again, or the
// program started again, stands where it stood, at the size it had. The frame
// the window manager draws is known only once a window has been framed, so
// the stored window rectangle and the restored client area must be reckoned
// with the same frame.
#include "PrivateDesktop.h"
#include "ProgramAsStarted.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Rectangles in the messages as numbers.
void PrintTo(const QRect& rc, std::ostream* pOut)
{
    *pOut << rc.width() << "x" << rc.height() << "+" << rc.x() << "+" << rc.y();
}
void PrintTo(const QSize& size, std::ostream* pOut) { *pOut << size.width() << "x" << size.height(); }

namespace {
// Waits until the window manager has framed the window and any correction of
// its placement is done: the program's own by the frame, then the window
// manager's, as Qt has taken it up.
bool WaitFramedAndSettled(QWidget& w)
{
    if (!WaitFramed(w)) return false;
    if (auto* pDlg = dynamic_cast<CResizableDlg*>(&w);
        pDlg && !WaitUntil([&] { return !pDlg->IsWaitingForItsFrame(); }, 10000, PumpEvents))
        return false;
    return WaitPlacedByTheWindowManager(w);
}

struct structSeen
{
    QRect rcFrame;
    QRect rcClient;
};

structSeen Seen(QWidget& w) { return {w.windowHandle()->frameGeometry(), w.geometry()}; }

void ExpectAllAlike(const std::vector<structSeen>& arrSeen)
{
    ASSERT_FALSE(arrSeen.empty());
    for (size_t i = 1; i < arrSeen.size(); ++i) {
        SCOPED_TRACE("opening " + std::to_string(i + 1));
        EXPECT_EQ(arrSeen[i].rcClient.size(), arrSeen[0].rcClient.size());
        EXPECT_EQ(arrSeen[i].rcFrame, arrSeen[0].rcFrame);
    }
}
// The frame learned from the framed windows is the program's; each test
// leaves none behind.
class WindowPlacement : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
};
}  // namespace

TEST_F(WindowPlacement, RaceSetupOpenedTwentyTimesKeepsItsSizeAndPlace)
{
    REQUIRE_DESKTOP();
    CEngineTestBed bed(false);
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
    bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n[Options]\r\nRaceType=Heat race\r\n");
    std::vector<structSeen> arrSeen;
    for (int i = 0; i < 20; ++i) {
        CSetupDlg dlg(*g_pSettings, nullptr, nullptr);
        WhenModalShows<CSetupDlg>([&](CSetupDlg* p) {
            WaitFramedAndSettled(*p);
            arrSeen.push_back(Seen(*p));
            p->Controls().ItemAs<QAbstractButton>(IDC_RS_OK)->click();
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    ExpectAllAlike(arrSeen);
    bed.DestroyEngine();
}

TEST_F(WindowPlacement, MainWindowAndScoreboardKeepTheirSizeAndPlaceOverStarts)
{
    REQUIRE_DESKTOP();
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
    WriteBytes(data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    std::vector<structSeen> arrMain, arrBoard;
    for (int i = 0; i < 5; ++i) {
        // One start of the program: its services build the scoreboard window.
        CQtMainDlgServices services;
        auto pMain = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + data.Path()},
                                                     &services);
        pMain->OnInitDialog();
        pMain->show();
        CScoreBoardDlg* pBoard = services.GetScoreBoardDlg();
        ASSERT_NE(pBoard, nullptr);
        WaitFramedAndSettled(*pMain);
        WaitFramedAndSettled(*pBoard);
        arrMain.push_back(Seen(*pMain));
        arrBoard.push_back(Seen(*pBoard));
        // Leaving the program as the director does: Yes to the question.
        prompt.QueueAnswer(IDYES);
        pMain->reject();
        pMain.reset();
        QApplication::processEvents();
    }
    {
        SCOPED_TRACE("main window");
        ExpectAllAlike(arrMain);
    }
    {
        SCOPED_TRACE("scoreboard");
        ExpectAllAlike(arrBoard);
    }
}

namespace {
// The client windows as the window manager stacks them, bottom to top.
std::vector<unsigned long> ClientStacking()
{
    std::vector<unsigned long> ids;
    FILE* pPipe = ::popen("xprop -root _NET_CLIENT_LIST_STACKING", "r");
    if (!pPipe) return ids;
    std::string strOut;
    char szBuffer[512];
    while (std::fgets(szBuffer, sizeof szBuffer, pPipe)) strOut += szBuffer;
    ::pclose(pPipe);
    for (size_t nPos = strOut.find("0x"); nPos != std::string::npos; nPos = strOut.find("0x", nPos + 2))
        ids.push_back(std::stoul(strOut.substr(nPos), nullptr, 16));
    return ids;
}

long StackPlace(const std::vector<unsigned long>& ids, const QWidget& w)
{
    const auto it = std::find(ids.begin(), ids.end(), static_cast<unsigned long>(w.winId()));
    return it == ids.end() ? -1 : static_cast<long>(it - ids.begin());
}
}  // namespace

// The scoreboard belongs to the main window: at the start it stands in front
// of it, and stays there when the director works in the main window. The
// windows are built as main() builds them, by the program's wiring.
TEST_F(WindowPlacement, TheScoreboardStandsInFrontOfTheMainWindowFromTheStart)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    // The test answers the program's questions (installed over the wiring's).
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    CScoreBoardDlg* pBoard = program.Wiring().MainDlgServices().GetScoreBoardDlg();
    ASSERT_NE(pBoard, nullptr);
    ASSERT_TRUE(WaitFramedAndSettled(*pMain));
    ASSERT_TRUE(WaitFramedAndSettled(*pBoard));
    const auto inFront = [&] {
        const std::vector<unsigned long> ids = ClientStacking();
        return StackPlace(ids, *pMain) >= 0 && StackPlace(ids, *pBoard) > StackPlace(ids, *pMain);
    };
    EXPECT_TRUE(WaitUntil(inFront, 5000, PumpEvents));
    // The director clicks into the main window.
    pMain->raise();
    pMain->activateWindow();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(WaitUntil(inFront, 5000, PumpEvents));
    prompt.QueueAnswer(IDYES);
    pMain->reject();
    pMain.reset();
    QApplication::processEvents();
}

// A box that does not wait, told while the program starts (a damaged list
// found before the main window stands), stands in front of the main window
// and of the scoreboard once both are on the screen, where the director
// looks: the scoreboard, shown again once the main window is painted, does
// not cover it.
TEST_F(WindowPlacement, ABoxToldAtTheStartStandsInFrontOfTheScoreboard)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    const QString strText = "The list of pages kept for the web site is damaged.";
    UserPrompt().NonModalMessage(strText.toStdString(), "Brexovant");
    pMain->show();
    CScoreBoardDlg* pBoard = program.Wiring().MainDlgServices().GetScoreBoardDlg();
    ASSERT_NE(pBoard, nullptr);
    ASSERT_TRUE(WaitFramedAndSettled(*pMain));
    ASSERT_TRUE(WaitFramedAndSettled(*pBoard));
    QMessageBox* pBox = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pCandidate = qobject_cast<QMessageBox*>(p); pCandidate && pCandidate->text() == strText)
                    pBox = pCandidate;
            return pBox && pBox->isVisible();
        },
        5000, PumpEvents));
    ASSERT_TRUE(WaitFramedAndSettled(*pBox));
    // The scoreboard is shown again once the main window is painted; the box
    // stays in front after that.
    ASSERT_TRUE(program.WaitScoreBoardShownAgain());
    const auto boxInFront = [&] {
        const std::vector<unsigned long> ids = ClientStacking();
        const long nBox = StackPlace(ids, *pBox);
        return nBox > StackPlace(ids, *pMain) && nBox > StackPlace(ids, *pBoard);
    };
    EXPECT_TRUE(WaitUntil(boxInFront, 5000, PumpEvents)) << "the box stands behind another window of the program";
    pBox->close();
    pMain->CloseWithoutQuestion();
    pMain.reset();
    QApplication::processEvents();
}

// The fatal-error box stands in front of every box that does not wait, told
// while the program starts: of one told before it came (the sound device that
// cannot play), and of one told while it stands; it keeps the keys. Else the
// line that says why the program ends would be covered.
TEST_F(WindowPlacement, NoBoxToldAtTheStartStandsInFrontOfTheFatalBox)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramedAndSettled(*pMain));
    const auto boxWithText = [](const QString& strText) -> QMessageBox* {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* pBox = qobject_cast<QMessageBox*>(p); pBox && pBox->text() == strText && pBox->isVisible())
                return pBox;
        return nullptr;
    };
    const QString strBefore = "Told before the fatal box.", strWhile = "Told while the fatal box stands.",
                  strFatal = "The program ends: the reason is on this line.";
    UserPrompt().NonModalMessage(strBefore.toStdString(), "Brexovant");
    ASSERT_TRUE(WaitUntil([&] { return boxWithText(strBefore) != nullptr; }, 10000, PumpEvents));
    QMessageBox* pBefore = boxWithText(strBefore);
    ASSERT_TRUE(WaitFramedAndSettled(*pBefore));
    std::string strSeen = "the fatal box was not seen";
    // Looked at from inside the fatal box's own loop, which closes it.
    QTimer::singleShot(0, [&] {
        QMessageBox* pFatal = nullptr;
        if (!WaitUntil([&] { return (pFatal = boxWithText(strFatal)) != nullptr; }, 10000, PumpEvents)) return;
        WaitFramedAndSettled(*pFatal);
        UserPrompt().NonModalMessage(strWhile.toStdString(), "Brexovant");
        QMessageBox* pWhile = nullptr;
        if (WaitUntil([&] { return (pWhile = boxWithText(strWhile)) != nullptr; }, 10000, PumpEvents))
            WaitFramedAndSettled(*pWhile);
        const auto inFront = [&] {
            const std::vector<unsigned long> ids = ClientStacking();
            const long nFatal = StackPlace(ids, *pFatal);
            return pWhile && nFatal > StackPlace(ids, *pBefore) && nFatal > StackPlace(ids, *pWhile) &&
                   QApplication::activeWindow() == pFatal;
        };
        const bool bInFront = WaitUntil(inFront, 5000, PumpEvents);
        const std::vector<unsigned long> ids = ClientStacking();
        strSeen = bInFront ? std::string()
                           : "stacked (bottom to top) fatal " + std::to_string(StackPlace(ids, *pFatal)) + ", before " +
                                 std::to_string(StackPlace(ids, *pBefore)) + ", while " +
                                 (pWhile ? std::to_string(StackPlace(ids, *pWhile)) : std::string("not shown")) +
                                 "; the keys " + (QApplication::activeWindow() == pFatal ? "with it" : "elsewhere");
        pFatal->done(QMessageBox::Ok);
    });
    UserPrompt().FatalMessage(strFatal.toStdString());
    EXPECT_EQ(strSeen, "");
    for (const QString& strText : {strBefore, strWhile})
        if (QMessageBox* pBox = boxWithText(strText)) pBox->close();
    pMain->CloseWithoutQuestion();
    pMain.reset();
    QApplication::processEvents();
}
