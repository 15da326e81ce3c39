// The simple race: entry i on lane i, the display with the hot-key captions,
// a whole race on the lap-timer simulator with live positions and the
// placings announced, lanes beyond the entries, and the result sort.
#include "CoreCode/Dictionary/Dictionary.h"
#include "HeatRaceHarness.h"
#include "RaceManagers/Formats/RaceManagerTimeTrial.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace RaceManagerTimeTrialTests {

namespace {
// Each test runs on the heat-race harness with the engine switched to the time trial in SetUp, so
// the harness helpers (AddHeat, ShowRace, Step, Pass, RunOutStint) drive this format.
class TimeTrial : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        m_pEngine->SetRaceType(eRaceTypeTimeTrial);
    }
    // The cast assumes the engine's current race manager is the time trial that SetUp selected.
    CRaceManagerTimeTrial& Trial() { return *static_cast<CRaceManagerTimeTrial*>(m_pEngine->GetRaceManager()); }
    // One heat of nCount entries with drivers named from one: AddEntries(4) gives entries 0..3 the
    // drivers E1..E4.
    void AddEntries(int nCount)
    {
        AddHeat(1, nCount);
        for (int e = 0; e < nCount; ++e) Entries().SetDriver(e, "E" + std::to_string(e + 1));
    }
    // True if the recording surface logged this exact call text at least once, for example "Name 0
    // E1" for lane 0.
    bool Called(const std::string& strCall)
    {
        return std::count(m_surface.calls.begin(), m_surface.calls.end(), strCall) > 0;
    }
};
}  // namespace

TEST_F(TimeTrial, OneRaceWithLivePositionsAndPlacings)
{
    AddEntries(4);
    g_pSettings->StintTime.Set(60);
    g_pSettings->AnnounceWinner.Set(true);
    g_pSettings->AnnounceNames.Set(true);
    ShowRace();
    CDictionary* pDictionary = CDictionary::GetInstance();
    // The Start and Reset captions carry their hot key in brackets after the dictionary text.
    EXPECT_EQ(m_surface.GetControlText(IDC_START), pDictionary->Get(42) + " (s)");
    EXPECT_EQ(m_surface.GetControlText(IDC_RESET), pDictionary->Get(30) + " (r)");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), m_pEngine->GetRaceTypeName());
    EXPECT_EQ(m_surface.State(IDC_WARMUP), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.State(IDC_WARMUP_SOUND), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    // The time trial puts entry k on lane k, and the surface gets the lane's name call with that
    // entry's driver.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m_pEngine->GetLane(k).nEntry, k);
        EXPECT_TRUE(Called("Name " + std::to_string(k) + " E" + std::to_string(k + 1))) << k;
    }

    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // Each of the 32 steps of 1.5 s lets lane k pass only while n is within its laps, so the lanes
    // end on 30, 32, 28 and 31 laps: lane 2 (32) leads, then lane 4 (31), lane 1 (30) and lane 3
    // (28).
    const std::vector<int> laps = {30, 32, 28, 31};
    for (int n = 1; n <= 32; ++n) {
        Step(1500);
        for (int k = 0; k < 4; ++k)
            if (n <= laps[k]) Pass(k);
    }
    // Live positions: lane 2, 4, 1, 3.
    const int nPositions[4] = {3, 1, 4, 2};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m_pEngine->GetLane(k).nPosition, nPositions[k]) << "lane " << k + 1;
    // Clearing the log here leaves only the sounds of the run-out and the placings to check.
    m_announcer.log.Clear();
    RunOutStint();
    const std::vector<std::string> sounds = m_announcer.log.Lines();
    EXPECT_TRUE(std::count(sounds.begin(), sounds.end(), "EndRace.wav")) << "the run-out";
    // The placings: E2 on lane 2 wins, then E4, E1 and E3.
    const std::vector<std::string> placings = {"Winner.wav", "say E2", "Second.wav", "say E4",
                                               "Third.wav",  "say E1", "Fourth.wav", "say E3"};
    // std::search needs the eight sounds in a row and in this order, not just present somewhere in
    // the log.
    auto it = std::search(sounds.begin(), sounds.end(), placings.begin(), placings.end());
    EXPECT_NE(it, sounds.end()) << testing::PrintToString(sounds);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ReturnToStart.wav"), 0);
}

TEST_F(TimeTrial, LanesBeyondTheEntries)
{
    g_pSettings->NumberOfLanes.Set(6);
    AddEntries(4);
    g_pSettings->StintTime.Set(20);
    ShowRace();
    for (int k = 0; k < 6; ++k) {
        // With six lanes and four entries, lanes 4 and 5 get entry -1 and an empty name after
        // "Name k ".
        EXPECT_EQ(m_pEngine->GetLane(k).nEntry, k < 4 ? k : -1) << k;
        EXPECT_TRUE(Called("Name " + std::to_string(k) + " " + (k < 4 ? "E" + std::to_string(k + 1) : "")))
            << k;
    }
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // Three passes on the four entered lanes only, 2 s apart, before the 20 s stint runs out.
    for (int n = 0; n < 3; ++n) {
        Step(2000);
        for (int k = 0; k < 4; ++k) Pass(k);
    }
    RunOutStint();
    EXPECT_EQ(Entries().GetCount(), 4);
    // The file holds the same four entries.
    Entries().Load(Entries().GetPath());
    EXPECT_EQ(Entries().GetCount(), 4);
    EXPECT_EQ(Entries().GetDriver(3), "E4");
}

TEST_F(TimeTrial, EntriesTraitsAndResultSort)
{
    AddEntries(3);
    struct Case
    {
        int nLane, nEntry;
    };
    // Lanes 0 and 2 hold their own entry; lane 3 is past the three entries, and lanes 7 and -1 are
    // out of range, so all three give -1.
    for (const Case& c : std::vector<Case>{{0, 0}, {2, 2}, {3, -1}, {7, -1}, {-1, -1}})
        EXPECT_EQ(Trial().GetEntryOnLane(c.nLane, 1, 1), c.nEntry) << c.nLane;
    EXPECT_EQ(Trial().GetResultSortColumn(), 9);
    EXPECT_TRUE(Trial().HasLivePositions());
    EXPECT_TRUE(Trial().StoresLastTypeOfRace());
    EXPECT_TRUE(Trial().CountsTrackRecords());
    EXPECT_TRUE(Trial().UsesTimeListLayout());
    EXPECT_TRUE(Trial().SupportsJumpStartDetection());
    EXPECT_EQ(Trial().GetNumberOfStints(-1), 1);
    // By laps and by finishing time alike the result page sorts descending.
    for (long nStyle : {1L, 3L}) {
        g_pSettings->RaceDurationStyle.Set(nStyle);
        EXPECT_TRUE(Trial().IsResultSortDescending()) << nStyle;
    }
    // A stint that is not the race's last one: back to the start in a challenge.
    g_pSettings->ChallengeMode.Set(true);
    g_pSettings->Stint.Set(2);
    m_announcer.log.Clear();
    // The end-of-stint announcement comes first and AfterEndOfStint second, which is the order the
    // expected sound log below records.
    Trial().AnnounceEndOfStint();
    Trial().AfterEndOfStint(&m_surface);
    EXPECT_EQ(m_announcer.log.Lines(), (std::vector<std::string>{"EndStint.wav", "ReturnToStart.wav"}));
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
}

}  // namespace RaceManagerTimeTrialTests
