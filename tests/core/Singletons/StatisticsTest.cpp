#include "CoreCode/Singletons/Statistics.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/StatRecord.h"
#include "EngineTestBed.h"
#include "LaneTestFixture.h"
#include "LinkFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace StatisticsTests {

namespace {

std::vector<int> Four(const int (&a)[8])
{
    return {a[0], a[1], a[2], a[3]};
}

std::vector<float> FourF(const float (&a)[8])
{
    return {a[0], a[1], a[2], a[3]};
}

// Eight lanes, 10 track sections, the start line at section 0, time races of
// 60 s stints.
class StatisticsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->TrackSections.Set(10);
        g_pSettings->StartLinePos.Set(0);
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->StintTime.Set(60);
        m_pStats = CStatistics::GetInstance();
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
        EXPECT_EQ(CStatistics::PeekInstance(), nullptr);  // the engine deleted the service
    }
    // One stint's result of a driver, as the heat race gives it.
    void Add(const char* pszName, int nLane, float fResult, float fCumulative, float fBestLap,
             const char* pszComment = "", int nHeat = 1)
    {
        m_pStats->AddResult(pszName, "Club", nLane, nHeat, fResult, fCumulative, 0.0f, fBestLap, pszComment, 0);
    }
    const StructStatRecord& Record(size_t n) { return m_pStats->GetAllRecords().at(n); }

    CEngineTestBed m_bed{false};
    CStatistics* m_pStats = nullptr;
};

TEST_F(StatisticsTest, InsertsFormLaneResultsAndRecordsPerDriver)
{
    // An empty lane inserts nothing.
    m_pStats->AddResult("-", "Club", 2, 1, 10.0f, 10.0f, 0.0f, 5.0f, "", 0);
    EXPECT_TRUE(m_pStats->GetAllRecords().empty());

    // Lane 3 (inserted first: the start lane), then lane 5; with the start
    // line at section 5 the part of the first lap before it does not count.
    struct Case { int nStartLinePos; float fLane3; };
    for (const Case c : {Case{0, 10.5f}, Case{5, 10.0f}}) {
        SCOPED_TRACE(c.nStartLinePos);
        m_pStats->Clear();
        g_pSettings->StartLinePos.Set(c.nStartLinePos);
        Add("Ann", 3, 0, 10.5f, 5.1f);
        Add("Ann", 5, 0, 21.2f, 5.2f);
        ASSERT_EQ(m_pStats->GetAllRecords().size(), 1u);
        const StructStatRecord& r = Record(0);
        EXPECT_EQ(r.nStartLane, 3);
        EXPECT_FLOAT_EQ(r.fLaneResult[3], c.fLane3);
        EXPECT_FLOAT_EQ(r.fLaneResult[5], 10.7f);
        EXPECT_FLOAT_EQ(r.fHighestCumulative, 21.2f);
        EXPECT_FLOAT_EQ(r.fBestLap[5], 5.2f);
        EXPECT_FLOAT_EQ(r.fBestLap[0], 99.999f);
    }

    // A total below the one before never gives a negative lane result.
    Add("Ann", 6, 0, 20.0f, 5.0f);
    EXPECT_EQ(Record(0).fLaneResult[6], 0.0f);
    EXPECT_FLOAT_EQ(Record(0).fHighestCumulative, 21.2f);

    // In duration style 3 the lane result is the given value (a time).
    g_pSettings->RaceDurationStyle.Set(3);
    Add("Bob", 1, 61.25f, 61.25f, 5.9f);
    EXPECT_FLOAT_EQ(Record(1).fLaneResult[1], 61.25f);
}

TEST_F(StatisticsTest, MoveUpHeatsKeepOneRecordPerHeatAndCalculateSelectsTheHeat)
{
    m_bed.m_pEngine->SetRaceType(eRaceTypeMoveUpHeatRace);
    m_bed.m_pEngine->SetHeat(1);
    Add("Bob", 0, 0, 10.0f, 5.0f, "", 1);
    EXPECT_FALSE(m_pStats->Calculate(2));  // heat 2 has nothing yet
    EXPECT_EQ(m_pStats->GetCount(), 0);
    EXPECT_THROW(m_pStats->GetRecord(0), CStatisticsError);

    m_bed.m_pEngine->SetHeat(2);
    Add("Bob", 1, 0, 12.0f, 4.8f, "", 2);
    ASSERT_EQ(m_pStats->GetAllRecords().size(), 2u);
    EXPECT_EQ(Record(0).strName, "Bob Heat-1");
    EXPECT_EQ(Record(1).strName, "Bob Heat-2");
    EXPECT_FLOAT_EQ(Record(1).fLaneResult[1], 12.0f);

    ASSERT_TRUE(m_pStats->Calculate(2));
    ASSERT_EQ(m_pStats->GetCount(), 1);
    EXPECT_EQ(m_pStats->GetRecord(0).strName, "Bob Heat-2");
    EXPECT_THROW(m_pStats->GetRecord(1), CStatisticsError);
    ASSERT_TRUE(m_pStats->Calculate(0));
    EXPECT_EQ(m_pStats->GetCount(), 2);
}

TEST_F(StatisticsTest, EfficiencyIsCutTo100AndTiedLapsRankTheLowerLaneFirst)
{
    // 15 laps on lane 0 where 60 s at a best lap of 5 s allow 12: 125 %.
    Add("Ann", 0, 0, 15.0f, 5.0f);
    // Equal best laps on lanes 2 and 5.
    Add("Bob", 5, 0, 10.0f, 4.5f);
    Add("Bob", 2, 0, 20.0f, 4.5f);
    ASSERT_TRUE(m_pStats->Calculate(1));
    const StructStatRecord ann = m_pStats->GetRecord(0);
    EXPECT_EQ(ann.fLaneEfficiency[0], 100.0f);
    EXPECT_EQ(ann.fTotalEfficiency, 100.0f);
    EXPECT_EQ(ann.fBestEfficiency, 100.0f);
    // Lane 0 ranks first; no other lane is above 0, so every later rank
    // lands on lane 1, the last one standing.
    EXPECT_EQ(ann.nEfficiencyLaneRank[0], 1);
    EXPECT_EQ(ann.nEfficiencyLaneRank[1], 8);
    for (int nLane = 2; nLane < 8; ++nLane) EXPECT_EQ(ann.nEfficiencyLaneRank[nLane], -1) << nLane;

    const StructStatRecord bob = m_pStats->GetRecord(1);
    EXPECT_EQ(bob.nLapTimeLaneRank[2], 1);
    EXPECT_EQ(bob.nLapTimeLaneRank[5], 2);
    EXPECT_FLOAT_EQ(bob.fBestLapOverall, 4.5f);
    // Lanes without a lap rank after them, in lane order.
    EXPECT_EQ(bob.nLapTimeLaneRank[0], 3);
    EXPECT_EQ(bob.nLapTimeLaneRank[7], 8);
}

// Four drivers on four lanes, each starting on his own lane and moving one
// lane on after every stint; worked out by hand.
class StatisticsGoldenTest : public StatisticsTest
{
protected:
    struct Stint { float fResult, fCumulative, fBestLap; };
    struct Driver { const char* pszName; const char* pszComment; Stint stints[4]; };

    void SetUp() override
    {
        StatisticsTest::SetUp();
        g_pSettings->NumberOfLanes.Set(4);
        g_pSettings->LaneRotation[3].Set(1);  // lane 4 moves on to lane 1
    }
    void InsertHeat(const Driver (&drivers)[4])
    {
        for (int s = 0; s < 4; ++s)
            for (int d = 0; d < 4; ++d) {
                const Stint& st = drivers[d].stints[s];
                m_pStats->AddResult(drivers[d].pszName, "Club", (d + s) % 4, 1, st.fResult, st.fCumulative, 0.0f,
                                    st.fBestLap, drivers[d].pszComment, 0);
            }
    }
    void ExpectRanks(std::vector<std::vector<int>> expected, int (StructStatRecord::*pRanks)[8], const char* pszWhat)
    {
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(Four(m_pStats->GetRecord(d).*pRanks), expected[d]) << pszWhat << " of driver " << d;
    }
    void ExpectEfficiencies(std::vector<std::vector<float>> expected, std::vector<float> totals)
    {
        for (int d = 0; d < 4; ++d) {
            const StructStatRecord r = m_pStats->GetRecord(d);
            for (int l = 0; l < 4; ++l) EXPECT_NEAR(r.fLaneEfficiency[l], expected[d][l], 0.001) << d << " " << l;
            EXPECT_NEAR(r.fTotalEfficiency, totals[d], 0.001) << d;
        }
    }
    // The lap-time pass is the same for both styles: the same best laps.
    void ExpectLapTimePass()
    {
        ExpectRanks({{3, 2, 1, 4}, {1, 2, 4, 3}, {3, 2, 4, 1}, {4, 1, 3, 2}}, &StructStatRecord::nLapTimeLaneRank,
                    "lap-time lane ranks");
        ExpectRanks({{2, 2, 1, 4}, {1, 1, 3, 2}, {3, 3, 4, 1}, {4, 4, 2, 3}}, &StructStatRecord::nDriverLapTimeRank,
                    "driver lap-time ranks");
        EXPECT_EQ(FourF(m_pStats->m_lapTime.fLaneBest), (std::vector<float>{5.3f, 5.5f, 5.5f, 5.4f}));
        EXPECT_EQ(m_pStats->m_lapTime.nBestLane, 0);
        EXPECT_EQ(m_pStats->m_lapTime.nBestDriver, 1);
        EXPECT_FLOAT_EQ(m_pStats->GetRecord(3).fBestLapOverall, 5.7f);
        // Comments ascending as byte strings: "", "5.301", "5.455", "5.512".
        std::vector<int> comments;
        for (int d = 0; d < 4; ++d) comments.push_back(m_pStats->GetRecord(d).nCommentRank);
        EXPECT_EQ(comments, (std::vector<int>{4, 2, 1, 3}));
        // Every driver drives lanes start, start+1, ... around the four.
        EXPECT_EQ(Four(m_pStats->GetRecord(2).nStintLane), (std::vector<int>{2, 3, 0, 1}));
        EXPECT_EQ(m_pStats->GetRecord(2).nStintLane[4], -1);
    }
};

TEST_F(StatisticsGoldenTest, TimeRaceHeat)
{
    // Results in laps (10 sections: .5 is half a lap), totals after each stint.
    const Driver drivers[4] = {
        {"A", "5.512", {{0, 10.0f, 5.8f}, {0, 20.5f, 5.6f}, {0, 31.5f, 5.5f}, {0, 41.0f, 6.0f}}},
        {"B", "5.301", {{0, 11.0f, 5.5f}, {0, 21.0f, 5.9f}, {0, 31.5f, 5.6f}, {0, 43.0f, 5.3f}}},
        {"C", "", {{0, 9.5f, 6.0f}, {0, 20.5f, 5.4f}, {0, 30.5f, 5.8f}, {0, 41.0f, 5.6f}}},
        {"D", "5.455", {{0, 10.5f, 5.7f}, {0, 19.5f, 6.1f}, {0, 29.5f, 5.7f}, {0, 39.5f, 5.8f}}},
    };
    InsertHeat(drivers);
    ASSERT_TRUE(m_pStats->Calculate(1));
    ASSERT_EQ(m_pStats->GetCount(), 4);
    EXPECT_EQ(FourF(m_pStats->GetRecord(1).fLaneResult), (std::vector<float>{11.5f, 11.0f, 10.0f, 10.5f}));
    ExpectLapTimePass();

    // Results: the largest is best.
    ExpectRanks({{3, 2, 1, 4}, {1, 2, 4, 3}, {3, 2, 4, 1}, {4, 2, 3, 1}}, &StructStatRecord::nResultLaneRank,
                "result lane ranks");
    ExpectRanks({{2, 2, 1, 4}, {1, 1, 2, 2}, {3, 3, 4, 1}, {4, 4, 3, 3}}, &StructStatRecord::nDriverResultRank,
                "driver result ranks");
    EXPECT_EQ(FourF(m_pStats->m_result.fLaneBest), (std::vector<float>{11.5f, 11.0f, 11.0f, 11.0f}));
    EXPECT_EQ(m_pStats->m_result.nBestLane, 0);
    EXPECT_EQ(m_pStats->m_result.nBestDriver, 1);
    EXPECT_FLOAT_EQ(m_pStats->GetRecord(3).fBestResult, 10.5f);

    // Efficiency: laps driven over 60 s / best lap.
    ExpectEfficiencies({{96.6667f, 98.0f, 100.0f, 95.0f},
                        {100.0f, 100.0f, 98.3333f, 98.0f},
                        {96.6667f, 98.0f, 95.0f, 99.0f},
                        {91.5f, 95.0f, 96.6667f, 99.75f}},
                       {97.6930f, 99.7365f, 97.2250f, 95.7958f});
    ExpectRanks({{3, 2, 1, 4}, {1, 2, 3, 4}, {3, 2, 4, 1}, {4, 3, 2, 1}}, &StructStatRecord::nEfficiencyLaneRank,
                "efficiency lane ranks");
    ExpectRanks({{2, 2, 1, 4}, {1, 1, 2, 3}, {3, 3, 4, 2}, {4, 4, 3, 1}}, &StructStatRecord::nDriverEfficiencyRank,
                "driver efficiency ranks");
    EXPECT_EQ(m_pStats->m_efficiency.nBestLane, 0);
    EXPECT_EQ(m_pStats->m_efficiency.nBestDriver, 1);
    EXPECT_NEAR(m_pStats->m_efficiency.fLaneBest[3], 99.75f, 0.001);
    EXPECT_NEAR(m_pStats->GetRecord(2).fBestEfficiency, 99.0f, 0.001);

    // Stints: the largest total after each stint.
    ExpectRanks({{3, 2, 1, 2}, {1, 1, 2, 1}, {4, 3, 3, 3}, {2, 4, 4, 4}}, &StructStatRecord::nStintRank, "stint ranks");
}

TEST_F(StatisticsGoldenTest, EveryLaneDrivesTheLapsHeat)
{
    g_pSettings->RaceDurationStyle.Set(3);
    g_pSettings->StintTime.Set(10);  // laps per stint
    // Results are stint times in seconds; the smallest is best.
    const Driver drivers[4] = {
        {"A", "5.512", {{60, 60, 5.8f}, {58, 118, 5.6f}, {57, 175, 5.5f}, {62, 237, 6.0f}}},
        {"B", "5.301", {{56, 56, 5.5f}, {61, 117, 5.9f}, {58, 175, 5.6f}, {55, 230, 5.3f}}},
        {"C", "", {{63, 63, 6.0f}, {56, 119, 5.4f}, {60, 179, 5.8f}, {58, 237, 5.6f}}},
        {"D", "5.455", {{59, 59, 5.7f}, {64, 123, 6.1f}, {59, 182, 5.7f}, {60, 242, 5.8f}}},
    };
    InsertHeat(drivers);
    ASSERT_TRUE(m_pStats->Calculate(0));
    ExpectLapTimePass();

    ExpectRanks({{3, 2, 1, 4}, {1, 2, 4, 3}, {3, 2, 4, 1}, {4, 1, 3, 2}}, &StructStatRecord::nResultLaneRank,
                "result lane ranks");
    ExpectRanks({{2, 2, 1, 4}, {1, 1, 3, 2}, {3, 3, 4, 1}, {4, 4, 2, 3}}, &StructStatRecord::nDriverResultRank,
                "driver result ranks");
    EXPECT_EQ(FourF(m_pStats->m_result.fLaneBest), (std::vector<float>{55, 56, 57, 56}));
    EXPECT_EQ(m_pStats->m_result.nBestLane, 0);
    EXPECT_EQ(m_pStats->m_result.nBestDriver, 1);

    // Efficiency: the stint's laps at the best lap over the time taken.
    ExpectEfficiencies({{96.6667f, 96.5517f, 96.4912f, 96.7742f},
                        {96.3636f, 98.2143f, 96.7213f, 96.5517f},
                        {96.6667f, 96.5517f, 95.2381f, 96.4286f},
                        {95.3125f, 96.6102f, 96.6667f, 96.6102f}},
                       {96.6245f, 96.9565f, 96.2025f, 96.2810f});
    ExpectRanks({{2, 3, 4, 1}, {4, 1, 2, 3}, {1, 2, 4, 3}, {4, 2, 1, 3}}, &StructStatRecord::nEfficiencyLaneRank,
                "efficiency lane ranks");
    ExpectRanks({{1, 3, 3, 1}, {3, 1, 1, 3}, {2, 4, 4, 4}, {4, 2, 2, 2}}, &StructStatRecord::nDriverEfficiencyRank,
                "driver efficiency ranks");
    EXPECT_EQ(m_pStats->m_efficiency.nBestLane, 1);
    EXPECT_EQ(m_pStats->m_efficiency.nBestDriver, 1);

    // Stints: the smallest total time after each stint.
    ExpectRanks({{3, 2, 1, 2}, {1, 1, 2, 1}, {4, 3, 3, 3}, {2, 4, 4, 4}}, &StructStatRecord::nStintRank, "stint ranks");
}

TEST_F(StatisticsTest, LaneRotationLeavingTheLanesEndsTheCalculation)
{
    Add("Ann", 0, 0, 10.0f, 5.0f);
    ASSERT_TRUE(m_pStats->Calculate(1));
    g_pSettings->LaneRotation[1].Set(12);  // lane 2 "moves on" to lane 12
    try {
        m_pStats->Calculate(1);
        FAIL() << "no error";
    } catch (const CStatisticsError& e) {
        EXPECT_STREQ(e.what(), "Stats calc exception");
    }
}

TEST_F(StatisticsTest, ZoneCorrectionShiftsDistancesOrTheComment)
{
    CLinkFakesFixture link;
    g_pSettings->ResultFactor.Set(2.0);
    struct Case { bool bPoints; bool bCommentMode; float fLane; float fCumulative; float fHighest; const char* pszComment; };
    const Case cases[] = {
        // Distance: each value + new - old in laps.sections (lane 2: 10.5 + 21.3 - 20.5).
        {false, false, 11.3f, 21.3f, 21.3f, "5.50"},
        {false, true, 10.5f, 20.5f, 20.5f, " 6.30"},
        // Points: the difference of the two as points (2 x 21.3 - 2 x 20.5 = 1.6).
        {true, false, 12.1f, 22.1f, 22.1f, "5.50"},
        {true, true, 10.5f, 20.5f, 20.5f, " 7.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bPoints << c.bCommentMode);
        m_pStats->Clear();
        link.m_runtime.bServer = c.bPoints;
        link.m_settings.bConvertToPoints = c.bPoints;
        Add("Ann", 1, 0, 10.0f, 5.0f, "5.50");
        Add("Ann", 2, 0, 20.5f, 5.0f);
        m_pStats->ZoneCorrection("Nobody", 2, 20.5, 21.3, c.bCommentMode);  // no record: nothing happens
        m_pStats->ZoneCorrection("Ann", 2, 20.5, 21.3, c.bCommentMode);
        const StructStatRecord& r = Record(0);
        EXPECT_FLOAT_EQ(r.fLaneResult[2], c.fLane);
        EXPECT_FLOAT_EQ(r.fCumulativeResult[2], c.fCumulative);
        EXPECT_FLOAT_EQ(r.fHighestCumulative, c.fHighest);
        EXPECT_EQ(r.strComment, c.pszComment);
        EXPECT_FLOAT_EQ(r.fLaneResult[1], 10.0f);
    }
}

TEST_F(StatisticsTest, ExportedTextImportsToTheSameRecords)
{
    g_pSettings->StartLinePos.Set(5);
    Add("Ann", 3, 0, 10.5f, 5.25f, "Q;1");
    Add("Bob; Jr", 4, 0, 11.0f, 5.5f);
    Add("Ann", 4, 0, 21.25f, 5.125f);
    Add("Bob; Jr", 5, 0, 22.5f, 5.75f, "Q2");
    m_pStats->AddResult("Cy", "Other", 6, 2, 0, 9.75f, 1.5f, 6.0f, "", 1);
    const std::vector<StructStatRecord> before = m_pStats->GetAllRecords();
    const std::string strPath = m_bed.m_data.File("Stats.txt");
    ASSERT_TRUE(m_pStats->ExportText(strPath));
    const std::string strText = ReadBytes(strPath);
    EXPECT_EQ(strText.substr(0, strText.find('\n') + 1),
              "Ann\tClub\t0\t1\t3\t0.000000\t0.000000\t0.000000\t99.999001\tQ;1\t0\r\n");

    ASSERT_TRUE(m_pStats->ImportText(strPath));
    const std::vector<StructStatRecord>& after = m_pStats->GetAllRecords();
    ASSERT_EQ(after.size(), before.size());
    const auto noSemicolon = [](std::string s) { return s.erase(s.find(';'), 1); };
    EXPECT_EQ(after[0].strComment, "Q1");
    EXPECT_EQ(after[1].strName, noSemicolon(before[1].strName));
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        const StructStatRecord& a = after[i];
        const StructStatRecord& b = before[i];
        EXPECT_EQ(a.strName.size() + (i == 1), b.strName.size());
        EXPECT_EQ(a.strClass, b.strClass);
        EXPECT_EQ(a.nHeat, b.nHeat);
        EXPECT_EQ(a.nStartLane, b.nStartLane);
        EXPECT_EQ(a.fCarriedValue, b.fCarriedValue);
        EXPECT_EQ(a.fHighestCumulative, b.fHighestCumulative);
        EXPECT_EQ(FourF(a.fLaneResult), FourF(b.fLaneResult));
        for (int l = 0; l < 8; ++l) {
            EXPECT_EQ(a.fLaneResult[l], b.fLaneResult[l]) << l;
            EXPECT_EQ(a.fCumulativeResult[l], b.fCumulativeResult[l]) << l;
            EXPECT_EQ(a.fBestLap[l], b.fBestLap[l]) << l;
            EXPECT_EQ(a.bRecordFlag[l], b.bRecordFlag[l]) << l;
        }
    }
    EXPECT_TRUE(m_pStats->bHasComments);
    // A file that cannot be read changes nothing.
    EXPECT_FALSE(m_pStats->ImportText(m_bed.m_data.File("missing.txt")));
    EXPECT_EQ(m_pStats->GetAllRecords().size(), before.size());
}

TEST_F(StatisticsTest, ImportSkipsBadLinesAndKeepsTheRest)
{
    // A lane of 9 and a start lane of -1 are left out; an empty line is no
    // record; a twelfth cell is ignored; ',' is a decimal separator; the last
    // line without a line feed counts because its last cell is not empty.
    const std::string strText =
        "Ann\tClub\t0\t1\t0\t10,5\t10.5\t0\t5.5\tQ\t1\textra\r\n"
        "Ann\tClub\t9\t1\t0\t11\t21.5\t0\t5.4\tQ\t0\r\n"
        "\r\n"
        "Bob\tClub\t2\t1\t-1\t9\t9\t0\t6.1\t\t0\n"
        "Cy\tClub\t1\t3\t1\t8.5\t8.5\t0.5\t---\t\t0";
    const std::string strPath = m_bed.m_data.File("Stats.txt");
    WriteBytes(strPath, strText);
    ASSERT_TRUE(m_pStats->ImportText(strPath));
    ASSERT_EQ(m_pStats->GetAllRecords().size(), 2u);
    EXPECT_EQ(Record(0).strName, "Ann");
    EXPECT_FLOAT_EQ(Record(0).fLaneResult[0], 10.5f);
    EXPECT_EQ(Record(0).bRecordFlag[0], 1);
    EXPECT_FLOAT_EQ(Record(0).fHighestCumulative, 10.5f);
    EXPECT_EQ(Record(1).strName, "Cy");
    EXPECT_EQ(Record(1).nHeat, 3);
    EXPECT_FLOAT_EQ(Record(1).fCarriedValue, 0.5f);
    // A best lap that reads as 0 or less ("---") is no time, not the fastest.
    EXPECT_EQ(Record(1).fBestLap[1], static_cast<float>(NO_TIME));
    // The calculation goes on over what was read.
    EXPECT_TRUE(m_pStats->Calculate(0));

    // A last line whose last cell is empty is no record.
    m_pStats->ImportFromText("Dee\tClub\t1\t1\t1\t8\t8\t0\t6\t\t");
    EXPECT_TRUE(m_pStats->GetAllRecords().empty());

    // A name opening with a zero-width no-break space loses it: exported
    // first in the file it would read back as a byte-order mark, and the
    // driver would come back as two.
    m_pStats->ImportFromText("\xEF\xBB\xBF" "Eve\tClub\t0\t1\t0\t8\t8\t0\t6\t\t0\n"
                             "\xEF\xBB\xBF" "Eve\tClub\t1\t1\t1\t9\t17\t0\t6\t\t0\n");
    ASSERT_EQ(m_pStats->GetAllRecords().size(), 1u);
    EXPECT_EQ(Record(0).strName, "Eve");
    ASSERT_TRUE(m_pStats->ExportText(strPath));
    ASSERT_TRUE(m_pStats->ImportText(strPath));
    EXPECT_EQ(m_pStats->GetAllRecords().size(), 1u);
}

}  // namespace


// A lane outside 0-7 from inside the program is a fault that ends it (the
// fatal box, shown on standard error here, names the check).
TEST(StatisticsDeathTest, LanesOutsideTheTrackEndTheProgram)
{
    CLaneFixture f;
    CStatistics* pStats = CStatistics::GetInstance();
    CStdErrPrompt prompt;
    const auto shown = [&](const std::function<void()>& call) {
        CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
        call();
    };
    EXPECT_EXIT(shown([&] { pStats->AddResult("Ann", "", -1, 1, 0, 1, 0, 5, "", 0); }), testing::ExitedWithCode(8),
                "Negativ nLane");
    EXPECT_EXIT(shown([&] { pStats->AddResult("Ann", "", 8, 1, 0, 1, 0, 5, "", 0); }), testing::ExitedWithCode(8),
                "nLane out of bounds");
    EXPECT_EXIT(shown([&] { pStats->ZoneCorrection("Ann", 8, 1, 2, false); }), testing::ExitedWithCode(8),
                "Invalid nLane");
    EXPECT_TRUE(pStats->GetAllRecords().empty());
    CStatistics::DestroyInstance();
}

}  // namespace StatisticsTests
