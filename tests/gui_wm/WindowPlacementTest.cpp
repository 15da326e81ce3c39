// Window placement under a real window manager: a window opened again, or the
// program started again, stands where it stood, at the size it had. The frame
// the window manager draws is known only once a window has been framed, so
// the stored window rectangle and the restored client area must be reckoned
// with the same frame.
#include "PrivateDesktop.h"

#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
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
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Rectangles in the messages as numbers.
void PrintTo(const QRect& rc, std::ostream* pOut)
{
    *pOut << rc.width() << "x" << rc.height() << "+" << rc.x() << "+" << rc.y();
}
void PrintTo(const QSize& size, std::ostream* pOut) { *pOut << size.width() << "x" << size.height(); }

namespace {
// Waits until the window manager has framed the window and any correction of
// its placement is done.
bool WaitFramedAndSettled(QWidget& w)
{
    const bool bFramed = WaitUntil(
        [&] {
            QApplication::processEvents();
            return w.isVisible() && w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
        },
        10000);
    WaitUntil(
        [] {
            QApplication::processEvents();
            return false;
        },
        400);
    return bFramed;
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
