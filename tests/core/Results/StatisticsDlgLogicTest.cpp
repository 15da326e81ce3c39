// The statistics window's grid over the real statistics store: the colours
// that rank lanes and drivers, the cell texts per source, the display order
// with its positions and the summary row, and the settings the window's
// controls write.
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "EngineTestBed.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace StatisticsDlgLogicTests {

namespace {
// Looks up text number n through AppContext, so the expected headings and labels follow whatever
// text the program holds rather than fixed wording.
std::string Text(int n) { return AppContext().GetText(n); }

// Each test starts from a fresh engine with four lanes in a ring and velocity and half track off.
// The statistics store is a singleton, so SetUp clears it to keep results from leaking from one
// test into the next.
class StatisticsDlgLogicTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        SetLanes(4);
        g_pSettings->TrackSections.Set(10);
        g_pSettings->StartLinePos.Set(0);
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->ShowVelocity.Set(false);
        g_pSettings->HalfTrackUsed.Set(false);
        m_pStats = CStatistics::GetInstance();
        m_pStats->Clear();
    }
    void TearDown() override { m_bed.DestroyEngine(); }
    void SetLanes(int n)
    {
        g_pSettings->NumberOfLanes.Set(n);
        // Lanes in use lead round a ring and the rest get 0. For example, n = 4 sets indices 0..3
        // to 2, 3, 4, 1 and indices 4..7 to 0, so lane 4 leads back to lane 1.
        for (int i = 0; i < 8; ++i) g_pSettings->LaneRotation[i].Set(i < n ? (i + 1) % n + 1 : 0);
    }
    void Add(const std::string& strName, int nLane, float fResult, float fCumulative, float fBestLap,
             const std::string& strQual = "", int nHeat = 1)
    {
        // Every result goes to club "Club" and heat 1 unless a heat is given, with both zero
        // arguments fixed, so only lane, result, cumulative total, best lap and qualifying text
        // vary.
        m_pStats->AddResult(strName, "Club", nLane, nHeat, fResult, fCumulative, 0.0f, fBestLap, strQual, 0);
    }
    // The grid row of a driver.
    int RowOf(const CStatisticsDlgLogic& dlg, const std::string& strName)
    {
        // Row 0 holds the headings, so the search starts at row 1 and compares column 1, the name;
        // -1 means no row has that name.
        const CStatGrid& g = dlg.GetGrid();
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.Cell(r, 1).strText == strName) return r;
        return -1;
    }
    std::vector<std::string> Column(const CStatisticsDlgLogic& dlg, int nColumn)
    {
        std::vector<std::string> arr;
        // The texts run from row 1 to the last row, so a summary row, when present, is the last
        // element.
        for (int r = 1; r < dlg.GetGrid().GetRowCount(); ++r) arr.push_back(dlg.GetGrid().Cell(r, nColumn).strText);
        return arr;
    }
    std::unique_ptr<CStatisticsDlgLogic> Open(int nSource, int nDirection)
    {
        // Source and direction are chosen only after InitDialog, each choice rebuilding the grid;
        // tests use source 0 for lap times, 1 for laps and 3 for development.
        auto p = std::make_unique<CStatisticsDlgLogic>();
        p->InitDialog();
        p->OnSourceChosen(nSource);
        p->OnDirectionChosen(nDirection);
        return p;
    }

    CEngineTestBed m_bed{false};
    CStatistics* m_pStats = nullptr;
};

// A single driver whose best lap grows with the lane number (5 + i), so lane 0 is always fastest
// and the last lane slowest. Direction 1 ranks the lanes within the row: ends get
// first/second/third and last colours from each side, middles stay plain, two lanes only first and
// last. Direction 2 colours nothing.
TEST_F(StatisticsDlgLogicTest, RanksColourLanesByDirectionAndLaneCount)
{
    struct structCase
    {
        int nLanes, nDrivers, nDirection;
        std::vector<COLORREF> arrExpected;  // lane colours of the first driver in store order
    };
    const std::vector<structCase> cases = {
        {4, 1, 1, {CLR_STAT_FIRST, CLR_STAT_SECOND, CLR_STAT_SECOND_LAST, CLR_STAT_LAST}},
        {2, 1, 1, {CLR_STAT_FIRST, CLR_STAT_LAST}},
        {3, 1, 1, {CLR_STAT_FIRST, CLR_STAT_SECOND, CLR_STAT_LAST}},
        {8, 1, 1,
         {CLR_STAT_FIRST, CLR_STAT_SECOND, CLR_STAT_THIRD, CLR_STAT_PLAIN, CLR_STAT_PLAIN, CLR_STAT_THIRD_LAST,
          CLR_STAT_SECOND_LAST, CLR_STAT_LAST}},
        {4, 1, 2, {CLR_STAT_PLAIN, CLR_STAT_PLAIN, CLR_STAT_PLAIN, CLR_STAT_PLAIN}},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nLanes << " lanes, direction " << c.nDirection);
        m_pStats->Clear();
        SetLanes(c.nLanes);
        // Cumulative totals rise 10 per lane so each lane's record follows the one before.
        for (int i = 0; i < c.nLanes; ++i) Add("Ann", i, 10.0f, 10.0f * (i + 1), 5.0f + i);
        auto dlg = Open(0, c.nDirection);
        ASSERT_EQ(dlg->GetGrid().GetRowCount(), 3);  // headings, Ann, summary
        for (int i = 0; i < c.nLanes; ++i) {
            // Lane columns start at 3 when there is no qualifying column: 0 holds the position, 1
            // the name.
            const structStatCell& cell = dlg->GetGrid().Cell(1, 3 + i);
            EXPECT_EQ(cell.clrBack, c.arrExpected[static_cast<size_t>(i)]) << "lane " << i;
            // Only the best cell is bold (800), and only when direction 1 ranks the row; all
            // others stay at 400.
            EXPECT_EQ(cell.nWeight, i == 0 && c.nDirection == 1 ? 800 : 400) << "lane " << i;
        }
    }
}

TEST_F(StatisticsDlgLogicTest, OverallDirectionGreensTheThreeBestOfEachLaneAndNeverReds)
{
    // The best lap is 5 + 0.1 * ((d + i) % 10), so each lane has a different fastest driver. For
    // example, on lane 1 driver 9 gets (9 + 1) % 10 = 0, a 5.0, rank 1.
    for (int d = 0; d < 10; ++d)
        for (int i = 0; i < 4; ++i)
            Add("D" + std::to_string(d), i, 10.0f, 10.0f * (i + 1), 5.0f + 0.1f * static_cast<float>((d + i) % 10));
    auto dlg = Open(0, 0);
    const CStatGrid& g = dlg->GetGrid();
    // Twelve rows: headings, ten drivers, summary.
    ASSERT_EQ(g.GetRowCount(), 12);
    for (int d = 0; d < 10; ++d) {
        const int nRow = RowOf(*dlg, "D" + std::to_string(d));
        ASSERT_GT(nRow, 0);
        for (int i = 0; i < 4; ++i) {
            // Rank within the lane's column, fastest first; ranks 4..10 stay plain, so no
            // last-place colour appears in direction 0.
            const int nRank = (d + i) % 10 + 1;
            const COLORREF expected = nRank == 1   ? CLR_STAT_FIRST
                                      : nRank == 2 ? CLR_STAT_SECOND
                                      : nRank == 3 ? CLR_STAT_THIRD
                                                   : CLR_STAT_PLAIN;
            EXPECT_EQ(g.Cell(nRow, 3 + i).clrBack, expected) << "driver " << d << " lane " << i;
            EXPECT_EQ(g.Cell(nRow, 3 + i).nWeight, nRank == 1 ? 800 : 400);
        }
    }
}

TEST_F(StatisticsDlgLogicTest, LaneNotInUseStaysPlainAndNeverBold)
{
    // Results are stored in lane order 1, 2, 3, 0, and lane 0's 5.0 is the best lap of all.
    for (int i : {1, 2, 3, 0}) Add("Ann", i, 10.0f, 10.0f * (i + 1), 5.0f + i);
    // Lane 1 out of the rotation (lane 4 leads back to lane 2): its best lap is the best.
    g_pSettings->LaneRotation[0].Set(0);
    g_pSettings->LaneRotation[3].Set(2);
    // In both directions lane 1's cell keeps its lap text but gets neither a colour nor bold,
    // although it would rank first.
    for (int nDirection : {0, 1}) {
        auto dlg = Open(0, nDirection);
        const structStatCell& cell = dlg->GetGrid().Cell(1, 3);
        EXPECT_EQ(cell.strText, CUtil::FormatLapTime(5.0));
        EXPECT_EQ(cell.clrBack, CLR_STAT_PLAIN);
        EXPECT_EQ(cell.nWeight, 400);
    }
}

TEST_F(StatisticsDlgLogicTest, CellsAndHeadingsBySource)
{
    Add("Ann", 1, 12.0f, 12.0f, 99.999f);  // no lap on lane 2, started there
    Add("Ann", 2, 11.0f, 23.0f, 5.5f);
    Add("Ann", 3, 10.0f, 33.0f, 5.75f);
    Add("Ann", 0, 13.0f, 46.0f, 5.25f);

    // A lap time of 99.999 leaves the cell empty, but the lane still ranks (last).
    auto dlg = Open(0, 1);
    const CStatGrid& g = dlg->GetGrid();
    // Column 4 is lane 2, whose 99.999 is the slowest lap and so ranks last even with an empty
    // cell.
    EXPECT_EQ(g.Cell(1, 4).strText, "");
    EXPECT_EQ(g.Cell(1, 4).clrBack, CLR_STAT_LAST);
    EXPECT_EQ(g.Cell(1, 3).strText, CUtil::FormatLapTime(5.25));
    // A lane heading is its number and colour label behind a space, drawn on that lane's colour.
    EXPECT_EQ(g.Cell(0, 3).strText, " 1-" + CLaneColours::GetInstance()->GetColourLabel(0));
    EXPECT_EQ(g.Cell(0, 3).clrBack, static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(0)));
    EXPECT_EQ(g.GetColumnCount(), 4 + 5);  // no qualifying column
    // Summary row: label, italic lane bests, grey, the best lane bold.
    EXPECT_EQ(g.Cell(2, 1).strText, " " + Text(23) + " ->");
    EXPECT_TRUE(g.Cell(2, 3).bItalic);
    EXPECT_EQ(g.Cell(2, 3).nWeight, 800);
    EXPECT_EQ(g.Cell(2, 0).clrBack, CLR_STAT_HEADING);

    // Speed lines in the lane headings and the lap-time cells.
    g_pSettings->ShowVelocity.Set(true);
    dlg = Open(0, 1);
    EXPECT_EQ(dlg->GetGrid().Cell(0, 3).strText,
              " 1-" + CLaneColours::GetInstance()->GetColourLabel(0) + "\n" + CSpeedDisplay::GetInstance()->GetUnitText());
    EXPECT_EQ(dlg->GetGrid().Cell(1, 3).strText,
              CUtil::FormatLapTime(5.25) + "\n" + CSpeedDisplay::GetInstance()->FormatSpeed(5.25));
    g_pSettings->ShowVelocity.Set(false);

    // Laps view: the start lane carries "*".
    dlg = Open(1, 0);
    // The first stored result, lane 2 (column 4), is the start lane and carries "*" after the
    // formatted laps.
    EXPECT_EQ(dlg->GetGrid().Cell(1, 4).strText, CUtil::FormatLaps(12.0, false) + "*");
    EXPECT_EQ(dlg->GetGrid().Cell(1, 3).strText, CUtil::FormatLaps(13.0, false));
}

TEST_F(StatisticsDlgLogicTest, DevelopmentOnHalfTrackHeadsOnlyTheStints)
{
    // Eight lanes on half track with four stints recorded: headings name only the four stints, the
    // other four lane columns stay untitled.
    SetLanes(8);
    g_pSettings->HalfTrackUsed.Set(true);
    for (int i = 0; i < 4; ++i) Add("Ann", i, 10.0f, 10.0f * (i + 1), 5.0f);
    auto dlg = Open(3, 0);
    const CStatGrid& g = dlg->GetGrid();
    ASSERT_EQ(g.GetColumnCount(), 8 + 4);  // no best-of-the-row column
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.Cell(0, 3 + i).strText, i < 4 ? Text(191) + "-" + std::to_string(i + 1) : "") << i;
    EXPECT_EQ(g.GetRowCount(), 2);  // no summary row
    EXPECT_EQ(g.Cell(1, 3).clrBack, static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(0)));
    // A development cell starts with the stint number in brackets and takes the lane's colour.
    EXPECT_EQ(g.Cell(1, 3).strText.substr(0, 4), "[1] ");
}

TEST_F(StatisticsDlgLogicTest, QualifyingColumnOnlyWithQualifyingResults)
{
    // No result with qualifying text: the qualifying column has no physical position.
    Add("Ann", 0, 10.0f, 10.0f, 5.0f);
    auto dlg = Open(1, 0);
    EXPECT_EQ(dlg->PhysCol(CStatisticsDlgLogic::eColQual), -1);

    g_pSettings->QualLane.Set(2);
    Add("Bob", 0, 9.0f, 9.0f, 5.0f, "5.123");
    dlg = Open(1, 0);
    const int nQual = dlg->PhysCol(CStatisticsDlgLogic::eColQual);
    ASSERT_EQ(nQual, 3);
    EXPECT_EQ(dlg->GetGrid().Cell(0, nQual).strText, Text(51));
    // The qualifying column sits at column 3, before the lanes, headed Text(51) on the colour of
    // lane index 1, one below QualLane's 2; it adds one column to 4 + 5.
    EXPECT_EQ(dlg->GetGrid().Cell(0, nQual).clrBack, static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(1)));
    EXPECT_EQ(dlg->GetGrid().Cell(RowOf(*dlg, "Bob"), nQual).strText, "5.123");
    EXPECT_EQ(dlg->GetGrid().GetColumnCount(), 4 + 6);
}

TEST_F(StatisticsDlgLogicTest, DisplayOrderPositionsAndSummaryRow)
{
    // Equal totals: positions 1..n without gaps, ties in the order the store gave.
    Add("Ann", 0, 10.0f, 10.0f, 5.5f);
    // Totals: Bob 12, Dan 11, Ann 10, Cid 10; Ann precedes Cid as stored.
    Add("Bob", 0, 12.0f, 12.0f, 5.2f);
    Add("Cid", 0, 10.0f, 10.0f, 99.999f);  // no lap at all: "---"
    Add("Dan", 0, 11.0f, 11.0f, 5.1f);
    auto dlg = Open(1, 0);
    EXPECT_EQ(Column(*dlg, 1), (std::vector<std::string>{"Bob", "Dan", "Ann", "Cid", " " + Text(19) + " ->"}));
    // The summary row has no position.
    EXPECT_EQ(Column(*dlg, 0), (std::vector<std::string>{"1", "2", "3", "4", ""}));
    EXPECT_EQ(dlg->GetGrid().Cell(1, 8).nWeight, 800);  // the leader's total

    // Lap-time view: sorted by best lap, the row without a lap last; positions stay by total.
    dlg = Open(0, 0);
    EXPECT_EQ(Column(*dlg, 1), (std::vector<std::string>{"Dan", "Bob", "Ann", "Cid", " " + Text(23) + " ->"}));
    // Dan (5.1) now leads Bob (5.2) but keeps position 2 from the totals; column 7, the best lap,
    // is the sort column here.
    EXPECT_EQ(Column(*dlg, 0), (std::vector<std::string>{"2", "1", "3", "4", ""}));
    EXPECT_EQ(dlg->GetGrid().Cell(4, 7).strText, "---");
    EXPECT_EQ(dlg->GetGrid().Cell(0, 7).nWeight, 800);  // the sort column's heading
    EXPECT_EQ(dlg->GetGrid().Cell(RowOf(*dlg, "Dan"), 7).nWeight, 800);  // best of all rows

    // A heading click sorts every row, the summary row included, byte-wise; the next click reverses.
    dlg->GetGrid().SortOnHeadingClick(1);
    // The summary label starts with a space, which sorts before any letter byte-wise.
    EXPECT_EQ(Column(*dlg, 1), (std::vector<std::string>{" " + Text(23) + " ->", "Ann", "Bob", "Cid", "Dan"}));
    dlg->GetGrid().SortOnHeadingClick(1);
    EXPECT_EQ(Column(*dlg, 1), (std::vector<std::string>{"Dan", "Cid", "Bob", "Ann", " " + Text(23) + " ->"}));
}

TEST_F(StatisticsDlgLogicTest, HeatWithoutRecordsShowsOnlyHeadings)
{
    Add("Ann", 0, 10.0f, 10.0f, 5.5f, "", 1);
    // Heat 2 exists but holds no record, so filtering on it leaves the headings row alone.
    g_pEngine->SetHeat(2);
    CStatisticsDlgLogic dlg;
    dlg.InitDialog();
    dlg.OnHeatSelected(2);
    EXPECT_EQ(dlg.GetHeatFilter(), 2);
    EXPECT_EQ(dlg.GetGrid().GetRowCount(), 1);
    EXPECT_FALSE(dlg.GetGrid().Cell(0, 1).strText.empty());
}

TEST_F(StatisticsDlgLogicTest, SettingsOfTheRadiosAndTheHeatSelector)
{
    // Each control writes its choice to the "Statistics" section of this file at once, before the
    // window closes.
    const std::string strIni = CStatisticsDlgLogic::IniFile();
    g_pEngine->SetHeat(0);
    {
        CStatisticsDlgLogic dlg;
        dlg.InitDialog();
        // With no heat the selector offers only Text(557); with four heats it adds "1" to "4".
        EXPECT_EQ(dlg.GetHeatItems(), std::vector<std::string>{Text(557)});
    }
    g_pEngine->SetHeat(4);
    {
        CStatisticsDlgLogic dlg;
        dlg.InitDialog();
        EXPECT_EQ(dlg.GetHeatItems(), (std::vector<std::string>{Text(557), "1", "2", "3", "4"}));
        dlg.OnHeatSelected(3);
        EXPECT_EQ(GetPrivateProfileInt("Statistics", "HeatSelector", -1, strIni), 3);
        EXPECT_EQ(dlg.GetHeatFilter(), 3);
        dlg.OnSourceChosen(2);
        EXPECT_EQ(GetPrivateProfileInt("Statistics", "Source", -1, strIni), 2);
        dlg.OnDirectionChosen(1);
        EXPECT_EQ(GetPrivateProfileInt("Statistics", "Direction", -1, strIni), 1);
        // The heading core names the filtered heat as Text(190) followed by "=3".
        EXPECT_NE(dlg.BuildHeadingCore().find(Text(190) + "=3"), std::string::npos);
    }
    {
        CStatisticsDlgLogic dlg;  // the next opening: all heats, source and direction kept
        dlg.InitDialog();
        // HeatSelector was written as 3, yet a new opening starts on all heats; only source and
        // direction carry over.
        EXPECT_EQ(dlg.GetHeatSelection(), 0);
        EXPECT_EQ(dlg.GetHeatFilter(), 0);
        EXPECT_EQ(dlg.GetSource(), 2);
        EXPECT_EQ(dlg.GetDirection(), 1);
    }
    // Values outside their ranges count as 0.
    WritePrivateProfileInt("Statistics", "Source", 7, strIni);
    WritePrivateProfileInt("Statistics", "Direction", -1, strIni);
    CStatisticsDlgLogic dlg;
    // The constructor reads source and direction before InitDialog, mapping out-of-range values (7
    // and -1) to 0.
    EXPECT_EQ(dlg.GetSource(), 0);
    EXPECT_EQ(dlg.GetDirection(), 0);
    // The automatic run filters by the statistics heat and leaves no title.
    dlg.m_bAutomaticRun = true;
    // Both fields are set before InitDialog, which then filters by the statistics heat instead of
    // the selector.
    dlg.m_nStatisticsHeat = 3;
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetHeatFilter(), 3);
    EXPECT_EQ(dlg.GetTitle(), "");
    EXPECT_EQ(dlg.GetWindowCaption(), Text(402));
}

// The window's title: an empty class or event leaves no empty part between
// its separators, and the date is written as the windows write one.
TEST_F(StatisticsDlgLogicTest, TitleLeavesOutEmptyPartsAndDatesAsTheWindows)
{
    struct structCase
    {
        std::string strClass, strEvent, strMiddle;
    };
    // Empty class and event drop their " - " parts, so the middle is empty, "GT - " or "GT - Club
    // night - ".
    for (const structCase& c : {structCase{"", "", ""}, structCase{"GT", "", "GT - "},
                                structCase{"GT", "Club night", "GT - Club night - "}}) {
        SCOPED_TRACE(c.strMiddle);
        g_pSettings->RaceClass.Set(c.strClass);
        g_pSettings->Event.Set(c.strEvent);
        const std::time_t before = std::time(nullptr);
        CStatisticsDlgLogic dlg;
        dlg.InitDialog();
        const std::string strTitle = dlg.GetTitle();
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(strTitle.find(" -  - "), std::string::npos) << strTitle;
        const std::string strStart =
            Text(370) + " (" + dlg.BuildHeadingCore() + ") - " + c.strMiddle + Text(558) + ": ";
        bool bFound = false;
        // The clock may tick while the window opens, so every second between the two readings is
        // tried as the title's date.
        for (std::time_t t = before; t <= after; ++t)
            bFound = bFound || strTitle.rfind(strStart + CUtil::FormatDateAndTime(t) + " - ", 0) == 0;
        EXPECT_TRUE(bFound) << strTitle;
    }
}

TEST_F(StatisticsDlgLogicTest, ExportAndImportRoundTripTheStore)
{
    Add("Ann", 0, 10.0f, 10.0f, 5.5f);
    Add("Bob", 1, 12.0f, 12.0f, 5.2f);
    CTempDir dir;
    const std::string strPath = dir.File("stats.txt");
    CStatisticsDlgLogic dlg;
    dlg.InitDialog();
    // The first export's bytes are the reference for the round trip.
    ASSERT_TRUE(dlg.Export(strPath));
    const std::string strText = ReadBytes(strPath);
    m_pStats->Clear();
    EXPECT_TRUE(dlg.Import(strPath));
    // Import fills the cleared store again and rebuilds the grid from it.
    EXPECT_EQ(dlg.GetGrid().GetRowCount(), 4);  // regenerated: headings, two drivers, summary
    const std::string strAgain = dir.File("again.txt");
    ASSERT_TRUE(dlg.Export(strAgain));
    // Exporting the imported store gives byte-equal text.
    EXPECT_EQ(ReadBytes(strAgain), strText);
    EXPECT_FALSE(dlg.Import(dir.File("missing.txt")));
    // A failed import leaves the grid as it was.
    EXPECT_EQ(dlg.GetGrid().GetRowCount(), 4);  // nothing lost
}
}  // namespace

namespace {
// The print settings with their colour table open to the test.
class COpenPrintLayout : public CPrintListLayout
{
public:
    // Cell colours keyed by (list row, column), the colour in .first; list rows run one below grid
    // rows, and -1 is the headings row.
    const auto& Colors() const { return m_mapCellColors; }
};

TEST_F(StatisticsDlgLogicTest, ThePrintListCarriesRowsHeadingsAndCellColours)
{
    g_pSettings->RaceClass.Set("Open class");
    for (int i = 0; i < 4; ++i) Add("Ann", i, 10.0f, 10.0f * (i + 1), 5.0f + i);
    auto dlg = Open(0, 1);
    CReportList list;
    COpenPrintLayout print;
    // The print list takes the grid's columns and one item per grid row below the headings.
    dlg->BuildPrint(list, print, 14);
    ASSERT_EQ(list.GetColumnCount(), dlg->GetGrid().GetColumnCount());
    EXPECT_EQ(list.GetColumn(1).strHeading, Text(50));
    EXPECT_EQ(list.GetColumn(1).nWidth, 158);
    EXPECT_EQ(list.GetItemCount(), 2);  // Ann and the summary row
    EXPECT_EQ(list.GetItemText(0, 1), "Ann");
    // Grid row 1, Ann's lane 1 cell, is list row 0 and carries its first-place colour.
    EXPECT_EQ(print.Colors().at({0, 3}).first, CLR_STAT_FIRST);       // row 1 of the grid
    EXPECT_EQ(print.Colors().at({-1, 1}).first, CLR_STAT_HEADING);    // the headings
    EXPECT_EQ(print.Colors().at({1, 0}).first, CLR_STAT_HEADING);     // the summary row
    EXPECT_EQ(print.Colors().count({0, 1}), 0u);                      // default cells are left out
    EXPECT_EQ(print.GetOrientation(), 2);
    // Corner 0 holds the race class and corner 2 the heading core.
    EXPECT_EQ(print.GetCornerText(0), "Open class");
    EXPECT_EQ(print.GetCornerText(2), dlg->BuildHeadingCore());

    // A heat without records: headings only.
    g_pEngine->SetHeat(3);
    CStatisticsDlgLogic empty;
    empty.InitDialog();
    empty.OnHeatSelected(3);
    // The same list and layout are filled again; the earlier items do not remain, while columns
    // and headings still match the grid.
    empty.BuildPrint(list, print, 14);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetColumnCount(), empty.GetGrid().GetColumnCount());
    EXPECT_EQ(list.GetColumn(1).strHeading, Text(50));
}
}  // namespace

}  // namespace StatisticsDlgLogicTests
