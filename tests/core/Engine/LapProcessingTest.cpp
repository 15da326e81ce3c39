/*
 * Tests the engine's lap processing by feeding passings through a simulated lap-timer link on a
 * hand-stepped clock, then checking lane fields, announcer sounds, history events, lap-service
 * calls and race-format calls. Each test gets a fresh engine from the fixture, with recording
 * seams installed and a factory hook that builds recording race formats. Tests that use Pass must
 * call OpenLink first. Pass steps the clock, asks the simulator for a passing and polls the lanes
 * until the engine has stored that detection time. Other tests set lane fields directly and call
 * one engine method, or drive alarms through the watch. The last test swaps in the program's own
 * lap services to reach the real track-record store.
 */
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/RaceManagerAlarms.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "Platform/Files/IniFile.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/MainWindowSurface.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "ServiceWiring/PartsLapServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace LapProcessingTests {

namespace {
// Announcer sound paths; the recording announcer logs each played file, so expected sound lists
// are built from these.
const std::string PLING = "..\\Common\\Pling.wav";
const std::string PLUNG = "..\\Common\\Plung.wav";
const std::string PLINGPLUNG = "..\\Common\\PlingPlung.wav";

// An engine on a private data folder whose lap-timer link runs on the
// simulator, with a hand-stepped race clock and recording services.
class LapFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Traits and the call log are static on the recording format, so they are cleared here or
        // a previous test's settings and calls would leak in.
        CRecordingRaceManager::Traits() = {};
        CRecordingRaceManager::Calls().Clear();
        m_bed.MakeEngine();
        CWatch::GetInstance();
        // Pass and the alarm tests step this clock, so a missing clock would break every timed
        // test.
        ASSERT_NE(m_pTimer, nullptr);
        g_pSettings->COM_A.Set("(None)");
        Engine().SetRaceType(eRaceTypeFreePractice);
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    // Both accessors dereference the engine the bed created in SetUp; they are only valid between
    // SetUp and TearDown.
    CEngine& Engine() { return *m_pEngine; }
    CEngine::structLane& Lane(int n) { return Engine().m_lanes[n]; }
    // Needed before any Pass: the simulator exists only once the link has asked the transport hook
    // for it.
    void OpenLink()
    {
        Engine().OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        // The link asks the simulator for high resolution after the boot line.
        WaitUntil([&] { return m_pSimulator->GetMultiplier() == 10; });
        // WaitUntil only reports success, so this makes a multiplier that never reached 10 a fatal
        // failure.
        ASSERT_EQ(m_pSimulator->GetMultiplier(), 10);
    }
    // Runs the clock nMs on, lets the simulator report a passing on the
    // channel (0-7 lanes, 8 the track-call switch: bPower gives its kind) and
    // polls the lanes until the engine has taken it.
    void Pass(int nChannel, uint32_t nMs, bool bPower = false)
    {
        // The clock moves first, so the passing's detection time is the watch time read next,
        // converted from ms to seconds.
        m_pTimer->Step(nMs);
        const double dExpected = CWatch::GetInstance()->GetTime() / 1000.0;
        // The track-call channel takes a power state instead of a lane passing; bPower picks which
        // one.
        if (nChannel == CEngine::eTrackCallChannel) CChronzet::GetInstance()->SimulatePower(bPower);
        else CChronzet::GetInstance()->SimulateLaneNow(nChannel);
        // Polls the lanes with a 1 ms sleep between tries, up to the 5000 given as the limit,
        // until the lane holds exactly this case's detection time.
        const bool bTaken = WaitUntil(
            [&] {
                Engine().PollLanes();
                // The tolerance covers rounding in the ms-to-seconds division on both sides.
                return std::fabs(Lane(nChannel).dDetectionTime - dExpected) < 1e-9;
            },
            5000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        if (bTaken) return;
        // A failure stops the test, since later checks would read a passing that never arrived.
        FAIL() << "no passing on channel " << nChannel << " at " << dExpected;
    }
    // Call after setup and before the steps being checked, so logs hold only what those steps
    // caused.
    void ClearLogs()
    {
        m_services.log.Clear();
        m_services.laps.clear();
        m_announcer.log.Clear();
        m_history.log.Clear();
        CRecordingRaceManager::Calls().Clear();
    }

    // Any race format the engine creates while this hook is installed is a recording one, so
    // format calls land in its static call log; the type number is ignored.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRecordingRaceManager(); }};
    // The link's simulator, kept in m_pSimulator; it outlives the engine.
    CScopedHook<CChronzetTransportFactoryHook> m_simulatorTransport{
        [this](const std::string&) -> std::shared_ptr<CHardwareAccess> {
            // Kept in a shared pointer held by the fixture so tests can read its multiplier and
            // the object stays alive after the engine goes.
            auto p = std::make_shared<CChronzetSimulator>();
            m_pSimulator = p;
            return p;
        }};
    CEngineTestBed m_bed{true};
    CTempDir& m_data = m_bed.m_data;
    CRecordingPrompt& m_prompt = m_bed.m_prompt;
    // References to the bed's pointers, not copies, so they see the clock and engine that
    // MakeEngine sets later in SetUp.
    CManualMillisecondTimer*& m_pTimer = m_bed.m_pClock;
    CRecordingLapServices m_services;
    // Installs the recording lap services as the engine's lap-service seam while the fixture
    // lives; later members do the same for announcer and history.
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_services};
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    std::shared_ptr<CChronzetSimulator> m_pSimulator;
};

using Lines = std::vector<std::string>;
}  // namespace

TEST(LapRecord, NoTimeIsTheSinglePrecisionValueWidened)
{
    // Compared exactly: NO_TIME is the widened value given here, not a decimal literal, and
    // TIME_PRESENT_BELOW sits one below it; NO_TIME itself counts as no time.
    EXPECT_EQ(NO_TIME, 99.9990005493164);
    EXPECT_EQ(TIME_PRESENT_BELOW, 98.9990005493164);
    EXPECT_FALSE(IsTimePresent(NO_TIME));
}

TEST_F(LapFixture, PassingsThroughTheSimulator)
{
    // One row per scenario; a std::nullopt expectation skips that check, while an empty Lines
    // demands an empty log.
    struct Case {
        const char* name;
        std::function<void(CEngine&, CRecordingLapServices&)> setup;
        std::vector<uint32_t> gaps;  // ms of clock before each passing on lane 1
        // Runs just before the last passing, to change lane state that only that lap should see.
        std::function<void(CEngine&)> beforeLast;
        double dStintLaps, dLastLap, dBestLap, dSecondBestLap;
        // One bit per lane; lane index 0 is bit 1.
        int nInvalidMask;
        std::optional<Lines> sounds, events, services, historyLaps;
    };
    const double N = NO_TIME;
    const std::vector<Case> cases = {
        {"the first passing counts one lap, is never invalid and never a best lap", nullptr, {300}, nullptr,
         1, 0.3, N, N, 0, Lines{PLING}, Lines{}, Lines{}, Lines{"||0|0|1|1|0|0.3000|0|0|0|0.300"}},
        {"1.2 s under a minimum of 1.5 s is invalid: plung, history event, no lap",
         [](CEngine&, CRecordingLapServices&) { g_pSettings->AutomaticTrackCall.Set(false); }, {5000, 1200}, nullptr,
         1, 1.2, N, N, 1, Lines{PLING, PLUNG}, Lines{"Invalid time Lane=1 LapTime=1.2000 MinTime=1.5000 @6.200"},
         Lines{}, std::nullopt},
        {"the next lap is measured from the last valid passing and clears the mark",
         [](CEngine&, CRecordingLapServices&) { g_pSettings->AutomaticTrackCall.Set(false); }, {5000, 1200, 1800},
         nullptr, 2, 3.0, 3.0, N, 0, std::nullopt, std::nullopt, Lines{}, std::nullopt},
        {"with AutomaticTrackCall an invalid lap calls a track call and says InvalidTime", nullptr, {5000, 1200},
         nullptr, 1, 1.2, N, N, 1, Lines{PLING, "InvalidTime.wav"}, std::nullopt, Lines{"TrackCallStart 2"},
         std::nullopt},
        {"qualification counts short laps", [](CEngine& e, CRecordingLapServices&) { e.SetRaceType(eRaceTypeQualifying); },
         {5000, 1200}, nullptr, 2, 1.2, 1.2, N, 0, std::nullopt, Lines{}, Lines{}, std::nullopt},
        {"Q1-Q2-Q3 counts short laps", [](CEngine& e, CRecordingLapServices&) { e.SetRaceType(eRaceTypeQ1Q2Q3); },
         {5000, 1200}, nullptr, 2, 1.2, 1.2, N, 0, std::nullopt, Lines{}, Lines{}, std::nullopt},
        {"best and second best; a new best plings once more with PlingStatus 1", nullptr, {1000, 3000, 2500, 2800},
         nullptr, 4, 2.8, 2.5, 2.8, 0, Lines{PLING, PLING, PLING, PLING, PLING, PLING}, std::nullopt, std::nullopt,
         std::nullopt},
        {"PlingStatus 2: pling-plung for a faster lap, pling otherwise",
         [](CEngine&, CRecordingLapServices&) { g_pSettings->PlingStatus.Set(2); }, {1000, 3000, 2500, 2800}, nullptr,
         4, 2.8, 2.5, 2.8, 0, Lines{PLING, PLINGPLUNG, PLINGPLUNG, PLING}, std::nullopt, std::nullopt, std::nullopt},
        {"PlingStatus 0 still plings with the power off",
         [](CEngine&, CRecordingLapServices&) { g_pSettings->PlingStatus.Set(0); }, {1000}, nullptr, 1, 1.0, N, N, 0,
         Lines{PLING}, std::nullopt, std::nullopt, std::nullopt},
        {"no pling under racing power",
         [](CEngine&, CRecordingLapServices& s) { g_pSettings->PlingStatus.Set(0); s.nPowerState = 1; }, {1000},
         nullptr, 1, 1.0, N, N, 0, Lines{}, std::nullopt, std::nullopt, std::nullopt},
        {"no pling in time-seller mode",
         [](CEngine& e, CRecordingLapServices&) { e.SetRaceType(eRaceTypeTimeSeller); }, {1000}, nullptr, 1, 1.0, N,
         N, 0, Lines{}, std::nullopt, std::nullopt, std::nullopt},
        {"a roll credit raises the minimum once under racing power",
         [](CEngine&, CRecordingLapServices& s) {
             // A power state of 1 is the racing-power state, as the pling case above shows by
             // falling silent with it.
             s.nPowerState = 1;
             g_pSettings->AutomaticTrackCall.Set(false);
         },
         {1000, 3000, 2000}, [](CEngine& e) { e.m_lanes[0].dRollCredit = 1.0; }, 2, 2.0, 3.0, N, 1, Lines{PLING, PLUNG},
         std::nullopt, Lines{}, std::nullopt},
        {"lap times above 2 s are spoken for a lane in AnnounceLapTimesMask",
         [](CEngine&, CRecordingLapServices&) { g_pSettings->AnnounceLapTimesMask.Set(1); }, {1000, 2500, 1900},
         nullptr, 3, 1.9, 1.9, 2.5, 0, std::nullopt, std::nullopt, Lines{"Number 2.50 2"}, std::nullopt},
        {"a heat race writes heat, stint, distance, round and race number with the lap",
         [](CEngine& e, CRecordingLapServices&) {
             // Heat-race lap lines carry the entry's driver and comment, so the lane is tied to
             // entry 3.
             CRecordingRaceManager::Traits().bHeatRace = true;
             CEntryList* pEntries = CEntryList::GetInstance();
             pEntries->SetCount(5, true);
             pEntries->SetDriver(3, "Driver3");
             pEntries->SetComment(3, "Comment3");
             e.m_lanes[0].nEntry = 3;
             g_pSettings->Heat.Set(2);
             g_pSettings->RaceNumber.Set(7);
         },
         {300, 2000}, nullptr, 2, 2.0, 2.0, N, 0, std::nullopt, std::nullopt, Lines{},
         Lines{"Driver3|Comment3|2|1|1|1|1|0.3000|0|1|7|0.300", "Driver3|Comment3|2|1|1|2|2|2.0000|1|1|7|2.300"}},
        {"a track record at place 1 is announced and inserted",
         [](CEngine&, CRecordingLapServices& s) {
             CRecordingRaceManager::Traits().bCountsRecords = true;
             // A 2.5 lap beats place 1's 2.6, so it is inserted at place index 0 and, with all
             // three places filled, announced.
             s.records = {{{0, 0}, 2.6}, {{0, 1}, 2.7}, {{0, 2}, 2.8}};
         },
         {1000, 2500}, nullptr, 2, 2.5, 2.5, N, 0, Lines{PLING, PLING, PLING, "TrackRecord.wav"}, std::nullopt,
         Lines{"AnnounceLane 0", "InsertRecord 0 0 2.500 ''"}, std::nullopt},
        {"a lap between places 2 and 3 goes in at place 3, not announced",
         [](CEngine&, CRecordingLapServices& s) {
             g_pSettings->RecordsDuringPractise.Set(true);
             // 2.7 lies between 2.5 and 3.0, so it goes in at index 2 with no announcement.
             s.records = {{{0, 0}, 2.0}, {{0, 1}, 2.5}, {{0, 2}, 3.0}};
         },
         {1000, 2700}, nullptr, 2, 2.7, 2.7, N, 0, std::nullopt, std::nullopt, Lines{"InsertRecord 0 2 2.700 ''"},
         std::nullopt},
        {"no announcement while a record place is still empty",
         [](CEngine&, CRecordingLapServices& s) {
             g_pSettings->RecordsDuringPractise.Set(true);
             // 2.5 still takes place 1, but places 2 and 3 are empty, so no track-record sound
             // plays.
             s.records = {{{0, 0}, 2.6}};
         },
         {1000, 2500}, nullptr, 2, 2.5, 2.5, N, 0, Lines{PLING, PLING, PLING}, std::nullopt,
         Lines{"InsertRecord 0 0 2.500 ''"}, std::nullopt},
    };
    // Opened once; the clock keeps running across cases, so each case measures from its own start
    // time.
    OpenLink();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh lane and settings for each case.
        Engine().ResetLaneRecords();
        Engine().SetRaceType(eRaceTypeFreePractice);
        // Chained assignment zeroes all three engine-wide marks.
        Engine().nInvalidLapMask = Engine().nNewTrackRecordMask = Engine().bRecordThisHeat = 0;
        CRecordingRaceManager::Traits() = {};
        m_services.nPowerState = 0;
        m_services.records.clear();
        g_pSettings->AutomaticTrackCall.Set(true);
        g_pSettings->PlingStatus.Set(1);
        g_pSettings->AnnounceLapTimesMask.Set(0);
        g_pSettings->RecordsDuringPractise.Set(false);
        g_pSettings->Heat.Set(1);
        g_pSettings->RaceNumber.Set(1);
        // Lane index 0 is the lane called Lane=1 in history events.
        Lane(0).bCounting = 1;
        // Lap times count from this case's start.
        const double dStart = CWatch::GetInstance()->GetTime() / 1000.0;
        // With the previous detection at the case start, the first gap is the first lap: 300 ms
        // gives the 0.3 of the first case.
        Lane(0).dPreviousDetection = dStart;
        // Runs after the resets so it overrides them, and before ClearLogs so its own calls are
        // not logged.
        if (c.setup) c.setup(Engine(), m_services);
        ClearLogs();
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            // Only before the final passing, so earlier laps are unaffected.
            if (i + 1 == c.gaps.size() && c.beforeLast) c.beforeLast(Engine());
            Pass(0, c.gaps[i]);
        }
        const CEngine::structLane& r = Lane(0);
        EXPECT_EQ(r.dStintLaps, c.dStintLaps);
        EXPECT_NEAR(r.dLastLap, c.dLastLap, 1e-9);
        EXPECT_NEAR(r.dBestLap, c.dBestLap, 1e-9);
        EXPECT_NEAR(r.dSecondBestLap, c.dSecondBestLap, 1e-9);
        EXPECT_EQ(Engine().nInvalidLapMask, c.nInvalidMask);
        // Every case makes at least one passing, which starts timing.
        EXPECT_EQ(r.bTimingStarted, 1);
        if (c.sounds) {
            EXPECT_EQ(m_announcer.log.Lines(), *c.sounds);
        }
        if (c.events) {
            // Events carry the device time of this case's clock.
            Lines events = m_history.log.Lines();
            Lines expected;
            for (std::string s : *c.events) {
                const size_t nAt = s.rfind('@');
                // Example: with dStart 12.500, "@6.200" becomes "@18.700", matching the device
                // time of the second passing (5.0 s + 1.2 s).
                s = s.substr(0, nAt + 1) + CUtil::FormatC("%.3f", dStart + std::stod(s.substr(nAt + 1)));
                expected.push_back(s);
            }
            EXPECT_EQ(events, expected);
        }
        if (c.services) {
            EXPECT_EQ(m_services.log.Lines(), *c.services);
        }
        if (c.historyLaps) {
            Lines expected;
            // History lap lines end in a relative time after their last '|', converted the same
            // way; "0.300" becomes dStart + 0.3.
            for (std::string s : *c.historyLaps) {
                const size_t nAt = s.rfind('|');
                expected.push_back(s.substr(0, nAt + 1) + CUtil::FormatC("%.3f", dStart + std::stod(s.substr(nAt + 1))));
            }
            EXPECT_EQ(m_services.laps, expected);
        }
    }
}

TEST_F(LapFixture, ReferenceLapNeedsNineLaps)
{
    OpenLink();
    Lane(0).bCounting = 1;
    // The first passing starts timing and counts one stint lap, so eight more laps make nine.
    Pass(0, 1000);
    for (uint32_t nMs : {3100u, 3900u, 3300u, 3700u, 3500u, 3200u, 3800u, 3400u}) Pass(0, nMs);
    EXPECT_EQ(Lane(0).dStintLaps, 9);
    EXPECT_EQ(Lane(0).dReferenceLap, NO_TIME);  // eight laps
    // Index 0 holds the newest lap and index 8 is still empty after eight laps.
    EXPECT_NEAR(Lane(0).dRecentLaps[0], 3.4, 1e-9);
    EXPECT_EQ(Lane(0).dRecentLaps[8], NO_TIME);
    Pass(0, 3600);
    // Without 3.1, 3.2 and 3.3: the mean of 3.4, 3.5 and 3.6.
    EXPECT_NEAR(Lane(0).dReferenceLap, 3.5, 1e-9);
    // With a reference lap set, the expected lap time is that reference.
    EXPECT_NEAR(Engine().GetExpectedLapTime(0), 3.5, 1e-9);
    Pass(0, 9000);  // the oldest (3.1) drops out
    // Both results match the mean of the middle three of the last nine laps when sorted: 3.2…3.9
    // and 9.0 give 3.5, 3.6 and 3.7.
    EXPECT_NEAR(Lane(0).dReferenceLap, (3.5 + 3.6 + 3.7) / 3, 1e-9);
}

TEST_F(LapFixture, BestLapMargin)
{
    struct Case {
        const char* name;
        double dLap, dBest, dSecond;
        double dNewBest, dNewSecond;
        unsigned char bNewBest;
    };
    // Example margin: 3.0 - 2.99994 = 0.00006 exceeds 0.00005, so the old best moves to second;
    // 2.99996 is only 0.00004 faster.
    const std::vector<Case> cases = {
        {"faster by more than 0.00005: a new best", 2.99994, 3.0, 3.2, 2.99994, 3.0, 1},
        {"within 0.00005 of the best: the second best only", 2.99996, 3.0, 3.2, 3.0, 2.99996, 0},
        {"equal to best and second best: nothing changes", 3.0, 3.0, 3.0, 3.0, 3.0, 0},
        {"between best and second best: the second best", 3.1, 3.0, 3.2, 3.0, 3.1, 0},
        {"slower than both: nothing changes", 3.3, 3.0, 3.2, 3.0, 3.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ProcessLap is called without the link; the lap time is dDetectionTime minus
        // dPreviousDetection, so dLap is applied exactly.
        CEngine::structLane& r = Lane(2);
        r.bCounting = 1;
        r.bTimingStarted = 1;
        r.bNewBest = 0;
        r.dStintLaps = 5;
        r.dPreviousDetection = 10.0;
        r.dDetectionTime = 10.0 + c.dLap;
        r.dBestLap = c.dBest;
        r.dSecondBestLap = c.dSecond;
        // Every row returns 1 and adds one stint lap; only the best and second-best handling
        // differs.
        EXPECT_EQ(Engine().ProcessLap(2), 1);
        EXPECT_NEAR(r.dBestLap, c.dNewBest, 1e-12);
        EXPECT_NEAR(r.dSecondBestLap, c.dNewSecond, 1e-12);
        EXPECT_EQ(r.bNewBest, c.bNewBest);
        EXPECT_EQ(r.dStintLaps, 6);
    }
}

TEST_F(LapFixture, Positions)
{
    struct Case {
        const char* name;
        bool bLive;
        double dLatest;
        std::vector<double> distances;
        std::vector<int> finish;
        std::vector<double> lastPassings;
        std::vector<int> expected;
    };
    // Example: distances 3, 5, 5, 0.5 rank lane 2 first, lane 3 second on the tie, lane 1 third,
    // and lane 4 under one lap gets 0.
    const std::vector<Case> cases = {
        {"by distance, the lower lane first on a tie, below one lap no position", false, 0, {3, 5, 5, 0.5},
         {0, 0, 0, 0}, {}, {3, 1, 2, 0}},
        {"finished lanes keep their place, the others follow", false, 0, {3, 5, 9, 2}, {0, 0, 1, 0}, {},
         {3, 2, 1, 4}},
        {"a place above 8 leaves one position fewer", false, 0, {3, 5, 9, 2}, {0, 0, 12, 0}, {}, {2, 1, 12, 3}},
        {"live: among equal laps the car that crossed earlier ranks first", true, 21.0, {5, 5, 4, 0},
         {0, 0, 0, 0}, {20.0, 19.0, 20.5, 0}, {2, 1, 3, 0}},
        {"live without a latest passing: equal laps stay in lane order", true, 0.0, {5, 5, 4, 0}, {0, 0, 0, 0},
         {20.0, 19.0, 20.5, 0}, {1, 2, 3, 0}},
    };
    g_pSettings->NumberOfLanes.Set(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) {
            CEngine::structLane& r = Lane(i);
            // Distance and heat laps are set equal so either ranking source gives the same order.
            r.dDistance = r.dHeatLaps = c.distances[i];
            r.dCarriedDistance = 0;
            r.nFinishPlace = c.finish[i];
            // An impossible position, so a lane the update skips shows up as -7.
            r.nPosition = -7;
            // A lane is marked seen only when the row gives it a passing time above zero.
            r.bLapSeen = c.lastPassings.empty() ? 0 : (c.lastPassings[i] > 0 ? 1 : 0);
            r.dLastPassing = c.lastPassings.empty() ? 0 : c.lastPassings[i];
        }
        // The live ranking reads this; 0 stands for no latest passing, which makes it fall back to
        // lane order.
        Engine().m_dLatestPassingTime = c.dLatest;
        if (c.bLive) Engine().UpdateLivePositions();
        else Engine().UpdateLanePositions();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Lane(i).nPosition, c.expected[i]) << "lane " << i + 1;
    }
}

TEST_F(LapFixture, LiveRankingOnEveryLapOfAFormatWithLivePositions)
{
    OpenLink();
    CRecordingRaceManager::Traits().bLivePositions = true;
    g_pSettings->NumberOfLanes.Set(2);
    Lane(0).bCounting = Lane(1).bCounting = 1;
    // Clock times: lane 1 passes at 1.0, lane 2 at 1.1 and 4.1, so lane 2 has two stint laps
    // against one.
    Pass(0, 1000);
    Pass(1, 100);
    Pass(1, 3000);  // lane 2: two laps
    EXPECT_EQ(Lane(1).nPosition, 1);
    EXPECT_EQ(Lane(0).nPosition, 2);
    // Lane 1 reaches two laps at 4.6, later than lane 2's 4.1, so lane 2 stays first.
    Pass(0, 500);   // lane 1 two laps too, crossed later
    // Each processed passing stores its detection time as the engine's latest passing.
    EXPECT_DOUBLE_EQ(Engine().m_dLatestPassingTime, Lane(0).dDetectionTime);
    EXPECT_EQ(Lane(1).nPosition, 1);
    EXPECT_EQ(Lane(0).nPosition, 2);
}

TEST_F(LapFixture, LapTargetAndFinishingPlaces)
{
    OpenLink();
    CRecordingRaceManager::Traits().bHeatRace = true;
    g_pSettings->RaceDurationStyle.Set(3);
    g_pSettings->StintTime.Set(3);
    g_pSettings->NumberOfLanes.Set(2);
    for (int i = 0; i < 2; ++i) {
        Lane(i).bCounting = 1;
        // Race times are measured from this start, so the finishing lane's stint time is its clock
        // time of 7.0.
        Lane(i).dStintRaceTime = 0;  // the stint started at device time 0
    }
    Lane(0).nTimeRaced = 3;  // a full set of stints: 3 laps x 2 lanes - 3
    Pass(0, 1000);
    Pass(1, 100);
    Pass(0, 2900);
    Pass(1, 100);
    ClearLogs();
    // Lane 2 passed at 1.1, 4.1 and 7.0; the first passing counts, so this is its third lap and it
    // finishes.
    Pass(1, 2900);  // lane 2 reaches three laps at 7.0
    EXPECT_EQ(Lane(1).nFinishPlace, 1);
    EXPECT_EQ(Lane(1).bLapTargetReached, 1);
    EXPECT_EQ(Lane(1).bCounting, 0);
    EXPECT_DOUBLE_EQ(Lane(1).dStintRaceTime, 7.0);
    EXPECT_DOUBLE_EQ(Lane(1).dTotalRaceTime, 7.0);
    EXPECT_DOUBLE_EQ(Lane(1).dPoints, 2.0);
    EXPECT_EQ(Lane(1).dStintLaps, 3);
    // A finishing lane is switched off through the lap services.
    EXPECT_EQ(m_services.log.Lines(), Lines{"LaneOff 1"});
    Pass(0, 500);  // lane 1 at 7.5
    EXPECT_EQ(Lane(1).nFinishPlace, 1);
    EXPECT_EQ(Lane(0).nFinishPlace, 2);
    EXPECT_DOUBLE_EQ(Lane(1).dPoints, 2.0);
    EXPECT_DOUBLE_EQ(Lane(0).dPoints, 1.0099999904632568);
    EXPECT_DOUBLE_EQ(Lane(0).dStintPoints, 1.0099999904632568);
    // A lane that no longer counts gains no laps.
    Pass(1, 500);  // lane 2 no longer counts
    EXPECT_EQ(Lane(1).dStintLaps, 3);
    Engine().UpdateLanePositions();
    // Finishing places decide the positions: lane 2 finished first.
    EXPECT_EQ(Lane(1).nPosition, 1);
    EXPECT_EQ(Lane(0).nPosition, 2);
}

TEST_F(LapFixture, ManualLapChange)
{
    struct Case {
        const char* name;
        bool bChallenge;
        int nLaps;
        double dStint, dHeat, dDistance;
    };
    // Example: 5.37 stint laps with -1 drops the .37 in sections and becomes 4; heat laps 10.37
    // become 9, and distance is heat laps plus the carried 2, giving 11.
    const std::vector<Case> cases = {
        {"-1 cuts the sections first", false, -1, 4, 9, 11},
        {"+1 cuts the sections first", false, 1, 6, 11, 13},
        {"in challenge mode the sections stay", true, -1, 4.37, 9.37, 11.37},
    };
    g_pSettings->TrackSections.Set(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->ChallengeMode.Set(c.bChallenge);
        CEngine::structLane& r = Lane(3);
        r.dStintLaps = 5.37;
        r.dHeatLaps = 10.37;
        r.dCarriedDistance = 2;
        // The second argument is the lap change; 0 clears the lane, as the block below checks.
        Engine().UpdateLaneDistance(3, c.nLaps);
        EXPECT_NEAR(r.dStintLaps, c.dStint, 1e-9);
        EXPECT_NEAR(r.dHeatLaps, c.dHeat, 1e-9);
        EXPECT_NEAR(r.dDistance, c.dDistance, 1e-9);
    }
    // 0 clears the lane and its entry's best time and lane.
    CEngine::structLane& r = Lane(3);
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(5, true);
    pEntries->SetBestTime(4, "2.500");
    pEntries->SetBestLane(4, "3");
    r.nEntry = 4;
    r.dBestLap = 2.5;
    r.nFinishPlace = 2;
    r.dPoints = 3;
    r.dRecentLaps[4] = 3.0;
    // Clearing also wipes the lane's recent laps, finish, points and its entry's best time and
    // lane.
    Engine().UpdateLaneDistance(3, 0);
    EXPECT_EQ(r.dStintLaps, 0);
    EXPECT_EQ(r.dDistance, 0);
    // The literal NO_TIME value, matching the first test.
    EXPECT_EQ(r.dBestLap, 99.9990005493164);
    EXPECT_EQ(r.dRecentLaps[4], NO_TIME);
    EXPECT_EQ(r.nFinishPlace, 0);
    EXPECT_EQ(r.dPoints, 0);
    EXPECT_EQ(pEntries->GetBestTime(4), "");
    EXPECT_EQ(pEntries->GetBestLane(4), "");
}

TEST_F(LapFixture, ExpectedLapTimeAndDistanceAtPowerOff)
{
    struct Case {
        const char* name;
        double dReference, dBest, dMinLap;
        long nSections;
        double dStintLaps;
        int nPreviousStamp;
        int64_t nPowerOffMs;
        double dExpected, dSections;
    };
    const double N = NO_TIME;
    // Sections example: power off at 3000 ms with the last passing at 1000 gives 2.0 s, half of a
    // 4.0 s lap, so 0.5 of the track; 2.2 s over 2.5 s is 0.88, cut to 0.8 with 10 sections.
    const std::vector<Case> cases = {
        {"the reference lap", 4.0, 3.0, 1.5, 10, 2, 1000, 3000, 4.0, 0.5},
        {"best lap x 1.1 without a reference", N, 4.0, 1.5, 10, 2, 1000, 3200, 4.4, 0.5},
        {"a best lap of 0.5 or less is not used", N, 0.5, 2.0, 10, 2, 1000, 3200, 2.5, 0.8},
        {"at least one second", N, N, 0.5, 100, 2, 1000, 1500, 1.0, 0.5},
        {"at most the last section", 4.0, N, 1.5, 100, 2, 1000, 60000, 4.0, 0.99},
        {"no elapsed time before the last passing", 4.0, N, 1.5, 10, 2, 5000, 3000, 4.0, 0},
        {"nothing before the first lap", 4.0, N, 1.5, 10, 0.5, 1000, 3000, 4.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEngine::structLane& r = Lane(5);
        r.dReferenceLap = c.dReference;
        r.dBestLap = c.dBest;
        g_pSettings->MinLapTime.Set(c.dMinLap);
        g_pSettings->TrackSections.Set(c.nSections);
        r.dStintLaps = c.dStintLaps;
        // Both stamps are in ms; a last passing after the power-off gives no elapsed time.
        r.nPreviousStamp = c.nPreviousStamp;
        m_services.nPowerOffMs = c.nPowerOffMs;
        EXPECT_NEAR(Engine().GetExpectedLapTime(5), c.dExpected, 1e-9);
        // With 100 sections the estimate stops at 0.99, the start of the last section, however
        // long the power has been off.
        EXPECT_NEAR(Engine().EstimateSectionsAtPowerOff(5), c.dSections, 1e-9);
    }
}

TEST_F(LapFixture, TrackCallSwitch)
{
    OpenLink();
    // Mode 0: 'A' (power off) starts a track call, 'D' ends it.
    g_pSettings->RemoteTrackCallMode.Set(0);
    // Each call steps the clock 1000 ms before the switch reports its state.
    Pass(CEngine::eTrackCallChannel, 1000, false);
    Pass(CEngine::eTrackCallChannel, 1000, true);
    EXPECT_EQ(m_services.log.Lines(), (Lines{"TrackCallStart 0", "TrackCallEnd 0"}));
    // Mode 2: a push button toggles.
    ClearLogs();
    g_pSettings->RemoteTrackCallMode.Set(2);
    Pass(CEngine::eTrackCallChannel, 1000, false);
    // In mode 2 each press with power off flips between start and end.
    Pass(CEngine::eTrackCallChannel, 1000, false);
    EXPECT_EQ(m_services.log.Lines(), (Lines{"TrackCallStart 0", "TrackCallEnd 0"}));
}

TEST_F(LapFixture, PressOfThePushButtonInTheFirstHalfSecondIsIgnored)
{
    OpenLink();
    g_pSettings->RemoteTrackCallMode.Set(2);
    // The press comes after only 400 ms of clock, and nothing reaches the lap services.
    Pass(CEngine::eTrackCallChannel, 400, false);
    EXPECT_TRUE(m_services.log.Lines().empty());
}

TEST_F(LapFixture, FindLaneForCar)
{
    g_pSettings->NumberOfLanes.Set(4);
    Lane(2).nCarId = 6;
    // Lane index 5 has the car but only four lanes are in use, so the search misses it.
    Lane(5).nCarId = 7;  // beyond the lanes in use
    EXPECT_EQ(Engine().FindLaneForCar(6), 2);
    EXPECT_TRUE(m_announcer.log.Lines().empty());
    EXPECT_EQ(Engine().FindLaneForCar(7), -1);
    // A car with no lane in use plays the plung sound; a found car plays nothing.
    EXPECT_EQ(m_announcer.log.Lines(), Lines{PLUNG});
}

TEST_F(LapFixture, CancelBestTime)
{
    Lane(1).dBestLap = 2.5;
    Lane(1).dSecondBestLap = 2.7;
    Engine().CancelBestTime(1);
    // The second best is promoted, its slot becomes empty and the lane is marked as having a new
    // best.
    EXPECT_EQ(Lane(1).dBestLap, 2.7);
    EXPECT_EQ(Lane(1).dSecondBestLap, NO_TIME);
    EXPECT_EQ(Lane(1).bNewBest, 1);
    Engine().CancelBestTime(8);  // ignored
    Engine().CancelBestTime(-1);
    // Out-of-range lanes leave every lane untouched, including the array's index 8.
    EXPECT_EQ(Lane(8).bNewBest, 0);
}

TEST_F(LapFixture, RaceFormatSeesEveryCountedLap)
{
    OpenLink();
    g_pSettings->AutomaticTrackCall.Set(false);
    Lane(0).bCounting = Lane(4).bCounting = 1;
    // Only valid counted laps reach the format: the first passing, the 1.0 s invalid lap and
    // passings while not counting give no OnLap.
    Pass(0, 1000);   // first passing: no lap yet
    Pass(4, 100);
    Pass(0, 3000);   // a lap
    Pass(0, 1000);   // invalid
    Pass(4, 3000);   // a lap
    Lane(4).bCounting = 0;
    Pass(4, 3000);   // not counting
    EXPECT_EQ(CRecordingRaceManager::Calls().Lines(), (Lines{"OnLap 0", "OnLap 4"}));
}

TEST_F(LapFixture, RaceFormatSeesTheStintAroundItsLaps)
{
    OpenLink();
    g_pSettings->AutomaticTrackCall.Set(false);
    Engine().StartOfStint();
    Lane(2).bCounting = 1;
    Pass(2, 1000);
    Pass(2, 3000);
    // The format's calls wrap the lap in stint start and end.
    EXPECT_EQ(Engine().EndOfStint(), 0);
    EXPECT_EQ(CRecordingRaceManager::Calls().Lines(), (Lines{"StartOfStint", "OnLap 2", "EndOfStint"}));
}

TEST_F(LapFixture, ClockAlarmsReachTheCurrentFormat)
{
    CWatch* pWatch = CWatch::GetInstance();
    // The watch must run before lane and pre-end alarms can fire.
    pWatch->Start(60, false, 4, false);
    Lane(2).bStopAndGo = Lane(5).bStopAndGo = 1;
    // Lane alarms are indexed from 8 upward, so 8 + 2 belongs to lane index 2.
    pWatch->SetLaneAlarm(8 + 2, 100);
    pWatch->SetLaneAlarm(8 + 5, 100);
    pWatch->SetPreEndAlarm(59);
    m_pTimer->Step(500);
    // Each step's alarms are handled before the clock moves again, keeping the call order fixed.
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    m_pTimer->Step(700);
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    // One call for both lanes; the base releases them and plays the beeps once.
    EXPECT_EQ(CRecordingRaceManager::Calls().Lines(), (Lines{"OnStopAndGoExpired 0x24", "OnPreEndAlarm"}));
    EXPECT_EQ(m_announcer.log.Lines(), (Lines{"..\\Common\\StartBeep.wav", "..\\Common\\StartBeepGo.wav"}));
    EXPECT_EQ(m_services.log.Lines(), (Lines{"WaitIdle", "LaneOn 2 0", "LaneOn 5 0"}));
    EXPECT_EQ(Lane(2).bStopAndGo, 0);
    // Released lanes count again; lane index 3 was never in stop-and-go and stays off.
    EXPECT_EQ(Lane(5).bCounting, 1);
    EXPECT_EQ(Lane(3).bCounting, 0);
}

namespace {
// A format whose pre-end alarm waits until the test lets it go.
class CBlockingFormat : public CRaceManagerBase
{
public:
    // Function-local atomics shared between the alarm thread that runs the format and the test
    // thread.
    static std::atomic<bool>& Entered() { static std::atomic<bool> b{false}; return b; }
    static std::atomic<bool>& Release() { static std::atomic<bool> b{false}; return b; }
    static std::atomic<bool>& Destroyed() { static std::atomic<bool> b{false}; return b; }
    ~CBlockingFormat() override { Destroyed() = true; }
    void OnPreEndAlarm() override
    {
        // Signals the test that the alarm thread is inside the call, then spins until the test
        // sets Release.
        Entered() = true;
        while (!Release()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
}  // namespace

TEST_F(LapFixture, FormatReplacedDuringAnAlarmLivesUntilTheCallReturns)
{
    // Installed for this test only; heat races get the blocking format, any other type a recording
    // one.
    CScopedHook<CRaceFormatFactoryHook> blockingFormat([](int nType) -> CRaceManagerBase* {
        if (nType == eRaceTypeHeatRace) return new CBlockingFormat();
        return new CRecordingRaceManager();
    });
    Engine().SetRaceType(eRaceTypeHeatRace);
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(60, false, 4, false);
    pWatch->SetPreEndAlarm(59);
    m_pTimer->Step(1100);
    // The pre-end alarm runs on another thread, so the test waits until the format is inside it.
    WaitUntil([] { return CBlockingFormat::Entered().load(); });
    ASSERT_TRUE(CBlockingFormat::Entered());
    // Replacing the format while its alarm call is still running must not destroy it yet.
    Engine().SetRaceType(eRaceTypeFreePractice);  // the GUI thread replaces the format
    EXPECT_FALSE(CBlockingFormat::Destroyed());
    CBlockingFormat::Release() = true;
    ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
    // Once the call returns and alarms are handled, the replaced format is destroyed.
    EXPECT_TRUE(CBlockingFormat::Destroyed());
}

TEST_F(LapFixture, TrackRecordsThroughTheEnginesOwnStore)
{
    // The program's lap services: record times, insertions and reloads all
    // reach the store the engine loaded at its start.
    CPartsLapServices parts;
    // Replaces the recording lap services for this test, so laps reach the store the engine
    // loaded.
    CScopedService<CLapServicesSeam> partsInstalled(&parts);
    ASSERT_NE(CTrackRecord::PeekInstance(), nullptr);
    ITrackRecordStore& records = TrackRecordStore();
    ASSERT_EQ(&records, CTrackRecord::PeekInstance());
    auto places = [&records] {
        return Lines{records.GetTimeText(0, 0), records.GetTimeText(0, 1), records.GetTimeText(0, 2)};
    };
    OpenLink();
    g_pSettings->RecordsDuringPractise.Set(true);
    g_pSettings->AutomaticTrackCall.Set(false);
    Lane(0).bCounting = 1;
    Pass(0, 1000);  // the first passing starts the timing
    // Empty record places read as "999".
    EXPECT_EQ(places(), (Lines{"999", "999", "999"}));

    Pass(0, 2513);
    EXPECT_EQ(places(), (Lines{"2.513", "999", "999"}));
    // The stored time goes through single precision, so it equals 2.513f widened rather than
    // 2.513.
    EXPECT_EQ(records.GetTime(0, 0), static_cast<double>(2.513f)) << "reloaded: single precision";
    EXPECT_EQ(Engine().nNewTrackRecordMask, 1);
    EXPECT_EQ(Lane(0).bNewTrackRecord, 1);
    EXPECT_EQ(Engine().bRecordThisHeat, 1);

    // A slower lap fills the first free place without setting the new-record mark.
    Pass(0, 2700);  // slower: no new mark, the first free place
    EXPECT_EQ(places(), (Lines{"2.513", "2.700", "999"}));
    EXPECT_EQ(Engine().nNewTrackRecordMask, 0);
    Pass(0, 2600);  // between places 1 and 2
    EXPECT_EQ(places(), (Lines{"2.513", "2.600", "2.700"}));
    Pass(0, 2800);  // slower than all three
    EXPECT_EQ(places(), (Lines{"2.513", "2.600", "2.700"}));
    EXPECT_EQ(Engine().nNewTrackRecordMask, 0);
    // 2.512 beats place 1 by a thousandth, pushing the old places down and dropping 2.700.
    Pass(0, 2512);  // a thousandth faster than place 1
    EXPECT_EQ(places(), (Lines{"2.512", "2.513", "2.600"}));
    EXPECT_EQ(Engine().nNewTrackRecordMask, 1);
    // The new place 1 is also written to the records file in the private data folder.
    EXPECT_EQ(GetPrivateProfileString("Records", "_T1_G1_1Lap_Time", "", m_data.File("BrexovantRecords.ini")),
              "2.512");

    // The lane's mark goes at the next stint.
    Engine().StartLanes();
    EXPECT_EQ(Lane(0).bNewTrackRecord, 0);
}

}  // namespace LapProcessingTests
