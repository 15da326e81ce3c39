// A race on the real main window (offscreen platform) with the lap timer
// played on a pseudo-terminal: the start lights run, the device's track-call
// switch stops the race and restarts it through the lights, and the lap in
// progress leaves the stopped time out.
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/RaceDay/StartDlg.h"
#include "MainWindowFixture.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace TrackCallWindowTests {

namespace {
class CTwoLaneFormat : public CRaceManagerBase
{
public:
    bool IsLaneInUse(int nLane) override { return nLane == 0 || nLane == 1; }
};

class CLightWindowCounter : public QObject
{
public:
    int nShown = 0;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show && qobject_cast<CStartDlg*>(pObject)) ++nShown;
        return false;
    }
};

class TrackCallWindow : public CMainWindowFixture
{
protected:
    TrackCallWindow() : CMainWindowFixture([](int) { return new CTwoLaneFormat(); }) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_device.IsValid());
        m_device.nAckTicks = 10000;
        m_device.StartAnswering("> ChronzetII - 2.3\n");
        Open("[PgmSetup]\r\nCOM_A=" + m_device.SlavePath() +
             "\r\n[TrkSetup]\r\nNumberOfLanes=2\r\nRemoteTrackCallMode=1\r\n[Options]\r\nMinLapTime=0.05\r\n"
             "StintTime=600\r\nStartSound=1\r\n");
        // The window's lap timer is this test's device; else the failure says
        // why its port was not opened and what the window holds instead.
        WaitUntil([] { return CChronzet::GetInstance()->IsReading(); }, 8000, PumpEvents);
        ASSERT_EQ(m_device.NotOpenedBy(), "") << CChronzet::FailureLines(CChronzet::GetInstance()->ConnectFailures());
        m_pDlg->Engine().SetRaceType(eRaceTypeHeatRace);
        // Counts the start-light windows as they are shown: a lap now reaches
        // the window as it arrives, so the time between two light windows can
        // be shorter than any sampling period.
        qApp->installEventFilter(&m_lightCounter);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_lightCounter);
        m_pDlg.reset();
    }
    structLane& Lane(int i) { return m_pDlg->Engine().m_lanes[i]; }
    void Pass(int nLane, uint32_t nMs) { ASSERT_TRUE(m_device.Send(CPtyDevice::Report(static_cast<char>('1' + nLane), nMs))); }

    CPtyDevice m_device;
    CLightWindowCounter m_lightCounter;
    int& m_nLightWindows = m_lightCounter.nShown;
};
}  // namespace

TEST_F(TrackCallWindow, RemoteSwitchStopsAndRestartsTheRaceThroughTheLights)
{
    CEngine& engine = m_pDlg->Engine();
    ASSERT_TRUE(WaitUntil([] { return CChronzet::GetInstance()->IsReading(); }, 8000, PumpEvents));
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    auto* pStart = qobject_cast<QAbstractButton*>(m_pDlg->GetDlgItem(IDC_START));
    ASSERT_NE(pStart, nullptr);
    m_device.nAckTicks = 10000;
    pStart->click();  // returns when the lights are out
    ASSERT_EQ(engine.GetRaceState(), eRaceStateRacing);
    ASSERT_EQ(pRelay->GetState(), ePowerRacing);
    EXPECT_EQ(m_nLightWindows, 1);
    EXPECT_DOUBLE_EQ(Lane(0).dLastPassing, 10.0);

    // The power came on at go: the first passing is a lap from the power-on,
    // the next one a lap from the first.
    Pass(0, 11000);
    Pass(0, 14000);
    ASSERT_TRUE(WaitUntil([&] { return Lane(0).dLastPassing == 14.0; }, 8000, PumpEvents)) << Lane(0).dLastPassing;
    EXPECT_DOUBLE_EQ(Lane(0).dLastLap, 3.0);
    EXPECT_DOUBLE_EQ(Lane(0).dStintLaps, 2.0);

    // The switch reports 'D', which this mode takes as the call's start.
    m_device.nAckTicks = 15000;
    ASSERT_TRUE(m_device.Send(CPtyDevice::Report('D', 15000)));
    ASSERT_TRUE(WaitUntil([&] { return pRelay->GetState() == ePowerTrackCallRace; }, 8000, PumpEvents));
    EXPECT_TRUE(CWatch::GetInstance()->IsPaused());
    EXPECT_EQ(CTrackCall::GetInstance()->GetLastSource(), 0);

    // Ten seconds of device time later 'A' ends it: the lights run again.
    m_device.nAckTicks = 25000;
    ASSERT_TRUE(m_device.Send(CPtyDevice::Report('A', 25000)));
    ASSERT_TRUE(WaitUntil([&] { return pRelay->GetState() == ePowerRacing; }, 8000, PumpEvents));
    EXPECT_FALSE(CWatch::GetInstance()->IsPaused());
    EXPECT_EQ(m_nLightWindows, 2);
    // The lap in progress and the stint race time leave the stopped time out.
    EXPECT_DOUBLE_EQ(Lane(0).dLastPassing, 24.0);
    EXPECT_DOUBLE_EQ(Lane(0).dStintRaceTime, -20.0);
    EXPECT_EQ(Lane(0).bLapSeen, 1);
    // Laps count again after the restart.
    Pass(0, 35000);
    ASSERT_TRUE(WaitUntil([&] { return Lane(0).dLastPassing == 35.0; }, 8000, PumpEvents)) << Lane(0).dLastPassing;
}

}  // namespace TrackCallWindowTests
