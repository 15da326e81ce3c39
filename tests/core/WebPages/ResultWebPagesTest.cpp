// The result dialog's published forms over a real engine, data folder and
// publisher (the upload queue recorded): golden result pages byte for byte,
// file names and index lines, the index rules of the unattended and the
// manual run, the track-record page with its missing-template fault,
// diplomas shown through a stand-in browser, and the escaping of outside text.
#include "Dialogs/Logic/WebPages/ResultPageServices.h"
#include "Dialogs/Logic/WebPages/ResultWebPages.h"

#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "EngineTestBed.h"
#include "FTPPromptFakes.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"
#include "Transfer/UploadQueue.h"
#include "UploadQueueFakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ResultWebPagesTests {

namespace {
namespace fs = std::filesystem;

// Looks the number up in the dictionary of whichever app context is installed at the moment of the
// call, so a scoped context swap changes what it returns.
std::string Text(int n) { return AppContext().GetText(n); }

// Counts matches of strPart, overlaps included, because each search resumes one byte after the
// last hit: "aaa" holds "aa" twice, at 0 and 1. Tests use it for link counts and for counting
// lines by "\n".
size_t Count(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) ++n;
    return n;
}

// A format with rounds, counting per round or per heat.
class CPageFormat : public CRaceManagerBase
{
public:
    // Every format the factory hook builds answers from the two shared statics below, so a test
    // sets them before the engine creates its format.
    int GetNumberOfRounds() override { return nRounds; }
    bool HasResultsPerRound() override { return bPerRound; }
    // Round columns appear only with more than one round: nRounds 1 gives none, 3 gives them.
    bool ShowsRoundColumns() override { return nRounds > 1; }
    bool PublishesResults() override { return true; }
    // Static, so the value outlives each test; the fixture constructor puts both back to 1 and
    // true before any format is made.
    static inline int nRounds = 1;
    static inline bool bPerRound = true;
};

// Track-record store with fixed answers per lane, so record pages and record diplomas can be
// compared to exact text.
class CFixedRecords : public ITrackRecordStore
{
public:
    // Nothing to load: every answer is computed from the lane and place.
    void Load() override {}
    // The time is 5 plus the lane: lane 0 gives "5.125", lane 1 gives "6.125".
    std::string GetTimeText(int nLane, int) override { return CUtil::FormatC("%d.125", 5 + nLane); }
    // Lane 0's name carries a slash, which the pages turn into a line break; the other lanes carry
    // markup and a two-byte UTF-8 letter to test escaping.
    std::string GetName(int nLane, int) override { return nLane == 0 ? "Anna/Ben" : "<i>Zo\xc3\xab</i>"; }
    std::string GetDate(int nLane, int nPlace) override
    {
        // Only place 0 has a date, built from the lane plus one: lane 0 gives "01.05.25", lane 1
        // gives "02.05.25".
        return nPlace == 0 ? CUtil::FormatC("0%d.05.25", nLane + 1) : std::string();
    }
};

// Fixture over a real engine and data folder, with the record store, formats, upload queue, FTP
// prompt and random source swapped for recording or scripted ones. Members are built in
// declaration order and torn down in reverse, so the services are installed before the engine and
// the logic exist.
class ResultWebPagesTest : public testing::Test
{
protected:
    // TZ is pinned to UTC before anything formats the start time, so the index lines read the same
    // time on every machine; the old value is kept to be put back.
    ResultWebPagesTest()
    {
        const char* pszTz = std::getenv("TZ");
        if (pszTz) m_strOldTz = pszTz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        // Resets the shared format statics, which an earlier test may have changed.
        CPageFormat::nRounds = 1;
        CPageFormat::bPerRound = true;
        // The engine must exist before the race type, round and start time are set on it, and
        // before the fixed calendar is emplaced.
        m_bed.MakeEngine().SetRaceType(eRaceTypeFreePractice);
        // The fixed day supplies the year folder "Statistics/2026" and the "03/05/26" that
        // templates show for [DATE].
        m_calendar.emplace(2026, 5, 3);
        // The publisher's run state is cleared here and again in the destructor, so nothing one
        // test leaves reaches the next.
        CPublish::ResetRunState();
        CPublish::CopyShippedFiles(AppContext().GetProgramPath());
        CPublish::FactoryToMultimedia();
        // Two lanes give the track-record page its two rows and put the row colours into groups of
        // two.
        g_pSettings->NumberOfLanes.Set(2);
        // Race number 12 appears as "00012" in every page name.
        g_pSettings->RaceNumber.Set(12);
        g_pSettings->Event.Set("Club night");
        g_pSettings->RaceClass.Set("Open");
        g_pSettings->RacewayName.Set("Home track");
        g_pSettings->AutoPublish.Set(true);
        // Every queued path starts with this home path, and a later test expects the prompt not to
        // change it.
        g_pSettings->FTPHomePath.Set("site/");
        // No browser by default; CBrowserStandIn sets one where a test needs to see which files
        // were shown.
        g_pSettings->Browser.Set("");
        // Round 1 on both the engine and the settings yields the "_R1" suffix and an index line
        // with no round part.
        m_bed.m_pEngine->SetRound(1);
        g_pSettings->Round.Set(1);
        m_bed.m_pEngine->m_nStartTime = 1747254667;  // 2025-05-14 20:31:07 UTC
    }
    // Reverses the constructor: state cleared and engine destroyed first, then TZ restored, or
    // unset when it had no value before, and re-read through tzset.
    ~ResultWebPagesTest() override
    {
        CPublish::ResetRunState();
        m_bed.DestroyEngine();
        if (m_strOldTz) ::setenv("TZ", m_strOldTz->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // Path inside the test bed's data folder.
    std::string Data(const std::string& strPath) { return m_bed.m_data.Path() + strPath; }
    // Creates the parent folders first, because templates go into MultiMedia, which may not exist
    // yet.
    void Put(const std::string& strPath, const std::string& strText)
    {
        fs::create_directories(fs::path(Data(strPath)).parent_path());
        WriteBytes(Data(strPath), strText);
    }
    // Pages land under the mirror's year folder; the year comes from the fixed calendar.
    std::string Page(const std::string& strName) { return ReadBytes(Data("WebMirror/Statistics/2026/" + strName)); }
    // The index page in the mirror's root, which both the automatic and the manual runs extend.
    std::string Index() { return ReadBytes(Data("WebMirror/BrexovantResultLink.htm")); }
    // The result layout without optional columns: position, driver, comment,
    // one round, best time, best lane, heat; the list's widths fixed.
    void BuildResultPage(const std::vector<std::vector<std::string>>& rows)
    {
        // The layout must be set up before any column is added, since the logical column ids are
        // read against it.
        m_logic.GetColManager().Setup(eReportResultPage, 0);
        const int logical[] = {eResultPos, eResultDriver, eResultComment, eResultRaceResult,
                               eResultBestTime, eResultBestLane, eResultHeat};
        const char* headings[] = {"Pos", "Driver", "Comment", "Round 1", "Best", "Lane", "Heat"};
        for (int c = 0; c < 7; ++c) m_logic.AddColumn(logical[c], headings[c], 0, 0);
        // Rows shorter than seven cells leave the remaining columns without an item.
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 7 && c < static_cast<int>(rows[r].size()); ++c)
                m_logic.AddItem(static_cast<int>(r), logical[c], rows[r][c]);
        m_logic.FillList(m_list);
        // Widths of 40, 50 and so on up to 100; HeadCell and Row expect exactly these numbers.
        for (int c = 0; c < m_list.GetColumnCount(); ++c) m_list.SetColumnWidth(c, 40 + 10 * c);
    }
    // Builds a new page object over the shared logic and list on each call, so each call sees the
    // current settings.
    CResultWebPage Web() { return CResultWebPage(m_logic, m_list); }

    // Installed only where the dialog's number prompt is exercised.
    CResultPageServices m_services;

    // Empty means TZ was unset before the test.
    std::optional<std::string> m_strOldTz;
    CFixedRecords m_records;
    // Installs m_records for the fixture's whole life; it is declared after m_records, so it is
    // torn down first.
    CScopedService<CTrackRecordStoreSeam> m_trackRecordStoreInstalled{&m_records};
    // Every format the factory asks for becomes a CPageFormat, whatever number it is given.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) -> CRaceManagerBase* { return new CPageFormat(); }};
    // A fixed day, installed once the engine exists; it outlives the engine.
    std::optional<CFixedCalendar> m_calendar;
    // Declared after the calendar, so the engine is destroyed before the calendar goes.
    CEngineTestBed m_bed{false};
    // Queued uploads are only recorded, so a test reads the queued names instead of sending
    // anything.
    CRecordingUploadQueue m_queue;
    CScopedService<CUploadQueueSeam> m_uploadQueueInstalled{&m_queue};
    // Records each FTP prompt it is shown and applies the test's edit to it; the tests expect
    // nothing to be published when no edit is set.
    CScriptedFTPPrompt m_prompt;
    CScopedService<CFTPPromptRunnerSeam> m_fTPPromptRunnerInstalled{&m_prompt};
    // Scripted draws; the tests count the draws and seeds, and the filled pages show 7 for
    // [RANDOM].
    CScriptedRandomSource m_random{{6}};
    CScopedService<CRandomSourceSeam> m_randomSourceInstalled{&m_random};
    // Shared by most tests; tests that need another layout build their own logic and list.
    CResultDlgLogic m_logic;
    CReportList m_list;
};

// Four rows; the second has "-" as its driver, which the page leaves out.
const std::vector<std::vector<std::string>> kRows = {
    {"  1", "Anna/Ben", "fast", "20.5", "4.1", "1", "1"},
    {"  2", "-", "", "", "", "", ""},
    {"  3", "Cid", "", "12", "", "", "2"},
    {"  4", "Dee", "", "9", "", "", "2"},
};

// One heading cell as the result page writes it, with CRLF line ends.
std::string HeadCell(int nWidth, const std::string& strText)
{
    return "<td width=\"" + std::to_string(nWidth) + "\"> <div align=\"center\"> <font face=\"Verdana\" color=\"#ffffff\">" +
           strText + "</font></div></td>\r\n";
}
// One body cell, with the same layout as HeadCell but larger black text.
std::string RowCell(int nWidth, const std::string& strText)
{
    return "<td width=\"" + std::to_string(nWidth) +
           "\"> <div align=\"center\"> <font face=\"Verdana\" size=\"5\" color=\"#000000\">" + strText +
           "</font></div></td>\r\n";
}
// A whole row; cell c gets width 40 + 10c, matching BuildResultPage.
std::string Row(const char* pszColour, const std::vector<std::string>& cells)
{
    std::string s = std::string("<tr bgColor=\"") + pszColour + "\">\r\n";
    for (size_t c = 0; c < cells.size(); ++c) s += RowCell(40 + 10 * static_cast<int>(c), cells[c]);
    return s + "</tr>\r\n";
}

// The page sits two folders down, under Statistics/<year>/, so the link and the arrow image go up
// two levels to the index.
const std::string kBackLink =
    "<div align=\"center\">\n<a href=\"../../BrexovantResultLink.htm\">\n<img src=\"../../BackArrow.png\" border=\"0\" "
    "alt=\"Return to Results\">\n</a>\n</div>\n";
}  // namespace

// Compares the whole page byte for byte, first with no MultiMedia snippets and then with all
// three.
TEST_F(ResultWebPagesTest, GoldenPagesWithAndWithoutTheSnippets)
{
    // Built before the expected text, because the page reads its widths from the list.
    BuildResultPage(kRows);
    std::string strHeadings;
    const char* headings[] = {"Pos", "Driver", "Comment", "Round 1", "Best", "Lane", "Heat"};
    for (int c = 0; c < 7; ++c) strHeadings += HeadCell(40 + 10 * c, headings[c]);
    // The "-" row is left out, but keeps its place in the row colours: rows
    // 2 and 3 form the second lane group of two lanes.
    const std::string strRows = Row("#999999", {"  1", "Anna<br />Ben", "fast", "20.5", "4.1", "1", "1"}) +
                                Row("#9999AA", {"  3", "Cid", "", "12", "", "", "2"}) +
                                Row("#777788", {"  4", "Dee", "", "9", "", "", "2"});
    // The table text is the same in both pages; only the parts around it change.
    const std::string strTable = "</center>\r\n<tr bgColor=\"#666666\">\r\n" + strHeadings + "</tr>\r\n" + strRows +
                                 "</tbody>\r\n</table>\r\n";

    // Without snippets: an empty heading has no bold line, the empty footer
    // is still followed by its break, and the back link ends the page.
    EXPECT_EQ(Web().GridToHTML("Result00012_R1.htm", "", ""),
              "<html>\r\n<head>\r\n</head>\r\n<body bgColor=\"#cccccc\">\r\n"
              "\r\n<table align=\"center\">\r\n<tbody>\r\n<center><img src=\"../../YourLogo.png\" border=\"0\">\r\n<p>\r\n"
              "\r\n</p>\r\n" +
                  strTable + "</br>\r\n" + kBackLink + "\r\n</body>\r\n</html>\r\n");

    // With the three snippets (the file name put into the button, a letter
    // beyond ASCII as a reference) and a heading and footer.
    Put("MultiMedia/facebookScript.txt", "<script>fb()</script>");
    // Both [FILENAMEONLY] markers must become the page's file name.
    Put("MultiMedia/facebookButtonResults.txt", "<a href=\"x?u=[FILENAMEONLY]\">[FILENAMEONLY]</a>");
    // "é" is stored as UTF-8, and the page must carry it as &#233;.
    Put("MultiMedia/facebookEpilog.txt", "<p>bye \xc3\xa9</p>");
    // The heading is set in bold, and the footer comes before the break, followed by the epilog,
    // which takes the place of the back link.
    EXPECT_EQ(Web().GridToHTML("Result00012_R1.htm", "Heading", "Foot"),
              "<html>\r\n<head>\r\n</head>\r\n<body bgColor=\"#cccccc\">\r\n<script>fb()</script>"
              "\r\n<table align=\"center\">\r\n<tbody>\r\n<center><img src=\"../../YourLogo.png\" border=\"0\">\r\n<p>\r\n"
              "<a href=\"x?u=Result00012_R1.htm\">Result00012_R1.htm</a>\r\n</p>\r\n"
              "<b><p>Heading</p></b><br />\r\n" +
                  strTable + "Foot</br>\r\n<p>bye &#233;</p>\r\n</body>\r\n</html>\r\n");
}

// Checks the name of the page file and the start of its index line for each report kind, race
// type, round and publish setting.
TEST_F(ResultWebPagesTest, FileNamesAndIndexLines)
{
    // Taken while the race type is still free practice; the title cases below append it.
    const std::string strRaceType = m_bed.m_pEngine->GetRaceTypeAndDurationXlateText();
    struct structCase
    {
        int nReport, nRaceType, nRound;
        bool bAuto;
        const char *pszFile, *pszIndexStart, *pszClass;
    } cases[] = {
        {eReportResultPage, eRaceTypeFreePractice, 1, true, "Result00012_R1.htm",
         "Result: 14/05/25 20:31:07 - Club night - Open - ", "result"},
        {eReportResultPage, eRaceTypeFreePractice, 1, false, "_Result00012_R1.htm",
         "Result: 14/05/25 20:31:07 - Club night - Open - ", "result"},
        {eReportTrackRecords, eRaceTypeFreePractice, 1, true, "Track_Record00012_R1.htm",
         "Track_Record: 14/05/25 20:31:07 - Club night - Open - ", "result"},
        {eReportResultPage, eRaceTypeFreePractice, 2, true, "Result00012_R2.htm",
         "Result: 14/05/25 20:31:07 - Club night - Round 2 - Open - ", "result"},
        {eReportResultPage, eRaceTypeQualifying, 1, false, "_Qualify00012_R1.htm",
         "Qualify: 14/05/25 20:31:07 - Club night - Open - ", "qualify"},
        {eReportResultPage, 15, 1, true, "Qualify00012_R1.htm", "Qualify: 14/05/25 20:31:07 - Club night - Open - ",
         "qualify"},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszFile);
        m_bed.m_pEngine->SetRaceType(c.nRaceType);
        m_bed.m_pEngine->SetRound(c.nRound);
        g_pSettings->Round.Set(c.nRound);
        g_pSettings->AutoPublish.Set(c.bAuto);
        // A new logic for each case, so one case's column setup cannot carry into the next.
        CResultDlgLogic logic;
        logic.GetColManager().Setup(c.nReport, 0);
        CResultWebPage page(logic, m_list);
        EXPECT_EQ(page.GenerateFileName(), c.pszFile);
        // The race-type text is read again here, because each case changes the race type.
        EXPECT_EQ(page.GenerateIndexName(),
                  c.pszIndexStart + m_bed.m_pEngine->GetRaceTypeAndDurationXlateText());
        // Static: the class follows the engine's current race type, not the page object.
        EXPECT_EQ(CResultWebPage::IndexClass(), c.pszClass);
    }
    // Ties the "Track_Record" prefix to this dictionary text, with its space.
    EXPECT_EQ(Text(24), "Track Record");
    EXPECT_FALSE(strRaceType.empty());

    // Empty parts leave no empty place between two separators; the date is
    // the one the windows show (day/month/year, as a track record's).
    m_bed.m_pEngine->SetRaceType(eRaceTypeFreePractice);
    // Puts back the round and race type that the last table case changed.
    m_bed.m_pEngine->SetRound(1);
    g_pSettings->Round.Set(1);
    const struct
    {
        const char *pszEvent, *pszClass, *pszLine;
    } titles[] = {{"", "Open", "Result: 14/05/25 20:31:07 - Open - "},
                  {"Club night", "", "Result: 14/05/25 20:31:07 - Club night - "},
                  {"", "", "Result: 14/05/25 20:31:07 - "}};
    // Setting an empty event or class must drop its part together with one separator.
    for (const auto& t : titles) {
        g_pSettings->Event.Set(std::string(t.pszEvent));
        g_pSettings->RaceClass.Set(std::string(t.pszClass));
        CResultDlgLogic logic;
        logic.GetColManager().Setup(eReportResultPage, 0);
        const std::string strLine = CResultWebPage(logic, m_list).GenerateIndexName();
        EXPECT_EQ(strLine, t.pszLine + strRaceType);
        // Guards against a doubled separator with an empty part between, in both spacings.
        EXPECT_EQ(strLine.find(" -  - "), std::string::npos);
        EXPECT_EQ(strLine.find(" - - "), std::string::npos);
    }
}

namespace {
// Dictionary texts of a translation that names folders.
class CFolderTextContext : public CTestAppContext
{
public:
    using CTestAppContext::CTestAppContext;
    // Answers dictionary texts 24 and 238 with text that climbs out of the folder; every other
    // number goes to the base context.
    std::string GetText(int nNumber) override
    {
        if (nNumber == 24) return "../Track Record";
        if (nNumber == 238) return "../../Diploma";
        return CTestAppContext::GetText(nNumber);
    }
};
}  // namespace

// Dictionary text must not steer a file out of its folder: the slash and the space in "../Track
// Record" both become underscores in the file name, while the index line keeps the text.
TEST_F(ResultWebPagesTest, DictionaryTextsInFileNamesStayInTheirFolder)
{
    CFolderTextContext context(m_bed.m_data.Path());
    {
        // The folder-naming context is installed only inside this block; the diploma is read after
        // the usual context is back.
        CScopedService<CAppContextSeam> appContextInstalled(&context);
        m_logic.BuildLapRecordDataPage();
        m_logic.FillList(m_list);
        EXPECT_EQ(Web().GenerateFileName(), ".._Track_Record00012_R1.htm");
        EXPECT_EQ(Web().GenerateIndexName().rfind("../Track_Record: ", 0), 0u);
        // The diploma template is looked for by its plain name in the template folder.
        Put("MultiMedia/Diploma1.htm", "[NAME]");
        CResultDlgLogic logic;
        CReportList list;
        // In the Q1-Q2-Q3 layout the driver is logical column 1, so "Ann" fills [NAME].
        logic.GetColManager().Setup(eReportResultPageQ1Q2Q3, 0);
        for (int l = 0; l < 7; ++l) logic.AddColumn(l, "H", 0, 0);
        logic.AddItem(0, 0, "  1");
        logic.AddItem(0, 1, "Ann");
        logic.FillList(list);
        CResultWebPage(logic, list).MakeDiploma(1);
    }
    EXPECT_EQ(ReadBytes(CResultWebPage::DiplomaFile()), "Ann");
}

// In the unattended run no prompt may show; AutoPublish picks the name and whether anything is
// queued, and the no-index flag decides on the index line and its upload.
TEST_F(ResultWebPagesTest, TheUnattendedRunFollowsAutoPublishAndTheNoIndexFlag)
{
    BuildResultPage(kRows);
    m_logic.m_bAutomaticRun = true;
    const std::string strYear = "site/Statistics/2026/";
    struct structCase
    {
        bool bAutoPublish, bNoIndex;
        const char* pszFile;
        std::vector<std::string> queued;
        size_t nIndexLinks;
    } cases[] = {
        {true, false, "Result00012_R1.htm", {strYear + "Result00012_R1.htm", "site/BrexovantResultLink.htm"}, 1},
        {true, true, "Result00012_R1.htm", {strYear + "Result00012_R1.htm"}, 0},
        // Off: the page goes into the mirror only, and no index line.
        {false, false, "_Result00012_R1.htm", {}, 0},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszFile + std::to_string(c.bNoIndex));
        // The mirror and the queue are emptied in each case, so counts and queued names belong to
        // that case alone.
        fs::remove_all(Data("WebMirror"));
        m_queue.units.clear();
        g_pSettings->AutoPublish.Set(c.bAutoPublish);
        m_logic.m_bNoIndex = c.bNoIndex;
        CResultPageServices().PublishWebPage(m_logic, m_list);
        EXPECT_TRUE(m_prompt.shown.empty());
        // The page carries the index line as its heading.
        const std::string strPage = Page(c.pszFile);
        EXPECT_NE(strPage.find("<b><p>Result: 14/05/25 20:31:07 - Club night - Open - "), std::string::npos);
        EXPECT_EQ(m_queue.Names(), c.queued);
        // The index is re-read in each case; with AutoPublish off the underscored page gets no
        // link.
        EXPECT_EQ(Count(Index(), "Statistics/2026/Result00012_R1.htm\" class=\"result\""), c.nIndexLinks);
    }
}

// Cancel, two accepted prompts, an emptied index line, then refused names, all over one shared
// prompt and queue.
TEST_F(ResultWebPagesTest, TheManualRunStoresTheLogonAndAddsTheIndexLineItWasGiven)
{
    BuildResultPage(kRows);
    g_pSettings->AutoPublish.Set(false);
    // Old logon values that the prompt must show, and that cancel must keep.
    g_pSettings->FTPServer.Set("old.example");
    g_pSettings->FTPUserid.Set("old");
    g_pSettings->FTPPassword.Set("secret");

    // Cancel: nothing published, no setting changed.
    CResultPageServices().PublishWebPage(m_logic, m_list);
    // No edit is set, so this prompt stands for a cancel; it is shown once, filled from the
    // settings and the page.
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    const structFTPPromptData& shown = m_prompt.shown[0];
    EXPECT_EQ(shown.fileName, "_Result00012_R1.htm");
    EXPECT_EQ(shown.subPath, "site/Statistics/2026/");
    EXPECT_EQ(shown.server, "old.example");
    EXPECT_EQ(shown.password, "secret");
    // The prompt offers the page's own index line for the user to change.
    EXPECT_EQ(shown.autoIndex.rfind("Result: 14/05/25 20:31:07 - Club night - Open - ", 0), 0u);
    EXPECT_FALSE(fs::exists(Data("WebMirror/Statistics/2026/_Result00012_R1.htm")));
    EXPECT_TRUE(m_queue.units.empty());
    // Cancel leaves the busy count at 0; each accepted publish raises it, to 2 after the two OK
    // runs below.
    EXPECT_EQ(m_prompt.nBusy, 0);

    // OK, with automatic publishing off and on: asked for by hand, the page
    // and the index that links it both go out, and the prompt's index line
    // is added.
    for (bool bAutoPublish : {false, true}) {
        SCOPED_TRACE(bAutoPublish);
        g_pSettings->AutoPublish.Set(bAutoPublish);
        m_queue.units.clear();
        // With AutoPublish off the typed name replaces the offered underscored one; with it on,
        // the offered name is kept.
        const std::string strFile = bAutoPublish ? "Result00012_R1.htm" : "Mine.htm";
        // Changes the logon, the index line and the home path; the home path must not reach the
        // settings.
        m_prompt.edit = [bAutoPublish](structFTPPromptData& d) {
            d.server = "new.example";
            d.userId = "me";
            d.password = "pw2";
            if (!bAutoPublish) d.fileName = "Mine.htm";
            // An ampersand, which must be escaped exactly once in the page and in the index.
            d.autoIndex = "My race & more";
            d.homePath = "ignored/";
        };
        CResultPageServices().PublishWebPage(m_logic, m_list);
        // What the prompt offered before the edit, not what it returned.
        EXPECT_EQ(m_prompt.shown.back().fileName, bAutoPublish ? "Result00012_R1.htm" : "_Result00012_R1.htm");
        EXPECT_EQ(g_pSettings->FTPServer.Get(), "new.example");
        EXPECT_EQ(g_pSettings->FTPUserid.Get(), "me");
        EXPECT_EQ(g_pSettings->FTPPassword.Get(), "pw2");
        EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "site/");
        // The prompt's index line also becomes the page's heading.
        EXPECT_NE(Page(strFile).find("<b><p>My race &amp; more</p></b>"), std::string::npos);
        EXPECT_EQ(m_queue.Names(),
                  (std::vector<std::string>{"site/Statistics/2026/" + strFile, "site/BrexovantResultLink.htm"}));
        // Escaped once, by the publisher.
        EXPECT_EQ(Count(Index(), "Statistics/2026/" + strFile + "\" class=\"result\">My race &amp; more</a>"), 1u);
    }
    // Switched off again, so the next runs go through the prompt's own file name.
    g_pSettings->AutoPublish.Set(false);
    EXPECT_EQ(m_prompt.nBusy, 2);

    // An emptied index line adds none.
    m_prompt.edit = [](structFTPPromptData& d) {
        // The page is still written under the typed name, but an empty index line must add no
        // link.
        d.fileName = "Other.htm";
        d.autoIndex.clear();
    };
    CResultPageServices().PublishWebPage(m_logic, m_list);
    EXPECT_TRUE(fs::exists(Data("WebMirror/Statistics/2026/Other.htm")));
    EXPECT_EQ(Count(Index(), "Other.htm"), 0u);

    // A typed name with folders is refused with a box: nothing written or stored.
    const std::string strIndex = Index();
    // A climb out of the folder, a subfolder and an empty name are all refused the same way.
    for (const char* pszName : {"../../Brexovant.ini", "sub/Page.htm", ""}) {
        SCOPED_TRACE(pszName);
        m_prompt.edit = [pszName](structFTPPromptData& d) {
            // The changed server must not be stored when the name is refused.
            d.server = "evil.example.com";
            d.fileName = pszName;
        };
        // Only the message box of this one attempt is counted.
        m_bed.m_prompt.Clear();
        CResultPageServices().PublishWebPage(m_logic, m_list);
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        // The refusal is checked by a fragment of its text, not by its full wording.
        EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find("plain file name"), std::string::npos);
        EXPECT_EQ(g_pSettings->FTPServer.Get(), "new.example");
        // A refused name changes neither the index nor the stored logon.
        EXPECT_EQ(Index(), strIndex);
    }
    m_bed.m_prompt.Clear();
    // Neither the subfolder nor a file outside the mirror's year folder may appear.
    EXPECT_FALSE(fs::exists(Data("WebMirror/Statistics/2026/sub")));
    EXPECT_FALSE(fs::exists(Data("WebMirror/Brexovant.ini")));
}

// Text from settings and rows, with markup, quotes and a non-ASCII letter, must reach the page and
// the index escaped, and never as tags.
TEST_F(ResultWebPagesTest, OutsideTextShowsAsTextInThePageAndTheIndex)
{
    // Escaped first, then the slash of the name column is a line break.
    const std::string strName = "<b>Dora</b> & \"Co\"";
    // In the name column escaping comes first and the slash then becomes a break, so the "/"
    // inside the escaped "</b>" turns into "&lt;<br />b&gt;"; the comment column shows the same
    // text with no break.
    BuildResultPage({{"  1", "Zo\xc3\xab/" + strName, strName, "1", "", "", "1"}});
    // The event's text reaches the heading and the index line through the index line.
    g_pSettings->Event.Set(strName);
    m_logic.m_bAutomaticRun = true;
    CResultPageServices().PublishWebPage(m_logic, m_list);
    const std::string strPage = Page("Result00012_R1.htm");
    const std::string strEscaped = "&lt;b&gt;Dora&lt;/b&gt; &amp; &quot;Co&quot;";
    EXPECT_NE(strPage.find(">Zo&#235;<br />&lt;b&gt;Dora&lt;<br />b&gt; &amp; &quot;Co&quot;</font>"), std::string::npos)
        << strPage;
    EXPECT_NE(strPage.find(">" + strEscaped + "</font>"), std::string::npos) << strPage;
    // The heading carries the index line, with the event escaped.
    EXPECT_NE(strPage.find("<b><p>Result: 14/05/25 20:31:07 - " + strEscaped + " - Open"), std::string::npos);
    EXPECT_EQ(strPage.find("<b>Dora"), std::string::npos);
    // Every byte of the page is ASCII.
    for (unsigned char ch : strPage) ASSERT_LT(ch, 0x80);
    // The index shows the same text, escaped once.
    const std::string strIndex = Index();
    EXPECT_NE(strIndex.find(">Result: 14/05/25 20:31:07 - " + strEscaped + " - Open"), std::string::npos) << strIndex;
    // The index text must not be escaped a second time.
    EXPECT_EQ(strIndex.find("&amp;amp;"), std::string::npos);
    EXPECT_EQ(strIndex.find("<b>Dora"), std::string::npos);
}

// Fills the record page from three MultiMedia templates, first without page values and then
// through the publisher, and finally with a foot template that cannot be read.
TEST_F(ResultWebPagesTest, TheTrackRecordPageAndItsMissingTemplates)
{
    m_logic.BuildLapRecordDataPage();
    m_logic.FillList(m_list);
    // One row per lane, with two lanes set up by the fixture.
    ASSERT_EQ(m_list.GetItemCount(), 2);
    // [RANDOM] appears three times in all, counting the foot, so the page shows whether one draw
    // fills them all; [OTHER] is a marker that nothing fills.
    Put("MultiMedia/RecordHeader.htm", "<h1>[TRACK] [EVENT] [CLASS] [DATE] [RANDOM]/[RANDOM] [COMMENT][OTHER]</h1><table>\n");
    Put("MultiMedia/RecordLine.htm", "<tr style=\"[COLORREF]\"><td>[LANE]</td><td>[NAME]</td><td>[RECORDTIME]</td><td>[RECORDDATE]</td></tr>\n");
    Put("MultiMedia/RecordFoot.htm", "<p>foot [RANDOM]</p>\n");
    // Colours are packed with red in the low byte; for example 0x0000FF formats as "#ff0000".
    const std::string strLane1 = CLaneColours::GetInstance()->GetColourLabel(0);
    const long nColour = CLaneColours::GetInstance()->GetColour(1);
    const std::string strColour2 = CUtil::FormatC("#%02x%02x%02x", static_cast<unsigned>(nColour & 0xFF),
                                                  static_cast<unsigned>((nColour >> 8) & 0xFF),
                                                  static_cast<unsigned>((nColour >> 16) & 0xFF));
    // Each line holds the lane colour, the escaped lane label, the name with its slash as a break
    // and its markup escaped, then the record time and date from CFixedRecords.
    const std::string strLines =
        "<tr style=\"" + CUtil::FormatC("#%02lx%02lx%02lx", CLaneColours::GetInstance()->GetColour(0) & 0xFF,
                                        (CLaneColours::GetInstance()->GetColour(0) >> 8) & 0xFF,
                                        (CLaneColours::GetInstance()->GetColour(0) >> 16) & 0xFF) +
        "\"><td>" + CUtil::HtmlEscapeText(strLane1) + "</td><td>Anna<br />Ben</td><td>5.125</td><td>01.05.25</td></tr>\n" +
        "<tr style=\"" + strColour2 + "\"><td>" + CUtil::HtmlEscapeText(CLaneColours::GetInstance()->GetColourLabel(1)) +
        "</td><td>&lt;i&gt;Zo&#235;&lt;<br />i&gt;</td><td>6.125</td><td>02.05.25</td></tr>\n";

    // The epilog's fallback, then the page values: one random number for the page.
    std::string strHtml;
    // Called directly, the page values are not filled, and the back link comes between the table
    // and the foot.
    ASSERT_TRUE(Web().RecordToHTML(strHtml));
    EXPECT_EQ(strHtml, "<h1>[TRACK] [EVENT] [CLASS] [DATE] [RANDOM]/[RANDOM] [COMMENT][OTHER]</h1><table>\n" + strLines +
                           "</table><p>" + kBackLink + "<p>foot [RANDOM]</p>\n");
    // Raceway text with an ampersand, to show that [TRACK] is escaped.
    g_pSettings->RacewayName.Set("Rock & Roll");
    m_logic.m_bAutomaticRun = true;
    m_logic.m_bNoIndex = true;  // not looked at for this page
    CResultPageServices().PublishWebPage(m_logic, m_list);
    // Filled by the publisher, where every [RANDOM] shows the same 7 from a single draw, and
    // [OTHER] is left as it is.
    EXPECT_EQ(Page("Track_Record00012_R1.htm"),
              "<h1>Rock &amp; Roll Club night Open 03/05/26 7/7 [OTHER]</h1><table>\n" + strLines + "</table><p>" +
                  kBackLink + "<p>foot 7</p>\n");
    EXPECT_EQ(m_random.Draws(), 1);
    EXPECT_EQ(Count(Index(), "Track_Record00012_R1.htm\" class=\"result\""), 1u);
    // The record page and the index, and nothing else.
    EXPECT_EQ(m_queue.units.size(), 2u);

    // A template that cannot be loaded: the loader's message and ours, and
    // nothing is written, queued or indexed.
    const std::string strIndexBefore = Index();
    // Removed so that a page written by mistake would show up.
    fs::remove(Data("WebMirror/Statistics/2026/Track_Record00012_R1.htm"));
    m_queue.units.clear();
    m_bed.m_prompt.Clear();
    // A folder with the template's name cannot be loaded as a file.
    fs::remove(Data("MultiMedia/RecordFoot.htm"));
    fs::create_directory(Data("MultiMedia/RecordFoot.htm"));
    CResultPageServices().PublishWebPage(m_logic, m_list);
    const auto calls = m_bed.m_prompt.Calls();
    ASSERT_GE(calls.size(), 2u);
    // The loader's message, starting with dictionary text 806, comes just before the page's own
    // message.
    EXPECT_EQ(calls[calls.size() - 2].strText.rfind(Text(806), 0), 0u);
    EXPECT_EQ(calls.back().strText, "Unable to load HTML model:RecordFoot.htm");
    EXPECT_FALSE(fs::exists(Data("WebMirror/Statistics/2026/Track_Record00012_R1.htm")));
    EXPECT_TRUE(m_queue.units.empty());
    EXPECT_EQ(Index(), strIndexBefore);
    // Starts non-empty to show that a failed build empties the output.
    std::string strNone = "x";
    EXPECT_FALSE(Web().RecordToHTML(strNone));
    EXPECT_EQ(strNone, "");
}

namespace {
// A browser stand-in that notes every file it is asked to show.
class CBrowserStandIn
{
public:
    // Writes a shell script that appends its first argument as one line to shown.txt, makes it
    // executable and sets it as the browser, so every file shown leaves a line.
    CBrowserStandIn()
    {
        m_strScript = m_dir.File("browser.sh");
        WriteBytes(m_strScript, "#!/bin/sh\necho \"$1\" >> \"" + m_dir.File("shown.txt") + "\"\n");
        ::chmod(m_strScript.c_str(), 0755);
        g_pSettings->Browser.Set(m_strScript);
    }
    // Waits for n files to have been shown, then gives the list.
    std::string Shown(size_t n)
    {
        // The script may run after the call that launched it returns, so this waits for at least n
        // lines before reading.
        WaitUntil([&] { return Count(ReadBytes(m_dir.File("shown.txt")), "\n") >= n; });
        return ReadBytes(m_dir.File("shown.txt"));
    }

private:
    // The script and its list live in this object's own temporary folder.
    CTempDir m_dir;
    std::string m_strScript;
};
}  // namespace

// Places 1 to 3 use their own templates, place 4 falls back to Diploma.htm, and places out of
// range make nothing; each template's own name opens its output, so the file shows which template
// was used.
TEST_F(ResultWebPagesTest, DiplomasTakeTheTemplateOfTheirPlaceAndFillItFromTheRow)
{
    CBrowserStandIn browser;
    // Every placeholder a diploma fills; [RANDOM] appears twice to check that one draw covers
    // both.
    const std::string strAll = "[NAME]|[DRIVERCOMMENT]|[BESTTIME]|[BESTLANE]|[CLASS]|[TRACK]|[EVENT]|[POS]|[QTIME]|"
                               "[LAPS]|[RANDOM]|[RANDOM]|[DATE]|[OTHER]";
    for (const char* pszName : {"Diploma1.htm", "Diploma2.htm", "Diploma3.htm", "Diploma.htm"})
        Put(std::string("MultiMedia/") + pszName, std::string(pszName) + ":" + strAll);
    // A class with angle brackets, which must come out escaped.
    g_pSettings->RaceClass.Set("<Open>");
    BuildResultPage({{"  1", "Anna/Ben", "Zo\xc3\xab", "20.5", "4.1", "2", "1"},
                     {"  2", "Bob", "", "12", "", "", "1"},
                     {"  3", "Cid", "", "11", "", "", "1"},
                     {"  4", "Dee", "", "9", "", "", "1"}});
    // Every diploma is written to this one path, which is why each case removes it first.
    const std::string strFile = CResultWebPage::DiplomaFile();
    struct structCase
    {
        int nPosition;
        const char* pszExpected;  // nullptr: no diploma
    } cases[] = {
        {0, nullptr},
        {1, "Diploma1.htm:Anna<br />Ben|Zo&#235;|4.1|2|&lt;Open&gt;|Home track|Club night|1||20.5|7|7|03/05/26|[OTHER]"},
        {2, "Diploma2.htm:Bob||||&lt;Open&gt;|Home track|Club night|2||12|7|7|03/05/26|[OTHER]"},
        {3, "Diploma3.htm:Cid||||&lt;Open&gt;|Home track|Club night|3||11|7|7|03/05/26|[OTHER]"},
        {4, "Diploma.htm:Dee||||&lt;Open&gt;|Home track|Club night|4||9|7|7|03/05/26|[OTHER]"},
        {5, nullptr},
        {-1, nullptr},
    };
    size_t nShown = 0;
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.nPosition);
        fs::remove(strFile);
        CResultPageServices().MakeDiploma(m_logic, m_list, c.nPosition);
        if (!c.pszExpected) {
            EXPECT_FALSE(fs::exists(strFile));
            continue;
        }
        EXPECT_EQ(ReadBytes(strFile), c.pszExpected);
        ++nShown;
    }
    // Four diplomas were made, so the browser was asked four times, always for the same path.
    EXPECT_EQ(browser.Shown(nShown), std::string() + strFile + "\n" + strFile + "\n" + strFile + "\n" + strFile + "\n");
    // The dialog's number prompt: an answer without digits makes nothing; a
    // number reaches the diploma of that place.
    CScopedService<CResultDlgServicesSeam> resultDlgServicesInstalled(&m_services);
    // "abc" still yields a number, but no diploma is made for it; " 2." is read as 2 and makes
    // Bob's diploma.
    for (const char* pszAnswer : {"abc", " 2."}) {
        fs::remove(strFile);
        m_bed.m_prompt.QueueText(std::string(pszAnswer));
        const std::optional<int> nNumber = m_logic.AskDiplomaNumber();
        ASSERT_TRUE(nNumber.has_value());
        m_logic.MakeDiploma(m_list, *nNumber);
        EXPECT_EQ(fs::exists(strFile), *nNumber == 2) << pszAnswer;
    }
    // Only the " 2." answer made a diploma and showed it.
    nShown += 1;
    EXPECT_EQ(Count(browser.Shown(nShown), "\n"), nShown);
    // One draw per diploma, from the source seeded with the race clock.
    EXPECT_EQ(m_random.Draws(), 5);
    ASSERT_EQ(m_random.Seeds().size(), 5u);
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    // Each seed comes from the race clock, so none can exceed the watch's time at this point.
    for (uint32_t nSeed : m_random.Seeds()) EXPECT_LE(nSeed, nNow);
}

// [LAPS] comes from the current round's column when scoring is per heat, from the combined column
// when scoring is per round over several rounds, and is empty for a round that has no column;
// [QTIME] stays empty throughout.
TEST_F(ResultWebPagesTest, LapsComeFromTheRoundOrTheCombinedColumnAndMissingColumnsStayEmpty)
{
    Put("MultiMedia/Diploma1.htm", "[NAME]:[LAPS]:[QTIME]:[BESTTIME]:[BESTLANE]");
    struct structCase
    {
        int nRounds;
        bool bPerRound;
        int nRound;
        const char* pszExpected;
    } cases[] = {
        {3, false, 3, "Ann:r3::b:l"},  // per heat: the current round's column
        {3, true, 3, "Ann:sum::b:l"},  // per round with several: the combined column
        {1, true, 1, "Ann:r1::b:l"},   // one round: round 1
        {3, false, 17, "Ann:::b:l"},   // a round outside 1 to 16: empty
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        CPageFormat::nRounds = c.nRounds;
        CPageFormat::bPerRound = c.bPerRound;
        // The race type is set twice, qualifying first and then heat race.
        m_bed.m_pEngine->SetRaceType(eRaceTypeQualifying);
        m_bed.m_pEngine->SetRaceType(eRaceTypeHeatRace);
        m_bed.m_pEngine->SetRound(c.nRound);
        CResultDlgLogic logic;
        CReportList list;
        logic.GetColManager().Setup(eReportResultPage, 0);
        logic.AddColumn(eResultPos, "Pos", 0, 0);
        logic.AddColumn(eResultDriver, "Driver", 0, 0);
        logic.AddColumn(eResultComment, "Comment", 0, 0);
        // Round columns take consecutive ids from eResultRaceResult, holding "r1", "r2" and so on.
        for (int r = 0; r < c.nRounds; ++r) logic.AddColumn(eResultRaceResult + r, "R", 0, 0);
        // A combined column exists only with several rounds, as in a real layout.
        if (c.nRounds > 1) logic.AddColumn(eResultCombined, "Sum", 0, 0);
        logic.AddColumn(eResultBestTime, "Best", 0, 0);
        logic.AddColumn(eResultBestLane, "Lane", 0, 0);
        logic.AddColumn(eResultHeat, "Heat", 0, 0);
        logic.AddItem(0, eResultPos, "  1");
        logic.AddItem(0, eResultDriver, "Ann");
        for (int r = 0; r < c.nRounds; ++r) logic.AddItem(0, eResultRaceResult + r, "r" + std::to_string(r + 1));
        if (c.nRounds > 1) logic.AddItem(0, eResultCombined, "sum");
        logic.AddItem(0, eResultBestTime, "b");
        logic.AddItem(0, eResultBestLane, "l");
        logic.FillList(list);
        CResultWebPage(logic, list).MakeDiploma(1);
        EXPECT_EQ(ReadBytes(CResultWebPage::DiplomaFile()), c.pszExpected);
    }

    // The Q1-Q2-Q3 layout has no result, best-time or best-lane column.
    CResultDlgLogic logic;
    CReportList list;
    logic.GetColManager().Setup(eReportResultPageQ1Q2Q3, 0);
    for (int l = 0; l < 7; ++l) logic.AddColumn(l, "H", 0, 0);
    for (int l = 0; l < 7; ++l) logic.AddItem(0, l, "c" + std::to_string(l));
    logic.FillList(list);
    CResultWebPage(logic, list).MakeDiploma(1);
    EXPECT_EQ(ReadBytes(CResultWebPage::DiplomaFile()), "c1::c3::");
}

// Lanes are counted from 1 here: 0 and 3 make nothing with two lanes, lane 1 shows the first
// record, and a write or load failure gives a message and shows nothing new.
TEST_F(ResultWebPagesTest, TrackRecordDiplomaOfALaneAndAMissingTemplate)
{
    CBrowserStandIn browser;
    m_logic.BuildLapRecordDataPage();
    m_logic.FillList(m_list);
    // [COLORREF] and [DATE] are filled as well, the date from the fixed calendar rather than the
    // record's own date.
    Put("MultiMedia/DiplomaTrackRecord.htm", "[NAME]|[LANE]|[RECORDTIME]|[CLASS]|[TRACK]|[EVENT]|[COLORREF]|[RANDOM]|[DATE]");
    const long nColour = CLaneColours::GetInstance()->GetColour(0);
    const std::string strColour = CUtil::FormatC("#%02x%02x%02x", static_cast<unsigned>(nColour & 0xFF),
                                                 static_cast<unsigned>((nColour >> 8) & 0xFF),
                                                 static_cast<unsigned>((nColour >> 16) & 0xFF));
    const std::string strFile = CResultWebPage::DiplomaFile();
    // Lane 0 comes before the first and lane 3 is past the second, so neither makes a diploma.
    for (int nLane : {0, 3}) {
        CResultPageServices().MakeTrackRecordDiploma(m_logic, m_list, nLane);
        EXPECT_FALSE(fs::exists(strFile)) << nLane;
    }
    CResultPageServices().MakeTrackRecordDiploma(m_logic, m_list, 1);
    // Lane 1 takes the first record; the class here is plain, since it is still the fixture's
    // "Open".
    EXPECT_EQ(ReadBytes(strFile), "Anna<br />Ben|" + CUtil::HtmlEscapeText(CLaneColours::GetInstance()->GetColourLabel(0)) +
                                      "|5.125|Open|Home track|Club night|" + strColour + "|7|03/05/26");
    EXPECT_EQ(browser.Shown(1), strFile + "\n");

    // A diploma that cannot be written: the writer's message, and the
    // browser does not show the one made before.
    fs::remove(strFile);
    // A folder in the diploma's place makes the write fail.
    fs::create_directory(strFile);
    m_bed.m_prompt.Clear();
    CResultPageServices().MakeTrackRecordDiploma(m_logic, m_list, 2);
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    // The writer's message starts with dictionary text 242.
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText.rfind(Text(242), 0), 0u);
    fs::remove(strFile);
    // Written now; the browser list holds two lines, so the failed diploma was never shown.
    CResultPageServices().MakeTrackRecordDiploma(m_logic, m_list, 2);
    EXPECT_EQ(browser.Shown(2), strFile + "\n" + strFile + "\n");

    // A diploma template that cannot be loaded: the loader's message, nothing written.
    fs::remove(strFile);
    fs::remove(Data("MultiMedia/DiplomaTrackRecord.htm"));
    // A folder in the template's place cannot be loaded, so nothing is written and the last
    // message starts with text 806.
    fs::create_directory(Data("MultiMedia/DiplomaTrackRecord.htm"));
    m_bed.m_prompt.Clear();
    CResultPageServices().MakeTrackRecordDiploma(m_logic, m_list, 2);
    EXPECT_FALSE(fs::exists(strFile));
    ASSERT_GE(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls().back().strText.rfind(Text(806), 0), 0u);
}

}  // namespace ResultWebPagesTests
