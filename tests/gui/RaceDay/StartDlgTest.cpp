// The start-light window over the main window on the offscreen platform: it
// covers the event title, shows grey lights, then lit ones (red with
// jump-start detection), and Escape does not close it.
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/RaceDay/StartDlg.h"
#include "MainWindowFixture.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace StartDlgTests {

namespace {
// A race format that uses lanes 0 to 3 and asks for jump-start detection; the tests check both
// through the light window and the lanes.
class CJumpStartFormat : public CRaceManagerBase
{
public:
    // Any lane outside 0 to 3, negative ones included, is not in use, so only four lanes count at
    // go.
    bool IsLaneInUse(int nLane) override { return nLane >= 0 && nLane < 4; }
    bool SupportsJumpStartDetection() override { return true; }
};

// One snapshot of the light window: its geometry, whether it is visible, and the colour at the
// centre of each of the first three lights.
struct structSample
{
    QRect rcWindow;
    QRgb clrLight[3];
    bool bVisible = false;
};

class StartDlgWindow : public CMainWindowFixture
{
protected:
    // The factory ignores its argument and always builds a CJumpStartFormat.
    StartDlgWindow() : CMainWindowFixture([](int) { return new CJumpStartFormat(); }) {}
    void SetUp() override
    {
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n");
        m_pDlg->Engine().SetRaceType(eRaceTypeHeatRace);
    }

    // Runs a start through the installed sequence, sampling the light
    // window every 20 ms; Escape is pressed on it at the first sample.
    std::vector<structSample> RunStart()
    {
        std::vector<structSample> samples;
        QTimer sampler;
        bool bEscaped = false;
        // The timer fires inside the start sequence's modal loop, since StartDialogGo below blocks
        // until the sequence ends; ticks before the light window is the active modal widget are
        // skipped.
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            auto* pWindow = qobject_cast<CStartDlg*>(QApplication::activeModalWidget());
            if (!pWindow) return;
            if (!bEscaped) {
                bEscaped = true;
                // Escape, Return and a close request are sent once, at the first sample, so every
                // later sample shows whether the window withstood them.
                QTest::keyClick(pWindow, Qt::Key_Escape);
                QTest::keyClick(pWindow, Qt::Key_Return);
                pWindow->close();
            }
            structSample s;
            s.bVisible = pWindow->isVisible();
            s.rcWindow = pWindow->geometry();
            const QImage image = pWindow->grab().toImage();
            const structStartLightGeometry g = CStartDlgLogic::Geometry(pWindow->width(), pWindow->height());
            // The row through the middle of the lights: half of margin plus diameter from the top,
            // and the same offset is added to each light's left edge for the column.
            const int y = static_cast<int>((g.nMargin + g.dDiameter) / 2);
            for (int i = 0; i < 3; ++i)
                s.clrLight[i] = image.pixel(g.LightX(i) + static_cast<int>((g.nMargin + g.dDiameter) / 2), y) & 0xFFFFFF;
            samples.push_back(s);
        });
        sampler.start(20);
        StartSequence().StartDialogGo(false);
        return samples;
    }
    QRect TitleRect()
    {
        // The event title's rectangle in global coordinates, which the light window's geometry is
        // compared with.
        QWidget* p = m_pDlg->GetDlgItem(IDC_EVENT_TITLE);
        return QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    }
};

// True if any sample shows colour clr on light nLight.
bool Has(const std::vector<structSample>& samples, int nLight, QRgb clr)
{
    for (const structSample& s : samples)
        if (s.clrLight[nLight] == clr) return true;
    return false;
}
}  // namespace

TEST_F(StartDlgWindow, YellowLightsOverTheEventTitle)
{
    EXPECT_TRUE(StartSequence().CanShowLights());
    g_pSettings->StartSound.Set(1);
    const std::vector<structSample> samples = RunStart();
    // At least 10 samples of 20 ms each, so the window was up for about 200 ms or more.
    ASSERT_GE(samples.size(), 10u);
    // Masked like the samples, since qRgb sets full alpha.
    const QRgb grey = qRgb(164, 164, 164) & 0xFFFFFF, yellow = qRgb(255, 255, 0) & 0xFFFFFF;
    EXPECT_EQ(samples.front().clrLight[0], grey);
    // With this start sound the window lies exactly over the event title.
    EXPECT_EQ(samples.front().rcWindow, TitleRect());
    EXPECT_TRUE(Has(samples, 0, yellow));
    EXPECT_TRUE(Has(samples, 2, yellow));
    EXPECT_FALSE(Has(samples, 0, qRgb(255, 0, 0) & 0xFFFFFF));
    // Escape, Enter and the close box left it open to the end.
    EXPECT_TRUE(samples.back().bVisible);
    EXPECT_EQ(samples.back().clrLight[2], yellow);
    // The lanes the format uses count at go.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_pDlg->Engine().m_lanes[i].bCounting, i < 4 ? 1 : 0);
}

TEST_F(StartDlgWindow, RedLightsWithJumpStartDetection)
{
    g_pSettings->StartSound.Set(5);
    g_pSettings->Stint.Set(1);
    const std::vector<structSample> samples = RunStart();
    ASSERT_FALSE(samples.empty());
    // With these settings the window sits 2 pixels lower than the title.
    EXPECT_EQ(samples.front().rcWindow, TitleRect().translated(0, 2));
    EXPECT_EQ(samples.front().clrLight[0], qRgb(164, 164, 164) & 0xFFFFFF);
    EXPECT_TRUE(Has(samples, 2, qRgb(255, 0, 0) & 0xFFFFFF));
    EXPECT_FALSE(Has(samples, 0, qRgb(255, 255, 0) & 0xFFFFFF));
}

TEST_F(StartDlgWindow, HiddenMainWindowShowsNoLights)
{
    // With the main window hidden, the sequence reports that it cannot show the lights.
    m_pDlg->hide();
    EXPECT_FALSE(StartSequence().CanShowLights());
}

}  // namespace StartDlgTests
