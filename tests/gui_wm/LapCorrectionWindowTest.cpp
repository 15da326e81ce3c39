// The lap-correction dialog opens where the director still sees the lanes'
// counters: over none of them, on the screen, with the main window at its
// own size and maximised.
#include "PrivateDesktop.h"

#include "CoreCode/Engine/Engine.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/RaceDay/CorrectionDlg.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Each test gets a race-format hook, a temporary data directory, a runtime directory and a
// recording prompt installed as the user-prompt service; m_prompt is declared before its seam, so
// it is destroyed only after the seam is removed.
class LapCorrectionWindow : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
    // While the hook is in scope, every race format the factory is asked for, whatever its number,
    // is a plain CRaceManagerBase.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
};
}  // namespace

TEST_F(LapCorrectionWindow, OpensOverNoCounterOfTheLanesInUse)
{
    REQUIRE_DESKTOP();
    struct structCase
    {
        const char* pszName;
        int nLanes;
        bool bMaximised;
    };
    // Both lane counts, each with the main window at its own size and maximised, so the dialog is
    // checked against 40 counters and against 20.
    const structCase cases[] = {{"8 lanes", 8, false}, {"8 lanes, maximised", 8, true}, {"4 lanes", 4, false},
                                {"4 lanes, maximised", 4, true}};
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The ini is rewritten before each main window is built, so that window reads this case's
        // lane count, e.g. "NumberOfLanes=4".
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=" +
                                                     std::to_string(c.nLanes) + "\r\n");
        CQtMainDlgServices services;
        CBrexovantDlg main(std::vector<std::string>{"brexovant", "path=" + m_data.Path()}, &services);
        main.OnInitDialog();
        main.show();
        if (c.bMaximised) main.showMaximized();
        ASSERT_TRUE(WaitFramed(main));
        // Maximised once the window manager made it so and its size came:
        // the lanes' counters are read where they then stand.
        if (c.bMaximised)
            ASSERT_TRUE(WaitUntil(
                [&] {
                    // The counters are measured only once the frame spans at least the available
                    // screen width, waiting up to 30000 ms while pumping events.
                    return main.isMaximized() &&
                           main.frameGeometry().width() >= main.screen()->availableGeometry().width();
                },
                30000, PumpEvents));
        ASSERT_TRUE(WaitPlacedByTheWindowManager(main));
        QRect rcCovered, rcScreen;
        bool bOnScreen = false;
        std::vector<QRect> arrCounters;
        // Five controls per lane in use, each taken as a global rectangle: 8 lanes give 40
        // rectangles.
        for (int i = 0; i < c.nLanes; ++i)
            for (int nId : {MainLaneIds(i).nNumber, MainLaneIds(i).nName, MainLaneIds(i).nPosition,
                            MainLaneIds(i).nLaps, MainLaneIds(i).nTotal}) {
                QWidget* p = main.GetDlgItem(nId);
                arrCounters.push_back(QRect(p->mapToGlobal(QPoint(0, 0)), p->size()));
            }
        // The frame geometry of the dialog's window handle includes the window manager's
        // decoration, which is what covers the counters.
        WhenModalShows<CCorrectionDlg>([&](CCorrectionDlg* pDlg) {
            // Where the window manager has put it, as Qt has taken that up.
            WaitFramed(*pDlg);
            WaitPlacedByTheWindowManager(*pDlg);
            rcCovered = pDlg->windowHandle()->frameGeometry();
            rcScreen = main.screen()->availableGeometry();
            bOnScreen = rcScreen.contains(rcCovered);
            pDlg->accept();
        });
        // The expectations below rely on the handler above having filled rcCovered and bOnScreen
        // during this click.
        main.Controls().ItemAs<QAbstractButton>(IDC_MANUAL_LAP_CORRECTION)->click();
        EXPECT_TRUE(bOnScreen) << "the dialog's frame " << rcCovered.x() << "," << rcCovered.y() << " "
                               << rcCovered.width() << "x" << rcCovered.height() << ", the screen " << rcScreen.width()
                               << "x" << rcScreen.height();
        // No counter may touch the dialog's frame, not even by one pixel.
        for (const QRect& rc : arrCounters) EXPECT_FALSE(rcCovered.intersects(rc));
        // Queued before reject, so any question the closing main window asks is answered Yes.
        m_prompt.QueueAnswer(IDYES);
        main.reject();
    }
}
