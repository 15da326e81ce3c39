// The lap simulation: random laps and the replay of a history file, each
// stepped by hand with a scripted random source and a set power state; the
// replay through the simulator link on a hand-stepped clock; the feeder's
// thread on an engine that shuts down.
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "EngineTestBed.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace SimulationTests {

namespace {

// The power state the feeder reads.
class CPowerState : public ILapServices
{
public:
    int GetPowerState() override { return nState.load(); }
    std::atomic<int> nState{0};
};

// A history file's lines, as the history log writes them.
std::string LapLine(int nLane, double dLap, int nRaceId, double dStamp, const char* pszDriver = "Ann Example")
{
    return CUtil::FormatC("%04d%02d%02d\t%02d%02d%02d.%03d\t0\t%s\t%s\t%d\t%d\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%0.3f\r\n", 2026,
                          12, 14, 18, 5, 7, 123, pszDriver, "Club", 1, 1, nLane, "  3", " 17",
                          CUtil::FormatC("%5.3f", dLap).c_str(), 1, 1, nRaceId, dStamp);
}
std::string EventLine(const std::string& strText, double dStamp)
{
    return CUtil::FormatC("%04d%02d%02d\t%02d%02d%02d.%03d\t1\t%s\t\t\t\t\t\t\t\t\t\t\t%0.3f\r\n", 2026, 12, 14, 18, 4,
                          59, 7, strText.c_str(), dStamp);
}
const char kEnglishTitle[] =
    "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
    "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";
const char kOtherTitle[] =
    "Datum         \tZeit              \tTyp\tFahrer                             \tKommentar\tLauf\tStint\tSpur\t"
    "Runden\tGesamt\tRundenzeit\tGueltig\tRunde\tRennId\tHW Zeitstempel\r\n";
// The writing rule of a language other than English: every '.' becomes ','.
std::string WithComma(std::string s)
{
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

structSimulationSettings RandomSettings()
{
    structSimulationSettings s;
    s.nLanes = 4;
    s.nTrackSections = 100;
    s.nStartLinePos = 50;
    s.nMinTime = 4000;
    s.nDeltaTime = 1000;
    s.nRoll = 500;
    s.nDriverSkew = 100;
    s.nLaneSkew = 20;
    return s;
}

class SimulationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSim = CSimulation::GetInstance();
    }
    void TearDown() override
    {
        CSimulation::DestroyInstance();
        CWatch::DestroyInstance();
    }
    // Random-lap rounds of nStep ms up to nUntil ms: (time, lane) of each passing.
    std::vector<std::pair<int, int>> Run(int& nNow, int nUntil, int nStep)
    {
        std::vector<std::pair<int, int>> v;
        while (nNow < nUntil) {
            nNow += nStep;
            for (int nLane : m_pSim->RandomLapStep(static_cast<uint32_t>(nStep))) v.emplace_back(nNow, nLane);
        }
        return v;
    }
    // Loads the file as the feeder does, with the given race choice and language.
    bool Load(const std::string& strFile, const std::string& strRaceNo = "", bool bEnglish = true)
    {
        structSimulationSettings s;
        s.bReplayActive = true;
        s.strReplayFile = strFile;
        s.strRaceNoSelect = strRaceNo;
        s.bEnglish = bEnglish;
        m_pSim->HandOver(s);
        return m_pSim->LoadReplay();
    }
    // Every passing the replay makes, in 10 ms rounds.
    std::vector<structSimPassing> ReplayAll()
    {
        std::vector<structSimPassing> v;
        for (int i = 0; i < 100000 && !m_pSim->IsReplayDone(); ++i) {
            std::vector<structSimPassing> step = m_pSim->ReplayStep(10);
            v.insert(v.end(), step.begin(), step.end());
        }
        return v;
    }

    CFoundationFixture m_base;
    CScriptedRandomSource m_random;
    CScopedService<CRandomSourceSeam> m_randomSourceInstalled{&m_random};
    CPowerState m_power;
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_power};
    CSimulation* m_pSim = nullptr;
};

}  // namespace

// The default generator repeats its sequence for a seed and stays in 0 to
// 32767; the scripted one hands out its values in turn and keeps the seeds.
TEST(RandomSource, DefaultAndScriptedForms)
{
    CDefaultRandomSource a, b;
    a.Seed(1234);
    b.Seed(1234);
    bool bDiffers = false;
    int nFirst = a.Next();
    b.Next();
    for (int i = 0; i < 1000; ++i) {
        const int n = a.Next();
        EXPECT_EQ(n, b.Next());
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 32767);
        bDiffers |= n != nFirst;
    }
    EXPECT_TRUE(bDiffers);
    b.Seed(1235);
    a.Seed(1234);
    EXPECT_NE(std::make_pair(a.Next(), a.Next()), std::make_pair(b.Next(), b.Next()));

    CScriptedRandomSource s({5, 7});
    s.Seed(42);
    EXPECT_EQ(s.Next(), 5);
    EXPECT_EQ(s.Next(), 7);
    EXPECT_EQ(s.Next(), 5);
    EXPECT_EQ(s.Draws(), 3);
    EXPECT_EQ(s.Seeds(), std::vector<uint32_t>{42});
    {
        CScopedService<CRandomSourceSeam> randomSourceInstalled(&s);
        EXPECT_EQ(RandomSource().Next(), 7);
    }
    EXPECT_NE(&RandomSource(), &s);
}

// The first lap runs from the start line to the finish line: MinTime times
// that part of the lap, plus the random part of DeltaTime.
TEST_F(SimulationTest, FirstTimersFromTheStartLine)
{
    struct Case {
        int nSections, nStartLine;
        bool bReverse;
        int nDelta;
        std::vector<int> vecRandom;
        std::vector<int64_t> vecTimers;
    } cases[] = {
        {100, 50, false, 1000, {0, 999, 300, 1600}, {2000, 2999, 2300, 2600}},
        {0, 50, false, 1000, {0, 999, 300, 1600}, {0, 999, 300, 600}},
        {100, 25, false, 1000, {10, 20, 30, 40}, {3010, 3020, 3030, 3040}},
        {100, 25, true, 1000, {10, 20, 30, 40}, {1010, 1020, 1030, 1040}},
        {100, 50, false, 500, {999, 2, 501, 0}, {2499, 2001, 2250, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nSections << "/" << c.nStartLine << (c.bReverse ? " reverse" : ""));
        structSimulationSettings s = RandomSettings();
        s.nTrackSections = c.nSections;
        s.nStartLinePos = c.nStartLine;
        s.bReverseTrackDirection = c.bReverse;
        s.nDeltaTime = c.nDelta;
        m_pSim->SetSimRestart(s);
        m_random.SetValues(c.vecRandom);
        m_pSim->BeginRandomLaps(77);
        EXPECT_EQ(m_pSim->bSimRestart.load(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pSim->GetLaneTimer(i), c.vecTimers[i]) << "lane " << i;
    }
    EXPECT_EQ(m_random.Seeds(), std::vector<uint32_t>(5, 77));
}

// First passings after 2000 to 3000 ms; later laps add the entry index times
// DriverSkew and the lane times LaneSkew (a lane without entry counts -1); a
// lane whose driver is "-" never passes, though its timer runs on.
TEST_F(SimulationTest, LapsWithSkewsAndALaneNobodyDrives)
{
    m_pSim->SetSimRestart(RandomSettings());
    m_pSim->PublishLane(0, 2, false);
    m_pSim->PublishLane(1, -1, false);
    m_pSim->PublishLane(2, 0, false);
    m_pSim->PublishLane(3, 5, true);
    // First timers, then the draws of the passings in the order they come
    // (lane 0, 2, 3, 1).
    m_random.SetValues({0, 999, 300, 600, 100, 200, 0, 400});
    m_pSim->BeginRandomLaps(1);
    m_power.nState = 1;
    int nNow = 0;
    const std::vector<std::pair<int, int>> v = Run(nNow, 8000, 1);
    EXPECT_EQ(v, (std::vector<std::pair<int, int>>{
                     {2000, 0}, {2300, 2}, {2999, 1},
                     {2000 + 4000 + 100 + 2 * 100, 0},
                     {2300 + 4000 + 200 + 0 + 2 * 20, 2},
                     {2999 + 4000 + 400 - 100 + 20, 1}}));
    EXPECT_EQ(m_random.Draws(), 4 + 8);  // the silent lane drew twice as well
}

// After the power goes off the cars keep passing for Roll ms, then stand
// until the power returns; a Roll below 1 counts as 1.
TEST_F(SimulationTest, RollOutAfterThePowerGoesOff)
{
    struct Case {
        int nRoll;
        std::vector<int> vecAfterOff;
    } cases[] = {
        {500, {1010, 1110, 1210, 1310, 1410}},
        {250, {1010, 1110, 1210}},
        {1, {}},
        {0, {}},
        {-40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRoll);
        structSimulationSettings s = RandomSettings();
        s.nLanes = 1;
        s.nTrackSections = 0;
        s.nMinTime = 100;
        s.nDeltaTime = 0;
        s.nDriverSkew = s.nLaneSkew = 0;
        s.nRoll = c.nRoll;
        m_pSim->SetSimRestart(s);
        m_pSim->PublishLane(0, 0, false);
        m_pSim->BeginRandomLaps(1);
        // Powered: a passing every 100 ms from the first round.
        m_power.nState = 1;
        int nNow = 0;
        std::vector<std::pair<int, int>> v = Run(nNow, 1000, 10);
        ASSERT_EQ(v.size(), 10u);
        EXPECT_EQ(v.front().first, 10);
        EXPECT_EQ(v.back().first, 910);
        // Off (a track call holds the power off as well).
        m_power.nState = 3;
        std::vector<int> vecAfterOff;
        for (const auto& p : Run(nNow, 3000, 10)) vecAfterOff.push_back(p.first);
        EXPECT_EQ(vecAfterOff, c.vecAfterOff);
        // On again: the car goes on from where it stood.
        m_power.nState = 1;
        v = Run(nNow, 3200, 10);
        ASSERT_FALSE(v.empty());
        EXPECT_LE(v.front().first, 3100);
        EXPECT_EQ(v.size() >= 2 ? v[1].first - v[0].first : 0, 100);
    }
}

// bSimRestart draws every timer again, from the start line, with the copy of
// the settings handed over with it.
TEST_F(SimulationTest, RestartDrawsEveryTimerAgainWithTheNewSettings)
{
    m_pSim->SetSimRestart(RandomSettings());
    m_random.SetValues({100});
    m_pSim->BeginRandomLaps(1);
    m_power.nState = 1;
    int nNow = 0;
    EXPECT_EQ(Run(nNow, 2100, 10).size(), 4u);
    EXPECT_GT(m_pSim->GetLaneTimer(0), 3000);

    // The cars roll out and stand, so the drawn timers show as they are.
    m_power.nState = 0;
    Run(nNow, nNow + 600, 10);
    structSimulationSettings s = RandomSettings();
    s.nLanes = 2;
    s.nStartLinePos = 90;  // the first lap is a tenth of a lap now
    m_pSim->SetSimRestart(s);
    m_random.SetValues({7, 8});
    EXPECT_TRUE(Run(nNow, nNow + 10, 10).empty());
    EXPECT_EQ(m_pSim->bSimRestart.load(), 0);
    EXPECT_EQ(m_pSim->GetLaneTimer(0), 407);
    EXPECT_EQ(m_pSim->GetLaneTimer(1), 408);
    // Two lanes now: the others never pass again.
    m_power.nState = 1;
    std::vector<std::pair<int, int>> v = Run(nNow, nNow + 10000, 10);
    ASSERT_FALSE(v.empty());
    for (const auto& p : v) EXPECT_LT(p.second, 2);
}

// Only lap lines replay, of every race or of the race chosen; the last lap
// of the list is never replayed; a file of one lap line replays nothing.
TEST_F(SimulationTest, ReplayTakesTheLapLinesOfTheChosenRace)
{
    const std::string strFile = m_base.m_dir.File("History261214.txt");
    WriteBytes(strFile, std::string(kEnglishTitle) + EventLine("*** Start ***", 0) + LapLine(1, 4.5, 2, 100.0) +
                            EventLine("PowerOff mask=ff timestamp=101.000", 101.0) + LapLine(2, 5.0, 3, 101.5) +
                            LapLine(3, 6.0, 2, 103.0) + LapLine(4, 4.75, 3, 104.5) + "\r\n" +
                            LapLine(5, 5.25, 3, 106.0) + EventLine("*** End ***", 0));
    struct Case {
        const char* pszRaceNo;
        std::vector<int> vecLanes;  // replayed lanes, from 0
    } cases[] = {
        {"", {0, 1, 2, 3}},
        {"3", {1, 3}},
        {"2", {0}},
        {"0", {0, 1, 2, 3}},
        {"9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszRaceNo);
        Load(strFile, c.pszRaceNo);
        std::vector<int> vecLanes;
        for (const structSimPassing& p : ReplayAll()) vecLanes.push_back(p.nLane);
        EXPECT_EQ(vecLanes, c.vecLanes);
    }
    // The second load emptied the list of the first.
    Load(strFile);
    ASSERT_EQ(m_pSim->GetReplayList().size(), 5u);
    const SimListElement& e = m_pSim->GetReplayList()[1];
    EXPECT_EQ(e.nLane, 2);
    EXPECT_EQ(e.nRaceId, 3);
    EXPECT_EQ(e.nColumns, 15);
    EXPECT_EQ(e.Column(3), "Ann Example");
    EXPECT_EQ(e.Column(10), "5.000");
    EXPECT_DOUBLE_EQ(e.dLapTime, 5.0);
    EXPECT_DOUBLE_EQ(e.dTime, 101.5 - (100.0 - 4.5));

    WriteBytes(strFile, std::string(kEnglishTitle) + LapLine(1, 4.5, 2, 100.0) + EventLine("x", 101));
    EXPECT_FALSE(Load(strFile));
    EXPECT_TRUE(ReplayAll().empty());
    EXPECT_TRUE(m_pSim->IsReplayDone());
    EXPECT_EQ(m_base.m_prompt.Count(), 0u);
}

// A file written with the comma and a title line in another language replays
// the same laps as its English twin, whatever the replaying language.
TEST_F(SimulationTest, CommaFileWithAnotherTitleReplaysAsItsEnglishTwin)
{
    std::string strLaps;
    strLaps += LapLine(1, 4.5, 7, 12345.5, "A. N. Other");
    strLaps += LapLine(2, 5.25, 7, 12346.0);
    strLaps += LapLine(1, 4.125, 7, 12349.625);
    strLaps += LapLine(2, 4.75, 7, 12350.75);
    const std::string strEnglish = m_base.m_dir.File("english.txt");
    const std::string strOther = m_base.m_dir.File("other.txt");
    WriteBytes(strEnglish, std::string(kEnglishTitle) + EventLine("*** Start ***", 0) + strLaps);
    WriteBytes(strOther, std::string(kOtherTitle) + WithComma(EventLine("*** Start ***", 0) + strLaps));

    auto Laps = [&](const std::string& strFile, bool bEnglish) {
        Load(strFile, "7", bEnglish);
        std::vector<std::tuple<int, double, double, int>> v;
        for (const SimListElement& e : m_pSim->GetReplayList()) v.emplace_back(e.nLane, e.dTime, e.dLapTime, e.nRaceId);
        return v;
    };
    const auto twin = Laps(strEnglish, true);
    ASSERT_EQ(twin.size(), 4u);
    EXPECT_EQ(std::get<1>(twin[0]), 4.5);  // the replay begins when the first recorded lap began
    EXPECT_EQ(std::get<1>(twin[2]), 12349.625 - 12341.0);
    EXPECT_EQ(Laps(strOther, true), twin);
    EXPECT_EQ(m_pSim->GetReplayList()[0].Column(10), "4.500");  // the separator of the language
    EXPECT_EQ(m_pSim->GetReplayList()[0].Column(3), "A, N, Other");  // before the ninth: as written
    EXPECT_EQ(Laps(strOther, false), twin);
    EXPECT_EQ(m_pSim->GetReplayList()[0].Column(14), "12345,500");
    EXPECT_EQ(Laps(strEnglish, false), twin);
}

// Lap lines whose lane is not 1 to 8 are skipped; a line of 17 columns stops
// the parse with a message and the lines before it replay; a missing file
// gives its message and no laps.
TEST_F(SimulationTest, BadLinesAndAMissingFile)
{
    std::string strSixteen = LapLine(4, 5.0, 1, 103.0);
    strSixteen.insert(strSixteen.size() - 2, "\textra");
    std::string strSeventeen = LapLine(5, 5.0, 1, 104.0);
    strSeventeen.insert(strSeventeen.size() - 2, "\t\t");
    const std::string strFile = m_base.m_dir.File("bad.txt");
    WriteBytes(strFile, std::string(kEnglishTitle) + LapLine(1, 4.5, 1, 100.0) + LapLine(0, 4.5, 1, 100.5) +
                            LapLine(12, 4.5, 1, 101.0) + LapLine(-1, 4.5, 1, 101.2) + LapLine(2, 5.0, 1, 101.5) +
                            strSixteen + strSeventeen + LapLine(6, 5.0, 1, 105.0) + LapLine(7, 5.0, 1, 106.0));
    EXPECT_TRUE(Load(strFile));
    std::vector<int> vecLanes;
    for (const SimListElement& e : m_pSim->GetReplayList()) vecLanes.push_back(e.nLane);
    EXPECT_EQ(vecLanes, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(m_pSim->GetReplayList()[2].Column(15), "extra");
    std::vector<int> vecReplayed;
    for (const structSimPassing& p : ReplayAll()) vecReplayed.push_back(p.nLane);
    EXPECT_EQ(vecReplayed, (std::vector<int>{0, 1}));
    std::vector<structPromptCall> calls = m_base.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "Logfile line is too wide");
    EXPECT_TRUE(calls[0].bNonModal);

    std::vector<SimListElement> list;
    const structReplayParse r = CSimulation::ParseReplayText(ReadBytes(strFile), true, 0, list);
    EXPECT_EQ(r.vecBadLaneLines, (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(r.bTooWide);
    EXPECT_EQ(r.nTooWideLine, 8);

    m_base.m_prompt.Clear();
    const std::string strMissing = m_base.m_dir.File("no such file.txt");
    EXPECT_FALSE(Load(strMissing));
    EXPECT_TRUE(m_pSim->GetReplayList().empty());
    EXPECT_TRUE(ReplayAll().empty());
    calls = m_base.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "Unable to open the specified 'Replay file'\n" + strMissing);
    EXPECT_TRUE(calls[0].bNonModal);

    // The feeder's own thread shows it too, and ends by itself.
    m_base.m_prompt.Clear();
    structSimulationSettings s;
    s.bReplayActive = true;
    s.strReplayFile = strMissing;
    m_pSim->Start(s);
    WaitUntil([&] { return m_base.m_prompt.Count() != 0; });
    m_pSim->Stop();
    EXPECT_EQ(m_base.m_prompt.Count(), 1u);
    EXPECT_FALSE(m_pSim->IsFeederRunning());
}

// Through the simulator link on a hand-stepped clock: the device time between
// two replayed passings of a lane is the lap time recorded for the later one.
TEST(SimulationLink, ReplayedPassingsKeepTheRecordedLapTimes)
{
    CEngineTestBed bed(true);
    CEngine& engine = bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n");
    engine.OpenTimingLink();
    ASSERT_TRUE(engine.bSimulation);
    ASSERT_NE(bed.m_pClock, nullptr);
    const std::string strFile = bed.m_data.File("replay.txt");
    WriteBytes(strFile, std::string(kEnglishTitle) + LapLine(1, 4.5, 1, 100.0) + LapLine(2, 5.75, 1, 101.25) +
                            LapLine(1, 4.25, 1, 104.25) + LapLine(2, 4.75, 1, 106.0) + LapLine(1, 4.125, 1, 108.375) +
                            LapLine(2, 5.0, 1, 111.0));
    structSimulationSettings s = CSimulation::ReadSettings();
    s.bReplayActive = true;
    s.strReplayFile = strFile;
    CSimulation* pSim = CSimulation::GetInstance();
    pSim->HandOver(s);
    ASSERT_TRUE(pSim->LoadReplay());
    for (int i = 0; i < 20000 && !pSim->IsReplayDone(); ++i) {
        bed.m_pClock->Step(1);
        pSim->ReplayStep(1);
    }
    ASSERT_TRUE(pSim->IsReplayDone());

    // The link's reader queues what the simulator reports.
    CChronzet* pLink = CChronzet::GetInstance();
    std::vector<double> vecTimes[2];
    WaitUntil([&] { return vecTimes[0].size() + vecTimes[1].size() >= 5; }, 2000,
              [&] {
                  for (int n = 0; n < 2; ++n)
                      while (pLink->PopLaneEvent(n)) vecTimes[n].push_back(engine.m_lanes[n].dDetectionTime);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              });
    ASSERT_EQ(vecTimes[0].size(), 3u);
    ASSERT_EQ(vecTimes[1].size(), 2u);
    EXPECT_NEAR(vecTimes[0][1] - vecTimes[0][0], 4.25, 1e-9);
    EXPECT_NEAR(vecTimes[0][2] - vecTimes[0][1], 4.125, 1e-9);
    EXPECT_NEAR(vecTimes[1][1] - vecTimes[1][0], 4.75, 1e-9);
    EXPECT_NEAR(vecTimes[1][0] - vecTimes[0][0], 5.75 - 4.5, 1e-9);
}

// The replay feeder's own thread on the real clock: it replays every lap but
// the last into the link and then ends by itself.
TEST(SimulationLink, ReplayFeederEndsByItselfAfterTheList)
{
    CEngineTestBed bed(false);
    CEngine& engine = bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n");
    engine.OpenTimingLink();
    const std::string strFile = bed.m_data.File("short.txt");
    WriteBytes(strFile, std::string(kEnglishTitle) + LapLine(3, 0.05, 1, 10.0) + LapLine(4, 0.06, 1, 10.01) +
                            LapLine(3, 0.04, 1, 10.04) + LapLine(4, 0.05, 1, 10.06));
    structSimulationSettings s = CSimulation::ReadSettings();
    s.bReplayActive = true;
    s.strReplayFile = strFile;
    CSimulation* pSim = CSimulation::GetInstance();
    pSim->Start(s);
    WaitUntil([&] { return !pSim->IsFeederRunning(); });
    EXPECT_FALSE(pSim->IsFeederRunning());
    CChronzet* pLink = CChronzet::GetInstance();
    int nPassings[8] = {};
    WaitUntil([&] { return nPassings[2] + nPassings[3] >= 3; }, 1000,
              [&] {
                  for (int n = 0; n < 8; ++n)
                      while (pLink->PopLaneEvent(n)) ++nPassings[n];
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              });
    EXPECT_EQ(nPassings[2], 2);
    EXPECT_EQ(nPassings[3], 1);
    EXPECT_EQ(nPassings[0] + nPassings[1] + nPassings[4] + nPassings[5] + nPassings[6] + nPassings[7], 0);
    EXPECT_EQ(bed.m_prompt.Count(), 0u);
}

namespace {
// The simulator, watched: passings injected before and after its close.
class CWatchedSimulator : public CChronzetSimulator
{
public:
    void Close() override
    {
        if (CSimulation* p = CSimulation::PeekInstance()) bFeederAliveAtClose = p->IsFeederRunning();
        bClosed = true;
        CChronzetSimulator::Close();
    }
    void InjectLaneNow(int nLane) override
    {
        ++(bClosed ? nAfterClose : nBeforeClose);
        CChronzetSimulator::InjectLaneNow(nLane);
    }
    std::atomic<bool> bClosed{false}, bFeederAliveAtClose{false};
    std::atomic<int> nBeforeClose{0}, nAfterClose{0};
};
}  // namespace

// An engine on the simulator with the random-lap feeder running: its
// shut-down joins the feeder before the link closes, and deletes it.
TEST(SimulationLink, ShutDownJoinsTheFeederBeforeTheLinkCloses)
{
    auto pDevice = std::make_shared<CWatchedSimulator>();
    CScopedHook<CChronzetTransportFactoryHook> transportFactory(
        [pDevice](const std::string&) -> std::shared_ptr<CHardwareAccess> { return pDevice; });
    {
        CEngineTestBed bed(true);
        CEngine& engine = bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n");
        engine.OpenTimingLink();
        ASSERT_TRUE(engine.bSimulation);
        CPowerRelay::GetInstance()->PowerOn(255, ePowerRacing);
        ASSERT_EQ(LapServices().GetPowerState(), 1);
        // Every lane passes at every round of the feeder.
        structSimulationSettings s = CSimulation::ReadSettings();
        s.nLanes = 8;
        s.nTrackSections = 0;
        s.nMinTime = s.nDeltaTime = s.nDriverSkew = s.nLaneSkew = 0;
        CSimulation* pSim = CSimulation::GetInstance();
        pSim->Start(s);
        EXPECT_TRUE(pSim->IsFeederRunning());
        WaitUntil([&] { return pDevice->nBeforeClose >= 24; });
        ASSERT_GE(pDevice->nBeforeClose.load(), 24);

        engine.Shutdown();
        EXPECT_TRUE(pDevice->bClosed);
        EXPECT_FALSE(pDevice->bFeederAliveAtClose);
        EXPECT_FALSE(pSim->IsFeederRunning());
        EXPECT_EQ(pSim->bSimRunning.load(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        EXPECT_EQ(pDevice->nAfterClose.load(), 0);
        bed.DestroyEngine();
        EXPECT_EQ(CSimulation::PeekInstance(), nullptr);
    }
}

}  // namespace SimulationTests
