// The team race: team counts and totals, the team rows on the scoreboard
// (through the link message queue) and on the result page, the lane names
// with the team, and the checks of teams and of the race setup.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "HeatRaceHarness.h"
#include "RaceManagers/Formats/RaceManagerTeamRace.h"
#include "RaceManagers/RaceSetupValues.h"
#include "RaceManagers/ResultPageSink.h"

#include <gtest/gtest.h>

#include <map>

namespace RaceManagerTeamRaceTests {

namespace {
class CRecordingResultPage : public IResultPageSink
{
public:
    void AddTitle(const std::string&) override {}
    void AddColumn(int, const std::string&, uint8_t, int) override {}
    void AddItem(int nRow, int nLogical, const std::string& strText) override
    {
        cells[{nRow, nLogical}] = strText;
        nRows = std::max(nRows, nRow + 1);
    }
    int GetCount() override { return nRows; }
    IColManager& GetColManager() override { throw std::logic_error("not used"); }
    bool IsFilled() override { return false; }
    std::map<std::pair<int, int>, std::string> cells;
    int nRows = 0;
};

class TeamRace : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        Drain();
        m_pEngine->SetRaceType(eRaceTypeTeamRace);
    }
    CRaceManagerTeamRace& Team() { return static_cast<CRaceManagerTeamRace&>(Race()); }
    std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }
    void AddTeamHeat(const std::vector<std::pair<std::string, std::string>>& drivers)
    {
        AddHeat(1, static_cast<int>(drivers.size()));
        for (size_t i = 0; i < drivers.size(); ++i) {
            Entries().SetDriver(static_cast<int>(i), drivers[i].first);
            Entries().SetComment(static_cast<int>(i), drivers[i].second);
        }
    }
    // Every queued scoreboard record, decoded.
    std::vector<structScoreboardRecord> Drain() { return PopScoreboardRecords(); }
    // A driver's record as the scoreboard fills it (no lane: the score as given).
    void DriverRecord(const std::string& strDriver, const std::string& strTeam, double dLaps, double dScore)
    {
        structScoreboardRecord r;
        r.strDriver = strDriver;
        r.strComment = strTeam;
        r.dTotalLaps = dLaps;
        r.dScore = dScore;
        EXPECT_TRUE(Team().FillScoreboardRecord(0, &r));
    }
};
}  // namespace

TEST_F(TeamRace, TotalsOfUnevenTeams)
{
    AddTeamHeat({{"A", "Red"}, {"B", "Red"}, {"C", "Red"}, {"D", "Blue"}, {"E", "Blue"}});
    Team().BuildTeams();
    EXPECT_EQ(Team().GetTeamNames(), (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_EQ(Team().GetTeamSizes(), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(Team().GetLargestTeamSize(), 3);
    // Before anyone has laps the scores are plain sums.
    DriverRecord("D", "Blue", 0, 4);
    EXPECT_EQ(Team().GetTeamTotals("Blue"), std::make_pair(0.0, 4.0));
    for (const char* p : {"A", "B", "C"}) DriverRecord(p, "Red", 10, 10);
    DriverRecord("D", "Blue", 10, 11);
    DriverRecord("E", "Blue", 10, 12);
    EXPECT_EQ(Team().GetTeamTotals("Red"), std::make_pair(30.0, 30.0));
    const std::pair<double, double> blue = Team().GetTeamTotals("Blue");
    EXPECT_EQ(blue.first, 20.0);
    EXPECT_DOUBLE_EQ(blue.second, CDistanceMath::GetInstance()->LapFractionToSections(23.0 / 2 * 3));
    // Sections are added as sections (four per lap): 2.3 + 1.2 = 4.1.
    g_pSettings->TrackSections.Set(4);
    Team().ClearTeams();
    Team().UpdateTeamCount("A", "Red", 2.3, 0);
    Team().UpdateTeamCount("B", "Red", 1.2, 0);
    EXPECT_DOUBLE_EQ(Team().GetTeamTotals("Red").first, 4.1);

    // Every driver record posts the team's row beside it: a 168-byte record
    // with the team as driver and no comment.
    Team().ClearTeams();
    Team().BuildTeams();
    Drain();
    DriverRecord("A", "Red", 10, 10);
    DriverRecord("D", "Blue", 10, 11);
    const auto records = Drain();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].strDriver, "Red");
    EXPECT_EQ(records[0].strComment, "");
    EXPECT_EQ(records[0].dTotalLaps, 10.0);
    EXPECT_EQ(records[1].strDriver, "Blue");
    EXPECT_DOUBLE_EQ(records[1].dScore, 11.0 * 3);
    EXPECT_EQ(records[1].eCmd, 80);
}

TEST_F(TeamRace, DriversWithoutTeamAndOtherRecords)
{
    AddTeamHeat({{"A", "Red"}, {"B", ""}});
    CRecordingScoreboard board;
    m_pEngine->m_pScoreboard = &board;
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(1);
    Team().SetupMainDisplay(&m_surface);
    m_pEngine->m_pScoreboard = nullptr;
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, Text(637));
    EXPECT_EQ(Team().GetTeamNames(), std::vector<std::string>{"Red"});
    // The starting row of each team heads the scoreboard.
    auto records = Drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strDriver, "Red");
    EXPECT_EQ(records[0].dScore, 100000.0);
    EXPECT_EQ(records[0].nHeat, 1);
    EXPECT_EQ(records[0].nOrigin, 0);
    // Neither the driver without a team nor a reset record moves a team row.
    DriverRecord("B", "", 10, 10);
    structScoreboardRecord reset;
    reset.eCmd = 101;
    reset.strComment = "Red";
    EXPECT_TRUE(Team().FillScoreboardRecord(0, &reset));
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(Team().GetTeamTotals("Red").first, 0.0);
    EXPECT_EQ(Team().GetTeamSizes(), std::vector<int32_t>{1});
    // Long team names are cut for the scoreboard.
    Entries().SetComment(1, std::string(45, 'T'));
    m_pEngine->m_pScoreboard = &board;
    Team().SetupMainDisplay(&m_surface);
    m_pEngine->m_pScoreboard = nullptr;
    records = Drain();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].strDriver, std::string(19, 'T'));
    EXPECT_EQ(m_bed.m_prompt.Count(), 1u) << "every driver has a team now";
}

TEST_F(TeamRace, NamesRowsAndSetup)
{
    AddTeamHeat({{"A", "Red"}, {"B", "Blue"}});
    EXPECT_EQ(Team().GetDisplayName(0, "A"), "A /  Red");
    EXPECT_EQ(Team().GetDisplayName(0, ""), "");
    // The team rows after the driver rows.
    Team().BuildTeams();
    Team().UpdateTeamCount("A", "Red", 12, 12);
    CRecordingResultPage page;
    page.AddItem(1, eResultDriver, "B");
    Team().AddTeamRowsToResult(&page);
    EXPECT_EQ(page.nRows, 4);
    EXPECT_EQ(page.cells[std::make_pair(2, int(eResultPos))], "-");
    EXPECT_EQ(page.cells[std::make_pair(2, int(eResultDriver))], "Red");
    EXPECT_EQ(page.cells[std::make_pair(2, int(eResultComment))], "");
    EXPECT_EQ(page.cells[std::make_pair(2, int(eResultRaceResult))], CUtil::FormatLaps(12, false));
    EXPECT_EQ(page.cells[std::make_pair(3, int(eResultDriver))], "Blue");
    EXPECT_EQ(page.cells[std::make_pair(3, int(eResultRaceResult))], "");
    // A race by laps is refused.
    CRaceSetupValues setup;
    setup.bRaceByLaps = true;
    std::string strWarnings;
    EXPECT_FALSE(Team().ValidateSetup(&setup, strWarnings, false));
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, Text(638));
    setup.bRaceByLaps = false;
    EXPECT_TRUE(Team().ValidateSetup(&setup, strWarnings, false));
}

TEST_F(TeamRace, TotalsRestartWithTheRound)
{
    AddTeamHeat({{"A", "Red"}, {"B", "Red"}, {"C", "Blue"}, {"D", "Blue"}});
    g_pSettings->MaxRound.Set(2);
    ShowRace();
    m_pTick->OnButtonStart();
    DriverRecord("A", "Red", 5, 5);
    EXPECT_EQ(Team().GetTeamTotals("Red").first, 5.0);
    // Stint 2 keeps them.
    m_pEngine->PauseLanes();
    g_pSettings->Stint.Set(2);
    Team().StartOfStint();
    EXPECT_EQ(Team().GetTeamTotals("Red").first, 5.0);
    // Round 2 starts from nothing.
    g_pSettings->Round.Set(2);
    g_pSettings->Stint.Set(1);
    Team().StartOfStint();
    EXPECT_EQ(Team().GetTeamTotals("Red").first, 0.0);
    EXPECT_EQ(Team().GetTeamSizes(), (std::vector<int32_t>{2, 2}));
}

}  // namespace RaceManagerTeamRaceTests
