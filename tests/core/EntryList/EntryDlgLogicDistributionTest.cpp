// The entry grid's heat distribution: keys computed, typed, fitted and
// remembered; the assignment buttons (heats and lanes, tracks, the random
// draw, ghost drivers); the grid's text form.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "EngineTestBed.h"
#include "EntryDlgFakes.h"
#include "FormatFakes.h"
#include "LinkFakes.h"
#include "Platform/TimeAndThreads/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace EntryDlgLogicDistributionTests {

namespace {
// Dictionary entry n, compared with prompt boxes so the test holds no wording of its own.
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

// Reads the file's bytes unchanged, so CR LF and LF line ends can be told apart in the checks.
std::string FileText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode writes "\r\n" as given, with no line-end translation, so the CR LF case reaches the
// reader as written.
void WriteFile(const std::string& strPath, const std::string& strText)
{
    std::ofstream(strPath, std::ios::binary) << strText;
}

class EntryDlgLogicDistributionTest : public CFormatTest
{
protected:
    // Eight lanes unless a test sets another count; many expected keys and lanes depend on it.
    void SetUp() override
    {
        CFormatTest::SetUp();
        g_pSettings->NumberOfLanes.Set(8);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        CFormatTest::TearDown();
    }
    // Driver names of the entry list; an empty name keeps its row (with a comment).
    static void Entries(const std::vector<std::string>& names)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(static_cast<int>(names.size()), true);
        for (size_t i = 0; i < names.size(); ++i) {
            pEntries->SetDriver(static_cast<int>(i), names[i]);
            // A comment keeps a nameless row from being wholly empty; the ghost and text tests
            // rely on such a row being there.
            if (names[i].empty()) pEntries->SetComment(static_cast<int>(i), "note");
        }
    }
    static std::vector<std::string> Drivers(int n)
    {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back("D" + std::to_string(i));
        return v;
    }
    // The dialog opened over the drivers with this maximum per heat (with
    // bOwnFormat the race type's own format, else a format of base behaviours).
    CEntryDlgLogic& Open(const std::vector<std::string>& names, int nMax, int nRaceType = eRaceTypeHeatRace,
                         bool bOwnFormat = false)
    {
        Entries(names);
        g_pSettings->MaxDriversPerHeat.Set(nMax);
        UseFormat(*m_bed.m_pEngine, {});
        if (bOwnFormat) ResetFormat();
        if (nRaceType != eRaceTypeHeatRace) m_bed.m_pEngine->SetRaceType(nRaceType);
        m_pDlg.reset();
        m_list = CReportList();
        m_surface = CRecordingEntrySurface();
        m_pDlg = std::make_unique<CEntryDlgLogic>(m_list, m_surface);
        m_pDlg->Setup();
        // Opening is expected to return false in every test here.
        EXPECT_FALSE(m_pDlg->OnInitDialog());
        return *m_pDlg;
    }
    std::string Key() { return m_surface.texts[IDC_ENT_DISTRIBUTION_KEY]; }
    // Typing only changes the surface's text; each test then calls the matching handler itself, as
    // an edit notification would.
    void Type(int nId, const std::string& strText) { m_surface.texts[nId] = strText; }
    int Col(int nLogical) { return m_pDlg->GetColManager().GetPhysCol(nLogical, false); }
    // Each cell is read twice, from the grid by physical column and from the pre-load data by
    // logical column, so every column check also proves the two agree.
    std::vector<std::string> Column(int nLogical, int nRows)
    {
        std::vector<std::string> v;
        for (int r = 0; r < nRows; ++r) {
            v.push_back(m_pDlg->GetListText(r, Col(nLogical)));
            EXPECT_EQ(m_pDlg->GetPreLoadData(r, nLogical), v.back()) << "row " << r << ": cell and grid differ";
        }
        return v;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> v;
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) v.push_back(call.strText);
        return v;
    }
    std::string HistoryPath() { return m_bed.m_data.Path() + "HeatDistributionHistory.txt"; }

    CReportList m_list;
    CRecordingEntrySurface m_surface;
    std::unique_ptr<CEntryDlgLogic> m_pDlg;
};
}  // namespace

TEST_F(EntryDlgLogicDistributionTest, KeysComputedTypedAndFitted)
{
    struct structCase
    {
        int nDrivers;
        int nMax;
        std::string strTyped;                  // empty: the computed key stays
        std::vector<uint16_t> arrParsed;       // the sizes after typing
        std::string strKey;                    // the key after leaving the field
    };
    // Worked: 20 drivers at most 8 give " 8 8 4". "6 6 6 6" parses as four 6s, 24 in all, and on
    // leaving the field the last heat shrinks to 2 so the total is 20. "10" is capped to 8, then
    // filled out as 8 8 4. "  3   (5)x 0" drops the x, reads 0 as 1 and keeps (5) flagged; the 11
    // drivers left give 8 and 3, so 3+5+1+8+3 = 20. No drivers give an empty key.
    const structCase cases[] = {
        {20, 8, "", {}, " 8 8 4"},
        {8, 8, "", {}, " 8"},
        {20, 8, "6 6 6 6", {6, 6, 6, 6}, " 6 6 6 2"},
        {20, 8, "10", {8}, " 8 8 4"},
        {20, 8, "  3   (5)x 0", {3, 5, 1}, " 3 (5) 1 8 3"},
        {0, 8, "", {}, ""},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nDrivers << " drivers, typed '" << c.strTyped << "'");
        CEntryDlgLogic& dlg = Open(Drivers(c.nDrivers), c.nMax);
        // The entries count is right-aligned to three characters, e.g. " 20".
        EXPECT_EQ(m_surface.texts[IDC_ENT_ENTRIES_COUNT], CUtil::FormatC("%3d", c.nDrivers));
        if (!c.strTyped.empty()) {
            Type(IDC_ENT_DISTRIBUTION_KEY, c.strTyped);
            dlg.OnEnChangeEditdistributionkey();
            EXPECT_EQ(dlg.GetHeatSizes(), c.arrParsed);
            // While typing, the field keeps the raw text; only leaving it rewrites the key.
            EXPECT_EQ(Key(), c.strTyped);
        }
        dlg.OnEnKillfocusEditdistributionkey();
        EXPECT_EQ(Key(), c.strKey);
        EXPECT_EQ(dlg.GetDistributionKeyText(), c.strKey);
        // The field, the dialog's key text and the text built from sizes and flags must all agree.
        EXPECT_EQ(CEntryDlgLogic::DistributionKeyText(dlg.GetHeatSizes(), dlg.GetHeatFlags()), c.strKey);
    }
}

TEST_F(EntryDlgLogicDistributionTest, FlaggedHeatGetsNoHeatOrLaneAndMaxChangeRecomputes)
{
    CEntryDlgLogic& dlg = Open(Drivers(10), 8);
    Type(IDC_ENT_DISTRIBUTION_KEY, "(5) 5");
    dlg.OnEnChangeEditdistributionkey();
    // The parentheses set the flag of the first heat only.
    EXPECT_EQ(dlg.GetHeatFlags(), (std::vector<uint8_t>{1, 0}));
    dlg.OnEnKillfocusEditdistributionkey();
    EXPECT_EQ(Key(), " (5) 5");
    // The flagged heat's rows 0 to 4 get neither heat nor lane; the unflagged heat is numbered 1
    // with lanes 1 to 5 and their colours, and row 10 is the first empty row.
    dlg.OnBnClickedAssignHeatAndLanes();
    EXPECT_TRUE(dlg.IsListChanged());
    EXPECT_EQ(Column(eEntryHeat, 11), (std::vector<std::string>{"", "", "", "", "", "1", "1", "1", "1", "1", ""}));
    const std::vector<std::string> lanes = Column(eEntryLane, 11);
    EXPECT_EQ(lanes[4], "");
    EXPECT_EQ(lanes[5], "1 (Red)");
    EXPECT_EQ(lanes[9], "5 (" + CLaneColours::GetInstance()->GetColourLabel(4) + ")");
    // A new maximum finds the distribution again.
    Type(IDC_ENT_MAX_DRIVERS, "4");
    // Ten drivers at most four per heat give 4 4 2.
    dlg.OnEnChangeEditdriversperheat();
    EXPECT_EQ(Key(), " 4 4 2");
    // The minimum marshals go straight to the setting.
    Type(IDC_ENT_MIN_MARSHALS, "3");
    // The field is written to MinCornerMarchalls as soon as it changes.
    dlg.OnEnChangeEditMinMarshals();
    EXPECT_EQ(g_pSettings->MinCornerMarchalls.Get(), 3);
}

TEST_F(EntryDlgLogicDistributionTest, RememberedKeysOneRecordPerDriverCount)
{
    // A file copied from elsewhere: CR LF line ends and a line that is no record.
    WriteFile(HistoryPath(), "8,8, 8\r\nnonsense\r\n\n");
    // The CR LF line reads as one record, and "nonsense" and the blank line are skipped; 20
    // drivers have no record, so the key is computed as four heats of 5.
    CEntryDlgLogic* pDlg = &Open(Drivers(20), 5);
    EXPECT_EQ(pDlg->GetHeatDistributionHistory(),
              (std::vector<CEntryDlgLogic::HeatDistributionRecord>{{8, 8, " 8"}}));
    EXPECT_EQ(Key(), " 5 5 5 5");
    Type(IDC_ENT_DISTRIBUTION_KEY, "4 4 4 4 4");
    pDlg->OnEnChangeEditdistributionkey();
    pDlg->OnEnKillfocusEditdistributionkey();
    // The typed key is saved only on assignment; the file is written back with LF ends and the new
    // record after the old one.
    pDlg->OnBnClickedAssignHeatAndLanes();
    EXPECT_EQ(FileText(HistoryPath()), "8,8, 8\n20,5, 4 4 4 4 4\n");

    // Same count and maximum: the key comes back; another maximum computes it.
    Open(Drivers(20), 5);
    EXPECT_EQ(Key(), " 4 4 4 4 4");
    EXPECT_EQ(m_pDlg->GetHeatSizes(), (std::vector<uint16_t>{4, 4, 4, 4, 4}));
    pDlg = &Open(Drivers(20), 8);
    EXPECT_EQ(Key(), " 8 8 4");
    // Assigning at maximum 8 replaces the record for 20 drivers instead of adding one, so the file
    // keeps one record per driver count.
    pDlg->OnBnClickedAssignHeatAndLanes();
    EXPECT_EQ(FileText(HistoryPath()), "8,8, 8\n20,8, 8 8 4\n");

    // A move-up heat race always computes its key.
    Open(Drivers(8), 8);
    EXPECT_EQ(Key(), " 8");
    WriteFile(HistoryPath(), "20,8, 5 5 5 5\n");
    // The heat race takes " 5 5 5 5" from the record, while the move-up race over the same 20
    // drivers and maximum computes " 8 8 4".
    Open(Drivers(20), 8);
    EXPECT_EQ(Key(), " 5 5 5 5");
    Open(Drivers(20), 8, eRaceTypeMoveUpHeatRace);
    EXPECT_EQ(Key(), " 8 8 4");
}

// A file of something else in the history's place is kept as
// HeatDistributionHistory.txt.bad before the first save, and the user told
// once; a history that is a link to a file elsewhere is replaced, not followed.
TEST_F(EntryDlgLogicDistributionTest, AnUnreadableHistoryIsKeptAsBadAndALinkIsNotFollowed)
{
    // Bytes that are no text, for the first case.
    std::string junk;
    for (int i = 0; i < 200; ++i) junk += static_cast<char>((i * 97 + 5) % 256);
    CTempDir outside;
    const std::string strOutside = outside.File("elsewhere.txt");
    struct Case {
        const char* name;
        std::function<void()> make;
        bool bBad;
    };
    // Two of these count as bad and give an empty history; the link is read through, its one
    // record giving a history, but it is never written through.
    const std::vector<Case> cases = {
        {"bytes that are no text", [&] { WriteFile(HistoryPath(), junk); }, true},
        {"a link to a file elsewhere",
         [&] {
             WriteFile(strOutside, "8,8, 8\n");
             std::filesystem::create_symlink(strOutside, HistoryPath());
         },
         false},
        {"text without a distribution", [&] { WriteFile(HistoryPath(), "my notes\r\nabout, the, race\r\n"); }, true},
    };
    const std::string strPath = CEntryDlgLogic::HeatDistributionHistoryPath();
    m_bed.m_prompt.Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each case, so a .bad left by an earlier case cannot pass a later
        // check.
        std::filesystem::remove(strPath);
        std::filesystem::remove(strPath + ".bad");
        c.make();
        const std::string strBefore = ReadBytes(strPath);
        // Counted before opening, so the check after Open sees only what opening said.
        const size_t nBoxes = Boxes().size();
        CEntryDlgLogic& dlg = Open(Drivers(20), 8);
        EXPECT_EQ(dlg.GetHeatDistributionHistory().empty(), c.bBad);
        EXPECT_EQ(Boxes().size(), nBoxes) << "nothing is said before anything is replaced";
        // Two saves: the second must give no further box and must not overwrite .bad, which still
        // holds the bytes from before.
        dlg.OnBnClickedAssignHeatAndLanes();
        dlg.OnBnClickedAssignHeatAndLanes();
        // After saving, the history is a plain file in every case; for the link the outside file
        // keeps only its old record.
        EXPECT_FALSE(std::filesystem::is_symlink(strPath));
        if (c.bBad) {
            EXPECT_EQ(FileText(strPath), "20,8, 8 8 4\n");
            EXPECT_EQ(ReadBytes(strPath + ".bad"), strBefore);
            // Told once for the file, whatever happens to it later in the run.
            EXPECT_EQ(Boxes(), std::vector<std::string>{"The file " + strPath +
                                                        " could not be read: it holds bytes that are no text, or no "
                                                        "line Brexovant understands.\n\nIt is kept as " +
                                                        strPath + ".bad, and Brexovant writes the file anew."});
        } else {
            EXPECT_EQ(FileText(strPath), "8,8, 8\n20,8, 8 8 4\n");
            EXPECT_EQ(ReadBytes(strOutside), "8,8, 8\n");
            EXPECT_FALSE(std::filesystem::exists(strPath + ".bad"));
        }
    }
}

TEST_F(EntryDlgLogicDistributionTest, MoveUpAssignmentPutsTheLastEightRowsInHeatOne)
{
    // 20 drivers on 8 lanes, seeded in fours with four moving up: the first
    // rows run the later heats, the last eight the first one.
    g_pSettings->PromotingSeeding.Set(4);
    g_pSettings->PromotingAdvancing.Set(4);
    CEntryDlgLogic& dlg = Open(Drivers(20), 8, eRaceTypeMoveUpHeatRace, true);
    ASSERT_EQ(m_bed.m_pEngine->GetRaceType(), eRaceTypeMoveUpHeatRace);
    // Twenty drivers give three heats of four and a last of eight.
    EXPECT_EQ(Key(), " 4 4 4 8");
    dlg.OnBnClickedAssignHeatAndLanes();
    std::vector<std::string> heats;
    // Rows 0 to 11 run heats 4, 3 and 2 in fours, rows 12 to 19 heat 1, and row 20 stays empty.
    for (const char* psz : {"4", "3", "2"}) heats.insert(heats.end(), 4, psz);
    heats.insert(heats.end(), 8, "1");
    heats.push_back("");
    EXPECT_EQ(Column(eEntryHeat, 21), heats);
    const std::vector<std::string> lanes = Column(eEntryLane, 21);
    // Row r of heat 1 gets lane r-11 with the colour of index r-12, e.g. row 12 lane 1, row 19
    // lane 8.
    for (int r = 12; r < 20; ++r)
        EXPECT_EQ(lanes[r], CUtil::FormatC("%d (%s)", r - 11, CLaneColours::GetInstance()->GetColourLabel(r - 12).c_str()))
            << "row " << r;
    // Later heats also take lanes from 1: row 3, the fourth row of heat 4, is in lane 4.
    EXPECT_EQ(lanes[3], "4 (" + CLaneColours::GetInstance()->GetColourLabel(3) + ")");
    // Assignment records the key for 20 drivers at maximum 8.
    EXPECT_EQ(FileText(HistoryPath()), "20,8, 4 4 4 8\n");
}

TEST_F(EntryDlgLogicDistributionTest, MissingHistoryFileIsCreatedEmpty)
{
    // With no history file before, opening leaves an empty history and an empty file, and says
    // nothing.
    Open(Drivers(3), 8);
    EXPECT_TRUE(m_pDlg->GetHeatDistributionHistory().empty());
    EXPECT_EQ(FileText(HistoryPath()), "");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EntryDlgLogicDistributionTest, RandomDrawShufflesAssignsAndLeavesNoQualifyingResult)
{
    // Drawn in row order: D0 gets 9 down to D8 with 1, and D9 gets 999; the draw takes exactly one
    // seed.
    CScriptedRandomSource random({9, 8, 7, 6, 5, 4, 3, 2, 1, 999});
    CScopedService<CRandomSourceSeam> randomSourceInstalled(&random);
    CEntryDlgLogic& dlg = Open(Drivers(10), 8);
    dlg.OnBnClickedRandom();
    EXPECT_EQ(random.Seeds().size(), 1u);
    // Ascending on the drawn numbers ("000" for 999), then heats and lanes.
    EXPECT_EQ(Column(eEntryDriver, 10),
              (std::vector<std::string>{"D9", "D8", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}));
    const std::vector<std::string> heats = Column(eEntryHeat, 10);
    const std::vector<std::string> lanes = Column(eEntryLane, 10);
    // The key for 10 drivers at maximum 8 is 8 2: the first eight rows run heat 2 and the last two
    // heat 1, and every row gets a lane.
    EXPECT_EQ(heats, (std::vector<std::string>{"2", "2", "2", "2", "2", "2", "2", "2", "1", "1"}));
    for (const std::string& strLane : lanes) EXPECT_FALSE(strLane.empty());
    // The qualifying result column is the draw's sort column and is left empty afterwards.
    EXPECT_EQ(Column(eEntryQualResult, 10), std::vector<std::string>(10, ""));
    EXPECT_TRUE(dlg.IsListChanged());
    // One wait cursor, taken down again, so the depth is back at 0.
    EXPECT_EQ(m_surface.nWaits, 1);
    EXPECT_EQ(m_surface.nWaitDepth, 0);
    // The direction turned: the next draw sorts descending.
    EXPECT_EQ(dlg.GetSortDirection(Col(eEntryQualResult)), 1);
    EXPECT_NE(FileText(HistoryPath()).find("10,8, 8 2\n"), std::string::npos);
}

TEST_F(EntryDlgLogicDistributionTest, GhostsRefusedWithTheirMessages)
{
    struct structCase
    {
        long nOnDeck, nOnDeck2;
        int nDrivers, nMarshals, nLanes;
        int nText;
    };
    // Each case is onDeck, onDeck2, drivers, marshals, lanes and the box: both on-deck settings,
    // or on-deck 2, give 725; ten drivers with two marshals give 703; two drivers give 702 with
    // two or three marshals.
    const structCase cases[] = {
        {2, 0, 5, 3, 4, 725}, {1, 1, 5, 3, 4, 725}, {1, 0, 10, 2, 4, 703}, {1, 0, 2, 2, 4, 702}, {1, 0, 2, 3, 4, 702},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nDrivers << " drivers, text " << c.nText);
        g_pSettings->OnDeckLane.Set(c.nOnDeck);
        g_pSettings->OnDeckLane2.Set(c.nOnDeck2);
        g_pSettings->NumberOfLanes.Set(c.nLanes);
        CEntryDlgLogic& dlg = Open(Drivers(c.nDrivers), 8);
        // The grid's text before, so a refusal can be shown to change nothing.
        const std::string strBefore = dlg.SaveToText(false);
        m_bed.m_prompt.Clear();
        // The button reads the marshals from the field, so it is typed before each click.
        Type(IDC_ENT_MIN_MARSHALS, std::to_string(c.nMarshals));
        dlg.OnBnClickedMakeGhosts();
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(c.nText)});
        EXPECT_EQ(dlg.SaveToText(false), strBefore);
    }
}

TEST_F(EntryDlgLogicDistributionTest, GhostsMakeOneRoundRobinHeatWithFixedLanes)
{
    g_pSettings->NumberOfLanes.Set(4);
    // A row with a comment and no driver takes no line.
    CEntryDlgLogic& dlg = Open({"D0", "D1", "", "D2", "D3", "D4"}, 8);
    Type(IDC_ENT_MIN_MARSHALS, "3");
    for (int nRun = 0; nRun < 2; ++nRun) {  // a second run drops the first run's ghosts
        SCOPED_TRACE(nRun);
        dlg.OnBnClickedMakeGhosts();
        EXPECT_TRUE(Boxes().empty());
        // Five drivers and three marshals on four lanes make one heat of ten lines, ghosts "-"
        // spaced between the drivers; the nameless row with a comment is gone.
        EXPECT_EQ(Column(eEntryDriver, 11),
                  (std::vector<std::string>{"D0", "-", "D1", "-", "-", "D2", "-", "D3", "-", "D4", ""}));
        EXPECT_EQ(Column(eEntryHeat, 11), (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", ""}));
        // The first four rows get fixed lanes 1 to 4, the rest plain numbers from 5.
        EXPECT_EQ(Column(eEntryLane, 6),
                  (std::vector<std::string>{"1 (Fixed)", "2 (Fixed)", "3 (Fixed)", "4 (Fixed)", "5", "6"}));
        // The maximum and the key follow the heat of ten; this key has no leading space, unlike
        // computed keys.
        EXPECT_EQ(m_surface.texts[IDC_ENT_MAX_DRIVERS], "10");
        EXPECT_EQ(Key(), "10");
        EXPECT_EQ(dlg.GetHeatSizes(), std::vector<uint16_t>{10});
        // Ghost lines do not count as drivers: five remain.
        EXPECT_EQ(dlg.GetNumberOfDriversWithoutGhosts(), 5);
    }
    // The fixed lanes follow the track's rotation from the on-deck lane.
    g_pSettings->LaneRotation[0].Set(3);
    g_pSettings->LaneRotation[2].Set(2);
    g_pSettings->LaneRotation[1].Set(4);
    // With this rotation the four fixed lanes read 1, 3, 2, 4.
    dlg.OnBnClickedMakeGhosts();
    EXPECT_EQ(Column(eEntryLane, 4), (std::vector<std::string>{"1 (Fixed)", "3 (Fixed)", "2 (Fixed)", "4 (Fixed)"}));
}

TEST_F(EntryDlgLogicDistributionTest, GhostLinesSpreadEvenlyAndNeverOutnumber)
{
    CEntryDlgLogic& dlg = Open(Drivers(6), 8);
    // Six drivers give eight lines: ghosts after D0 and after D2, never two in a row.
    const std::string strText = dlg.SaveToTextCreatingRegularSpacedGhosts(2, 6, 4);
    std::vector<std::string> arrFirst;
    std::istringstream in(strText);
    // Only the text up to the first tab is kept; a ghost line has no tab, so its first field keeps
    // the "\r" before the line end.
    for (std::string strLine; std::getline(in, strLine);) arrFirst.push_back(strLine.substr(0, strLine.find('\t')));
    EXPECT_EQ(arrFirst, (std::vector<std::string>{"D0", "-\r", "D1", "D2", "-\r", "D3", "D4", "D5"}));
    // Fewer drivers than said: only the lines there are; no ghosts: the plain text.
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 8);
    // Called with 1 and 3, the text has four lines.
    const std::string strShort = dlg.SaveToTextCreatingRegularSpacedGhosts(1, 3, 4);
    EXPECT_EQ(std::count(strShort.begin(), strShort.end(), '\n'), 4);
    // Zero as the first argument gives exactly the plain text.
    EXPECT_EQ(dlg.SaveToTextCreatingRegularSpacedGhosts(0, 6, 4), dlg.SaveToText(false));
}

TEST_F(EntryDlgLogicDistributionTest, MultiTrackAssignment)
{
    CLinkFakesFixture link;
    // With the link's runtime acting as a server and two tracks set up, the grid shows a Track
    // column and enables the button.
    link.m_runtime.bServer = true;
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    pTracks->Clear();
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"North\"", 0));
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"South\"", 1));
    CEntryDlgLogic& dlg = Open(Drivers(12), 8);
    ASSERT_GE(Col(eEntryTrack), 0);
    EXPECT_EQ(m_surface.states[IDC_ENT_ASSIGN_TRACKS], CONTROL_ENABLED);
    // Twelve drivers: the first eight rows go to the eight-lane track 1, the next four to the
    // four-lane track 2, and row 12 stays empty.
    dlg.OnBnClickedAssignTracks();
    EXPECT_TRUE(dlg.IsListChanged());
    std::vector<std::string> expected(8, "1");
    expected.insert(expected.end(), {"2", "2", "2", "2", ""});
    EXPECT_EQ(Column(eEntryTrack, 13), expected);

    // The link stops after the question for track rotation: every track cell is emptied.
    class CStoppingRuntime : public CFakeLinkRuntime
    {
    public:
        // Answers true once, then false, so the first check sees the server running and every
        // later one a stopped link.
        bool IsServerRunning() override { return nAnswers-- > 0; }
        int nAnswers = 1;
    };
    CStoppingRuntime stopping;
    // Installs the stopping runtime in place of the fixture's for the rest of the test.
    CScopedService<CLinkRuntimeSeam> linkRuntimeInstalled(&stopping);
    dlg.OnBnClickedAssignTracks();
    EXPECT_EQ(Column(eEntryTrack, 13), std::vector<std::string>(13, ""));
    // The track setup is a singleton, cleared so later tests see none of these tracks.
    pTracks->Clear();
}

TEST_F(EntryDlgLogicDistributionTest, TextFormRoundTripHeadingsAndDroppedText)
{
    CEntryDlgLogic& dlg = Open({"Ann", "", "Bob"}, 8);
    // Row 1 had only its "note" comment; emptying it leaves the row wholly empty.
    dlg.SetItem(1, Col(eEntryComment), "");  // row 1 entirely empty
    dlg.SetItem(0, Col(eEntryComment), "fast");
    const int nLastCol = dlg.GetLastCol();
    const std::string strTabs(nLastCol, '\t');
    const std::string strSaved = dlg.SaveToText(false);
    // The wholly empty row is not saved; each saved line ends in CR LF.
    EXPECT_EQ(strSaved, "Ann\tfast" + strTabs + "\r\nBob\t" + strTabs + "\r\n");

    // Loaded back: the empty row closed up, the same text on the next save.
    dlg.LoadChartFromText(strSaved);
    // The two lines load as Ann directly above Bob, and the third row is empty.
    EXPECT_EQ(Column(eEntryDriver, 3), (std::vector<std::string>{"Ann", "Bob", ""}));
    EXPECT_EQ(dlg.SaveToText(false), strSaved);
    EXPECT_EQ(dlg.GetLastCol(), nLastCol);
    EXPECT_EQ(Key(), " 2");  // the distribution follows the new list

    // The heading line is written on request and skipped on loading.
    const std::string strWithHeadings = dlg.SaveToText(true);
    // With headings the text starts with "*", the first heading and a tab.
    EXPECT_EQ(strWithHeadings.rfind("*" + dlg.GetCellHeadingArrayItem(0) + "\t", 0), 0u);
    dlg.LoadChartFromText(strWithHeadings);
    EXPECT_EQ(dlg.SaveToText(false), strSaved);
    dlg.LoadChartFromText("Ann\r\nBob\r\n");  // no heading line: from the first line
    EXPECT_EQ(Column(eEntryDriver, 2), (std::vector<std::string>{"Ann", "Bob"}));

    // ';' is lost; a line wider than the grid fills it from the left; a
    // last line without line end is stored; UTF-8 stays whole.
    std::string strWide = "Zoë;s\t";
    // Three more fields than the grid has columns.
    for (int c = 1; c <= nLastCol + 3; ++c) strWide += "c" + std::to_string(c) + "\t";
    dlg.LoadChartFromText(strWide + "\r\nLast");
    // The ';' is dropped and the "ë" kept whole.
    EXPECT_EQ(dlg.GetListText(0, 0), "Zoës");
    // Fields fill from the left, so the last column holds c{nLastCol} and the three extra fields
    // are dropped; the grid gains no column.
    EXPECT_EQ(dlg.GetListText(0, nLastCol), "c" + std::to_string(nLastCol));
    // The last line, with no line end after it, becomes row 1.
    EXPECT_EQ(dlg.GetListText(1, 0), "Last");
    EXPECT_EQ(dlg.GetLastCol(), nLastCol);
    EXPECT_FALSE(dlg.HasCell(0, nLastCol + 1));
    // Clicking the first header sorts ascending: "Last" before "Zoës".
    dlg.OnHeaderClicked(0);  // the sorts still work
    EXPECT_EQ(Column(eEntryDriver, 2), (std::vector<std::string>{"Last", "Zoës"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EntryDlgLogicDistributionTest, TextOfAFullGridAndOneLineMore)
{
    CEntryDlgLogic& dlg = Open({}, 8);
    std::string strText;
    // 350 lines exactly fill the grid's 350 rows.
    for (int i = 0; i < 350; ++i) strText += "N" + std::to_string(i) + "\t\r\n";
    dlg.LoadChartFromText(strText);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dlg.GetListText(349, 0), "N349");
    EXPECT_EQ(m_surface.texts[IDC_ENT_ENTRIES_COUNT], "350");

    // One line more than the grid holds gives box 480; the grid still holds N0 to N349 in 350
    // rows.
    dlg.LoadChartFromText(strText + "N350\t\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(480)});
    EXPECT_EQ(dlg.GetListText(0, 0), "N0");
    EXPECT_EQ(dlg.GetListText(349, 0), "N349");
    EXPECT_EQ(dlg.GetRowCount(), 350);
}

TEST_F(EntryDlgLogicDistributionTest, CurrentBoardTextCoversTheFilledRectangle)
{
    CEntryDlgLogic& dlg = Open({}, 8);
    // An empty board gives one row of one empty cell, each cell followed by a tab.
    EXPECT_EQ(dlg.CurrentBoardToText(), "\t\r\n");
    dlg.SetItem(0, 0, "Ann");
    dlg.SetItem(5, 1, "x");
    // Cells (0,0) and (5,1) stretch the rectangle to six rows and two columns; each row prints
    // every cell followed by a tab and ends in CR LF.
    EXPECT_EQ(dlg.CurrentBoardToText(), "Ann\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\tx\t\r\n");
}

TEST(EntryTextParse, HistoryTextRoundTrip)
{
    const std::vector<CEntryDlgLogic::HeatDistributionRecord> records = {{20, 8, " 8 8 4"}, {7, 3, " (3) 4,x"}};
    // Each record is written as count, maximum and the key as stored, so a key's leading space and
    // its own commas survive, and parsing gives back the same records; a line break inside a key
    // is written as a space.
    const std::string strText = CEntryDlgLogic::HeatDistributionHistoryText(records);
    EXPECT_EQ(strText, "20,8, 8 8 4\n7,3, (3) 4,x\n");
    EXPECT_EQ(CEntryDlgLogic::ParseHeatDistributionHistory(strText), records);
    // A key never breaks the one-line-per-record form.
    EXPECT_EQ(CEntryDlgLogic::HeatDistributionHistoryText({{1, 1, "a\nb"}}), "1,1,a b\n");
}

}  // namespace EntryDlgLogicDistributionTests
