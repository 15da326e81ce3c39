#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/RaceModel/LaneRecordsView.h"
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Singletons/WatchEndHook.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "TestSupport.h"
#include "ThreadHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace WatchTests {

namespace {
// Records every call the clock makes to the services around it, in order,
// as short texts.
class CRecorder : public IAnnouncerQueue, public IPowerRelaySwitch, public IRaceManagerAlarms
{
public:
    void Add(const std::string& strItem) override { Log("sound " + strItem); }
    void AddSpeech(const std::string& strText) override { Log("say " + strText); }
    double PowerOff(uint8_t nMask, int nState) override
    {
        char sz[40];
        std::snprintf(sz, sizeof(sz), "power off %02x %d", nMask, nState);
        Log(sz);
        return 12.5;
    }
    void LaneOff(int nLane) override { Log("lane off " + std::to_string(nLane + 1)); }
    double AllActiveLanesOn() override
    {
        Log("power on");
        return 7.25;
    }
    void OnPreEndAlarm() override { Log("pre-end"); }
    void OnStopAndGoExpired(int nMask) override
    {
        char sz[40];
        std::snprintf(sz, sizeof(sz), "stop-and-go %02x", nMask);
        Log(sz);
        if (fnStopAndGo) fnStopAndGo();
    }
    // What the release does after it is noted (a test's own release).
    std::function<void()> fnStopAndGo;
    void OnTrackCallAlarm() override { Log("track-call alarm"); }
    void OnLaneTimeUp(int nMask) override
    {
        char sz[40];
        std::snprintf(sz, sizeof(sz), "time up %02x", nMask);
        Log(sz);
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }

private:
    void Log(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(s);
    }
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

struct structFakeLane
{
    double dHeatLaps = 0, dStintLaps = 0;
    int nEntry = -1, nFinishPlace = 0;
};

class CFakeLanes : public ILaneRecordsView
{
public:
    structFakeLane lanes[8];
    double GetHeatLaps(int n) override { return lanes[n].dHeatLaps; }
    double GetStintLaps(int n) override { return lanes[n].dStintLaps; }
    int GetEntry(int n) override { return lanes[n].nEntry; }
    int GetFinishPlace(int n) override { return lanes[n].nFinishPlace; }
};

const uint32_t U = CWatch::eUnset;

class WatchTest : public ::testing::Test, public CFoundationFixture
{
protected:
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_dir.File("Brexovant.ini"));
        g_pSettings = m_pSettings.get();
    }
    void TearDown() override
    {
        CWatch::DestroyInstance();
        g_pSettings = nullptr;
    }
    // A fresh clock on a fresh hand-stepped timer, and an empty record.
    CWatch& NewWatch()
    {
        CWatch::DestroyInstance();
        CWatch* p = CWatch::GetInstance();
        m_recorder.Clear();
        return *p;
    }
    // Runs ticks and lets the worker handle what fired.
    void Step(uint32_t nTicks)
    {
        m_pTimer->Step(nTicks);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }

    CManualMillisecondTimer* m_pTimer = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[this] {
        auto p = std::make_unique<CManualMillisecondTimer>();
        m_pTimer = p.get();
        return p;
    }};
    CRecorder m_recorder;
    CScopedService<CRaceManagerAlarmsSeam> m_raceManagerAlarmsInstalled{&m_recorder};
    CScopedService<CPowerRelaySwitchSeam> m_powerRelaySwitchInstalled{&m_recorder};
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_recorder};
    CFakeLanes m_lanes;
    CScopedService<CLaneRecordsViewSeam> m_laneRecordsViewInstalled{&m_lanes};
    std::unique_ptr<CProgramSettings> m_pSettings;
};

using Events = std::vector<std::string>;
}  // namespace

// The clock stepped by hand: each case sets the clock up, then steps it in
// stages; after each stage the calls made so far must be exactly the ones
// listed, and the stage's check must hold.
TEST_F(WatchTest, HandSteppedCases)
{
    struct Stage {
        uint32_t nTicks;
        Events events;
        std::function<void(CWatch&)> check;
    };
    struct Case {
        const char* name;
        std::function<void(CWatch&)> setup;
        std::vector<Stage> stages;
    };
    const Events kOn = {"power on"};
    const Events kOnOff = {"power on", "power off ff 0"};
    const std::vector<Case> cases = {
        {"120 s race with power: ends after exactly 120000 ms, power off, expired until the next start",
         [](CWatch& w) { EXPECT_EQ(w.Start(120, false, 4, true), 7.25); },
         {{119999, kOn, [](CWatch& w) {
               EXPECT_FALSE(w.IsExpired());
               EXPECT_EQ(w.GetRemainingSeconds(), 1);
               EXPECT_TRUE(w.IsTimedRaceRunning());
           }},
          {1, kOnOff, [](CWatch& w) {
               EXPECT_TRUE(w.IsExpired());
               EXPECT_TRUE(w.IsPaused());
               EXPECT_EQ(w.GetAlarm(0), CWatch::eFired);
               EXPECT_EQ(w.GetRemainingSeconds(), 0);
               EXPECT_EQ(w.GetRemainingTime(), 0.0);
           }},
          // Paused: the race time stands, the stamp goes on, the end is acted on once.
          {5000, kOnOff, [](CWatch& w) {
               EXPECT_TRUE(w.IsExpired());
               EXPECT_EQ(w.GetRaceTime(), 120000u);
               EXPECT_EQ(w.GetRunningTime(), 120000u);
               EXPECT_EQ(w.GetTime(), 125000u);
               // Stopping switches the power off again, as the clock had switched it on.
               EXPECT_EQ(w.Start(0, false, 0, false), 12.5);
               EXPECT_FALSE(w.IsExpired());
               EXPECT_FALSE(w.IsRunning());
           }},
          {1000, {"power on", "power off ff 0", "power off ff 0"}, [](CWatch& w) {
               EXPECT_EQ(w.Start(0, false, 0, false), 0.0);  // nothing switched any more
           }}}},
        {"after the end, a pause alarm still reaches the race format and the end is not acted on again",
         [](CWatch& w) { w.Start(1, false, 4, true); },
         {{1000, kOnOff, [](CWatch& w) { w.SetPauseAlarm(500); }},
          {500, {"power on", "power off ff 0", "track-call alarm"}, [](CWatch& w) {
               EXPECT_TRUE(w.IsExpired());
               EXPECT_TRUE(w.IsPaused());
               EXPECT_EQ(w.GetPausedTime(), 500u);
           }}}},
        {"race without power switching ends without touching the power",
         [](CWatch& w) { EXPECT_EQ(w.Start(2.0, false, 4, false), 0.0); },
         {{2000, {}, [](CWatch& w) { EXPECT_TRUE(w.IsExpired()); }}}},
        {"race warnings for 45 s ring at 15 s and 35 s",
         [](CWatch& w) {
             w.Start(45, false, 4, false);
             w.SetWarnings(45, true, false);
             for (int i = 1; i <= 4; ++i) EXPECT_EQ(w.GetAlarm(i), U) << i;
             EXPECT_EQ(w.GetAlarm(5), 15000u);
             EXPECT_EQ(w.GetAlarm(6), 35000u);
         },
         {{14999, {}, nullptr},
          {1, {"sound Warning30Sec.wav"}, nullptr},
          {20000, {"sound Warning30Sec.wav", "sound Warning10Sec.wav"},
           [](CWatch& w) { EXPECT_EQ(w.GetAlarm(6), U); }}}},
        {"race warnings for 10 s: none; for 20 s only the 10 s warning",
         [](CWatch& w) {
             w.Start(10, false, 4, false);
             w.SetWarnings(10, true, false);
             for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.GetAlarm(i), U) << i;
             w.SetWarnings(20, true, false);
             for (int i = 1; i <= 5; ++i) EXPECT_EQ(w.GetAlarm(i), U) << i;
             EXPECT_EQ(w.GetAlarm(6), 10000u);
         },
         {{10000, {"sound Warning10Sec.wav"}, nullptr}}},
        {"race warnings for 61 s set slots 4, 5 and 6",
         [](CWatch& w) {
             w.Start(61, false, 4, false);
             w.SetWarnings(61, true, false);
             EXPECT_EQ(w.GetAlarm(3), U);
             EXPECT_EQ(w.GetAlarm(4), 1000u);
             EXPECT_EQ(w.GetAlarm(5), 31000u);
             EXPECT_EQ(w.GetAlarm(6), 51000u);
         },
         {{61000, {"sound Warning1Min.wav", "sound Warning30Sec.wav", "sound Warning10Sec.wav"}, nullptr}}},
        {"intermission warnings for 200 s ring six times, the last one the bell",
         [](CWatch& w) {
             w.Start(200, false, 4, false);
             w.SetWarnings(200, true, true);
             const uint32_t expected[7] = {200000, 20000, 80000, 110000, 140000, 170000, 190000};
             for (int i = 0; i <= 6; ++i) EXPECT_EQ(w.GetAlarm(i), expected[i]) << i;
         },
         {{200000,
           {"sound Warning3Min.wav", "sound Warning2Min.wav", "sound Warning1Min30Sec.wav", "sound Warning1Min.wav",
            "sound Warning30Sec.wav", "sound ..\\Common\\BoxingBell.wav"},
           [](CWatch& w) { EXPECT_TRUE(w.IsExpired()); }}}},
        {"intermission warnings for 150 s and 100 s; disabled clears them",
         [](CWatch& w) {
             w.Start(150, false, 4, false);
             w.SetWarnings(150, true, true);
             const uint32_t e150[6] = {U, 30000, 60000, 90000, 120000, 140000};
             for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.GetAlarm(i), e150[i - 1]) << i;
             w.SetWarnings(100, true, true);  // slot 2 keeps its value
             const uint32_t e100[6] = {U, 30000, 10000, 40000, 70000, 90000};
             for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.GetAlarm(i), e100[i - 1]) << i;
             w.SetWarnings(100, false, false);
             for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.GetAlarm(i), U) << i;
         },
         {{150000, {}, nullptr}}},
        {"pre-end alarm 5 s in a 60 s race fires at 55 s",
         [](CWatch& w) {
             w.Start(60, false, 4, false);
             w.SetPreEndAlarm(5);
             EXPECT_EQ(w.GetAlarm(7), 55000u);
         },
         {{54999, {}, nullptr}, {1, {"pre-end"}, [](CWatch& w) { EXPECT_EQ(w.GetAlarm(7), U); }}}},
        {"pre-end alarm without an end time never fires",
         [](CWatch& w) {
             w.Start(30, true, 4, false);  // lap-based: no end time
             w.SetPreEndAlarm(5);
             EXPECT_EQ(w.GetAlarm(7), U);
         },
         {{100000, {}, nullptr}}},
        {"remaining time texts: 59.001 s left shows 00:01:00",
         [](CWatch& w) { w.Start(60, false, 4, false); },
         {{999, {}, [](CWatch& w) {
               EXPECT_EQ(w.GetRemainingSeconds(), 60);
               EXPECT_DOUBLE_EQ(w.GetRemainingTime(), 59.001);
               EXPECT_EQ(w.FormatClock(), "00:01:00");
               EXPECT_EQ(w.GetClockText(), "00:01:00");
               EXPECT_EQ(w.GetAmPmText(), "");
           }},
          {1, {}, [](CWatch& w) { EXPECT_EQ(w.FormatClock(), "00:00:59"); }},
          {58999, {}, [](CWatch& w) { EXPECT_EQ(w.FormatClock(), "00:00:01"); }},
          {1, {}, [](CWatch& w) {
               EXPECT_EQ(w.FormatClock(), "00:00:00");
               w.Start(3725.5, false, 4, false);
               EXPECT_EQ(w.FormatClock(), "01:02:06");
               w.SetDisplayMode(3);
               EXPECT_EQ(w.FormatClock(), "00:00:00");
           }},
          {3661999, {}, [](CWatch& w) {
               EXPECT_EQ(w.FormatClock(), "01:01:01");
               w.SetDisplayMode(7);
               EXPECT_EQ(w.FormatClock(), "");
           }}}},
        {"pause alarm of 3000 ms set while paused fires the track-call alarm after 3000 ms of pause",
         [](CWatch& w) {
             w.Start(60, false, 4, false);
             w.Pause(true);
             w.SetPauseAlarm(3000);
         },
         {{2999, {}, nullptr},
          {1, {"track-call alarm"}, [](CWatch& w) {
               EXPECT_EQ(w.GetPauseAlarm(), U);
               EXPECT_EQ(w.Pause(false), 3000u);
               EXPECT_EQ(w.GetRaceTime(), 0u);
           }},
          // Resuming cleared it: a pause alarm set while running does not count race time.
          {10, {"track-call alarm"}, [](CWatch& w) {
               EXPECT_EQ(w.GetRaceTime(), 10u);
               w.SetPauseAlarm(5);
           }},
          {100, {"track-call alarm"}, [](CWatch& w) { EXPECT_EQ(w.GetPauseAlarm(), 5u); }}}},
        {"lane alarms: slots outside 8-15 are ignored, two lanes expire in one call",
         [](CWatch& w) {
             w.Start(60, false, 4, false);
             for (int nSlot : {7, 16, -1, 0}) {
                 w.SetLaneAlarm(nSlot, 100);
                 EXPECT_EQ(w.GetLaneAlarmRemaining(nSlot), 0u) << nSlot;
             }
             EXPECT_EQ(w.GetAlarm(7), U);
             EXPECT_EQ(w.GetAlarm(0), 60000u);
             w.ClearLaneAlarm(0);
             EXPECT_EQ(w.GetAlarm(0), 60000u);
             w.SetLaneAlarm(9, 5000);   // lane 2
             w.SetLaneAlarm(12, 5000);  // lane 5
             w.SetLaneAlarm(15, 8000);  // lane 8, cleared again below
         },
         {{1000, {}, [](CWatch& w) {
               EXPECT_EQ(w.GetLaneAlarmRemaining(9), 4000u);
               w.ClearLaneAlarm(15);
               EXPECT_EQ(w.GetLaneAlarmRemaining(15), 0u);
           }},
          {4000, {"stop-and-go 12"}, [](CWatch& w) {
               EXPECT_EQ(w.GetLaneAlarmRemaining(9), 0u);
               EXPECT_EQ(w.GetAlarm(9), U);
           }},
          {10000, {"stop-and-go 12"}, nullptr}}},
        {"ending the countdown now fires the end 10 ms into the race",
         [](CWatch& w) {
             w.Start(60, false, 4, true);
             w.EndCountdownNow();
             EXPECT_EQ(w.GetAlarm(0), 10u);
         },
         {{9, kOn, nullptr}, {1, kOnOff, [](CWatch& w) {
               EXPECT_TRUE(w.IsExpired());
               w.EndCountdownNow();  // fired counts as above 100: it is set again
               EXPECT_EQ(w.GetAlarm(0), 10u);
               w.Pause(false);
           }},
          {1, {"power on", "power off ff 0", "power off ff 0"}, nullptr}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWatch& w = NewWatch();
        c.setup(w);
        uint32_t nStepped = 0;
        for (const Stage& s : c.stages) {
            nStepped += s.nTicks;
            SCOPED_TRACE("after " + std::to_string(nStepped) + " ticks");
            Step(s.nTicks);
            EXPECT_EQ(m_recorder.Events(), s.events);
            if (s.check) s.check(w);
        }
    }
}

// A lane's time alarm (the time seller's sold time) comes at its moment of
// the program's time, whether the race clock stands, is paused or runs; a
// start leaves it alone, a clear takes it back.
TEST_F(WatchTest, LaneTimeAlarmsComeOnTheProgramsTime)
{
    CWatch& w = NewWatch();
    w.SetLaneTimeAlarm(1, 3000);
    w.SetLaneTimeAlarm(4, 3000);
    Step(2999);
    EXPECT_EQ(m_recorder.Events(), Events{});
    w.SetLaneTimeAlarm(6, 4000);
    w.Start(60, false, 4, false);
    w.Pause(true);
    Step(1);
    EXPECT_EQ(m_recorder.Events(), Events{"time up 12"});
    Step(1000);
    EXPECT_EQ(m_recorder.Events(), Events({"time up 12", "time up 40"}));
    EXPECT_EQ(w.GetLaneTimeAlarm(6), U);
    w.Pause(false);
    w.SetLaneTimeAlarm(0, w.GetTime() + 500);
    w.SetLaneTimeAlarm(2, w.GetTime() + 100);
    w.ClearLaneTimeAlarm(2);
    w.Start(10, false, 4, false);
    EXPECT_EQ(w.GetLaneTimeAlarm(0), 4500u);
    Step(500);
    EXPECT_EQ(m_recorder.Events(), Events({"time up 12", "time up 40", "time up 01"}));
}

// A race's end is acted on once, whichever comes to it first: the clock's
// worker when the end fires, or the window's tick (it ends the run, stops the
// clock, which switches the power off, and starts the two-second run-out). A
// worker that comes late leaves the run-out alone. A release waiting for its
// beeps never holds up the end: the worker ends the race on time, and the
// release, let go, is refused.
TEST_F(WatchTest, ARacesEndIsActedOnOnceWhoeverComesFirst)
{
    auto WindowEndsTheRace = [](CWatch& w, bool bPowerStillOn) {
        w.EndRun();
        if (bPowerStillOn) w.Start(0, false, 0, false);
        w.Start(2.0, false, 4, false);
    };
    const Events kRaceOver = {"power on", "power off ff 0"};

    {
        SCOPED_TRACE("the worker first");
        CWatch& w = NewWatch();
        w.Start(10, false, 4, true);
        Step(10000);
        EXPECT_EQ(m_recorder.Events(), kRaceOver);
        EXPECT_TRUE(w.IsPaused());
        WindowEndsTheRace(w, false);
        Step(2000);
        EXPECT_TRUE(w.IsExpired());
        EXPECT_EQ(m_recorder.Events(), kRaceOver);
    }
    {
        SCOPED_TRACE("the worker held between seeing the end and acting on it");
        CThreadHold hold;
        CScopedHook<CWatchEndHook> holdAtTheEnd(hold.Point());
        CWatch& w = NewWatch();
        w.Start(10, false, 4, true);
        m_pTimer->Step(10000);
        ASSERT_TRUE(WaitUntil([&] { return hold.Entered(); }));
        // The race time ran out at its millisecond, however late anyone acts.
        m_pTimer->Step(3000);
        EXPECT_EQ(w.GetRaceTimeEnd(), 10000u);
        EXPECT_EQ(w.GetRunEndTime(), 10000u);
        w.EndRun();
        EXPECT_EQ(w.GetRunEndTime(), 10000u);
        WindowEndsTheRace(w, true);
        EXPECT_EQ(w.GetRunEndTime(), U);
        hold.Release();
        ASSERT_TRUE(w.WaitForAlarmsHandled());
        // The one power-off is the window's; the run-out runs and ends.
        EXPECT_EQ(m_recorder.Events(), kRaceOver);
        EXPECT_FALSE(w.IsPaused());
        Step(2000);
        EXPECT_TRUE(w.IsExpired());
    }
    {
        SCOPED_TRACE("a release waiting for its beeps as the end falls due");
        CWatch& w = NewWatch();
        CThreadHold beeps;
        std::atomic<int> nReleased{-1};
        m_recorder.fnStopAndGo = [&] {
            const uint32_t nRun = w.GetAlarmRun();
            beeps.Wait();
            nReleased.store(w.DoWhileRunGoesOn(nRun, [] {}) ? 1 : 0);
        };
        w.Start(10, false, 4, true);
        w.SetLaneAlarm(8, 9000);
        m_pTimer->Step(9000);
        ASSERT_TRUE(WaitUntil([&] { return beeps.Entered(); }));
        m_pTimer->Step(1000);
        // The worker ends the race on time, the beeps still playing.
        const Events kEnded = {"power on", "stop-and-go 01", "power off ff 0"};
        EXPECT_TRUE(WaitUntil([&] { return m_recorder.Events() == kEnded; }));
        EXPECT_TRUE(w.IsPaused());
        EXPECT_EQ(w.GetRunEndTime(), 10000u);
        beeps.Release();
        ASSERT_TRUE(w.WaitForAlarmsHandled());
        m_recorder.fnStopAndGo = nullptr;
        EXPECT_EQ(nReleased.load(), 0);
        WindowEndsTheRace(w, false);
        Step(2000);
        EXPECT_TRUE(w.IsExpired());
        EXPECT_EQ(m_recorder.Events(), kEnded);
    }
}

// The pre-end and the lanes' stop-and-go alarms belong to their stint: they go
// when its run ends, by the worker at the end of the race time, by the window
// (a red flag, a reset) or by the next start; the time warnings are the
// intermission's and stay over a start.
TEST_F(WatchTest, AStintsAlarmsEndWithItsRun)
{
    {
        SCOPED_TRACE("a penalty due after the end does not come in the intermission");
        CWatch& w = NewWatch();
        w.Start(10, false, 4, true);
        Step(8000);
        w.SetLaneAlarm(9, 5000);
        Step(2000);
        EXPECT_EQ(w.GetAlarm(9), U);
        w.Start(20, false, 4, false);
        Step(20000);
        EXPECT_EQ(m_recorder.Events(), Events({"power on", "power off ff 0"}));
    }
    {
        SCOPED_TRACE("the window ends the run before its end");
        CWatch& w = NewWatch();
        w.Start(60, false, 4, false);
        w.SetPreEndAlarm(10);
        w.SetLaneAlarm(10, 5000);
        const uint32_t nRun = w.GetRun();
        EXPECT_TRUE(w.DoWhileRunGoesOn(nRun, [] {}));
        w.EndRun();
        for (int i = CWatch::ePreEndAlarm; i <= CWatch::eLastLaneAlarm; ++i) EXPECT_EQ(w.GetAlarm(i), U) << i;
        EXPECT_EQ(w.GetAlarm(0), 60000u);
        EXPECT_FALSE(w.DoWhileRunGoesOn(nRun, [] { ADD_FAILURE() << "released after the end"; }));
    }
    {
        SCOPED_TRACE("a start begins a run without the old one's alarms");
        CWatch& w = NewWatch();
        w.Start(60, false, 4, false);
        w.SetWarnings(45, true, false);
        w.SetLaneAlarm(15, 5000);
        const uint32_t nRun = w.GetRun();
        w.Start(30, false, 4, false);
        EXPECT_EQ(w.GetAlarm(15), U);
        EXPECT_EQ(w.GetAlarm(6), 35000u);
        EXPECT_NE(w.GetRun(), nRun);
        EXPECT_FALSE(w.DoWhileRunGoesOn(nRun, [] {}));
        EXPECT_TRUE(w.DoWhileRunGoesOn(w.GetRun(), [] {}));
    }
}

TEST_F(WatchTest, FreshClockAndPause)
{
    CWatch& w = NewWatch();
    EXPECT_EQ(w.GetDisplayMode(), 2);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.IsPaused());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(w.GetAlarm(i), U);
    EXPECT_EQ(w.GetPauseAlarm(), U);
    Step(250);
    // Stopped: only the stamp and the paused time move.
    EXPECT_EQ(w.GetTime(), 250u);
    EXPECT_EQ(w.GetPausedTime(), 250u);
    EXPECT_EQ(w.GetRunningTime(), 0u);
    EXPECT_EQ(w.GetRaceTime(), 0u);
    EXPECT_FALSE(w.IsExpired());

    w.Start(10, false, 0, false);  // mode 0 keeps the display mode
    EXPECT_EQ(w.GetDisplayMode(), 2);
    Step(400);
    EXPECT_EQ(w.Pause(true), 0u);
    Step(70);
    EXPECT_EQ(w.Pause(false), 70u);
    Step(30);
    EXPECT_EQ(w.GetRaceTime(), 430u);
    EXPECT_EQ(w.GetRunningTime(), 430u);
    EXPECT_EQ(w.GetTime(), 750u);
    // A new start restarts the race time only.
    w.Start(10, false, 3, false);
    EXPECT_EQ(w.GetDisplayMode(), 3);
    Step(5);
    EXPECT_EQ(w.GetRaceTime(), 5u);
    EXPECT_EQ(w.GetRunningTime(), 435u);
    // A negative duration stops like 0.
    w.Start(-3, false, 0, false);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.GetAlarm(0), U);
}

TEST_F(WatchTest, LapRaceExpiryByDurationStyle)
{
    struct Case {
        const char* name;
        long nStyle;
        long nLanes;
        std::vector<std::pair<int, structFakeLane>> lanes;
        bool bExpired;
    };
    const std::vector<Case> cases = {
        {"style 1: a lane in use reaches the heat laps", 1, 4, {{3, {25, 0, 1, 0}}}, true},
        {"style 1: just below the target", 1, 4, {{3, {24.9, 30, 1, 0}}}, false},
        {"style 1: lanes beyond NumberOfLanes do not count", 1, 4, {{4, {30, 0, 1, 0}}}, false},
        {"style 2: stint laps of any lane", 2, 4, {{6, {0, 25, 1, 0}}}, true},
        {"style 2: heat laps do not count", 2, 8, {{0, {99, 24, 1, 0}}}, false},
        {"style 3: a lane with an entry and no place yet", 3, 4, {{0, {0, 0, 5, 1}}, {1, {0, 0, 6, 0}}}, false},
        {"style 3: every lane finished or empty", 3, 4, {{0, {0, 0, 5, 1}}, {1, {0, 0, 6, -1}}, {5, {0, 0, 2, 0}}}, true},
        {"style 3: no lanes at all", 3, 0, {{0, {0, 0, 5, 0}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWatch& w = NewWatch();
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        g_pSettings->NumberOfLanes.Set(c.nLanes);
        m_lanes = CFakeLanes();
        for (const auto& [nLane, lane] : c.lanes) m_lanes.lanes[nLane] = lane;
        EXPECT_FALSE(w.IsExpired());  // not running
        w.Start(25.7, true, 4, false);
        EXPECT_EQ(w.GetLapTarget(), 25);
        EXPECT_EQ(w.GetAlarm(0), U);
        EXPECT_FALSE(w.IsTimedRaceRunning());
        Step(100000);  // time alone never ends a lap race
        EXPECT_EQ(w.IsExpired(), c.bExpired);
        EXPECT_EQ(w.IsLapRaceExpired(), c.bExpired);
        EXPECT_TRUE(m_recorder.Events().empty());
    }
}

TEST_F(WatchTest, UnexpectedDurationStyleIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CWatch& w = NewWatch();
            g_pSettings->RaceDurationStyle.Set(4);
            w.Start(10, true, 4, false);
            w.IsExpired();
        },
        ::testing::ExitedWithCode(8), "");
}

TEST_F(WatchTest, WallClockText)
{
    struct Case {
        bool b12Hour;
        int nHour;
        const char* clock;
        const char* ampm;
        const char* stacked;
    };
    const std::vector<Case> cases = {
        {false, 0, "00:07:09", "", ""},   {false, 13, "13:07:09", "", ""},
        {true, 0, "00:07:09", "am", "A\nM"}, {true, 11, "11:07:09", "am", "A\nM"},
        {true, 12, "12:07:09", "pm", "P\nM"}, {true, 13, "01:07:09", "pm", "P\nM"},
        {true, 23, "11:07:09", "pm", "P\nM"},
    };
    CWatch& w = NewWatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nHour) + (c.b12Hour ? " on the 12-hour clock" : ""));
        g_pSettings->Key12HourClock.Set(c.b12Hour);
        CFixedCalendar calendar({.nHour = c.nHour, .nMinute = 7, .nSecond = 9});
        EXPECT_EQ(w.FormatClock(), c.clock);
        EXPECT_EQ(w.GetClockText(), std::string(c.clock) + " " + c.ampm);
        EXPECT_EQ(w.GetAmPmText(), c.stacked);
    }
    w.SetDisplayMode(3);
    EXPECT_EQ(w.GetAmPmText(), "");
}

// The sound device is kept awake while a race clock runs, and only then.
TEST_F(WatchTest, TheSoundDeviceIsKeptAwakeWhileTheRaceClockRuns)
{
    class CAwakeRecorder : public CNullAnnouncerQueue
    {
    public:
        void KeepDeviceAwake(bool bAwake) override { calls.push_back(bAwake); }
        std::vector<bool> calls;
    } awake;
    CScopedService<CAnnouncerQueueSeam> announcerQueueInstalled(&awake);
    CWatch& w = NewWatch();
    w.Start(0, false, 4, false);
    EXPECT_TRUE(awake.calls.empty());
    w.Start(60, false, 4, false);
    w.Start(30, true, 4, false);
    w.Pause(true);
    Step(100);
    EXPECT_EQ(awake.calls, std::vector<bool>{true});
    w.StopKeepingDisplay();
    w.Start(0, false, 4, false);
    EXPECT_EQ(awake.calls, (std::vector<bool>{true, false}));
}

// A timer whose thread is held up: time that passed before the start is not
// race time, and an end that fell due while the thread was held fires at its
// next wake-up, with the race time read from the clock, not from wake-ups.
TEST_F(WatchTest, TimeBeforeTheStartIsNotRaceTimeWhenTheTimerRunsBehind)
{
    CWatch& w = NewWatch();
    Step(100);
    m_pTimer->Advance(35);  // held up across the start
    w.Start(2.0, false, 4, false);
    Step(1999);
    EXPECT_EQ(w.GetRaceTime(), 1999u);
    EXPECT_EQ(w.GetRunningTime(), 1999u);
    EXPECT_EQ(w.GetTime(), 2134u);
    EXPECT_FALSE(w.IsExpired());
    Step(1);
    EXPECT_TRUE(w.IsExpired());
    EXPECT_EQ(w.GetRaceTime(), 2000u);

    w.Start(2.0, false, 4, false);
    m_pTimer->Advance(2500);  // held up past the end
    EXPECT_FALSE(w.IsExpired());
    Step(1);
    EXPECT_TRUE(w.IsExpired());
    EXPECT_EQ(w.GetRaceTime(), 2501u);  // the worker paused it when the late end reached it
}

// Nothing due, nothing woken: a stopped clock, a race clock without alarms
// and a paused one without a pause alarm never call the timer's wake
// function; a change calls it once, and an alarm once more when it is due.
TEST_F(WatchTest, TheTimerWakesOnlyForChangesAndDueAlarms)
{
    CWatch& w = NewWatch();
    Step(1);  // the first call, as the timer starts
    const uint64_t nStart = m_pTimer->GetWakeCount();
    Step(60000);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart) << "stopped";
    w.Start(5, true, 4, false);  // lap-based: no end time
    Step(60000);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart + 1) << "a lap race";
    w.SetLaneAlarm(9, 30000);
    Step(29999);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart + 2);
    EXPECT_TRUE(m_recorder.Events().empty());
    Step(1);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart + 3) << "the alarm at its millisecond";
    EXPECT_EQ(m_recorder.Events(), (Events{"stop-and-go 02"}));
    Step(60000);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart + 3);
    w.Pause(true);
    Step(60000);
    EXPECT_EQ(m_pTimer->GetWakeCount(), nStart + 4) << "paused";
}

// The real timer: a 2 s race never ends before 2 s of wall time and ends
// well before 3 s, also while every core is kept busy.
TEST_F(WatchTest, RealTimeTwoSecondRace)
{
    CScopedService<CMillisecondTimerFactoryHook> realTimer(nullptr);  // the real timer
    for (bool bLoaded : {false, true}) {
        SCOPED_TRACE(bLoaded ? "all cores busy" : "idle");
        std::atomic<bool> bStop{false};
        std::vector<std::thread> busy;
        if (bLoaded)
            for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
                busy.emplace_back([&bStop] {
                    volatile uint64_t n = 0;
                    while (!bStop.load(std::memory_order_relaxed)) n = n + 1;
                });
        CWatch::DestroyInstance();
        CWatch& w = *CWatch::GetInstance();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto t0 = std::chrono::steady_clock::now();
        w.Start(2.0, false, 4, true);
        while (!w.IsExpired() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bStop = true;
        for (auto& t : busy) t.join();
        EXPECT_TRUE(w.IsExpired());
        EXPECT_GE(dElapsed, 2.0);
        EXPECT_LT(dElapsed, 3.0);
        EXPECT_TRUE(w.WaitForAlarmsHandled());
        EXPECT_EQ(m_recorder.Events(), (Events{"power on", "power off ff 0"}));
        EXPECT_GE(w.GetRaceTime(), 2000u);  // the worker pauses it a moment after the end
        EXPECT_LT(w.GetRaceTime(), 3000u);
        std::printf("2 s race (%s): ended after %.4f s\n", bLoaded ? "loaded" : "idle", dElapsed);
        m_recorder.Clear();
    }
}

// The real timer after a long sleep: an alarm 3 s ahead with nothing else due
// fires at its millisecond from the one wake-up planned for it, never early;
// the bound on its lateness holds on a loaded machine.
TEST_F(WatchTest, RealTimeAlarmFiresAtItsMillisecondAfterALongSleep)
{
    CMonotonicMillisecondTimer* pTimer = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> realTimer([&pTimer] {
        auto p = std::make_unique<CMonotonicMillisecondTimer>();
        pTimer = p.get();
        return p;
    });
    class CFireClock : public IRaceManagerAlarms
    {
    public:
        void OnPreEndAlarm() override {}
        void OnTrackCallAlarm() override {}
        void OnLaneTimeUp(int) override {}
        void OnStopAndGoExpired(int nMask) override
        {
            nRaceMs.store(CWatch::PeekTime() > 0 ? CWatch::PeekInstance()->GetRaceTime() : 0);
            nLanes.store(nMask);
        }
        std::atomic<uint32_t> nRaceMs{0};
        std::atomic<int> nLanes{0};
    } fired;
    CScopedService<CRaceManagerAlarmsSeam> alarmsInstalled(&fired);
    CWatch& w = NewWatch();
    w.Start(600, false, 4, false);  // the end lies far beyond the test
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t nWakesBefore = pTimer->GetWakeCount();
    const uint32_t nSetAt = w.GetRaceTime();
    w.SetLaneAlarm(9, 3000);
    const uint32_t nDue = w.GetAlarm(9);
    ASSERT_GE(nDue, nSetAt + 3000);
    WaitUntil([&] { return fired.nLanes.load() != 0; }, 6000,
              [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    ASSERT_EQ(fired.nLanes.load(), 0x02) << "the alarm never fired";
    const uint32_t nFiredAt = fired.nRaceMs.load();
    EXPECT_GE(nFiredAt, nDue) << "fired early";
    EXPECT_LE(nFiredAt, nDue + 250) << "fired long after its millisecond";
    // The set woke the timer once and the alarm once more: no wake-ups between.
    EXPECT_LE(pTimer->GetWakeCount() - nWakesBefore, 3u);
    std::printf("alarm due at %u ms fired at %u ms of race time\n", nDue, nFiredAt);
}

// The real timer calls its function when asked to, never before: after a
// call that took long it calls again at once for what fell due meanwhile, and
// with nothing due it does not call at all.
TEST(MillisecondTimer, CallsAtTheMomentAskedAndNeverBefore)
{
    struct structCtx {
        std::atomic<int> nCalls{0};
        std::atomic<int64_t> nEarly{0};
        std::atomic<int64_t> nAskedNs{0};
        std::atomic<bool> bStall{false};
    } ctx;
    CMonotonicMillisecondTimer timer;
    ASSERT_TRUE(timer.Start(
        [](void* p, int64_t nNow) -> int64_t {
            auto* c = static_cast<structCtx*>(p);
            const int64_t nAsked = c->nAskedNs.load();
            if (nNow < nAsked) c->nEarly.fetch_add(1);
            c->nCalls.fetch_add(1);
            if (c->bStall.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Every 20 ms for the first 200 calls, then nothing.
            const int64_t nNext = c->nCalls.load() < 200 ? nNow + 20'000'000 : IMillisecondTimer::kNever;
            c->nAskedNs.store(nNext);
            return nNext;
        },
        &ctx));
    EXPECT_FALSE(timer.Start([](void*, int64_t) { return IMillisecondTimer::kNever; }, nullptr));  // running
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ctx.bStall = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int nCalls = ctx.nCalls.load();
    // 600 ms of 20 ms steps with a 300 ms stall: about 15 calls, however
    // loaded the machine.
    EXPECT_GE(nCalls, 5);
    EXPECT_LE(nCalls, 40);
    EXPECT_EQ(ctx.nEarly.load(), 0);
    ctx.nCalls = 1000;  // nothing due from the next call on
    // That call comes within 20 ms, later on a loaded machine.
    WaitUntil([&] { return ctx.nCalls.load() != 1000; });
    const int nSettled = ctx.nCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ctx.nCalls.load(), nSettled) << "nothing due, no call";
    timer.Wake();
    WaitUntil([&] { return ctx.nCalls.load() != nSettled; });
    EXPECT_EQ(ctx.nCalls.load(), nSettled + 1) << "a wake calls once";
    timer.Stop();
    timer.Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ctx.nCalls.load(), nSettled + 1) << "stopped";
    EXPECT_EQ(timer.GetThreadCpuNanoseconds(), -1);
}

TEST(MillisecondTimer, ManualTimerCallsOnlyWhenStartedAndDue)
{
    std::vector<int64_t> calls;
    CManualMillisecondTimer timer;
    timer.Step(5);
    EXPECT_EQ(timer.GetNanoseconds(), 0);
    ASSERT_TRUE(timer.Start(
        [](void* p, int64_t nNow) -> int64_t {
            static_cast<std::vector<int64_t>*>(p)->push_back(nNow / 1000000);
            return nNow + 3000000;  // again in 3 ms
        },
        &calls));
    timer.Step(7);
    EXPECT_EQ(calls, (std::vector<int64_t>{1, 4, 7}));
    timer.Wake();
    timer.Step(1);
    timer.Advance(10);
    timer.Step(1);
    EXPECT_EQ(calls, (std::vector<int64_t>{1, 4, 7, 8, 19}));
    timer.Stop();
    timer.Step(3);
    EXPECT_EQ(calls.size(), 5u);
}

}  // namespace WatchTests
