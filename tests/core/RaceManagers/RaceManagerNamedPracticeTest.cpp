// Named practice: the duration forced to time, each driver's personal best
// stored in the entry list and posted to the scoreboard as a 168-byte record
// (read back from the link message queue), and the heat race's lane rotation.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "HeatRaceHarness.h"
#include "RaceManagers/Formats/RaceManagerNamedPractice.h"

#include <gtest/gtest.h>

namespace RaceManagerNamedPracticeTests {

namespace {
// The scoreboard reads the link message queue on every tick: this one keeps
// what it reads.
class CQueueReadingScoreboard : public CRecordingScoreboard
{
public:
    void ScoreboardTimerTick() override
    {
        const std::vector<structScoreboardRecord> popped = PopScoreboardRecords();
        records.insert(records.end(), popped.begin(), popped.end());
    }
    std::vector<structScoreboardRecord> records;
};

class NamedPractice : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        g_pSettings->NumberOfLanes.Set(2);
        m_pEngine->SetRaceType(eRaceTypeNamedPractice);
        m_board.ScoreboardTimerTick();
        m_board.records.clear();
        m_pEngine->m_pScoreboard = &m_board;
    }
    void TearDown() override
    {
        m_pEngine->m_pScoreboard = nullptr;
        CHeatRaceHarness::TearDown();
    }
    CRaceManagerNamedPractice& Practice() { return static_cast<CRaceManagerNamedPractice&>(Race()); }
    // What has been posted since the last call.
    std::vector<structScoreboardRecord> Posted()
    {
        m_board.ScoreboardTimerTick();
        std::vector<structScoreboardRecord> records;
        records.swap(m_board.records);
        return records;
    }
    CQueueReadingScoreboard m_board;
};
}  // namespace

TEST_F(NamedPractice, PersonalBestsOnTheScoreboard)
{
    AddHeat(1, 2);
    Entries().SetDriver(0, "X");
    Entries().SetDriver(1, "Y");
    Entries().SetComment(0, "Club champion of the year 2026");
    g_pSettings->RacewayName.Set("Brickyard Club Raceway");
    g_pSettings->PreferNumbers.Set(true);
    g_pSettings->RaceDurationStyle.Set(3);
    ShowRace();
    // Practice runs by time: the director is told, the settings are changed.
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    CDictionary* pDictionary = CDictionary::GetInstance();
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText,
              pDictionary->Get(800) + "3" + pDictionary->Get(801) + "60" + pDictionary->Get(802));
    EXPECT_EQ(g_pSettings->RaceDurationStyle.Get(), 0);
    EXPECT_EQ(g_pSettings->StintTime.Get(), 180);
    EXPECT_EQ(g_pSettings->Intermission.Get(), 60);
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "1/2 [1/1 " + pDictionary->Get(40) + "]");
    ASSERT_EQ(m_pEngine->GetLane(0).nEntry, 0);
    ASSERT_EQ(m_pEngine->GetLane(1).nEntry, 1);
    Posted();

    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    Step(3000);
    Pass(0);  // the first passing starts the timing
    struct Lap
    {
        uint32_t nMs;
        std::string strBest;
        bool bPosted;
    };
    const std::vector<Lap> laps = {
        {5000, CUtil::FormatLapTime(5.0), true},
        {4800, CUtil::FormatLapTime(4.8), true},
        {4800, CUtil::FormatLapTime(4.8), false},  // equal is no new best
        {4700, CUtil::FormatLapTime(4.7), true},
    };
    std::vector<structScoreboardRecord> records;
    for (const Lap& lap : laps) {
        SCOPED_TRACE(lap.nMs);
        Step(lap.nMs);
        Pass(0);
        const auto posted = Posted();
        records.insert(records.end(), posted.begin(), posted.end());
        EXPECT_EQ(posted.size(), lap.bPosted ? 1u : 0u);
        EXPECT_EQ(Entries().GetBestTime(0), lap.strBest);
        EXPECT_EQ(Entries().GetBestLane(0), "1");
    }
    ASSERT_EQ(records.size(), 3u);
    const double dBest[3] = {5.0, 4.8, 4.7};
    for (int i = 0; i < 3; ++i) {
        const structScoreboardRecord& r = records[i];
        EXPECT_EQ(r.eCmd, 80);
        EXPECT_EQ(r.nOrigin, 0);
        EXPECT_NEAR(r.dScore, dBest[i], 0.0005);
        EXPECT_NEAR(r.dBestLap, dBest[i], 0.0005);
        EXPECT_NEAR(r.dLastLap, dBest[i], 0.0005);
        EXPECT_EQ(r.nLane, 1);
        EXPECT_EQ(r.nHeat, 1);
        EXPECT_EQ(r.bFinal, 0);
        EXPECT_EQ(r.strDriver, "X");
        EXPECT_EQ(r.strTrack, "Brickyard Club");
        EXPECT_EQ(r.strComment, "Club champion of th");
    }
    EXPECT_EQ(Entries().GetBestTime(1), "") << "Y has not driven";

    // The second stint puts X on lane 2.
    EXPECT_EQ(Practice().GetEntryOnLane(1, 1, 2), 0);
}

TEST_F(NamedPractice, BestLaneAndLanesWithoutDriver)
{
    g_pSettings->NumberOfLanes.Set(4);
    AddHeat(1, 3);
    CEngine::structLane& r = m_pEngine->m_lanes[2];
    r.nEntry = 2;  // D3 drives on lane 3 in the first stint
    r.dBestLap = 6.25;
    r.dLastLap = 6.5;
    r.bTimingStarted = 0;
    // A first lap sets the best even when slow; before the timing runs the
    // record carries no last lap.
    g_pSettings->PreferNumbers.Set(false);
    Practice().OnLap(2);
    EXPECT_EQ(Entries().GetBestTime(2), CUtil::FormatLapTime(6.25));
    EXPECT_EQ(Entries().GetBestLane(2), CLaneColours::GetInstance()->GetColourLabel(2));
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].dLastLap, -1.0);
    EXPECT_EQ(posted[0].nLane, 3);
    EXPECT_EQ(posted[0].strDriver, "D3");
    // With numbers preferred the lane is its number.
    r.dBestLap = 6.0;
    g_pSettings->PreferNumbers.Set(true);
    Practice().OnLap(2);
    EXPECT_EQ(Entries().GetBestLane(2), "3");
    EXPECT_EQ(Posted().size(), 1u);
    // A slower best stays as it is; a lane without a driver is ignored.
    r.dBestLap = 7.0;
    Practice().OnLap(2);
    EXPECT_EQ(Entries().GetBestTime(2), CUtil::FormatLapTime(6.0));
    r.nEntry = -1;
    r.dBestLap = 1.0;
    Practice().OnLap(2);
    EXPECT_TRUE(Posted().empty());
    for (int e = 0; e < 3; ++e) EXPECT_EQ(Entries().GetBestTime(e), e == 2 ? CUtil::FormatLapTime(6.0) : "");
}

TEST_F(NamedPractice, TraitsAndResultSort)
{
    CRaceManagerNamedPractice& p = Practice();
    EXPECT_FALSE(p.IsResultSortDescending());
    EXPECT_EQ(p.GetResultSortColumn(), 26);
    EXPECT_FALSE(p.NeedsZoneCorrection(0));
    EXPECT_FALSE(p.SendsLaneRecords());
    EXPECT_FALSE(p.ResendsLaneRecordsWhileRacing());
    EXPECT_FALSE(p.IsResultInLaps());
    EXPECT_TRUE(p.RanksByBestLapTime());
    EXPECT_FALSE(p.StoresLastTypeOfRace());
    EXPECT_FALSE(p.CountsTrackRecords());
    EXPECT_TRUE(p.UsesTimeListLayout());
    EXPECT_FALSE(p.SupportsJumpStartDetection());
    EXPECT_TRUE(p.HasLivePositions());
    EXPECT_TRUE(p.IsHeatRace());
    EXPECT_TRUE(p.PublishesResults());
    m_announcer.log.Clear();
    p.AnnounceEndOfStint();
    EXPECT_EQ(m_announcer.log.Lines(), std::vector<std::string>{"EndOfPractice.wav"});
    // The duration is left alone when it is time already.
    g_pSettings->RaceDurationStyle.Set(0);
    g_pSettings->StintTime.Set(240);
    ShowRace();
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_EQ(g_pSettings->StintTime.Get(), 240);
}

}  // namespace RaceManagerNamedPracticeTests
