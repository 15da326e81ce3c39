// The race-control services on an engine over a private data folder with a
// hand-stepped race clock and power relays that acknowledge with chosen
// device times: the track call (debounce, buzzer-only calls, the power and
// lane bookkeeping, the companion's notices, calls from another thread),
// drive home, the warm-up and the lane countdowns.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/ExternalNotifier.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceControl/WarmUp.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "RelayFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace TrackCallTests {

namespace {

// Exercises the track call, drive home, warm-up and lane countdown services through the engine
// test bed, whose clock moves only when a test calls Step. The announcer and history fakes record
// under a mutex because a call begun on a worker thread can reach them while the test thread
// reads. Each test arranges relay power and lane fields, then drives TrackCallStart and
// TrackCallEnd with chosen clock gaps. It checks the relay state, the device's command string, the
// watch's pause state, lane bookkeeping and what was announced. Before each test the fixture
// builds a four-lane heat race and advances the clock past the start-up second.
class CItems : public IAnnouncerQueue
{
public:
    // The lock pairs with the one in Items, so a snapshot taken on the test thread never sees a
    // half-finished push from another thread.
    void Add(const std::string& strItem) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        items.push_back(strItem);
    }
    // Spoken text is stored with a prefix, so tests can tell it apart from sound file names such
    // as "Trackcall.wav".
    void AddSpeech(const std::string& strText) override { Add("(spoken) " + strText); }
    // Returns a copy taken under the lock, so callers compare a stable snapshot rather than the
    // live vector.
    std::vector<std::string> Items()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return items;
    }
    std::mutex m_lock;
    std::vector<std::string> items;
};

// Records each history line so tests can check that notes meant only for the developer's trace
// never reach the race history.
class CEvents : public IHistoryLog
{
public:
    void WriteEvent(const std::string& strText, double) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.push_back(strText);
    }
    std::mutex m_lock;
    std::vector<std::string> lines;
};

// Lanes 0 to 3 in use.
class CFourLaneManager : public CRaceManagerBase
{
public:
    // Lanes 4 to 7 exist in the engine but are never in use, which is why loops over eight lanes
    // expect them untouched.
    bool IsLaneInUse(int nLane) override { return nLane >= 0 && nLane < 4; }
};

// The companion program: a datagram socket bound where the notices go.
class CCompanion
{
public:
    // The socket is only created here; nothing arrives until Bind succeeds, and notices sent
    // before that are lost.
    explicit CCompanion(const std::string& strPath) : m_strPath(strPath)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    ~CCompanion() { ::close(m_fd); }
    bool Bind()
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copies at most size-1 bytes into the value-initialised address, so the last byte stays
        // zero and the path stays terminated; a longer path would be cut short.
        std::strncpy(addr.sun_path, m_strPath.c_str(), sizeof addr.sun_path - 1);
        return ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    // Every datagram waiting, in order.
    std::vector<std::string> Received()
    {
        std::vector<std::string> vec;
        char buf[256];
        for (;;) {
            // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop
            // instead of blocking. A datagram longer than 256 bytes would be cut to 256.
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            vec.emplace_back(buf, static_cast<size_t>(n));
        }
        return vec;
    }
private:
    int m_fd = -1;
    std::string m_strPath;
};

class TrackCall : public testing::Test
{
protected:
    // Members are built before SetUp runs, so the format hook and the installed fakes are in place
    // when the engine is made, and they outlive TearDown's destruction of the engine.
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(4);
        Engine().SetRaceType(eRaceTypeHeatRace);
        CWatch::GetInstance();
        // Clear of the first second: the last call time starts at 0.
        Step(5000);
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    CEngine& Engine() { return *m_bed.m_pEngine; }
    CPowerRelay& Relay() { return *CPowerRelay::GetInstance(); }
    CWatch& Watch() { return *CWatch::GetInstance(); }
    // Advances the test bed's clock, which both the call debounce and the race watch read.
    void Step(uint32_t nMs) { m_bed.m_pClock->Step(nMs); }
    // A race running on lanes 0 and 1 of the four: relays in state 1, a
    // timed race clock of nSeconds.
    void StartRacing(int nSeconds)
    {
        // Mask 0x03 powers lanes 0 and 1. Clearing the device afterwards means Commands() shows
        // only what the test's own calls send.
        Relay().PowerOn(0x03, ePowerRacing);
        Watch().Start(nSeconds, false, CWatch::eDisplayRemaining, false);
        m_device.Clear();
    }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CFourLaneManager(); }};
    CEngineTestBed m_bed{true};
    CScriptedRelayDevice m_device{true};
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    CItems m_items;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_items};
    CEvents m_events;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_events};
};
}  // namespace

// Power is off at each case's start, so a call only idles the relays. Whether the second call acts
// depends on the source, the gap since the first call and the remote mode.
TEST_F(TrackCall, DebounceBySourceAndRemoteMode)
{
    struct structCase
    {
        const char* pszName;
        int nSource;
        int nRemoteMode;
        uint32_t nGapMs;
        bool bSecondActs;
    };
    const structCase cases[] = {
        {"keyboard 600 ms", eTrackCallKeyboard, 2, 600, false},
        {"keyboard 1100 ms", eTrackCallKeyboard, 2, 1100, true},
        {"keyboard 600 ms, mode 1", eTrackCallKeyboard, 1, 600, false},
        {"remote 200 ms, mode 1", eTrackCallRemote, 1, 200, true},
        {"remote 200 ms, mode 2", eTrackCallRemote, 2, 200, false},
        {"pause button 200 ms, mode 2", eTrackCallPauseButton, 2, 200, false},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_pSettings->RemoteTrackCallMode.Set(c.nRemoteMode);
        // Two seconds since the previous case's last call keeps that call from debouncing this
        // case's first one.
        Step(2000);
        TrackCallControl().TrackCallStart(c.nSource);
        ASSERT_EQ(Relay().GetState(), ePowerTrackCallIdle);
        EXPECT_TRUE(TrackCallControl().IsActive());
        Step(c.nGapMs);
        TrackCallControl().TrackCallEnd(c.nSource);
        // A second call that acts ends the call and returns the relays to off. One that is
        // swallowed leaves the call idling.
        EXPECT_EQ(Relay().GetState(), c.bSecondActs ? ePowerOff : ePowerTrackCallIdle);
        // Leave the call for the next case.
        Step(2000);
        // This end comes 2000 ms after the previous call, which each case shows is enough to act,
        // so the next case starts with the power off.
        TrackCallControl().TrackCallEnd(c.nSource);
        ASSERT_EQ(Relay().GetState(), ePowerOff);
    }
}

// Both calls are reduced to a buzzer. The first is made during run-out, the second with two
// seconds left, so two buzzer items are queued and nothing is sent to the device, paused or
// flagged as changed.
TEST_F(TrackCall, RunOutAndTheLastTwoSecondsOnlySoundTheBuzzer)
{
    Engine().SetRaceState(eRaceStateRunOut);
    StartRacing(60);
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    EXPECT_EQ(Relay().GetState(), ePowerRacing);
    EXPECT_FALSE(Watch().IsPaused());

    Engine().SetRaceState(eRaceStateRacing);
    // The 60 s race minus 58 s leaves exactly 2 s, the edge case the assertion pins down.
    Step(58000);  // 2 s left
    ASSERT_EQ(Watch().GetRemainingSeconds(), 2);
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    EXPECT_EQ(Relay().GetState(), ePowerRacing);
    EXPECT_FALSE(Watch().IsPaused());
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_EQ(m_items.Items(), (std::vector<std::string>{"..\\Common\\Buzzer.wav", "..\\Common\\Buzzer.wav"}));
    EXPECT_EQ(Engine().bTrackCallChanged, 0);
}

TEST_F(TrackCall, CallBegunWithThePowerOffReturnsToThePoweredLanes)
{
    // Mask 0x05 marks lanes 0 and 2 as the powered set while the state stays off. The end must
    // give back this set, not the fixture's racing set.
    Relay().PowerOn(0x05, ePowerOff);
    m_device.Clear();
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    EXPECT_EQ(Relay().GetState(), ePowerTrackCallIdle);
    EXPECT_TRUE(Watch().IsPaused());
    EXPECT_EQ(Engine().bTrackCallChanged, 1);
    Engine().bTrackCallChanged = 0;
    Step(1500);
    TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x05);
    EXPECT_TRUE(Relay().IsPowerOnFlag());
    EXPECT_FALSE(Watch().IsPaused());
    EXPECT_EQ(Engine().bTrackCallChanged, 1);
    EXPECT_EQ(m_device.Commands(), "FFN");
    EXPECT_TRUE(m_items.Items().empty());
}

// A call during the race pauses the watch and rebases each counting lane's times on the first
// acknowledgement time t. Ending the call shifts the lap in progress by s - t and credits the
// pause less a roll time.
TEST_F(TrackCall, RaceCallExcludesTheStopAndCreditsThePauseLessTheRollTime)
{
    struct structCase
    {
        uint32_t nPauseMs;
        double dCredit;
    };
    // 0.3 s earns nothing, never a negative credit. (The pause button is
    // not debounced while the remote switch is a plain switch.)
    g_pSettings->RemoteTrackCallMode.Set(1);
    // With a 10 s pause the credit is 10.0 - 0.5 = 9.5. With a 0.3 s pause, 0.3 - 0.5 is negative
    // and the credit stays 0.0.
    for (const structCase& c : {structCase{10000, 9.5}, structCase{300, 0.0}}) {
        SCOPED_TRACE(c.nPauseMs);
        Step(2000);
        StartRacing(600);
        for (int i = 0; i < 4; ++i) {
            structLane& r = Engine().m_lanes[i];
            r.bCounting = i < 2 ? 1 : 0;
            r.bLapSeen = 1;
            r.dLastPassing = 100.0;
            r.dStintRaceTime = -90.0;
            r.dRollCredit = 0;
            r.bPassedUnpowered = i == 1 ? 1 : 0;
            r.dTrackCallTime = 0;
        }
        // For the 10000 ms case s is 115.0, so s - t is 10.0. The device returns the three
        // acknowledgements in order, and the expectations use only the first and the last.
        const double t = 105.0, s = 105.0 + c.nPauseMs / 1000.0;
        m_device.acks = {t, s - 0.01, s};
        TrackCallControl().TrackCallStart(eTrackCallPauseButton);
        ASSERT_EQ(Relay().GetState(), ePowerTrackCallRace);
        EXPECT_TRUE(Watch().IsPaused());
        const structLane& r0 = Engine().m_lanes[0];
        // Lane 0's last passing is rebased to 100.0 - 105.0 = -5.0, and its stint race time to
        // -90.0 + 105.0 = 15.0.
        EXPECT_DOUBLE_EQ(r0.dLastPassing, -5.0);
        EXPECT_EQ(r0.bLapSeen, 0);
        EXPECT_DOUBLE_EQ(r0.dStintRaceTime, 15.0);
        EXPECT_DOUBLE_EQ(r0.dTrackCallTime, t);
        EXPECT_DOUBLE_EQ(Engine().m_lanes[2].dTrackCallTime, 0.0);  // not counting
        EXPECT_EQ(m_items.Items().back(), "Trackcall.wav");

        Step(c.nPauseMs);
        // The lanes' counting as before the call, whatever the start arms.
        Engine().m_lanes[1].bCounting = 0;
        TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
        EXPECT_EQ(Relay().GetState(), ePowerRacing);
        EXPECT_EQ(Relay().GetPoweredLanes(), 0x03);
        EXPECT_FALSE(Watch().IsPaused());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const structLane& r = Engine().m_lanes[i];
            EXPECT_EQ(r.bCounting, i < 2 ? 1 : 0);
            EXPECT_EQ(r.bLapSeen, 1);
            // The lap in progress is later by the time between the acknowledgements.
            EXPECT_NEAR(r.dLastPassing, 100.0 + (s - t), 1e-9);
            // Only lanes 0 and 1 were counting, so only their stint race time moves by s - t.
            // Lanes 2 and 3 keep -90.0, though their last passing still shifts.
            EXPECT_NEAR(r.dStintRaceTime, i < 2 ? -90.0 - (s - t) : -90.0, 1e-9);
            EXPECT_DOUBLE_EQ(r.dTrackCallTime, 0.0);
            // Lane 1 passed while unpowered, so it earns no credit. Every other lane, counting or
            // not, gets the case's credit.
            EXPECT_NEAR(r.dRollCredit, i == 1 ? 0.0 : c.dCredit, 1e-9);
        }
        EXPECT_EQ(m_device.Commands(), "FFN");
    }
}

TEST_F(TrackCall, SecondEndDuringTheRestartIsRefused)
{
    // The tick or a hot key ends the call again while the lights run.
    class CReenteringSequence : public IStartSequence
    {
    public:
        bool CanShowLights() override { return true; }
        // Calling TrackCallEnd from inside the restart reproduces a second end arriving while the
        // lights run. The outer end must refuse it rather than start a second restart.
        void StartDialogGo(bool bResume) override
        {
            ++nStarts;
            EXPECT_TRUE(bResume);
            TrackCallControl().TrackCallEnd(eTrackCallRemote);
        }
        int nStarts = 0;
    } sequence;
    CScopedService<CStartSequenceSeam> startSequenceInstalled(&sequence);
    g_pSettings->RemoteTrackCallMode.Set(1);
    StartRacing(600);
    TrackCallControl().TrackCallStart(eTrackCallRemote);
    ASSERT_EQ(Relay().GetState(), ePowerTrackCallRace);
    Step(3000);
    testing::internal::CaptureStderr();
    TrackCallControl().TrackCallEnd(eTrackCallRemote);
    const std::string strTrace = testing::internal::GetCapturedStderr();
    // Exactly one restart proves the nested end did not start the lights again.
    EXPECT_EQ(sequence.nStarts, 1);
    EXPECT_EQ(Relay().GetState(), ePowerRacing);
    // The refusal is a note for the developer: the trace has it, the race history does not.
    EXPECT_NE(strTrace.find("TrackCallEnd ignored - resume already in progress"), std::string::npos);
    for (const std::string& strLine : m_events.lines) EXPECT_EQ(strLine.find("TrackCallEnd"), std::string::npos);
    // The refused end still leaves the remote recorded as the call's last source.
    EXPECT_EQ(CTrackCall::GetInstance()->GetLastSource(), eTrackCallRemote);
}

TEST_F(TrackCall, RemoteOwnedCallAsksBeforeALocalChange)
{
    g_pSettings->RemoteTrackCallMode.Set(1);
    StartRacing(600);
    CTrackCall* p = CTrackCall::GetInstance();
    TrackCallControl().TrackCallStart(eTrackCallRemote);
    ASSERT_TRUE(p->IsActive());
    // Answers are used in queue order, so the first MustBeResetByRemote sees OK and returns true,
    // and the second sees Cancel and returns false.
    m_bed.m_prompt.QueueAnswer(IDOK);
    m_bed.m_prompt.QueueAnswer(IDCANCEL);
    EXPECT_TRUE(p->MustBeResetByRemote());
    EXPECT_FALSE(p->MustBeResetByRemote());
    ASSERT_EQ(m_bed.m_prompt.Count(), 2u);
    // rfind with position 0 checks that the prompt text begins with this sentence.
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText.rfind("Track call from the remote, must be reset by the remote.", 0), 0u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].nFlags & MB_TYPEMASK, MB_OKCANCEL);
    // Mode 2 (push button): never asked.
    g_pSettings->RemoteTrackCallMode.Set(2);
    EXPECT_FALSE(p->MustBeResetByRemote());
    EXPECT_EQ(m_bed.m_prompt.Count(), 2u);
}

TEST_F(TrackCall, CompanionIsToldOfTheRaceCallsStartAndEnd)
{
    // The notices go to a socket file named within the test bed's runtime folder, so each test run
    // uses its own path.
    const std::string strPath = CExternalNotifier::SocketPath();
    EXPECT_EQ(strPath, m_bed.m_runtime.File("BrexovantVar"));
    // Nobody listening: nothing fails.
    StartRacing(600);
    // No socket is bound at this path yet, so the call and its end must complete normally even
    // though the notices go nowhere.
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    Step(2000);
    TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
    ASSERT_EQ(Relay().GetState(), ePowerRacing);

    // Binding only after the first call means Received can hold only notices from the calls that
    // follow.
    CCompanion companion(strPath);
    ASSERT_TRUE(companion.Bind());
    Step(2000);
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    EXPECT_EQ(companion.Received(),
              (std::vector<std::string>{"BrexovantVar.Command 2 0", "BrexovantVar.Command 4 0"}));
    Step(2000);
    TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
    // Received empties the queue each time, so this list holds only the end's notice, not the
    // start's two again.
    EXPECT_EQ(companion.Received(), (std::vector<std::string>{"BrexovantVar.Command 1 0"}));
    ::unlink(strPath.c_str());
}

TEST_F(TrackCall, CallFromAnotherThreadRunsOnTheGuiThreadAndWaits)
{
    StartRacing(600);
    std::atomic<int> nStateSeen{-1};
    std::atomic<bool> bPausedSeen{false};
    // The worker's call is handed to the GUI call queue. The test thread pumps that queue until
    // the worker finishes, so the call runs on the test thread while the worker waits for its
    // result.
    auto worker = std::async(std::launch::async, [&] {
        TrackCallControl().TrackCallStart(eTrackCallRaceFormat);
        nStateSeen = CPowerRelay::GetInstance()->GetState();
        bPausedSeen = CWatch::GetInstance()->IsPaused();
    });
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) Engine().GuiCalls().Pump();
    worker.get();
    EXPECT_EQ(nStateSeen.load(), ePowerTrackCallRace);
    EXPECT_TRUE(bPausedSeen.load());

    // A caller waiting when shut-down begins is released without the call.
    Step(2000);
    // This end is queued but never pumped.
    auto waiting = std::async(std::launch::async, [&] { TrackCallControl().TrackCallEnd(eTrackCallRaceFormat); });
    while (Engine().GuiCalls().Pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Shutdown releases the waiting caller without running its call, which is why the relays are
    // still in the race-call state afterwards.
    Engine().GuiCalls().Shutdown();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(Relay().GetState(), ePowerTrackCallRace);
}

TEST_F(TrackCall, CallDuringDriveHomeEndsItAtOnce)
{
    Relay().PowerOn(0x03, ePowerOff);
    for (int i = 0; i < 8; ++i) Engine().m_lanes[i].bCounting = i < 2 ? 1 : 0;
    m_device.Clear();
    CDriveHome* pDrive = CDriveHome::GetInstance();
    // Begin powers the relays for drive home, stops every lane counting and sets a 10 s race
    // clock.
    pDrive->Begin();
    EXPECT_TRUE(pDrive->IsActive());
    EXPECT_EQ(Relay().GetState(), ePowerDriveHome);
    EXPECT_EQ(Watch().GetRemainingSeconds(), 10);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Engine().m_lanes[i].bCounting, 0);

    // A call during drive home cuts the remaining time to at most 0.1 s and leaves the relays
    // alone. After 200 ms the clock has expired.
    TrackCallControl().TrackCallStart(eTrackCallPauseButton);
    EXPECT_LE(Watch().GetRemainingTime(), 0.1);
    EXPECT_EQ(Relay().GetState(), ePowerDriveHome);  // power untouched
    Step(200);
    EXPECT_TRUE(Watch().IsExpired());

    // End turns the relays off, restores the lanes that counted before Begin and rings the bell.
    pDrive->End();
    EXPECT_FALSE(pDrive->IsActive());
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    EXPECT_EQ(Relay().GetPoweredLanes() & 0x03, 0x03);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Engine().m_lanes[i].bCounting, i < 2 ? 1 : 0);
    EXPECT_EQ(m_items.Items().back(), "..\\Common\\Bell.wav");
}

TEST_F(TrackCall, WarmUpEndWithoutBeginDoesNothing)
{
    CWarmUp* pWarmUp = CWarmUp::GetInstance();
    // Without a prior Begin, End must send no device commands.
    pWarmUp->End();
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_FALSE(pWarmUp->IsActive());

    g_pSettings->WarmUpTime.Set(30);
    Engine().m_lanes[0].bCounting = 1;
    pWarmUp->Begin(true);
    EXPECT_TRUE(pWarmUp->IsActive());
    EXPECT_EQ(Engine().GetRaceState(), eRaceStateWarmUp);
    EXPECT_EQ(Engine().m_lanes[0].bCounting, 0);
    EXPECT_EQ(Watch().GetRemainingSeconds(), 30);
    EXPECT_EQ(m_items.Items(), (std::vector<std::string>{"..\\Common\\GentelmenStartYouEngines.wav"}));
    pWarmUp->End();
    EXPECT_FALSE(pWarmUp->IsActive());
    EXPECT_EQ(Engine().m_lanes[0].bCounting, 1);
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    // Taken after the first End, this snapshot lets the check below confirm that a second End
    // sends nothing more.
    const std::string strCommands = m_device.Commands();
    pWarmUp->End();
    EXPECT_EQ(m_device.Commands(), strCommands);
}

// A lane's countdown runs on the program's time and sets the race clock's
// time alarm at its end; it expires once, by whoever comes to it first (the
// clock's alarm caller or the tick), and is then taken once for the display.
TEST_F(TrackCall, LaneCountdownRunsExpiresOnceAndFormats)
{
    CLaneCountdown* p = CLaneCountdown::GetInstance();
    int nSwitchedOff = 0;
    auto SwitchOff = [&nSwitchedOff] { ++nSwitchedOff; };
    p->SetSeconds(2, 90);
    EXPECT_EQ(p->FormatRemaining(2), "01:30");
    // The alarm is the watch time at setting plus 90 s, in milliseconds.
    EXPECT_EQ(Watch().GetLaneTimeAlarm(2), Watch().GetTime() + 90000);
    EXPECT_FALSE(p->ExpireIfDue(2, SwitchOff));
    EXPECT_FALSE(p->TakeExpired(2));
    // After 89001 ms there are 999 ms left, which GetRemainingSeconds reports as 1, so the
    // remainder is rounded up.
    Step(89001);
    EXPECT_EQ(p->GetRemainingSeconds(2), 1);
    EXPECT_FALSE(p->ExpireIfDue(2, SwitchOff));
    // After 998 more ms, 1 ms remains and the countdown is still not due.
    Step(998);
    EXPECT_FALSE(p->ExpireIfDue(2, SwitchOff));
    // The last millisecond reaches the deadline exactly, and zero remaining counts as due.
    Step(1);
    EXPECT_TRUE(p->ExpireIfDue(2, SwitchOff));
    // A second ExpireIfDue returns false and does not call the switch-off callback again, so the
    // count stays 1.
    EXPECT_FALSE(p->ExpireIfDue(2, SwitchOff));
    EXPECT_EQ(nSwitchedOff, 1);
    // Past the deadline the difference is negative: expired, not a huge remainder.
    Step(5000);
    EXPECT_EQ(p->GetRemainingSeconds(2), 0);
    EXPECT_EQ(p->FormatRemaining(2), "00:00");
    // TakeExpired reports the expiry once and then clears it.
    EXPECT_TRUE(p->TakeExpired(2));
    EXPECT_FALSE(p->TakeExpired(2));
    // Idle lanes and a zero setting never expire, and clear the alarm.
    EXPECT_FALSE(p->ExpireIfDue(0, SwitchOff));
    p->SetSeconds(3, 5);
    // Setting zero seconds after five cancels the countdown and clears the lane's alarm.
    p->SetSeconds(3, 0);
    EXPECT_EQ(Watch().GetLaneTimeAlarm(3), CWatch::eUnset);
    EXPECT_FALSE(p->ExpireIfDue(3, SwitchOff));
    p->SetSeconds(4, 1);
    // Reset clears lane 4's one-second countdown, so two seconds later nothing expires and nothing
    // is left to take.
    p->Reset();
    EXPECT_EQ(Watch().GetLaneTimeAlarm(4), CWatch::eUnset);
    Step(2000);
    EXPECT_FALSE(p->ExpireIfDue(4, SwitchOff));
    EXPECT_FALSE(p->TakeExpired(4));
    EXPECT_EQ(nSwitchedOff, 1);
}

}  // namespace TrackCallTests
