// A lap timer that restarts in a stint starts its clock at 0 again, while the
// program compares its times with those from before: its clock is joined on
// across the restart, so no lap is lost and the run-out keeps its bound. The
// lap-timer link on a real serial port (a pseudo-terminal the test plays as
// the device), the engine's lap processing and the main tick.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace LapTimerClockTests {

namespace {
constexpr const char* kBoot = "> ChronzetII - 2.3\n";

class LapTimerClock : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(2);
        m_pEngine->SetRaceType(0);
        ASSERT_TRUE(m_device.IsValid());
        m_device.StartAnswering(kBoot);
        g_pSettings->COM_A.Set(m_device.SlavePath());
        m_pEngine->OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine);
        m_services.bRealPower = true;
        m_view.onStop2 = [this] { m_pEngine->PauseLanes(); };
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
        // The device has run for 100 s when the stint starts.
        m_device.nAckTicks = 100000;
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        ASSERT_EQ(m_pEngine->GetLane(0).dPreviousDetection, 100.0);
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_bed.DestroyEngine();
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }

    // Ticks until lane nLane (0-7) has taken the passing at nMs milliseconds
    // of the device's own clock (counted or not).
    void Take(int nLane, uint32_t nMs)
    {
        const bool bTaken = WaitUntil(
            [&] {
                Tick();
                return m_pEngine->GetLane(nLane).dDetectionOwnClock == nMs / 1000.0;
            },
            5000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        EXPECT_TRUE(bTaken) << "no passing on lane " << nLane << " at " << nMs << " ms of its clock";
    }
    void Pass(int nLane, uint32_t nMs)
    {
        EXPECT_TRUE(m_device.Send(CPtyDevice::Report(static_cast<char>('1' + nLane), nMs)));
        Take(nLane, nMs);
    }
    // The device restarts after the bytes strBefore: its boot line, and its
    // clock from 0. The race's power is matched (power commands it
    // acknowledges at nAckMs of its new clock); returns once the history has
    // the match's last power line, strLastPower.
    void Restart(const std::string& strBefore, uint32_t nAckMs, const std::string& strLastPower)
    {
        m_device.nAckTicks = nAckMs;
        m_history.log.Clear();
        ASSERT_TRUE(m_device.Send(strBefore + kBoot));
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const std::string& s : m_history.log.Lines())
                    if (s.rfind(strLastPower + " ", 0) == 0) return true;
                return false;
            },
            5000));
    }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CEngineTestBed m_bed{true};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyInstalled{&m_history};
    CManualMillisecondTimer*& m_pClock = m_bed.m_pClock;
    CPtyDevice m_device;
    CEngine*& m_pEngine = m_bed.m_pEngine;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickView m_view;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

// The lap timer restarts mid-stint: a passing it sent just before (in the
// same burst as its boot line) keeps its own time; every passing after
// counts, its time joined on from there by the program's clock. The lap
// across the restart is measured by the program's clock: it counts but is no
// timed lap (no best lap, no record); the laps after it are the device's own.
TEST_F(LapTimerClock, ARestartMidStintLosesNoLap)
{
    Pass(0, 101000);
    Pass(0, 105000);
    ASSERT_EQ(m_pEngine->GetLane(0).dBestLap, 4.0);
    Restart(CPtyDevice::Report('2', 105500), 1500, "PowerOn mask=03");
    Take(1, 105500);
    EXPECT_EQ(m_pEngine->GetLane(1).dDetectionTime, 105.5);  // read before the boot line: not shifted
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 1.0);

    Pass(0, 3000);
    const CEngine::structLane& r = m_pEngine->GetLane(0);
    EXPECT_EQ(r.dStintLaps, 3.0);
    // The program's clock stood still since 105.5 s was read: the power
    // match's acknowledge (1.5 s on the new clock) is at 105.5 s, so this
    // passing at 107 s.
    EXPECT_NEAR(r.dDetectionTime, 107.0, 1e-9);
    EXPECT_NEAR(r.dLastLap, 2.0, 1e-9);
    EXPECT_EQ(r.dBestLap, 4.0);  // shorter, but measured across the restart
    EXPECT_EQ(r.bTimingStartedBefore, 0);
    const std::vector<std::string> laps = m_history.laps.Lines();
    ASSERT_FALSE(laps.empty());
    EXPECT_EQ(laps.back().rfind("lane 1 laps 3 lap ", 0), 0u) << laps.back();
    EXPECT_TRUE(laps.back().ends_with(" valid 0")) << laps.back();

    struct structStep
    {
        int nLane;
        uint32_t nMs;  // on the device's new clock
        double dLaps, dLastLap, dBestLap;
    };
    const structStep steps[] = {
        {1, 4000, 2.0, 2.5, NO_TIME},  // lane 2's lap across the restart: counted, not timed
        {0, 7000, 4.0, 4.0, 4.0},
        {0, 10500, 5.0, 3.5, 3.5},
        {1, 8500, 3.0, 4.5, 4.5},
    };
    for (const structStep& s : steps) {
        SCOPED_TRACE(std::to_string(s.nLane) + " at " + std::to_string(s.nMs));
        Pass(s.nLane, s.nMs);
        const CEngine::structLane& lane = m_pEngine->GetLane(s.nLane);
        EXPECT_EQ(lane.dStintLaps, s.dLaps);
        EXPECT_NEAR(lane.dLastLap, s.dLastLap, 1e-9);
        EXPECT_NEAR(lane.dBestLap, s.dBestLap, 1e-9);
    }
}

// The lap timer restarts inside the run-out after the race time's power-off:
// its bound stays 2 s after that power-off by the device's joined clock: a
// passing inside it is a lap, one past it none.
TEST_F(LapTimerClock, ARestartInsideTheRunOutKeepsItsBound)
{
    Pass(0, 101000);
    Pass(1, 101500);
    // The race time runs out; the device acknowledges the power-off at 110 s.
    m_device.nAckTicks = 110000;
    CWatch* pWatch = CWatch::GetInstance();
    m_pClock->Step(static_cast<uint32_t>(std::ceil(pWatch->GetRemainingTime() * 1000.0)) + 1);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // Restarted: the power match's acknowledge at 20 ms of its new clock.
    Restart(std::string(), 20, "PowerOff mask=ff");
    Pass(0, 120);
    Pass(1, 3000);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // The program's clock stood still since the power-off but for the step's
    // last millisecond, which the acknowledge may have been read before or
    // after: its acknowledge on the new clock is at 110 s (or 1 ms later),
    // lane 1's passing 0.1 s later, lane 2's 2.98 s later.
    EXPECT_NEAR(m_pEngine->GetLane(0).dDetectionTime, 110.1, 0.0011);
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 2.0);
    EXPECT_NEAR(m_pEngine->GetLane(1).dDetectionTime, 112.98, 0.0011);
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 1.0);  // past the bound: no lap
}

// Passings the device stamped in the run-out's last milliseconds reach the
// port late (an adapter's latency timer, the wire), after the program's
// clock has passed the run-out's two seconds: the run-out ends only once the
// bound (the power-off's acknowledge and two seconds) has passed with the
// time a report takes to the port, and they count.
TEST_F(LapTimerClock, PassingsWrittenLateInTheRunOutsLastMillisecondsCount)
{
    Pass(0, 101000);
    Pass(1, 101500);
    m_device.nAckTicks = 110000;
    CWatch* pWatch = CWatch::GetInstance();
    m_pClock->Step(static_cast<uint32_t>(std::ceil(pWatch->GetRemainingTime() * 1000.0)) + 1);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // Two seconds on the program's clock since the power-off's acknowledge:
    // reports stamped just before are still on their way.
    m_pClock->Step(2001);
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    Pass(0, 111990);
    Pass(1, 111999);
    m_pClock->Step(REPORT_TRANSIT_MS);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 2.0);
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 2.0);
}

}  // namespace LapTimerClockTests
