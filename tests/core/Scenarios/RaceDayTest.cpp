// Race formats from the race director's side: each race run through the main
// window's logic, its tick and its commands on the lap-timer simulator, and
// judged by what the director sees, the result list and the entry file.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/EntryList/NullEntryDlgSurface.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "HeatRaceHarness.h"
#include "MainDlgRaceHarness.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace RaceDayTests {

namespace {
std::string Text(int nNumber) { return CDictionary::GetInstance()->Get(nNumber); }

int CountOf(CCallLog& log, const std::string& s)
{
    const std::vector<std::string> lines = log.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), s));
}

// A key of the entry file as it stands on disk.
std::string EntryFileKey(const std::string& strKey)
{
    return GetPrivateProfileString("EntryList", strKey, "", CEntryList::GetInstance()->GetPath());
}

// One row of the result list as the result dialog shows it.
struct structShownRow
{
    std::string strPos, strDriver, strResult;
};

class RaceDay : public CMainDlgRaceHarness
{
protected:
    // The result dialog as it opens over the current format: its rows in the
    // order shown, each with its position, driver and the cell of the logical
    // column given (the race result unless told).
    std::vector<structShownRow> ShownResult(int nLogical = eResultRaceResult)
    {
        CResultDlgLogic logic;
        CRaceManagerBase* pFormat = m_pEngine->GetRaceManager();
        pFormat->BuildResultPage(&logic);
        CReportList list;
        logic.FillList(list);
        logic.InitialSort(list, pFormat);
        IColManager& cols = logic.GetColManager();
        const int nPos = cols.GetPhysCol(eResultPos, false), nDriver = cols.GetPhysCol(eResultDriver, false);
        const int nResult = cols.GetPhysCol(nLogical, true);
        std::vector<structShownRow> rows;
        for (int r = 0; r < list.GetItemCount(); ++r)
            rows.push_back({list.GetItemText(r, nPos), list.GetItemText(r, nDriver),
                            nResult < 0 ? std::string() : list.GetItemText(r, nResult)});
        return rows;
    }
    // Four lanes turned once per stint, stints of 10 s without an intermission.
    void FourLanes(int nRaceType)
    {
        SetUpFourLaneHeatRace(*m_pEngine);
        g_pSettings->StintTime.Set(10);
        m_pEngine->SetRaceType(nRaceType);
    }
    // A US Nationals of four-driver heats over ten qualified drivers, set up
    // as the director does it (the entry dialog written back, the setup
    // completed): D1 qualified best, D10 worst, so D1 and D2 wait for the semi.
    void USNationalsOfTenQualifiedDrivers()
    {
        g_pSettings->MinLapTime.Set(0.5);
        g_pSettings->MaxDriversPerHeat.Set(4);
        g_pSettings->USNationals_Stage.Set(0);
        g_pSettings->USNationals_QToSemi.Set(2);
        g_pSettings->USNationals_HeatsToSemi.Set(4);
        g_pSettings->USNationals_HeatsToBunpHeat.Set(4);
        g_pSettings->USNationals_BumpHeatToSemi.Set(2);
        g_pSettings->USNationals_SemiToFinal.Set(4);
        CEntryList& entries = *CEntryList::GetInstance();
        {
            CEntryList::CWriteBatch batch(entries);
            for (int i = 0; i < 10; ++i) {
                entries.SetCount(i + 1, false);
                entries.SetDriver(i, "D" + std::to_string(i + 1));
                entries.SetQualResult(i, CUtil::FormatLapTime(2.0 + i / 10.0), 0);
            }
        }
        OpenMainWindow();
        {
            CReportList list;
            CNullEntryDlgSurface surface;
            CEntryDlgLogic dlg(list, surface);
            dlg.Setup();
            dlg.OnInitDialog();
            WriteEntryGridBack(dlg);
        }
        m_pLogic->CompleteSetup(false, true);
    }
};
}  // namespace

// A Start pressed while the cars run out after the power went off does not
// start the stint again: the stint ends first (its laps written, the next
// stint up) and only then can the next one start. In a race by time and in
// one by laps (where the tick itself switches the power off).
TEST_F(RaceDay, AStartDuringTheRunOutWaitsForTheEndOfTheStint)
{
    FourLanes(eRaceTypeHeatRace);
    AddHeatEntries(1, 4);
    OpenMainWindow();
    for (int nStyle : {0, 2}) {
        SCOPED_TRACE(nStyle);
        m_history.log.Clear();
        g_pSettings->RaceDurationStyle.Set(nStyle);
        g_pSettings->StintTime.Set(nStyle == 0 ? 10 : 3);
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        const int nEntry = m_pEngine->GetLane(0).nEntry;
        // Three laps each; by time the clock then runs out.
        for (int n = 0; n < 3; ++n) {
            Step(2000);
            PassCountingLanes();
        }
        if (nStyle == 0) Step(5000);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
        EXPECT_FALSE(StartEnabled());

        // Start half a second into the run-out, and again as the stint is over.
        Step(500);
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
        Step(1501 + REPORT_TRANSIT_MS);  // and the time a report may take to the port
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=1 @0.000"), 1);

        // The stint ends with its laps; the next Start is the next stint.
        Tick();
        // Three laps, and in a race by time the sections run after the last one.
        EXPECT_EQ(std::floor(CUtil::ConvertCsTimeToNumber(EntryFileKey(CUtil::FormatC("RaceResult%03d", nEntry)))),
                  3.0);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_TRUE(StartEnabled());
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=2 @0.000"), 1);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=1 @0.000"), 1);
    }
}

// At the end of a qualification (and of the last Q1-Q2-Q3 stage) nobody is
// left to run: Start is not offered and does not start a run. The pole line
// names only a run with a timed lap: none when nobody timed one.
class RaceDayQualifying : public RaceDay, public testing::WithParamInterface<int>
{
};

TEST_P(RaceDayQualifying, TheEndOfQualificationOffersNoStartAndAPoleOnlyWithATime)
{
    const int nType = GetParam();
    {
        FourLanes(nType);
        g_pSettings->QualTime.Set(6);
        g_pSettings->QualTime2.Set(6);
        g_pSettings->QualTime3.Set(6);
        g_pSettings->QualMax2.Set(2);
        g_pSettings->QualMax3.Set(1);
        AddHeatEntries(1, 3);
        OpenMainWindow();
        // Every run a single passing, which times no lap; in Q1-Q2-Q3 the
        // first run of all (the third entry) times one of 2 s.
        int nRuns = 0;
        for (; nRuns < 10; ++nRuns) {
            m_bed.m_prompt.CloseMessageWindows();
            Tick();
            if (!StartEnabled()) break;
            m_pCommands->OnButtonStart();
            ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
            Step(2000);
            PassCountingLanes();
            if (nType == eRaceTypeQ1Q2Q3 && nRuns == 0) {
                Step(2000);
                PassCountingLanes();
            }
            RunOut();
            if (nType == eRaceTypeQ1Q2Q3 && nRuns == 0) {
                EXPECT_TRUE(m_surface[IDC_MESSAGE].bVisible);
                EXPECT_EQ(m_surface[IDC_MESSAGE].strText, Text(47) + " 2.000 - D3");
            }
        }
        EXPECT_EQ(nRuns, nType == eRaceTypeQualifying ? 3 : 6);
        EXPECT_EQ(m_surface[IDC_HEAT].strText, Text(45));
        EXPECT_FALSE(m_surface[IDC_MESSAGE].bVisible) << m_surface[IDC_MESSAGE].strText;
        // The last run stored no time.
        const char* pszKey = nType == eRaceTypeQualifying ? "QualResult000" : "QualResult[3]000";
        EXPECT_EQ(CUtil::ConvertCsTimeToNumber(EntryFileKey(pszKey)), 99.999);

        // A Start all the same (a linked copy's) puts nobody on a lane.
        m_pCommands->OnButtonStart();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(m_pEngine->GetLane(i).bCounting) << i;
            EXPECT_FALSE(m_pEngine->GetLane(i).bPowered) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(QualifyingFormats, RaceDayQualifying, testing::Values(eRaceTypeQualifying, eRaceTypeQ1Q2Q3));

// The simple race writes its result: each lane's laps as its driver's race
// result and the best lap timed, so the result list ranks the race.
TEST_F(RaceDay, TheSimpleRaceWritesItsResult)
{
    FourLanes(eRaceTypeTimeTrial);
    AddHeatEntries(1, 6);
    OpenMainWindow();
    ASSERT_EQ(Press(0, 'S'), 1);
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // Lane k drives 3 - k laps: lane 4 none.
    for (int n = 0; n < 3; ++n) {
        Step(2000);
        for (int nLane = 0; nLane < 3 - n; ++nLane) ASSERT_TRUE(Pass(nLane));
    }
    RunOut();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    const char* const results[] = {"3", "2", "1", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string strResult = EntryFileKey(CUtil::FormatC("RaceResult%03d", i));
        EXPECT_EQ(std::floor(CUtil::ConvertCsTimeToNumber(strResult)), std::atof(results[i]));
        // A best lap only where one was timed (two passings or more).
        EXPECT_EQ(EntryFileKey(CUtil::FormatC("BestTime%03d", i)).empty(), i >= 2);
    }
    EXPECT_EQ(EntryFileKey("BestTime000"), CUtil::FormatLapTime(2.0));
    EXPECT_EQ(EntryFileKey("BestLane000"), "Red");
    const std::vector<structShownRow> rows = ShownResult();
    ASSERT_GE(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)].strDriver, "D" + std::to_string(i + 1));
        EXPECT_EQ(std::floor(CUtil::ConvertCsTimeToNumber(rows[static_cast<size_t>(i)].strResult)), 3 - i);
    }
}

// US Nationals after its final: the finalists rank by the final, the
// semi-finalists who did not reach it by the semi, a driver out after the
// heats by his heat; a driver who raced no stage has no position.
TEST_F(RaceDay, USNationalsGivesEveryDriverWhoRacedAStageAPlace)
{
    FourLanes(eRaceTypeUSNationals);
    AddHeatEntries(1, 5);
    AddHeatEntries(2, 5);
    CEntryList& entries = *CEntryList::GetInstance();
    // Stage results in rounds 1 (heats), 3 (semi) and 4 (final); laps.
    struct structStages
    {
        int nEntry;
        double dHeat, dSemi, dFinal;
    };
    for (const structStages& e : {structStages{0, 9, 20, 7}, structStages{1, 8, 19, 10}, structStages{2, 0, 18, 8},
                                  structStages{3, 7, 17, 9}, structStages{4, 6, 16, 0}, structStages{5, 5, 14, 0},
                                  structStages{6, 0, 15, 0}, structStages{7, 4, 13, 0}, structStages{8, 3, 0, 0}}) {
        for (const auto& [nRound, dLaps] : {std::pair{1, e.dHeat}, std::pair{3, e.dSemi}, std::pair{4, e.dFinal}})
            if (dLaps > 0) entries.SetRaceResult(e.nEntry, CUtil::FormatLaps(dLaps, true), nRound);
    }
    m_pEngine->SetRound(4);
    std::vector<std::string> shown;
    for (const structShownRow& row : ShownResult()) shown.push_back(row.strPos + "|" + row.strDriver);
    EXPECT_EQ(shown, (std::vector<std::string>{"  1|D2", "  2|D4", "  3|D3", "  4|D1", "  5|D5", "  6|D7", "  7|D6",
                                               "  8|D8", "  9|D9", "|D10"}));
}

// US Nationals from stage to stage through the main window, the heats
// assigned in the entry dialog: as the heats end, the lanes show the bump
// heat's drivers (the four just below the heat qualifiers) before any Start;
// the program resumed from the checkpoint of that stage change (which holds
// the heats' assignment) shows them too; lanes the director then changes stay
// at Start; and after a restart from that checkpoint, Start starts the bump
// heat's drivers, not the heats'.
TEST_F(RaceDay, EachUSNationalsStageIsShownAndStartedWithItsOwnDrivers)
{
    FourLanes(eRaceTypeUSNationals);
    USNationalsOfTenQualifiedDrivers();
    // Laps per stint of each heat driver: the heats rank D3, D10, D4, D9
    // (to the semi), then D5, D8, D6, D7 (the bump heat).
    const std::vector<std::pair<std::string, int>> lapsOf = {{"D3", 8}, {"D10", 7}, {"D4", 6}, {"D9", 5},
                                                             {"D5", 4}, {"D8", 3},  {"D6", 2}, {"D7", 1}};
    auto Driver = [&](int nLane) { return m_pEngine->GetDriverName(m_pEngine->GetLane(nLane).nEntry); };
    auto OnTheLanes = [&](const std::function<std::string(int)>& fnText) {
        std::vector<std::string> names;
        for (int i = 0; i < 4; ++i)
            if (!fnText(i).empty()) names.push_back(fnText(i));
        std::sort(names.begin(), names.end());
        return names;
    };
    auto ShownNames = [&] { return OnTheLanes([&](int i) { return m_surface[MainLaneIds(i).nName].strText; }); };
    auto Racing = [&] { return OnTheLanes([&](int i) { return m_pEngine->GetLane(i).bCounting ? Driver(i) : ""; }); };

    int nStints = 0;
    for (; g_pSettings->Round.Get() == 1 && nStints < 12; ++nStints) {
        ASSERT_TRUE(StartEnabled());
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        for (const std::string& strDriver : Racing())
            EXPECT_TRUE(strDriver != "D1" && strDriver != "D2") << strDriver;
        for (int nPass = 1; nPass <= 8; ++nPass) {
            Step(1000);
            for (int i = 0; i < 4; ++i) {
                const auto it = std::find_if(lapsOf.begin(), lapsOf.end(),
                                             [&](const auto& e) { return e.first == Driver(i); });
                if (m_pEngine->GetLane(i).bCounting && it != lapsOf.end() && it->second >= nPass) {
                    ASSERT_TRUE(Pass(i));
                }
            }
        }
        RunOut();
    }
    // Two heats of four, four stints each.
    EXPECT_EQ(nStints, 8);
    ASSERT_EQ(g_pSettings->USNationals_Stage.Get(), 1);
    const std::vector<std::string> bumpHeat = {"D5", "D6", "D7", "D8"};
    EXPECT_EQ(ShownNames(), bumpHeat);
    // No lap or best time of the heats stands under the bump heat's names.
    for (int i = 0; i < 4; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        for (int nId : {ids.nLapTime, ids.nLapList, ids.nBest})
            EXPECT_EQ(m_surface[nId].strText, "") << "lane " << i + 1 << ", field " << nId;
    }
    const int nStageChange = static_cast<int>(g_pSettings->CheckPointLatest.Get());

    // The program stops here; started again, it resumes from that checkpoint.
    RestartProgram();
    m_bed.m_prompt.QueueAnswer(IDOK);
    m_pLogic->InitDialog();
    ASSERT_EQ(g_pSettings->Round.Get(), 2);
    EXPECT_EQ(ShownNames(), bumpHeat);

    // The director swaps the first two lanes of the bump heat; Start keeps them.
    const int nFirst = m_pEngine->GetLane(0).nEntry, nSecond = m_pEngine->GetLane(1).nEntry;
    ASSERT_TRUE(nFirst >= 0 && nSecond >= 0);
    {
        CEntryList& list = *CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(list);
        const std::string strFirstLane = list.GetLane(nFirst);
        list.SetLane(nFirst, list.GetLane(nSecond));
        list.SetLane(nSecond, strFirstLane);
    }
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(m_pEngine->GetLane(0).nEntry, nSecond);
    EXPECT_EQ(m_pEngine->GetLane(1).nEntry, nFirst);
    EXPECT_EQ(Racing(), bumpHeat);
    RunOut();

    // Back to the checkpoint written as the heats ended; Start runs the bump heat.
    m_pLogic->CheckPointRestart(nStageChange);
    ASSERT_EQ(g_pSettings->Round.Get(), 2);
    ASSERT_TRUE(StartEnabled());
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(Racing(), bumpHeat);
    EXPECT_EQ(ShownNames(), bumpHeat);
    RunOut();
}

// A new US Nationals after one that ran to its end: the reset of the whole
// race goes back to the heats, whose own drivers (the field below the two
// best qualifiers) the lanes then show and Start starts, not the finalists.
TEST_F(RaceDay, ANewUSNationalsStartsWithTheHeatsDrivers)
{
    FourLanes(eRaceTypeUSNationals);
    g_pSettings->StintTime.Set(5);
    USNationalsOfTenQualifiedDrivers();
    // The whole event, stage after stage, to its end.
    DriveRace([] { return g_pSettings->USNationals_Stage.Get() == CRaceManagerUSNationals::eStageDone; }, 40);
    ASSERT_EQ(g_pSettings->USNationals_Stage.Get(), CRaceManagerUSNationals::eStageDone);
    ASSERT_FALSE(StartEnabled());

    // Reset, everything: the window shows the heats' first heat at once, and
    // Start starts it.
    m_services.nAnswer = 1;
    m_pTick->OnButtonResetAll();
    ASSERT_EQ(g_pSettings->USNationals_Stage.Get(), CRaceManagerUSNationals::eStageHeats);
    auto NoneOfTheBest = [](const std::vector<std::string>& names) {
        return names.size() == 4 &&
               std::none_of(names.begin(), names.end(), [](const std::string& s) { return s == "D1" || s == "D2"; });
    };
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(m_surface[MainLaneIds(i).nName].strText);
    EXPECT_TRUE(NoneOfTheBest(shown)) << ::testing::PrintToString(shown);
    // Eight heat drivers make two heats.
    EXPECT_EQ(m_surface[IDC_HEAT].strText, "1/4 [1/2 Nats: " + Text(788) + "]");
    ASSERT_TRUE(StartEnabled());
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    std::vector<std::string> racing;
    for (int i = 0; i < 4; ++i) {
        const CEngine::structLane& lane = m_pEngine->GetLane(i);
        if (lane.bCounting) racing.push_back(m_pEngine->GetDriverName(lane.nEntry));
    }
    EXPECT_TRUE(NoneOfTheBest(racing)) << ::testing::PrintToString(racing);
    std::sort(shown.begin(), shown.end());
    std::sort(racing.begin(), racing.end());
    EXPECT_EQ(racing, shown);
}

// The ISRA team race after its qualification by most laps with two drivers:
// the qualifying laps become lead laps when the race type is chosen, stay
// through the reset that follows the change (and through a reset of the whole
// race), and the race result adds them to the laps raced.
TEST_F(RaceDay, TheIsraTeamRaceKeepsItsQualifyingLapsAsLeadLaps)
{
    FourLanes(eRaceTypeQualifying);
    g_pSettings->QualMode.Set(4);
    g_pSettings->QualTime.Set(10);
    AddHeatEntries(1, 3);
    OpenMainWindow();
    // The runs come from the last entry up; the third entry drives 3 laps,
    // the second 2, the first 1; the half-time driver change is ended by hand.
    for (int nLaps = 3; nLaps >= 1; --nLaps) {
        SCOPED_TRACE(nLaps);
        ASSERT_TRUE(StartEnabled());
        m_pCommands->OnButtonStart();
        for (int n = 0; n < nLaps; ++n) {
            Step(1000);
            PassCountingLanes();
        }
        Step(static_cast<uint32_t>(5000 - nLaps * 1000 + 10));
        Tick();
        ASSERT_TRUE(CTrackCall::GetInstance()->IsActive());
        Step(1000);
        m_pTick->OnButtonPause();
        ASSERT_FALSE(CTrackCall::GetInstance()->IsActive());
        RunOut();
    }
    ASSERT_EQ(m_surface[IDC_HEAT].strText, Text(45));
    // The laps of each run, with the sections run after the last lap.
    std::vector<std::string> qualified;
    for (int i = 0; i < 3; ++i) {
        qualified.push_back(EntryFileKey(CUtil::FormatC("QualResult%03d", i)));
        ASSERT_EQ(std::floor(CUtil::ConvertCsTimeToNumber(qualified.back())), i + 1.0) << i;
    }

    // The race setup's OK with ISRA Team chosen: no message, since the
    // qualification was run; the lead laps in the entry file.
    m_bed.m_prompt.Clear();
    g_pSettings->RaceType.Set(CUtil::RaceTypeToEnglish(eRaceTypeISRATeamRace));
    m_pLogic->ApplyRaceSetup(1);
    ASSERT_EQ(m_pEngine->GetRaceType(), eRaceTypeISRATeamRace);
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    auto LeadLaps = [](int i) { return EntryFileKey(CUtil::FormatC("OffsetLaps%03d", i)); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LeadLaps(i), qualified[static_cast<size_t>(i)]) << i;
    // A reset of the whole race keeps them too.
    m_services.nAnswer = 1;
    m_pTick->OnButtonResetAll();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LeadLaps(i), qualified[static_cast<size_t>(i)]) << i;

    // The race: every driver the same laps; the result adds the lead laps.
    const int nStints = DriveRace([&] { return m_surface[IDC_EVENT_TITLE].strText == Text(339); }, 10);
    EXPECT_EQ(nStints, 4);
    const std::vector<structShownRow> rows = ShownResult();
    ASSERT_EQ(rows.size(), 3u);
    // Each row: the laps raced (the same for all, four stints of two laps
    // and the sections after them) plus the driver's lead laps.
    const std::vector<structShownRow> lead = ShownResult(eResultLeadLaps);
    std::vector<double> raced;
    for (int i = 0; i < 3; ++i) {
        const size_t r = static_cast<size_t>(i);
        EXPECT_EQ(rows[r].strDriver, "D" + std::to_string(3 - i));
        EXPECT_EQ(lead[r].strResult, qualified[static_cast<size_t>(2 - i)]);
        raced.push_back(CDistanceMath::GetInstance()->Subtract(CUtil::ConvertCsTimeToNumber(rows[r].strResult),
                                                               CUtil::ConvertCsTimeToNumber(lead[r].strResult)));
    }
    EXPECT_EQ(std::floor(raced[0]), 8.0);
    EXPECT_NEAR(raced[1], raced[0], 1e-9);
    EXPECT_NEAR(raced[2], raced[0], 1e-9);
}

// A move-up heat race run to its end, then reset as a whole: the drivers who
// moved up into the later heat are back in their own heat and lane, and the
// entry file reads as it did before the race.
TEST_F(RaceDay, ResetAllGivesTheMoveUpDriversTheirHeatAndLaneBack)
{
    FourLanes(eRaceTypeMoveUpHeatRace);
    g_pSettings->PromotingSeeding.Set(2);
    g_pSettings->PromotingAdvancing.Set(2);
    // Heat 2 keeps lanes 3 and 4 for the two best of heat 1.
    AddHeatEntries(2, 2);
    AddHeatEntries(1, 4);
    auto HeatsAndLanes = [] {
        std::vector<std::string> keys;
        for (int i = 0; i < 6; ++i)
            keys.push_back(EntryFileKey(CUtil::FormatC("Heat%03d", i)) + "/" +
                           EntryFileKey(CUtil::FormatC("Lane%03d", i)));
        return keys;
    };
    const std::vector<std::string> before = HeatsAndLanes();
    OpenMainWindow();
    // Heat 1: four stints; the two first drivers of the list lead on ties.
    const int nStints = DriveRace([&] { return m_surface[IDC_EVENT_TITLE].strText == Text(339); }, 20);
    EXPECT_EQ(nStints, 8);
    EXPECT_EQ(EntryFileKey("Heat002") + "/" + EntryFileKey("Lane002"), "2/3 (Green)");
    EXPECT_EQ(EntryFileKey("Heat003") + "/" + EntryFileKey("Lane003"), "2/4 (Orange)");
    ASSERT_NE(HeatsAndLanes(), before);

    m_services.nAnswer = 1;
    m_pTick->OnButtonResetAll();
    EXPECT_EQ(HeatsAndLanes(), before);
    // The heat race begins again with its first heat.
    EXPECT_EQ(m_pEngine->GetDriverOnLane(0), "D3");
    EXPECT_TRUE(StartEnabled());
}

// Choosing the high-score list over a club's entry list asks first: No leaves
// the list as it is, with nobody on the lanes; Yes lets the list take it over.
// A run's name, typed after the race, goes to the track records it set then
// (not to an older record of an unnamed run of the same lane).
TEST_F(RaceDay, TheHighScoreListAsksBeforeTakingOverAndItsRecordsTakeTheTypedNames)
{
    FourLanes(eRaceTypeHeatRace);
    AddHeatEntries(1, 5);
    g_pSettings->AnnounceWinner.Set(false);
    TrackRecordStore().InsertRecord(0, 0, 1.5, "(Red)");
    OpenMainWindow();
    const std::string strQuestion = CUtil::FormatC(CRaceManagerHighScoreList::kReplaceListQuestion, 5);

    m_bed.m_prompt.Clear();
    m_bed.m_prompt.QueueAnswer(IDNO);
    g_pSettings->RaceType.Set(CUtil::RaceTypeToEnglish(eRaceTypeHighScoreList));
    m_pLogic->ApplyRaceSetup(1);
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, strQuestion);
    EXPECT_EQ(EntryFileKey("NoOfEntries"), "5");
    EXPECT_EQ(EntryFileKey("Driver004"), "D5");
    EXPECT_FALSE(StartEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pEngine->GetLane(i).nEntry, -1) << i;

    // Asked again at the next display; Yes: the runs go behind the drivers.
    m_bed.m_prompt.QueueAnswer(IDYES);
    m_services.nAnswer = 1;
    m_pTick->OnButtonResetAll();
    ASSERT_EQ(m_bed.m_prompt.Count(), 2u);
    EXPECT_EQ(EntryFileKey("NoOfEntries"), "9");
    EXPECT_EQ(EntryFileKey("Driver005"), "(Red)");
    ASSERT_TRUE(StartEnabled());

    // The race: lane 1 three laps, lane 2 two, lane 3 one, lane 4 none; each
    // run of the top ten is named in its order.
    for (const char* pszName : {"Anna", "Bert", "Cleo", "Dirk"}) m_bed.m_prompt.QueueText(std::string(pszName));
    ASSERT_EQ(Press(0, 'S'), 1);
    for (int n = 0; n < 3; ++n) {
        Step(2000);
        for (int nLane = 0; nLane < 3 - n; ++nLane) ASSERT_TRUE(Pass(nLane));
    }
    RunOut();
    EXPECT_EQ(m_bed.m_prompt.Count(), 6u);  // no second question
    EXPECT_EQ(EntryFileKey("Driver000"), "Anna");
    EXPECT_EQ(EntryFileKey("Driver001"), "Bert");
    // Lane 1: the older unnamed record stays; the 2.000 of this race is Anna's.
    ITrackRecordStore& records = TrackRecordStore();
    EXPECT_EQ(records.GetName(0, 0), "(Red)");
    EXPECT_EQ(records.GetName(0, 1), "Anna");
    EXPECT_EQ(records.GetName(1, 0), "Bert");
    EXPECT_EQ(GetPrivateProfileString("Records", CTrackRecord::KeyPrefix(0, 1) + "1Lap_Name", "",
                                      m_pEngine->GetDataPath() + "BrexovantRecords.ini"),
              "Anna");

    // The next start of the program takes the list back as the last
    // session's high-score list, club drivers and all: no question.
    RestartProgram();
    EXPECT_EQ(m_pEngine->GetRaceType(), eRaceTypeHighScoreList);
    EXPECT_EQ(m_bed.m_prompt.Count(), 6u);
    EXPECT_EQ(EntryFileKey("Driver000"), "Anna");
    EXPECT_TRUE(StartEnabled());
}

// On the lap timer's simulator with lap simulation off no car passes: as a
// stint starts the message area says how to start simulated laps, and what
// it showed (the standby line here) comes back once the simulation runs.
TEST_F(RaceDay, AStartOnTheSimulatorWithoutSimulatedLapsSaysHowToStartThem)
{
    g_pSettings->COM_A.Set("(None)");
    FourLanes(eRaceTypeHeatRace);
    AddHeatEntries(1, 5);
    OpenMainWindow();
    ASSERT_TRUE(m_pEngine->bSimulation);
    const std::string strStandby = m_surface[IDC_MESSAGE].strText;
    ASSERT_TRUE(m_surface[IDC_MESSAGE].bVisible);
    ASSERT_NE(strStandby.find(Text(44)), std::string::npos);

    m_pCommands->OnButtonStart();
    EXPECT_TRUE(m_surface[IDC_MESSAGE].bVisible);
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText, Text(680) + ": 'Sim On' starts the simulated laps");
    m_pCommands->OnBnClickedButtonSimTest();  // Sim On
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText, strStandby);
    EXPECT_TRUE(m_surface[IDC_MESSAGE].bVisible);
    m_pCommands->OnBnClickedButtonSimTest();  // Sim Off: no hint in the middle of the stint
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText, strStandby);
    RunOut();

    // The next stint on the simulator with the simulation off: the hint
    // again; with it on, none.
    m_pCommands->OnButtonStart();
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText, Text(680) + ": 'Sim On' starts the simulated laps");
    RunOut();
    m_pCommands->OnBnClickedButtonSimTest();
    const std::string strBefore = m_surface[IDC_MESSAGE].strText;
    m_pCommands->OnButtonStart();
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText, strBefore);
    m_pCommands->OnBnClickedButtonSimTest();
    RunOut();
}

// Every race format run by the director from its start to its final result
// on the simulator, ten drivers on four lanes: the result list is not empty,
// and it gives a position only to drivers who raced (a driver who never
// drove has no position).
namespace {
struct structFormatRun
{
    // The test's name (the format's English name needs the dictionary, which
    // must not exist before a test makes it).
    const char* pszName;
    int nType;
    // Stints the director drives: to the end-of-race banner when bToTheEnd,
    // else this many (formats that go on until the director stops them).
    int nStints;
    bool bToTheEnd;
};

void PrintTo(const structFormatRun& run, std::ostream* pOut)
{
    *pOut << run.pszName;
}

class RaceDayEveryFormat : public RaceDay, public testing::WithParamInterface<structFormatRun>
{
};

bool IsPosition(const std::string& strText)
{
    const size_t n = strText.find_first_not_of(' ');
    return n != std::string::npos && std::all_of(strText.begin() + static_cast<long>(n), strText.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

TEST_P(RaceDayEveryFormat, RunsToItsFinalResultWhichRanksOnlyDriversWhoRaced)
{
    const structFormatRun run = GetParam();
    SetUpFourLaneHeatRace(*m_pEngine);
    g_pSettings->StintTime.Set(6);
    for (auto* p : {&g_pSettings->QualTime, &g_pSettings->QualTime2, &g_pSettings->QualTime3}) p->Set(6);
    g_pSettings->QualMax2.Set(4);
    g_pSettings->QualMax3.Set(2);
    g_pSettings->CrashAndBurnDuration.Set(1);
    g_pSettings->MaxRound.Set(run.nType == eRaceTypeBestOfRounds ? 2 : 1);
    g_pSettings->USNationals_Stage.Set(0);
    // US Nationals: the two best qualifiers wait for the semi, four of the
    // heats go to the semi and four to the bump heat, two of which reach
    // the semi; four race the final. Each stage is assigned as it comes:
    // two heats of four, one of four, two of four, one of four (24 stints).
    for (auto [pSetting, nValue] : {std::pair{&g_pSettings->USNationals_QToSemi, 2},
                                    std::pair{&g_pSettings->USNationals_HeatsToSemi, 4},
                                    std::pair{&g_pSettings->USNationals_HeatsToBunpHeat, 4},
                                    std::pair{&g_pSettings->USNationals_BumpHeatToSemi, 2},
                                    std::pair{&g_pSettings->USNationals_SemiToFinal, 4}})
        pSetting->Set(nValue);
    CEntryList& entries = *CEntryList::GetInstance();
    if (run.nType == eRaceTypeMoveUpHeatRace) {
        // Heats of the seeding size, the last (first to race) of four.
        g_pSettings->PromotingSeeding.Set(2);
        g_pSettings->PromotingAdvancing.Set(2);
        for (int nHeat : {4, 3, 2}) AddHeatEntries(nHeat, 2);
        AddHeatEntries(1, 4);
    } else {
        // Two heats of five: four lanes and one driver waiting.
        AddHeatEntries(2, 5);
        AddHeatEntries(1, 5);
    }
    for (int i = 0; i < 10; ++i) entries.SetComment(i, i % 2 ? "Blue team" : "Red team");
    if (run.nType == eRaceTypeISRATeamRace) {
        g_pSettings->QualMode.Set(4);
        for (int i = 0; i < 10; ++i) entries.SetQualResult(i, CUtil::FormatLaps(i + 1.0, true), 0);
    }
    std::vector<std::string> raced;
    if (run.nType == eRaceTypeHighScoreList) {
        // The club's list gives way; the runs of the top ten are named.
        m_bed.m_prompt.QueueAnswer(IDYES);
        for (const char* psz : {"H1", "H2", "H3", "H4"}) {
            m_bed.m_prompt.QueueText(std::string(psz));
            raced.push_back(psz);
        }
    }
    m_services.fnSellTime = [this] {
        CTimeSellerDlgLogic sale;
        sale.OnSellAll();
        sale.m_strTime = "6";
        sale.OnOk(*m_pEngine);
    };
    m_pEngine->SetRaceType(run.nType);
    OpenMainWindow();

    auto NoteRacing = [&] {
        for (int i = 0; i < 4; ++i) {
            const CEngine::structLane& lane = m_pEngine->GetLane(i);
            const std::string strDriver = m_pEngine->GetDriverName(lane.nEntry);
            if (lane.bCounting && !strDriver.empty() && std::count(raced.begin(), raced.end(), strDriver) == 0)
                raced.push_back(strDriver);
        }
    };
    CRaceManagerBase* pFormat = m_pEngine->GetRaceManager();
    if (run.nType == eRaceTypeFreePractice || run.nType == eRaceTypeTimeSeller) {
        // Practice starts with the display; time is sold by Start.
        if (run.nType == eRaceTypeTimeSeller) m_pCommands->OnButtonStart();
        NoteRacing();
        for (int n = 0; n < 3; ++n) {
            Step(2000);
            PassCountingLanes();
        }
        Step(2000);
        for (int n = 0; n < 300; ++n) Tick();
    } else {
        const int nDriven = DriveRace(
            [&] { return run.bToTheEnd && m_surface[IDC_EVENT_TITLE].strText == pFormat->GetEndOfRaceText(); },
            run.nStints + (run.bToTheEnd ? 1 : 0), 2, NoteRacing);
        EXPECT_EQ(nDriven, run.nStints);
        if (run.bToTheEnd) {
            EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, pFormat->GetEndOfRaceText());
        }
    }

    const std::vector<structShownRow> rows = ShownResult();
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> ranked, rankedButNeverRaced;
    for (const structShownRow& row : rows) {
        if (!IsPosition(row.strPos)) continue;
        ranked.push_back(row.strDriver);
        // Queued practice marks a driver who has had his turn "=> name".
        const std::string strDriver = row.strDriver.rfind("=> ", 0) == 0 ? row.strDriver.substr(3) : row.strDriver;
        if (std::count(raced.begin(), raced.end(), strDriver) == 0) rankedButNeverRaced.push_back(row.strDriver);
    }
    EXPECT_TRUE(rankedButNeverRaced.empty()) << testing::PrintToString(rankedButNeverRaced);
    EXPECT_EQ(ranked.empty(), raced.empty()) << testing::PrintToString(raced);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RaceDayEveryFormat,
    testing::Values(structFormatRun{"FreePractice", eRaceTypeFreePractice, 0, false},
                    structFormatRun{"TimedPractice", eRaceTypeTimedPractice, 1, false},
                    structFormatRun{"QueuedPractice", eRaceTypeQueuedPractice, 1, false},
                    structFormatRun{"NamedPractice", eRaceTypeNamedPractice, 10, true},
                    structFormatRun{"Qualification", eRaceTypeQualifying, 10, true},
                    structFormatRun{"HeatRace", eRaceTypeHeatRace, 10, true},
                    structFormatRun{"BestOfRounds", eRaceTypeBestOfRounds, 20, true},
                    structFormatRun{"MoveUp", eRaceTypeMoveUpHeatRace, 16, true},
                    structFormatRun{"TeamRace", eRaceTypeTeamRace, 10, true},
                    structFormatRun{"IsraTeam", eRaceTypeISRATeamRace, 10, true},
                    structFormatRun{"SimpleRace", eRaceTypeTimeTrial, 1, false},
                    structFormatRun{"CrashAndBurn", eRaceTypeCrashAndBurn, 10, true},
                    structFormatRun{"Speedway", eRaceTypeSpeedway, 10, true},
                    structFormatRun{"TimeSeller", eRaceTypeTimeSeller, 0, false},
                    structFormatRun{"HighScore", eRaceTypeHighScoreList, 1, true},
                    structFormatRun{"Q1Q2Q3", eRaceTypeQ1Q2Q3, 16, true},
                    structFormatRun{"USNationals", eRaceTypeUSNationals, 24, true}),
    [](const testing::TestParamInfo<structFormatRun>& info) { return std::string(info.param.pszName); });

}  // namespace RaceDayTests
