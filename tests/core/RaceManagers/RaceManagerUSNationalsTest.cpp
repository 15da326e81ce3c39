// US Nationals: the stages in the entry grid (sorts, frozen rows, heats and
// lanes for the rows that race), the replay as the dialog opens, the stages
// run as rounds on the simulator, and MaxRound while the format is current.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "EngineTestBed.h"
#include "EntryDlgFakes.h"
#include "FormatFakes.h"
#include "HeatRaceHarness.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RaceManagerUSNationalsTests {

namespace {
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

std::string Name(int k)
{
    return "D" + std::to_string(k);
}

std::vector<std::string> Names(std::initializer_list<int> ks)
{
    std::vector<std::string> v;
    for (int k : ks) v.push_back(Name(k));
    return v;
}

std::vector<int> Range(int nFrom, int nTo)
{
    std::vector<int> v;
    for (int r = nFrom; r <= nTo; ++r) v.push_back(r);
    return v;
}

// The entry dialog over the engine's own US Nationals format: 20 drivers
// D0..D19 listed in reverse, D0 the fastest qualifier; Q 4, H 6, B 6, BS 2, F 8.
class USNationalsGrid : public CFormatTest
{
protected:
    void SetUp() override
    {
        CFormatTest::SetUp();
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->MaxDriversPerHeat.Set(8);
        g_pSettings->QualMode.Set(0);
        g_pSettings->USNationals_QToSemi.Set(4);
        g_pSettings->USNationals_HeatsToSemi.Set(6);
        g_pSettings->USNationals_HeatsToBunpHeat.Set(6);
        g_pSettings->USNationals_BumpHeatToSemi.Set(2);
        g_pSettings->USNationals_SemiToFinal.Set(8);
        m_bed.m_pEngine->SetRaceType(eRaceTypeUSNationals);
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(20, true);
        for (int k = 0; k < 20; ++k) {
            pEntries->SetDriver(19 - k, Name(k));
            pEntries->SetQualResult(19 - k, CUtil::FormatC("%.3f", 10.0 + 0.1 * k), 0);
        }
    }
    void TearDown() override
    {
        m_pDlg.reset();
        CFormatTest::TearDown();
    }
    CRaceManagerUSNationals& Format()
    {
        return *static_cast<CRaceManagerUSNationals*>(m_bed.m_pEngine->GetRaceManager());
    }
    // Ghost rows at the end of the entry list, qualified last.
    void AddGhosts(int nGhosts)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        const int nFirst = pEntries->GetCount();
        pEntries->SetCount(nFirst + nGhosts, false);
        for (int i = nFirst; i < nFirst + nGhosts; ++i) {
            pEntries->SetDriver(i, GhostDriverName);
            pEntries->SetQualResult(i, "99.000", 0);
        }
    }
    // A driver's result of a round, in the entry list.
    void Result(int k, int nRound, int nLaps)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        for (int i = 0; i < pEntries->GetCount(); ++i)
            if (pEntries->GetDriver(i) == Name(k)) pEntries->SetRaceResult(i, std::to_string(nLaps), nRound);
    }
    CEntryDlgLogic& Open(long nStage)
    {
        g_pSettings->USNationals_Stage.Set(nStage);
        m_pDlg.reset();
        m_list = CReportList();
        m_surface = CRecordingEntrySurface();
        m_pDlg = std::make_unique<CEntryDlgLogic>(m_list, m_surface);
        m_pDlg->Setup();
        EXPECT_FALSE(m_pDlg->OnInitDialog());
        return *m_pDlg;
    }
    // The director chooses a stage in the combo, after the results of the
    // stage before were typed into the grid.
    void Choose(int nStage, const std::map<int, int>& results)
    {
        const int nColumn = Col(eEntryRaceResult + nStage - 1);
        for (int r = 0; r < 20; ++r) {
            const auto it = results.find(std::stoi(Cell(r, eEntryDriver).substr(1)));
            if (it != results.end()) m_pDlg->SetItem(r, nColumn, std::to_string(it->second));
        }
        m_surface.SetComboSelection(IDC_ENT_USN_STAGE, nStage);
        m_pDlg->OnCbnSelchangeComboUSNStage();
    }
    int Col(int nLogical) { return m_pDlg->GetColManager().GetPhysCol(nLogical, false); }
    std::string Cell(int nRow, int nLogical)
    {
        const std::string strText = m_pDlg->GetListText(nRow, Col(nLogical));
        EXPECT_EQ(m_pDlg->GetPreLoadData(nRow, nLogical), strText) << "row " << nRow << ": cell and grid differ";
        return strText;
    }
    std::vector<std::string> Column(int nLogical, int nFrom, int nTo)
    {
        std::vector<std::string> v;
        for (int r = nFrom; r <= nTo; ++r) v.push_back(Cell(r, nLogical));
        return v;
    }
    std::vector<int> Frozen()
    {
        std::vector<int> v;
        for (int r = 0; r < CEntryDlgLogic::eRows; ++r)
            if (m_pDlg->IsFrozen(r)) v.push_back(r);
        return v;
    }
    // The heat cells of rows 0..19.
    std::vector<std::string> Heats() { return Column(eEntryHeat, 0, 19); }
    static std::vector<std::string> HeatRows(const std::vector<std::pair<int, std::string>>& spans)
    {
        std::vector<std::string> v;
        for (const auto& [nRows, strHeat] : spans) v.insert(v.end(), nRows, strHeat);
        return v;
    }
    std::string History() { return ReadWholeTextFile(CEntryDlgLogic::HeatDistributionHistoryPath()); }

    CReportList m_list;
    CRecordingEntrySurface m_surface;
    std::unique_ptr<CEntryDlgLogic> m_pDlg;
};
}  // namespace

TEST_F(USNationalsGrid, ColumnsComboAndButtons)
{
    CEntryDlgLogic& dlg = Open(0);
    EXPECT_EQ(dlg.GetTitle(), Text(59) + " - " + g_pSettings->RacewayName.Get());
    // The stage columns: their names padded to six, after Heat and Lane.
    for (int nStage = 0; nStage < 4; ++nStage)
        EXPECT_EQ(dlg.GetCellHeadingArrayItem(Col(eEntryRaceResult + nStage)),
                  CUtil::PadRight(Text(788 + nStage), 6));
    EXPECT_EQ(dlg.GetCellHeadingArrayItem(Col(eEntryHeat)), CUtil::PadRight(Text(62), 9));
    EXPECT_LT(Col(eEntryLane), Col(eEntryRaceResult));
    EXPECT_EQ(dlg.GetColManager().GetPhysCol(eEntryRaceResult + 4, true), -1);
    EXPECT_EQ(dlg.GetColManager().GetPhysCol(eEntryOffsetLaps, true), -1);
    // The stage combo, and the buttons that have no place in the format.
    EXPECT_EQ(m_surface.combos[IDC_ENT_USN_STAGE],
              (std::vector<std::string>{Text(788), Text(789), Text(790), Text(791), Text(795)}));
    EXPECT_EQ(m_surface.GetComboSelection(IDC_ENT_USN_STAGE), 0);
    EXPECT_EQ(m_surface.states[IDC_ENT_USN_STAGE], CONTROL_ENABLED);
    for (int nId : {IDC_ENT_MAKE_GHOSTS, IDC_ENT_RANDOM, IDC_ENT_GOQUAL, IDC_ENT_GORACE, IDC_ENT_MIN_MARSHALS})
        EXPECT_EQ(m_surface.states[nId], CONTROL_DISABLED) << nId;
    EXPECT_EQ(m_surface.states[IDC_ENT_ASSIGN_HEATS], CONTROL_ENABLED);
    EXPECT_EQ(m_surface.faces[IDC_ENT_ASSIGN_HEATS], (std::pair<COLORREF, COLORREF>{0, 0x99FF99}));
    EXPECT_EQ(m_surface.texts[IDC_ENT_HEAT_LABEL],
              CUtil::FormatC("%s  -  %s=1 %s=1 %s=1", Text(787).c_str(), Text(197).c_str(), Text(102).c_str(),
                             Text(103).c_str()));
    // The heats' stage: the best four qualifiers wait for the semi.
    EXPECT_EQ(Format().GetResultHeadingForRound(0), Text(788));
    m_surface.SetComboSelection(IDC_ENT_USN_STAGE, 3);
    dlg.OnCbnSelchangeComboUSNStage();
    EXPECT_EQ(m_surface.states[IDC_ENT_ASSIGN_HEATS], CONTROL_DISABLED);
    EXPECT_EQ(m_surface.faces[IDC_ENT_ASSIGN_HEATS], (std::pair<COLORREF, COLORREF>{0xA4A4A4, 0xC8C8C8}));
    EXPECT_NE(m_surface.texts[IDC_ENT_HEAT_LABEL].find(Text(197) + "=4"), std::string::npos);
}

TEST_F(USNationalsGrid, EachStageSortsFreezesAndAssignsItsRows)
{
    CEntryDlgLogic& dlg = Open(0);
    // Heats: sorted on the qualification; rows 0-3 wait, 16 drivers in two heats.
    EXPECT_EQ(Column(eEntryDriver, 0, 4), Names({0, 1, 2, 3, 4}));
    EXPECT_EQ(Frozen(), Range(0, 3));
    EXPECT_EQ(dlg.GetNoOfNonFrozenEntries(), 16);
    EXPECT_EQ(dlg.GetDistributionKeyText(), " 8 8");
    EXPECT_EQ(Heats(), HeatRows({{4, ""}, {8, "2"}, {8, "1"}}));
    EXPECT_EQ(Cell(0, eEntryLane), "");
    EXPECT_FALSE(Cell(4, eEntryLane).empty());
    EXPECT_EQ(g_pSettings->Round.Get(), 1);

    // Bump heat: the heat drivers (rows 4-19) ordered on their heats, most
    // laps first (D19 best); the six just below the six qualifiers race.
    std::map<int, int> heats;
    for (int k = 4; k < 20; ++k) heats[k] = 10 + k;
    Choose(1, heats);
    EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), 1);
    EXPECT_EQ(g_pSettings->Round.Get(), 2);
    EXPECT_EQ(Column(eEntryDriver, 0, 3), Names({0, 1, 2, 3})) << "frozen rows keep their places";
    EXPECT_EQ(Column(eEntryDriver, 4, 19), Names({19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
    std::vector<int> frozen = Range(0, 9);
    for (int r : Range(16, 19)) frozen.push_back(r);
    EXPECT_EQ(Frozen(), frozen);
    EXPECT_EQ(Heats(), HeatRows({{10, ""}, {6, "1"}, {4, ""}}));

    // Semi: the bump heat reordered on its own result (D8 best) moves its
    // best two up behind the heat qualifiers; the first twelve race.
    std::map<int, int> bump;
    for (int k = 8; k <= 13; ++k) bump[k] = 50 - k;
    Choose(2, bump);
    EXPECT_EQ(Column(eEntryDriver, 4, 15), Names({19, 18, 17, 16, 15, 14, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(Frozen(), Range(12, 19));
    EXPECT_EQ(dlg.GetDistributionKeyText(), " 8 4");
    EXPECT_EQ(Heats(), HeatRows({{8, "2"}, {4, "1"}, {8, ""}}));

    // Final: all rows on the semi's result; the first eight race.
    const std::vector<int> semi = {9, 8, 14, 0, 15, 1, 16, 2, 17, 3, 18, 19};
    std::map<int, int> semiLaps;
    for (size_t i = 0; i < semi.size(); ++i) semiLaps[semi[i]] = 80 - static_cast<int>(i);
    Choose(3, semiLaps);
    EXPECT_EQ(Column(eEntryDriver, 0, 7), Names({9, 8, 14, 0, 15, 1, 16, 2}));
    EXPECT_EQ(Frozen(), Range(8, 19));
    EXPECT_EQ(Heats(), HeatRows({{8, "1"}, {12, ""}}));
    EXPECT_EQ(g_pSettings->Round.Get(), 4);
}

TEST_F(USNationalsGrid, OpeningAtTheSemiReplaysTheStagesAndAssignsOnlyTheSemi)
{
    for (int k = 4; k < 20; ++k) Result(k, 1, 10 + k);
    for (int k = 8; k <= 13; ++k) Result(k, 2, 50 - k);
    CEntryDlgLogic& dlg = Open(2);
    EXPECT_EQ(Column(eEntryDriver, 0, 11), Names({0, 1, 2, 3, 19, 18, 17, 16, 15, 14, 8, 9}));
    EXPECT_EQ(Frozen(), Range(12, 19));
    EXPECT_EQ(Heats(), HeatRows({{8, "2"}, {4, "1"}, {8, ""}}));
    EXPECT_EQ(m_surface.GetComboSelection(IDC_ENT_USN_STAGE), 2);
    EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), 2);
    EXPECT_EQ(g_pSettings->Round.Get(), 3);
    // One assignment only: the semi's twelve drivers.
    EXPECT_EQ(History(), "12,8, 8 4\n");
    EXPECT_EQ(m_surface.states[IDC_ENT_ASSIGN_HEATS], CONTROL_DISABLED);
    // Assign heat and lanes keeps the semi's frozen rows out.
    dlg.OnBnClickedAssignHeatAndLanes();
    EXPECT_EQ(Heats(), HeatRows({{8, "2"}, {4, "1"}, {8, ""}}));
}

TEST_F(USNationalsGrid, GhostsAreNoRealDrivers)
{
    AddGhosts(2);
    for (int k = 4; k < 20; ++k) Result(k, 1, 10 + k);
    CEntryDlgLogic& dlg = Open(1);
    EXPECT_EQ(dlg.GetNumberOfDriversWithoutGhosts(), 20);
    EXPECT_EQ(Column(eEntryDriver, 20, 21), (std::vector<std::string>{GhostDriverName, GhostDriverName}));
    // Rows are frozen among the 20 real drivers only: all but the bump heat's six.
    EXPECT_EQ(dlg.GetFrozenCount(), 14);
    EXPECT_EQ(dlg.GetNoOfNonFrozenEntries(), 6);
    EXPECT_EQ(Column(eEntryDriver, 10, 15), Names({13, 12, 11, 10, 9, 8}));
}

TEST_F(USNationalsGrid, NoStageFreezesNothing)
{
    // Bounds beyond the drivers are clipped; the -1 defaults race no row.
    g_pSettings->USNationals_QToSemi.Set(-1);
    g_pSettings->USNationals_SemiToFinal.Set(100000);
    Open(3);
    EXPECT_TRUE(Frozen().empty());
    EXPECT_EQ(Heats(), HeatRows({{8, "3"}, {8, "2"}, {4, "1"}}));

    for (long nStage : {-1L, 5L, 1000000L}) {
        SCOPED_TRACE(nStage);
        CEntryDlgLogic& d = Open(nStage);
        EXPECT_TRUE(Frozen().empty());
        EXPECT_EQ(m_surface.GetComboSelection(IDC_ENT_USN_STAGE), -1);
        EXPECT_EQ(Format().GetResultHeadingForRound(static_cast<int>(nStage)), "????");
        EXPECT_NE(Format().GetStatusText().find("Nats: ????]"), std::string::npos) << Format().GetStatusText();
        // No selection chooses nothing.
        d.OnCbnSelchangeComboUSNStage();
        EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), nStage);
        Format().SetFreezeStatus(d);
        EXPECT_TRUE(Frozen().empty());
    }
}

TEST_F(USNationalsGrid, MaxRoundWhileCurrent)
{
    CEngine& engine = *m_bed.m_pEngine;
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 4) << "current since the fixture chose it";
    engine.SetRaceType(eRaceTypeHeatRace);
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 1);
    // A format only built and dropped (as the race setup does) changes nothing.
    g_pSettings->MaxRound.Set(3);
    {
        CRaceManagerUSNationals temporary;
        EXPECT_EQ(temporary.GetNumberOfRounds(), 4);
    }
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 3);
    engine.SetRaceType(eRaceTypeUSNationals);
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 4);
    // The race setup wrote the next format's max round before the switch.
    g_pSettings->MaxRound.Set(3);
    engine.SetRaceType(eRaceTypeHeatRace);
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 3);
}

namespace {
// Four drivers in one heat on four lanes, all four in every stage (the bump
// heat takes them all, and all of it reaches the semi): each stage is one
// round of four stints.
class USNationalsRace : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        m_pEngine->SetRaceType(eRaceTypeUSNationals);
        AddHeat(1, 4);
        g_pSettings->USNationals_QToSemi.Set(0);
        g_pSettings->USNationals_HeatsToSemi.Set(0);
        g_pSettings->USNationals_HeatsToBunpHeat.Set(4);
        g_pSettings->USNationals_BumpHeatToSemi.Set(4);
        g_pSettings->USNationals_SemiToFinal.Set(4);
        g_pSettings->USNationals_Stage.Set(0);
    }
    // Each lane's laps: three for the given entry, one for the others.
    std::vector<int> Laps(int nBest)
    {
        std::vector<int> laps;
        for (int k = 0; k < 4; ++k) laps.push_back(m_pEngine->GetLane(k).nEntry == nBest ? 3 : 1);
        return laps;
    }
};
}  // namespace

TEST_F(USNationalsRace, StagesRunAsRoundsToTheEnd)
{
    CRaceManagerHeatRace& race = Race();
    ShowRace();
    for (int nRound = 1; nRound <= 4; ++nRound) {
        SCOPED_TRACE(nRound);
        EXPECT_EQ(g_pSettings->Round.Get(), nRound);
        EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), nRound - 1);
        for (int nStint = 1; nStint <= 4; ++nStint) {
            m_pTick->OnButtonStart();
            EXPECT_EQ(race.GetResultSortColumn(), nRound + 8);
            if (nRound == 3 && nStint == 1) {
                EXPECT_EQ(race.GetStatusText(), "1/4 [1/1 Nats: " + Text(790) + "]");
            }
            // The first stint of each stage starts with no time raced.
            for (int e = 0; e < 4 && nStint == 1; ++e) EXPECT_EQ(Entries().GetTimeRaced(e), "") << e;
            // The last driver wins the final, the first every other stage.
            DriveStint(Laps(nRound == 4 ? 3 : 0));
        }
        for (int e = 0; e < 4; ++e) EXPECT_EQ(Entries().GetTimeRaced(e), "240") << e;
    }
    EXPECT_TRUE(race.IsRaceOver());
    EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), 4);
    EXPECT_EQ(race.GetResultHeadingForRound(4), Text(795));
    EXPECT_EQ(CUtil::ConvertCsTimeToNumber(Entries().GetRaceResult(3, 4)), 12.0);
    EXPECT_EQ(CUtil::ConvertCsTimeToNumber(Entries().GetRaceResult(0, 3)), 12.0);

    // The entry dialog afterwards: "-Done-", sorted on the final.
    CReportList list;
    CRecordingEntrySurface surface;
    CEntryDlgLogic dlg(list, surface);
    dlg.Setup();
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_EQ(surface.GetComboSelection(IDC_ENT_USN_STAGE), 4);
    EXPECT_EQ(surface.combos[IDC_ENT_USN_STAGE][4], Text(795));
    const int nDriverCol = dlg.GetColManager().GetPhysCol(eEntryDriver, false);
    EXPECT_EQ(dlg.GetListText(0, nDriverCol), "D4");
    EXPECT_EQ(dlg.GetFrozenCount(), 0);
}

}  // namespace RaceManagerUSNationalsTests
