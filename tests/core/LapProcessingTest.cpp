/*
 * Tests lap processing from a simulated lap-timer passing through to lap times, sounds, history
 * and services. LapFixture builds an engine whose timing link opens a CChronzetSimulator, with a
 * hand-stepped millisecond timer behind CWatch and recording fakes for the race manager, prompt,
 * lap services, announcer and history. OpenLink must run before Pass. Pass steps the clock, has
 * the simulator report a passing and polls the engine until the lane shows it, so results are read
 * only after every passing was taken. The table test resets lane and settings per case and
 * compares what was recorded.
 */
#include "Chronzet.h"
#include "ChronzetSimulator.h"
#include "Engine.h"
#include "LapFakes.h"
#include "MainWindowSurface.h"
#include "MillisecondTimer.h"
#include "RaceManagerAlarms.h"
#include "ScoreboardRecord.h"
#include "TestSupport.h"
#include "Watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace {
// Sound file names as the announcer log records them.
const std::string PLING = "..\\Common\\Pling.wav";
const std::string PLUNG = "..\\Common\\Plung.wav";
const std::string PLINGPLUNG = "..\\Common\\PlingPlung.wav";

// An engine on a private data folder whose lap-timer link runs on the
// simulator, with a hand-stepped race clock and recording services.
class LapFixture : public testing::Test
{
protected:
    // The timer factory is installed before the engine and the watch exist. The later ASSERT
    // checks that the watch obtained the manual timer, which Pass steps.
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        SetUserPrompt(&m_prompt);
        SetMillisecondTimerFactory([this] {
            auto p = std::make_unique<CManualMillisecondTimer>();
            m_pTimer = p.get();
            return p;
        });
        CRecordingRaceManager::Traits() = {};
        CRecordingRaceManager::Calls().Clear();
        // Every race type gets a CRecordingRaceManager, whose static Traits and Calls are reset
        // first so earlier tests leave nothing behind.
        CEngine::SetRaceManagerFactory([](int) { return new CRecordingRaceManager(); });
        m_pEngine = std::make_unique<CEngine>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        SetLapServices(&m_services);
        SetAnnouncerQueue(&m_announcer);
        SetHistoryLog(&m_history);
        CWatch::GetInstance();
        ASSERT_NE(m_pTimer, nullptr);
        g_pSettings->COM_A.Set("(None)");
        Engine().SetRaceType(eRaceTypeFreePractice);
    }
    // The engine is destroyed first, while the services it was given are still installed; then
    // every hook set in SetUp is removed.
    void TearDown() override
    {
        m_pEngine.reset();
        CChronzet::SetTransportFactory(nullptr);
        SetLapServices(nullptr);
        SetAnnouncerQueue(nullptr);
        SetHistoryLog(nullptr);
        CEngine::SetRaceManagerFactory(nullptr);
        SetMillisecondTimerFactory(nullptr);
        SetUserPrompt(nullptr);
    }
    CEngine& Engine() { return *m_pEngine; }
    CEngine::structLane& Lane(int n) { return Engine().m_lanes[n]; }
    void OpenLink()
    {
        // The transport factory hands the link a simulator and keeps a pointer to it, so the test
        // can read its multiplier.
        CChronzet::SetTransportFactory([this](const std::string&) -> std::shared_ptr<CHardwareAccess> {
            auto p = std::make_shared<CChronzetSimulator>();
            m_pSimulator = p;
            return p;
        });
        Engine().OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        // The link asks the simulator for high resolution after the boot line.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // After the boot line the link asks the simulator for high resolution. This waits up to 5
        // s for multiplier 10 and then asserts it.
        while (m_pSimulator->GetMultiplier() != 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_pSimulator->GetMultiplier(), 10);
    }
    // Runs the clock nMs on, lets the simulator report a passing on the
    // channel (0-7 lanes, 8 the track-call switch: bPower gives its kind) and
    // polls the lanes until the engine has taken it.
    void Pass(int nChannel, uint32_t nMs, bool bPower = false)
    {
        // The watch counts milliseconds and detection times are in seconds, hence the division by
        // 1000. The poll ends once the lane's dDetectionTime matches within 1e-9, or fails after 5
        // s.
        m_pTimer->Step(nMs);
        const double dExpected = CWatch::GetInstance()->GetTime() / 1000.0;
        if (nChannel == CEngine::eTrackCallChannel) CChronzet::GetInstance()->SimulatePower(bPower);
        else CChronzet::GetInstance()->SimulateLaneNow(nChannel);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            Engine().PollLanes();
            if (std::fabs(Lane(nChannel).dDetectionTime - dExpected) < 1e-9) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "no passing on channel " << nChannel << " at " << dExpected;
    }
    void ClearLogs()
    {
        m_services.log.Clear();
        m_services.laps.clear();
        m_announcer.log.Clear();
        m_history.log.Clear();
        CRecordingRaceManager::Calls().Clear();
    }

    CTempDir m_data, m_runtime;
    CRecordingPrompt m_prompt;
    CManualMillisecondTimer* m_pTimer = nullptr;
    CRecordingLapServices m_services;
    CRecordingAnnouncer m_announcer;
    CRecordingHistory m_history;
    std::unique_ptr<CEngine> m_pEngine;
    std::shared_ptr<CChronzetSimulator> m_pSimulator;
};

using Lines = std::vector<std::string>;
}  // namespace

// NO_TIME is 99.999f widened to double, so code must compare with this constant, not the literal
// 99.999. TIME_PRESENT_BELOW lies one second below it.
TEST(LapRecord, NoTimeIsTheSinglePrecisionValueWidened)
{
    EXPECT_EQ(NO_TIME, 99.9990005493164);
    EXPECT_EQ(TIME_PRESENT_BELOW, 98.9990005493164);
    EXPECT_FALSE(IsTimePresent(NO_TIME));
}

TEST_F(LapFixture, PassingsThroughTheSimulator)
{
    // beforeLast runs just before the last passing. The four doubles and the mask are lane 1's
    // results afterwards. Each optional list is compared only when set, and Lines{} demands an
    // empty log.
    struct Case {
        const char* name;
        std::function<void(CEngine&, CRecordingLapServices&)> setup;
        std::vector<uint32_t> gaps;  // ms of clock before each passing on lane 1
        std::function<void(CEngine&)> beforeLast;
        double dStintLaps, dLastLap, dBestLap, dSecondBestLap;
        int nInvalidMask;
        std::optional<Lines> sounds, events, services, historyLaps;
    };
    // N marks a best or second best lap not yet set.
    const double N = NO_TIME;
    // The cases rest on a 1.5 s minimum lap. Gaps of 5000 then 1200 ms make the 1.2 s lap invalid:
    // stint laps stay 1 and mask bit 0 is set. A further 1800 ms counts from the last valid
    // passing, 1.2 + 1.8 = 3.0. In the best-lap case the laps are 3.0, 2.5 and 2.8, so the two new
    // bests add two plings to four. A roll credit of 1.0 lifts the minimum to 2.5, so 2.0 is
    // invalid.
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
             CRecordingRaceManager::Traits().bHeatRace = true;
             e.m_lanes[0].nEntry = 3;
             g_pSettings->Heat.Set(2);
             g_pSettings->RaceNumber.Set(7);
         },
         {300, 2000}, nullptr, 2, 2.0, 2.0, N, 0, std::nullopt, std::nullopt, Lines{},
         Lines{"Driver3|Comment3|2|1|1|1|1|0.3000|0|1|7|0.300", "Driver3|Comment3|2|1|1|2|2|2.0000|1|1|7|2.300"}},
        {"a track record at place 1 is announced and inserted",
         [](CEngine&, CRecordingLapServices& s) {
             CRecordingRaceManager::Traits().bCountsRecords = true;
             s.records = {{{0, 0}, 2.6}, {{0, 1}, 2.7}, {{0, 2}, 2.8}};
         },
         {1000, 2500}, nullptr, 2, 2.5, 2.5, N, 0, Lines{PLING, PLING, PLING, "TrackRecord.wav"}, std::nullopt,
         Lines{"AnnounceLane 0", "InsertRecord 0 0 2.500 ''"}, std::nullopt},
        {"a lap between places 2 and 3 goes in at place 3, not announced",
         [](CEngine&, CRecordingLapServices& s) {
             g_pSettings->RecordsDuringPractise.Set(true);
             s.records = {{{0, 0}, 2.0}, {{0, 1}, 2.5}, {{0, 2}, 3.0}};
         },
         {1000, 2700}, nullptr, 2, 2.7, 2.7, N, 0, std::nullopt, std::nullopt, Lines{"InsertRecord 0 2 2.700 ''"},
         std::nullopt},
        {"no announcement while a record place is still empty",
         [](CEngine&, CRecordingLapServices& s) {
             g_pSettings->RecordsDuringPractise.Set(true);
             s.records = {{{0, 0}, 2.6}};
         },
         {1000, 2500}, nullptr, 2, 2.5, 2.5, N, 0, Lines{PLING, PLING, PLING}, std::nullopt,
         Lines{"InsertRecord 0 0 2.500 ''"}, std::nullopt},
    };
    OpenLink();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh lane and settings for each case.
        Engine().ResetLaneRecords();
        // Each case starts from cleared lane records, free practice and fixed settings, so a
        // case's setup changes only what differs.
        Engine().SetRaceType(eRaceTypeFreePractice);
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
        Lane(0).bCounting = 1;
        // Lap times count from this case's start.
        const double dStart = CWatch::GetInstance()->GetTime() / 1000.0;
        // Setting the previous detection to the current watch time makes the first lap equal the
        // first gap: 300 ms gives 0.3.
        Lane(0).dPreviousDetection = dStart;
        if (c.setup) c.setup(Engine(), m_services);
        // Logs are cleared after setup, so only what the passings produce is compared.
        ClearLogs();
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            if (i + 1 == c.gaps.size() && c.beforeLast) c.beforeLast(Engine());
            Pass(0, c.gaps[i]);
        }
        const CEngine::structLane& r = Lane(0);
        EXPECT_EQ(r.dStintLaps, c.dStintLaps);
        EXPECT_NEAR(r.dLastLap, c.dLastLap, 1e-9);
        EXPECT_NEAR(r.dBestLap, c.dBestLap, 1e-9);
        EXPECT_NEAR(r.dSecondBestLap, c.dSecondBestLap, 1e-9);
        EXPECT_EQ(Engine().nInvalidLapMask, c.nInvalidMask);
        EXPECT_EQ(r.bTimingStarted, 1);
        if (c.sounds) {
            EXPECT_EQ(m_announcer.log.Lines(), *c.sounds);
        }
        if (c.events) {
            // Events carry the device time of this case's clock.
            Lines events = m_history.log.Lines();
            Lines expected;
            // An expected event ends with '@' and a time relative to the case start. It is shifted
            // by dStart and written with three decimals like the logged device time; @6.200 is 5.0
            // + 1.2 s after the start.
            for (std::string s : *c.events) {
                const size_t nAt = s.rfind('@');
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
            // History lap lines end, after the last '|', with the passing time relative to the
            // case start. It is shifted the same way: 0.300 and 2.300 in the heat-race case.
            for (std::string s : *c.historyLaps) {
                const size_t nAt = s.rfind('|');
                expected.push_back(s.substr(0, nAt + 1) + CUtil::FormatC("%.3f", dStart + std::stod(s.substr(nAt + 1))));
            }
            EXPECT_EQ(m_services.laps, expected);
        }
    }
}
