// The heat race at and after the end of a stint: whole heat races driven
// headless through the main tick on the simulator, the best lap, the
// scoreboard value, the main display between stints, the status line, reset
// choices, zone correction, setup warnings, statistics records of linked
// copies and the release of a jump-started lane.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/WebPages/ResultWebPages.h"
#include "EngineTestBed.h"
#include "HeatRaceHarness.h"
#include "LapFakes.h"
#include "LinkFakes.h"
#include "MainTickFakes.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceSetupValues.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace RaceManagerHeatRaceScoringTests {

namespace {
class HeatRaceScoring : public CHeatRaceHarness
{
};
}  // namespace

TEST_F(HeatRaceScoring, OneRoundOfFourStints)
{
    AddHeat(1, 4);
    // Counts are indexed by entry, not by lane: entry e passes the line passes[e] times in every
    // stint, whichever lane rotation puts it on.
    const std::vector<int> passes = {2, 3, 4, 5};  // per stint, by entry
    ShowRace();
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE("stint " + std::to_string(s));
        // Both logs are cleared at each start, so the sound and event checks below see only what
        // this stint's end produced.
        m_announcer.log.Clear();
        m_history.log.Clear();
        m_pTick->OnButtonStart();
        std::vector<int> laps(4);
        // DriveStint takes counts per lane, so each lane's count comes from the entry it holds in
        // this stint.
        for (int k = 0; k < 4; ++k) laps[k] = passes[m_pEngine->GetLane(k).nEntry];
        DriveStint(laps);
        // Results add up across stints: entry 0, with 2 passes a stint, reads 2, 4, 6 and 8; entry
        // 3, with 5, reads 15 after stint 3.
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(CUtil::ConvertCsTimeToNumber(Entries().GetRaceResult(e, 1)), s * passes[e]) << "D" << e + 1;
        int nEvents = 0;
        // rfind with position 0 is a prefix test. Four lanes should give four "End Result=" lines
        // each stint.
        for (const std::string& line : m_history.log.Lines())
            if (line.rfind("End Result=", 0) == 0) ++nEvents;
        EXPECT_EQ(nEvents, 4);
        // std::count gives a number, read here as true when it is above zero: stints 1 to 3 must
        // announce EndStint.wav and stint 4 EndRace.wav.
        const auto sounds = m_announcer.log.Lines();
        EXPECT_TRUE(std::count(sounds.begin(), sounds.end(), s < 4 ? "EndStint.wav" : "EndRace.wav")) << s;
        // One checkpoint is written per ended stint, so the latest checkpoint number follows the
        // stint number.
        EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), s);
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual) << "the heat race's display after the stint";
        if (s < 4) {
            // The drivers of the next stint in the lane colours under "Change drivers".
            EXPECT_EQ(m_surface.GetControlText(IDC_HEADER_LAPTIME), CDictionary::GetInstance()->Get(668));
            for (int k = 0; k < 4; ++k) {
                const int nLapTime = MainLaneIds(k).nLapTime;
                EXPECT_EQ(m_surface.GetControlText(nLapTime), m_pEngine->GetDriverOnLane(k));
                EXPECT_EQ(m_surface.backColours[nLapTime],
                          static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(k)));
            }
            EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlEnabled);
        }
        m_surface.texts.clear();
    }
    // All four entries drove in every stint, so each has the same time raced.
    for (int e = 0; e < 4; ++e) EXPECT_EQ(Entries().GetTimeRaced(e), "240");
    EXPECT_TRUE(Race().IsRaceOver());
    EXPECT_FALSE(g_pSettings->RaceInProgress.Get());
    EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlDisabled);
    EXPECT_EQ(m_surface.GetControlText(MainLaneIds(0).nLapTime), "") << "no names after the last stint";
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), Race().GetEndOfRaceText());
    // One statistics record per driver, with a result on every lane.
    ASSERT_EQ(CStatistics::GetInstance()->GetAllRecords().size(), 4u);
    CTempDir folder;
    ASSERT_TRUE(CStatistics::GetInstance()->ExportText(folder.File("Stats.txt")));
    std::ifstream in(folder.File("Stats.txt"));
    int nLines = 0;
    // Blank lines and lone "\r" lines are skipped, so CRLF line ends do not change the count.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\r") ++nLines;
    EXPECT_EQ(nLines, 16);
}

TEST_F(HeatRaceScoring, SecondRoundStartsWhereTheFirstEnded)
{
    AddHeat(1, 4);
    g_pSettings->MaxRound.Set(2);
    ShowRace();
    for (int s = 1; s <= 4; ++s) {
        m_pTick->OnButtonStart();
        // The counts are per lane, so an entry's round-1 total depends on the lanes it drove; the
        // checks compare against whatever result it got.
        DriveStint({s, 2, 3, 1});
    }
    EXPECT_EQ(g_pSettings->Round.Get(), 2);
    // The four stints of round 1 must raise exactly one message window.
    ASSERT_EQ(m_bed.m_prompt.MessageWindows().size(), 1u);
    for (int e = 0; e < 4; ++e) {
        // At the end of round 1 each entry's offset laps are a copy of its round-1 result, and
        // they are never empty.
        EXPECT_FALSE(Entries().GetOffsetLaps(e).empty());
        EXPECT_EQ(Entries().GetOffsetLaps(e), Entries().GetRaceResult(e, 1));
    }
    // The first start of round 2 loads each lane's entry offset as both its distance and its
    // carried distance.
    m_pTick->OnButtonStart();
    for (int k = 0; k < 4; ++k) {
        const CEngine::structLane& r = m_pEngine->GetLane(k);
        EXPECT_EQ(r.dDistance, CUtil::ConvertCsTimeToNumber(Entries().GetRaceResult(r.nEntry, 1)));
        EXPECT_EQ(r.dCarriedDistance, r.dDistance);
    }
}

TEST_F(HeatRaceScoring, CarryIntoTheNextRoundOnlyWhereRoundsAccumulate)
{
    AddHeat(1, 4);
    g_pSettings->MaxRound.Set(2);
    // Round duration style 0 carries the round result into the next round's offset laps, but style
    // 3 does not.
    for (long nStyle : {0L, 3L}) {
        SCOPED_TRACE(nStyle);
        g_pSettings->RaceDurationStyle.Set(nStyle);
        g_pSettings->Round.Set(1);
        g_pSettings->Heat.Set(1);
        // Stint 4 is the last of this four-driver heat, so EndOfStint closes round 1 with a second
        // round still to run.
        g_pSettings->Stint.Set(4);
        for (int e = 0; e < 4; ++e) {
            // Preset results 10 to 13 and empty offsets make the copy, or its absence, visible.
            Entries().SetRaceResult(e, std::to_string(10 + e), 1);
            Entries().SetOffsetLaps(e, std::string());
        }
        // With no entry on any lane, the end of the stint records no lane result, so only the
        // preset results reach the offsets.
        for (int k = 0; k < 8; ++k) m_pEngine->m_lanes[k].nEntry = -1;
        // A return of 0 means the race goes on, because MaxRound allows a round 2.
        EXPECT_EQ(m_pEngine->EndOfStint(), 0);
        for (int e = 0; e < 4; ++e) EXPECT_EQ(Entries().GetOffsetLaps(e), nStyle == 3 ? "" : std::to_string(10 + e));
    }
}

TEST_F(HeatRaceScoring, PassedOverHeatsEndAtOnce)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->LaneRotation[3].Set(5);
    g_pSettings->StintBeforeHeat.Set(true);
    AddHeat(1, 10);
    // Heat 1 has 10 drivers and heat 2 has 8, so heat 2 has fewer stints, and with StintBeforeHeat
    // the end of stint 9 has to pass it over.
    AddHeat(2, 8);
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(9);
    // Empty lanes keep EndOfStint from writing lane results; only the move through heats and
    // stints is tested.
    for (int k = 0; k < 8; ++k) m_pEngine->m_lanes[k].nEntry = -1;
    const long nLatest = g_pSettings->CheckPointLatest.Get();
    // Each EndOfStint call writes one checkpoint, even when it passes over a heat, so two calls
    // raise CheckPointLatest by two.
    EXPECT_EQ(m_pEngine->EndOfStint(), 0);
    EXPECT_EQ(g_pSettings->Heat.Get(), 1) << "heat 2 has no stint 9";
    EXPECT_EQ(g_pSettings->Stint.Get(), 10);
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), nLatest + 1);
    EXPECT_EQ(m_pEngine->EndOfStint(), 1) << "nor stint 10: the round, and the race, are over";
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), nLatest + 2);
}

TEST_F(HeatRaceScoring, BestLapAndLane)
{
    AddHeat(1, 3);
    // Entry 2 starts with a best lap of 3.900 s on lane "4", which the third and fourth cases
    // compare against; the cases run in order on shared entry data.
    Entries().SetBestTime(2, "3.900");
    Entries().SetBestLane(2, "4");
    struct Case
    {
        bool bPreferNumbers;
        int nEntry;
        double dBestLap;
        std::string strTime, strLane;
    };
    // Lane index 2 is labelled by its colour unless PreferNumbers is set, in which case it is
    // labelled by its number, "3".
    const std::string strColour = CLaneColours::GetInstance()->GetColourLabel(2);
    const std::vector<Case> cases = {
        {false, 0, 4.5, CUtil::FormatLapTime(4.5), strColour},
        {true, 1, NO_TIME, CUtil::FormatLapTime(NO_TIME), "3"},
        {true, 2, 4.2, "3.900", "4"},  // a better best lap stays
        {true, 2, 3.8, CUtil::FormatLapTime(3.8), "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nEntry);
        g_pSettings->PreferNumbers.Set(c.bPreferNumbers);
        g_pSettings->Stint.Set(1);
        // Only lane index 2 holds an entry, so only that lane's best lap can reach the entry list.
        for (int k = 0; k < 8; ++k) m_pEngine->m_lanes[k].nEntry = -1;
        m_pEngine->m_lanes[2].nEntry = c.nEntry;
        m_pEngine->m_lanes[2].dBestLap = c.dBestLap;
        // The lap is written only when it beats the stored best: 4.2 leaves 3.900 on lane "4",
        // while 3.8 replaces it with lane "3". A lane with NO_TIME still stores its lane.
        m_pEngine->EndOfStint();
        EXPECT_EQ(Entries().GetBestTime(c.nEntry), c.strTime);
        EXPECT_EQ(Entries().GetBestLane(c.nEntry), c.strLane);
        // The end of the stint empties the lane: both its entry and its car are reset to -1.
        EXPECT_EQ(m_pEngine->m_lanes[2].nEntry, -1);
        EXPECT_EQ(m_pEngine->m_lanes[2].nCarId, -1);
    }
}

namespace {
// The heat race and the formats that keep the best lap in the entry list.
class BestLapAfterAStintWithoutTime : public CHeatRaceHarness, public testing::WithParamInterface<int>
{
protected:
    // The drivers in the order of the format's result page sorted on the
    // best time, fastest first.
    std::vector<std::string> ByBestTime()
    {
        // The best-time order is read from the format's own result page, through the same fill and
        // sort steps as the window.
        CResultDlgLogic page;
        m_pEngine->GetRaceManager()->BuildResultPage(&page);
        CReportList list;
        page.FillList(list);
        // GetPhysCol maps the logical best-time column to its place in the list, and the driver
        // names are then read row by row from the driver column.
        page.SortOnColumn(list, page.GetColManager().GetPhysCol(eResultBestTime, true), false);
        std::vector<std::string> drivers;
        const int nDriverCol = page.GetColManager().GetPhysCol(eResultDriver, true);
        for (int r = 0; r < list.GetItemCount(); ++r) drivers.push_back(list.ItemTextRef(r, nDriverCol));
        return drivers;
    }
};
}  // namespace

// A driver whose first stint has no timed lap has no best time ("---") after
// it: it ranks below every time, and his timed laps of the next stint become
// his best.
TEST_P(BestLapAfterAStintWithoutTime, LaterTimedLapsBecomeTheBest)
{
    // Two lanes and two drivers; D1 starts on lane index 0, as the assertion after the start
    // checks.
    g_pSettings->NumberOfLanes.Set(2);
    g_pSettings->LaneRotation[1].Set(1);
    g_pSettings->PreferNumbers.Set(true);
    m_pEngine->SetRaceType(GetParam());
    AddHeat(1, 2);
    ShowRace();
    // D1 crosses the line once (no timed lap), D2 laps in 4 s.
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetLane(0).nEntry, 0);
    // A single pass for D1 starts its lap but never ends one, so it gets no timed lap; D2's three
    // passes give two 4 s laps.
    DriveStint({1, 3});
    EXPECT_EQ(Entries().GetBestTime(0), CUtil::FormatLapTime(NO_TIME));
    EXPECT_EQ(Entries().GetBestTime(1), CUtil::FormatLapTime(4.0));
    // An entry with no best time ranks after any entry that has one.
    EXPECT_EQ(ByBestTime(), (std::vector<std::string>{"D2", "D1"}));
    // D1 on lane 2 laps in 4.5 s.
    m_pTick->OnButtonStart();
    // Lane rotation has put entry 0 on lane index 1 for stint 2.
    ASSERT_EQ(m_pEngine->GetLane(1).nEntry, 0);
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    // Two passes, each 4.5 s after the last, give D1 a lap of 4.5 s.
    Step(4500);
    Pass(1);
    Step(4500);
    Pass(1);
    RunOutStint();
    EXPECT_EQ(Entries().GetBestTime(0), CUtil::FormatLapTime(4.5));
    // PreferNumbers makes the best lane the lane number "2", not a colour.
    EXPECT_EQ(Entries().GetBestLane(0), "2");
    EXPECT_EQ(Entries().GetBestTime(1), CUtil::FormatLapTime(4.0));
    // D1's new 4.5 s is still slower than D2's 4.0 s, so the order stays.
    EXPECT_EQ(ByBestTime(), (std::vector<std::string>{"D2", "D1"}));
}

// The test runs once for the heat race and once for named practice.
INSTANTIATE_TEST_SUITE_P(Formats, BestLapAfterAStintWithoutTime,
                         testing::Values(eRaceTypeHeatRace, eRaceTypeNamedPractice));

namespace {
// Every printed character one unit wide per pixel of the font's height / 2.
class CFixedMetrics : public IPrintTextMetrics
{
public:
    // Width is characters times max(1, height / 2): 10 characters at height 30 give 150, and any
    // height below 2 counts 1 per character, so width never drops to zero.
    int TextWidth(const structPrintFont& font, const std::string& strText) const override
    {
        return static_cast<int>(strText.size()) * std::max(1, font.nHeight / 2);
    }
};

// "position|driver" of each row of a table, the cells given per row.
std::vector<std::string> PositionsAndDrivers(const std::vector<std::vector<std::string>>& rows, int nPosCol,
                                             int nDriverCol)
{
    // A position cell made only of spaces, or empty, becomes "", so an unplaced driver reads
    // "|D5". A short row makes at() throw.
    std::vector<std::string> lines;
    for (const std::vector<std::string>& row : rows) {
        std::string strPos = row.at(nPosCol);
        strPos.erase(0, strPos.find_first_not_of(' ') == std::string::npos ? strPos.size()
                                                                            : strPos.find_first_not_of(' '));
        lines.push_back(strPos + "|" + row.at(nDriverCol));
    }
    return lines;
}

// The cells of every list row of the printed pages (the headings left out).
std::vector<std::vector<std::string>> PrintedRows(const std::vector<structPrintPage>& pages, int nListHeight)
{
    // Text items of the list font height alone are kept; titles in other fonts drop out.
    std::vector<std::vector<std::string>> rows;
    for (const structPrintPage& page : pages) {
        // The map keys lines by their top edge, so rows come out top to bottom, with cells in the
        // order the items appear.
        std::map<int, std::vector<std::string>> lines;  // by top, cells left to right
        for (const structPrintItem& item : page.arrItems)
            if (item.eKind == structPrintItem::Text && item.font.nHeight == nListHeight)
                lines[item.rc.top].push_back(item.strText);
        // The first line of each page is its heading row and is skipped, so every page must repeat
        // its headings.
        bool bHeadings = true;
        for (auto& [nTop, cells] : lines) {
            if (!bHeadings) rows.push_back(cells);
            bHeadings = false;
        }
    }
    return rows;
}

// The cells of every row of an HTML result page's table (headings left out).
std::vector<std::vector<std::string>> PageRows(const std::string& strPage)
{
    std::vector<std::vector<std::string>> rows;
    // The search starts at the heading row marked by the grey background and takes each later "<tr
    // bgColor=" row as a data row.
    size_t nPos = strPage.find("<tr bgColor=\"#666666\">");
    // Searching from nPos + 1 moves past the row just found.
    while ((nPos = strPage.find("<tr bgColor=", nPos + 1)) != std::string::npos) {
        const size_t nEnd = strPage.find("</tr>", nPos);
        std::vector<std::string> cells;
        // A cell is the text of each black size-5 font tag between the row's start and its
        // "</tr>".
        for (size_t n = strPage.find("size=\"5\" color=\"#000000\">", nPos); n < nEnd;
             n = strPage.find("size=\"5\" color=\"#000000\">", n + 1)) {
            const size_t nText = strPage.find('>', n) + 1;
            cells.push_back(strPage.substr(nText, strPage.find("</font>", nText) - nText));
        }
        rows.push_back(cells);
    }
    return rows;
}

// The cells of every line of a text export (tab-separated).
std::vector<std::vector<std::string>> ExportRows(const std::string& strText)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(strText);
    for (std::string strLine; std::getline(lines, strLine);) {
        std::vector<std::string> cells;
        std::istringstream fields(strLine);
        // getline on tabs gives no empty last cell for a trailing tab, and an empty line gives an
        // empty row.
        for (std::string strCell; std::getline(fields, strCell, '\t');) cells.push_back(strCell);
        rows.push_back(cells);
    }
    return rows;
}
}  // namespace

// After the first stint of heat 1 of three, four of twelve drivers have
// raced: only they have positions, and they rank above the eight who have
// not in the window, the print, the export and the published page, sorted
// on the race result or on the best time; no diploma goes to a driver
// without a position.
TEST_F(HeatRaceScoring, OnlyDriversWithAResultHavePositions)
{
    // Three heats of four drivers make twelve entries, but only heat 1's first stint is driven.
    AddHeat(1, 4);
    AddHeat(2, 4);
    AddHeat(3, 4);
    ShowRace();
    m_pTick->OnButtonStart();
    // Laps: D1 3, D2 one passing and no timed lap, D3 4, D4 2.
    DriveStint({3, 1, 4, 2});

    CResultDlgLogic page;
    m_pEngine->GetRaceManager()->BuildResultPage(&page);
    CReportList list;
    page.FillList(list);
    // InitialSort gives the order the window opens with, which is by race result.
    page.InitialSort(list, m_pEngine->GetRaceManager());
    const int nPosCol = page.GetColManager().GetPhysCol(eResultPos, true);
    const int nDriverCol = page.GetColManager().GetPhysCol(eResultDriver, true);
    auto ListRows = [&]() {
        std::vector<std::vector<std::string>> rows(list.GetItemCount());
        for (int r = 0; r < list.GetItemCount(); ++r)
            for (int c = 0; c <= page.GetHighestColumn(); ++c) rows[r].push_back(list.ItemTextRef(r, c));
        return rows;
    };
    std::vector<std::string> notRaced;
    for (int e = 5; e <= 12; ++e) notRaced.push_back("|D" + std::to_string(e));
    // The eight drivers who have not raced, D5 to D12, follow the raced ones in entry order and
    // have no position.
    auto With = [&](std::vector<std::string> raced) {
        raced.insert(raced.end(), notRaced.begin(), notRaced.end());
        return raced;
    };

    // Ranked by the race result (the window as it opens), then by the best
    // time (a heading click): D2 raced without a timed lap.
    struct Case
    {
        const char* pszSort;
        std::function<void()> fnSort;
        std::vector<std::string> expected;
    };
    // The sorts run one after another on the same list, so each case starts from the order the
    // case before left. In every order the raced drivers stay above the unraced ones.
    const std::vector<Case> cases = {
        {"race result", [] {}, With({"1|D3", "2|D1", "3|D4", "4|D2"})},
        {"best time",
         [&] { ASSERT_TRUE(page.OnHeaderClicked(list, page.GetColManager().GetPhysCol(eResultBestTime, true))); },
         With({"1|D3", "2|D1", "3|D4", "4|D2"})},
        {"driver, descending",
         [&] {
             // Two clicks on the driver heading give the descending order of the expectation.
             // Positions follow the shown rows, so D4 is 1, and names sort as text, so D9 to D5
             // come before D12 to D10.
             ASSERT_TRUE(page.OnHeaderClicked(list, nDriverCol));
             ASSERT_TRUE(page.OnHeaderClicked(list, nDriverCol));
         },
         {"1|D4", "2|D3", "3|D2", "4|D1", "|D9", "|D8", "|D7", "|D6", "|D5", "|D12", "|D11", "|D10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszSort);
        c.fnSort();
        EXPECT_EQ(PositionsAndDrivers(ListRows(), nPosCol, nDriverCol), c.expected) << "window";
        EXPECT_EQ(PositionsAndDrivers(ExportRows(page.ExportText(list, false)), nPosCol, nDriverCol), c.expected)
            << "export";
        CPrintListLayout print;
        // The list is printed at size 16, and the printed rows are picked out by the device height
        // that size gives at 300.
        page.SetupPrint(print, 16);
        const structPrintDevice device{3300, 2550, 300, 300};
        const auto pages = print.LayoutPages(list, page.PrintTitle(), device, CFixedMetrics());
        EXPECT_EQ(PositionsAndDrivers(PrintedRows(pages, CPrintListLayout::DeviceFontHeight(16, 300)), nPosCol,
                                      nDriverCol),
                  c.expected)
            << "print";
        // The published page is built from the same page and list, so all four outputs must agree
        // with the window.
        const std::string strPage = CResultWebPage(page, list).GridToHTML("Result.htm", std::string(), std::string());
        EXPECT_EQ(PositionsAndDrivers(PageRows(strPage), nPosCol, nDriverCol), c.expected) << "page";
    }

    // The diploma of position 4 is D1's; there is no position 5.
    std::filesystem::create_directories(m_bed.m_data.File("MultiMedia"));
    // The diploma template has one placeholder for the position and one for the name.
    WriteBytes(m_bed.m_data.File("MultiMedia/Diploma.htm"), "[POS]:[NAME]");
    CResultWebPage(page, list).MakeDiploma(4);
    EXPECT_EQ(ReadBytes(CResultWebPage::DiplomaFile()), "4:D1");
    // The file from position 4 is removed first, so its absence afterwards shows that position 5,
    // which no driver holds, wrote nothing.
    std::filesystem::remove(CResultWebPage::DiplomaFile());
    CResultWebPage(page, list).MakeDiploma(5);
    EXPECT_FALSE(std::filesystem::exists(CResultWebPage::DiplomaFile()));
}

// Stint by stint with a drive home: the end of the round's last stint has
// moved the race on to round 2 by the time the cars are home, and the race
// still waits for the director (the clock stopped) rather than starting
// round 2 after the intermission.
TEST_F(HeatRaceScoring, DriveHomeAfterTheLastStintOfARoundWaitsForTheDirector)
{
    AddHeat(1, 4);
    g_pSettings->StintBeforeHeat.Set(true);
    g_pSettings->ChallengeMode.Set(true);
    g_pSettings->DriveHome.Set(true);
    g_pSettings->Intermission.Set(30);
    g_pSettings->MaxRound.Set(2);
    // Stint 4 is the last stint of round 1, and challenge mode with a drive home makes its end go
    // to line-up.
    g_pSettings->Stint.Set(4);
    ShowRace();
    m_pTick->OnButtonStart();
    DriveStint({1, 1, 1, 1});
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateLineUp);
    ASSERT_EQ(g_pSettings->Round.Get(), 2);
    // The step goes 1 ms past the drive-home time, and the following tick ends the drive home.
    Step(static_cast<uint32_t>(g_pSettings->DriveHomeTime.Get()) * 1000 + 1);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
    EXPECT_FALSE(CWatch::GetInstance()->IsRunning());
}

// A lane's record sent after the stint (a zone correction's) is the record
// of the driver who drove it: his stored prediction is its score, and the
// prediction of the driver the lane now waits for is left alone.
TEST_F(HeatRaceScoring, ScoreboardRecordAfterTheStintCarriesThePredictionOfWhoDrove)
{
    g_pSettings->Prediction.Set(true);
    AddHeat(1, 4);
    ShowRace();
    m_pTick->OnButtonStart();
    // On step n only lanes k >= n pass, so lane 0 passes once, lane 1 twice, and lanes 2 and 3
    // three times each, every step 4 s apart.
    for (int n = 0; n < 3; ++n) {
        Step(4000);
        for (int k = 0; k < 4; ++k)
            if (n <= k) Pass(k);
    }
    // The final predictions, as the records of the run-out work them out.
    CPrediction* pPrediction = CPrediction::GetInstance();
    for (int k = 0; k < 4; ++k) pPrediction->CalcDynamic(k, true);
    RunOutStint();
    const CEngine::structLane& lane = m_pEngine->GetLane(0);
    // After the run-out the lane remembers who drove it as its previous entry, while nEntry is
    // already the next stint's driver.
    const int nDrove = lane.nPreviousEntry, nNext = lane.nEntry;
    ASSERT_GE(nNext, 0);
    ASSERT_NE(nDrove, nNext);
    const double dNext = pPrediction->GetPrediction(nNext);
    structScoreboardRecord record;
    // Record lanes count from 1, so lane 1 is lane index 0; its total laps is the lane's distance.
    record.nLane = 1;
    record.dTotalLaps = lane.dDistance;
    ASSERT_TRUE(Race().FillScoreboardRecord(nDrove, &record));
    EXPECT_EQ(record.dScore, pPrediction->GetPrediction(nDrove));
    EXPECT_GT(record.dScore, 0);
    // Filling the driver's record must not touch the prediction stored for the lane's next driver.
    EXPECT_EQ(pPrediction->GetPrediction(nNext), dNext);
}

namespace {
class CPointsHeatRace : public CRaceManagerHeatRace
{
public:
    // The override makes the score the lane's points.
    bool UsesPoints() override { return true; }
};
class CPerHeatRace : public CRaceManagerHeatRace
{
public:
    // The override turns off results per round, which makes the score carry the start heat.
    bool HasResultsPerRound() override { return false; }
};
}  // namespace

TEST_F(HeatRaceScoring, ScoreboardValue)
{
    // Record lane 2 reads lane index 1. Points, total race time and carried distance are set apart
    // from each other so each score shows where it came from.
    CEngine::structLane& r = m_pEngine->m_lanes[1];
    r.dPoints = 7.5;
    r.dTotalRaceTime = 81.25;
    r.dCarriedDistance = 3;
    // The prediction is worked out once, before the settings change, and reused as the expected
    // score.
    const double dPrediction = CPrediction::GetInstance()->CalcDynamic(1, false);
    CRaceManagerHeatRace plain;
    CPointsHeatRace points;
    CPerHeatRace perHeat;
    struct Case
    {
        CRaceManagerHeatRace* pRace;
        long nStyle;
        bool bPrediction;
        double dScore;
    };
    // Style 0 without prediction scores the record's 12 total laps. Per heat it adds the start
    // heat times 100000: heat 3 gives 300012, or 300000 plus the prediction.
    const std::vector<Case> cases = {
        {&points, 3, true, 7.5},   {&plain, 3, true, dPrediction}, {&plain, 3, false, 81.25},
        {&plain, 0, true, dPrediction}, {&plain, 0, false, 12.0},  {&perHeat, 0, false, 300012.0},
        {&perHeat, 2, true, 300000.0 + dPrediction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nStyle << " " << c.bPrediction << " " << c.dScore);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        g_pSettings->Prediction.Set(c.bPrediction);
        structScoreboardRecord record;
        record.nLane = 2;
        record.dTotalLaps = 12.0;
        record.nStartHeat = 3;
        // Entry 0 is passed, but the expected scores come from lane index 1, so the lane is found
        // through record.nLane.
        EXPECT_TRUE(c.pRace->FillScoreboardRecord(0, &record));
        EXPECT_DOUBLE_EQ(record.dScore, c.dScore);
    }
    // A link that converts results to points: the score and both point
    // values through the result factor.
    CFakeLinkRuntime runtime;
    runtime.bServer = true;
    {
        // The fake runtime, set up as a server, is in place only for this block.
        CScopedService<CLinkRuntimeSeam> linkRuntimeInstalled(&runtime);
        g_pSettings->WEBConvertToPoints.Set(true);
        g_pSettings->ResultFactor.Set(2.5);
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->Prediction.Set(false);
        structScoreboardRecord converted;
        converted.nLane = 2;
        converted.dTotalLaps = 12.0;
        converted.dLaps = 4.0;
        // The result factor of 2.5 scales 12 total laps to 30 points, for both the score and the
        // total points, and 4 laps to 10 heat points.
        EXPECT_TRUE(plain.FillScoreboardRecord(0, &converted));
        EXPECT_DOUBLE_EQ(converted.dScore, 30.0);
        EXPECT_DOUBLE_EQ(converted.dTotalPoints, 30.0);
        EXPECT_DOUBLE_EQ(converted.dHeatPoints, 10.0);
    }

    structScoreboardRecord none;
    none.dScore = 4;
    // A record that names no lane leaves its score as it was, and FillScoreboardRecord still
    // returns true.
    EXPECT_TRUE(plain.FillScoreboardRecord(0, &none));
    EXPECT_EQ(none.dScore, 4) << "a record without a lane stays";
}

TEST_F(HeatRaceScoring, StatusLineAndStandby)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->LaneRotation[3].Set(5);
    // Four heats of eight drivers on eight lanes give eight stints a heat, the "/8" of the status
    // line.
    for (int h = 4; h >= 1; --h) AddHeat(h, 8);
    g_pSettings->MaxRound.Set(2);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(2);
    // The status line shows stint/stints and heat/heats with the format name; "*2" is added only
    // while MaxRound is above 1.
    EXPECT_EQ(Race().GetStatusText(), "2/8 [3/4 " + m_pEngine->GetRaceTypeName() + "*2]");
    g_pSettings->MaxRound.Set(1);
    EXPECT_EQ(Race().GetStatusText(), "2/8 [3/4 " + m_pEngine->GetRaceTypeName() + "]");

    const std::string strStandby = CDictionary::GetInstance()->Get(44) + ": ";
    struct Case
    {
        int nDrivers;
        long nOnDeck2;
        int nStint;
    };
    // A fresh list of 10 or 11 drivers is built for each case; OnDeckLane2 set to 5 adds the
    // driver due on lane index 4 after the first lane's driver.
    for (const Case& c : std::vector<Case>{{10, 0, 1}, {10, 0, 9}, {11, 5, 1}, {11, 5, 2}, {11, 5, 5}, {11, 5, 12}}) {
        SCOPED_TRACE(::testing::Message() << c.nDrivers << " drivers, stint " << c.nStint);
        Entries().RemoveAll();
        AddHeat(1, c.nDrivers);
        g_pSettings->OnDeckLane2.Set(c.nOnDeck2);
        g_pSettings->Heat.Set(1);
        g_pSettings->Stint.Set(c.nStint);
        CRecordingSurface surface;
        Race().SetupMainDisplay(&surface);
        // The standby line names the drivers of the next stint, stint + 1, so it must be empty on
        // the heat's last stint.
        std::string strNames = m_pEngine->GetDriverOnLaneInHeat(0, 1, c.nStint + 1);
        const std::string strSecond = c.nOnDeck2 ? m_pEngine->GetDriverOnLaneInHeat(4, 1, c.nStint + 1) : "";
        if (!strSecond.empty()) strNames = strNames.empty() ? strSecond : strNames + "/" + strSecond;
        const bool bLast = c.nStint == Race().GetNumberOfStints(1);
        EXPECT_EQ(surface.GetControlText(IDC_MESSAGE), bLast ? "" : strStandby + strNames);
        if (!bLast) {
            EXPECT_NE(strNames, "");
            EXPECT_EQ(surface.State(IDC_MESSAGE), IMainWindowSurface::eControlEnabled);
        }
    }
}

TEST_F(HeatRaceScoring, ResetChoicesZoneCorrectionAndSort)
{
    AddHeat(1, 4);
    g_pSettings->RaceInProgress.Set(true);
    m_pEngine->SetHeat(1);
    m_pEngine->SetStint(3);
    // While the race is in progress the answer depends on the heat: 5 in heat 1 and 7 in heat 2.
    // Outside a race it is 1.
    EXPECT_EQ(Race().GetResetChoices(), 5);
    m_pEngine->SetHeat(2);
    EXPECT_EQ(Race().GetResetChoices(), 7);
    g_pSettings->RaceInProgress.Set(false);
    EXPECT_EQ(Race().GetResetChoices(), 1);

    g_pSettings->RaceDurationStyle.Set(1);
    g_pSettings->ChallengeMode.Set(true);
    // Style 1 turns zone correction off even in challenge mode; style 0 with challenge mode asks
    // for it on every lane.
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(Race().NeedsZoneCorrection(k)) << "a race by laps";
    g_pSettings->RaceDurationStyle.Set(0);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Race().NeedsZoneCorrection(k)) << "challenge mode";
    g_pSettings->ChallengeMode.Set(false);
    // With 60 s stints and four stints a round, 180 s raced is three of the four, so the current
    // stint is the driver's last; 120 s is not.
    g_pSettings->StintTime.Set(60);
    m_pEngine->m_lanes[0].nTimeRaced = 180;
    m_pEngine->m_lanes[1].nTimeRaced = 120;
    EXPECT_TRUE(Race().NeedsZoneCorrection(0)) << "the driver's last stint of the round";
    EXPECT_FALSE(Race().NeedsZoneCorrection(1));

    // One round gives sort column 9 and two rounds give 25; the sort is descending except in style
    // 3.
    EXPECT_EQ(Race().GetResultSortColumn(), 9);
    g_pSettings->MaxRound.Set(2);
    EXPECT_EQ(Race().GetResultSortColumn(), 25);
    EXPECT_TRUE(Race().IsResultSortDescending());
    g_pSettings->RaceDurationStyle.Set(3);
    EXPECT_FALSE(Race().IsResultSortDescending());
    // The hook makes the factory build CPerHeatRace. Switching to free practice and back forces
    // the heat race manager to be rebuilt through it.
    CScopedHook<CRaceFormatFactoryHook> perHeat([](int) { return new CPerHeatRace(); });
    m_pEngine->SetRaceType(eRaceTypeFreePractice);
    m_pEngine->SetRaceType(eRaceTypeHeatRace);
    m_pEngine->SetRound(2);
    EXPECT_EQ(Race().GetResultSortColumn(), 10) << "results per heat: the current round's column";
}

TEST_F(HeatRaceScoring, SetupWarnings)
{
    CRecordingPrompt& prompt = m_bed.m_prompt;
    CDictionary* pDict = CDictionary::GetInstance();
    CRaceSetupValues values;
    values.strIntermission = "30";
    values.strStintTime = "120";
    values.bChallengeMode = values.bHalfTrack = true;
    std::string strWarnings;
    prompt.QueueAnswer(IDCANCEL);
    // All four warnings go into one prompt, and Cancel makes ValidateSetup return false.
    EXPECT_FALSE(Race().ValidateSetup(&values, strWarnings, false)) << "Cancel keeps the setup dialog open";
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Calls()[0].strText, pDict->Get(498) + pDict->Get(500) + pDict->Get(501) + pDict->Get(499));

    struct Case
    {
        std::string strIntermission, strStintTime;
        bool bBigRotation;
        std::string strWarnings;
    };
    // An intermission of 0, or of 20 s or more, draws no warning; 10 or 19.9 does. A 900 s stint
    // warns unless big rotation is set.
    const std::vector<Case> cases = {
        {"0", "120", false, ""},         {"20", "120", false, ""},
        {"10", "120", false, pDict->Get(507)}, {"19.9", "120", false, pDict->Get(507)},
        {"30", "900", false, pDict->Get(538)}, {"30", "900", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strIntermission + " " + c.strStintTime);
        prompt.Clear();
        CRaceSetupValues v;
        v.strIntermission = c.strIntermission;
        v.strStintTime = c.strStintTime;
        v.bBigRotation = c.bBigRotation;
        std::string w;
        // An OK is queued for each case; the prompt count shows whether a warning was shown at
        // all.
        prompt.QueueAnswer(IDOK);
        EXPECT_TRUE(Race().ValidateSetup(&v, w, false));
        EXPECT_EQ(w, c.strWarnings);
        EXPECT_EQ(prompt.Count(), c.strWarnings.empty() ? 0u : 1u);
    }
    // The option, and a program on a developer's desk, spare the intermission warning.
    CRaceSetupValues v;
    v.strIntermission = "10";
    v.strStintTime = "120";
    std::string w;
    // bDebugLayout alone spares a 10 s intermission its warning.
    m_pEngine->bDebugLayout = 1;
    EXPECT_TRUE(Race().ValidateSetup(&v, w, false));
    EXPECT_EQ(w, "");
}

TEST_F(HeatRaceScoring, StatisticsRecordOfALinkedCopy)
{
    // Only lanes 1 to 8 are kept: lanes 0 and 9 leave the statistics empty.
    Race().AddStatisticsRecord("Ann", "Club", 5.5f, 11.25f, 0, 1, 0, 4.123f, "", 0);
    EXPECT_TRUE(CStatistics::GetInstance()->GetAllRecords().empty()) << "lane 0 is dropped";
    Race().AddStatisticsRecord("Ann", "Club", 5.5f, 11.25f, 9, 1, 0, 4.123f, "", 0);
    EXPECT_TRUE(CStatistics::GetInstance()->GetAllRecords().empty()) << "lane 9 is dropped";
    Race().AddStatisticsRecord("Ann", "Club", 5.5f, 11.25f, 3, 1, 0, 4.123f, "", 0);
    const auto& records = CStatistics::GetInstance()->GetAllRecords();
    ASSERT_EQ(records.size(), 1u);
    // Lane 3 is stored at index 2 of the per-lane arrays.
    EXPECT_EQ(records[0].fBestLap[2], 4.123f);
    EXPECT_EQ(records[0].fCumulativeResult[2], 11.25f);
}

TEST_F(HeatRaceScoring, JumpStartRelease)
{
    AddHeat(1, 4);
    // Each case resets the lanes with PauseLanes and sets up heat 1, stint 1 again, so no hold
    // carries over from the case before.
    g_pSettings->StartSound.Set(5);
    struct Case
    {
        long nStyle, nPenalty;
        uint32_t nAfter;
        bool bHit;
    };
    // Penalty 5 releases the lane after 4000 ms, and penalties 1 and 0 both after 1000 ms; style 1
    // behaves like style 0. The last case has no jump start.
    const std::vector<Case> cases = {
        {0, 5, 4000, true}, {0, 1, 1000, true}, {0, 0, 1000, true}, {1, 5, 4000, true}, {0, 5, 4000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.nStyle << " penalty " << c.nPenalty << " hit " << c.bHit);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        g_pSettings->JumpStartPenalty.Set(c.nPenalty);
        m_pEngine->PauseLanes();
        g_pSettings->Heat.Set(1);
        g_pSettings->Stint.Set(1);
        Race().SetupMainDisplay(&m_surface);
        m_pTick->OnButtonStart();
        // The start lights took lane 3 out: a car crossed before go.
        CEngine::structLane& r = m_pEngine->m_lanes[2];
        if (c.bHit) {
            r.bHitSeen = 1;
            r.bCounting = 0;
        }
        m_announcer.log.Clear();
        // Steps of nAfter - 2 ms and then 3 ms bracket the release: the lane is still held, with
        // no sound, just before it, and is counting just after it.
        Step(c.nAfter - 2);
        EXPECT_EQ(r.bCounting, c.bHit ? 0 : 1);
        EXPECT_TRUE(m_announcer.log.Lines().empty());
        Step(3);
        EXPECT_EQ(r.bCounting, 1);
        EXPECT_EQ(r.bHitSeen, 0);
        const std::vector<std::string> beeps = {"..\\Common\\StartBeep.wav", "..\\Common\\StartBeepGo.wav"};
        // The two start beeps are heard only when a held lane is released.
        EXPECT_EQ(m_announcer.log.Lines(), c.bHit ? beeps : std::vector<std::string>());
        if (c.bHit) {
            EXPECT_TRUE(r.bPowered);
        }
    }
}

}  // namespace RaceManagerHeatRaceScoringTests
