// The result dialog's logic over a real engine and column manager: the cell
// store the formats fill, the list, heading clicks, the per-round and the
// per-heat sorts, the lap-record page, the exports byte for byte, diplomas
// and the steps of the unattended run.
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/Results/ResultDlgServices.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ResultDlgLogicTests {

namespace {
// Localised text by number, so headings and prompts are compared without spelling out their
// wording.
std::string Text(int n) { return AppContext().GetText(n); }

// A format with rounds, counting per round or per heat, sorting on a column.
class CSortFormat : public CRaceManagerBase
{
public:
    // The values are static, so each CSortFormat the factory hook builds reads what the test has
    // set; the fixture constructor resets them.
    int GetNumberOfRounds() override { return nRounds; }
    bool HasResultsPerRound() override { return bPerRound; }
    int GetResultSortColumn() override { return nSortColumn; }
    bool IsResultSortDescending() override { return bDescending; }
    bool PublishesResults() override { return true; }

    static inline int nRounds = 1;
    static inline bool bPerRound = true;
    // -1 means no sort column; InitialSort then keeps the format's order.
    static inline int nSortColumn = -1;
    static inline bool bDescending = false;
};

// Records of lanes and places the test gives; a place not given has no date.
class CFixedRecords : public ITrackRecordStore
{
public:
    struct structPlace
    {
        std::string strName, strTime, strDate;
    };
    void Load() override {}
    std::string GetTimeText(int nLane, int nPlace) override { return Find(nLane, nPlace).strTime; }
    std::string GetName(int nLane, int nPlace) override { return Find(nLane, nPlace).strName; }
    std::string GetDate(int nLane, int nPlace) override { return Find(nLane, nPlace).strDate; }
    std::map<std::pair<int, int>, structPlace> places;

private:
    structPlace Find(int nLane, int nPlace)
    {
        const auto it = places.find({nLane, nPlace});
        // A place without a date still answers with a name and a time, as a stored but undated one would.
        return it == places.end() ? structPlace{"-----", "999", ""} : it->second;
    }
};

// Records each service call as text, in call order, so a test compares a single string; the web
// call logs the list's row count.
class CRecordingServices : public IResultDlgServices
{
public:
    void RunStatistics(bool bAuto, bool bNoIndex, int nHeat) override
    {
        strCalls += CUtil::FormatC("Stats(%d,%d,%d);", bAuto, bNoIndex, nHeat);
    }
    void PublishWebPage(CResultDlgLogic&, CReportList& list) override
    {
        strCalls += CUtil::FormatC("Web(%d);", list.GetItemCount());
    }
    void MakeDiploma(CResultDlgLogic&, CReportList&, int n) override { strCalls += CUtil::FormatC("Diploma(%d);", n); }
    void MakeTrackRecordDiploma(CResultDlgLogic&, CReportList&, int n) override
    {
        strCalls += CUtil::FormatC("RecordDiploma(%d);", n);
    }
    std::string strCalls;
};

struct structEntry
{
    std::string strDriver, strComment, strHeat;
    std::vector<std::string> arrRounds;
};

// Reads one physical column top to bottom, in the list's current order.
std::vector<std::string> Column(const CReportList& list, int nColumn)
{
    std::vector<std::string> v;
    for (int r = 0; r < list.GetItemCount(); ++r) v.push_back(list.GetItemText(r, nColumn));
    return v;
}

class ResultDlgLogicTest : public testing::Test
{
protected:
    ResultDlgLogicTest()
    {
        // The statics are reset before the engine is made, so the previous test's values never
        // reach this one.
        CSortFormat::nRounds = 1;
        CSortFormat::bPerRound = true;
        CSortFormat::nSortColumn = -1;
        CSortFormat::bDescending = false;
        m_bed.MakeEngine().SetRaceType(eRaceTypeFreePractice);
    }
    ~ResultDlgLogicTest() override { m_bed.DestroyEngine(); }
    // The format becomes current anew with these rounds.
    void UseFormat(int nRounds, bool bPerRound)
    {
        CSortFormat::nRounds = nRounds;
        CSortFormat::bPerRound = bPerRound;
        // Changing the race type twice makes the format current anew, so it reads the rounds just
        // set.
        m_bed.m_pEngine->SetRaceType(eRaceTypeQualifying);
        m_bed.m_pEngine->SetRaceType(eRaceTypeHeatRace);
    }
    // The entries, then the format's result page into the logic and its list.
    void BuildPage(const std::vector<structEntry>& entries)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->SetCount(static_cast<int>(entries.size()), true);
        for (size_t i = 0; i < entries.size(); ++i) {
            const int n = static_cast<int>(i);
            pEntries->SetDriver(n, entries[i].strDriver);
            pEntries->SetComment(n, entries[i].strComment);
            pEntries->SetHeat(n, entries[i].strHeat);
            for (size_t r = 0; r < entries[i].arrRounds.size(); ++r)
                pEntries->SetRaceResult(n, entries[i].arrRounds[r], static_cast<int>(r) + 1);
        }
        // The format fills the logic's cell store, and FillList copies that store into the list,
        // so list checks are valid only after FillList.
        m_bed.m_pEngine->GetRaceManager()->BuildResultPage(&m_logic);
        m_logic.FillList(m_list);
    }
    // The list is addressed by physical column, so logical columns such as eResultDriver are
    // mapped first.
    int Phys(int nLogical) { return m_logic.GetColManager().GetPhysCol(nLogical, false); }

    CFixedRecords m_records;
    CScopedService<CTrackRecordStoreSeam> m_trackRecordStoreInstalled{&m_records};
    // These members are constructed before m_bed, so when the constructor body makes the engine,
    // its formats are CSortFormat and the logic finds the fake records and services.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) -> CRaceManagerBase* { return new CSortFormat(); }};
    CEngineTestBed m_bed{false};
    CRecordingServices m_services;
    CScopedService<CResultDlgServicesSeam> m_resultDlgServicesInstalled{&m_services};
    CResultDlgLogic m_logic;
    CReportList m_list;
};
}  // namespace

TEST_F(ResultDlgLogicTest, AnEmptyPageCountsOneRowAndExportsOneLineOfEmptyCells)
{
    EXPECT_FALSE(m_logic.IsFilled());
    // GetCount already reports 1 before any cell exists.
    EXPECT_EQ(m_logic.GetCount(), 1);
    BuildPage({});
    EXPECT_TRUE(m_logic.IsFilled());  // the headings are cells
    EXPECT_EQ(m_logic.GetCount(), 1);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    const int nColumns = m_list.GetColumnCount();
    ASSERT_EQ(m_logic.GetHighestColumn(), nColumns - 1);

    std::string strHeadings;
    for (int c = 0; c < nColumns; ++c) strHeadings += m_list.GetColumn(c).strHeading + '\t';
    // An empty row is one TAB per column plus a closing TAB, CR, LF; with 10 columns that is 11
    // TABs and then CR LF.
    const std::string strEmptyRow = std::string(nColumns, '\t') + "\t\r\n";
    // With headings, the heading line ends like a row and comes before the empty row.
    EXPECT_EQ(m_logic.ExportText(m_list, true), strHeadings + "\t\r\n" + strEmptyRow);
    EXPECT_EQ(m_logic.ExportText(m_list, false), strEmptyRow);
    // The clipboard form has no extra TAB: one TAB per column, then CR LF.
    EXPECT_EQ(m_logic.ClipboardText(m_list), std::string(nColumns, '\t') + "\r\n");

    // The files hold exactly the export, heading line or not.
    m_bed.m_prompt.Clear();
    for (bool bHeadings : {true, false}) {
        const std::string strPath = m_bed.m_data.File(bHeadings ? "with.txt" : "without.txt");
        // Each file must match ExportText for the same flag, and the prompt count of 0 shows that
        // no message was shown.
        ASSERT_TRUE(m_logic.SaveResultToFile(m_list, strPath, bHeadings));
        EXPECT_EQ(ReadBytes(strPath), m_logic.ExportText(m_list, bHeadings));
    }
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
}

TEST_F(ResultDlgLogicTest, ExportsFollowTheListOrderAndAFailedFileIsTold)
{
    BuildPage({{"Ann", "", "1", {"20.5"}}, {"Bob", "jr", "1", {"31.25"}}});
    // With true, the row with 31.25 comes before the one with 20.5, and the positions are
    // renumbered to match.
    m_logic.SortOnColumn(m_list, Phys(eResultRaceResult), true);
    const int nColumns = m_list.GetColumnCount();
    // Every line ends TAB TAB CR LF; the clipboard's TAB CR LF.
    const std::string strExport = m_logic.ExportText(m_list, false);
    std::string strExpected, strClipboard;
    for (int r = 0; r < 2; ++r) {
        std::string strCells;
        for (int c = 0; c < nColumns; ++c) strCells += m_list.GetItemText(r, c) + '\t';
        strExpected += strCells + "\t\r\n";
        strClipboard += strCells + "\r\n";
    }
    EXPECT_EQ(strExport, strExpected);
    // The position is right-aligned in three characters, so the first row starts "  1" and then a
    // TAB.
    EXPECT_EQ(strExport.substr(0, 10), "  1\tBob\tjr");
    EXPECT_EQ(m_logic.ClipboardText(m_list), strClipboard);

    // A file that cannot be made: the writer's message, nothing written.
    m_bed.m_prompt.Clear();
    const std::string strBad = m_bed.m_data.File("no-such-folder/result.txt");
    // A missing folder makes the save fail: exactly one prompt carrying text 242 appears, and no
    // file is created.
    EXPECT_FALSE(m_logic.SaveResultToFile(m_list, strBad, false));
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find(Text(242)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(strBad));
    // The export files live in the local web mirror.
    EXPECT_EQ(CResultDlgLogic::SpreadsheetFile(), CPublish::GetLocalWebMirrorPath() + "TempSpreadsheet.txt");
    EXPECT_EQ(CResultDlgLogic::NotepadFile(), CPublish::GetLocalWebMirrorPath() + "TempNotepad.txt");
    // The mirror path ends with "WebMirror/", which is 10 characters, so rfind finds it at the
    // size minus 10.
    EXPECT_EQ(CPublish::GetLocalWebMirrorPath().rfind("WebMirror/"), CPublish::GetLocalWebMirrorPath().size() - 10);
}

TEST_F(ResultDlgLogicTest, HeadingClicksAlternateIgnoreNoSortColumnsAndSortNumbersByValue)
{
    // The lap-record layout with columns of our own flags.
    m_logic.GetColManager().Setup(eReportTrackRecords, 0);
    // RESULT_COL_NOSORT makes a click on column 0 return false and leave the order alone.
    m_logic.AddColumn(0, "#", RESULT_COL_NOSORT, 0);
    m_logic.AddColumn(1, "Name", 0, 0);
    // RESULT_COL_NUMERIC compares values, so "9" sorts before "10" and "1:05.2" reads as 65.2,
    // after 59.9.
    m_logic.AddColumn(2, "Time", RESULT_COL_NUMERIC, 0);
    const std::vector<std::vector<std::string>> rows = {
        {"r0", "ann", "10"}, {"r1", "Bob", "9"}, {"r2", "\xc3\x84rger", "1:05.2"}, {"r3", "Zed", "59.9"}, {"r4", "bea", "9"}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) m_logic.AddItem(static_cast<int>(r), c, rows[r][c]);
    m_logic.FillList(m_list);
    ASSERT_EQ(m_list.GetItemCount(), 5);

    // Flags 1: nothing happens.
    EXPECT_FALSE(m_logic.OnHeaderClicked(m_list, 0));
    EXPECT_EQ(Column(m_list, 0), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
    // Flags 2: by value, 9 before 10, 1:05.2 as 65.2 seconds; ties keep their order.
    const std::vector<std::string> ascending = {"r1", "r4", "r0", "r3", "r2"};
    // Descending still puts r1 before r4: equal values keep their earlier order rather than being
    // reversed.
    const std::vector<std::string> descending = {"r2", "r3", "r0", "r1", "r4"};
    EXPECT_TRUE(m_logic.OnHeaderClicked(m_list, 2));
    EXPECT_EQ(Column(m_list, 0), ascending);
    EXPECT_TRUE(m_logic.OnHeaderClicked(m_list, 2));
    EXPECT_EQ(Column(m_list, 0), descending);
    // Clicks on the same column alternate ascending and descending, starting with ascending.
    EXPECT_TRUE(m_logic.OnHeaderClicked(m_list, 2));
    EXPECT_EQ(Column(m_list, 0), ascending);
    // Texts by their bytes: capitals first, the UTF-8 letter after ASCII.
    EXPECT_TRUE(m_logic.OnHeaderClicked(m_list, 1));
    // Byte order: 'B' (0x42) and 'Z' (0x5A) come before 'a' (0x61), and the 0xC3 lead byte sorts
    // after every ASCII byte.
    EXPECT_EQ(Column(m_list, 1), (std::vector<std::string>{"Bob", "Zed", "ann", "bea", "\xc3\x84rger"}));
    // Sorting changed only the list: the lap-record page is not renumbered.
    EXPECT_EQ(m_list.GetItemText(0, 0), "r1");
}

TEST_F(ResultDlgLogicTest, AResultPageSortsAtOpeningAndEverySortRenumbersThePositions)
{
    CSortFormat::nSortColumn = eResultRaceResult;
    // Descending on the race result, applied when the page opens.
    CSortFormat::bDescending = true;
    BuildPage({{"Cid", "", "1", {"12.5"}}, {"Ann", "", "1", {"30.75"}}, {"", "", "", {}}, {"Bob", "", "1", {"21"}}});
    // Four entries give three rows, because the driverless entry gets none.
    EXPECT_EQ(m_logic.GetCount(), 3);  // the entry without a driver has no row
    m_logic.InitialSort(m_list, m_bed.m_pEngine->GetRaceManager());
    EXPECT_EQ(Column(m_list, Phys(eResultDriver)), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    // InitialSort orders 30.75, 21 and 12.5 and rewrites the position column as 1 to 3.
    EXPECT_EQ(Column(m_list, Phys(eResultPos)), (std::vector<std::string>{"  1", "  2", "  3"}));

    // By the name, descending (second click): positions count down the new order.
    const int nDriver = Phys(eResultDriver);
    m_logic.OnHeaderClicked(m_list, nDriver);
    // The first click on a new column sorts ascending and the second descending.
    m_logic.OnHeaderClicked(m_list, nDriver);
    EXPECT_EQ(Column(m_list, nDriver), (std::vector<std::string>{"Cid", "Bob", "Ann"}));
    EXPECT_EQ(Column(m_list, Phys(eResultPos)), (std::vector<std::string>{"  1", "  2", "  3"}));
    // The store is untouched: a fresh list shows the entry-list order again.
    CReportList fresh;
    m_logic.FillList(fresh);
    EXPECT_EQ(Column(fresh, nDriver), (std::vector<std::string>{"Cid", "Ann", "Bob"}));
    // FillList reads the cell store, which keeps the positions the format gave: the entry indexes
    // plus one, so the fourth entry shows 4.
    EXPECT_EQ(Column(fresh, Phys(eResultPos)), (std::vector<std::string>{"  1", "  2", "  4"}));

    // No sort column: the rows stay as the format gave them.
    CSortFormat::nSortColumn = -1;
    // With no sort column, InitialSort leaves the rows as they are.
    m_logic.InitialSort(fresh, m_bed.m_pEngine->GetRaceManager());
    EXPECT_EQ(Column(fresh, nDriver), (std::vector<std::string>{"Cid", "Ann", "Bob"}));
}

TEST_F(ResultDlgLogicTest, ThePerHeatSortStepsLeftOverEmptyCellsButNeverLeftOfRoundOne)
{
    // Three rounds, counted per heat rather than per round.
    UseFormat(3, false);
    // Round 3 is empty for every entry, so the sort has to step left to a column that has values.
    CSortFormat::nSortColumn = eResultRaceResult + 2;  // round 3, empty everywhere
    CSortFormat::bDescending = false;
    BuildPage({
        {"A", "", "1", {"5", "", ""}},
        {"B", "", "2", {"3", "", ""}},
        {"C", "", "2", {"7", "", ""}},
        {"D", "z", "2", {"", "", ""}},  // D and E have no result: equal, whatever the comments say
        {"E", "a", "2", {"", "", ""}},
        {"G", "", "3", {"1", "6", ""}},  // G and F: round 2 decides, not round 1
        {"F", "", "3", {"9", "4", ""}},
    });
    // The round columns are adjacent, which stepping left relies on.
    ASSERT_EQ(Phys(eResultRaceResult + 2), Phys(eResultRaceResult) + 2);
    m_logic.InitialSort(m_list, m_bed.m_pEngine->GetRaceManager());
    // Higher heat first; within a heat ascending. Drivers without a result
    // in any heat come after every driver with one and have no position.
    EXPECT_EQ(Column(m_list, Phys(eResultDriver)), (std::vector<std::string>{"F", "G", "B", "C", "A", "D", "E"}));
    EXPECT_EQ(Column(m_list, Phys(eResultPos)), (std::vector<std::string>{"  1", "  2", "  3", "  4", "  5", "", ""}));

    // Descending, the same.
    m_logic.SortOnColumnPromoting(m_list, Phys(eResultRaceResult + 2), true);
    EXPECT_EQ(Column(m_list, Phys(eResultDriver)), (std::vector<std::string>{"G", "F", "C", "B", "A", "D", "E"}));
    EXPECT_EQ(Column(m_list, Phys(eResultPos)), (std::vector<std::string>{"  1", "  2", "  3", "  4", "  5", "", ""}));
}

TEST_F(ResultDlgLogicTest, TheLapRecordPageHasElevenOrFourteenColumnsAndEmptyPlacesWithoutADate)
{
    // Two lanes give two rows, and PreferNumbers puts the lane number in column 1.
    g_pSettings->NumberOfLanes.Set(2);
    g_pSettings->PreferNumbers.Set(true);
    m_records.places[{0, 0}] = {"Ann", "3.456", "14.05.2026"};
    m_records.places[{0, 2}] = {"Cid", "3.9", "01.01.2026"};  // place 2 of lane 1 has no date
    m_records.places[{1, 1}] = {"Bob", "4.1", "02.02.2026"};
    for (bool bSpeed : {false, true}) {
        SCOPED_TRACE(bSpeed);
        g_pSettings->ShowVelocity.Set(bSpeed);
        CResultDlgLogic logic;
        logic.BuildLapRecordDataPage();
        CReportList list;
        logic.FillList(list);
        EXPECT_EQ(logic.GetReportType(), eReportTrackRecords);
        EXPECT_EQ(logic.GetTitle(), Text(24));
        EXPECT_EQ(logic.PrintTitle(), Text(24));
        // Two lane columns plus three per place for three places: 2 + 3*3 = 11, or 2 + 3*4 = 14
        // with speed.
        ASSERT_EQ(list.GetColumnCount(), bSpeed ? 14 : 11);
        ASSERT_EQ(list.GetItemCount(), 2);
        const int nPlace = bSpeed ? 4 : 3;  // columns per place
        // Place headings are padded to 21 characters.
        EXPECT_EQ(list.GetColumn(2).strHeading, CUtil::PadRight(Text(74), 21));
        EXPECT_EQ(list.GetColumn(2 + nPlace).strHeading, CUtil::PadRight(Text(76), 21));
        if (bSpeed) {
            EXPECT_EQ(list.GetColumn(4).strHeading, CSpeedDisplay::GetInstance()->GetUnitText() + "     ");
        }
        EXPECT_EQ(logic.GetColumnFlags(3), RESULT_COL_NUMERIC);

        std::vector<std::string> lane1 = {"1", "  1", "Ann", "3.456"};
        if (bSpeed) lane1.push_back(CSpeedDisplay::GetInstance()->FormatSpeed(3.456));
        lane1.push_back("14.05.2026");
        // A place with an empty date gives empty cells in all its columns, even though the fake
        // answers it with "-----" and "999".
        for (int i = 0; i < nPlace; ++i) lane1.push_back("");  // place 2: no date, all empty
        lane1.insert(lane1.end(), {"Cid", "3.9"});
        if (bSpeed) lane1.push_back(CSpeedDisplay::GetInstance()->FormatSpeed(3.9));
        lane1.push_back("01.01.2026");
        std::vector<std::string> row;
        for (int c = 0; c < list.GetColumnCount(); ++c) row.push_back(list.GetItemText(0, c));
        EXPECT_EQ(row, lane1);
        // Lane 2's first place is undated, so its name cell is empty, while its second place holds
        // a name.
        EXPECT_EQ(list.GetItemText(1, 2), "");
        EXPECT_EQ(list.GetItemText(1, 2 + nPlace), "Bob");
    }
    // Without numbers the lane's colour label.
    g_pSettings->PreferNumbers.Set(false);
    CResultDlgLogic logic;
    logic.BuildLapRecordDataPage();
    CReportList list;
    logic.FillList(list);
    // Without PreferNumbers, column 1 shows the colour label of the lane's index.
    EXPECT_EQ(list.GetItemText(1, 1), CLaneColours::GetInstance()->GetColourLabel(1));
}

TEST_F(ResultDlgLogicTest, DiplomaNumberHelpPageAndPrintSettingsFollowThePage)
{
    BuildPage({{"Ann", "", "1", {"20"}}});
    struct Case
    {
        std::optional<std::string> answer;
        std::optional<int> number;
    };
    // A plain digit gives 3; a leading space and a suffix still give 12; text without digits gives
    // 0; a cancelled prompt gives no value.
    for (const Case& c : std::vector<Case>{{"3", 3}, {" 12th", 12}, {"none", 0}, {std::nullopt, std::nullopt}}) {
        m_bed.m_prompt.Clear();
        m_bed.m_prompt.QueueText(c.answer);
        EXPECT_EQ(m_logic.AskDiplomaNumber(), c.number);
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        const structPromptCall call = m_bed.m_prompt.Calls()[0];
        EXPECT_EQ(call.strCaption, Text(238));
        EXPECT_EQ(call.strText, Text(240));
        // The prompt opens with an empty default each time.
        EXPECT_EQ(call.strDefault, "");
    }
    // On a result page MakeDiploma goes to the ordinary diploma service.
    m_logic.MakeDiploma(m_list, 2);
    EXPECT_EQ(m_services.strCalls, "Diploma(2);");
    EXPECT_EQ(m_logic.HelpFile(), AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_Result.htm");

    CResultDlgLogic records;
    records.BuildLapRecordDataPage();
    m_bed.m_prompt.Clear();
    m_bed.m_prompt.QueueText("4");
    EXPECT_EQ(records.AskDiplomaNumber(), 4);
    // The record page asks with text 239 instead of 240 and routes MakeDiploma to the
    // record-diploma service.
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, Text(239));
    records.MakeDiploma(m_list, 4);
    EXPECT_EQ(m_services.strCalls, "Diploma(2);RecordDiploma(4);");
    EXPECT_EQ(records.HelpFile(), AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_TrackRecords.htm");

    // The print: landscape, 20 / 20 / the format's size, corners and subtitle.
    g_pSettings->RaceClass.Set("Open");
    g_pSettings->RacewayName.Set("Home");
    g_pSettings->Event.Set("Club night");
    g_pSettings->Round.Set(2);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(4);
    m_bed.m_pEngine->SetRound(2);
    m_bed.m_pEngine->SetHeat(3);
    m_bed.m_pEngine->SetStint(4);
    CPrintListLayout print;
    m_logic.SetupPrint(print, 13);
    EXPECT_EQ(print.GetOrientation(), 2);
    // The corners hold, in order, the class, the raceway, the round, heat and stint, and the race
    // type text.
    EXPECT_EQ(print.GetCornerText(0), "Open");
    EXPECT_EQ(print.GetCornerText(1), "Home");
    // Round, heat and stint appear as label=value pairs separated by single spaces.
    EXPECT_EQ(print.GetCornerText(2), Text(197) + "=2 " + Text(190) + "=3 " + Text(191) + "=4");
    EXPECT_EQ(print.GetCornerText(3), m_bed.m_pEngine->GetRaceTypeAndDurationXlateText());
    // A result page prints with title 27; the record page prints with 24.
    EXPECT_EQ(m_logic.PrintTitle(), Text(27));
}

TEST_F(ResultDlgLogicTest, TheUnattendedRunSkipsStatisticsForQualifyingAndTheWebPageForAHeat)
{
    BuildPage({{"Ann", "", "1", {"20"}}});
    struct Case
    {
        int nRaceType;
        int nHeat;
        const char* pszCalls;
    };
    // A heat race with heat 0 runs statistics (automatic, no index, heat) and then the web page; a
    // nonzero heat drops the web page; types 4 and 15 drop statistics; type 15 with heat 2 runs
    // neither.
    const std::vector<Case> cases = {
        {eRaceTypeHeatRace, 0, "Stats(1,1,0);Web(1);"},
        {eRaceTypeHeatRace, 3, "Stats(1,1,3);"},
        {4, 0, "Web(1);"},
        {15, 0, "Web(1);"},
        {15, 2, ""},
    };
    for (const Case& c : cases) {
        // The trace value is type*100 plus heat, e.g. 1502 for type 15, heat 2.
        SCOPED_TRACE(c.nRaceType * 100 + c.nHeat);
        m_services.strCalls.clear();
        m_logic.m_bAutomaticRun = true;
        m_logic.m_bNoIndex = true;
        m_logic.m_nStatisticsHeat = c.nHeat;
        m_logic.RunAutomaticSteps(m_list, c.nRaceType);
        EXPECT_EQ(m_services.strCalls, c.pszCalls);
    }
}

}  // namespace ResultDlgLogicTests
