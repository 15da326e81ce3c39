// The column manager: which logical columns each report type shows, and where.
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Timing/Digital.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "EngineTestBed.h"
#include "FormatFakes.h"
#include "LinkFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ColManagerTests {

namespace {
using ColManagerTest = CFormatTest;

// The logical columns in physical order 0, 1, 2 ...; every other one -1.
std::vector<int> Layout(CColManager& cols)
{
    // Indexed by physical column; each slot receives the logical column shown there, and -1 marks
    // a slot that no logical column claimed.
    std::vector<int> arrLayout(IColManager::eLogicalColumns, -1);
    for (int nLogical = 0; nLogical < IColManager::eLogicalColumns; ++nLogical) {
        // Passing true makes a hidden column come back as -1 instead of ending the program, so
        // every logical column can be probed.
        const int nPhysical = cols.GetPhysCol(nLogical, true);
        if (nPhysical < 0) continue;
        // A physical index past the array, or one claimed by two logical columns, is a layout
        // error; the failure is recorded and the first claimant keeps the slot.
        if (nPhysical >= IColManager::eLogicalColumns || arrLayout[nPhysical] != -1) {
            ADD_FAILURE() << "physical column " << nPhysical << " twice or out of range";
            continue;
        }
        arrLayout[nPhysical] = nLogical;
    }
    // The numbers in use are 0..k-1 without a gap.
    const auto itEnd = std::find(arrLayout.begin(), arrLayout.end(), -1);
    // After the first -1 every slot must also be -1: with physical columns 0, 1 and 3 in use, slot
    // 2 stays -1 and the filled slot 3 fails this check.
    EXPECT_TRUE(std::all_of(itEnd, arrLayout.end(), [](int n) { return n == -1; })) << "gap in the numbering";
    // Only the filled prefix is returned, so a report showing k columns compares against a list of
    // exactly k logical numbers.
    return std::vector<int>(arrLayout.begin(), itEnd);
}

// Both ends are included: Range(14, 29) gives the sixteen values 14 to 29; an nLast below nFirst
// gives an empty vector.
std::vector<int> Range(int nFirst, int nLast)
{
    std::vector<int> v;
    for (int n = nFirst; n <= nLast; ++n) v.push_back(n);
    return v;
}
}  // namespace

// A manager that was never set up reports no type and hides every logical column.
TEST_F(ColManagerTest, FreshManagerShowsNothing)
{
    CColManager cols;
    EXPECT_EQ(cols.GetReportType(), eReportNone);
    for (int nLogical = 0; nLogical < IColManager::eLogicalColumns; ++nLogical)
        EXPECT_EQ(cols.GetPhysCol(nLogical, true), -1) << nLogical;
}

TEST_F(ColManagerTest, ColumnOrdersOfEachReportType)
{
    struct Case
    {
        const char* name;
        structFormatTraits traits;
        std::function<void()> settings;  // may be empty
        int nFirstType;                  // a Setup before the one looked at (-1: none)
        int nType;
        int nFlags;
        std::vector<int> expected;
    };
    CLinkFakesFixture link;  // coordination mode 2; track rotation once the server runs
    const std::vector<Case> cases = {
        {"type 1, one round: TimeRaced last", {}, {}, -1, 1, 0, {0, 1, 3, 8, 9, 10, 11, 14, 31, 32, 13}},
        {"type 1, three rounds with the combined column", {3, 1, true}, {}, -1, 1, 0,
         {0, 1, 3, 8, 9, 10, 11, 14, 15, 16, 30, 31, 32, 13}},
        {"type 1, three rounds without round columns", {3, 1, false}, {}, -1, 1, 0,
         {0, 1, 3, 8, 9, 10, 11, 14, 15, 16, 31, 32, 13}},
        {"type 1, Q1-Q2-Q3, digital, track rotation, multi-round qualifying", {1, 3}, [&] {
             // These overrides run after the defaults are restored at the top of the loop, so they
             // affect only this case.
             CDigital::GetInstance()->bDecoderModes = 1;
             g_pSettings->Decoding.Set("SSD");
             link.m_runtime.bServer = true;
             g_pSettings->QualMode.Set(2);
         }, -1, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11, 14, 31, 32, 13}},
        {"type 1, twenty rounds give sixteen round columns", {20, 1, true}, {}, -1, 1, 0, [] {
             // Twenty rounds still produce only the sixteen round columns 14 to 29, followed by
             // 30, 31, 32 and 13.
             std::vector<int> v = {0, 1, 3, 8, 9, 10, 11};
             for (int n : Range(14, 29)) v.push_back(n);
             v.insert(v.end(), {30, 31, 32, 13});
             return v;
         }()},
        {"type 2 always has four rounds", {1, 1}, {}, -1, 2, 0, {0, 1, 3, 8, 9, 14, 15, 16, 17, 31, 32}},
        {"type 2 with three stages", {7, 3}, {}, -1, 2, 0, {0, 1, 3, 4, 5, 6, 8, 9, 14, 15, 16, 17, 31, 32}},
        {"type 3 without flags", {2, 1, true}, {}, -1, 3, 0, {0, 1, 2, 9, 10, 25, 26, 27, 28}},
        {"type 3 with every flag", {1, 1, false}, {}, -1, 3, 7, {0, 1, 2, 3, 7, 8, 9, 26, 27, 28}},
        {"type 3 with lead laps only", {1}, {}, -1, 3, eShowLeadLaps, {0, 1, 2, 8, 9, 26, 27, 28}},
        {"type 4", {}, {}, -1, 4, 0, Range(0, 6)},
        {"type 5, four lanes, no comments", {}, [] { g_pSettings->NumberOfLanes.Set(4); }, -1, 5, 0,
         {0, 1, 2, 4, 5, 6, 7, 13}},
        {"type 6, four lanes, comments", {}, [] {
             g_pSettings->NumberOfLanes.Set(4);
             CStatistics::GetInstance()->bHasComments = 1;
         }, -1, 6, 0, {0, 1, 2, 3, 4, 5, 6, 7, 12, 13}},
        {"type 7 without velocity", {}, {}, -1, 7, 0, {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13}},
        {"type 7 with velocity", {}, [] { g_pSettings->ShowVelocity.Set(true); }, -1, 7, 0, Range(0, 13)},
        {"a second Setup leaves no trace of the first", {3, 3, true}, [] { g_pSettings->ShowVelocity.Set(true); }, 7,
         1, 0, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 14, 15, 16, 30, 31, 32, 13}},
        {"back to nothing", {3, 3, true}, {}, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFormat(*m_bed.m_pEngine, c.traits);
        // Each case starts from the defaults.
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->ShowVelocity.Set(false);
        g_pSettings->QualMode.Set(0);
        g_pSettings->Decoding.Set("Analog");
        CStatistics::GetInstance()->bHasComments = 0;
        link.m_runtime.bServer = false;
        if (c.settings) c.settings();
        CColManager cols;
        // The earlier Setup uses flags 7, the value the type 3 case calls every flag, so the case
        // checks that the second Setup replaces that layout completely.
        if (c.nFirstType >= 0) cols.Setup(c.nFirstType, 7);
        cols.Setup(c.nType, c.nFlags);
        EXPECT_EQ(cols.GetReportType(), c.nType);
        // Each expected list names logical columns in physical order, so both which columns show
        // and their order are compared.
        EXPECT_EQ(Layout(cols), c.expected);
    }
}

TEST_F(ColManagerTest, TheExampleOfThreeRounds)
{
    // A heat race of three rounds on an analogue track without link and
    // with single-round qualifying.
    UseFormat(*m_bed.m_pEngine, {3, 1, true, false, true});
    CColManager cols;
    cols.Setup(eReportEntryGrid, 0);
    const std::vector<std::pair<int, int>> expected = {
        {eEntryDriver, 0},         {eEntryComment, 1},     {eEntryQualResult, 2}, {eEntryHeat, 3},
        {eEntryLane, 4},           {eEntryOffsetLaps, 5},  {eEntryOffsetPoints, 6}, {eEntryRaceResult, 7},
        {eEntryRaceResult + 1, 8}, {eEntryRaceResult + 2, 9}, {eEntryCombined, 10}, {eEntryBestTime, 11},
        {eEntryBestLane, 12},      {eEntryTimeRaced, 13}};
    // Passing false makes any of these columns that is not shown end the program, so each listed
    // pair must be present at that position.
    for (const auto& [nLogical, nPhysical] : expected) EXPECT_EQ(cols.GetPhysCol(nLogical, false), nPhysical) << nLogical;
    // The car ID column is not part of this layout and, asked for with true, comes back as -1.
    EXPECT_EQ(cols.GetPhysCol(eEntryCarID, true), -1);
}

// Asking for a column that does not exist, or must exist and is not shown,
// ends the program through the fatal box (on standard error here).
TEST_F(ColManagerTest, FatalChecks)
{
    CStdErrPrompt prompt;
    CColManager cols;
    cols.Setup(eReportEntryGrid, 0);
    // The prompt is installed only inside the lambda, which EXPECT_EXIT runs in a child process,
    // so the fatal message goes to standard error, where the pattern is matched.
    auto Fatal = [&](const std::function<void()>& fn) {
        CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
        fn();
    };
    // Logical indices in the table above reach 32, so 33 and -1 both lie outside the range; each
    // failure exits with code 8.
    EXPECT_EXIT(Fatal([&] { cols.GetPhysCol(33, true); }), testing::ExitedWithCode(8), "Invalid argument");
    EXPECT_EXIT(Fatal([&] { cols.GetPhysCol(-1, true); }), testing::ExitedWithCode(8), "Invalid argument");
    EXPECT_EXIT(Fatal([&] { cols.GetPhysCol(eEntryCarID, false); }), testing::ExitedWithCode(8), "Col not in use");
    // Report types 0 to 7 appear in the table; 8 is rejected.
    EXPECT_EXIT(Fatal([&] { cols.Setup(8, 0); }), testing::ExitedWithCode(8), "Undefined report type");
    // Allowed to be missing: quietly -1.
    EXPECT_EQ(cols.GetPhysCol(eEntryCarID, true), -1);
}

}  // namespace ColManagerTests
