// Stint start and end, lane start control and the placings, on an engine over
// a private data folder, with the track power relays switching a recording
// device (or, in the last test, the lap-timer link on a real pseudo-terminal).
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "EngineTestBed.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "RelayFakes.h"
#include "ServiceWiring/PartsLapServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <mutex>

namespace EngineStintTests {

namespace {

// Keeps every queued item in arrival order so a test can compare the whole list at once; speech is
// stored with a "say " prefix, which is how the placings test tells spoken driver names from sound
// files and lane texts.
class CRecordingAnnouncer : public IAnnouncerQueue
{
public:
    void Add(const std::string& strItem) override
    {
        // The lock makes Add calls from more than one thread append one at a time; the tests read
        // items directly once the engine call has returned.
        std::lock_guard<std::mutex> lock(m_lock);
        items.push_back(strItem);
    }
    void AddSpeech(const std::string& strText) override { Add("say " + strText); }
    std::mutex m_lock;
    std::vector<std::string> items;
};

// The announcer part of the lap services: a lane's name.
class CStintLapServices : public ILapServices
{
public:
    // Lane indexes are zero-based, so index 3 is queued as "lane 4"; the placings expectations are
    // written in these one-based texts.
    void AnnounceLane(int nLane) override { pAnnouncer->Add("lane " + std::to_string(nLane + 1)); }
    CRecordingAnnouncer* pAnnouncer = nullptr;
};

// Only the end of a track call is recorded, by its source; every other track-call request keeps
// the null behaviour of the base.
class CRecordingTrackCall : public CNullTrackCallControl
{
public:
    void TrackCallEnd(int nSource) override { ends.push_back(nSource); }
    std::vector<int> ends;
};

// Claims that lights can always be shown, so the engine always offers a lit start. Each
// StartDialogGo flag is recorded, and the call is then handed to a no-lights sequence so the start
// goes on as it would without lights.
class CRecordingSequence : public IStartSequence
{
public:
    bool CanShowLights() override { return true; }
    void StartDialogGo(bool bResume) override
    {
        starts.push_back(bResume);
        CNoLightsStartSequence().StartDialogGo(bResume);
    }
    std::vector<bool> starts;
};

// A format whose lanes 0, 1 and 3 are in use and whose results are laps
// or times as the test says.
class CStintManager : public CRaceManagerBase
{
public:
    // Lanes 0, 1 and 3 are in use, so the powered-lane mask the relays get is 1 + 2 + 8 = 0x0B.
    bool IsLaneInUse(int nLane) override { return nLane == 0 || nLane == 1 || nLane == 3; }
    bool IsResultInLaps() override { return s_bResultInLaps; }
    // Static so that every manager the factory creates sees the value the test chose;
    // PlacingsOrderAndTies sets it back to true when it ends.
    static inline bool s_bResultInLaps = true;
};

// Members are built in declaration order, so the format hook and every service seam are in place
// before SetUp makes the engine. TearDown destroys the engine while they are all still installed;
// they are only removed afterwards, in reverse order.
class EngineStint : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lap services must know the announcer before the engine can ask them to announce a
        // lane.
        m_services.pAnnouncer = &m_announcer;
        m_bed.MakeEngine();
        // With four lanes, lane indexes 4 to 7 lie beyond the track; several tests check that
        // these are left alone.
        g_pSettings->NumberOfLanes.Set(4);
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    CEngine& Engine() { return *m_pEngine; }
    CPowerRelay& Relay() { return *CPowerRelay::GetInstance(); }

    // Whatever race type number the engine asks for, it gets a CStintManager.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CStintManager(); }};
    CEngineTestBed m_bed{false};
    CTempDir& m_data = m_bed.m_data;
    CRecordingPrompt& m_prompt = m_bed.m_prompt;
    // The acks a test assigns are the device times that the power commands are acknowledged with,
    // in order; the engine takes them as the moments of power-on and power-off.
    CScriptedRelayDevice m_device{false};
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CStintLapServices m_services;
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_services};
    CRecordingTrackCall m_trackCall;
    CScopedService<CTrackCallControlSeam> m_trackCallControlInstalled{&m_trackCall};
    // A reference to the bed's pointer, so it follows each MakeEngine and DestroyEngine.
    CEngine*& m_pEngine = m_bed.m_pEngine;
};
}  // namespace

TEST_F(EngineStint, StartLanesMeasuresTheFirstLapFromThePowerOn)
{
    CEngine& e = Engine();
    // Every lane on the track is seeded with stale stint values so the test can see that
    // StartLanes clears all of them.
    for (int i = 0; i < 4; ++i) {
        structLane& r = e.m_lanes[i];
        r.dStintLaps = 7;
        r.dBestLap = 4.5;
        r.nFinishPlace = 2;
        r.dRollCredit = 1.5;
        r.bPassedUnpowered = 1;
        r.bTimingStarted = 1;
        r.dStintPoints = 3;
        r.lstTexts.push_back("1: 4.500");
    }
    // Lane 5 is beyond the four lanes of the track.
    e.m_lanes[5].dStintLaps = 9;  // beyond the lanes of the track: untouched
    m_device.acks = {12.5};
    e.StartLanes();

    EXPECT_EQ(m_device.Commands(), "N");
    EXPECT_EQ(Relay().GetState(), ePowerRacing);
    // 0x0B is lanes 0, 1 and 3, the lanes the format marks as in use.
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x0B);  // lanes 1, 2 and 4 in use
    EXPECT_EQ(e.GetStintState(), 1);
    EXPECT_EQ(e.GetRaceState(), eRaceStateRacing);
    EXPECT_TRUE(CWatch::GetInstance()->IsRunning());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const structLane& r = e.m_lanes[i];
        // Lane 2 is not in use, so it does not count, but its records are reset like the others.
        EXPECT_EQ(r.bCounting, i != 2 ? 1 : 0);
        EXPECT_EQ(r.dPreviousDetection, 12.5);
        EXPECT_EQ(r.dDetectionTime, 12.5);
        EXPECT_EQ(r.dLastPassing, 12.5);
        EXPECT_EQ(r.dStintRaceTime, -12.5);
        EXPECT_EQ(r.bLapSeen, 1);
        EXPECT_EQ(r.dStintLaps, 0.0);
        EXPECT_EQ(r.dBestLap, NO_TIME);
        EXPECT_EQ(r.nFinishPlace, 0);
        EXPECT_EQ(r.dRollCredit, 0.0);
        EXPECT_EQ(r.bPassedUnpowered, 0);
        EXPECT_EQ(r.bTimingStarted, 0);
        EXPECT_EQ(r.dStintPoints, 0.0);
        EXPECT_TRUE(r.lstTexts.empty());
    }
    EXPECT_EQ(e.m_lanes[5].dStintLaps, 9.0);

    // The first passing, half a second after the power-on, is a lap of its
    // own and never too short.
    g_pSettings->MinLapTime.Set(3.0);
    // A passing at 13.0 after the power-on at 12.5 gives a lap of 0.5 s, which counts even though
    // MinLapTime is 3.0.
    e.m_lanes[0].dDetectionTime = 13.0;
    e.ProcessLap(0);
    EXPECT_EQ(e.m_lanes[0].dStintLaps, 1.0);
    EXPECT_EQ(e.m_lanes[0].dLastLap, 0.5);

    // While the power is on for racing a second start changes nothing.
    m_device.Clear();
    e.m_lanes[1].dStintLaps = 4;
    e.StartLanes();
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_EQ(e.m_lanes[1].dStintLaps, 4.0);
    // The previous detection still holds the 13.0 passing, so the second start moved no lap start.
    EXPECT_EQ(e.m_lanes[0].dPreviousDetection, 13.0);

    // Pause: all lanes off, the clock stopped, last passings made relative
    // to the power-off.
    m_device.acks = {20.0};
    // The pause's power-off is acknowledged at 20.0; last passings become relative to that moment.
    EXPECT_TRUE(e.PauseLanes());
    // One power-off: the clock that switched the power on stops without
    // switching it off again.
    EXPECT_EQ(m_device.Commands(), "F");
    EXPECT_EQ(Relay().GetPowerOffTime(), 20.0);
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    EXPECT_FALSE(CWatch::GetInstance()->IsRunning());
    // Lane 0 last passed at 13.0, giving 13.0 - 20.0 = -7.0. Lane 1 never passed, so it is
    // measured from the power-on: 12.5 - 20.0 = -7.5.
    EXPECT_EQ(e.m_lanes[0].dLastPassing, 13.0 - 20.0);
    EXPECT_EQ(e.m_lanes[1].dLastPassing, 12.5 - 20.0);
    EXPECT_EQ(e.m_lanes[1].bLapSeen, 0);
    // A second pause finds no race.
    m_device.Clear();
    EXPECT_FALSE(e.PauseLanes());
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_EQ(e.m_lanes[1].dLastPassing, 12.5 - 20.0);
}

TEST_F(EngineStint, PauseWithThePowerOffLeavesTheClockRunning)
{
    CWatch* pWatch = CWatch::GetInstance();
    // The clock is running but the power was never switched on for racing, so the pause declines
    // and leaves the clock alone.
    pWatch->Start(60, false, CWatch::eDisplayRemaining, false);
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    EXPECT_FALSE(Engine().PauseLanes());
    EXPECT_TRUE(pWatch->IsRunning());
    EXPECT_EQ(m_device.Commands(), "");
}

TEST_F(EngineStint, StartDuringARaceTrackCallEndsTheCall)
{
    CEngine& e = Engine();
    // Power off for a race track call on every lane.
    Relay().PowerOff(0xFF, ePowerTrackCallRace);
    m_device.Clear();
    e.m_lanes[0].dStintLaps = 5;
    // Starting during the track call only ends the call, with the pause button as its source.
    // There is no power command, the laps are kept and no stint begins.
    e.StartLanes();
    EXPECT_EQ(m_trackCall.ends, std::vector<int>{eTrackCallPauseButton});
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_EQ(e.m_lanes[0].dStintLaps, 5.0);
    EXPECT_EQ(e.GetStintState(), 0);
    // Drive home and track test: nothing at all.
    Relay().PowerOn(0xFF, ePowerDriveHome);
    m_device.Clear();
    e.StartLanes();
    EXPECT_EQ(m_device.Commands(), "");
    EXPECT_EQ(m_trackCall.ends.size(), 1u);
}

TEST_F(EngineStint, StartLightsExceptInFreePracticeAndTimeSeller)
{
    CRecordingSequence sequence;
    CScopedService<CStartSequenceSeam> startSequenceInstalled(&sequence);
    // Lights are expected for heat races and qualifying, but not for free practice or the time
    // seller.
    struct Case { int nType; bool bLights; };
    const std::vector<Case> cases = {{eRaceTypeHeatRace, true}, {eRaceTypeFreePractice, false},
                                     {eRaceTypeTimeSeller, false}, {eRaceTypeQualifying, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        Engine().SetRaceType(c.nType);
        sequence.starts.clear();
        // All eight lanes are marked as counting before the start, so the test can see that
        // StartLanes leaves only lanes 0, 1 and 3 counting.
        for (int i = 0; i < 8; ++i) Engine().m_lanes[i].bCounting = 1;
        Engine().StartLanes();
        EXPECT_EQ(sequence.starts, c.bLights ? std::vector<bool>{false} : std::vector<bool>{});
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Engine().m_lanes[i].bCounting, i == 0 || i == 1 || i == 3 ? 1 : 0) << i;
        // Pausing returns the relays to power off, so the next case starts like the first.
        EXPECT_TRUE(Engine().PauseLanes());
    }
}

TEST_F(EngineStint, LapRaceInTotalGrowsTheTargetWithEachStint)
{
    g_pSettings->StintTime.Set(20);
    // With StintTime 20, style 1 gives a lap target of StintTime times the stint number (stint 3
    // gives 60, stint 1 gives 20). Styles 2 and 3 keep 20 at stint 3 and stint 2. Style 0 is a
    // time race shown as remaining time.
    struct Case { long nStyle, nStint; bool bLapBased; int nTarget; int nDisplay; };
    const std::vector<Case> cases = {
        {1, 3, true, 60, CWatch::eDisplayElapsed},
        {1, 1, true, 20, CWatch::eDisplayElapsed},
        {2, 3, true, 20, CWatch::eDisplayElapsed},
        {3, 2, true, 20, CWatch::eDisplayElapsed},
        {0, 3, false, 0, CWatch::eDisplayRemaining},
    };
    CWatch* pWatch = CWatch::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStyle * 10 + c.nStint);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        g_pSettings->Stint.Set(c.nStint);
        // Clearing the race state makes each case a fresh start rather than a second start while
        // racing.
        Engine().SetRaceState(eRaceStateNone);
        m_device.acks = {7.25};
        Engine().StartLanes();
        EXPECT_EQ(pWatch->IsLapBased(), c.bLapBased);
        if (c.bLapBased) EXPECT_EQ(pWatch->GetLapTarget(), c.nTarget);
        else EXPECT_GT(pWatch->GetRemainingTime(), 15.0);
        EXPECT_EQ(pWatch->GetDisplayMode(), c.nDisplay);
        EXPECT_EQ(Engine().GetRaceState(), eRaceStateRacing);
        EXPECT_EQ(Engine().m_lanes[0].dPreviousDetection, 7.25);  // the power-on acknowledge
        EXPECT_TRUE(Engine().PauseLanes());
    }
}

TEST_F(EngineStint, StartAndEndOfStint)
{
    class CEndManager : public CStintManager
    {
    public:
        // Returns 1 so the test can see that the engine's EndOfStint passes on the format's
        // result.
        int EndOfStint() override { return 1; }
    };
    CEngine& e = Engine();
    CEntryList* pEntries = CEntryList::GetInstance();
    // Twenty entries, each with a best time and best lane, so the test can see which of them the
    // stint start empties.
    pEntries->SetCount(20, true);
    for (int i = 0; i < 20; ++i) {
        pEntries->SetBestTime(i, "2.500");
        pEntries->SetBestLane(i, "3");
    }
    g_pSettings->Stint.Set(3);
    g_pSettings->Heat.Set(2);
    g_pSettings->Round.Set(4);
    for (int i = 0; i < 8; ++i) {
        structLane& r = e.m_lanes[i];
        // Lane 1 has no entry (-1); lanes 0, 2 and 3 hold entries 10, 12 and 13. Lanes 4 to 7 hold
        // 14 to 17, but they are off the track.
        r.nEntry = i == 1 ? -1 : 10 + i;
        r.dDistance = r.dCarriedDistance = r.dHeatLaps = r.dPoints = r.dStintPoints = r.dOffsetPoints = 5;
        r.nTimeRaced = 30;
    }
    e.StartOfStint();
    EXPECT_EQ(e.GetStintState(), 1);
    EXPECT_EQ(e.GetStint(), 3);
    EXPECT_EQ(e.GetHeat(), 2);
    EXPECT_EQ(e.GetRound(), 4);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const structLane& r = e.m_lanes[i];
        // Only the four lanes of the track are reset; lanes 4 to 7 keep 5 in each of their five
        // sums (25) and 30 for time raced.
        const bool bOnTrack = i < 4;
        EXPECT_EQ(r.nPreviousEntry, bOnTrack ? r.nEntry : -1);
        EXPECT_EQ(r.dDistance, bOnTrack ? 0.0 : 5.0);
        EXPECT_EQ(r.dCarriedDistance + r.dHeatLaps + r.dPoints + r.dStintPoints + r.dOffsetPoints, bOnTrack ? 0.0 : 25.0);
        EXPECT_EQ(r.nTimeRaced, bOnTrack ? 0 : 30);
    }
    // The best time and lane of the entries on the track are emptied.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Only entries 10, 12 and 13 are cleared; lane 1's -1 clears nothing, and the entries on
        // lanes beyond the track keep their values.
        const bool bCleared = i == 10 || i == 12 || i == 13;
        EXPECT_EQ(pEntries->GetBestTime(i), bCleared ? "" : "2.500");
        EXPECT_EQ(pEntries->GetBestLane(i), bCleared ? "" : "3");
    }

    // While this hook is in scope it replaces the fixture's factory; setting a new race type makes
    // the engine use a CEndManager for the end of the stint.
    CScopedHook<CRaceFormatFactoryHook> endFormat([](int) { return new CEndManager(); });
    e.SetRaceType(eRaceTypeTeamRace);
    EXPECT_EQ(e.EndOfStint(), 1);
    EXPECT_EQ(e.GetStintState(), 2);
}

TEST_F(EngineStint, PlacingsOrderAndTies)
{
    struct Case
    {
        const char* pszName;
        bool bLaps, bNames;
        std::vector<double> values;  // lanes 1 to 4
        std::vector<std::string> expected;
    };
    // Lanes with a distance of 0 or a time below 0 get no place. Ties go to the lower lane, and
    // the third case's two distances are equal once held in single precision.
    const std::vector<Case> cases = {
        {"two lanes finished", true, false, {0, 12.3, 0, 14.1}, {"Winner.wav", "lane 4", "Second.wav", "lane 2"}},
        {"equal distance: lower lane first", true, false, {10.2, 10.2, 0, 0}, {"Winner.wav", "lane 1", "Second.wav", "lane 2"}},
        {"equal in single precision", true, false, {0, 0, 10.100000001, 10.1}, {"Winner.wav", "lane 3", "Second.wav", "lane 4"}},
        {"times: least first, none below 0", false, false, {31.5, 30.25, -2.0, 30.5},
         {"Winner.wav", "lane 2", "Second.wav", "lane 4", "Third.wav", "lane 1"}},
        {"four places with names", true, true, {1, 2, 3, 4},
         {"Winner.wav", "say Driver23", "Second.wav", "say Driver22", "Third.wav", "say Driver21", "Fourth.wav",
          "say Driver20"}},
        {"nobody finished", true, false, {0, 0, 0, 0}, {}},
    };
    CEngine& e = Engine();
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(24, true);
    for (int i = 20; i < 24; ++i) pEntries->SetDriver(i, "Driver" + std::to_string(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStintManager::s_bResultInLaps = c.bLaps;
        g_pSettings->AnnounceWinner.Set(true);
        g_pSettings->AnnounceNames.Set(c.bNames);
        for (int i = 0; i < 4; ++i) {
            // Lap results are read from dDistance and time results from dStintRaceTime; the field
            // that is not in use is zeroed.
            e.m_lanes[i].dDistance = c.bLaps ? c.values[i] : 0;
            e.m_lanes[i].dStintRaceTime = c.bLaps ? 0 : c.values[i];
            // The previous entries 20 to 23 are the drivers named Driver20 to Driver23; the named
            // case reverses the order because lane 4 ran farthest.
            e.m_lanes[i].nPreviousEntry = 20 + i;
        }
        m_announcer.items.clear();
        e.AnnouncePlacings();
        EXPECT_EQ(m_announcer.items, c.expected);
        // Without AnnounceWinner nothing is said.
        g_pSettings->AnnounceWinner.Set(false);
        m_announcer.items.clear();
        e.AnnouncePlacings();
        EXPECT_TRUE(m_announcer.items.empty());
    }
    // Sets the shared static back to laps so that later tests start from the default.
    CStintManager::s_bResultInLaps = true;
}

// The whole road through the lap-timer link on a real serial line: the test
// plays the device on the master side of a pseudo-terminal.
TEST_F(EngineStint, PseudoTerminalDeviceSeesPowerOnAndPowerOff)
{
    // Destroying the relay singleton and installing no device seam lets it be created again,
    // switching power through the lap-timer link.
    CPowerRelay::DestroyInstance();
    CScopedService<CPowerRelayDeviceSeam> lapTimerLink(nullptr);  // the relays switch through the link
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    // The device answers every command with the same acknowledge of 4242 ticks, which the engine
    // reads as 4.242 s.
    device.StartAnswering("> ChronzetII - 2.3\n");  // acknowledges at 4242 ticks
    // The link opens on the slave side of the pseudo-terminal.
    g_pSettings->COM_A.Set(device.SlavePath());
    g_pSettings->ComLock.Set(true);
    // A time race of one second, so the race clock soon ends the stint on its own.
    g_pSettings->RaceDurationStyle.Set(0);
    g_pSettings->StintTime.Set(1);

    Engine().OpenTimingLink();
    ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
    EXPECT_EQ(Relay().GetState(), ePowerOff);

    Engine().StartOfStint();
    Engine().StartLanes();
    EXPECT_EQ(Relay().GetState(), ePowerRacing);
    // The acknowledge's device time is where every lap starts.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Engine().m_lanes[i].dPreviousDetection, 4.242) << i;
    std::string strReceived = device.Received();
    // The position of the last power-on command, so the power-off can be shown to come after it.
    const size_t nOn = strReceived.rfind(">N");
    ASSERT_NE(nOn, std::string::npos) << strReceived;

    // The one-second stint runs out: the race clock switches the power off.
    WaitUntil([&] { return Relay().GetState() == ePowerOff; });
    EXPECT_EQ(Relay().GetState(), ePowerOff);
    // The power-off was acknowledged with the same 4242 ticks, so it too falls at 4.242.
    EXPECT_EQ(Relay().GetPowerOffTime(), 4.242);
    WaitUntil([&] { return device.Received().rfind(">F") >= nOn; });
    strReceived = device.Received();
    const size_t nOff = strReceived.rfind(">F");
    ASSERT_NE(nOff, std::string::npos);
    EXPECT_GT(nOff, nOn) << strReceived;
    // The stint format has no EndOfStint of its own, so the result is 0.
    EXPECT_EQ(Engine().EndOfStint(), 0);
    EXPECT_EQ(Engine().GetStintState(), 2);
    EXPECT_EQ(m_prompt.Count(), 0u);  // every acknowledge came
}

// Lap processing asks the relays for the power state: a passing plings only
// while the power is not on for racing.
TEST_F(EngineStint, LapProcessingSeesThePowerState)
{
    // The program's lap services: the relays themselves.
    CPartsLapServices parts;
    // The program's own lap services replace the announcing fake, so plings depend on the relays'
    // real power state.
    CScopedService<CLapServicesSeam> partsInstalled(&parts);
    g_pSettings->PlingStatus.Set(0);
    CEngine& e = Engine();
    // The power-on is acknowledged at 10.0 and the pause's power-off at 20.0.
    m_device.acks = {10.0, 20.0};
    e.StartLanes();
    m_announcer.items.clear();
    e.m_lanes[0].dDetectionTime = 15.0;
    // A passing at 15.0 is inside the racing power, so it is a lap and makes no sound.
    e.ProcessLap(0);
    EXPECT_EQ(e.m_lanes[0].dStintLaps, 1.0);
    EXPECT_TRUE(m_announcer.items.empty());
    ASSERT_TRUE(e.PauseLanes());
    e.m_lanes[1].dDetectionTime = 21.0;
    // After the pause the power is off, so a passing at 21.0 plings.
    e.ProcessLap(1);
    EXPECT_EQ(m_announcer.items, std::vector<std::string>{"..\\Common\\Pling.wav"});
}

}  // namespace EngineStintTests
