// A race end to end without a window: the lap-timer link on a real serial
// port (a pseudo-terminal whose master side the test plays as the device),
// and once more on the simulator; passings at known device times go through
// the engine's lap processing and the 50 ms tick into the lane fields.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "EngineTestBed.h"
#include "MainTickFakes.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace MainTickRaceTests {

namespace {
bool Has(const std::vector<std::string>& log, const std::string& s)
{
    return std::find(log.begin(), log.end(), s) != log.end();
}

enum class ELink { PseudoTerminal, Simulator };

class MainTickRace : public testing::TestWithParam<ELink>
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->GlowTime.Set(2);
        m_pEngine->SetRaceType(0);

        if (GetParam() == ELink::PseudoTerminal) {
            ASSERT_TRUE(m_device.IsValid());
            m_device.StartAnswering("> ChronzetII - 2.3\n");
            g_pSettings->COM_A.Set(m_device.SlavePath());  // the real serial port
        } else {
            m_simulatorTransport.emplace([this](const std::string&) -> std::shared_ptr<CHardwareAccess> {
                auto p = std::make_shared<CChronzetSimulator>();
                m_pSimulator = p;
                return p;
            });
        }
        m_pEngine->OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine);
        m_services.bRealPower = true;
        m_view.onStop2 = [this] { m_pEngine->PauseLanes(); };
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_bed.DestroyEngine();
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }

    // A passing of lane nLane (0-7) at the device time of nMs milliseconds;
    // ticks until the engine has taken it. Returns the ticks it took.
    int Pass(int nLane, uint32_t nMs)
    {
        double dExpected = nMs / 1000.0;
        if (GetParam() == ELink::PseudoTerminal) {
            EXPECT_TRUE(m_device.Send(CPtyDevice::Report(static_cast<char>('1' + nLane), nMs)));
        } else {
            // The simulator stamps with the race clock: bring it to the time.
            const uint32_t nNow = CWatch::GetInstance()->GetTime();
            if (nMs > nNow) m_pClock->Step(nMs - nNow);
            EXPECT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
            dExpected = CWatch::GetInstance()->GetTime() / 1000.0;
            CChronzet::GetInstance()->SimulateLaneNow(nLane);
        }
        int nTicks = 0;
        const bool bTaken = WaitUntil(
            [&] {
                Tick();
                ++nTicks;
                return std::fabs(m_pEngine->GetLane(nLane).dDetectionTime - dExpected) < 1e-9;
            },
            5000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        if (bTaken) return nTicks;
        ADD_FAILURE() << "no passing on lane " << nLane << " at " << dExpected;
        return -1;
    }
    std::string Field(int nLane, int structMainLaneIds::*pField) { return m_view.GetText(FakeLaneIds(nLane).*pField); }

    // The base behaviour: Start races on a clock that runs out.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    // The simulator on every port, for the runs that do not use the pseudo-terminal.
    std::optional<CScopedHook<CChronzetTransportFactoryHook>> m_simulatorTransport;
    CEngineTestBed m_bed{true};
    CTempDir& m_data = m_bed.m_data;
    CRecordingPrompt& m_prompt = m_bed.m_prompt;
    CManualMillisecondTimer*& m_pClock = m_bed.m_pClock;
    CPtyDevice m_device;
    std::shared_ptr<CChronzetSimulator> m_pSimulator;
    CEngine*& m_pEngine = m_bed.m_pEngine;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickView m_view;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

TEST_P(MainTickRace, LapsReachTheLaneFields)
{
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // The track was off (the link's open switched it off): the start does
    // not switch it off again, one power-off has one history line.
    EXPECT_FALSE(Has(m_services.log, "PowerOff(255,0)"));
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerRacing);
    // Every lane's first lap counts from the power-on's acknowledge.
    const uint32_t t0 = static_cast<uint32_t>(std::lround(m_pEngine->GetLane(0).dPreviousDetection * 1000.0));
    EXPECT_EQ(m_pEngine->GetLane(1).dPreviousDetection, m_pEngine->GetLane(0).dPreviousDetection);
    EXPECT_EQ(Field(0, &structMainLaneIds::nLapTime), "---");
    Tick();
    m_view.log.clear();

    struct Step
    {
        int nLane;
        uint32_t nMs;
        const char* laps;
        const char* lapTime;
        const char* best;
        double dLastLap, dBestLap;
        int nPosition0, nPosition1;  // free practice keeps no running positions
    };
    const std::vector<Step> steps = {
        {0, 1000, "  1", "1.000", "---", 1.0, NO_TIME, 0, 0},
        {1, 1500, "  1", "1.500", "---", 1.5, NO_TIME, 0, 0},
        {0, 5321, "  2", "4.321", "4.321", 4.321, 4.321, 0, 0},
        {1, 5700, "  2", "4.200", "4.200", 4.2, 4.2, 0, 0},
        {0, 9400, "  3", "4.079", "4.079", 4.079, 4.079, 0, 0},
        {0, 14000, "  4", "4.600", "4.079", 4.6, 4.079, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.nLane) + " at " + std::to_string(s.nMs));
        const int nTicks = Pass(s.nLane, t0 + s.nMs);
        EXPECT_GE(nTicks, 1);
        const CEngine::structLane& r = m_pEngine->GetLane(s.nLane);
        EXPECT_NEAR(r.dLastLap, s.dLastLap, 1e-9);
        EXPECT_NEAR(r.dBestLap, s.dBestLap, 1e-6);
        EXPECT_EQ(Field(s.nLane, &structMainLaneIds::nLaps), s.laps);
        EXPECT_EQ(Field(s.nLane, &structMainLaneIds::nTotal), s.laps);
        EXPECT_EQ(Field(s.nLane, &structMainLaneIds::nLapTime), s.lapTime);
        EXPECT_EQ(Field(s.nLane, &structMainLaneIds::nBest).substr(0, 5), s.best);
        EXPECT_EQ(m_view.F(FakeLaneIds(s.nLane).nLaps).clrBk, 0x99FFCCu);
        EXPECT_EQ(m_pEngine->GetLane(0).nPosition, s.nPosition0);
        EXPECT_EQ(m_pEngine->GetLane(1).nPosition, s.nPosition1);
        EXPECT_EQ(r.bDistanceChanged, 0);
    }
    // The glow goes after GlowTime ticks of racing power.
    Tick();
    Tick();
    EXPECT_EQ(m_view.F(FakeLaneIds(0).nLaps).clrBk, 0xC8C8C8u);
    EXPECT_GE(m_view.nRepaints, 6);

    // The race time runs out: power off, run-out, then the stint's end; the
    // lanes stop counting.
    CWatch* pWatch = CWatch::GetInstance();
    m_pClock->Step(static_cast<uint32_t>(std::ceil(pWatch->GetRemainingTime() * 1000.0)) + 1);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    EXPECT_TRUE(Has(m_view.log, "OnButtonStop2(0)"));
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerOff);
    // The run-out's two seconds from the power-off's acknowledge, and the
    // time a report of its last moment may take to the port.
    m_pClock->Step(2001 + REPORT_TRANSIT_MS);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
    EXPECT_EQ(m_pEngine->GetLane(0).bCounting, 0);
    // Free practice sends no scoreboard records.
    EXPECT_FALSE(Has(m_services.log, "SendLaneRecord(0,1)"));
    Tick();
    EXPECT_TRUE(Has(m_view.log, "SetupMainDisplay"));
    // A passing the device reports after the stint changes nothing.
    if (GetParam() == ELink::PseudoTerminal) {
        Pass(0, t0 + 80000);
        EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 4.0);
        EXPECT_EQ(Field(0, &structMainLaneIds::nLaps), "  4");
    }
    EXPECT_EQ(m_prompt.Count(), 0u);
}

// A passing reaches its lane field as it arrives: the link wakes the GUI
// thread (here the test, running what was handed to it) and the lap is taken
// in without a tick; the tick's other work waits for the tick. Passings that
// come together on one lane each get a wake of their own.
TEST_P(MainTickRace, LapsReachTheLaneFieldsAsTheyArrive)
{
    std::mutex lock;
    std::condition_variable posted;
    int nWakes = 0;
    m_pEngine->SetLapWaker([&] {
        std::lock_guard<std::mutex> guard(lock);
        ++nWakes;
        posted.notify_all();
    });
    // Runs one call the link handed to the GUI thread; false when none came.
    auto runWake = [&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!posted.wait_for(guard, std::chrono::seconds(5), [&] { return nWakes > 0; })) return false;
        --nWakes;
        guard.unlock();
        m_pTick->OnLapsArrived();
        return true;
    };
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    const uint32_t t0 = static_cast<uint32_t>(std::lround(m_pEngine->GetLane(0).dPreviousDetection * 1000.0));
    const int nScoreboardTicks = m_services.nScoreboardTicks;
    const int nRepaints = m_view.nRepaints;
    if (GetParam() == ELink::PseudoTerminal) {
        // Two passings of lane 1 in one burst, one of lane 2.
        ASSERT_TRUE(m_device.Send(CPtyDevice::Report('1', t0 + 1000) + CPtyDevice::Report('2', t0 + 1500) +
                                  CPtyDevice::Report('1', t0 + 5321)));
    } else {
        m_pClock->Step(1000);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
        CChronzet::GetInstance()->SimulateLaneNow(0);
        CChronzet::GetInstance()->SimulateLaneNow(1);
        // Lane 1's second passing a lap later (at once it would be too short a lap).
        m_pClock->Step(4000);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
        CChronzet::GetInstance()->SimulateLaneNow(0);
    }
    // However the passings are spread over wakes, each is taken in without a tick.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((m_pEngine->GetLane(0).dStintLaps < 2 || m_pEngine->GetLane(1).dStintLaps < 1) &&
           std::chrono::steady_clock::now() < deadline)
        if (!runWake()) break;
    EXPECT_EQ(Field(0, &structMainLaneIds::nLaps), "  2");
    EXPECT_EQ(Field(1, &structMainLaneIds::nLaps), "  1");
    EXPECT_EQ(m_view.F(FakeLaneIds(0).nLaps).clrBk, 0x99FFCCu);
    if (GetParam() == ELink::PseudoTerminal) {
        EXPECT_EQ(Field(0, &structMainLaneIds::nLapTime), "4.321");
        EXPECT_EQ(Field(1, &structMainLaneIds::nLapTime), "1.500");
    }
    EXPECT_GT(m_view.nRepaints, nRepaints);
    // The tick's own work did not run: no scoreboard tick, the glow not counted down.
    EXPECT_EQ(m_services.nScoreboardTicks, nScoreboardTicks);
    EXPECT_EQ(m_pEngine->GetLane(0).nAuxCounter, 2);
    Tick();
    EXPECT_EQ(m_services.nScoreboardTicks, nScoreboardTicks + 1);
    EXPECT_EQ(m_pEngine->GetLane(0).nAuxCounter, 1);
    m_pEngine->SetLapWaker(nullptr);
}

// The run-out's bound is a passing's own device time, however late the
// program reads it: the window's tick held across the run-out's end, a
// passing 1.9 s after the end's power-off is still on its way in (half its
// report read) when the tick comes back; the stint's results wait for it and
// it is a lap, while one 2.1 s after is none. Over the pseudo-terminal only:
// the simulator queues a passing as it makes it.
class MainTickRaceOverThePort : public MainTickRace
{
};

TEST_P(MainTickRaceOverThePort, APassingInsideTheRunOutCountsHoweverLateItIsRead)
{
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    const uint32_t t0 = static_cast<uint32_t>(std::lround(m_pEngine->GetLane(0).dPreviousDetection * 1000.0));
    Pass(0, t0 + 1000);
    Pass(1, t0 + 1500);
    // The race time runs out; the device acknowledges the power-off at t0 + 10 s.
    const uint32_t nOff = t0 + 10000;
    m_device.nAckTicks = nOff;
    CWatch* pWatch = CWatch::GetInstance();
    m_pClock->Step(static_cast<uint32_t>(std::ceil(pWatch->GetRemainingTime() * 1000.0)) + 1);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // The tick held across the run-out's end: lane 2 after the bound, lane 1
    // inside it with only the first half of its report read.
    m_pClock->Step(2500);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    ASSERT_TRUE(m_device.Send(CPtyDevice::Report('2', nOff + 2100)));
    const std::string strInside = CPtyDevice::Report('1', nOff + 1900);
    ASSERT_TRUE(m_device.Send(strInside.substr(0, 3)));
    ASSERT_TRUE(WaitUntil([&] { return m_pEngine->PassingsMayBeOnTheirWay(); }));
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);  // the results wait
    ASSERT_TRUE(m_device.Send(strInside.substr(3)));
    ASSERT_TRUE(WaitUntil([&] { return !m_pEngine->PassingsMayBeOnTheirWay(); }));
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
    EXPECT_EQ(std::floor(m_pEngine->GetLane(0).dStintLaps), 2.0);
    EXPECT_EQ(std::floor(m_pEngine->GetLane(1).dStintLaps), 1.0);
}

std::string LinkName(const testing::TestParamInfo<ELink>& info)
{
    return info.param == ELink::PseudoTerminal ? std::string("PseudoTerminal") : std::string("Simulator");
}

INSTANTIATE_TEST_SUITE_P(Links, MainTickRace, testing::Values(ELink::PseudoTerminal, ELink::Simulator), LinkName);
INSTANTIATE_TEST_SUITE_P(Links, MainTickRaceOverThePort, testing::Values(ELink::PseudoTerminal), LinkName);

}  // namespace MainTickRaceTests
