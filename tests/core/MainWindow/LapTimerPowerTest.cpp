// The track power around a lap timer that restarts or is away: a device its
// own power-on restarts is left off until the director's word, the race's
// power-off never waits behind a power match, and a stint started while the
// lap timer is away times no lap from before its lanes had power. The
// lap-timer link on a real serial port (a pseudo-terminal the test plays as
// the device, reached through a link a replug may point at another one), the
// engine's relays and track call, and the main tick.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace LapTimerPowerTests {

namespace {
constexpr const char* kBoot = "> ChronzetII - 2.3\n";
constexpr const char* kHoldLine = "Chronzet restarts at each power-on: track power left off";

size_t Count(const std::string& strIn, const std::string& strWhat)
{
    size_t n = 0;
    for (size_t i = strIn.find(strWhat); i != std::string::npos; i = strIn.find(strWhat, i + 1)) ++n;
    return n;
}

class LapTimerPower : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(2);
        m_pEngine->SetRaceType(0);
        ASSERT_TRUE(m_pDevice->IsValid());
        m_pDevice->StartAnswering(kBoot);
        std::filesystem::create_symlink(m_pDevice->SlavePath(), m_strNode);
        g_pSettings->COM_A.Set(m_strNode);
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
    size_t HistoryCount(const std::string& strStart)
    {
        const std::vector<std::string> lines = m_history.log.Lines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& s) { return s.rfind(strStart, 0) == 0; }));
    }
    // Ticks (the window's hand-offs run) until the track call holds the power.
    bool HeldByATrackCall()
    {
        return WaitUntil(
            [&] {
                Tick();
                return CPowerRelay::GetInstance()->GetState() == ePowerTrackCallRace;
            },
            5000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    }
    size_t BoxesSaying(const std::string& strText)
    {
        const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
        return static_cast<size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const structPromptCall& c) { return c.strText == strText; }));
    }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CEngineTestBed m_bed{true};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyInstalled{&m_history};
    // No stable names: the port comes back where it was.
    CScopedHook<CChronzetDeviceFolderHook> m_devices{[this] { return m_bed.m_data.Path(); }};
    const std::string m_strNode = m_bed.m_data.File("ttyS0");
    CManualMillisecondTimer*& m_pClock = m_bed.m_pClock;
    std::unique_ptr<CPtyDevice> m_pDevice = std::make_unique<CPtyDevice>();
    CEngine*& m_pEngine = m_bed.m_pEngine;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickView m_view;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

// The lap timer restarts right after each power-on (relays without lash-back
// diodes). The stint's power-on restarts it, and the match's power-on after
// that restart again: the second time in a row its lanes are switched off and
// left off, the race held as by the director's pause; the history and a box
// tell it once. The director's Start powers the track again, which restarts
// it once more: held again at once, and told again.
TEST_F(LapTimerPower, ADeviceItsPowerOnRestartsIsLeftOffUntilTheDirectorsWord)
{
    // The program has run less than a second: the hold is no bounce.
    m_pDevice->bRestartAtPowerOn = true;
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    ASSERT_TRUE(HeldByATrackCall());
    EXPECT_EQ(m_pDevice->nRestarts.load(), 2);
    EXPECT_EQ(HistoryCount(kHoldLine), 1u);
    EXPECT_EQ(HistoryCount("Unexpected Chronzet reset"), 2u);
    EXPECT_EQ(BoxesSaying(CChronzet::RestartsAtPowerOnText()), 1u);
    // Its lanes went off after the second restart, and nothing powered them since.
    std::string strGot = m_pDevice->Received();
    EXPECT_EQ(Count(strGot, ">N"), 2u) << strGot;
    EXPECT_NE(strGot.find(">M\xff>F", strGot.rfind(">N")), std::string::npos) << strGot;

    // The director's Start ends the hold and powers the race's lanes.
    // (More than the track call's second after the program started: the
    // director's command is no bounce.)
    m_bed.m_prompt.CloseBoxes();
    m_pClock->Step(CTrackCall::eDebounceMs + 1);
    m_pTick->OnButtonStart();
    ASSERT_TRUE(WaitUntil([&] { return m_pDevice->nRestarts.load() == 3; }, 5000));
    ASSERT_TRUE(HeldByATrackCall());
    EXPECT_TRUE(WaitUntil([&] { return HistoryCount(kHoldLine) == 2; }, 5000));
    strGot = m_pDevice->Received();
    EXPECT_EQ(Count(strGot, ">N"), 3u) << strGot;
    EXPECT_EQ(m_pDevice->nRestarts.load(), 3);
}

// A lap timer that restarts now and then is matched as always: a restart
// that comes more than two seconds after the last power-on, or after a
// power-on no restart followed, has its lanes powered again.
TEST_F(LapTimerPower, ADeviceThatRestartsNowAndThenIsPoweredAgain)
{
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        m_pClock->Step(CChronzet::kRestartAfterPowerOnMs + 1);
        m_history.log.Clear();
        ASSERT_TRUE(m_pDevice->Send(kBoot));
        ASSERT_TRUE(WaitUntil([&] { return HistoryCount("PowerOn mask=03") == 1; }, 5000));
    }
    EXPECT_EQ(HistoryCount(kHoldLine), 0u);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerRacing);
}

// The lap timer restarts half a second before the race time runs out and
// answers no power command until later. The match it brings sends the
// lanes the race has off; the race's own power-off at the end goes to the
// device at once, past the match waiting for its answer, and the match then
// sends what the race holds now: no power-on reaches the device after the
// restart.
TEST_F(LapTimerPower, TheRacesPowerOffGoesPastASlowMatch)
{
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    CWatch* pWatch = CWatch::GetInstance();
    const uint32_t nLeftMs = static_cast<uint32_t>(std::ceil(pWatch->GetRemainingTime() * 1000.0));
    m_pClock->Step(nLeftMs - 500);
    m_pDevice->HoldAnswers();
    const size_t nFrom = m_pDevice->Received().size();
    ASSERT_TRUE(m_pDevice->Send(kBoot));
    ASSERT_TRUE(WaitUntil([&] { return m_pDevice->Received().find(">M\xfc>F", nFrom) != std::string::npos; }, 5000));
    m_pClock->Step(501);
    // The end's power-off comes while the match still waits for its answer.
    ASSERT_TRUE(WaitUntil([&] { return m_pDevice->Received().find(">M\xff>F", nFrom) != std::string::npos; }, 5000))
        << m_pDevice->Received().substr(nFrom);
    m_pDevice->ReleaseAnswers();
    // The match starts over with the race's lanes off.
    ASSERT_TRUE(WaitUntil([&] { return HistoryCount("PowerOff mask=ff") >= 2; }, 5000));
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    const std::string strGot = m_pDevice->Received().substr(nFrom);
    EXPECT_EQ(strGot.find(">N"), std::string::npos) << strGot;
    EXPECT_LT(strGot.find(">M\xff>F"), strGot.rfind(">F")) << strGot;
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0);
}

// A stint started while the lap timer is away: its power-on reaches the
// device when it is back, and each lane's first lap is timed from that
// power-on's acknowledge, not from the start of the device's clock.
TEST_F(LapTimerPower, AStintStartedWhileTheLapTimerIsAwayTimesItsFirstLapFromItsPowerOn)
{
    CChronzet* pLink = CChronzet::GetInstance();
    m_pDevice->CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return pLink->IsLost(); }, 5000));
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // Back, its clock at 70 s: it acknowledges the match's power at 70 s.
    auto pBack = std::make_unique<CPtyDevice>();
    ASSERT_TRUE(pBack->IsValid());
    pBack->nAckTicks = 70000;
    pBack->StartAnswering(kBoot);
    std::filesystem::remove(m_strNode);
    std::filesystem::create_symlink(pBack->SlavePath(), m_strNode);
    ASSERT_TRUE(WaitUntil([&] { return HistoryCount("PowerOn mask=03") == 1; }, 5000));
    const double dOn = pLink->LastPowerOnAckTime();
    ASSERT_TRUE(pBack->Send(CPtyDevice::Report('1', 73500)));
    ASSERT_TRUE(pBack->Send(CPtyDevice::Report('2', 74250)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            Tick();
            return m_pEngine->GetLane(0).dStintLaps == 1.0 && m_pEngine->GetLane(1).dStintLaps == 1.0;
        },
        5000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_NEAR(m_pEngine->GetLane(0).dLastLap, 3.5, 1e-9);
    EXPECT_NEAR(m_pEngine->GetLane(1).dLastLap, 4.25, 1e-9);
    EXPECT_NEAR(m_pEngine->GetLane(0).dDetectionTime - dOn, 3.5, 1e-9);
    pBack->StopAnswering();
    m_pTick.reset();
    m_bed.DestroyEngine();
}

}  // namespace LapTimerPowerTests
