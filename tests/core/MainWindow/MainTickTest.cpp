// The main window's 50 ms tick and race-state machine on a hand-stepped race
// clock, with a recording window, engine-and-format side and services.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "EngineTestBed.h"
#include "LinkFakes.h"
#include "MainTickFakes.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace MainTickTests {

namespace {

bool Has(const std::vector<std::string>& log, const std::string& s)
{
    return std::find(log.begin(), log.end(), s) != log.end();
}
std::string Txt(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

class MainTickTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_bed.MakeEngine();
        m_linkSettings.nCoordinationMode = 0;
        CWatch::GetInstance();
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, m_core, m_services, m_timer);
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_bed.DestroyEngine();
        CWatch::DestroyInstance();
        CSyncState::DestroyInstance();
        CLinkRole::DestroyInstance();
    }
    // Steps the race clock and lets its worker handle what fired.
    void Step(uint32_t nMs)
    {
        ASSERT_NE(m_pClock, nullptr);
        m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // One tick through the timer, as the window delivers it.
    void Tick()
    {
        if (!m_pTick->GetTimerHandle()) m_pTick->StartTimer();
        ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle()));
    }
    void VirtualLanes()
    {
        m_runtime.bServer = true;
        m_linkSettings.nCoordinationMode = 3;
    }
    void SyncedStart()
    {
        m_runtime.bServer = true;
        m_linkSettings.nCoordinationMode = 1;
        g_pSettings->RemoteConnectionType.Set(1);
    }
    std::vector<std::string> AllCalls()
    {
        std::vector<std::string> v = m_view.log;
        v.insert(v.end(), m_core.log.begin(), m_core.log.end());
        v.insert(v.end(), m_services.log.begin(), m_services.log.end());
        return v;
    }
    void ClearLogs()
    {
        m_view.log.clear();
        m_core.log.clear();
        m_services.log.clear();
    }

    CEngineTestBed m_bed{true};
    CTempDir& m_data = m_bed.m_data;
    CRecordingPrompt& m_prompt = m_bed.m_prompt;
    CManualMillisecondTimer*& m_pClock = m_bed.m_pClock;
    CEngine*& m_pEngine = m_bed.m_pEngine;
    CFakeLinkRuntime m_runtime;
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    CFakeLinkSettings m_linkSettings;
    CScopedService<CLinkSettingsSeam> m_linkSettingsInstalled{&m_linkSettings};
    CFakeTickView m_view;
    CFakeTickCore m_core;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

// The tick: its own timer only, killed first and armed again last; the
// inbox drained, the lanes polled, the format ticked, the scoreboard's tick
// run, and with no scoreboard every queued link message freed.
TEST_F(MainTickTest, TickOrderTimerAndQueue)
{
    m_pTick->StartTimer();
    m_pTick->StartTimer();  // never armed twice
    EXPECT_EQ(m_timer.log, (std::vector<std::string>{"Set(1025,50)"}));
    const unsigned nHandle = m_pTick->GetTimerHandle();
    EXPECT_FALSE(m_pTick->OnTimer(nHandle + 7));
    EXPECT_EQ(m_core.nPolls, 0);

    int nRun = 0;
    m_pEngine->Inbox().Post([&] { ++nRun; });
    CLinkOutbox::GetInstance()->PostCommand(5);
    CLinkOutbox::GetInstance()->PostCommand(6);
    m_timer.log.clear();
    ASSERT_TRUE(m_pTick->OnTimer(nHandle));
    EXPECT_EQ(m_timer.log, (std::vector<std::string>{"Kill(" + std::to_string(nHandle) + ")", "Set(1025,50)"}));
    EXPECT_NE(m_pTick->GetTimerHandle(), nHandle);
    EXPECT_EQ(nRun, 1);
    EXPECT_EQ(m_core.nPolls, 1);
    EXPECT_EQ(m_core.nFormatTicks, 1);
    EXPECT_EQ(m_services.nScoreboardTicks, 1);
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
    // The stale handle is no longer the tick's.
    EXPECT_FALSE(m_pTick->OnTimer(nHandle));
}

// A lap taken in as it arrives: only between ticks of a running timer. Before
// the first tick, inside a tick and inside itself the passing waits for the
// next tick; the tick waits while a window opened by a lap's work stands.
TEST_F(MainTickTest, LapsOnArrivalOnlyBetweenTicks)
{
    m_pTick->OnLapsArrived();
    EXPECT_EQ(m_core.nPolls, 0) << "before the timer runs";
    m_pTick->StartTimer();
    m_pTick->OnLapsArrived();
    EXPECT_EQ(m_core.nPolls, 1);
    EXPECT_EQ(m_core.nFormatTicks, 0);
    EXPECT_EQ(m_services.nScoreboardTicks, 0);
    // Inside the tick's poll (a window the tick opened runs its own loop).
    int nNested = 0;
    m_core.onPoll = [&] {
        if (nNested++ == 0) m_pTick->OnLapsArrived();
    };
    Tick();
    EXPECT_EQ(m_core.nPolls, 2);
    // Inside a lap's own work: neither another lap nor the tick runs.
    nNested = 0;
    unsigned nTicked = 0;
    m_core.onPoll = [&] {
        if (nNested++ > 0) return;
        m_pTick->OnLapsArrived();
        nTicked = m_pTick->OnTimer(m_pTick->GetTimerHandle()) ? 1 : 0;
    };
    m_pTick->OnLapsArrived();
    EXPECT_EQ(m_core.nPolls, 3);
    EXPECT_EQ(nTicked, 1u) << "the tick is its own";
    EXPECT_EQ(m_core.nFormatTicks, 1) << "only the one tick above ran the format's tick";
    EXPECT_NE(m_pTick->GetTimerHandle(), 0u) << "and the timer runs on";

    // A wake left to the tick is still taken: the next passing wakes again.
    int nWakes = 0;
    m_pEngine->SetLapWaker([&] { ++nWakes; });
    m_core.onPoll = [&] {
        m_pEngine->OnLaneHitQueued();
        m_pTick->OnLapsArrived();
    };
    Tick();
    m_core.onPoll = nullptr;
    m_pEngine->OnLaneHitQueued();
    EXPECT_EQ(nWakes, 2);
    m_pEngine->SetLapWaker(nullptr);
}

// The race-state machine, one step per case, with the clock run out.
TEST_F(MainTickTest, StateTransitions)
{
    struct Case
    {
        const char* name;
        int nState;
        std::function<void(MainTickTest&)> setup;
        int nExpected;
        std::vector<std::string> calls;    // must all have been made
        std::vector<std::string> absent;   // must not have been made
        int nTitleText = 0;                // dictionary text of the event title (0: unchecked, -1 event title)
        COLORREF clrTitle = 0xFFFFFFFFu;   // checked unless all ones
    };
    auto none = [](MainTickTest&) {};
    const std::vector<Case> cases = {
        {"racing -> run-out", 1, none, 2, {"OnButtonStop2(0)", "ShowBestTimeCancelButton(0)", "Core.AnnounceEndOfStint"}, {}},
        {"run-out -> stint over", 2, none, 3, {"DisplayPositions(1)", "NotifyStop", "NotifyCode4"}, {"Core.EndOfStint"}},
        {"run-out -> waiting (virtual lanes)", 2, [](MainTickTest& t) { t.VirtualLanes(); }, 6,
         {"NotifyStop", "NotifyCode4"}, {}, 34, 0xFFFFFF},
        {"waiting, not granted", 6, [](MainTickTest& t) { t.VirtualLanes(); }, 6, {}, {"Core.EndOfStint"}},
        {"waiting, granted -> stint ends", 6,
         [](MainTickTest& t) {
             t.VirtualLanes();
             CSyncState::GetInstance()->Grant();
         },
         3, {"Core.AfterEndOfStint", "Core.EndOfStint", "SetupMainDisplay"}, {}, -1, 0},
        {"stint over", 3, none, 3, {"Core.AfterEndOfStint", "Core.EndOfStint", "SetupMainDisplay"}, {}},
        {"line-up stays", 4, none, 4, {"Core.AfterEndOfStint"}, {"Core.StartLanes"}},
        {"intermission -> start", 5, none, 8, {"NotifyGo", "PowerOff(255,0)", "Core.StartLanes", "Core.StartOfStint"}, {}, -1, 0},
        {"intermission -> wait for grant", 5, [](MainTickTest& t) { t.SyncedStart(); }, 7, {}, {"Core.StartLanes"}, 34,
         0xEACC78},
        {"synced, no remote connection -> start", 5,
         [](MainTickTest& t) {
             t.SyncedStart();
             g_pSettings->RemoteConnectionType.Set(0);
         },
         8, {"Core.StartLanes"}, {}},
        {"wait for grant, granted -> start", 7,
         [](MainTickTest& t) {
             t.SyncedStart();
             CSyncState::GetInstance()->Grant();
         },
         8, {"Core.StartLanes"}, {}, -1, 0},
        {"start due", 8, none, 8, {"Core.StartLanes"}, {}},
        {"warm-up -> manual", 10, [](MainTickTest& t) { t.m_services.bWarmUp = true; }, 9, {"WarmUpEnd", "OnButtonStop2(0)"}, {}},
        {"warm-up -> manual after qualification warm-up", 10, [](MainTickTest& t) { t.m_pEngine->SetRaceType(4); }, 11,
         {"OnButtonStop2(0)"}, {"WarmUpEnd"}},
        {"warm-up of Q1-Q2-Q3", 10, [](MainTickTest& t) { t.m_pEngine->SetRaceType(15); }, 11, {}, {}},
        {"lane change -> next stint", 14, none, 13, {"Core.StartLanes", "Core.StartOfStint"}, {}},
        {"manual: nothing", 9, none, 9, {}, {"Core.StartLanes", "OnButtonStop2(0)"}},
        {"idle: nothing", 0, none, 0, {}, {"Core.StartLanes"}},
        {"time seller: nothing", 15, none, 15, {}, {"Core.StartLanes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_pEngine->SetRaceState(c.nState);
        c.setup(*this);
        ClearLogs();
        m_pTick->AdvanceRaceStateMachine();
        EXPECT_EQ(m_pEngine->GetRaceState(), c.nExpected);
        const std::vector<std::string> calls = AllCalls();
        for (const std::string& s : c.calls) EXPECT_TRUE(Has(calls, s)) << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(Has(calls, s)) << s;
        if (c.nTitleText > 0) {
            EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), Txt(c.nTitleText));
        } else if (c.nTitleText < 0) {
            EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), m_pEngine->GetEventTitle());
        }
        if (c.clrTitle != 0xFFFFFFFFu) {
            EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, c.clrTitle);
        }
    }
}

// Details of single steps that the table does not show.
TEST_F(MainTickTest, StepDetails)
{
    // Warm-up end restores the captions and unlocks the buttons.
    m_pEngine->SetRaceState(10);
    m_pTick->m_bRaceLocked = true;
    m_pTick->AdvanceRaceStateMachine();
    EXPECT_EQ(m_view.GetText(IDC_WARMUP), "WarmUp");
    EXPECT_EQ(m_view.GetText(IDC_WARMUP_SOUND), "w/sound");
    EXPECT_FALSE(m_pTick->m_bRaceLocked);
    for (int nId : {IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START})
        EXPECT_EQ(m_view.F(nId).nState, 5) << nId;
    EXPECT_EQ(m_view.GetText(IDC_RACE_STATE), m_pEngine->GetRaceStateText());

    // Run-out: stamp, lanes stop counting, final records for lanes past one lap.
    g_pSettings->NumberOfLanes.Set(4);
    m_pEngine->SetRaceState(2);
    for (int i = 0; i < 8; ++i) m_pEngine->GetLane(i).bCounting = 1;
    m_pEngine->GetLane(0).dStintLaps = 1.0;
    m_pEngine->GetLane(2).dStintLaps = 7.0;
    m_pEngine->GetLane(5).dStintLaps = 9.0;  // beyond NumberOfLanes
    ClearLogs();
    m_pTick->AdvanceRaceStateMachine();
    EXPECT_EQ(m_pEngine->m_nStartTime, m_services.nCalendar);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_pEngine->GetLane(i).bCounting, 0) << i;
    EXPECT_EQ(std::count_if(m_services.log.begin(), m_services.log.end(),
                            [](const std::string& s) { return s.rfind("SendLaneRecord", 0) == 0; }),
              1);
    EXPECT_TRUE(Has(m_services.log, "SendLaneRecord(2,1)"));

    // End of the race: end text in its colour, publish of the whole race.
    m_pEngine->SetRaceState(3);
    m_core.nEndCode = 1;
    ClearLogs();
    m_pTick->AdvanceRaceStateMachine();
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), "RACE OVER");
    EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, 0x28FFFFu);
    EXPECT_TRUE(Has(m_services.log, "AutoPublish(0,0)"));
    EXPECT_TRUE(m_pTick->m_bHeatAndClassButtons);

    // A changed setup completes it.
    m_core.nEndCode = 2;
    ClearLogs();
    m_pTick->AdvanceRaceStateMachine();
    EXPECT_TRUE(Has(m_view.log, "CompleteSetup(0,1)"));

    // Lane change with a lap-based duration: the clock counts laps.
    g_pSettings->RaceDurationStyle.Set(1);
    g_pSettings->StintTime.Set(25);
    m_pEngine->SetRaceState(14);
    m_pTick->AdvanceRaceStateMachine();
    EXPECT_TRUE(CWatch::GetInstance()->IsLapBased());
    EXPECT_EQ(CWatch::GetInstance()->GetDisplayMode(), CWatch::eDisplayElapsed);
    EXPECT_EQ(m_pEngine->GetRaceState(), 13);
}

// A timed race ends: racing -> run-out in 0x95FFFF for two seconds -> the
// stint ends on the tick after the run-out ran out.
TEST_F(MainTickTest, TimedRaceRunOut)
{
    m_core.onAfterEnd = [this] { m_pEngine->SetRaceState(eRaceStateManual); };
    m_pEngine->SetRaceState(1);
    CWatch::GetInstance()->Start(1.0, false, CWatch::eDisplayRemaining, false);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 1);
    Step(1000);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 2);
    EXPECT_EQ(m_view.F(IDC_RACE_CLOCK).clrText, 0x95FFFFu);
    EXPECT_EQ(m_view.F(IDC_RACE_STATE).clrText, 0x95FFFFu);
    EXPECT_EQ(m_view.GetText(IDC_RACE_STATE), Txt(168));
    Step(1999);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 2);
    Step(1);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 3);
    EXPECT_FALSE(Has(m_core.log, "Core.EndOfStint"));
    EXPECT_EQ(m_view.F(IDC_RACE_CLOCK).clrText, 0u);
    Tick();
    EXPECT_TRUE(Has(m_core.log, "Core.EndOfStint"));
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    // The clock field is redrawn only when its text changes.
    const int nDraws = m_view.F(IDC_RACE_CLOCK).nTextChanges;
    Tick();
    Tick();
    EXPECT_EQ(m_view.F(IDC_RACE_CLOCK).nTextChanges, nDraws);
}

// Virtual lanes: "WAITING ON OTHER TRACKS" in white until the link grants.
TEST_F(MainTickTest, WaitingOnOtherTracks)
{
    VirtualLanes();
    m_core.onAfterEnd = [this] { m_pEngine->SetRaceState(eRaceStateManual); };
    m_pEngine->SetRaceState(2);
    CWatch::GetInstance()->Start(0.05, false, CWatch::eDisplayRemaining, false);
    Step(50);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 6);
    EXPECT_TRUE(m_pTick->m_bWaitingOnOtherTracks);
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), "WAITING ON OTHER TRACKS");
    EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, 0xFFFFFFu);
    EXPECT_TRUE(CSyncState::GetInstance()->IsReady());
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 6);
    EXPECT_FALSE(Has(m_core.log, "Core.EndOfStint"));
    CSyncState::GetInstance()->Grant();
    Tick();
    EXPECT_TRUE(Has(m_core.log, "Core.EndOfStint"));
    EXPECT_FALSE(m_pTick->m_bWaitingOnOtherTracks);
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), m_pEngine->GetEventTitle());
    EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, 0u);
}

// Glow of the laps field and the best-lap colours count down in ticks, but
// only while the lanes race; a best lap at the no-time value shows "---".
TEST_F(MainTickTest, GlowBestTimeAndNoTime)
{
    g_pSettings->GlowTime.Set(3);
    g_pSettings->NumberOfLanes.Set(2);
    g_pSettings->ShowVelocity.Set(true);
    const structMainLaneIds& ids = FakeLaneIds(0);
    CEngine::structLane& lane = m_pEngine->GetLane(0);
    m_services.nPowerState = 1;
    lane.bDistanceChanged = 1;
    lane.bNewBest = 1;
    lane.dStintLaps = 5;
    lane.dDistance = 12;
    lane.dLastLap = 4.321;
    lane.dBestLap = 4.321;
    lane.nEntry = 3;
    Tick();
    EXPECT_EQ(m_view.GetText(ids.nLaps), "  5");
    EXPECT_EQ(m_view.GetText(ids.nTotal), " 12");
    EXPECT_EQ(m_view.GetText(ids.nLapTime), "4.321");
    EXPECT_EQ(m_view.F(ids.nLaps).clrBk, 0x99FFCCu);
    EXPECT_EQ(m_view.F(ids.nBest).clrBk, 0x99FFCCu);
    const std::string strBest = m_view.GetText(ids.nBest);
    EXPECT_EQ(strBest.substr(0, 6), "4.321\n");
    EXPECT_FALSE(strBest.substr(6).empty());
    EXPECT_TRUE(Has(m_services.log, "SendLaneRecord(0,0)"));
    EXPECT_TRUE(Has(m_core.log, "Core.ShowLiveQualResult(3," + strBest + ")"));
    EXPECT_EQ(lane.bDistanceChanged, 0);
    EXPECT_EQ(lane.bNewBest, 0);
    EXPECT_EQ(lane.nAuxCounter, 3);

    // Held while the power is off (a track call), then counted down.
    m_services.nPowerState = 3;
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(lane.nAuxCounter, 3);
    m_services.nPowerState = 1;
    Tick();
    Tick();
    EXPECT_EQ(m_view.F(ids.nLaps).clrBk, 0x99FFCCu);
    Tick();
    EXPECT_EQ(lane.nAuxCounter, 0);
    EXPECT_EQ(m_view.F(ids.nLaps).clrBk, 0xC8C8C8u);
    EXPECT_EQ(m_view.F(ids.nBest).clrBk, 0xABCEB5u);

    // No glow at all with GlowTime 0.
    g_pSettings->GlowTime.Set(0);
    lane.bDistanceChanged = 1;
    Tick();
    EXPECT_EQ(m_view.F(ids.nLaps).clrBk, 0xC8C8C8u);

    // No time: "---", no speed line, no colour change.
    lane.dBestLap = NO_TIME;
    lane.bNewBest = 1;
    Tick();
    EXPECT_EQ(m_view.GetText(ids.nBest), "---");
    EXPECT_EQ(m_view.F(ids.nBest).clrBk, 0xABCEB5u);
}

// The total field by duration style: finish time with points or total time.
TEST_F(MainTickTest, TotalFieldOfFinishTimeRaces)
{
    g_pSettings->NumberOfLanes.Set(1);
    g_pSettings->RaceDurationStyle.Set(3);
    const structMainLaneIds& ids = FakeLaneIds(0);
    CEngine::structLane& lane = m_pEngine->GetLane(0);
    struct Case { int nPlace; bool bPoints; double dStint; std::string expected; };
    const std::vector<Case> cases = {
        {0, false, 61.5, ""},
        {1, false, 61.5, CUtil::FormatRaceTime(61.5) + "\n" + CUtil::FormatRaceTime(122.25)},
        {2, false, -3.0, CUtil::FormatRaceTime(0) + "\n" + CUtil::FormatRaceTime(122.25)},
        {1, true, 61.5, CUtil::FormatRaceTime(61.5) + "\n" + Txt(332) + "=7.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        lane.nFinishPlace = c.nPlace;
        lane.dStintRaceTime = c.dStint;
        lane.dTotalRaceTime = 122.25;
        lane.dPoints = 7.5;
        m_core.bUsesPoints = c.bPoints;
        lane.bDistanceChanged = 1;
        Tick();
        EXPECT_EQ(m_view.GetText(ids.nTotal), c.expected);
    }
    // The start of the next stint shows the finish time as a race time too,
    // also beyond 99 seconds.
    lane.nFinishPlace = 2;
    lane.dStintRaceTime = 125.5;
    m_pTick->GoStart();
    EXPECT_EQ(m_view.GetText(ids.nTotal), CUtil::FormatRaceTime(125.5));
    EXPECT_NE(m_view.GetText(ids.nTotal), "---");
}

// A synchronised start: one second in state 5, then the wait for the grant
// in 0xEACC78; a second Start while waiting starts at once.
TEST_F(MainTickTest, SynchronisedStart)
{
    SyncedStart();
    m_pTick->OnButtonStart();
    EXPECT_EQ(m_pEngine->GetRaceState(), 5);
    EXPECT_FALSE(Has(m_core.log, "Core.StartLanes"));
    EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 1);
    Step(1000);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), 7);
    EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, 0xEACC78u);
    EXPECT_TRUE(m_pTick->m_bWaitingOnOtherTracks);
    Tick();
    EXPECT_FALSE(Has(m_core.log, "Core.StartLanes"));
    m_pTick->OnButtonStart();
    EXPECT_TRUE(Has(m_core.log, "Core.StartLanes"));
    EXPECT_FALSE(m_pTick->m_bWaitingOnOtherTracks);
    EXPECT_FALSE(CWatch::GetInstance()->IsRunning());
}

// With the entry dialog open, a second or less before the intermission
// ends: one track call from the tick and message 553, once.
TEST_F(MainTickTest, EntryPanelGuard)
{
    m_pEngine->bEntryDialogOpen = 1;
    m_pEngine->SetRaceState(5);
    CWatch::GetInstance()->Start(3.0, false, CWatch::eDisplayRemaining, false);
    Tick();
    EXPECT_TRUE(m_services.messages.empty());
    Step(2000);
    Tick();
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0], "The race cannot start with the ENTRY-PANEL open.");
    EXPECT_TRUE(Has(m_services.log, "TrackCallStart(5)"));
    Tick();
    Step(100);
    Tick();
    EXPECT_EQ(m_services.messages.size(), 1u);
    // Closed: no guard.
    m_services.bTrackCall = false;
    m_pEngine->bEntryDialogOpen = 0;
    Step(100);
    Tick();
    EXPECT_EQ(m_services.messages.size(), 1u);
}

// The start of a heat: buttons, headers, lane fields, history line.
TEST_F(MainTickTest, GoStartFields)
{
    g_pSettings->NumberOfLanes.Set(2);
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(1);
    m_core.bHeatRace = true;
    m_pEngine->GetLane(1).dStintLaps = 3;
    m_pEngine->GetLane(1).dDistance = 17;
    m_pEngine->GetLane(0).nAuxCounter = 9;
    m_pTick->m_bLaneHighlightSweep = true;
    m_services.nPowerState = 2;
    m_pTick->OnButtonStart();
    EXPECT_TRUE(Has(m_services.log, "PowerOff(255,0)"));
    EXPECT_TRUE(Has(m_services.log, "History(**START** Round=1 Heat=1 Stint=1)"));
    EXPECT_TRUE(Has(m_services.log, "PlayRaceStartAnnouncement"));
    EXPECT_TRUE(Has(m_services.log, "SetSimRestart"));
    EXPECT_EQ(m_view.F(IDC_START).nState, 4);
    EXPECT_EQ(m_view.F(IDC_ENTRY).nState, 4);
    EXPECT_EQ(m_view.GetText(IDC_PAUSE), "Pause");
    EXPECT_TRUE(m_pTick->m_bRaceLocked);
    EXPECT_FALSE(m_pTick->m_bLaneHighlightSweep);
    EXPECT_EQ(m_view.GetText(IDC_HEADER_TOTAL), Txt(20));
    EXPECT_EQ(m_view.GetText(IDC_HEADER_LAPTIME), Txt(21));
    EXPECT_EQ(m_view.GetText(FakeLaneIds(1).nLaps), "  3");
    EXPECT_EQ(m_view.GetText(FakeLaneIds(1).nTotal), " 17");
    EXPECT_EQ(m_view.GetText(FakeLaneIds(0).nLapTime), "---");
    EXPECT_EQ(m_view.GetText(FakeLaneIds(0).nBest), "---");
    EXPECT_EQ(m_view.F(FakeLaneIds(0).nLaps).clrBk, 0xC8C8C8u);
    EXPECT_EQ(m_pEngine->GetLane(0).nAuxCounter, 0);
    EXPECT_TRUE(Has(m_view.log, "DisplayTrackRecords"));

    // The remote switch keeps its track call: nothing starts.
    m_services.bRemoteOwns = true;
    ClearLogs();
    m_pTick->OnButtonStart();
    EXPECT_TRUE(AllCalls().empty());
}

// The start of a first stint asks the simulation for new lap timers through
// the default service; every tick tells the simulation who drives each lane.
TEST_F(MainTickTest, FirstStintRestartsTheSimulationAndTicksPublishTheLanes)
{
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(1);
    CSimulation* pSim = CSimulation::GetInstance();
    pSim->bSimRestart = 0;
    m_services.bRealSimRestart = true;
    m_pTick->OnButtonStart();
    EXPECT_EQ(pSim->bSimRestart.load(), 1);

    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetDriver(0, "Ann");
    pEntries->SetDriver(1, "-");
    m_pEngine->GetLane(0).nEntry = 1;
    m_pEngine->GetLane(1).nEntry = 0;
    m_pEngine->GetLane(2).nEntry = -1;
    Tick();
    EXPECT_EQ(pSim->GetPublishedEntry(0), 1);
    EXPECT_TRUE(pSim->IsPublishedWithoutDriver(0));
    EXPECT_EQ(pSim->GetPublishedEntry(1), 0);
    EXPECT_FALSE(pSim->IsPublishedWithoutDriver(1));
    EXPECT_EQ(pSim->GetPublishedEntry(2), -1);
    EXPECT_FALSE(pSim->IsPublishedWithoutDriver(2));
    // A change of driver shows at the next tick.
    pEntries->SetDriver(1, "Bea");
    Tick();
    EXPECT_FALSE(pSim->IsPublishedWithoutDriver(0));
}

// Pause toggles the track call unless the remote switch owns it; a remote
// release in the manual state starts the race.
TEST_F(MainTickTest, PauseAndRemoteRelease)
{
    m_pTick->OnButtonPause();
    m_pTick->OnButtonPause();
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"TrackCallStart(3)", "TrackCallEnd(3)"}));
    m_services.bRemoteOwns = true;
    m_pTick->OnButtonPause();
    EXPECT_EQ(m_services.log.size(), 2u);
    m_services.bRemoteOwns = false;

    // Active track call: yellow flag and Resume.
    m_services.bTrackCall = true;
    m_pEngine->bTrackCallChanged = 1;
    Tick();
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), "YELLOW FLAG");
    EXPECT_EQ(m_view.F(IDC_EVENT_TITLE).clrText, 0x28FFFFu);
    EXPECT_EQ(m_view.GetText(IDC_PAUSE), "***** Resume *****");
    EXPECT_EQ(m_pEngine->bTrackCallChanged, 0);

    // Released by the remote switch in the manual state: the race starts.
    struct Case { int nState; int nSource; bool bStarts; };
    for (const Case& c : std::vector<Case>{{9, 0, true}, {11, 0, true}, {9, 3, false}, {1, 0, false}}) {
        SCOPED_TRACE(c.nState * 10 + c.nSource);
        ClearLogs();
        m_services.bTrackCall = false;
        m_services.nLastSource = c.nSource;
        m_pEngine->SetRaceState(c.nState);
        m_pEngine->bTrackCallChanged = 1;
        Tick();
        EXPECT_EQ(Has(m_core.log, "Core.StartLanes"), c.bStarts);
        EXPECT_EQ(m_view.GetText(IDC_PAUSE), "Pause");
        EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), m_pEngine->GetEventTitle());
    }
}

// Zone-correction caption blinks every seventh tick only with its flag; the
// lane highlight moves every third tick and rests six steps after the last lane.
TEST_F(MainTickTest, Blinkers)
{
    m_view.SetControlState(IDC_ZONE_CORRECTION, 5);
    m_view.SetText(IDC_ZONE_CORRECTION, "x");
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(m_pTick->UpdateBlinkers());
    EXPECT_TRUE(m_pTick->UpdateBlinkers());
    EXPECT_EQ(m_view.GetText(IDC_ZONE_CORRECTION), Txt(31));
    for (int i = 0; i < 7; ++i) m_pTick->UpdateBlinkers();
    EXPECT_EQ(m_view.GetText(IDC_ZONE_CORRECTION), Txt(31));  // no blink flag: stays
    m_pTick->m_bZoneCorrectionBlink = true;
    for (int i = 0; i < 7; ++i) m_pTick->UpdateBlinkers();
    EXPECT_EQ(m_view.GetText(IDC_ZONE_CORRECTION), Txt(31));  // phase true again
    for (int i = 0; i < 7; ++i) m_pTick->UpdateBlinkers();
    EXPECT_EQ(m_view.GetText(IDC_ZONE_CORRECTION), "");

    g_pSettings->NumberOfLanes.Set(2);
    m_pTick->m_nBlinkTicks = -1000;
    m_pTick->m_bLaneHighlightSweep = true;
    std::vector<int> highlighted;
    for (int nStep = 0; nStep < 10; ++nStep) {
        m_pTick->UpdateBlinkers();
        m_pTick->UpdateBlinkers();
        EXPECT_TRUE(m_pTick->UpdateBlinkers());
        int nLit = -1;
        for (int i = 0; i < 2; ++i)
            if (m_view.F(FakeLaneIds(i).nLapTime).clrBk == 0x81EBEBu) nLit = i;
        highlighted.push_back(nLit);
    }
    EXPECT_EQ(highlighted, (std::vector<int>{1, -1, -1, -1, -1, -1, -1, 0, 1, -1}));
    // A lane left behind gets its own colour back.
    EXPECT_EQ(m_view.F(FakeLaneIds(1).nLapList).clrBk,
              static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(1)));
    EXPECT_EQ(m_view.F(FakeLaneIds(1).nLapList).clrText, 0u);
}

// Reset: nothing when declined; otherwise the lane fields, headers and the
// main display come back.
TEST_F(MainTickTest, ResetButton)
{
    g_pSettings->NumberOfLanes.Set(1);
    m_view.bResetAnswer = false;
    m_pTick->OnButtonResetAll();
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"ResetFunction(0)"}));
    m_view.bResetAnswer = true;
    m_pEngine->GetLane(0).nAuxCounter = 5;
    m_pTick->m_bLaneHighlightSweep = true;
    m_pTick->OnButtonResetAll();
    EXPECT_EQ(m_view.log.back(), "SetupMainDisplay");
    EXPECT_EQ(m_pEngine->GetLane(0).nAuxCounter, 0);
    EXPECT_FALSE(m_pTick->m_bLaneHighlightSweep);
    EXPECT_EQ(m_view.F(FakeLaneIds(0).nLaps).clrBk, 0xC8C8C8u);
    EXPECT_EQ(m_view.GetText(IDC_HEADER_LAPTIME), Txt(21));
    EXPECT_EQ(m_view.F(IDC_RACE_HISTORY).clrBk, 0xC8C8C8u);
}

// The services' own forms: the non-modal box through the prompt service,
// the scoreboard's tick frees what is queued, the track call and the power
// state through their services.
TEST_F(MainTickTest, DefaultServices)
{
    IRaceControlServices services;
    services.ShowNonModalMessage("The race cannot start with the ENTRY-PANEL open.");
    const std::vector<structPromptCall> calls = m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].bNonModal);
    EXPECT_EQ(calls[0].strText, "The race cannot start with the ENTRY-PANEL open.");

    for (int i = 0; i < 100; ++i) CLinkOutbox::GetInstance()->PostCommand(i);
    services.ScoreboardTimerTick();
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());

    EXPECT_FALSE(services.IsTrackCallActive());
    EXPECT_EQ(services.GetPowerState(), 0);
    EXPECT_FALSE(services.MustBeResetByRemote());
}

}  // namespace MainTickTests
