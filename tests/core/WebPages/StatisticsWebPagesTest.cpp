// The statistics window's published pages over a real engine, statistics
// store and publisher in a temporary data folder: file names and index lines,
// the explanation below the table, golden pages and graphs, escaping of
// outside text (also in headless Chromium), the batch of the automatic run
// with the upload queue held, and the manual path behind the logon prompt.
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "EngineTestBed.h"
#include "FTPPromptFakes.h"
#include "FakeTransfer.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/Publish.h"
#include "Transfer/UploadQueue.h"
#include "WebDriverClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace StatisticsWebPagesTests {

namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

// Looks up program text by its number through the application context, so expected strings follow
// whatever language texts are loaded rather than holding fixed wording.
std::string Text(int n) { return AppContext().GetText(n); }

// Each search resumes one character past the previous match's start, so overlapping occurrences
// are all counted: "aaa" holds "aa" twice. Text without the part gives 0.
int Count(const std::string& strText, const std::string& strPart)
{
    int n = 0;
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) ++n;
    return n;
}

// Records every unit; optionally hands it on to another queue, or throws.
class CRecordingQueue : public IUploadQueue
{
public:
    // Records, for each unit, whether the processor's ready flag was set at the moment the unit
    // arrived, and the full remote path. The readiness counts as true when no processor instance
    // is returned. The throw comes after recording, so the failing unit still appears in both
    // lists but is never forwarded.
    void AddWorkUnit(_ftpWorkUnit unit) override
    {
        CFTPProcessor* pHeld = CFTPProcessor::PeekInstance();
        readyWhenAdded.push_back(pHeld ? pHeld->bReady.load() : true);
        names.push_back(unit.strRemoteHome + unit.strRemoteName);
        // nThrowAt is a 1-based unit number compared with the count after the push, so 0 never
        // throws and 2 throws on the second unit of a batch.
        if (nThrowAt == static_cast<int>(names.size())) throw std::runtime_error("queue broken");
        if (fnForward) fnForward(std::move(unit));
    }
    void DisconnectIfIdle() override {}
    void Disconnect() override {}
    void SetUploadFlags(bool, bool) override {}
    std::vector<std::string> names;
    // One entry per recorded name, in the same order; tests compare it with all-false vectors to
    // prove the queue was held for the whole batch.
    std::vector<bool> readyWhenAdded;
    int nThrowAt = 0;
    // When set, each recorded unit is passed on (moved) to a real queue; the hold test uses this
    // to feed the real processor.
    std::function<void(_ftpWorkUnit)> fnForward;
};

// Each test gets a fresh engine in a temporary data folder, fixed settings, a fixed start time and
// calendar, and the recording queue and scripted logon prompt installed as services for the
// fixture's lifetime.
class StatisticsWebPages : public testing::Test
{
protected:
    void SetUp() override
    {
        // The C locale for time formatting keeps the date and time in the index lines independent
        // of the machine's locale.
        std::setlocale(LC_TIME, "C");
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(4);
        for (int i = 0; i < 8; ++i) {
            // Lanes 1 to 4 rotate as (i + 1) % 4 + 1, giving 2, 3, 4, 1 (i = 3: 4 % 4 + 1 = 1).
            // Lanes 5 to 8 get 0, which the six-lane test relies on when it turns two more lanes
            // on.
            g_pSettings->LaneRotation[i].Set(i < 4 ? (i + 1) % 4 + 1 : 0);
            g_pSettings->LaneRotationHalf[i].Set(i < 4 ? (i + 1) % 4 + 1 : 0);
        }
        g_pSettings->TrackSections.Set(10);
        g_pSettings->StartLinePos.Set(0);
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->HalfTrackUsed.Set(false);
        // Race number 12 appears zero-padded as "Stats00012" in every expected page name.
        g_pSettings->RaceNumber.Set(12);
        g_pSettings->Round.Set(1);
        g_pSettings->AutoPublish.Set(true);
        g_pSettings->Event.Set(std::string("Club night"));
        g_pSettings->RaceClass.Set(std::string("Open"));
        // Every expected remote path starts with this home folder, as in
        // "club/Statistics/2026/...".
        g_pSettings->FTPHomePath.Set(std::string("club/"));
        // 2025-05-14 20:31:07 UTC
        std::tm tmStamp{};
        tmStamp.tm_year = 125;
        tmStamp.tm_mon = 4;
        tmStamp.tm_mday = 14;
        tmStamp.tm_hour = 20;
        tmStamp.tm_min = 31;
        tmStamp.tm_sec = 7;
        // timegm reads the fields as UTC; tm_year counts from 1900 and tm_mon from zero. A fixed
        // start time keeps the stamp at the head of each index line constant.
        g_pEngine->m_nStartTime = static_cast<int64_t>(::timegm(&tmStamp));
        // The fixed calendar's year is the year folder that Page() and every expected remote path
        // use.
        m_calendar.emplace(2026, 5, 1);
        // Reset here and again in TearDown so no publishing state carries from one test into the
        // next.
        CPublish::ResetRunState();
        // The results index with its insertion marker; tests count the class="stats" entries that
        // appear in the mirror's copy of it.
        Put("MultiMedia/Factory/BrexovantResultLink.htm", "top\r\n<!--INSERTPOINT-DO NOT DELETE-->\r\nend");
        m_pStats = CStatistics::GetInstance();
        // The statistics store is a singleton that outlives each test, so earlier results are
        // cleared.
        m_pStats->Clear();
    }
    void TearDown() override
    {
        // The engine, and with it its upload worker, is destroyed before the members, which the
        // calendar and transfer hook must outlive.
        m_bed.DestroyEngine();
        CPublish::ResetRunState();
    }
    std::string Data(const std::string& strPath) { return m_bed.m_data.Path() + strPath; }
    void Put(const std::string& strPath, const std::string& strText)
    {
        // Creates any missing folders first, so snippets and templates can be placed at any depth
        // of the data folder.
        fs::create_directories(fs::path(Data(strPath)).parent_path());
        WriteBytes(Data(strPath), strText);
    }
    // Reads a page from the mirror's statistics folder of the calendar year. Tests treat an empty
    // result as the page never having been written.
    std::string Page(const std::string& strName) { return ReadBytes(Data("WebMirror/Statistics/2026/" + strName)); }
    std::string Index() { return ReadBytes(Data("WebMirror/BrexovantResultLink.htm")); }
    void Add(const std::string& strName, const std::string& strClass, int nLane, float fCumulative, float fBestLap,
             const std::string& strQual = "", int nHeat = 1)
    {
        // The fixed 10.0f and zero arguments keep every result alike apart from name, class, lane,
        // heat, cumulative value, best lap and qualifying text.
        m_pStats->AddResult(strName, strClass, nLane, nHeat, 10.0f, fCumulative, 0.0f, fBestLap, strQual, 0);
    }
    // Three drivers over four lanes.
    void AddField()
    {
        // The second name carries markup, an ampersand and quotes and is also used as its own
        // class, so escaping is tested in more than one column. The first name's slash marks team
        // members.
        const char* names[3] = {"Anna/Ben", "<b>Dora</b> & \"Co\"", "Zo\xC3\xAB"};
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 4; ++i)
                Add(names[d], d == 1 ? names[1] : "Club", i, 10.0f * (i + 1) + static_cast<float>(d), 5.0f + 0.1f * static_cast<float>((d + i) % 3));
    }
    // The window in its automatic run on a heat (0: all heats), showing one view.
    std::unique_ptr<CStatisticsDlgLogic> Open(int nSource, int nDirection, int nHeat = 0)
    {
        auto p = std::make_unique<CStatisticsDlgLogic>();
        p->m_bAutomaticRun = nHeat != 0;
        p->m_nStatisticsHeat = nHeat;
        p->InitDialog();
        p->ShowView(nSource, nDirection);
        return p;
    }
    std::string RaceText() { return g_pEngine->GetRaceTypeAndDurationXlateText(); }

    // Declared first, so TZ is set to UTC before anything else is built and is restored only after
    // everything else is gone.
    CScopedEnv m_tz{"TZ", "UTC"};
    // Installed once the engine exists, or by a test; they outlive the engine
    // and its upload worker.
    std::optional<CFixedCalendar> m_calendar;
    std::optional<CScopedHook<CFileTransferFactoryHook>> m_transferFactory;
    // Declared after the calendar and transfer hook, so it is destroyed before them.
    CEngineTestBed m_bed{false};
    CStatistics* m_pStats = nullptr;
    CRecordingQueue m_queue;
    // m_queue is declared before the service that installs it, so it outlives its installation;
    // the prompt below follows the same order.
    CScopedService<CUploadQueueSeam> m_uploadQueueInstalled{&m_queue};
    CScriptedFTPPrompt m_prompt;
    CScopedService<CFTPPromptRunnerSeam> m_fTPPromptRunnerInstalled{&m_prompt};
};
}  // namespace

TEST(ScriptStringEscape, OutsideTextCannotLeaveItsStringOrTheScript)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Anna/Ben", "Anna/Ben"},
        {"<b>Dora</b> & \"Co\"", "\\x3Cb>Dora\\x3C/b> & \\\"Co\\\""},
        {"</script><script>alert(1)</script>", "\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>"},
        {"a\\b'c", "a\\\\b\\'c"},
        {"line\r\nnext\ttab", "line\\r\\nnext\\u0009tab"},
        {"Zo\xC3\xAB", "Zo\\u00eb"},
        {"\xE2\x80\xA8", "\\u2028"},
        {"\xF0\x9F\x8F\x81", "\\ud83c\\udfc1"},
        {"Caf\xE9", "Caf\\u00e9"},  // a Windows-1252 byte
    };
    // The input is streamed on failure so the failing case can be identified.
    for (const auto& [strIn, strOut] : cases) EXPECT_EQ(CUtil::ScriptStringEscape(strIn), strOut) << strIn;
}

// A page's file name names the heat it holds, as its index line does (a
// page of all heats: Heat-All, apart from heat 1's page).
TEST_F(StatisticsWebPages, FileNamesAndIndexLines)
{
    struct structCase
    {
        int nSource, nDirection, nHeat, nRound;
        bool bAuto;
        std::string strName, strIndexMiddle;
    };
    // The overall lap-time view's index text ends with this part; the personal laps view uses
    // another text number.
    const std::string strOverall = "/ " + Text(374) + " ";
    // The cases show that automatic publishing off puts "_" before the name, heat 0 names the page
    // Heat-All, and the index line names a heat only when one is set and a round only when it is
    // not 1.
    const std::vector<structCase> cases = {
        {0, 0, 0, 1, true, "Stats00012_TimeOverall_Round-1_Heat-All.htm", "- Lap time " + strOverall},
        {0, 0, 1, 1, true, "Stats00012_TimeOverall_Round-1_Heat-1.htm", "- Heat 1 - Lap time " + strOverall},
        {3, 0, 2, 1, false, "_Stats00012_Position_Round-1_Heat-2.htm", "- Heat 2 - Race development "},
        {0, 0, 3, 2, true, "Stats00012_TimeOverall_Round-2_Heat-3.htm", "- Round 2 - Heat 3 - Lap time " + strOverall},
        {1, 1, 0, 1, true, "Stats00012_LapsPersonal_Round-1_Heat-All.htm", "- Laps / " + Text(375) + " "},
        {2, 2, 0, 1, true, "Stats00012_Percent_Round-1_Heat-All.htm", "- Actual/Potential "},
        {3, 1, 0, 1, true, "Stats00012_Position_Round-1_Heat-All.htm", "- Race development "},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.strName);
        g_pSettings->AutoPublish.Set(c.bAuto);
        g_pSettings->Round.Set(c.nRound);
        // The round is set both in the settings and in the engine, because the expected name and
        // index line must both show round 2.
        g_pEngine->SetRound(c.nRound);
        auto dlg = Open(c.nSource, c.nDirection, c.nHeat);
        EXPECT_EQ(CStatisticsWebPages::GenerateFileName(*dlg), c.strName);
        // The index line is the fixed start stamp, the event, the view's words, the class and the
        // engine's race type and duration text.
        EXPECT_EQ(CStatisticsWebPages::GenerateIndexName(*dlg),
                  "Statistics: 14/05/25 20:31:07 - Club night " + c.strIndexMiddle + "- Open - " + RaceText());
    }
    // Results by time name the laps view after the race result.
    g_pSettings->RaceDurationStyle.Set(3);
    auto dlg = Open(1, 2);
    EXPECT_NE(CStatisticsWebPages::GenerateIndexName(*dlg).find("- " + Text(55) + " - Open"), std::string::npos);
}

// Only the laps view's trailer depends on the track. With 10 sections and the start line at
// section 3, it adds 3 and the remaining 10 − 3 = 7. The time view has no trailer, and the other
// two views have fixed texts.
TEST_F(StatisticsWebPages, TrailerBySourceWithAndWithoutTheStartLine)
{
    const std::string strLaps = Text(797) + "9" + Text(798) + "10" + Text(799);
    EXPECT_EQ(CStatisticsWebPages::GenerateTrailerText(*Open(1, 0)), strLaps);
    g_pSettings->StartLinePos.Set(3);
    EXPECT_EQ(CStatisticsWebPages::GenerateTrailerText(*Open(1, 0)),
              strLaps + Text(809) + " 3, " + Text(810) + " 7 " + Text(811));
    EXPECT_EQ(CStatisticsWebPages::GenerateTrailerText(*Open(0, 0)), "");
    EXPECT_EQ(CStatisticsWebPages::GenerateTrailerText(*Open(2, 0)), Text(508));
    EXPECT_EQ(CStatisticsWebPages::GenerateTrailerText(*Open(3, 0)), Text(530));
}

// Six lanes of which two are out of the half-track rotation: S is two.
TEST_F(StatisticsWebPages, GoldenRaceDevelopmentPageAndGraph)
{
    g_pSettings->NumberOfLanes.Set(6);
    g_pSettings->HalfTrackUsed.Set(true);
    // Lanes 5 and 6 are left out of the half-track rotation, so the header names only the first
    // three stint columns and the graph draws two of them.
    g_pSettings->LaneRotationHalf[4].Set(0);
    g_pSettings->LaneRotationHalf[5].Set(0);
    auto dlg = Open(3, 0);
    // The fixture grid on the window's columns: pos, driver, comment, six stints, total.
    CStatGrid& grid = dlg->GetGrid();
    ASSERT_EQ(grid.GetColumnCount(), 10);
    // One header row plus the two filled rows; the header is row 0, so data starts at row 1.
    grid.SetRowCount(3);
    const std::vector<std::vector<std::string>> rows = {
        {"1", "Anna/Ben", "A&B", "[2] 10 10", "[1] 11 21", "[1] 9 30", "", "", "", "30"},
        {"2", "Zo\xC3\xAB <i>", "", "[1] 12 12", "", "[2] 8 28", "", "", "", "28"},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c) grid.Cell(r + 1, c).strText = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
    // A cell's own background is written as its hex colour; cells left at the default colour come
    // out white.
    grid.Cell(1, 3).clrBack = RGB(255, 0, 0);
    // A weight of 800 is at least the bold threshold of 700, so the total is wrapped in <b>.
    grid.Cell(1, 9).nWeight = 800;

    const std::string strHead = "<tr bgColor=\"#999999\">\r\n";
    // Builds one table cell exactly as the page writes it: colour, pixel width, centred Verdana
    // text and CRLF.
    auto td = [](const std::string& strColour, int nWidth, const std::string& strText) {
        return "<td bgcolor=\"" + strColour + "\" width=\"" + std::to_string(nWidth) +
               "\"> <div align=\"center\"> <font face=\"Verdana\">" + strText + "</font></div></td>\r\n";
    };
    std::string strTable;
    // Header widths are 30 for position, 158 for driver, 100 for the comment and each stint
    // column, and 80 for the total.
    strTable += strHead + td("#999999", 30, Text(49)) + td("#999999", 158, Text(50)) + td("#999999", 100, Text(627));
    for (int i = 0; i < 6; ++i)
        strTable += td("#999999", 100, i < 3 ? Text(191) + "-" + std::to_string(i + 1) : std::string());
    strTable += td("#999999", 80, Text(20)) + "</tr>\r\n";
    // In the driver column the slash becomes a line break. The comment's "&" is HTML-escaped while
    // the stint cells pass through unchanged.
    strTable += strHead + td("#ffffff", 30, "1") + td("#ffffff", 158, "Anna<br />Ben") + td("#ffffff", 100, "A&amp;B") +
                td("#ff0000", 100, "[2] 10 10") + td("#ffffff", 100, "[1] 11 21") + td("#ffffff", 100, "[1] 9 30") +
                td("#ffffff", 100, "") + td("#ffffff", 100, "") + td("#ffffff", 100, "") + td("#ffffff", 80, "<b>30</b>") +
                "</tr>\r\n";
    // Non-ASCII letters become numeric character entities, and the "<i>" typed as part of a name
    // is escaped, not applied.
    strTable += strHead + td("#ffffff", 30, "2") + td("#ffffff", 158, "Zo&#235; &lt;i&gt;") + td("#ffffff", 100, "") +
                td("#ffffff", 100, "[1] 12 12") + td("#ffffff", 100, "") + td("#ffffff", 100, "[2] 8 28") +
                td("#ffffff", 100, "") + td("#ffffff", 100, "") + td("#ffffff", 100, "") + td("#ffffff", 80, "28") +
                "</tr>\r\n";
    // The expected sizes fit 100 pixels per stint plus 320 in width and 30 per grid row plus 50 in
    // height: 2 stints and 3 rows give 520 by 140. Stint k sits at x = 100k + 60 and placement p
    // at y = 30p + 20. Row 1's placements [2] then [1] give moveTo(60,80) and lineTo(160,50). Row
    // 2's empty second stint counts as placement 0, so y = 20. Labels go to x = 100 × stints + 10
    // and y = 30 × row + 30.
    const std::string strGraph =
        "<br>\r\n<center>\r\n"
        "<canvas id=\"myCanvas\" width=\"520\" height=\"140\" style=\"border:1px solid #000000;\">\r\n"
        "Your browser does not support the HTML canvas tag.</canvas>\r\n</center>\r\n<script>\r\n"
        "var c = document.getElementById(\"myCanvas\");\r\nvar ctx = c.getContext(\"2d\");\r\n"
        "ctx.font = \"30px Arial\";\r\n"
        "ctx.fillText(\"" + Text(50) + "\",210,30);\r\n"
        "ctx.beginPath();\r\nctx.lineWidth = 1;\r\nctx.strokeStyle = 'black';\r\n"
        "ctx.moveTo(60,40);\r\nctx.lineTo(60,90);\r\nctx.moveTo(160,40);\r\nctx.lineTo(160,90);\r\n"
        "ctx.moveTo(170,50);\r\nctx.lineTo(50,50);\r\nctx.moveTo(170,80);\r\nctx.lineTo(50,80);\r\n"
        "ctx.stroke();\r\n"
        "ctx.fillText(\"" + Text(191) + "-1\",10,30);\r\nctx.fillText(\"" + Text(191) + "-2\",110,30);\r\n"
        "ctx.lineWidth = 10;\r\n"
        "ctx.beginPath();\r\nctx.strokeStyle = 'red';\r\nctx.fillText(\"Anna/Ben\",210,60);\r\n"
        "ctx.fillText(\"1\",10,60);\r\nctx.moveTo(60,80);\r\nctx.lineTo(160,50);\r\nctx.stroke();\r\n"
        "ctx.beginPath();\r\nctx.strokeStyle = 'black';\r\nctx.fillText(\"Zo\\u00eb \\x3Ci>\",210,90);\r\n"
        "ctx.fillText(\"2\",10,90);\r\nctx.moveTo(60,50);\r\nctx.lineTo(160,20);\r\nctx.stroke();\r\n"
        "</script>\r\n";
    EXPECT_EQ(CStatisticsWebPages::GridToGraph(*dlg), strGraph);

    // The built-in back link uses bare LF line ends, unlike the CRLF of the rest of the page.
    const std::string strBackLink = "<div align=\"center\">\n<a href=\"../../BrexovantResultLink.htm\">\n"
                                    "<img src=\"../../BackArrow.png\" border=\"0\" alt=\"Return to Results\">\n</a>\n</div>\n";
    const std::string strStart = "<html>\r\n<head>\r\n</head>\r\n<body bgColor=\"#cccccc\">\r\n";
    const std::string strLogo = "\r\n<center><img src=\"../../YourLogo.png\" border=\"0\"></center>\r\n<p><center>\r\n";
    const std::string strTableStart = "\r\n</center></p>\r\n<table align=\"center\">\r\n<tbody>\r\n";
    const std::string strTableEnd = "</tbody>\r\n</table>\r\n";
    const std::string strEnd = "\r\n</body>\r\n</html>\r\n";
    // Without snippets: the built-in back link; the index line as the heading.
    EXPECT_EQ(CStatisticsWebPages::GridToHTML(*dlg, "P.htm", "Statistics: A & B", "<center>T</center>"),
              strStart + strLogo + strTableStart + "<center><b><p>Statistics: A &amp; B</p></b></center><br />\r\n" +
                  strTable + strTableEnd + strGraph + "<center>T</center></br>\r\n" + strBackLink + strEnd);
    // With the three snippets; no index line, no heading.
    Put("MultiMedia/facebookScript.txt", "<script>fb()</script>");
    Put("MultiMedia/facebookButtonStatistics.txt", "<a href=\"x/[FILENAMEONLY]\">[FILENAMEONLY]</a>");
    Put("MultiMedia/facebookEpilog.txt", "<p>bye</p>");
    EXPECT_EQ(CStatisticsWebPages::GridToHTML(*dlg, "P.htm", "", ""),
              strStart + "<script>fb()</script>" + strLogo + "<a href=\"x/P.htm\">P.htm</a>" + strTableStart + strTable +
                  strTableEnd + strGraph + "</br>\r\n<p>bye</p>" + strEnd);
}

TEST_F(StatisticsWebPages, GraphColoursLabelsAndPlacementsOfAFullField)
{
    // Seventeen drivers; the first has a long name.
    for (int d = 0; d < 17; ++d)
        for (int i = 0; i < 4; ++i) {
            const std::string strName = d == 0 ? "Alexandra-Katharina von Berg" : "Driver " + std::to_string(d);
            // The cumulative value falls by one per driver, so each driver lands on a distinct
            // row; the long name is never truncated in the table.
            Add(strName, "Club", i, 100.0f * (i + 1) - static_cast<float>(d), 5.0f);
        }
    auto dlg = Open(3, 0);
    const std::string strGraph = CStatisticsWebPages::GridToGraph(*dlg);
    ASSERT_EQ(dlg->GetGrid().GetRowCount(), 18);
    // Seventeen drivers over four stints give 4 × 100 + 320 = 720 wide and 18 × 30 + 50 = 590
    // high.
    EXPECT_NE(strGraph.find("width=\"720\" height=\"590\""), std::string::npos);
    // Row 16 is drawn in bisque, row 17 in red again.
    EXPECT_NE(strGraph.find("ctx.strokeStyle = 'bisque';\r\nctx.fillText(\"Driver 15\",410,510);\r\nctx.fillText(\"16\""),
              std::string::npos);
    EXPECT_NE(strGraph.find("ctx.strokeStyle = 'red';\r\nctx.fillText(\"Driver 16\",410,540);\r\nctx.fillText(\"17\""),
              std::string::npos);
    // Line colours repeat every sixteen rows, so red appears only on rows 1 and 17.
    EXPECT_EQ(Count(strGraph, "ctx.strokeStyle = 'red';"), 2);
    // The long name: 18 characters in the graph, whole in the table.
    const int nRow = [&] {
        for (int r = 1; r < 18; ++r)
            if (dlg->GetGrid().Cell(r, 1).strText == "Alexandra-Katharina von Berg") return r;
        return -1;
    }();
    ASSERT_GT(nRow, 0);
    // Its line at its placements after each stint.
    std::string strLine = CUtil::FormatC("ctx.fillText(\"Alexandra-Katharin\",410,%d);\r\nctx.fillText(\"%d\",10,%d);\r\n",
                                         nRow * 30 + 30, nRow, nRow * 30 + 30);
    for (int k = 0; k < 4; ++k) {
        const std::string& strCell = dlg->GetGrid().Cell(nRow, 3 + k).strText;
        // A y above 20 proves that every stint cell holds a bracketed placement, so the line is
        // drawn through real positions.
        const int y = CStatisticsWebPages::Placement(strCell) * 30 + 20;
        EXPECT_GT(y, 20) << strCell;
        strLine += CUtil::FormatC("ctx.%s(%d,%d);\r\n", k == 0 ? "moveTo" : "lineTo", k * 100 + 60, y);
    }
    EXPECT_NE(strGraph.find(strLine + "ctx.stroke();\r\n"), std::string::npos) << strLine << strGraph;
    const std::string strPage = CStatisticsWebPages::GridToHTML(*dlg, "P.htm", "", "");
    EXPECT_NE(strPage.find(">Alexandra-Katharina von Berg<"), std::string::npos);
    EXPECT_EQ(Count(strPage, "<canvas"), 1);
    // Only the race-development page has a graph.
    dlg->ShowView(0, 0);
    EXPECT_EQ(Count(CStatisticsWebPages::GridToHTML(*dlg, "P.htm", "", ""), "<canvas"), 0);

    // A placement is read only from a cell that starts with "[" followed by digits and a closing
    // "]". Anything else gives 0, including a sign, a letter or leading text. Leading zeros are
    // accepted, and an overlong number is capped at 100000.
    const std::vector<std::pair<std::string, int>> placements = {
        {"[3] 12 40", 3}, {"[12]", 12}, {"", 0}, {"3] x", 0}, {"[4 no end", 0}, {"] [5]", 0}, {"[x7]", 0},
        {"[-2]", 0},      {"[007]", 7}, {"[99999999999]", 100000},
    };
    for (const auto& [strCell, nPlacement] : placements)
        EXPECT_EQ(CStatisticsWebPages::Placement(strCell), nPlacement) << strCell;
}

TEST_F(StatisticsWebPages, LaneViewCellsWidthsMarksAndEscaping)
{
    AddField();
    // A fourth driver with a qualifying time makes the lane view show its qualifying column; the
    // slash in the class tests that non-driver columns keep theirs.
    m_pStats->AddResult("Eve", "GT/2", 0, 1, 10.0f, 10.0f, 0.0f, 5.5f, "12.345", 0);
    auto dlg = Open(0, 1);
    const CStatGrid& grid = dlg->GetGrid();
    const std::string strPage = CStatisticsWebPages::GridToHTML(*dlg, "P.htm", "", "");
    // The qualifying column, 95 pixels wide, is written 150 wide.
    ASSERT_EQ(grid.GetColumnWidth(3), 95);
    EXPECT_EQ(Count(strPage, "width=\"95\""), 0);
    // One 150-wide cell per grid row, header included, and none at the grid's own 95.
    EXPECT_EQ(Count(strPage, "width=\"150\""), grid.GetRowCount());
    // Driver names: escaped, team members on lines of their own; the comment
    // column keeps its slash.
    EXPECT_NE(strPage.find(">Anna<br />Ben<"), std::string::npos);
    // Every slash in a driver name becomes a line break, even the one inside the escaped closing
    // tag.
    EXPECT_NE(strPage.find(">&lt;b&gt;Dora&lt;<br />b&gt; &amp; &quot;Co&quot;<"), std::string::npos) << strPage;
    EXPECT_NE(strPage.find(">Zo&#235;<"), std::string::npos);
    EXPECT_NE(strPage.find(">GT/2<"), std::string::npos);
    // The raw markup of the name never reaches the page unescaped.
    EXPECT_EQ(strPage.find("<b>Dora"), std::string::npos);
    // Each cell as the grid shows it: colour, bold, italic summary cells.
    for (int r = 0; r < grid.GetRowCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            const structStatCell& cell = grid.Cell(r, c);
            // Empty cells and the driver column are skipped: an empty text cannot be located
            // uniquely, and driver names were checked above with their line breaks.
            if (cell.strText.empty() || c == 1) continue;
            std::string strText = CUtil::HtmlEscapeText(cell.strText);
            if (cell.bItalic) strText = "<i>" + strText + "</i>";
            // Bold is applied after italic, so a bold italic cell reads <b><i>…</i></b>.
            if (cell.nWeight >= 700) strText = "<b>" + strText + "</b>";
            const COLORREF clr = cell.clrBack == CLR_STAT_DEFAULT ? RGB(255, 255, 255) : cell.clrBack;
            const std::string strCell = CUtil::FormatC("<td bgcolor=\"#%02x%02x%02x\" width=\"%d\"> <div align=\"center\"> "
                                                       "<font face=\"Verdana\">%s</font></div></td>",
                                                       GetRValue(clr), GetGValue(clr), GetBValue(clr),
                                                       grid.GetColumnWidth(c) == 95 ? 150 : grid.GetColumnWidth(c),
                                                       strText.c_str());
            EXPECT_NE(strPage.find(strCell), std::string::npos) << r << "," << c << " " << strCell;
        }
    EXPECT_GT(Count(strPage, "<i>"), 0);
    EXPECT_GT(Count(strPage, "<b>"), 0);
}

TEST_F(StatisticsWebPages, BatchPagesInOrderIndexUploadedLastViewRestored)
{
    AddField();
    struct structCase
    {
        int nStyle;
        std::vector<std::string> arrWords;
    };
    // Duration styles 1 and 2 publish only the time and laps pages; 0 and 3 add race development
    // and percentages, always in the order listed.
    const std::vector<structCase> cases = {
        {0, {"Position", "PercentOverall", "TimeOverall", "LapsOverall"}},
        {1, {"TimeOverall", "LapsOverall"}},
        {2, {"TimeOverall", "LapsOverall"}},
        {3, {"Position", "PercentOverall", "TimeOverall", "LapsOverall"}},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.nStyle);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        // An automatic run on heat 2 showing the percentage view, whose restoration is checked
        // after the batch.
        auto dlg = Open(2, 1, 2);
        // The window's own settings file is read before the batch to prove the batch leaves it
        // untouched.
        const std::string strIni = ReadBytes(CStatisticsDlgLogic::IniFile());
        const std::string strIndexBefore = Index();
        m_queue.names.clear();
        m_queue.readyWhenAdded.clear();
        StatisticsDlgServices().AutoToWeb(*dlg);  // the do-nothing form
        EXPECT_TRUE(m_queue.names.empty());
        CStatisticsWebPages pages;
        pages.AutoToWeb(*dlg);
        std::vector<std::string> expected;
        for (const std::string& strWord : c.arrWords) {
            const std::string strName = "Stats00012_" + strWord + "_Round-1_Heat-2.htm";
            expected.push_back("club/Statistics/2026/" + strName);
            EXPECT_NE(Page(strName).find("<html>"), std::string::npos) << strName;
            EXPECT_NE(Index().find("<a href=\"Statistics/2026/" + strName + "\" class=\"stats\">"), std::string::npos);
        }
        // The index is queued last, after all its pages, so it never links a page that has not
        // been sent.
        expected.push_back("club/BrexovantResultLink.htm");
        // No record in heat 2: the tables have their headings only, the graph its frame.
        if (c.arrWords.size() == 4) {
            const std::string strDevelopment = Page("Stats00012_Position_Round-1_Heat-2.htm");
            EXPECT_EQ(Count(strDevelopment, "<canvas"), 1);
            EXPECT_EQ(Count(strDevelopment, "<tr "), 1);
            EXPECT_EQ(Count(strDevelopment, "ctx.lineWidth = 10;\r\n</script>"), 1);
        }
        EXPECT_EQ(m_queue.names, expected);
        // Every unit arrived while the processor was held, and the flag is set again once the
        // batch ends.
        EXPECT_EQ(m_queue.readyWhenAdded, std::vector<bool>(expected.size(), false));
        EXPECT_TRUE(CFTPProcessor::GetInstance()->bReady.load());
        // The view and the settings as the user left them.
        EXPECT_EQ(dlg->GetSource(), 2);
        EXPECT_EQ(dlg->GetDirection(), 1);
        EXPECT_EQ(dlg->GetHeatFilter(), 2);
        // The header cell shows the text of the view the user left, not that of the last page
        // generated.
        EXPECT_EQ(dlg->GetGrid().Cell(0, 7).strText, Text(509));
        EXPECT_EQ(ReadBytes(CStatisticsDlgLogic::IniFile()), strIni);
        // The index gains exactly one entry per page of the batch.
        EXPECT_EQ(Count(Index(), "class=\"stats\"") - Count(strIndexBefore, "class=\"stats\""),
                  static_cast<int>(c.arrWords.size()));
    }
    // Automatic publishing off: pages only in the mirror, named with "_", no index entries.
    g_pSettings->AutoPublish.Set(false);
    g_pSettings->RaceDurationStyle.Set(1);
    const std::string strIndex = Index();
    m_queue.names.clear();
    // A window over all heats; with publishing off, names carry "_" and neither the queue nor the
    // index is touched.
    auto dlg = Open(0, 0);
    CStatisticsWebPages().AutoToWeb(*dlg);
    EXPECT_TRUE(m_queue.names.empty());
    EXPECT_FALSE(Page("_Stats00012_TimeOverall_Round-1_Heat-All.htm").empty());
    EXPECT_FALSE(Page("_Stats00012_LapsOverall_Round-1_Heat-All.htm").empty());
    EXPECT_EQ(Index(), strIndex);
    // The opener's no-index flag: pages uploaded, no entries.
    g_pSettings->AutoPublish.Set(true);
    // The no-index flag still queues the pages but neither changes nor queues the index. The bed's
    // prompt count of 0 shows no message box was raised.
    dlg->m_bNoIndex = true;
    CStatisticsWebPages().AutoToWeb(*dlg);
    EXPECT_EQ(m_queue.names,
              (std::vector<std::string>{"club/Statistics/2026/Stats00012_TimeOverall_Round-1_Heat-All.htm",
                                        "club/Statistics/2026/Stats00012_LapsOverall_Round-1_Heat-All.htm"}));
    EXPECT_EQ(Index(), strIndex);
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
}

TEST_F(StatisticsWebPages, BatchHoldsTheUploadQueueUntilItEndsAndReleasesItOnAFailure)
{
    AddField();
    g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
    g_pSettings->FTPUserid.Set(std::string("user"));
    g_pSettings->FTPPassword.Set(std::string("secret"));
    // Atomic because the upload worker thread creates the fake transfer while the test thread
    // reads it.
    std::atomic<CFakeTransfer*> pFake{nullptr};
    m_transferFactory.emplace([&](bool) -> IFileTransfer* {
        auto* p = new CFakeTransfer("/home/site");
        pFake = p;
        return p;
    });
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    bool bSentWhileHeld = false;
    // The first unit goes to the real processor and the callback then waits 700 ms, longer than
    // the worker's 500 ms look at its flag. A worker ignoring the hold would have made calls on
    // the fake by then.
    m_queue.fnForward = [&](_ftpWorkUnit unit) {
        const bool bFirst = m_queue.names.size() == 1;
        pQueue->AddWorkUnit(std::move(unit));
        if (!bFirst) return;
        // The worker has a unit but must leave it while the batch runs.
        std::this_thread::sleep_for(milliseconds(700));
        bSentWhileHeld = pFake.load() != nullptr && !pFake.load()->Calls().empty();
    };
    auto dlg = Open(1, 2);
    CStatisticsWebPages().AutoToWeb(*dlg);
    const auto released = steady_clock::now();
    EXPECT_FALSE(bSentWhileHeld);
    // Duration style 0 gives four pages plus the index.
    ASSERT_EQ(m_queue.names.size(), 5u);
    // The remote paths are the fake's home folder followed by the queued remote path.
    ASSERT_TRUE(WaitUntil([&] { return pFake.load() && pFake.load()->HasFile("/home/site/club/BrexovantResultLink.htm"); }));
    // The worker looks at the queue's flag every 500 ms.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - released).count(), 3000);
    EXPECT_TRUE(pFake.load()->HasFile("/home/site/club/Statistics/2026/Stats00012_Position_Round-1_Heat-All.htm"));

    // A page step that throws still releases the queue and restores the view.
    m_queue.fnForward = nullptr;
    m_queue.names.clear();
    // The second unit throws inside the batch, after the queue was held and the view changed.
    m_queue.nThrowAt = 2;
    EXPECT_THROW(CStatisticsWebPages().AutoToWeb(*dlg), std::runtime_error);
    // The failing unit was still added while held; afterwards the flag is set again and the user's
    // view is back.
    EXPECT_EQ(m_queue.readyWhenAdded.back(), false);
    EXPECT_TRUE(pQueue->bReady.load());
    EXPECT_EQ(dlg->GetSource(), 1);
    EXPECT_EQ(dlg->GetDirection(), 2);
}

TEST_F(StatisticsWebPages, ManualPageAfterTheLogonPrompt)
{
    AddField();
    g_pSettings->FTPServer.Set(std::string("old.example.com"));
    g_pSettings->FTPUserid.Set(std::string("old"));
    g_pSettings->FTPPassword.Set(std::string("oldpass"));
    // SFTP on is shown to the prompt as 1.
    g_pSettings->SFTP.Set(true);
    auto dlg = Open(0, 0);
    const std::string strName = "Stats00012_TimeOverall_Round-1_Heat-All.htm";
    const std::string strIndex = Index();
    // Cancel: nothing published, no setting changed.
    const std::string strIni = ReadBytes(g_pSettings->GetIniFile());
    // The scripted prompt has no edit yet, so this call is cancelled.
    CStatisticsWebPages().ManualSaveToWeb(*dlg);
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    const structFTPPromptData& shown = m_prompt.shown[0];
    EXPECT_EQ(shown.sftp, 1);
    EXPECT_EQ(shown.server, "old.example.com");
    EXPECT_EQ(shown.userId, "old");
    EXPECT_EQ(shown.password, "oldpass");
    EXPECT_EQ(shown.homePath, "club/");
    // The offered folder is the home path followed by Statistics and the calendar year, and the
    // offered file name and index line are the automatic ones.
    EXPECT_EQ(shown.subPath, "club/Statistics/2026/");
    EXPECT_EQ(shown.fileName, strName);
    EXPECT_EQ(shown.autoIndex, CStatisticsWebPages::GenerateIndexName(*dlg));
    EXPECT_TRUE(shown.bShowAutoIndex);
    EXPECT_TRUE(Page(strName).empty());
    EXPECT_EQ(ReadBytes(g_pSettings->GetIniFile()), strIni);
    EXPECT_TRUE(m_queue.names.empty());

    // A typed name with folders is refused with a box: nothing written or stored.
    for (const char* pszName : {"../Brexovant.ini", "sub/Page.htm", ""}) {
        SCOPED_TRACE(pszName);
        m_prompt.edit = [pszName](structFTPPromptData& data) {
            data.server = "evil.example.com";
            data.fileName = pszName;
        };
        m_bed.m_prompt.Clear();
        CStatisticsWebPages().ManualSaveToWeb(*dlg);
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find("plain file name"), std::string::npos);
        EXPECT_EQ(ReadBytes(g_pSettings->GetIniFile()), strIni);
        EXPECT_EQ(Index(), strIndex);
        EXPECT_TRUE(m_queue.names.empty());
    }
    m_bed.m_prompt.Clear();
    EXPECT_FALSE(fs::exists(Data("WebMirror/Statistics/2026/sub")));
    EXPECT_FALSE(fs::exists(Data("WebMirror/Statistics/Brexovant.ini")));

    // OK with new logon data, file name, folder and index line; automatic
    // publishing off: asked for by hand, the page and the index both go out,
    // and the entry links the page where it went.
    g_pSettings->AutoPublish.Set(false);
    // OK with new logon data, home, folder, name and an index line containing markup.
    m_prompt.edit = [](structFTPPromptData& data) {
        data.server = "new.example.com";
        data.userId = "new";
        data.password = "newpass";
        data.homePath = "site/";
        data.subPath = "site/extra/";
        data.fileName = "Mine.htm";
        data.autoIndex = "<b>Dora</b> & \"Co\"";
    };
    CStatisticsWebPages().ManualSaveToWeb(*dlg);
    // The busy indicator started during the upload is balanced by the time the call returns.
    EXPECT_EQ(m_prompt.nBusyDepth, 0);
    EXPECT_EQ(g_pSettings->FTPServer.Get(), "new.example.com");
    EXPECT_EQ(g_pSettings->FTPUserid.Get(), "new");
    EXPECT_EQ(g_pSettings->FTPPassword.Get(), "newpass");
    EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "site/");
    // The new password is applied to the settings but is not written in plain form to the settings
    // file.
    EXPECT_EQ(ReadBytes(g_pSettings->GetIniFile()).find("newpass"), std::string::npos);
    // The page always goes to the statistics folder of the year; the
    // heading shows the index line escaped once.
    const std::string strPage = Page("Mine.htm");
    // The sub folder typed in the prompt is ignored for the page itself, which lands in the year's
    // statistics folder.
    EXPECT_NE(strPage.find("<center><b><p>&lt;b&gt;Dora&lt;/b&gt; &amp; &quot;Co&quot;</p></b></center>"),
              std::string::npos)
        << strPage.substr(0, 600);
    EXPECT_EQ(m_queue.names,
              (std::vector<std::string>{"site/Statistics/2026/Mine.htm", "site/BrexovantResultLink.htm"}));
    // The index link escaped once by the publisher, below the home folder.
    const std::string strNewIndex = Index();
    EXPECT_NE(strNewIndex.find("<a href=\"Statistics/2026/Mine.htm\" class=\"stats\">&lt;b&gt;Dora&lt;/b&gt; &amp; "
                               "&quot;Co&quot;</a>"),
              std::string::npos)
        << strNewIndex;
    // No double-escaped entity appears anywhere in the index.
    EXPECT_EQ(strNewIndex.find("&amp;lt;"), std::string::npos);

    // An empty index line adds no entry; with automatic publishing on the page is queued.
    m_queue.names.clear();
    g_pSettings->AutoPublish.Set(true);
    m_prompt.edit = [](structFTPPromptData& data) {
        data.fileName = "Second.htm";
        data.autoIndex.clear();
    };
    CStatisticsWebPages().ManualSaveToWeb(*dlg);
    EXPECT_FALSE(Page("Second.htm").empty());
    EXPECT_EQ(Index(), strNewIndex);
    // With the index line empty only the page is queued; the index stays as it was.
    EXPECT_EQ(m_queue.names, (std::vector<std::string>{"site/Statistics/2026/Second.htm"}));
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
}

TEST_F(StatisticsWebPages, PageWithItsGraphInAHeadlessBrowser)
{
    CWebDriverClient browser;
    std::string strWhyNot;
    // Skipped when no WebDriver browser can be started, with the reason reported.
    if (!browser.Start(strWhyNot)) SKIP_WITHOUT_TOOL() << strWhyNot;
    AddField();
    auto dlg = Open(3, 0);
    const std::string strPath = Data("Graph.htm");
    // The page is written with its real index line and trailer so the browser loads exactly what
    // would be published.
    WriteBytes(strPath, CStatisticsWebPages::GridToHTML(*dlg, "Graph.htm", CStatisticsWebPages::GenerateIndexName(*dlg),
                                                        CStatisticsWebPages::GenerateTrailerText(*dlg)));
    ASSERT_TRUE(browser.Open("file://" + strPath));
    // The table shows the names as they are.
    EXPECT_EQ(browser.Execute("var n = []; document.querySelectorAll('td').forEach(function (td) {"
                              " n.push(td.innerText); }); return n.indexOf('<b>Dora</b> & \"Co\"') >= 0 &&"
                              " n.indexOf('Zo\\u00eb') >= 0 && n.indexOf('Anna\\nBen') >= 0;"),
              "true");
    // The script ran to its end on loading: every driver's line is drawn in
    // its colour through his placements after the first two stints.
    const int nRows = dlg->GetGrid().GetRowCount();
    ASSERT_EQ(nRows, 4);
    // RGBA values read at a line point; the 10-pixel line width makes the sampled pixel fully the
    // line's colour. Row 0 is the header and has no line.
    const char* colours[4] = {"", "[255,0,0,255]", "[0,0,0,255]", "[0,0,255,255]"};  // red, black, blue
    for (int r = 1; r < nRows; ++r)
        for (int k = 0; k < 2; ++k) {
            // Same placement formula as the golden graph: y = 30p + 20 at x = 100k + 60.
            const int y = CStatisticsWebPages::Placement(dlg->GetGrid().Cell(r, 3 + k).strText) * 30 + 20;
            ASSERT_GT(y, 20);
            EXPECT_EQ(browser.Execute(CUtil::FormatC("var d = document.getElementById('myCanvas').getContext('2d')"
                                                     ".getImageData(%d, %d, 1, 1).data; return [d[0], d[1], d[2], d[3]];",
                                                     k * 100 + 60, y)),
                      colours[r])
                << "row " << r << " stint " << k;
        }
    // Run again with the labels recorded: no error, and the labels as written.
    EXPECT_EQ(browser.Execute("var labels = []; var p = CanvasRenderingContext2D.prototype; var f = p.fillText;"
                              " p.fillText = function (t, x, y) { labels.push(t); return f.call(this, t, x, y); };"
                              " (0, eval)(document.getElementsByTagName('script')[0].text); p.fillText = f;"
                              " return labels.indexOf('Zo\\u00eb') >= 0 && labels.indexOf('<b>Dora</b> & \"Co\"') >= 0"
                              " && labels.indexOf('Anna/Ben') >= 0;"),
              "true");
    // The screenshot is kept with the test artifacts for visual checks of the graph.
    EXPECT_TRUE(browser.SaveScreenshot(std::string(BREXOVANT_TEST_ARTIFACTS) + "/StatisticsGraph.png"));
}

}  // namespace StatisticsWebPagesTests
