// The main window's commands: warm-up, hot keys and the lane commands behind
// them, the reset choices, best times and track records, and the work after
// a stint (save, print, publish, announcement).
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "DialogViewFakes.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"
#include "Dialogs/Logic/MainWindow/MainDlgScoreBoardHandlers.h"
#include "Dialogs/Logic/RaceDay/CorrectionDlgLogic.h"
#include "EngineTestBed.h"
#include "MainDlgFakes.h"
#include "MainTickFakes.h"
#include "Platform/Devices/HotKeyService.h"
#include "Platform/Devices/HotKeyTable.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace MainDlgCommandsTests {

namespace {
// Looks up dictionary text n, so expectations on prompts and control texts follow whatever the
// dictionary holds instead of repeating its wording.
std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

// Stands in for the announcer queue: each queued sound becomes "Add(...)" and each spoken text
// "Speech(...)" in log, in call order, so a test can compare the exact sequence of announcements.
class CRecordingAnnouncer : public IAnnouncerQueue
{
public:
    void Add(const std::string& s) override { log.push_back("Add(" + s + ")"); }
    void AddSpeech(const std::string& s) override { log.push_back("Speech(" + s + ")"); }
    std::vector<std::string> log;
};

// The race-control services with a clock the test sets and the warm-up and
// lane power recorded.
class CCommandServices : public CFakeTickServices
{
public:
    // Logs the sound flag as 1 or 0 and, once SetUp has attached the engine, moves it into warm-up
    // itself. Without the engine the race state is left alone and WarmUpWithSoundAndAgain would
    // fail its state check.
    void WarmUpBegin(bool bSound) override
    {
        log.push_back(bSound ? "WarmUpBegin(1)" : "WarmUpBegin(0)");
        bWarmUp = true;
        if (pEngine) pEngine->SetRaceState(eRaceStateWarmUp);
    }
    // The clock is whatever the test put in nClock; SpaceIgnoresTheKeyboardRepeat adds to it by
    // hand to set the gap between two presses.
    uint32_t GetClockTime() override { return nClock; }
    // The lane and defer flag are written as integers, for example "LaneOn(2,0)". Tests compare
    // whole logs against literal vectors, so the format must not change.
    void LaneOn(int nLane, bool bDefer) override { log.push_back(CUtil::FormatC("LaneOn(%d,%d)", nLane, bDefer)); }
    void LaneOff(int nLane) override { log.push_back(CUtil::FormatC("LaneOff(%d)", nLane)); }
    // Null until SetUp assigns the fixture's engine; nClock starts at 0 and only moves when a test
    // adds to it.
    CEngine* pEngine = nullptr;
    uint32_t nClock = 0;
};

// Track records held in memory, three places per lane.
class CMemoryTrackRecords : public ITrackRecordStore
{
public:
    // Every lane's three places start at 5.0, which is why a best lap of 5.0 in
    // CancelBestTimeShiftsPastTheRecord equals the lane's first-place record.
    CMemoryTrackRecords()
    {
        for (auto& lane : dTimes) lane[0] = lane[1] = lane[2] = 5.0;
    }
    void Load() override {}
    // No bounds check: nLane must be 0-7 and nPlace 0-2, the dimensions of dTimes.
    double GetTime(int nLane, int nPlace) override { return dTimes[nLane][nPlace]; }
    // Moves second and third place up one step and fills third place with 999 when bAll is set,
    // else 998. Tests use these two markers to tell which path ran: EraseTrackRecord(1) leaves 998
    // in dTimes[1][2], and EraseAllTrackRecords leaves 999 in every place.
    void CancelBest(int nLane, bool bAll) override
    {
        dTimes[nLane][0] = dTimes[nLane][1];
        dTimes[nLane][1] = dTimes[nLane][2];
        dTimes[nLane][2] = bAll ? 999 : 998;
    }
    // Indexed [lane][place], with place 0 the record.
    double dTimes[8][3];
};

// A format whose lanes carry the entries of a table.
class CTableFormat : public CRaceManagerBase
{
public:
    // Ignores its last two arguments and returns the table entry for the lane; -1 means the lane
    // has no entry.
    int GetEntryOnLane(int nLane, int, int) override { return s_arrEntries[nLane]; }
    // Static, so it is shared by every CTableFormat the factory makes and lasts across tests. A
    // test that fills it must put the eight -1s back, as CompleteSetupFollowsTheMovedDrivers does
    // at its end.
    static inline int s_arrEntries[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Builds the main window's logic on a fake surface, the race-control view on that logic, the tick
// on the engine, view, core, services and timer, and the commands on logic, tick and services.
// Each object is built on the one before it, so the order in SetUp matters.
class MainDlgCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // COM_A=(None) keeps any timing device out of these tests. The four lanes decide which
        // lane controls exist: lane 7 is beyond them in LapKeysAskAndCorrect, and the correction
        // dialog fills only lanes 1-4.
        m_bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n");
        CWatch::GetInstance();
        // Must be set before any warm-up command, because WarmUpBegin changes the race state only
        // through this pointer.
        m_services.pEngine = m_pEngine;
        m_pLogic = std::make_unique<CBrexovantDlgLogic>(m_surface, *m_pEngine, m_dlgServices);
        m_pView = std::make_unique<CMainDlgRaceControlView>(*m_pLogic);
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, *m_pView, m_core, m_services, m_timer, m_pView->Flags());
        m_pCommands = std::make_unique<CMainDlgCommands>(*m_pLogic, *m_pTick, m_services);
    }
    // Tears down in the reverse order of SetUp, since commands, tick and view keep references to
    // the objects built before them and to the engine. The watch is destroyed as well, so a watch
    // started in one test does not carry into the next.
    void TearDown() override
    {
        m_pCommands.reset();
        m_pTick.reset();
        m_pView.reset();
        m_pLogic.reset();
        m_bed.DestroyEngine();
        CWatch::DestroyInstance();
    }
    // Fixes the calendar, which gives the exact timestamp that AutoSave puts into its file name
    // and header line.
    void SetClock() { m_calendar.emplace(2026, 5, 14, 21, 4, 11); }
    // Lanes 1 and 2 with drivers, laps and best laps.
    void FillLanes()
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->SetCount(2, true);
        pEntries->SetDriver(0, "Ann");
        pEntries->SetDriver(1, "Bob");
        CEngine::structLane& a = m_pEngine->GetLane(0);
        a.nEntry = 0, a.dStintLaps = 12, a.dHeatLaps = 30, a.dBestLap = 4.512;
        CEngine::structLane& b = m_pEngine->GetLane(1);
        b.nEntry = 1, b.dStintLaps = 11, b.dHeatLaps = 31, b.dBestLap = 4.6;
        for (int i = 2; i < 4; ++i) {
            CEngine::structLane& c = m_pEngine->GetLane(i);
            c.nEntry = -1, c.dStintLaps = 0, c.dHeatLaps = 0, c.dBestLap = NO_TIME;
        }
    }
    // Reads the fake surface text of one control from lane nLane's id set. For example, Field(2,
    // &structMainLaneIds::nLaps) is the lap counter shown for lane 3.
    std::string Field(int nLane, int structMainLaneIds::*pField) { return m_surface[MainLaneIds(nLane).*pField].strText; }
    std::vector<structPromptCall> Calls() { return m_bed.m_prompt.Calls(); }

    // Every race format the engine asks for becomes a CTableFormat, so lane entries come from
    // s_arrEntries.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CTableFormat(); }};
    // The calendar a test fixed (SetClock); it outlives the engine.
    std::optional<CFixedCalendar> m_calendar;
    CEngineTestBed m_bed{true};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    CFakeSurface m_surface;
    CFakeServices m_dlgServices;
    CCommandServices m_services;
    CFakeTickCore m_core;
    CFakeTickTimer m_timer;
    CHotKeyTable m_keys;
    // Each scoped service installs its fake for the whole life of the fixture. They are members,
    // so they are in place before SetUp builds the logic that looks them up.
    CScopedService<CHotKeyServiceSeam> m_hotKeyServiceInstalled{&m_keys};
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CMemoryTrackRecords m_records;
    CScopedService<CTrackRecordStoreSeam> m_trackRecordStoreInstalled{&m_records};
    // Held by pointer so SetUp can build them after the engine exists and TearDown can drop them
    // before the engine is destroyed.
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
    std::unique_ptr<CMainDlgRaceControlView> m_pView;
    std::unique_ptr<CMainTick> m_pTick;
    std::unique_ptr<CMainDlgCommands> m_pCommands;
};
}  // namespace

// The first call starts a warm-up with sound. It locks the race and leaves setup, entry, result
// and start visible but disabled. The second call ends it: WarmUpEnd is logged, the button texts
// go back, and everything is unlocked and enabled again.
TEST_F(MainDlgCommandsTest, WarmUpWithSoundAndAgain)
{
    m_pCommands->OnButtonwarmup(true);
    EXPECT_EQ(m_services.log, std::vector<std::string>{"WarmUpBegin(1)"});
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateWarmUp);
    EXPECT_EQ(m_surface[IDC_WARMUP].strText, Txt(37));
    EXPECT_EQ(m_surface[IDC_WARMUP_SOUND].strText, "");
    EXPECT_EQ(m_surface[IDC_RACE_STATE].strText, m_pEngine->GetRaceStateText());
    EXPECT_TRUE(m_pLogic->m_bRaceLocked);
    for (int nId : {IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START}) {
        EXPECT_TRUE(m_surface[nId].bVisible) << nId;
        EXPECT_FALSE(m_surface[nId].bEnabled) << nId;
    }
    m_pCommands->OnButtonwarmup(false);
    EXPECT_EQ(m_services.log.back(), "WarmUpEnd");
    EXPECT_EQ(m_surface[IDC_WARMUP].strText, Txt(29));
    EXPECT_EQ(m_surface[IDC_WARMUP_SOUND].strText, Txt(426));
    EXPECT_FALSE(m_pLogic->m_bRaceLocked);
    for (int nId : {IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START}) EXPECT_TRUE(m_surface[nId].bEnabled) << nId;
}

// Three cases: plain, hot keys suppressed by the services, and debug layout. Suppression drops
// Space (100), Alt+Space (101), S (103) and R (104). Debug layout drops plain F1-F8 (21-28). Each
// case installs its own table inside the loop, so registrations from one case cannot satisfy the
// next.
TEST_F(MainDlgCommandsTest, HotKeysRegisteredAndReleased)
{
    struct Case { bool bSuppress, bDebug; };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bSuppress * 10 + c.bDebug);
        CHotKeyTable keys;
        CScopedService<CHotKeyServiceSeam> hotKeyServiceInstalled(&keys);
        m_dlgServices.m_bSuppressesHotKeys = c.bSuppress;
        m_pEngine->bDebugLayout = c.bDebug;
        m_pCommands->EnableHotKeys(true);
        // Find returns 0 for a key that is not registered.
        EXPECT_EQ(keys.Find(0, HOTKEY_SPACE), c.bSuppress ? 0 : 100);
        EXPECT_EQ(keys.Find(HOTKEY_MOD_ALT, HOTKEY_SPACE), c.bSuppress ? 0 : 101);
        EXPECT_EQ(keys.Find(0, 'S'), c.bSuppress ? 0 : 103);
        EXPECT_EQ(keys.Find(0, 'R'), c.bSuppress ? 0 : 104);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(keys.Find(HOTKEY_MOD_SHIFT, HOTKEY_F1 + i), 1 + i);
            EXPECT_EQ(keys.Find(HOTKEY_MOD_CONTROL, HOTKEY_F1 + i), 11 + i);
            EXPECT_EQ(keys.Find(0, HOTKEY_F1 + i), c.bDebug ? 0 : 21 + i);
            EXPECT_EQ(keys.Find(HOTKEY_MOD_ALT | HOTKEY_MOD_SHIFT, HOTKEY_F1 + i), 31 + i);
            // All eight Alt+F keys share id 39, and they are the only keys still registered after
            // EnableHotKeys(false).
            EXPECT_EQ(keys.Find(HOTKEY_MOD_ALT, HOTKEY_F1 + i), 39);
            EXPECT_EQ(keys.Find(HOTKEY_MOD_CONTROL | HOTKEY_MOD_SHIFT, HOTKEY_F1 + i), 41 + i);
        }
        // Released: only the eight Alt+F keys stay.
        m_pCommands->EnableHotKeys(false);
        ASSERT_EQ(keys.Keys().size(), 8u);
        for (const structHotKey& key : keys.Keys()) EXPECT_EQ(key.nId, 39);
    }
}

// Lap hot keys map id to lane: Shift+F ids 1-8 add a lap, Ctrl+F ids 11-18 take one off, and plain
// F ids 21-28 reset, so 22 is lane 2. Every change is asked first, and only a reset has No as the
// default button.
TEST_F(MainDlgCommandsTest, LapKeysAskAndCorrect)
{
    m_pEngine->SetRaceState(eRaceStateRacing);
    // F2: reset lane 2 asked with No as the default; No changes nothing.
    m_pEngine->GetLane(1).dStintLaps = 4;
    m_bed.m_prompt.QueueAnswer(IDNO);
    EXPECT_EQ(m_pCommands->OnHotKey(22), 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, Txt(78) + "2" + Txt(138) + "  " + Txt(80));
    // 0xF0F keeps the button-type bits and the default-button bits of the box flags and ignores
    // the icon bits.
    EXPECT_EQ(Calls()[0].nFlags & 0xF0F, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 4);
    EXPECT_TRUE(m_announcer.log.empty());
    EXPECT_TRUE(m_services.log.empty());

    // Shift+F3 answered Yes counts lane 3 up.
    m_bed.m_prompt.Clear();
    m_bed.m_prompt.QueueAnswer(IDYES);
    EXPECT_EQ(m_pCommands->OnHotKey(3), 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, Txt(78) + "3" + Txt(79) + "  " + Txt(80));
    EXPECT_EQ(Calls()[0].nFlags & MB_DEFBUTTON2, 0u);
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 1);
    EXPECT_EQ(m_announcer.log, std::vector<std::string>{"Add(..\\Common\\KaChing.wav)"});
    // A manual count writes a history line first, then sends the record of zero-based lane 2,
    // which is lane 3.
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"History(Manual: Track[3]=1)", "SendLaneRecord(2,0)"}));
    // Counters are right-aligned to three characters.
    EXPECT_EQ(Field(2, &structMainLaneIds::nLaps), "  1");
    EXPECT_EQ(Field(2, &structMainLaneIds::nTotal), "  1");

    // Ctrl+F3 counts it down again with the other sound.
    m_bed.m_prompt.QueueAnswer(IDYES);
    EXPECT_EQ(m_pCommands->OnHotKey(13), 1);
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 0);
    EXPECT_EQ(m_announcer.log.back(), "Add(..\\Common\\Plung.wav)");

    // A lane beyond the lanes in use is not asked about.
    m_bed.m_prompt.Clear();
    // Id 7 is lane 7, beyond the four lanes in use. It is still reported as handled (1), but no
    // question is asked.
    EXPECT_EQ(m_pCommands->OnHotKey(7), 1);
    EXPECT_TRUE(Calls().empty());

    // No race: every lap key shows text 81 and changes nothing.
    m_pEngine->SetRaceState(eRaceStateNone);
    for (int nId : {1, 12, 23}) {
        m_bed.m_prompt.Clear();
        EXPECT_EQ(m_pCommands->OnHotKey(nId), 1);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].strText, Txt(81));
    }
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 0);
}

// 103 (S) and 104 (R) act only in race type 10 here: 104 returns 1 there, and returns 0 in types 0
// and 14. The ids 77, 0 and 49 are not handled in type 10. The pause flag is cleared before each
// case so it cannot decide the result.
TEST_F(MainDlgCommandsTest, KeysOutsideTheirRaceTypesAreLeftAlone)
{
    struct Case { int nId, nRaceType, nResult; };
    for (const Case& c : {Case{103, 0, 0}, Case{103, 11, 0}, Case{104, 14, 0}, Case{104, 0, 0}, Case{77, 10, 0},
                          Case{0, 10, 0}, Case{49, 10, 0}, Case{104, 10, 1}}) {
        SCOPED_TRACE(c.nId * 100 + c.nRaceType);
        m_pEngine->SetRaceType(c.nRaceType);
        m_dlgServices.m_bPaused = false;
        EXPECT_EQ(m_pCommands->OnHotKey(c.nId), c.nResult);
    }
}

// Id 43 is Ctrl+Shift+F3, lane index 2. Two 5-second penalties add up to about 10000 ms, and each
// one switches the lane off and stops its counting.
TEST_F(MainDlgCommandsTest, StopAndGoAddsUp)
{
    g_pSettings->JumpStartPenalty.Set(5);
    m_dlgServices.m_bHeatRace = true;
    m_pEngine->SetRaceState(eRaceStateRacing);
    m_services.nPowerState = 1;
    EXPECT_EQ(m_pCommands->OnHotKey(43), 1);
    EXPECT_EQ(m_pCommands->OnHotKey(43), 1);
    EXPECT_NEAR(m_pCommands->GetStopAndGoOnLane(2), 10000, 50);
    EXPECT_EQ(m_pEngine->GetLane(2).bStopAndGo, 1);
    EXPECT_EQ(m_pEngine->GetLane(2).bCounting, 0);
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"LaneOff(2)", "LaneOff(2)"}));
    // Cleared: the lane counts and has power again.
    m_pCommands->SetStopAndGoOnLane(2, 0);
    EXPECT_EQ(m_pCommands->GetStopAndGoOnLane(2), 0u);
    EXPECT_EQ(m_pEngine->GetLane(2).bStopAndGo, 0);
    EXPECT_EQ(m_pEngine->GetLane(2).bCounting, 1);
    EXPECT_EQ(m_services.log.back(), "LaneOn(2,0)");
    EXPECT_EQ(m_announcer.log.back(), "Add(..\\Common\\KaChing.wav)");
    // Not a heat race and not race type 10 or 14: nothing.
    m_dlgServices.m_bHeatRace = false;
    m_pEngine->SetRaceType(11);
    m_pCommands->AddStopAndGoOnLane(1);
    EXPECT_EQ(m_pCommands->GetStopAndGoOnLane(1), 0u);
}

// Id 32 is Alt+Shift+F2, lane index 1, and termination is offered only under race duration style
// 3. Yes finishes the lane in place 9 with a stint race time of 3600 s, so the total of 100
// becomes 3700. The lane also stops counting, its total shows text 12 and its position "-".
TEST_F(MainDlgCommandsTest, TerminateEndsTheLaneAfterYes)
{
    g_pSettings->RaceDurationStyle.Set(3);
    m_pEngine->SetRaceState(eRaceStateRacing);
    m_bed.m_prompt.QueueAnswer(IDNO);
    EXPECT_EQ(m_pCommands->OnHotKey(32), 1);
    EXPECT_EQ(m_pEngine->GetLane(1).nFinishPlace, 0);
    m_bed.m_prompt.Clear();
    m_bed.m_prompt.QueueAnswer(IDYES);
    m_pEngine->GetLane(1).dTotalRaceTime = 100;
    EXPECT_EQ(m_pCommands->OnHotKey(32), 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, Txt(327) + "2\n  " + Txt(80));
    const CEngine::structLane& lane = m_pEngine->GetLane(1);
    EXPECT_EQ(lane.nFinishPlace, 9);
    EXPECT_DOUBLE_EQ(lane.dStintRaceTime, 3600.0);
    EXPECT_DOUBLE_EQ(lane.dTotalRaceTime, 3700.0);
    EXPECT_EQ(lane.bCounting, 0);
    EXPECT_EQ(Field(1, &structMainLaneIds::nTotal), Txt(12));
    EXPECT_EQ(Field(1, &structMainLaneIds::nPosition), "-");
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"LaneOff(1)", "SendLaneRecord(1,0)"}));
    // Another race duration style: not asked.
    g_pSettings->RaceDurationStyle.Set(0);
    m_bed.m_prompt.Clear();
    m_pCommands->TerminateCountOnLane(0);
    EXPECT_TRUE(Calls().empty());
}

// Both press delays are set to 500 and 600 ms. Each case first moves the clock on 5 s so the first
// press toggles the track call, then presses again after the case's gap. Gaps of 500, 520 and 600
// ms are taken as keyboard repeat; 650 and 1000 ms toggle again.
TEST_F(MainDlgCommandsTest, SpaceIgnoresTheKeyboardRepeat)
{
    g_pSettings->SpacebarDelay.Set(500);
    g_pSettings->SpacebarRepeat.Set(600);
    struct Case { uint32_t nInterval; bool bActs; };
    for (const Case& c : {Case{500, false}, Case{520, false}, Case{600, false}, Case{650, true}, Case{1000, true}}) {
        SCOPED_TRACE(c.nInterval);
        m_services.nClock += 5000;
        m_pCommands->OnHotKey(100);  // the first press after a long while toggles
        const bool bCall = m_services.bTrackCall;
        m_services.nClock += c.nInterval;
        m_pCommands->OnHotKey(100);
        EXPECT_EQ(m_services.bTrackCall != bCall, c.bActs);
    }
    // A held Space: a press, the repeat after 500 ms, then every 33 ms.
    m_services.log.clear();
    m_services.bTrackCall = false;
    m_services.nClock += 5000;
    m_pCommands->KeyboardSpaceToTrackCall();
    m_services.nClock += 500;
    m_pCommands->KeyboardSpaceToTrackCall();
    for (int i = 0; i < 40; ++i) {
        m_services.nClock += 33;
        m_pCommands->KeyboardSpaceToTrackCall();
    }
    ASSERT_EQ(m_services.log, std::vector<std::string>{"TrackCallStart(1)"});
    // Alt+Space only ends a call.
    EXPECT_EQ(m_pCommands->OnHotKey(101), 1);
    EXPECT_FALSE(m_services.bTrackCall);
    m_pCommands->ReleaseTrackcall();
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"TrackCallStart(1)", "TrackCallEnd(1)"}));
    // While the remote switch owns the call, Space does nothing.
    m_services.bRemoteOwns = true;
    m_services.nClock += 5000;
    m_pCommands->KeyboardSpaceToTrackCall();
    EXPECT_EQ(m_services.log.size(), 2u);
}

// Each case sets how many choices the format offers, the choice the dialog returns and slot 6 to
// restore from. Choices 0, 3 and 9 reset nothing. In these cases choice 4 restores slot 0 and
// choice 5 restores slot 6, and a format with 6 choices is offered 7.
TEST_F(MainDlgCommandsTest, ResetChoices)
{
    struct Case { int nFormat, nChoice, nOffered; bool bReset; std::vector<int> arrRestored; };
    const std::vector<Case> cases = {
        {1, 0, 1, false, {}}, {7, 3, 7, false, {}}, {3, 9, 3, false, {}},
        {5, 1, 5, true, {}}, {3, 2, 3, true, {}}, {7, 4, 7, true, {0}}, {6, 5, 7, true, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChoice);
        m_dlgServices.m_arrResetOffers.clear();
        m_dlgServices.m_arrRestored.clear();
        m_dlgServices.m_nFormatResetChoices = c.nFormat;
        m_dlgServices.m_nResetChoice = c.nChoice;
        m_dlgServices.m_nResetSlot = 6;
        g_pSettings->RaceInProgress.Set(true);
        m_pEngine->GetLane(0).dStintLaps = 3;
        m_surface[MainLaneIds(0).nLaps].strText = "3";
        EXPECT_EQ(m_pLogic->ResetFunction(false), c.bReset);
        EXPECT_EQ(m_dlgServices.m_arrResetOffers, std::vector<int>{c.nOffered});
        EXPECT_EQ(m_dlgServices.m_arrRestored, c.arrRestored);
        // Everything: the race is no longer in progress; the heat: still is.
        EXPECT_EQ(g_pSettings->RaceInProgress.Get(), c.nChoice != 1);
        // Only choices 1 and 2 clear the stint laps, but any reset blanks the lane's lap field.
        const bool bCleared = c.nChoice == 1 || c.nChoice == 2;
        EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, bCleared ? 0 : 3);
        EXPECT_EQ(Field(0, &structMainLaneIds::nLaps), c.bReset ? "" : "3");
    }
}

// With every record at 5.0, lane 1's best of 5.0 moves to its second best of 5.5, while lane 3's
// best of 5.0 ends as NO_TIME.
TEST_F(MainDlgCommandsTest, CancelBestTimeShiftsPastTheRecord)
{
    for (int nLane : {0, 2}) {
        SCOPED_TRACE(nLane);
        CEngine::structLane& lane = m_pEngine->GetLane(nLane);
        lane.dBestLap = 5.0;  // also the lane's first-place record
        lane.dSecondBestLap = 5.5;
        m_pLogic->CancelBestTime(nLane);
        if (nLane == 0) {
            EXPECT_DOUBLE_EQ(lane.dBestLap, 5.5);
        } else {
            EXPECT_DOUBLE_EQ(lane.dBestLap, NO_TIME);
        }
    }
    // Not the record: shifted once.
    CEngine::structLane& lane = m_pEngine->GetLane(3);
    lane.dBestLap = 5.2;
    lane.dSecondBestLap = 5.5;
    m_pLogic->CancelBestTime(3);
    EXPECT_DOUBLE_EQ(lane.dBestLap, 5.5);
}

// Erasing lane 2's record takes CancelBest's single path (998 in third place) and clears bit 1 of
// the new-record mask: 0xFF becomes 0xFD. Erasing all is asked with No as the default; No keeps
// the 5.0 records, and Yes leaves 999 in every place and the mask at 0.
TEST_F(MainDlgCommandsTest, EraseRecordsAsksForAll)
{
    m_pEngine->nNewTrackRecordMask = 0xFF;
    m_pLogic->EraseTrackRecord(1);
    EXPECT_EQ(m_records.dTimes[1][2], 998);
    EXPECT_EQ(m_pEngine->nNewTrackRecordMask, 0xFD);
    m_bed.m_prompt.QueueAnswer(IDNO);
    m_pLogic->EraseAllTrackRecords();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, Txt(84));
    EXPECT_EQ(Calls()[0].nFlags & 0xF0F, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(m_records.dTimes[0][0], 5.0);
    m_bed.m_prompt.QueueAnswer(IDYES);
    m_pLogic->EraseAllTrackRecords();
    for (int i = 0; i < 8; ++i)
        for (int n = 0; n < 3; ++n) EXPECT_EQ(m_records.dTimes[i][n], 999) << i << n;
    EXPECT_EQ(m_pEngine->nNewTrackRecordMask, 0);
}

// The file name carries the fixed time as yymmdd_hhmmss, then the race number and R1H3S2 from
// round, heat and stint. The file uses CRLF line ends and tab columns, and colour labels come from
// CLaneColours, so the expected text follows the configured colours.
TEST_F(MainDlgCommandsTest, AutoSaveWritesTheLanesAndRetriesInItsFolder)
{
    SetClock();
    g_pSettings->RaceNumber.Set(7);
    g_pSettings->Round.Set(1);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(2);
    g_pSettings->Event.Set("Club Night");
    g_pSettings->RaceClass.Set("GT");
    FillLanes();
    const std::string strFolder = m_bed.m_data.Path() + "Autosave";
    std::filesystem::remove_all(strFolder);
    m_pLogic->AutoSave();
    const std::string strFile = strFolder + "/Auto260514_210411_7_R1H3S2.txt";
    ASSERT_TRUE(std::filesystem::exists(strFile));
    CLaneColours* pColours = CLaneColours::GetInstance();
    const std::string strGolden = "Brexovant - 2026.05.14/21:04:11 - Round=1 Heat=3 Stint=2\r\n"
                                  "\tClub Night - GT\r\n"
                                  "\r\n"
                                  "Lane\tColor\tLaps\tTotLaps\tBest\tName\t\r\n"
                                  "1\t" + pColours->GetColourLabel(0) + "\t 12\t 30\t4.512\tAnn\r\n"
                                  "2\t" + pColours->GetColourLabel(1) + "\t 11\t 31\t4.600\tBob\r\n"
                                  "3\t" + pColours->GetColourLabel(2) + "\t\t\t---\t\r\n"
                                  "4\t" + pColours->GetColourLabel(3) + "\t\t\t---\t\r\n";
    EXPECT_EQ(ReadBytes(strFile), strGolden);
    EXPECT_TRUE(Calls().empty());

    // A plain file where the folder belongs: the write and the folder fail,
    // and only the second write's failure is told, once.
    std::filesystem::remove_all(strFolder);
    WriteBytes(strFolder, "x");
    m_pLogic->AutoSave();
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(ReadBytes(strFolder), "x");
}

// Rows sort by ascending prediction: 0, 35, 38, 40 gives lanes 3, 2, 4, 1. Each check string is
// the lane digit followed by column 5, so lane 3, with prediction 0, shows an empty column ("3")
// and lane 2 shows "2 35".
TEST_F(MainDlgCommandsTest, AutoPrintSortsOnThePrediction)
{
    g_pSettings->RaceClass.Set("GT");
    g_pSettings->RacewayName.Set("Home Track");
    g_pSettings->Event.Set("Club Night");
    g_pSettings->Round.Set(2);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(1);
    FillLanes();
    const double arrPredictions[4] = {40, 35, 0, 38};
    std::copy(arrPredictions, arrPredictions + 4, m_dlgServices.m_arrPredictions);
    m_pLogic->AutoPrint();
    ASSERT_EQ(m_dlgServices.m_arrPrinted.size(), 1u);
    const structMainListPrint& print = m_dlgServices.m_arrPrinted[0];
    EXPECT_EQ(print.arrHeadings, (std::vector<std::string>{Txt(16), CUtil::PadRight(Txt(60), 30), Txt(193), Txt(194),
                                                           Txt(23), Txt(93)}));
    EXPECT_EQ(m_surface.m_arrHeadings, print.arrHeadings);
    ASSERT_EQ(print.arrRows.size(), 4u);
    std::vector<std::string> arrOrder;
    for (const auto& row : print.arrRows) arrOrder.push_back(row[0].substr(0, 1) + row[5]);
    EXPECT_EQ(arrOrder, (std::vector<std::string>{"3", "2 35", "4 38", "1 40"}));
    EXPECT_EQ(print.arrRows[3][1], "Ann");
    EXPECT_EQ(print.arrRows[3][4], "4.512");
    EXPECT_TRUE(print.bLandscape);
    EXPECT_EQ(print.nTitleFontSize, 20);
    EXPECT_EQ(print.nListFontSize, 16);
    EXPECT_EQ(print.strTopLeft, "GT");
    EXPECT_EQ(print.strTopRight, "Home Track");
    // The bottom-left corner joins texts 197, 190 and 191 with round 2, heat 3 and stint 1.
    EXPECT_EQ(print.strBottomLeft, Txt(197) + "=2 " + Txt(190) + "=3 " + Txt(191) + "=1");
    EXPECT_EQ(print.strBottomRight, m_pEngine->GetRaceTypeAndDurationXlateText());
    EXPECT_EQ(print.strSubTitle, "Club Night");
    EXPECT_EQ(print.strTitle, Txt(366));
}

// In the program the automatic print after a stint goes to the default
// printer without a dialog, through the list printer; without a printer the
// message area says so after the stint's display, once, until a print goes
// through again.
TEST_F(MainDlgCommandsTest, AutoPrintGoesToTheSilentListPrinterAndWithoutAPrinterSaysSoOnce)
{
    // The dialog path (Print) is only counted and fails. PrintDirect counts prints, ANDs together
    // every silent flag, keeps the last orientation and corner text, and captures the first
    // print's title with column 1 of each row. It returns bPrinter, which stands for whether a
    // printer took the job.
    class CRecordingPrinter : public IListPrinting
    {
    public:
        bool Print(const CPrintListLayout&, CReportList&, const std::string&) override
        {
            ++nDialogs;
            return false;
        }
        bool PrintDirect(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle,
                         bool bSilent) override
        {
            ++nPrints;
            bAllSilent = bAllSilent && bSilent;
            nOrientation = settings.GetOrientation();
            strCorner = settings.GetCornerText(0);
            if (nPrints == 1) {
                strPrinted = strTitle + ":";
                for (int r = 0; r < list.GetItemCount(); ++r) strPrinted += " " + list.GetItemText(r, 1);
            }
            return bPrinter;
        }
        int nDialogs = 0, nPrints = 0, nOrientation = 0;
        bool bAllSilent = true, bPrinter = true;
        std::string strCorner, strPrinted;
    } printer;
    CScopedService<CListPrintingSeam> listPrintingInstalled(&printer);
    g_pSettings->RaceClass.Set("GT");
    FillLanes();
    // The program's own services rather than the fake, so AutoPrint goes on to the installed list
    // printer.
    CMainDlgServices services;  // the program's own form
    CBrexovantDlgLogic logic(m_surface, *m_pEngine, services);
    const std::string strNotice = "Auto print: no printer is available.\nThe list of the stint was not printed.";
    struct structStint
    {
        bool bPrinter;
        bool bTold;
    };
    // Printed; no printer (told); no printer again (not told again);
    // printed; no printer (told again).
    const structStint stints[] = {{true, false}, {false, true}, {false, false}, {true, false}, {false, true}};
    int nStint = 0;
    // A failed print is told after SetupMainDisplay, in two rows, but only when the print before
    // it succeeded. A second failure in a row leaves the message area empty and hidden.
    for (const structStint& stint : stints) {
        SCOPED_TRACE(nStint++);
        printer.bPrinter = stint.bPrinter;
        logic.AutoPrint();
        logic.SetupMainDisplay();
        EXPECT_EQ(m_surface[IDC_MESSAGE].bVisible, stint.bTold);
        EXPECT_EQ(m_surface[IDC_MESSAGE].strText, stint.bTold ? strNotice : "");
        EXPECT_EQ(m_surface[IDC_MESSAGE].nRows, stint.bTold ? 2 : 1);
    }
    // All five stints went through PrintDirect silently in orientation 2, with the race class as
    // corner 0, and no print dialog ever opened.
    EXPECT_EQ(printer.nPrints, 5);
    EXPECT_EQ(printer.nDialogs, 0);
    EXPECT_TRUE(printer.bAllSilent);
    EXPECT_EQ(printer.nOrientation, 2);
    EXPECT_EQ(printer.strCorner, "GT");
    // The first print: the stint's lanes as the window's list shows them.
    EXPECT_EQ(printer.strPrinted, Txt(366) + ": Ann Bob  ");
}

// Nothing is published until the format publishes and the AutoPublish setting is on. Then, with
// bRecordThisHeat set, RecordPage comes before ResultPage and UserStats, and the race-history
// control turns the colour 0x99FFCC.
TEST_F(MainDlgCommandsTest, AutoPublishOnlyForPublishingFormats)
{
    m_pEngine->bRecordThisHeat = 1;
    m_pLogic->AutoPublish(0, false);
    EXPECT_EQ(m_dlgServices.m_strCalls, "");
    m_dlgServices.m_bPublishes = true;
    g_pSettings->AutoPublish.Set(true);
    m_pLogic->AutoPublish(0, false);
    EXPECT_EQ(m_dlgServices.m_strCalls, "RecordPage;ResultPage(0,0);UserStats;");
    EXPECT_EQ(m_surface[IDC_RACE_HISTORY].clrBk, 0x99FFCCu);
    m_dlgServices.m_strCalls.clear();
    m_pLogic->AutoPublish(2, true);
    // Called with (2, true), ResultPage gets (2,1) and no RecordPage is made.
    EXPECT_EQ(m_dlgServices.m_strCalls, "ResultPage(2,1);UserStats;");
}

// An empty setting queues nothing. "[raceclass]" in either letter case speaks the race class. Any
// other text is queued as a sound to play.
TEST_F(MainDlgCommandsTest, RaceStartAnnouncement)
{
    g_pSettings->RaceClass.Set("GT Open");
    struct Case { std::string strSetting, strQueued; };
    for (const Case& c : {Case{"", ""}, Case{"[raceclass]", "Speech(GT Open)"}, Case{"[RaceClass]", "Speech(GT Open)"},
                          Case{"Start.wav", "Add(Start.wav)"}}) {
        SCOPED_TRACE(c.strSetting);
        m_announcer.log.clear();
        g_pSettings->RaceStartAnnouncement.Set(c.strSetting);
        m_pLogic->PlayRaceStartAnnouncement();
        EXPECT_EQ(m_announcer.log, c.strQueued.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.strQueued});
    }
}

// Three entries with race results 10, 20, 30 and an offset of 2 laps each. The table puts Cid on
// lane 1, no one on lane 2, Ann on lane 3 and Bob on lane 4. So lane 1's distance is 30 and its
// heat laps 28, and lane 2's preset distance of 7 goes back to 0.
TEST_F(MainDlgCommandsTest, CompleteSetupFollowsTheMovedDrivers)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    const char* arrNames[3] = {"Ann", "Bob", "Cid"};
    for (int e = 0; e < 3; ++e) {
        pEntries->SetDriver(e, arrNames[e]);
        pEntries->SetRaceResult(e, std::to_string(10 * (e + 1)), 1);
        pEntries->SetOffsetLaps(e, "2");
    }
    g_pSettings->Round.Set(1);
    // The entry dialog moved Cid to lane 1 and Ann to lane 3; lane 2 is empty.
    const int arrTable[4] = {2, -1, 0, 1};
    std::copy(arrTable, arrTable + 4, CTableFormat::s_arrEntries);
    m_pEngine->SetStintState(3);
    m_pEngine->GetLane(1).dDistance = 7;
    m_pLogic->CompleteSetup(false, true);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CEngine::structLane& lane = m_pEngine->GetLane(i);
        EXPECT_EQ(lane.nEntry, arrTable[i]);
        const double dDistance = arrTable[i] < 0 ? 0 : 10.0 * (arrTable[i] + 1);
        EXPECT_DOUBLE_EQ(lane.dDistance, dDistance);
        EXPECT_DOUBLE_EQ(lane.dHeatLaps, arrTable[i] < 0 ? 0 : dDistance - 2);
        EXPECT_EQ(Field(i, &structMainLaneIds::nTotal), CUtil::FormatLaps(dDistance, false));
        const std::string strName = arrTable[i] < 0 ? "" : arrNames[arrTable[i]];
        EXPECT_EQ(Field(i, &structMainLaneIds::nName), strName);
    }
    // The remap comes before the scoreboard reset, and the stint state of 3 returns to 0.
    EXPECT_EQ(m_dlgServices.m_strCalls, "Remap;FormatResetScoreBoard;");
    EXPECT_EQ(m_pEngine->GetStintState(), 0);
    std::fill(CTableFormat::s_arrEntries, CTableFormat::s_arrEntries + 8, -1);
}

// ---- the lap-correction dialog over the same commands

TEST_F(MainDlgCommandsTest, CorrectionDialogShowsTheLanesInUse)
{
    // Stop-and-go is offered in a heat race or in race types 10 and 14, with no race or while
    // racing. It is not offered in type 0, in the run-out or in the warm-up. Controls beyond lane
    // 4 report state -1, and each minus button is labelled " n" with its lane number.
    struct Case { int nRaceType; bool bHeatRace; int nState; bool bOffered; };
    const std::vector<Case> cases = {
        {0, false, eRaceStateRacing, false},                // free practice
        {5, true, eRaceStateNone, true},   {5, true, eRaceStateRacing, true},
        {10, false, eRaceStateRacing, true}, {14, false, eRaceStateNone, true},
        {5, true, eRaceStateRunOut, false}, {10, false, eRaceStateWarmUp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRaceType * 100 + c.nState);
        m_pEngine->SetRaceType(c.nRaceType);
        m_dlgServices.m_bHeatRace = c.bHeatRace;
        m_pEngine->SetRaceState(c.nState);
        CRecordingDialogView view(CorrectionDlgTemplate().arrControls);
        CCorrectionDlgLogic logic(view, *m_pLogic, *m_pCommands);
        logic.InitDialog();
        EXPECT_EQ(logic.IsStopAndGoOffered(), c.bOffered);
        const int nOffered = c.bOffered ? CONTROL_ENABLED : CONTROL_HIDDEN;
        EXPECT_EQ(view.strTitle, Txt(484));
        EXPECT_EQ(view.texts[IDC_CORRECTION_GROUP_SNG], Txt(736));
        EXPECT_EQ(view.State(IDC_CORRECTION_GROUP_SNG), nOffered);
        EXPECT_EQ(view.State(IDC_CORRECTION_LEGEND), nOffered);
        EXPECT_EQ(view.faces[IDOK], RGB(204, 255, 204));
        // Four lanes: only lanes 1 to 4 get fields.
        for (int i = 0; i < CORRECTION_LANES; ++i) {
            SCOPED_TRACE(i);
            const bool bLane = i < 4;
            EXPECT_EQ(view.State(IDC_CORRECTION_PLUS1 + i), bLane ? CONTROL_ENABLED : -1);
            EXPECT_EQ(view.State(IDC_CORRECTION_RESET1 + i), bLane ? CONTROL_ENABLED : -1);
            EXPECT_EQ(view.State(IDC_CORRECTION_SNG1 + i), bLane ? nOffered : -1);
            EXPECT_EQ(view.State(CORRECTION_SNG_TIME_IDS[i]), bLane ? nOffered : -1);
            EXPECT_EQ(view.GetText(IDC_CORRECTION_MINUS1 + i), bLane ? " " + std::to_string(i + 1) : "");
            if (bLane) {
                EXPECT_EQ(view.backColours[IDC_CORRECTION_SNG1 + i],
                          static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(i)));
                EXPECT_EQ(view.GetText(CORRECTION_SNG_TIME_IDS[i]), "0.000");
            }
        }
    }
}

// The watch runs a 600 s race so the penalty counts down. The first click gives 5000 ms. After
// 1500 ms, 3500 ms are left, and the second click adds 5000, giving 8500. A third click with more
// than one penalty left (8500 > 5000) cancels everything and powers the lane again.
TEST_F(MainDlgCommandsTest, CorrectionDialogTogglesStopAndGo)
{
    g_pSettings->JumpStartPenalty.Set(5);
    m_dlgServices.m_bHeatRace = true;
    m_pEngine->SetRaceState(eRaceStateRacing);
    m_services.nPowerState = 1;
    // The penalties run down with the race time.
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(600, false, pWatch->GetDisplayMode(), false);
    CRecordingDialogView view;
    CCorrectionDlgLogic logic(view, *m_pLogic, *m_pCommands);
    logic.InitDialog();
    const int nTime = CORRECTION_SNG_TIME_IDS[1];
    // One penalty.
    logic.OnClicked(IDC_CORRECTION_SNG1 + 1);
    EXPECT_EQ(m_pCommands->GetStopAndGoOnLane(1), 5000u);
    EXPECT_EQ(view.GetText(nTime), "5.000");
    // 1.5 s later: a second penalty on what is left.
    m_bed.m_pClock->Step(1500);
    ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    logic.OnClicked(IDC_CORRECTION_SNG1 + 1);
    EXPECT_EQ(m_pCommands->GetStopAndGoOnLane(1), 8500u);
    EXPECT_EQ(view.GetText(nTime), "8.500");
    // More than one penalty left: cancelled.
    logic.OnClicked(IDC_CORRECTION_SNG1 + 1);
    EXPECT_EQ(m_pCommands->GetStopAndGoOnLane(1), 0u);
    EXPECT_EQ(view.GetText(nTime), "0.000");
    EXPECT_EQ(m_pEngine->GetLane(1).bCounting, 1);
    EXPECT_EQ(m_services.log, (std::vector<std::string>{"LaneOff(1)", "LaneOff(1)", "LaneOn(1,0)"}));
}

// Plus, plus, minus on lane 3 leaves 1 lap with no question; only a clear is asked. The dialog
// registers the lap hot keys while active (Shift+F1 is id 1) and releases them when inactive.
TEST_F(MainDlgCommandsTest, CorrectionDialogAsksOnlyBeforeClearing)
{
    m_pEngine->SetRaceState(eRaceStateRacing);
    CRecordingDialogView view;
    CCorrectionDlgLogic logic(view, *m_pLogic, *m_pCommands);
    logic.InitDialog();
    // Add and subtract at once.
    logic.OnClicked(IDC_CORRECTION_PLUS1 + 2);
    logic.OnClicked(IDC_CORRECTION_PLUS1 + 2);
    logic.OnClicked(IDC_CORRECTION_MINUS1 + 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 1);
    EXPECT_EQ(Field(2, &structMainLaneIds::nLaps), "  1");
    // Clear: asked with No the default; No keeps the count, Yes clears it.
    m_bed.m_prompt.QueueAnswer(IDNO);
    logic.OnClicked(IDC_CORRECTION_RESET1 + 2);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, Txt(78) + "3" + Txt(138) + "  " + Txt(80));
    EXPECT_EQ(Calls()[0].nFlags & 0xF0F, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 1);
    m_bed.m_prompt.QueueAnswer(IDYES);
    logic.OnClicked(IDC_CORRECTION_RESET1 + 2);
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 0);
    // The hot keys follow the dialog's activation.
    logic.OnActivation(true);
    EXPECT_EQ(m_keys.Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
    logic.OnActivation(false);
    EXPECT_EQ(m_keys.Find(HOTKEY_MOD_SHIFT, HOTKEY_F1), 0);
}

// After the flag a click in the correction dialog is refused as the lap keys
// are: text 81, nothing counted, nothing asked.
TEST_F(MainDlgCommandsTest, CorrectionDialogClickAfterTheFlagIsRefusedAsTheKeysAre)
{
    // The dialog is set up before the states change, so every refusal below comes from the click
    // itself. For each state after the flag, every plus, minus and reset click on lane 3 shows one
    // OK box with text 81, and the 5 laps stay.
    CRecordingDialogView view;
    CCorrectionDlgLogic logic(view, *m_pLogic, *m_pCommands);
    logic.InitDialog();
    m_pEngine->GetLane(2).dStintLaps = 5;
    for (int nState : {eRaceStateRunOut, eRaceStateStintEnded, eRaceStateLineUp, eRaceStateIntermission}) {
        SCOPED_TRACE(nState);
        m_pEngine->SetRaceState(nState);
        for (int nFirst : {IDC_CORRECTION_PLUS1, IDC_CORRECTION_MINUS1, IDC_CORRECTION_RESET1}) {
            m_bed.m_prompt.Clear();
            logic.OnClicked(nFirst + 2);
            ASSERT_EQ(Calls().size(), 1u);
            EXPECT_EQ(Calls()[0].strText, Txt(81));
            EXPECT_EQ(Calls()[0].nFlags & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
        }
    }
    EXPECT_EQ(m_pEngine->GetLane(2).dStintLaps, 5);
}

// In race type 13 both the button and the remote copy open only the time-seller dialog and never
// send NotifyGo. In type 0 they start the race with exactly one NotifyGo and call nothing else.
TEST_F(MainDlgCommandsTest, StartSellsTimeInTheTimeSellerFromTheButtonAndALinkedCopy)
{
    // The Start button and a linked copy's start request take the same way:
    // in the time seller the sale dialog and nothing else, otherwise the start.
    CMainDlgScoreBoardHandlers remote(*m_pLogic, *m_pTick, m_dlgServices);
    struct Case
    {
        int nRaceType;
        bool bRemote;
    };
    for (const Case& c : {Case{13, false}, Case{13, true}, Case{0, false}, Case{0, true}}) {
        SCOPED_TRACE(c.nRaceType * 10 + c.bRemote);
        m_pEngine->SetRaceType(c.nRaceType);
        m_dlgServices.m_strCalls.clear();
        m_services.log.clear();
        if (c.bRemote)
            remote.OnButtonStart();
        else
            m_pCommands->OnButtonStart();
        const bool bStarted = std::count(m_services.log.begin(), m_services.log.end(), "NotifyGo") == 1;
        EXPECT_EQ(m_dlgServices.m_strCalls, c.nRaceType == 13 ? "TimeSeller;" : "");
        EXPECT_EQ(bStarted, c.nRaceType != 13);
    }
}

// The lap-correction dialog (500 x 400 with its frame) opens off the lane
// rows where there is room, and off the lanes' counters where there is not.
TEST(LapCorrectionPlacement, OffTheRowsWhereThereIsRoomElseOffTheCounters)
{
    // Each case gives the screen, the lane rows and the counters. The result must keep the 500 x
    // 400 size, stay on screen and never cover the counters. It may cover the rows only when no
    // side of them has room.
    struct structCase
    {
        const char* pszName;
        structRect rcScreen, rcRows, rcCounters;
        bool bRowsFree;
    };
    // In the last case the space below the rows is too short (684 + 400 > 800), so is the space
    // above (96 < 400), and so is the space beside them (8 px). Right of the counters, from 686 to
    // 1280, there are 594 px, enough for 500.
    const structCase cases[] = {
        {"4 lanes, 1920x1080 maximised: below the rows", {0, 0, 1920, 1080}, {0, 100, 1912, 520},
         {0, 100, 1030, 520}, true},
        {"8 lanes in a window on a wide screen: beside the rows", {0, 0, 1920, 1080}, {130, 150, 1150, 760},
         {130, 150, 680, 760}, true},
        {"8 lanes low on the screen: above the rows", {0, 0, 1920, 1080}, {0, 560, 1912, 1000},
         {0, 560, 1030, 1000}, true},
        {"8 lanes, 1280x800 maximised: beside the counters", {0, 0, 1280, 800}, {0, 96, 1272, 684},
         {0, 96, 686, 684}, false},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const structRect rc = CorrectionDlgPlacement(c.rcScreen, c.rcRows, c.rcCounters, 500, 400);
        EXPECT_EQ(rc.Width(), 500);
        EXPECT_EQ(rc.Height(), 400);
        EXPECT_TRUE(rc.left >= c.rcScreen.left && rc.top >= c.rcScreen.top && rc.right <= c.rcScreen.right &&
                    rc.bottom <= c.rcScreen.bottom);
        // Strict comparisons, so rectangles that only share an edge do not count as overlapping.
        auto overlaps = [&rc](const structRect& r) {
            return rc.left < r.right && r.left < rc.right && rc.top < r.bottom && r.top < rc.bottom;
        };
        EXPECT_FALSE(overlaps(c.rcCounters));
        EXPECT_EQ(overlaps(c.rcRows), !c.bRowsFree);
    }
}

}  // namespace MainDlgCommandsTests
