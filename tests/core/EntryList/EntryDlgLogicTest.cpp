// The entry dialog's grid without its window: filling from the entry list,
// headings, control states and texts, the opening sort, the sorts and heading
// clicks, and the race formats' defaults on the real grid.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "EngineTestBed.h"
#include "EntryDlgFakes.h"
#include "FormatFakes.h"
#include "RaceManagers/ResultPageSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace EntryDlgLogicTests {

namespace {
// Exercises the entry dialog logic on its own over the shared entry list, with a recording surface
// in place of a window. The fixture fills the entry list from structDriver rows, applies a race
// format of the given traits, copies the round from the settings into the engine, and builds a
// fresh dialog whose OnInitDialog must return false. Column reads one field back row by row and
// checks that the cell store and the list text agree. The tests cover grid size and headings,
// where entries land, the opening sort chosen by round and qualifying settings, the sort functions
// and heading clicks, freezing, the lock on the entry list that the dialog holds while it lives,
// the program exit on a missing cell, and the heats, lanes and lead laps that the race manager
// produces.
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

// One driver of the entry list: name, heat and the results of rounds 1...
struct structDriver
{
    std::string strName;
    std::string strHeat = {};
    // Element r holds the result of round r + 1.
    std::vector<std::string> arrRounds = {};
    // Written as the stage 0 qualifying result.
    std::string strQual = {};
};

class EntryDlgLogicTest : public CFormatTest
{
protected:
    // The dialog is released before the base class tears down.
    void TearDown() override
    {
        m_pDlg.reset();
        CFormatTest::TearDown();
    }
    // Replaces the whole entry list; empty heats and qualifying results are still written, so
    // every row is set in full.
    void Entries(const std::vector<structDriver>& drivers)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(static_cast<int>(drivers.size()), true);
        for (size_t i = 0; i < drivers.size(); ++i) {
            const int n = static_cast<int>(i);
            pEntries->SetDriver(n, drivers[i].strName);
            pEntries->SetHeat(n, drivers[i].strHeat);
            pEntries->SetQualResult(n, drivers[i].strQual, 0);
            for (size_t r = 0; r < drivers[i].arrRounds.size(); ++r)
                pEntries->SetRaceResult(n, drivers[i].arrRounds[r], static_cast<int>(r) + 1);
        }
    }
    // Opens the grid over the entry list with a format of these traits.
    CEntryDlgLogic& Open(const structFormatTraits& traits)
    {
        // The round is copied from the settings into the engine after the format is applied,
        // because the opening sort depends on the current round.
        UseFormat(*m_bed.m_pEngine, traits);
        m_bed.m_pEngine->SetRound(static_cast<int>(g_pSettings->Round.Get()));
        m_pDlg.reset();
        // The list and the surface are replaced only after the old dialog is gone, so the recorded
        // states come from this open alone.
        m_list = CReportList();
        m_surface = CRecordingEntrySurface();
        m_pDlg = std::make_unique<CEntryDlgLogic>(m_list, m_surface);
        m_pDlg->Setup();
        EXPECT_FALSE(m_pDlg->OnInitDialog());
        return *m_pDlg;
    }
    // Maps a logical field to its place in the grid's current column layout.
    int Col(int nLogical) { return m_pDlg->GetColManager().GetPhysCol(nLogical, false); }
    // The list texts of a column, rows 0..n-1; the cells must agree.
    std::vector<std::string> Column(int nLogical, int nRows)
    {
        std::vector<std::string> v;
        for (int r = 0; r < nRows; ++r) {
            v.push_back(m_pDlg->GetListText(r, Col(nLogical)));
            EXPECT_EQ(m_pDlg->GetPreLoadData(r, nLogical), v.back()) << "row " << r << " cell and list text differ";
        }
        return v;
    }

    CReportList m_list;
    CRecordingEntrySurface m_surface;
    std::unique_ptr<CEntryDlgLogic> m_pDlg;
};
}  // namespace

TEST_F(EntryDlgLogicTest, EmptyListGives350EmptyRowsInEveryShownColumn)
{
    Entries({});
    CEntryDlgLogic& dlg = Open({});
    const int nShown = 11;  // Driver ... TimeRaced of one round
    EXPECT_EQ(m_list.GetColumnCount(), nShown);
    // The grid has 350 rows even with no entries, so its last row index is 349.
    EXPECT_EQ(m_list.GetItemCount(), 350);
    EXPECT_EQ(dlg.GetRowCount(), 350);
    EXPECT_EQ(dlg.GetLastRow(), 349);
    EXPECT_EQ(dlg.GetLastCol(), nShown - 1);
    for (int nRow = 0; nRow < 350; ++nRow)
        for (int nCol = 0; nCol < nShown; ++nCol) {
            // Every shown cell exists and is empty in both the cell store and the list; column 11,
            // one past the last, has no cell.
            ASSERT_TRUE(dlg.HasCell(nRow, nCol)) << nRow << "," << nCol;
            ASSERT_EQ(dlg.GetCellArrayItem(nRow, nCol), "");
            ASSERT_EQ(dlg.GetListText(nRow, nCol), "");
        }
    EXPECT_FALSE(dlg.HasCell(0, nShown));
    // Headings padded to the width the format asks for, in the list too.
    EXPECT_EQ(dlg.GetCellHeadingArrayItem(0), CUtil::PadRight(Text(60), 25));
    EXPECT_EQ(dlg.GetCellHeadingArrayItem(0).size(), 25u);
    EXPECT_EQ(m_list.GetColumn(0).strHeading, CUtil::PadRight(Text(60), 25));
    // The lane heading is padded to 14 characters, as its format asks.
    EXPECT_EQ(m_list.GetColumn(Col(eEntryLane)).strHeading, CUtil::PadRight(Text(63), 14));
    // Heat sorts as a number, and time raced does not sort at all.
    EXPECT_EQ(dlg.GetColumnFormat(Col(eEntryHeat)), ENTRY_COL_NUMERIC);
    EXPECT_EQ(dlg.GetColumnFormat(Col(eEntryTimeRaced)), ENTRY_COL_NOSORT);
    // The max drivers text is the setting printed as a decimal integer.
    EXPECT_EQ(dlg.GetMaxDriversText(), CUtil::FormatC("%d", static_cast<int>(g_pSettings->MaxDriversPerHeat.Get())));
}

TEST_F(EntryDlgLogicTest, EntriesFillTheirRowsAndEveryStageCellExists)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    // Ann has heat 2, a round 1 result of 12 and 4.5 at qualifying stage 0; Bob has heat 1 and
    // nothing else.
    Entries({{"Ann", "2", {"12"}, "4.5"}, {"Bob", "1", {}, ""}});
    pEntries->SetComment(0, "fast");
    // A stage 2 result lands in the column two past the first qualifying column.
    pEntries->SetQualResult(0, "4.4", 2);
    pEntries->SetLane(1, "3 (Green)");
    CEntryDlgLogic& dlg = Open({1, 3});
    EXPECT_EQ(Column(eEntryDriver, 3), (std::vector<std::string>{"Ann", "Bob", ""}));
    EXPECT_EQ(Column(eEntryComment, 2), (std::vector<std::string>{"fast", ""}));
    EXPECT_EQ(Column(eEntryQualResult, 2), (std::vector<std::string>{"4.5", ""}));
    EXPECT_EQ(Column(eEntryQualResult + 2, 2), (std::vector<std::string>{"4.4", ""}));
    EXPECT_EQ(Column(eEntryLane, 2), (std::vector<std::string>{"", "3 (Green)"}));
    EXPECT_EQ(Column(eEntryRaceResult, 2), (std::vector<std::string>{"12", ""}));
    // A driver typed into a blank row has every stage cell to read back.
    dlg.SetItem(200, Col(eEntryDriver), "Zed");
    EXPECT_EQ(dlg.GetPreLoadData(200, eEntryDriver), "Zed");
    EXPECT_EQ(dlg.GetListText(200, Col(eEntryDriver)), "Zed");
    // Stages 0 to 3 all read back empty for the new row.
    for (int nStage = 0; nStage < 4; ++nStage) EXPECT_EQ(dlg.GetPreLoadData(200, eEntryQualResult + nStage), "");
    // A column the grid does not show reads empty; nothing is stored past row 349.
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryCarID), "");
    // Writes to row 350 and to row -1 are ignored, and the grid stays at 350 rows.
    dlg.SetItem(350, 0, "x");
    dlg.SetPreLoadData(-1, eEntryDriver, "x");
    EXPECT_EQ(dlg.GetLastRow(), 349);
    EXPECT_EQ(m_list.GetItemCount(), 350);
}

TEST_F(EntryDlgLogicTest, CombinedColumnShowsTheBestRound)
{
    Entries({{"Ann", "1", {"12", "15", "9"}}});
    // With duration style 0 the best of 12, 15 and 9 is the highest, 15; with style 3 it is the
    // lowest, 9.
    for (const auto& [nStyle, strBest] : std::vector<std::pair<int, std::string>>{{0, "15"}, {3, "9"}}) {
        SCOPED_TRACE(nStyle);
        g_pSettings->RaceDurationStyle.Set(nStyle);
        Open({3, 1, true});
        EXPECT_EQ(m_pDlg->GetPreLoadData(0, eEntryCombined), strBest);
        // A row with no driver has an empty combined cell.
        EXPECT_EQ(m_pDlg->GetPreLoadData(1, eEntryCombined), "");
    }
}

TEST_F(EntryDlgLogicTest, GridOpensSortedAsTheRaceStands)
{
    struct Case
    {
        const char* name;
        structFormatTraits traits;
        long nRound, nQualStage, nQualMode;
        std::vector<std::string> expected;  // driver order
        bool bTrace;                        // opens unsorted with a trace line
    };
    // Ann and Bob race in heat 1, Cid and Dan in heat 2.
    const std::vector<structDriver> drivers = {{"Ann", "1", {"10", "3"}, "5.1"},
                                               {"Bob", "1", {"20", "7"}, "5.3"},
                                               {"Cid", "2", {"30", "4"}, "5.2"},
                                               {"Dan", "2", {"5", "9"}, "5.0"}};
    // In the combined case the best rounds are Cid 30, Bob 20, Ann 10 and Dan 9, which the
    // descending order follows. In the move-up case heat 2 comes first, then heat 1, each falling
    // on round 2: Dan 9, Cid 4, Bob 7, Ann 3. The single-stage qualifying times run Dan 5.0, Ann
    // 5.1, Cid 5.2, Bob 5.3, and QualMode 4 reverses them.
    const std::vector<Case> cases = {
        {"results per round: combined, descending", {2, 1, true, true}, 2, 1, 0, {"Cid", "Bob", "Ann", "Dan"}, false},
        {"move-up: within heats on round 2, descending", {2, 1, false, false, true}, 2, 1, 0,
         {"Dan", "Cid", "Bob", "Ann"}, false},
        {"round 17 has no column", {2, 1, false, false, true}, 17, 1, 0, {"Ann", "Bob", "Cid", "Dan"}, true},
        {"round 1, single stage: qualifying result ascending", {1}, 1, 1, 0, {"Dan", "Ann", "Cid", "Bob"}, false},
        {"round 1, single stage: descending with QualMode 4", {1}, 1, 1, 4, {"Bob", "Cid", "Ann", "Dan"}, false},
        {"three stages and stage 0", {1, 3}, 1, 0, 0, {"Ann", "Bob", "Cid", "Dan"}, true},
        {"three stages, stage 1 not qualified: unsorted", {1, 3}, 1, 1, 0, {"Ann", "Bob", "Cid", "Dan"}, false},
    };
    Entries(drivers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->Round.Set(c.nRound);
        g_pSettings->QualStage.Set(c.nQualStage);
        g_pSettings->QualMode.Set(c.nQualMode);
        // Stderr is captured around Open because the unsorted cases are told apart by the trace
        // line written there.
        testing::internal::CaptureStderr();
        Open(c.traits);
        const std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Column(eEntryDriver, 4), c.expected);
        EXPECT_EQ(strErr.find("opens unsorted") != std::string::npos, c.bTrace) << strErr;
    }
}

TEST_F(EntryDlgLogicTest, ControlsAtStartUp)
{
    struct Case
    {
        long nHeat, nStint, nRound;
        int nGo;
    };
    // Both go buttons are enabled only at heat 1, stint 1, round 1; moving any one of the three
    // past 1 disables them.
    for (const Case& c : std::vector<Case>{{1, 1, 1, CONTROL_ENABLED}, {2, 1, 1, CONTROL_DISABLED},
                                           {1, 2, 1, CONTROL_DISABLED}, {1, 1, 2, CONTROL_DISABLED}}) {
        SCOPED_TRACE(testing::Message() << c.nHeat << c.nStint << c.nRound);
        g_pSettings->Heat.Set(c.nHeat);
        g_pSettings->Stint.Set(c.nStint);
        g_pSettings->Round.Set(c.nRound);
        Open({});
        EXPECT_EQ(m_surface.states[IDC_ENT_GOQUAL], c.nGo);
        EXPECT_EQ(m_surface.states[IDC_ENT_GORACE], c.nGo);
        // The heat label is the race type name, then round, heat and stint as name=value pairs.
        EXPECT_EQ(m_surface.texts[IDC_ENT_HEAT_LABEL],
                  CUtil::FormatC("%s  -  %s=%ld %s=%ld %s=%ld", m_bed.m_pEngine->GetRaceTypeName().c_str(),
                                 Text(197).c_str(), c.nRound, Text(102).c_str(), c.nHeat, Text(103).c_str(), c.nStint));
    }
    // No link: neither track assignment nor remote setup; no programs set: their buttons hidden.
    EXPECT_EQ(m_surface.states[IDC_ENT_ASSIGN_TRACKS], CONTROL_DISABLED);
    EXPECT_EQ(m_surface.states[IDC_ENT_REMOTE_SETUP], CONTROL_DISABLED);
    EXPECT_EQ(m_surface.states[IDC_ENT_USER_PROGRAM], CONTROL_HIDDEN);
    EXPECT_EQ(m_surface.states[IDC_ENT_SPREADSHEET], CONTROL_HIDDEN);
    EXPECT_EQ(m_surface.states[IDC_ENT_USN_STAGE], CONTROL_HIDDEN);
    // Once a user program is set, its button's state is no longer recorded as hidden.
    g_pSettings->UserEntry.Set("/usr/bin/true");
    g_pSettings->MinCornerMarchalls.Set(3);
    Open({});
    EXPECT_EQ(m_surface.states.count(IDC_ENT_USER_PROGRAM), 0u);
    EXPECT_EQ(m_surface.texts[IDC_ENT_MIN_MARSHALS], "3");
    EXPECT_EQ(m_surface.texts[IDC_ENT_MAX_DRIVERS], m_pDlg->GetMaxDriversText());
    EXPECT_EQ(m_surface.texts[IDC_ENT_CLEAR_BUT_NAME], Text(7));
    EXPECT_EQ(m_surface.texts[IDC_ENT_ASSIGN_TRACKS], Text(714));
    EXPECT_EQ(m_surface.texts[IDC_ENT_LABEL_MIN_MARSHALS], Text(701));
    EXPECT_EQ(m_surface.title, m_pDlg->GetTitle());
    EXPECT_EQ(m_surface.faces[IDC_ENT_CLEAR_BUT_NAME], std::make_pair(RGB(0, 0, 0), RGB(255, 102, 178)));
    EXPECT_EQ(m_surface.faces[IDC_ENT_ASSIGN_HEATS], std::make_pair(RGB(0, 0, 0), RGB(153, 255, 153)));
    // Ten buttons get face colours; two of them are checked here.
    EXPECT_EQ(m_surface.faces.size(), 10u);
    EXPECT_FALSE(m_pDlg->IsRaceTypeChanged());
}

TEST_F(EntryDlgLogicTest, Sorts)
{
    using Rows = std::vector<std::vector<std::string>>;  // driver, heat, round 1, qualifying result
    struct Case
    {
        const char* name;
        Rows rows;
        std::function<void(CEntryDlgLogic&)> sort;
        std::vector<std::string> expected;  // driver order
    };
    auto Phys = [this](int nLogical) { return Col(nLogical); };
    // Text sorting compares characters, so "10" comes before "9"; race times are read as seconds,
    // so 59.9 comes before 1:00.5. Equal keys keep their order both ways. Only rows up to the last
    // named driver take part, so the unnamed row with heat 1 rises to the top while row 3 stays.
    // Within heats, ascending puts heat 1 first: w 20, y 30, then z with no result, then heat 2's
    // x. Descending reverses the heat order too and puts empty results ahead of times.
    const std::vector<Case> cases = {
        {"numeric column: 9 before 10", {{"a", "10"}, {"b", "9"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumn(Phys(eEntryHeat), false); }, {"b", "a"}},
        {"text column: 10 before 9", {{"9"}, {"10"}}, [&](CEntryDlgLogic& d) { d.SortOnColumn(0, false); },
         {"10", "9"}},
        {"race times as numbers", {{"a", "", "1:00.5"}, {"b", "", "59.9"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumn(Phys(eEntryRaceResult), false); }, {"b", "a"}},
        {"equal keys keep their order, ascending", {{"c", "1"}, {"a", "2"}, {"b", "1"}, {"d", "1"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumn(Phys(eEntryHeat), false); }, {"c", "b", "d", "a"}},
        {"equal keys keep their order, descending", {{"c", "1"}, {"a", "2"}, {"b", "1"}, {"d", "1"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumn(Phys(eEntryHeat), true); }, {"a", "c", "b", "d"}},
        {"rows below the last driver stay", {{"b", "2"}, {"", "1"}, {"a", "3"}, {"", "0"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumn(Phys(eEntryHeat), false); }, {"", "b", "a", ""}},
        {"frozen rows keep their places", {{"e", "5"}, {"d", "4"}, {"c", "3"}, {"b", "2"}, {"a", "1"}},
         [&](CEntryDlgLogic& d) {
             // Freezing row 2 splits the list, and each part sorts on its own: e 5 and d 4 above
             // become d, e; b 2 and a 1 below become a, b; c stays in place.
             d.SetFreeze(2, true);
             d.SortOnNonFrozenColumn(Phys(eEntryHeat), false);
         },
         {"d", "e", "c", "a", "b"}},
        {"within heats, ascending: empty counts as 999999",
         {{"x", "2", ""}, {"y", "1", "30"}, {"z", "1", ""}, {"w", "1", "20"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumnWithinHeat(Phys(eEntryRaceResult), false); },
         {"w", "y", "z", "x"}},
        {"within heats, descending: empty first",
         {{"x", "2", ""}, {"y", "1", "30"}, {"z", "1", ""}, {"w", "1", "20"}},
         [&](CEntryDlgLogic& d) { d.SortOnColumnWithinHeat(Phys(eEntryRaceResult), true); },
         {"x", "z", "y", "w"}},
        {"Q1 then Q2 over QualMax2 rows", {{"a", "", "", "", "3", "1"}, {"b", "", "", "", "1", "9"},
                                            {"c", "", "", "", "2", "5"}, {"d", "", "", "", "4", "0"}},
         [&](CEntryDlgLogic& d) {
             // The first pass sorts by Q1: b 1, c 2, a 3, d 4. The second pass sorts only the
             // first two rows by Q2, where c's 5 comes before b's 9, giving c, b, a, d.
             g_pSettings->QualMax2.Set(2);
             d.SortOnColumnQ123(Phys(eEntryQualResult), false);
         },
         {"c", "b", "a", "d"}},
        {"QualMax2 below 2: the second pass moves nothing", {{"a", "", "", "", "3", "1"}, {"b", "", "", "", "1", "9"},
                                                              {"c", "", "", "", "2", "5"}},
         [&](CEntryDlgLogic& d) {
             // With QualMax2 at 1, the Q1 order b, c, a stands.
             g_pSettings->QualMax2.Set(1);
             d.SortOnColumnQ123(Phys(eEntryQualResult), false);
         },
         {"b", "c", "a"}},
    };
    // Round 2 of a format with results per round but no combined column:
    // the grid opens unsorted.
    g_pSettings->Round.Set(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries({});
        CEntryDlgLogic& dlg = Open({1, 3, false, true});
        // Cells by logical column: driver, heat, round 1, qualifying result, Q1, Q2.
        const int logical[] = {eEntryDriver, eEntryHeat, eEntryRaceResult, eEntryQualResult, eEntryQualResult + 1,
                               eEntryQualResult + 2};
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                dlg.SetItem(static_cast<int>(r), Col(logical[k]), c.rows[r][k]);
        // Filling cells with SetItem does not mark the list changed; only the sort does.
        EXPECT_FALSE(dlg.IsListChanged());
        c.sort(dlg);
        EXPECT_TRUE(dlg.IsListChanged());
        EXPECT_EQ(Column(eEntryDriver, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST_F(EntryDlgLogicTest, SortingAnEmptyGridOnlyMarksTheListChanged)
{
    Entries({});
    g_pSettings->Round.Set(2);
    CEntryDlgLogic& dlg = Open({1, 1, false, true});
    dlg.SetItem(5, Col(eEntryHeat), "3");  // no driver anywhere
    EXPECT_FALSE(dlg.IsListChanged());
    // With no driver in the grid the sort moves nothing, and row 5 keeps its heat in both stores.
    dlg.SortOnColumn(Col(eEntryHeat), true);
    EXPECT_TRUE(dlg.IsListChanged());
    EXPECT_EQ(dlg.GetListText(5, Col(eEntryHeat)), "3");
    EXPECT_EQ(dlg.GetPreLoadData(5, eEntryHeat), "3");
}

TEST_F(EntryDlgLogicTest, HeadingClicks)
{
    Entries({{"b", "1"}, {"a", "2"}, {"c", "3"}});
    CEntryDlgLogic& dlg = Open({});
    // The first click sorts ascending, the next descending, under the wait cursor.
    EXPECT_TRUE(dlg.OnHeaderClicked(0));
    EXPECT_EQ(Column(eEntryDriver, 3), (std::vector<std::string>{"a", "b", "c"}));
    // Heats move with their drivers.
    EXPECT_EQ(Column(eEntryHeat, 3), (std::vector<std::string>{"2", "1", "3"}));
    EXPECT_TRUE(dlg.OnHeaderClicked(0));
    EXPECT_EQ(Column(eEntryDriver, 3), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(m_surface.nWaits, 2);
    EXPECT_EQ(m_surface.nWaitDepth, 0);
    // Time raced does not sort on a click; neither does a column out of range.
    m_pDlg->SetItem(0, Col(eEntryTimeRaced), "1");
    EXPECT_FALSE(dlg.OnHeaderClicked(Col(eEntryTimeRaced)));
    EXPECT_FALSE(dlg.OnHeaderClicked(40));
    EXPECT_EQ(Column(eEntryDriver, 3), (std::vector<std::string>{"c", "b", "a"}));
    // Refused clicks show no wait cursor.
    EXPECT_EQ(m_surface.nWaits, 2);
    // Swapping rows swaps the list texts of every headed column.
    dlg.SwapRows(0, 2);
    // After the swap, row 0 holds a, and row 2 holds the time raced that was on row 0.
    EXPECT_EQ(dlg.GetListText(0, 0), "a");
    EXPECT_EQ(dlg.GetListText(2, Col(eEntryTimeRaced)), "1");
}

TEST_F(EntryDlgLogicTest, FrozenRowsAndDriversWithoutGhosts)
{
    Entries({{"a"}, {"-"}, {"b"}, {"c"}});
    CEntryDlgLogic& dlg = Open({});
    // The "-" row is not counted, so 3 of the 4 rows count.
    EXPECT_EQ(dlg.GetNumberOfDriversWithoutGhosts(), 3);
    dlg.SetFreeze(0, true);
    dlg.SetFreeze(3, true);
    EXPECT_TRUE(dlg.IsFrozen(3));
    EXPECT_FALSE(dlg.IsFrozen(1));
    // Rows 0 and 3 are frozen, and of rows 1 and 2 only b is counted, as the "-" row was left out
    // above.
    EXPECT_EQ(dlg.GetNoOfNonFrozenEntries(), 1);
    dlg.ResetFreezeOnWholeList();
    EXPECT_EQ(dlg.GetFrozenCount(), 0);
    EXPECT_FALSE(dlg.IsFrozen(0));
}

TEST_F(EntryDlgLogicTest, EntryListLockedWhileTheGridLives)
{
    Entries({{"a"}});
    Open({});
    std::atomic<bool> bLocked{false};
    // The second thread blocks on the entry list lock: after 100 ms it has not got it, and it gets
    // it only once the dialog is destroyed.
    std::thread t([&] {
        CEntryList::GetInstance()->Lock();
        bLocked = true;
        CEntryList::GetInstance()->Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bLocked);
    m_pDlg.reset();
    t.join();
    EXPECT_TRUE(bLocked);
}

TEST_F(EntryDlgLogicTest, MissingCellEndsTheProgram)
{
    Entries({});
    CEntryDlgLogic& dlg = Open({});
    CStdErrPrompt prompt;
    // Reading a cell that does not exist shows its message through the prompt service and ends the
    // process with code 8; the prompt is installed inside the death-test child.
    EXPECT_EXIT(
        [&] {
            CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
            dlg.GetCellArrayItem(3, 20);
        }(),
        testing::ExitedWithCode(8), "GetCellArrayItem did not find \\(3,20\\)");
}

// The formats' defaults on the real grid and column manager.
TEST_F(EntryDlgLogicTest, HeatsAndLanesWrittenIntoBothStores)
{
    g_pSettings->NumberOfLanes.Set(8);
    std::vector<structDriver> drivers;
    for (int i = 0; i < 10; ++i) drivers.push_back({"D" + std::to_string(i)});
    Entries(drivers);
    CEntryDlgLogic& dlg = Open({});
    // UpdateData(true) reads the typed max drivers before the race manager assigns heats and
    // lanes.
    m_surface.texts[IDC_ENT_MAX_DRIVERS] = "8";
    dlg.UpdateData(true);
    m_bed.m_pEngine->GetRaceManager()->AssignHeatsAndLanes(&dlg);
    std::vector<std::string> heats, lanes;
    for (int i = 0; i < 8; ++i) {
        heats.push_back("2");
        lanes.push_back(CUtil::FormatC("%d (%s)", i + 1, CLaneColours::GetInstance()->GetColourLabel(i).c_str()));
    }
    // Ten drivers at eight per heat: the first eight go to heat 2 on lanes 1 to 8, the last two go
    // to heat 1 on lanes 1 and 2, and row 10 stays empty.
    heats.insert(heats.end(), {"1", "1", ""});
    lanes.insert(lanes.end(), {lanes[0], lanes[1], ""});
    // Column checks the cell store and the list text together.
    EXPECT_EQ(Column(eEntryHeat, 11), heats);
    EXPECT_EQ(Column(eEntryLane, 11), lanes);
    EXPECT_EQ(lanes[0], "1 (Red)");
    EXPECT_EQ(lanes[7], "8 (Black)");
}

namespace {
// A result page over a real column manager.
class CResultPage : public IResultPageSink
{
public:
    void AddTitle(const std::string&) override {}
    void AddColumn(int nLogical, const std::string& strHeading, uint8_t, int) override
    {
        // Each heading is recorded under the physical column the manager gives its logical field.
        headings[cols.GetPhysCol(nLogical, false)] = strHeading;
    }
    void AddItem(int nRow, int nLogical, const std::string&) override
    {
        // Rows count only for fields the manager places at a non-negative column, as one more than
        // the highest such row.
        if (cols.GetPhysCol(nLogical, true) >= 0) nCount = std::max(nCount, nRow + 1);
    }
    int GetCount() override { return nCount; }
    IColManager& GetColManager() override { return cols; }
    bool IsFilled() override { return false; }
    CColManager cols;
    std::map<int, std::string> headings;
    int nCount = 0;
};
}  // namespace

TEST_F(EntryDlgLogicTest, LeadLapsOnTheResultPageWithOneRoundOnly)
{
    Entries({{"Ann", "1", {"20", "21"}}});
    CEntryList::GetInstance()->SetOffsetLaps(0, "1.5");
    // The lead laps column appears only with one round, with its heading; either way the page
    // holds one driver row.
    for (int nRounds : {1, 2}) {
        SCOPED_TRACE(nRounds);
        UseFormat(*m_bed.m_pEngine, {nRounds, 1, true});
        CResultPage page;
        m_bed.m_pEngine->GetRaceManager()->BuildResultPage(&page);
        const int nLeadLaps = page.cols.GetPhysCol(eResultLeadLaps, true);
        EXPECT_EQ(nLeadLaps >= 0, nRounds == 1);
        if (nLeadLaps >= 0) {
            EXPECT_EQ(page.headings[nLeadLaps], Text(251));
        }
        EXPECT_EQ(page.GetCount(), 1);
    }
}

}  // namespace EntryDlgLogicTests
