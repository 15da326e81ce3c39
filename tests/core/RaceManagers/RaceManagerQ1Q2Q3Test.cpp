// The qualification in three stages, driven headless through the main tick
// on the simulator: the stages and their limits, the sort and message at the
// end of each stage, the display between stages, the stage's bye runs and
// pole, the scoreboard rows, the result page and its row colours.
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "GridFakes.h"
#include "QualifyingHarness.h"
#include "RaceManagers/Formats/RaceManagerQ1Q2Q3.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace RaceManagerQ1Q2Q3Tests {

namespace {
class Q1Q2Q3 : public CQualifyingHarness
{
protected:
    Q1Q2Q3() : CQualifyingHarness(eRaceTypeQ1Q2Q3) {}
    CRaceManagerQ1Q2Q3& Q() { return *dynamic_cast<CRaceManagerQ1Q2Q3*>(m_pEngine->GetRaceManager()); }

    // Drivers D00, D01, ... in list order.
    void AddNumberedDrivers(int nCount)
    {
        std::vector<std::string> names;
        for (int i = 0; i < nCount; ++i) names.push_back(CUtil::FormatC("D%02d", i));
        AddDrivers(names);
    }
    // A run of the lane's current driver through the tick: it lasts nSeconds
    // and its best lap is dBest (the first lap, 5 s, is second best).
    void RunDriver(int nSeconds, double dBest)
    {
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), nSeconds);
        Pass(0, 1000);
        Pass(0, 5000);
        Pass(0, static_cast<uint32_t>(std::lround(dBest * 1000.0)));
        FinishRun();
    }
    std::string LastMessage()
    {
        const auto calls = m_bed.m_prompt.Calls();
        return calls.empty() ? std::string() : calls.back().strText;
    }
    // The entry file read afresh (through a copy the settings layer has never
    // seen) holds what the list in memory holds.
    void ExpectFileEqualsMemory(const std::string& strTag)
    {
        SCOPED_TRACE(strTag);
        std::vector<std::vector<std::string>> memory;
        for (int i = 0; i < Entries().GetCount(); ++i) {
            std::vector<std::string> fields{Entries().GetDriver(i), Entries().GetBestTime(i)};
            for (int s = 0; s < 4; ++s) fields.push_back(Entries().GetQualResult(i, s));
            memory.push_back(fields);
        }
        const std::string strCopy = m_bed.m_data.Path() + "entry-copy-" + strTag + ".ini";
        std::filesystem::copy_file(Entries().GetPath(), strCopy);
        Entries().Load(strCopy);
        ASSERT_EQ(Entries().GetCount(), static_cast<int>(memory.size()));
        for (int i = 0; i < Entries().GetCount(); ++i) {
            std::vector<std::string> fields{Entries().GetDriver(i), Entries().GetBestTime(i)};
            for (int s = 0; s < 4; ++s) fields.push_back(Entries().GetQualResult(i, s));
            EXPECT_EQ(fields, memory[static_cast<size_t>(i)]) << "entry " << i;
        }
    }
    // Every entry but the first has a Q1 result (entry i: 4.100 - 0.010 i);
    // the first one's run ends now with best lap 4.100.
    int EndQ1(int nCount)
    {
        AddNumberedDrivers(nCount);
        for (int i = 1; i < nCount; ++i)
            Entries().SetQualResult(i, CUtil::FormatC("%6.3f (%6.3f)", 4.1 - 0.01 * i, 5.0), 1);
        Q().SetupMainDisplay(&m_surface);
        EXPECT_EQ(Q().FindStageDriver(0), 0);
        m_pEngine->GetLane(0).dBestLap = 4.1;
        m_pEngine->GetLane(0).dSecondBestLap = 5.0;
        return Q().EndOfStint();
    }
};
}  // namespace

TEST_F(Q1Q2Q3, TwelveDriversThroughThreeStages)
{
    g_pSettings->QualMax2.Set(8);
    g_pSettings->QualMax3.Set(4);
    g_pSettings->QualTime2.Set(50);
    g_pSettings->QualTime3.Set(40);
    AddNumberedDrivers(12);
    EXPECT_EQ(Q().GetNumberOfQualStages(), 3);
    EXPECT_EQ(Q().GetPrintFontSize(), 12);
    ShowRace();
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "12/12 Q1");
    EXPECT_EQ(g_pSettings->QualStage.Get(), 1);

    // Q1: entries 11 down to 0, 60 s each; nobody waits for a message.
    for (int i = 11; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m_pEngine->GetLane(0).nEntry, i);
        ASSERT_EQ(Q().GetEntryOnLane(0, 0, 0), i);
        RunDriver(60, 4.1 - 0.01 * i);
        if (i > 0) {
            EXPECT_TRUE(m_bed.m_prompt.MessageWindows().empty());
        }
    }
    // The list sorted by Q1, the message open, the format changed the setup (2).
    EXPECT_EQ(Entries().GetDriver(0), "D11");
    EXPECT_EQ(Entries().GetDriver(11), "D00");
    EXPECT_EQ(Entries().GetQualResult(0, 1), " 3.990 ( 5.000)");
    EXPECT_EQ(Entries().GetQualResult(0, 0), "  1 - 3.990");
    EXPECT_EQ(Entries().GetQualResult(11, 0), " 12 - 4.100");
    ASSERT_EQ(m_bed.m_prompt.MessageWindows().size(), 1u);
    EXPECT_EQ(LastMessage(), Text(784));
    EXPECT_EQ(std::count(m_view.log.begin(), m_view.log.end(), "CompleteSetup(0,1)"), 1);
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(781) + " Q1");
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateNone);
    EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 3.990 - D11") << "still the Q1 pole";
    ExpectFileEqualsMemory("q1");
    // Start goes off at the next tick and stays off while the message is open.
    Tick();
    EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlDisabled);
    Tick();
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(781) + " Q1");

    // Dismissed: Q2 for the eight best, the eighth best first, 50 s each.
    m_bed.m_prompt.CloseMessageWindows();
    Tick();
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "8/8 Q2");
    EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.State(IDC_MESSAGE), IMainWindowSurface::eControlHidden);
    EXPECT_EQ(Entries().GetBestTime(0), "") << "a new stage";
    EXPECT_NE(Entries().GetBestTime(8), "") << "not in Q2";
    EXPECT_EQ(Q().GetNumberOfStints(0), 8);
    // Q2 turns the order round: the slower in Q1, the faster in Q2.
    for (int j = 7; j >= 0; --j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(m_pEngine->GetLane(0).nEntry, j);
        RunDriver(50, 3.9 + 0.01 * (7 - j));
    }
    EXPECT_EQ(LastMessage(), Text(785));
    EXPECT_EQ(std::count(m_view.log.begin(), m_view.log.end(), "CompleteSetup(0,1)"), 2);
    ASSERT_EQ(m_bed.m_prompt.MessageWindows().size(), 2u);
    EXPECT_EQ(Entries().GetDriver(0), "D04");
    EXPECT_EQ(Entries().GetDriver(7), "D11");
    EXPECT_EQ(Entries().GetDriver(8), "D03") << "beyond Q2: not sorted again";
    EXPECT_EQ(Entries().GetQualResult(0, 0), "  1 - 3.900");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(781) + " Q2");
    ExpectFileEqualsMemory("q2");

    // Q3: the four best of Q2, 40 s each.
    Tick();
    m_bed.m_prompt.CloseMessageWindows();
    Tick();
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "4/4 Q3");
    for (int j = 3; j >= 0; --j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(m_pEngine->GetLane(0).nEntry, j);
        RunDriver(40, 4.0 - 0.01 * j);
    }
    // The end: message 786, the race over (1) with its banner, nothing awaited.
    EXPECT_EQ(LastMessage(), Text(786));
    EXPECT_EQ(std::count(m_view.log.begin(), m_view.log.end(), "CompleteSetup(0,1)"), 2);
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), "** " + Text(781) + " Q3 **");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(45));
    EXPECT_TRUE(Q().IsAllDone());
    EXPECT_FALSE(Q().IsWaitingForMessage());
    EXPECT_EQ(Entries().GetDriver(0), "D07");
    EXPECT_EQ(Entries().GetQualResult(0, 0), "  1 - 3.970");
    ExpectFileEqualsMemory("q3");

    // Another race type: the last message window goes with the format.
    const auto windows = m_bed.m_prompt.MessageWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_FALSE(windows.back()->IsClosed());
    m_pEngine->SetRaceType(eRaceTypeQualifying);
    EXPECT_TRUE(windows.back()->IsClosed());
}

TEST_F(Q1Q2Q3, StageLimitsDecideWhoRunsAfterQ1)
{
    struct Case {
        const char* pszName;
        int nEntries;
        long nMax2, nMax3;
        int nStage;                // after Q1
        std::string strHeatWaiting;  // while the message is open
        std::string strHeatAfter;    // once it is dismissed
        std::vector<int> runners;    // the stage's running order
    };
    const std::vector<Case> cases = {
        {"QualMax2 above the entries", 6, 20, 4, 2, Text(781) + " Q1", "6/6 Q2", {5, 4, 3, 2, 1, 0}},
        {"both at their default", 6, -1, -1, 3, Text(45), Text(45), {}},
        {"no Q2", 6, 0, 4, 3, Text(781) + " Q2", "4/4 Q3", {3, 2, 1, 0}},
        {"six entries, four in Q2", 6, 4, 2, 2, Text(781) + " Q1", "4/4 Q2", {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Entries().RemoveAll();
        g_pSettings->QualMax2.Set(c.nMax2);
        g_pSettings->QualMax3.Set(c.nMax3);
        ASSERT_EQ(EndQ1(c.nEntries), 2);
        EXPECT_EQ(LastMessage(), Text(784));
        Q().SetupMainDisplay(&m_surface);
        EXPECT_EQ(Q().Stage(), c.nStage);
        EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), c.strHeatWaiting);
        // The Q1 pole (entry 5: 4.050) until the new stage has a result.
        if (c.nMax2 == 4) {
            EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 4.050 - D05");
        }
        m_bed.m_prompt.CloseMessageWindows();
        Q().OnTimerTick(&m_surface);
        EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), c.strHeatAfter);
        std::vector<int> runners;
        for (int n = 0; Q().FindStageDriver(n) >= 0; ++n) runners.push_back(Q().FindStageDriver(n));
        EXPECT_EQ(runners, c.runners);
        // The running order is the Q1 order read backwards.
        if (!runners.empty()) {
            EXPECT_EQ(Entries().GetDriver(runners.back()), "D05");
        }
    }
}

TEST_F(Q1Q2Q3, AnEmptyEntryAmongTheDriversDoesNotHoldUpTheStages)
{
    g_pSettings->QualMax2.Set(8);
    g_pSettings->QualMax3.Set(2);
    AddDrivers({"Anna", "", "Bert", "Carl"});
    for (int nRun = 0; nRun < 3; ++nRun) {
        m_pEngine->GetLane(0).dBestLap = 4.0 + 0.1 * nRun;
        EXPECT_EQ(Q().EndOfStint(), nRun < 2 ? 0 : 2);
    }
    // The text sort puts the empty entry first; Q2 runs the three drivers.
    EXPECT_EQ(Entries().GetDriver(0), "");
    Q().SetupMainDisplay(&m_surface);
    EXPECT_EQ(Q().Stage(), 2);
    m_bed.m_prompt.CloseMessageWindows();
    Q().OnTimerTick(&m_surface);
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "4/4 Q2");
    for (int nRun = 0; nRun < 3; ++nRun) EXPECT_EQ(Q().EndOfStint(), nRun < 2 ? 0 : 2);
    EXPECT_EQ(LastMessage(), Text(785));
    Q().SetupMainDisplay(&m_surface);
    m_bed.m_prompt.CloseMessageWindows();
    Q().OnTimerTick(&m_surface);
    EXPECT_EQ(Q().Stage(), 3);
    EXPECT_EQ(Q().FindStageDriver(0), 1);
    EXPECT_EQ(Q().FindStageDriver(1), -1) << "the empty entry is one of the two places";
    EXPECT_EQ(Q().EndOfStint(), 1);
    Q().SetupMainDisplay(&m_surface);
    EXPECT_TRUE(Q().IsAllDone());
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(45));
}

TEST_F(Q1Q2Q3, ByeRunsAndTheLivePoleBelongToTheStage)
{
    g_pSettings->QualMax2.Set(2);
    g_pSettings->QualMax3.Set(1);
    g_pSettings->QualTime2.Set(50);
    g_pSettings->QualMode.Set(2);
    g_pSettings->QualByeRoundPenalty.Set(30);
    ASSERT_EQ(EndQ1(3), 2);
    m_bed.m_prompt.CloseMessageWindows();
    Q().SetupMainDisplay(&m_surface);
    Q().OnTimerTick(&m_surface);
    ASSERT_EQ(Q().Stage(), 2);
    // Skipped before his Q2 run: the stage's result, a bye time from QualTime.
    ASSERT_EQ(Q().FindStageDriver(0), 1);
    Q().ByeRound(&m_surface);
    EXPECT_EQ(Entries().GetQualResult(1, 2), "99.999");
    EXPECT_EQ(Entries().GetQualResult(1, 1), " 4.090 ( 5.000)") << "Q1 stays";
    EXPECT_EQ(Entries().GetQualByeTime(1), "30");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "1/2 Q2");
    // Entry 0 runs; then entry 1's bye run of 30 s.
    m_pEngine->GetLane(0).dBestLap = 4.2;
    EXPECT_EQ(Q().EndOfStint(), 0);
    EXPECT_EQ(Q().FindStageDriver(0), 1);
    EXPECT_TRUE(Q().IsByeRoundRun());
    EXPECT_EQ(Q().GetEntryOnLane(0, 0, 0), 1);
    Q().StartRaceClock();
    EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 30);
    // A live best lap moves the Q2 pole; the stored Q2 result waits.
    Q().ShowLiveQualResult(&m_surface, 1, "4.150");
    EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 4.150 - D01");
    EXPECT_EQ(Entries().GetQualResult(1, 2), "99.999");
    EXPECT_EQ(Q().GetQualResultText(1), "99.999");
}

TEST_F(Q1Q2Q3, ScoreRowsBeyondTheStageAreNotPosted)
{
    g_pSettings->QualMax2.Set(8);
    g_pSettings->QualMax3.Set(4);
    struct Case {
        long nStage;
        int nEntry;
        int nCmd;
        bool bPosted;
    };
    const std::vector<Case> cases = {
        {2, 9, 80, false}, {2, 8, 80, false}, {2, 7, 80, true}, {1, 9, 80, true},
        {3, 4, 80, false}, {3, 3, 80, true},  {2, 9, 81, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.nStage << " entry " << c.nEntry << " cmd " << c.nCmd);
        g_pSettings->QualStage.Set(c.nStage);
        structScoreboardRecord record;
        record.eCmd = c.nCmd;
        record.dTotalLaps = 7;
        record.dBestLap = 4.25;
        EXPECT_EQ(Q().FillScoreboardRecord(c.nEntry, &record), c.bPosted);
        // A posted score row shows the best lap; other records pass unchanged.
        const bool bScored = c.bPosted && c.nCmd == 80;
        EXPECT_EQ(record.dScore, bScored ? 4.25 : 0.0);
        EXPECT_EQ(record.dTotalLaps, bScored ? 0.0 : 7.0);
    }
}

TEST_F(Q1Q2Q3, ResultPageAndItsRowColours)
{
    g_pSettings->QualMax2.Set(8);
    g_pSettings->QualMax3.Set(4);
    std::vector<std::string> tags;
    for (int nRow = 0; nRow < 10; ++nRow) tags.push_back(Q().GetHtmlRowTag(nRow));
    const std::string grey0 = "<tr bgColor=\"#999999\">\r\n", grey1 = "<tr bgColor=\"#777777\">\r\n";
    const std::string blue0 = "<tr bgColor=\"#9999AA\">\r\n", blue1 = "<tr bgColor=\"#777788\">\r\n";
    EXPECT_EQ(tags, (std::vector<std::string>{grey0, grey1, grey0, grey1, blue0, blue1, blue0, blue1, grey0, grey1}));

    AddDrivers({"Anna", "", "Bert"});
    Entries().SetComment(2, "fast");
    for (int s = 0; s < 4; ++s) Entries().SetQualResult(2, CUtil::FormatC("r%d", s), s);
    CRecordingResultPage page;
    page.cols.layouts[eReportResultPageQ1Q2Q3] = {0, 1, 2, 3, 4, 5, 6};
    Q().BuildResultPage(&page);
    EXPECT_EQ(page.title, Text(779));
    ASSERT_EQ(page.cols.setups, (std::vector<std::pair<int, int>>{{eReportResultPageQ1Q2Q3, 0}}));
    const std::string strQualify = "Qualify result";
    ASSERT_EQ(page.columns.size(), 7u);
    const std::vector<std::string> headings = {Text(49),   Text(50),          Text(627),         strQualify,
                                               strQualify + " Q1", strQualify + " Q2", strQualify + " Q3"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(page.columns[i].nLogical, static_cast<int>(i));
        EXPECT_EQ(page.columns[i].strHeading, headings[i]);
        EXPECT_EQ(page.columns[i].nWidth, i == 1 ? 35 : i >= 4 ? 22 : 0);
    }
    EXPECT_EQ(page.GetCount(), 2) << "no row for the empty entry";
    EXPECT_EQ(page.Cell(1, 0), "  3");
    EXPECT_EQ(page.Cell(1, 1), "Bert");
    EXPECT_EQ(page.Cell(1, 2), "fast");
    for (int s = 0; s < 4; ++s) EXPECT_EQ(page.Cell(1, 3 + s), CUtil::FormatC("r%d", s));
    // A filled page gets nothing more.
    page.bFilled = true;
    const int nCalls = page.nCalls;
    Q().BuildResultPage(&page);
    EXPECT_EQ(page.nCalls, nCalls);
}

}  // namespace RaceManagerQ1Q2Q3Tests
