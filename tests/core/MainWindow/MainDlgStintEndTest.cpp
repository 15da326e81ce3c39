// Where a stint's end meets the race clock's worker, the director's pause and
// the lanes' penalties: a heat race through the main window's logic on the
// lap-timer simulator, with the worker held where a test needs it.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Singletons/WatchEndHook.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"
#include "HeatRaceHarness.h"
#include "HeldBeeps.h"
#include "MainDlgRaceHarness.h"
#include "RaceManagers/Formats/RaceManagerTimeSeller.h"
#include "ServiceWiring/PartsLapServices.h"
#include "SimulatorTick.h"
#include "TestSupport.h"
#include "ThreadHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MainDlgStintEndTests {

namespace {
// A four-lane heat race, four drivers in one heat: stints of 10 s with 20 s
// intermissions between them.
class StintEnd : public CMainDlgRaceHarness
{
protected:
    void SetUp() override
    {
        CMainDlgRaceHarness::SetUp();
        SetUpFourLaneHeatRace(*m_pEngine);
        g_pSettings->StintTime.Set(10);
        g_pSettings->Intermission.Set(20);
        AddHeatEntries(1, 4);
        OpenMainWindow();
    }
    void StartStint()
    {
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        Tick();
    }
    // The race clock moves on without waiting for its worker (held elsewhere).
    void StepUnhandled(uint32_t nMs) { m_bed.m_pClock->Step(nMs); }
    uint32_t MsToTheEnd() const
    {
        return static_cast<uint32_t>(std::ceil(CWatch::GetInstance()->GetRemainingTime() * 1000.0)) + 1;
    }
    int PowerOffs() { return HistoryLines("PowerOff"); }
    bool Powered(int nLane) { return m_pEngine->GetLane(nLane).bPowered != 0; }
    // History lines that begin with strStart.
    int HistoryLines(const std::string& strStart)
    {
        const std::vector<std::string> lines = m_history.log.Lines();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& s) { return s.rfind(strStart, 0) == 0; }));
    }
    // Lap lines written for the lane (0-7).
    int LapLines(int nLane)
    {
        const std::vector<std::string> lines = m_history.laps.Lines();
        const std::string strLane = "lane " + std::to_string(nLane + 1) + " ";
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& s) { return s.rfind(strLane, 0) == 0; }));
    }
    // The lap lines of the lane (0-7), each without its "lane n ".
    std::vector<std::string> LapLinesOf(int nLane)
    {
        const std::string strLane = "lane " + std::to_string(nLane + 1) + " ";
        std::vector<std::string> result;
        for (const std::string& s : m_history.laps.Lines())
            if (s.rfind(strLane, 0) == 0) result.push_back(s.substr(strLane.size()));
        return result;
    }
    // A passing of the lane now, on the lap timer; waits until the lap
    // timer's reader has queued it (nobody need take it up).
    void PassNow(int nLane)
    {
        const int nBefore = m_nQueued.load();
        CChronzet::GetInstance()->SimulateLaneNow(nLane);
        ASSERT_TRUE(WaitUntil([&] { return m_nQueued.load() > nBefore; }));
    }
    // Counts the passings the reader queues (the window's lap waker, which
    // leaves them to the tick).
    void CountQueuedPassings()
    {
        m_pEngine->SetLapWaker([this] {
            m_nQueued.fetch_add(1);
            m_pEngine->TakeLapWake();
        });
    }
    std::atomic<int> m_nQueued{0};
    std::string EventTitle() { return m_surface[IDC_EVENT_TITLE].strText; }
    bool TrackCallActive() { return CTrackCall::GetInstance()->IsActive(); }
};

// The start lights' window run step by step at once, holding the tick as the
// modal window does; fnWhileLit runs once while the lights are on, where the
// window lets the time pass and the lap timer's frames come in.
class CStartLightsWithPassings : public IStartSequence, public IStartDlgView
{
public:
    bool CanShowLights() override { return true; }
    void StartDialogGo(bool bResume) override
    {
        CStartDlgLogic logic;
        logic.StartDialogGo(bResume, [this](CStartDlgLogic& l) {
            m_nResult = 0;
            l.OnInitDialog(*this);
            for (int n = 0; n < 50 && m_nResult == 0; ++n) {
                if (n == 4 && fnWhileLit) fnWhileLit();  // two lights lit
                l.OnTimer(*this);
            }
            return m_nResult;
        });
    }
    void SetStepTimer(int) override {}
    void Redraw() override {}
    void EndDialog(int nResult) override { m_nResult = nResult; }
    void Wait(int) override {}
    std::function<void()> fnWhileLit;

private:
    int m_nResult = 0;
};
}  // namespace

// A stop-and-go penalty that outlives its stint, whether its alarm would
// come in the intermission or its release is still waiting for its beeps
// when the stint ends, neither powers its lane nor counts between stints:
// a car driven over the line then is no lap and no record, and the lane
// starts the next stint as the others do.
TEST_F(StintEnd, APenaltyThatOutlivesItsStintLeavesItsLaneOffUntilTheNextStint)
{
    for (const bool bBeepsAcrossTheEnd : {false, true}) {
        SCOPED_TRACE(bBeepsAcrossTheEnd ? "the release waits for its beeps across the end"
                                        : "the penalty's alarm would come in the intermission");
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        StartStint();
        Step(4000);
        ASSERT_TRUE(Pass(2));
        Step(4000);
        CHeldBeeps beeps;
        CScopedService<CLapServicesSeam> beepsInstalled(&beeps);
        // 8 s into the race: 1 s of penalty comes before the end, 5 s after it.
        m_pCommands->SetStopAndGoOnLane(2, bBeepsAcrossTheEnd ? 1000 : 5000);
        EXPECT_FALSE(Powered(2));
        if (bBeepsAcrossTheEnd) {
            StepUnhandled(1000);
            ASSERT_TRUE(WaitUntil([&] { return beeps.hold.Entered(); }));
            // The release waits for its beeps across the end.
            RunOutTheStint(
                *m_pEngine, [this](uint32_t n) { StepUnhandled(n); }, [this] { Tick(); });
            beeps.hold.Release();
            ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
        } else {
            beeps.hold.Release();
            RunOut();
        }
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        const std::string strRecords = ReadBytes(m_bed.m_data.File("BrexovantRecords.ini"));
        const double dStintLaps = m_pEngine->GetLane(2).dStintLaps, dHeatLaps = m_pEngine->GetLane(2).dHeatLaps;

        Step(14000);
        Tick();
        EXPECT_FALSE(Powered(2));
        EXPECT_EQ(m_pEngine->GetLane(2).bCounting, 0);
        EXPECT_FALSE(Pass(2));
        EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, dStintLaps);
        EXPECT_EQ(m_pEngine->GetLane(2).dHeatLaps, dHeatLaps);
        EXPECT_EQ(ReadBytes(m_bed.m_data.File("BrexovantRecords.ini")), strRecords);

        // The next stint starts by itself after the intermission, every lane
        // powered and counting from its start.
        Step(6000);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Powered(i)) << i;
            EXPECT_EQ(m_pEngine->GetLane(i).bCounting, 1) << i;
        }
        Step(4000);
        ASSERT_TRUE(Pass(2));
        EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 1.0);
        RunOut();
    }
}

// The clock's worker sees the race time end and is held before it acts; the
// window's tick ends the race meanwhile (one power-off, one history line) and
// starts the run-out. Let go, the worker finds the race it saw over: it
// switches nothing and leaves the run-out's clock running, so the run-out
// ends and the stint with it.
TEST_F(StintEnd, AWorkerLateForTheEndLeavesTheRunOutAlone)
{
    StartStint();
    Step(4000);
    CThreadHold hold;
    CScopedHook<CWatchEndHook> holdAtTheEnd(hold.Point());
    const int nPowerOffsBefore = PowerOffs();
    StepUnhandled(MsToTheEnd());
    ASSERT_TRUE(WaitUntil([&] { return hold.Entered(); }));
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // The tick's end switched the track off once, and the history says so once.
    const int nPowerOffs = PowerOffs();
    EXPECT_EQ(nPowerOffs, nPowerOffsBefore + 1);
    hold.Release();
    ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    EXPECT_EQ(PowerOffs(), nPowerOffs);
    EXPECT_FALSE(CWatch::GetInstance()->IsPaused());
    Step(2001 + REPORT_TRANSIT_MS);  // the run-out, and a report's way to the port
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
}

// The director's pause at a stint's end: at the moment the race time is
// over it is refused with the buzzer, as in the run-out; pressed as the
// stint ends or in the intermission, even at its last moment, it stands, and
// the next stint does not start until the director resumes; the
// intermission then runs on from where it stood.
TEST_F(StintEnd, APauseAtTheStintsEndHoldsTheNextStartUntilTheResume)
{
    StartStint();
    Step(MsToTheEnd());
    // The clock's worker has switched the power off; the tick is still to come.
    m_pTick->OnButtonPause();
    EXPECT_FALSE(TrackCallActive());
    const std::vector<std::string> sounds = m_announcer.log.Lines();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "..\\Common\\Buzzer.wav"), sounds.end());
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    Step(2001 + REPORT_TRANSIT_MS);  // the run-out, and a report's way to the port
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);

    struct Case
    {
        const char* name;
        std::function<void()> fnToThePause;
        int nRemaining;  // seconds of intermission left while the pause stands
    };
    const std::vector<Case> cases = {
        {"as the stint ends", [] {}, 20},
        {"in the intermission", [this] { Step(5000); }, 15},
        {"at the intermission's last moment", [this] { Step(20000); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_pEngine->GetRaceState() == eRaceStateStintEnded) {
            m_pTick->OnButtonPause();
            Tick();
        } else {
            ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
            c.fnToThePause();
            m_pTick->OnButtonPause();
            Tick();
        }
        ASSERT_TRUE(TrackCallActive());
        for (int n = 0; n < 4; ++n) {
            Step(10000);
            Tick();
        }
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), c.nRemaining);
        EXPECT_EQ(EventTitle(), DictionaryText(46));
        m_pTick->OnButtonPause();
        Tick();
        EXPECT_FALSE(TrackCallActive());
        if (c.nRemaining > 1) {
            Step(static_cast<uint32_t>(c.nRemaining - 1) * 1000);
            Tick();
            EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        }
        Step(2000);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        RunOut();
    }
}

// Time sold on two lanes; the director pauses; one lane's time runs out
// during the pause. The resume powers the lane that still has time and
// leaves the other off.
TEST_F(StintEnd, ATimeSellerLaneWhoseTimeRanOutInAPauseStaysOff)
{
    m_pEngine->SetRaceType(eRaceTypeTimeSeller);
    m_pLogic->SetupMainDisplay();
    m_services.fnSellTime = [this] {
        for (const auto& [nLane, nSeconds] : {std::pair{0, 7}, std::pair{1, 60}}) {
            CLaneCountdown::GetInstance()->SetSeconds(nLane, nSeconds);
            m_pEngine->GetLane(nLane).bCounting = 1;
            CPowerRelay::GetInstance()->LaneOn(nLane, false);
        }
    };
    m_pCommands->OnButtonStart();
    Tick();
    ASSERT_TRUE(Powered(0));
    ASSERT_TRUE(Powered(1));
    Step(2000);
    m_pTick->OnButtonPause();
    ASSERT_TRUE(TrackCallActive());
    EXPECT_FALSE(Powered(0));
    Step(6000);
    Tick();
    m_pTick->OnButtonPause();
    Tick();
    ASSERT_FALSE(TrackCallActive());
    EXPECT_FALSE(Powered(0));
    EXPECT_EQ(m_pEngine->GetLane(0).bCounting, 0);
    EXPECT_TRUE(Powered(1));
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0x02);
}

// Passings across a stint's end while the main tick does not run (the Reset
// dialog holds it, or the tick simply does not come) count by their own time
// against the end, as with the tick running: before the end and in the
// two seconds after it they are laps, also those the window takes up last;
// 2.3 s and 7 s after the end, and after the window is back, they are no lap,
// no lap line and no record. The run-out is measured from the end: a window
// back late finds it over, and the stint ends at once.
TEST_F(StintEnd, PassingsAcrossTheEndCountByTheirOwnTimeWhateverHoldsTheWindow)
{
    struct Case
    {
        const char* name;
        bool bResetDialog;
        bool bTicking;
    };
    CountQueuedPassings();
    for (const Case& c : {Case{"behind the Reset dialog", true, false}, Case{"the tick not running", false, false},
                          Case{"the tick running", false, true}}) {
        SCOPED_TRACE(c.name);
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        m_history.laps.Clear();
        StartStint();
        Step(4000);
        PassCountingLanes();
        CWatch* pWatch = CWatch::GetInstance();
        const uint32_t nEnd =
            pWatch->GetTime() + static_cast<uint32_t>(std::lround(pWatch->GetRemainingTime() * 1000.0));
        // The clock on to the moment nFromEnd milliseconds from the end.
        auto At = [&](int nFromEnd) {
            Step(nEnd + static_cast<uint32_t>(nFromEnd) - pWatch->GetTime());
            if (c.bTicking) Tick();
        };
        auto WhileTheWindowStands = [&] {
            At(-3000);
            PassNow(1);
            At(-1000);
            PassNow(0);
            PassNow(1);
            At(1500);
            PassNow(1);
            At(2300);
            PassNow(2);
            At(7000);
            PassNow(3);
            At(12500);
        };
        if (c.bResetDialog) {
            m_services.fnWhileResetStands = WhileTheWindowStands;
            m_pTick->OnButtonResetAll();
            m_services.fnWhileResetStands = nullptr;
        } else {
            WhileTheWindowStands();
        }
        // The window is back: its first tick takes the end up.
        Tick();
        Step(1000);
        PassNow(0);
        for (int n = 0; n < 2 && m_pEngine->GetRaceState() != eRaceStateIntermission; ++n) {
            Tick();
            Step(1);
        }
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        // Whole laps (the fraction is the distance driven after the last).
        const int nLaps[4] = {2, 4, 1, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(std::floor(m_pEngine->GetLane(i).dStintLaps), nLaps[i]) << "lane " << i + 1;
            EXPECT_EQ(std::floor(m_pEngine->GetLane(i).dDistance), nLaps[i]) << "lane " << i + 1;
            EXPECT_EQ(LapLines(i), nLaps[i]) << "lane " << i + 1;
        }
        // Lanes 3 and 4 drove no timed lap in the stint: no record of theirs.
        const std::string strRecords = ReadBytes(m_bed.m_data.File("BrexovantRecords.ini"));
        EXPECT_EQ(strRecords.find("_T3_"), std::string::npos);
        EXPECT_EQ(strRecords.find("_T4_"), std::string::npos);
        // Later passings are no laps either.
        const double dLaps = m_pEngine->GetLane(3).dStintLaps;
        PassNow(3);
        Tick();
        EXPECT_EQ(m_pEngine->GetLane(3).dStintLaps, dLaps);
    }
    m_pEngine->SetLapWaker(nullptr);
}

// A stint by laps (three laps) ends at its winning passing's own moment,
// whatever window stands: with the Reset dialog opened a lap before the
// leader's last and answered "Do Not Reset" 15 s after it, the track goes off
// at the winning passing (in style 3, where every lane drives the laps, each
// lane at its own third lap and the track at the last lane's), the passings
// up to two seconds after it count with their own times, later ones not (nor
// one after the dialog), and the results are those of the same passings
// with the window's tick running. Lane 1's short lap after its second is no
// lap, nor is it foreseen as one.
TEST_F(StintEnd, ARaceByLapsEndsAtItsWinningPassingWhateverWindowStands)
{
    g_pSettings->StintTime.Set(3);
    g_pSettings->AutomaticTrackCall.Set(false);
    CountQueuedPassings();
    struct structPassing
    {
        uint32_t nAt;  // milliseconds after the start
        int nLane;
    };
    const structPassing passings[] = {{2000, 0}, {2200, 1}, {2500, 2}, {3100, 3},  {4000, 0}, {4400, 1},
                                      {5000, 0}, {5000, 2}, {6000, 0}, {6200, 3},  {6600, 1}, {7500, 2},
                                      {8500, 0}, {8800, 1}, {9300, 3}, {10000, 2}, {12000, 3}};
    struct structRun
    {
        std::vector<std::string> results;  // the End Result lines
        int nLapLines[4] = {};
        bool bOffAtWin = false;    // the track went off at the winning passing (in style 3 at the last lane's)
        bool bLaneOneOff = false;  // style 3: lane 1 went off at its own third lap
    };
    auto Drive = [&](int nStyle, bool bResetDialog) {
        structRun run;
        g_pSettings->RaceDurationStyle.Set(nStyle);
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        m_history.log.Clear();
        m_history.laps.Clear();
        StartStint();
        CWatch* pWatch = CWatch::GetInstance();
        const uint32_t nStart = pWatch->GetTime();
        const uint32_t nWin = nStyle == 3 ? 9300 : 6000;
        size_t nNext = 0;
        // The passings up to nUntil milliseconds after the start; the tick
        // runs unless a window holds it.
        auto DriveUntil = [&](uint32_t nUntil, bool bTicking) {
            for (; nNext < std::size(passings) && passings[nNext].nAt <= nUntil; ++nNext) {
                const structPassing& p = passings[nNext];
                Step(nStart + p.nAt - pWatch->GetTime());
                const int nOffs = PowerOffs(), nLaneOneOffs = HistoryLines("PowerOff mask=01");
                PassNow(p.nLane);
                if (p.nAt == nWin) {
                    run.bOffAtWin = WaitUntil([&] { return HistoryLines("PowerOff mask=ff") > 0; }, 3000);
                    uint32_t nSentAt = 0;
                    double dTime = 0;
                    run.bOffAtWin = run.bOffAtWin && CPowerRelay::GetInstance()->GetLastPowerOff(nSentAt, dTime) &&
                                    nSentAt - (nStart + p.nAt) <= 100 && PowerOffs() == nOffs + 1;
                }
                if (nStyle == 3 && p.nAt == 6000)
                    run.bLaneOneOff =
                        WaitUntil([&] { return HistoryLines("PowerOff mask=01") == nLaneOneOffs + 1; }, 3000);
                if (bTicking) Tick();
            }
            Step(nStart + nUntil - pWatch->GetTime());
            if (bTicking) Tick();
        };
        DriveUntil(5500, true);
        m_history.log.Clear();
        if (bResetDialog) {
            m_services.fnWhileResetStands = [&] { DriveUntil(nWin + 15000, false); };
            m_pTick->OnButtonResetAll();
            m_services.fnWhileResetStands = nullptr;
        } else {
            DriveUntil(nWin + 15000, true);
        }
        Tick();
        Step(1000);
        PassNow(0);
        for (int n = 0; n < 4; ++n) {
            Tick();
            Step(1);
        }
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        for (const std::string& strLine : m_history.log.Lines())
            if (strLine.rfind("End Result=", 0) == 0) run.results.push_back(strLine);

        for (int i = 0; i < 4; ++i) run.nLapLines[i] = LapLines(i);
        // One power-off for the end; in style 3 one more for each lane
        // through before the last (lanes 1-3), none for the last (lane 4).
        EXPECT_EQ(HistoryLines("PowerOff mask=ff"), 1);
        if (nStyle == 3) {
            EXPECT_EQ(HistoryLines("PowerOff mask=08"), 0);
            EXPECT_EQ(PowerOffs(), 4);
        }
        return run;
    };
    for (int nStyle = 1; nStyle <= 3; ++nStyle) {
        SCOPED_TRACE("style " + std::to_string(nStyle));
        const structRun ticking = Drive(nStyle, false);
        const structRun behindTheDialog = Drive(nStyle, true);
        EXPECT_TRUE(ticking.bOffAtWin);
        EXPECT_TRUE(behindTheDialog.bOffAtWin);
        EXPECT_EQ(behindTheDialog.results, ticking.results);
        EXPECT_EQ(ticking.results.size(), 4u);
        // Lanes 1-3 three laps, lane 4 two (its third came 3.3 s after the
        // win); in style 3 every lane its three, lane 1's fourth and lane 2's
        // after their third no more.
        const std::vector<int> expected = nStyle == 3 ? std::vector<int>{3, 3, 3, 3} : std::vector<int>{3, 3, 3, 2};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ticking.nLapLines[i], expected[static_cast<size_t>(i)]) << "lane " << i + 1;
            EXPECT_EQ(behindTheDialog.nLapLines[i], expected[static_cast<size_t>(i)]) << "lane " << i + 1;
        }
        if (nStyle == 3) {
            EXPECT_TRUE(ticking.bLaneOneOff);
            EXPECT_TRUE(behindTheDialog.bLaneOneOff);
        }
    }
    m_pEngine->SetLapWaker(nullptr);
}

// A stop-and-go penalty released a second before the end, with the Reset
// dialog standing across it: the end comes on time while the release waits
// for its beeps (the clock's thread switches the whole track off), and the
// release, once they have played, powers nothing: the history has no
// power-on after the end's power-off.
TEST_F(StintEnd, AReleaseWaitingForItsBeepsAcrossTheEndNeitherDelaysItNorPowersItsLane)
{
    StartStint();
    Step(5000);
    CHeldBeeps beeps;
    CScopedService<CLapServicesSeam> beepsInstalled(&beeps);
    m_pCommands->SetStopAndGoOnLane(2, 4000);
    ASSERT_FALSE(Powered(2));
    const int nPowerOffs = PowerOffs();
    m_services.fnWhileResetStands = [&] {
        StepUnhandled(4000);
        ASSERT_TRUE(WaitUntil([&] { return beeps.hold.Entered(); }));
        StepUnhandled(MsToTheEnd());
        // The end, on time, while the beeps still play.
        EXPECT_TRUE(WaitUntil([&] { return PowerOffs() == nPowerOffs + 1; }));
        EXPECT_TRUE(CWatch::GetInstance()->IsPaused());
        EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0);
        const std::vector<std::string> lines = m_history.log.Lines();
        beeps.hold.Release();
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
        // Nothing came after the end: no power-on, no second power-off.
        EXPECT_EQ(m_history.log.Lines(), lines);
        EXPECT_FALSE(Powered(2));
        Step(10000);
    };
    m_pTick->OnButtonResetAll();
    m_services.fnWhileResetStands = nullptr;
    Tick();
    Step(2001 + REPORT_TRANSIT_MS);  // the run-out, and a report's way to the port
    Tick();
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
    EXPECT_FALSE(Powered(2));
    EXPECT_EQ(m_pEngine->GetLane(2).bCounting, 0);
    EXPECT_EQ(PowerOffs(), nPowerOffs + 1);
}

// A lane's sold time runs out while the sale dialog stands (the main tick
// held 17 s): the clock's thread switches the lane off when its 5 s are over,
// not when the dialog closes; the lane sold meanwhile keeps its power. Back,
// the tick counts the laps driven in the sold time, none after it, shows the
// lane's time over and switches nothing again.
TEST_F(StintEnd, ASoldLaneGoesOffWhenItsTimeIsUpWhileTheSaleDialogStands)
{
    m_pEngine->SetRaceType(eRaceTypeTimeSeller);
    m_pLogic->SetupMainDisplay();
    CountQueuedPassings();
    auto Sell = [this](int nLane, const char* pszTime) {
        CTimeSellerDlgLogic sale;
        sale.m_bLane[nLane] = 1;
        sale.m_strTime = pszTime;
        EXPECT_TRUE(sale.OnOk(*m_pEngine));
    };
    m_services.fnSellTime = [&] { Sell(0, "5"); };
    m_pCommands->OnButtonStart();
    Tick();
    ASSERT_TRUE(Powered(0));
    const int nLaneOffs = HistoryLines("PowerOff mask=01");
    m_services.fnSellTime = [&] {
        Step(2000);
        PassNow(0);
        Step(2000);
        PassNow(0);
        Step(999);
        EXPECT_TRUE(Powered(0));
        Step(1);
        EXPECT_FALSE(Powered(0));
        EXPECT_EQ(HistoryLines("PowerOff mask=01"), nLaneOffs + 1);
        Step(500);
        PassNow(0);
        Step(11500);
        Sell(1, "1:00");
    };
    m_pCommands->OnButtonStart();
    EXPECT_FALSE(Powered(0));
    EXPECT_TRUE(Powered(1));
    Tick();
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 2.0);
    EXPECT_EQ(LapLines(0), 2);
    EXPECT_EQ(m_pEngine->GetLane(0).bCounting, 0);
    EXPECT_EQ(m_pEngine->GetLane(0).nTimeSellerTicks, CRaceManagerTimeSeller::eClearTicks - 1);
    EXPECT_EQ(m_surface[MainLaneIds(0).nTotal].strText, "00:00");
    EXPECT_EQ(HistoryLines("PowerOff mask=01"), nLaneOffs + 1);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0x02);
    m_pEngine->SetLapWaker(nullptr);
}

// A sale starts its lane afresh. Lane 1 sold 10 s, a car every 1.5 s; the
// sale dialog opens before its end and stands past it, and the lane is sold
// again in it at 17 s: the old customer's passings in his time are his laps 5
// and 6, those after his time nobody's, and the new customer's laps are his
// own from 1, his first lap measured from the power-on and no timed lap, as
// at any start. Lane 2, sold a second time while idle, with a car crossing it
// while that sale's dialog stands: that passing is none of the new customer's
// laps, and his first starts his timing the same way.
TEST_F(StintEnd, ASaleStartsItsLaneAfreshWithItsCustomersOwnPassings)
{
    m_pEngine->SetRaceType(eRaceTypeTimeSeller);
    m_pLogic->SetupMainDisplay();
    CountQueuedPassings();
    auto Sell = [this](int nLane, const char* pszTime) {
        CTimeSellerDlgLogic sale;
        sale.m_bLane[nLane] = 1;
        sale.m_strTime = pszTime;
        EXPECT_TRUE(sale.OnOk(*m_pEngine));
    };
    auto PassAfter = [&](int nLane, uint32_t nMs) {
        Step(nMs);
        PassNow(nLane);
        Tick();
    };
    m_services.fnSellTime = [&] { Sell(0, "10"); };
    m_pCommands->OnButtonStart();
    for (int n = 0; n < 4; ++n) PassAfter(0, 1500);  // 1.5 s to 6 s
    m_services.fnSellTime = [&] {
        for (int n = 0; n < 7; ++n) {  // 7.5 s to 16.5 s
            Step(1500);
            PassNow(0);
        }
        EXPECT_FALSE(Powered(0));
        Step(500);
        Sell(0, "10");
    };
    m_pCommands->OnButtonStart();
    Tick();
    PassAfter(0, 1000);
    PassAfter(0, 1500);
    EXPECT_EQ(LapLinesOf(0), (std::vector<std::string>{"laps 1 lap 1.500 valid 0", "laps 2 lap 1.500 valid 1",
                                                       "laps 3 lap 1.500 valid 1", "laps 4 lap 1.500 valid 1",
                                                       "laps 5 lap 1.500 valid 1", "laps 6 lap 1.500 valid 1",
                                                       "laps 1 lap 1.000 valid 0", "laps 2 lap 1.500 valid 1"}));
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 2.0);

    m_services.fnSellTime = [&] { Sell(1, "5"); };
    m_pCommands->OnButtonStart();
    Tick();
    PassAfter(1, 2000);
    PassAfter(1, 2000);
    Step(20000);
    Tick();
    ASSERT_EQ(m_pEngine->GetLane(1).bCounting, 0);
    m_services.fnSellTime = [&] {
        Step(1000);
        PassNow(1);
        Step(1000);
        Sell(1, "5");
    };
    m_pCommands->OnButtonStart();
    Tick();
    PassAfter(1, 2500);
    PassAfter(1, 2000);
    EXPECT_EQ(LapLinesOf(1), (std::vector<std::string>{"laps 1 lap 2.000 valid 0", "laps 2 lap 2.000 valid 1",
                                                       "laps 1 lap 2.500 valid 0", "laps 2 lap 2.000 valid 1"}));
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 2.0);
    m_pEngine->SetLapWaker(nullptr);
}

// A stint starts at its power-on: a passing that came before it is none of
// its laps, however late the window takes it up. Cars pass in the
// intermission before the second stint with the tick running; or behind the
// Reset dialog, which stands past the intermission's end ("Do Not Reset"), so
// that the start comes with those passings still queued; or during the
// start lights, which hold the tick (in a stint after the first they arm the
// lanes at the first light). The second stint's laps are each car's own: the
// first two seconds from the power-on and no timed lap, the second timed;
// its results and best laps are the same in all three.
TEST_F(StintEnd, PassingsBeforeAStartAreNoLapsOfTheStint)
{
    CountQueuedPassings();
    enum EWhere { eTicking, eBehindTheResetDialog, eDuringTheStartLights };
    struct structRun
    {
        std::vector<std::string> laps[4];  // the second stint's lap lines
        std::vector<std::string> results;  // its End Result lines
        std::vector<std::string> bests;    // each entry's best time
    };
    auto Drive = [&](EWhere where) {
        structRun run;
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        StartStint();
        Step(4000);
        PassCountingLanes();
        RunOut();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
        m_history.laps.Clear();
        m_history.log.Clear();
        // Lanes 1 and 2 in the intermission, 5 s to 19 s into its 20 s.
        auto PassInTheIntermission = [&](bool bTicking) {
            for (const auto& [nStep, nLane] : {std::pair{5000u, 0}, {4000u, 1}, {3000u, 0}, {4000u, 1}, {3000u, 0}}) {
                Step(nStep);
                PassNow(nLane);
                if (bTicking) Tick();
            }
        };
        CStartLightsWithPassings lights;
        std::unique_ptr<CScopedService<CStartSequenceSeam>> lightsInstalled;
        if (where == eBehindTheResetDialog) {
            m_services.fnWhileResetStands = [&] {
                PassInTheIntermission(false);
                Step(MsToTheEnd() + 2000);
            };
            m_pTick->OnButtonResetAll();
            m_services.fnWhileResetStands = nullptr;
        } else {
            if (where == eTicking) PassInTheIntermission(true);
            if (where == eDuringTheStartLights) {
                g_pSettings->StartSound.Set(5);
                lightsInstalled = std::make_unique<CScopedService<CStartSequenceSeam>>(&lights);
                lights.fnWhileLit = [&] {
                    for (const int nLane : {0, 1, 0}) {
                        Step(300);
                        PassNow(nLane);
                    }
                    Step(300);
                };
            }
            Step(MsToTheEnd());
        }
        // The window is back, or the intermission over: the second stint
        // starts, and the window takes up what waited.
        Tick();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        lightsInstalled.reset();
        g_pSettings->StartSound.Set(0);
        for (int n = 0; n < 4; ++n) Tick();
        for (const uint32_t nLap : {2000u, 2500u}) {
            Step(nLap);
            PassNow(0);
            PassNow(1);
            Tick();
        }
        RunOut();
        for (int i = 0; i < 4; ++i) run.laps[i] = LapLinesOf(i);
        for (const std::string& strLine : m_history.log.Lines())
            if (strLine.rfind("End Result=", 0) == 0) run.results.push_back(strLine);
        for (int e = 0; e < 4; ++e) run.bests.push_back(CEntryList::GetInstance()->GetBestTime(e));
        return run;
    };
    const structRun ticking = Drive(eTicking);
    const std::vector<std::string> expected = {"laps 1 lap 2.000 valid 0", "laps 2 lap 2.500 valid 1"};
    EXPECT_EQ(ticking.laps[0], expected);
    EXPECT_EQ(ticking.laps[1], expected);
    EXPECT_EQ(ticking.results.size(), 4u);
    for (const EWhere where : {eBehindTheResetDialog, eDuringTheStartLights}) {
        SCOPED_TRACE(where == eBehindTheResetDialog ? "behind the Reset dialog" : "during the start lights");
        const structRun run = Drive(where);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(run.laps[i], ticking.laps[i]) << "lane " << i + 1;
        EXPECT_EQ(run.results, ticking.results);
        EXPECT_EQ(run.bests, ticking.bests);
    }
    m_pEngine->SetLapWaker(nullptr);
}

}  // namespace MainDlgStintEndTests
