// The race formats' default work on the entry grid and the result page, and
// the confirmation of an unusual setup.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "EngineTestBed.h"
#include "GridFakes.h"
#include "LinkFakes.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "RaceManagers/RaceSetupValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace RaceManagerPagesTests {

namespace {
// Headings are compared against the dictionary's strings by number, so the expected texts follow
// whatever language the dictionary holds instead of fixed words.
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

// A format with a number of rounds, results per round or per heat.
class CRoundsManager : public CRaceManagerBase
{
public:
    // One class stands in for several race formats: the round count and the per-round flag are
    // simply returned by the two overrides below.
    CRoundsManager(int nRounds, bool bPerRound) : m_nRounds(nRounds), m_bPerRound(bPerRound) {}
    int GetNumberOfRounds() override { return m_nRounds; }
    bool HasResultsPerRound() override { return m_bPerRound; }
    // Records how many rows the page held when team rows were requested. The tests read this as
    // the number of entry rows written before the team rows.
    void AddTeamRowsToResult(IResultPageSink* pResult) override { nRowsBeforeTeams = pResult->GetCount(); }
    // Stays -1 while AddTeamRowsToResult has never been called; the filled-page test relies on
    // that.
    int nRowsBeforeTeams = -1;

private:
    int m_nRounds;
    bool m_bPerRound;
};

class RaceManagerPagesTest : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine().SetRaceType(eRaceTypeFreePractice); }
    void TearDown() override { m_bed.DestroyEngine(); }
    // Makes a format with these rounds the engine's current one (the
    // factory stays installed to the end of the test).
    void UseCurrentFormat(int nRounds, bool bPerRound)
    {
        // The held hook is destroyed before the new one is built, so two hooks never exist at
        // once.
        m_formats.reset();
        // The factory ignores the race type it is given and always builds a rounds manager. The
        // values are captured by copy, so the lambda outlives this call.
        m_formats.emplace([=](int) -> CRaceManagerBase* { return new CRoundsManager(nRounds, bPerRound); });
        // A change of race type builds the format anew.
        m_bed.m_pEngine->SetRaceType(eRaceTypeQualifying);
        // Passing through qualifying first makes heat race a real change even when an earlier case
        // already left the engine on heat race, so the format is rebuilt every time.
        m_bed.m_pEngine->SetRaceType(eRaceTypeHeatRace);
    }
    // A grid of the given drivers ("" for a row without one) over the
    // columns Driver, Track, Heat and Lane; every other cell holds "old".
    static std::unique_ptr<CRecordingEntryGrid> MakeGrid(const std::vector<std::string>& drivers)
    {
        auto pGrid = std::make_unique<CRecordingEntryGrid>(static_cast<int>(drivers.size()));
        // The layout limits the grid to these four columns; Setup is then applied for the entry
        // grid with option 0.
        pGrid->cols.layouts[eReportEntryGrid] = {eEntryDriver, eEntryTrack, eEntryHeat, eEntryLane};
        pGrid->cols.Setup(eReportEntryGrid, 0);
        for (size_t i = 0; i < drivers.size(); ++i) {
            pGrid->Put(static_cast<int>(i), eEntryDriver, drivers[i]);
            // Any cell still reading "old" after a call shows that the call left it untouched.
            for (int nColumn : {eEntryTrack, eEntryHeat, eEntryLane}) pGrid->Put(static_cast<int>(i), nColumn, "old");
        }
        return pGrid;
    }
    // Names run from "Driver 1" to "Driver n"; an n below 1 gives an empty list.
    static std::vector<std::string> Drivers(int n)
    {
        std::vector<std::string> drivers;
        for (int i = 1; i <= n; ++i) drivers.push_back("Driver " + std::to_string(i));
        return drivers;
    }

    // Empty until UseCurrentFormat installs a factory. Reassigning it replaces the hook, which
    // then lasts until the fixture ends.
    std::optional<CScopedHook<CRaceFormatFactoryHook>> m_formats;
    CEngineTestBed m_bed{false};
    // This alias is declared after m_bed, so m_bed is constructed first and the reference binds to
    // a live object.
    CRecordingPrompt& m_prompt = m_bed.m_prompt;
};
}  // namespace

// Example: 20 drivers with at most 8 per heat give 8, 8 and 4. Zero or negative drivers give no
// heats.
TEST_F(RaceManagerPagesTest, HeatDistributionFillsHeatsToTheMaximum)
{
    struct Case { int nDrivers, nMax; std::vector<uint16_t> sizes; };
    const std::vector<Case> cases = {
        {10, 8, {8, 2}}, {8, 8, {8}}, {20, 8, {8, 8, 4}}, {3, 8, {3}}, {0, 8, {}}, {-2, 8, {}},
        // A maximum below 1 still uses the drivers up, one per heat.
        {3, 0, {1, 1, 1}},
    };
    CRaceManagerBase base;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nDrivers << " drivers, maximum " << c.nMax);
        // The vectors start with stale values, which shows the call replaces them rather than
        // appending. The flags come back as one zero per heat.
        std::vector<uint16_t> sizes = {5, 5, 5, 5};
        std::vector<uint8_t> flags = {1, 1, 1, 1};
        base.CalcHeatDistribution(c.nDrivers, c.nMax, sizes, flags);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(flags, std::vector<uint8_t>(c.sizes.size(), 0));
    }
}

TEST_F(RaceManagerPagesTest, HeatsAndLanes)
{
    struct Case {
        const char* name;
        std::vector<std::string> drivers;
        std::vector<uint16_t> sizes;
        std::vector<uint8_t> flags;
        int nInactiveLane;  // 0-based, -1 for none
        std::vector<std::pair<std::string, std::string>> expected;  // heat, lane per row
        // The heat sizes the grid holds after the call; they may grow past the given distribution.
        std::vector<uint16_t> sizesAfter;
    };
    const std::vector<std::string> colours = {"Red", "White", "Green", "Orange", "Blue", "Yellow", "Purple", "Black"};
    // Builds the expected lane label, e.g. Lane(3) is "3 (Green)".
    auto Lane = [&](int n) { return std::to_string(n) + " (" + colours[n - 1] + ")"; };
    std::vector<std::pair<std::string, std::string>> tenDrivers;
    // With sizes {8, 2}, heats are numbered down from the last: the first eight rows form heat 2
    // on lanes 1 to 8, and the last two rows form heat 1.
    for (int n = 1; n <= 8; ++n) tenDrivers.emplace_back("2", Lane(n));
    tenDrivers.emplace_back("1", Lane(1));
    tenDrivers.emplace_back("1", Lane(2));
    std::vector<std::pair<std::string, std::string>> laneThreeOut;
    // With lane 3 out of use, seven lanes take the first seven drivers. The eighth row expects a
    // bare "9", a label with no colour.
    for (int n : {1, 2, 4, 5, 6, 7, 8}) laneThreeOut.emplace_back("1", Lane(n));
    laneThreeOut.emplace_back("1", "9");

    const std::vector<Case> cases = {
        {"ten drivers on eight lanes: the first rows run last", Drivers(10), {8, 2}, {0, 0}, -1, tenDrivers, {8, 2}},
        {"a lane not in use is skipped; the eighth driver waits", Drivers(8), {8}, {0}, 2, laneThreeOut, {8}},
        {"a row without a driver takes no place",
         {"A", "", "B", "C"}, {2, 1}, {0, 0}, -1,
         {{"2", Lane(1)}, {"", ""}, {"2", Lane(2)}, {"1", Lane(1)}}, {2, 1}},
        {"a heat flagged 1 gets no heat and no lane",
         Drivers(6), {2, 2, 2}, {0, 1, 0}, -1,
         {{"2", Lane(1)}, {"2", Lane(2)}, {"", ""}, {"", ""}, {"1", Lane(1)}, {"1", Lane(2)}}, {2, 2, 2}},
        {"heats beyond the distribution take the maximum per heat",
         Drivers(7), {2}, {0}, -1,
         {{"3", Lane(1)}, {"3", Lane(2)}, {"2", Lane(1)}, {"2", Lane(2)}, {"2", Lane(3)}, {"1", Lane(1)}, {"1", Lane(2)}},
         {2, 3, 3}},
        {"rows without drivers only are emptied", {"", ""}, {4}, {0}, -1, {{"", ""}, {"", ""}}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rotation value is (i + 1) % 8 + 1, e.g. lane 1 gets 2 and lane 8 gets 1. The lane
        // marked inactive gets 0, which takes it out of use.
        for (int i = 0; i < 8; ++i) g_pSettings->LaneRotation[i].Set(i == c.nInactiveLane ? 0 : (i + 1) % 8 + 1);
        auto pGrid = MakeGrid(c.drivers);
        pGrid->heatSizes = c.sizes;
        pGrid->heatFlags = c.flags;
        // The maximum per heat for heats added beyond the distribution. With 7 drivers and sizes
        // {2}, the sizes become {2, 3, 3}, and the third heat still gets size 3 though only two
        // drivers remain for it.
        pGrid->strMaxDrivers = "3";
        CRaceManagerBase base;
        base.AssignHeatsAndLanes(pGrid.get());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i);
            EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryHeat), c.expected[i].first);
            EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryLane), c.expected[i].second);
            EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryTrack), "old");
            // The driver and track cells must come through unchanged; only heat and lane are
            // rewritten.
            EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryDriver), c.drivers[i]);
        }
        EXPECT_EQ(pGrid->heatSizes, c.sizesAfter);
        // The flags grow in step with the sizes, one per heat.
        EXPECT_EQ(pGrid->heatFlags.size(), c.sizesAfter.size());
    }

    // An empty grid is left alone.
    auto pEmpty = MakeGrid({});
    pEmpty->heatSizes = {8};
    pEmpty->heatFlags = {0};
    CRaceManagerBase().AssignHeatsAndLanes(pEmpty.get());
    // No rows means no writes at all, and the given distribution is not altered.
    EXPECT_EQ(pEmpty->nWrites, 0);
    EXPECT_EQ(pEmpty->heatSizes, std::vector<uint16_t>{8});
}

TEST_F(RaceManagerPagesTest, TracksInTrackRotation)
{
    CLinkFakesFixture link;  // coordination mode 2: track rotation
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    pTracks->Clear();
    // Track 1 has eight lanes and track 2 has four. This capacity decides where the rotation moves
    // on to the next track.
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"North\"", 0));
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"South\"", 1));
    std::vector<std::string> drivers = Drivers(14);
    // An empty row at index 3 checks that a row without a driver takes no track place.
    drivers.insert(drivers.begin() + 3, "");
    CRaceManagerBase base;

    // No link runs: no track rotation, nothing is written.
    auto pGrid = MakeGrid(drivers);
    base.AssignTracks(pGrid.get());
    EXPECT_EQ(pGrid->nWrites, 0);

    // Drivers 1 to 8 on track 1, 9 to 12 on track 2, the rest stay on track 2.
    link.m_runtime.bServer = true;
    // The eight lanes of track 1 take drivers 1 to 8 and the four lanes of track 2 take 9 to 12.
    // Drivers 13 and 14 overflow and stay on the last track.
    base.AssignTracks(pGrid.get());
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) expected.push_back("1");
    for (int i = 0; i < 6; ++i) expected.push_back("2");
    // The empty row gets an empty track cell, so it is written rather than left at "old".
    expected.insert(expected.begin() + 3, "");
    for (size_t i = 0; i < drivers.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryTrack), expected[i]);
        EXPECT_EQ(pGrid->Cell(static_cast<int>(i), eEntryHeat), "old");
    }

    // A grid without a track column gets nothing.
    CRecordingEntryGrid noTrack(3);
    noTrack.cols.layouts[eReportEntryGrid] = {eEntryDriver, eEntryHeat, eEntryLane};
    noTrack.cols.Setup(eReportEntryGrid, 0);
    noTrack.Put(0, eEntryDriver, "A");
    // Even with the server running, a grid without a track column receives no writes.
    base.AssignTracks(&noTrack);
    EXPECT_EQ(noTrack.nWrites, 0);
    // The track configuration is a shared instance, so it is cleared for the tests that follow.
    pTracks->Clear();
}

TEST_F(RaceManagerPagesTest, TracksNotLinkedAreEmptied)
{
    // The link stops between the check for track rotation and the check for
    // linked tracks: the server runs for the first question only.
    class CStoppingRuntime : public CFakeLinkRuntime
    {
    public:
        // The post-decrement answers true once (1 > 0) and false afterwards (0 > 0). The first
        // server check therefore sees the link running and every later check does not.
        bool IsServerRunning() override { return nAnswers-- > 0; }
        int nAnswers = 1;
    };
    CLinkFakesFixture link;
    CStoppingRuntime runtime;
    // Installs this runtime for the rest of the test in place of the fixture's own.
    CScopedService<CLinkRuntimeSeam> linkRuntimeInstalled(&runtime);
    auto pGrid = MakeGrid({"A", "", "B"});
    CRaceManagerBase().AssignTracks(pGrid.get());
    for (int nRow = 0; nRow < 3; ++nRow) EXPECT_EQ(pGrid->Cell(nRow, eEntryTrack), "") << nRow;
    // Three writes, one per row: the row without a driver is emptied too.
    EXPECT_EQ(pGrid->nWrites, 3);
}

TEST_F(RaceManagerPagesTest, EntryGridColumns)
{
    g_pSettings->RacewayName.Set("Oval");
    struct Case {
        const char* name;
        int nRounds;
        bool bPerRound;
        std::vector<int> layout;
        // Each entry holds a column number, its heading and two numbers compared exactly as given.
        std::vector<structAddedColumn> expected;
    };
    // In the expected lists the columns come out ordered by column number rather than by layout
    // order: 13 sits between 11 and 14, and 12 comes before 10. Columns 14 to 16 take round
    // headings when results are per round and heat headings otherwise.
    const std::vector<Case> cases = {
        {"one round, no optional column", 1, true,
         {0, 1, 3, 8, 9, 10, 11, 14, 31, 32, 13},
         {{0, Text(60), 0, 25}, {1, Text(627), 0, 0}, {3, Text(61), 0, 20}, {8, Text(62), 2, 9},
          {9, Text(63), 2, 14}, {10, Text(251), 2, 0}, {11, Text(347), 2, 0}, {13, Text(351), 1, 0},
          {14, Text(55), 2, 0}, {31, Text(23), 2, 0}, {32, Text(56), 2, 0}}},
        {"three rounds with every column", 3, true,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11, 14, 15, 16, 30, 31, 32, 13},
         {{0, Text(60), 0, 25}, {1, Text(627), 0, 0}, {2, Text(556), 2, 0}, {3, Text(61), 0, 20},
          {4, Text(61) + " Q1", 0, 20}, {5, Text(61) + " Q2", 0, 20}, {6, Text(61) + " Q3", 0, 20},
          {7, Text(322), 2, 0}, {8, Text(62), 2, 9}, {9, Text(63), 2, 14}, {10, Text(251), 2, 0},
          {11, Text(347), 2, 0}, {12, Text(340), 1, 0}, {13, Text(351), 1, 0}, {14, Text(52) + " 1", 2, 0},
          {15, Text(52) + " 2", 2, 0}, {16, Text(52) + " 3", 2, 0}, {30, Text(66), 2, 0},
          {31, Text(23), 2, 0}, {32, Text(56), 2, 0}}},
        {"three rounds, results per heat, no combined column", 3, false,
         {0, 1, 3, 8, 9, 10, 11, 14, 15, 16, 31, 32, 13},
         {{0, Text(60), 0, 25}, {1, Text(627), 0, 0}, {3, Text(61), 0, 20}, {8, Text(62), 2, 9},
          {9, Text(63), 2, 14}, {10, Text(251), 2, 0}, {11, Text(347), 2, 0}, {13, Text(351), 1, 0},
          {14, Text(190) + "-1", 2, 0}, {15, Text(190) + "-2", 2, 0}, {16, Text(190) + "-3", 2, 0},
          {31, Text(23), 2, 0}, {32, Text(56), 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseCurrentFormat(c.nRounds, c.bPerRound);
        CRecordingEntryGrid grid(0);
        grid.cols.layouts[eReportEntryGrid] = c.layout;
        m_bed.m_pEngine->GetRaceManager()->SetupEntryDialog(&grid);
        // Setup is called exactly once, for the entry grid with option 0.
        EXPECT_EQ(grid.cols.setups, (std::vector<std::pair<int, int>>{{eReportEntryGrid, 0}}));
        // The title is the dictionary heading followed by " - " and the raceway name.
        EXPECT_EQ(grid.title, Text(59) + " - Oval");
        EXPECT_EQ(grid.columns, c.expected);
    }
}

TEST_F(RaceManagerPagesTest, ResultPageColumnsFollowWhatTheEntriesHold)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    // Entry 1 has no driver, so the page holds only Ann and Cid. The first cell keeps the entry
    // number, right-aligned, so Cid shows "  3".
    pEntries->SetCount(3, true);
    pEntries->SetDriver(0, "Ann");
    pEntries->SetDriver(2, "Cid");
    pEntries->SetOffsetLaps(2, "1.50");
    pEntries->SetRaceResult(0, "20.10", 1);
    pEntries->SetHeat(0, "1");
    std::vector<int> layout = {0, 1, 2, 3, 7, 8, 9, 10, 25, 26, 27, 28};

    // One round: lead laps are shown; no best time gives empty kind-1 headings.
    CRoundsManager one(1, true);
    CRecordingResultPage page;
    page.cols.layouts[eReportResultPage] = layout;
    one.BuildResultPage(&page);
    EXPECT_EQ(page.title, Text(27));
    EXPECT_EQ(page.cols.setups, (std::vector<std::pair<int, int>>{{eReportResultPage, eShowLeadLaps}}));
    // With one round, column 8 (lead laps, filled from the offset laps) comes first. Columns 3 and
    // 7 are left out because no entry has qualifying data. Column 10 is left out with a single
    // round, and 25 is not requested in this layout.
    const std::vector<structAddedColumn> oneRound = {
        {8, Text(251), 2, 0}, {0, Text(49), 2, 0}, {1, Text(50), 0, 35}, {2, Text(627), 0, 0},
        {9, Text(55), 2, 0}, {26, "", 1, 0}, {27, "", 1, 0}, {28, Text(190), 2, 0}};
    EXPECT_EQ(page.columns, oneRound);
    EXPECT_EQ(page.GetCount(), 2);
    // Team rows are requested after both entry rows are written.
    EXPECT_EQ(one.nRowsBeforeTeams, 2);
    const std::vector<std::pair<int, std::vector<std::string>>> rows = {
        {0, {"  1", "Ann", "", "", "20.10", "1"}}, {1, {"  3", "Cid", "", "1.50", "", ""}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const int r = row.first;
        EXPECT_EQ((std::vector<std::string>{page.Cell(r, 0), page.Cell(r, 1), page.Cell(r, 2), page.Cell(r, 8),
                                            page.Cell(r, 9), page.Cell(r, 28)}),
                  row.second);
        // "(none)" is the recorder's answer for a cell never written. With no best times, column
        // 26 stays unwritten.
        EXPECT_EQ(page.Cell(r, 26), "(none)");
    }

    // Two rounds: no lead laps; round headings padded to six characters.
    CRoundsManager two(2, false);
    CRecordingResultPage page2;
    page2.cols.layouts[eReportResultPage] = {0, 1, 2, 3, 7, 8, 9, 10, 26, 27, 28};
    two.BuildResultPage(&page2);
    // More than one round drops the lead-laps option and column 8. Each round gets its own column
    // from 9 onward.
    EXPECT_EQ(page2.cols.setups, (std::vector<std::pair<int, int>>{{eReportResultPage, 0}}));
    const std::vector<structAddedColumn> twoRounds = {
        {0, Text(49), 2, 0}, {1, Text(50), 0, 35}, {2, Text(627), 0, 0}, {9, CUtil::PadRight(Text(190) + "-1", 6), 2, 0},
        {10, CUtil::PadRight(Text(190) + "-2", 6), 2, 0}, {26, "", 1, 0}, {27, "", 1, 0}, {28, Text(190), 2, 0}};
    EXPECT_EQ(page2.columns, twoRounds);
    EXPECT_EQ(page2.Cell(0, 9), "20.10");
    EXPECT_EQ(page2.Cell(0, 10), "");
    EXPECT_EQ(page2.Cell(1, 8), "(none)");
}

TEST_F(RaceManagerPagesTest, ResultPageQualifyingAndBestTimes)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(2, true);
    pEntries->SetDriver(0, "Ann");
    pEntries->SetDriver(1, "Bob");
    pEntries->SetComment(1, "junior");
    pEntries->SetQualByeTime(0, "0:45");
    pEntries->SetQualResult(1, "33.20", 0);
    pEntries->SetBestTime(0, "4.321");
    pEntries->SetBestLane(0, "3");
    pEntries->SetBestTime(1, "99.999");
    pEntries->SetBestLane(1, "5");
    CRaceManagerBase base;
    CRecordingResultPage page;
    page.cols.layouts[eReportResultPage] = {0, 1, 2, 3, 7, 8, 9, 26, 27, 28};
    base.BuildResultPage(&page);
    // Qualifying data turns on both options, and columns 3 and 7 are placed before the others.
    // Since best times exist, columns 26 and 27 get real headings instead of the empty ones seen
    // when there are none.
    EXPECT_EQ(page.cols.setups,
              (std::vector<std::pair<int, int>>{{eReportResultPage, eShowRemainingTime | eShowQualResult}}));
    const std::vector<structAddedColumn> expected = {
        {3, Text(51), 0, 22}, {7, Text(340), 2, 0}, {0, Text(49), 2, 0}, {1, Text(50), 0, 35}, {2, Text(627), 0, 0},
        {9, Text(55), 2, 0}, {26, Text(23), 2, 0}, {27, Text(56), 0, 0}, {28, Text(190), 2, 0}};
    EXPECT_EQ(page.columns, expected);
    // No round result yet: the race-result column stays empty.
    EXPECT_EQ((std::vector<std::string>{page.Cell(0, 0), page.Cell(0, 3), page.Cell(0, 7), page.Cell(0, 9),
                                        page.Cell(0, 26), page.Cell(0, 27)}),
              (std::vector<std::string>{"  1", "", "0:45", "(none)", "4.321", "3"}));
    // 99.999 is no time: both best cells empty.
    EXPECT_EQ((std::vector<std::string>{page.Cell(1, 2), page.Cell(1, 3), page.Cell(1, 7), page.Cell(1, 26),
                                        page.Cell(1, 27)}),
              (std::vector<std::string>{"junior", "33.20", "", "", ""}));
}

TEST_F(RaceManagerPagesTest, ResultPageCombinedColumnTakesTheBestRound)
{
    struct Case {
        const char* name;
        long nStyle;
        std::vector<std::string> results;  // rounds 1..3
        std::string best;
    };
    // Style 0 picks the largest result and style 3 the smallest time. "12.5" and "12.50" are
    // equal, so the earlier round's text is the one kept.
    const std::vector<Case> cases = {
        {"the largest result", 0, {"10.20", "12.05", "11.90"}, "12.05"},
        {"a tie keeps the earlier round", 0, {"12.5", "12.50", "3"}, "12.5"},
        {"every lane drives the laps: the smallest time", 3, {"65.3", "61.0", "61.00"}, "61.0"},
        // A round without a finish time (empty, reads as 0) is no time.
        {"a round without a time never is the best", 3, {"", "61.0", ""}, "61.0"},
    };
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(2, true);
    pEntries->SetDriver(0, "Ann");
    pEntries->SetDriver(1, "Ben");  // has a round-1 result: the page shows the rounds
    pEntries->SetRaceResult(1, "70.0", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        for (int r = 0; r < 3; ++r) pEntries->SetRaceResult(0, c.results[r], r + 1);
        CRoundsManager three(3, true);
        CRecordingResultPage page;
        page.cols.layouts[eReportResultPage] = {0, 1, 2, 9, 10, 11, 25, 26, 27, 28};
        three.BuildResultPage(&page);
        // Index 5 depends on columns 0, 1, 2, 9, 10 and 11 being placed first. The round-3 heading
        // is padded to six characters.
        EXPECT_EQ(page.columns[5], (structAddedColumn{11, CUtil::PadRight(Text(52) + " 3", 6), 2, 0}));
        EXPECT_EQ(page.columns[6], (structAddedColumn{25, Text(54), 2, 0}));
        EXPECT_EQ(page.Cell(0, 25), c.best);
        EXPECT_EQ(page.Cell(0, 10), c.results[1]);
    }
    // Without the combined column the best round is not written.
    CRoundsManager three(3, true);
    CRecordingResultPage page;
    page.cols.layouts[eReportResultPage] = {0, 1, 2, 9, 10, 11, 26, 27, 28};
    three.BuildResultPage(&page);
    // Nine columns, one per layout entry, with no combined column. Cell 25 is never written.
    EXPECT_EQ(page.columns.size(), 9u);
    EXPECT_EQ(page.Cell(0, 25), "(none)");
}

TEST_F(RaceManagerPagesTest, ResultPageFilledOrEmpty)
{
    CRecordingResultPage filled;
    filled.bFilled = true;
    CRoundsManager one(1, true);
    one.BuildResultPage(&filled);
    // An already filled page is left untouched: no cells, no column setup and no request for team
    // rows.
    EXPECT_EQ(filled.nCalls, 0);
    EXPECT_TRUE(filled.cols.setups.empty());
    EXPECT_EQ(one.nRowsBeforeTeams, -1);

    // An empty entry list gives the headings only.
    CEntryList::GetInstance()->SetCount(0, true);
    CRecordingResultPage empty;
    empty.cols.layouts[eReportResultPage] = {0, 1, 2, 9, 26, 27, 28};
    one.BuildResultPage(&empty);
    // The seven headings are still added; no rows are written and the team-row request sees a
    // count of 0.
    EXPECT_EQ(empty.columns.size(), 7u);
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(one.nRowsBeforeTeams, 0);
}

TEST_F(RaceManagerPagesTest, HtmlRowTags)
{
    const std::string grey = "<tr bgColor=\"#999999\">\r\n", dark = "<tr bgColor=\"#777777\">\r\n";
    const std::string blue = "<tr bgColor=\"#9999AA\">\r\n", darkBlue = "<tr bgColor=\"#777788\">\r\n";
    CRaceManagerBase base;
    g_pSettings->NumberOfLanes.Set(8);
    // Rows are grouped by the lane count, and the groups alternate between grey and blue hues.
    // Within each, even rows are light and odd rows dark, so with 8 lanes only rows 8 to 15 are
    // blue. Each tag ends in CRLF.
    for (int nRow = 0; nRow < 24; ++nRow) {
        const bool bGroupOdd = nRow >= 8 && nRow < 16;
        EXPECT_EQ(base.GetHtmlRowTag(nRow), bGroupOdd ? (nRow % 2 ? darkBlue : blue) : (nRow % 2 ? dark : grey))
            << nRow;
    }
    // Four lanes: the hue changes every four rows.
    g_pSettings->NumberOfLanes.Set(4);
    // With 4 lanes, row 4 opens the second group (blue) and is even, so light; row 9 is in the
    // third group (grey) and is odd, so dark.
    EXPECT_EQ(base.GetHtmlRowTag(4), blue);
    EXPECT_EQ(base.GetHtmlRowTag(9), dark);
    // No lanes set: each row is its own group.
    g_pSettings->NumberOfLanes.Set(0);
    // With 0 lanes, row 1 is a blue group of its own and is odd (dark blue), while row 2 is grey
    // and even (light).
    EXPECT_EQ(base.GetHtmlRowTag(1), darkBlue);
    EXPECT_EQ(base.GetHtmlRowTag(2), grey);
}

TEST_F(RaceManagerPagesTest, UnusualSetupIsConfirmed)
{
    CRaceManagerBase base;
    CRaceSetupValues values;
    std::string strNone;
    // With no warnings the setup is accepted without any prompt.
    EXPECT_TRUE(base.ValidateSetup(&values, strNone, false));
    EXPECT_EQ(m_prompt.Count(), 0u);

    struct Case { const char* name; int nAnswer; bool bAccept; };
    for (const Case& c : std::vector<Case>{{"OK", IDOK, true}, {"Cancel", IDCANCEL, false}, {"no answer", 0, false}}) {
        SCOPED_TRACE(c.name);
        m_prompt.Clear();
        // When no answer is queued, the prompt is still shown once and the setup is refused; only
        // IDOK accepts.
        if (c.nAnswer) m_prompt.QueueAnswer(c.nAnswer);
        std::string strWarnings = "Half track\n";
        EXPECT_EQ(base.ValidateSetup(&values, strWarnings, false), c.bAccept);
        const std::vector<structPromptCall> calls = m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].strText, Text(498) + "Half track\n" + Text(499));
        // The prompt offers OK and Cancel, with Cancel as the default button.
        EXPECT_EQ(calls[0].nFlags, unsigned(MB_OKCANCEL | MB_DEFBUTTON2));
    }
}

}  // namespace RaceManagerPagesTests
