// The live-timing page: the page built from fixture templates and the board's
// rows, its page values, and the timed upload of the scoreboard's tick with a
// hand-stepped clock and a recording upload queue.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "EngineTestBed.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/UploadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ScoreBoardDlgLogicWebTests {

namespace {
// Logs each queue call as a line and keeps each unit, so a test can check both call order and unit
// contents; Take empties the log but not the units.
class CRecordingQueue : public IUploadQueue
{
public:
    void AddWorkUnit(_ftpWorkUnit unit) override
    {
        // Kind, remote home and name, then "text" when pText is set or "file" and the local name,
        // and "free" when bFreeText is set.
        log.push_back("Add " + std::to_string(unit.nKind) + " " + unit.strRemoteHome + unit.strRemoteName +
                      (unit.pText ? " text" : " file " + unit.strLocalName) + (unit.bFreeText ? " free" : ""));
        units.push_back(unit);
    }
    void DisconnectIfIdle() override { log.push_back("DisconnectIfIdle"); }
    void Disconnect() override { log.push_back("Disconnect"); }
    void SetUploadFlags(bool bKeep, bool bClose) override
    {
        log.push_back(std::string("Flags ") + (bKeep ? "keep" : "-") + (bClose ? " close" : " -"));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    std::vector<_ftpWorkUnit> units;
};

// A format that does not add its rounds up.
class CRoundsFormat : public CRaceManagerBase
{
public:
    // Static, so each format the factory hook builds reads the value the test set.
    bool AccumulatesRounds() override { return bAccumulates; }
    static inline bool bAccumulates = true;
};

class LiveTimingPage : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        // Makes sure the watch singleton exists before the board is built.
        CWatch::GetInstance();
        ASSERT_NE(m_bed.m_pClock, nullptr);
        CRoundsFormat::bAccumulates = true;
        m_calendar.emplace(2026, 3, 7, 13, 30, 5);
        m_pBoard = std::make_unique<CScoreBoardDlgLogic>(*m_bed.m_pEngine);
        // The engine reaches the board through this pointer; TearDown clears it before the board
        // is destroyed.
        m_bed.m_pEngine->m_pScoreboard = m_pBoard.get();
    }
    void TearDown() override
    {
        m_bed.m_pEngine->m_pScoreboard = nullptr;
        m_pBoard.reset();
        m_bed.DestroyEngine();
    }
    void Templates(const std::string& strHeader, const std::string& strLine, const std::string& strEven,
                   const std::string& strFoot, const std::string& strHeaderCam = "CAM")
    {
        std::filesystem::create_directories(m_bed.m_data.Path() + "MultiMedia");
        const std::pair<const char*, std::string> files[] = {{"ScoreBoardHeader.htm", strHeader},
                                                             {"ScoreBoardHeaderWEBCam.htm", strHeaderCam},
                                                             {"ScoreBoardLine.htm", strLine},
                                                             {"ScoreBoardLineEven.htm", strEven},
                                                             {"ScoreBoardFoot.htm", strFoot}};
        for (const auto& file : files) WriteBytes(m_bed.m_data.File(std::string("MultiMedia/") + file.first), file.second);
        // LoadTemplates rereads the files, so every call to Templates replaces all five templates.
        m_pBoard->LoadTemplates();
    }
    void Row(const std::string& strDriver, double dScore, int nLane, const std::string& strComment = "")
    {
        structScoreboardRecord record;
        record.eCmd = eCMD_SCOREBOARD_DATA;
        record.strDriver = strDriver;
        record.strComment = strComment;
        record.dScore = dScore;
        record.nLane = nLane;
        // Rows travel through the outbox and reach the board's rows only on the next
        // ScoreboardTimerTick.
        ASSERT_TRUE(CLinkOutbox::GetInstance()->PostScoreboardRecord(record));
    }
    // The page with only the page template (no rows, no foot).
    std::string PageValue(const std::string& strPlaceholder)
    {
        // Only the header template has text, so the page is just that placeholder's value.
        Templates(strPlaceholder, "", "", "");
        return m_pBoard->BuildScoreboardInHTML();
    }
    void AddEntries(int n)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        ASSERT_TRUE(pEntries->SetCount(n, true));
        for (int i = 0; i < n; ++i) pEntries->SetDriver(i, "D" + std::to_string(i));
    }
    void Step(uint32_t nMs) { m_bed.m_pClock->Step(nMs); }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRoundsFormat(); }};
    // The fixed moment, installed once the engine exists; it outlives the engine.
    std::optional<CFixedCalendar> m_calendar;
    CEngineTestBed m_bed{true};
    CRecordingQueue m_queue;
    CScopedService<CUploadQueueSeam> m_uploadQueueInstalled{&m_queue};
    // The value [RANDOM] shows in the golden page comes from this script.
    CScriptedRandomSource m_random{{6}};
    CScopedService<CRandomSourceSeam> m_randomSourceInstalled{&m_random};
    std::unique_ptr<CScoreBoardDlgLogic> m_pBoard;
};
}  // namespace

TEST_F(LiveTimingPage, GoldenPageFromFixtureTemplatesAndRows)
{
    // The class's '<' and '>' come out as entities, and the track's two UTF-8 bytes come out as
    // &#233;.
    g_pSettings->RaceClass.Set(std::string("GT <1>"));
    g_pSettings->RacewayName.Set(std::string("Caf\xC3\xA9 Ring"));
    Templates("<h1>[TRACK]|[CLASS]|[DATE]|[LOCALTIME]|[RANDOM]|[COMMENT]|[REFRESH]</h1>\r\n",
              "<tr o>[POS]|[NAME]|[DRIVERCOMMENT]|[LANE]|[LANECOLOR]</tr>\r\n", "",
              "<foot>[POS]</foot>\r\n");
    // Rows of this copy and of linked copies, best score first.
    Row("Anna/Ben", 9.0, 1, "Jos\xC3\xA9" "9");
    Row("<b>x</b>&", 8.0, 0);
    // Lanes 9 and -1 are shown as given, with colour c8c8c8; lane 0 shows an empty [LANE].
    Row("Lane nine", 7.0, 9);
    Row("Peer", 6.0, -1);
    Row("Eve", 5.0, 0);
    // The tick takes the posted records into the board's rows, sorted best score first.
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(m_pBoard->GetRowCount(), 5);
    const std::string strPage = m_pBoard->BuildScoreboardInHTML();
    // Lane 1's default colour is 0x5E66E5 as 0x00BBGGRR.
    const std::string strRed = "e5665e";
    // The foot's [POS] is not replaced, and [COMMENT] is empty.
    EXPECT_EQ(strPage,
              "<h1>Caf&#233; Ring|GT &lt;1&gt;|07 Mar 2026|13:30:05|7||3600</h1>\r\n"
              "<tr o>  1|Anna<br>&nbsp;&nbsp;Ben|Jos&#233;9|1|" + strRed + "</tr>\r\n"
              "<tr o>  2|&lt;b&gt;x&lt;<br>&nbsp;&nbsp;b&gt;&amp;|||888888</tr>\r\n"
              "<tr o>  3|Lane nine||9|c8c8c8</tr>\r\n"
              "<tr o>  4|Peer||-1|c8c8c8</tr>\r\n"
              "<tr o>  5|Eve|||999999</tr>\r\n"
              "<foot>[POS]</foot>\r\n");
    // The generator was seeded from the race clock before the page.
    EXPECT_EQ(m_random.Seeds().size(), 1u);

    // An even-row template of its own is used for rows 2, 4, ...
    Templates("", "odd[POS] ", "even[POS] ", "");
    // Rows alternate between the line template and the even template, starting with the line
    // template for row 1.
    EXPECT_EQ(m_pBoard->BuildScoreboardInHTML(), "odd  1 even  2 odd  3 even  4 odd  5 ");
}

// The row's record carries the track cut to its field ("Harbour Racewa");
// under each driver the page names the whole track: this copy's own, or the
// one a linked copy's track configuration gave.
TEST_F(LiveTimingPage, TheTrackUnderEachDriverIsNamedWhole)
{
    g_pSettings->RacewayName.Set(std::string("Harbour Raceway"));
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    // Origin 3 gets a configuration whose track name starts with the cut text "Lakeside <Slot".
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"Lakeside <Slot> Arena\"", 3));
    Templates("", "[NAME]:[LOCATION]|", "", "");
    const struct
    {
        const char* pszDriver;
        const char* pszTrack;
        int nOrigin;
    } rows[] = {{"Own", "Harbour Racewa", 0},
                {"Linked", "Lakeside <Slot", 3},
                {"Unknown", "Far Away Speed", 5},
                {"Renamed", "Old Name Track", 3},
                {"None", "", 0}};
    double dScore = 9;
    for (const auto& r : rows) {
        structScoreboardRecord record;
        record.eCmd = eCMD_SCOREBOARD_DATA;
        record.strDriver = r.pszDriver;
        record.strTrack = r.pszTrack;
        record.nOrigin = r.nOrigin;
        // Falling scores keep the rows in the order they are listed here.
        record.dScore = dScore--;
        ASSERT_TRUE(CLinkOutbox::GetInstance()->PostScoreboardRecord(record));
    }
    m_pBoard->ScoreboardTimerTick();
    // Origin 0 uses this copy's raceway name, and origin 3 uses the configured name, escaped; an
    // unknown origin or a cut text that does not start the configured name keeps the record's own
    // text.
    EXPECT_EQ(m_pBoard->BuildScoreboardInHTML(), "Own:Harbour Raceway|Linked:Lakeside &lt;Slot&gt; Arena|"
                                                 "Unknown:Far Away Speed|Renamed:Old Name Track|None:|");
    // The configuration singleton is cleared so later tests do not see track 3.
    pTracks->Clear();
}

// A title of parts joined by " - " leaves out the empty ones.
TEST_F(LiveTimingPage, TitlePartsLeaveOutEmptyOnes)
{
    g_pSettings->RacewayName.Set(std::string("Harbour Raceway"));
    g_pSettings->Event.Set(std::string());
    g_pSettings->RaceClass.Set(std::string("Open"));
    // With the event empty, its " - " goes too; with the class empty, only the track is left.
    EXPECT_EQ(PageValue("<title>[TRACK] - [EVENT] - [CLASS]</title>"), "<title>Harbour Raceway - Open</title>");
    g_pSettings->RaceClass.Set(std::string());
    EXPECT_EQ(PageValue("<title>[TRACK] - [EVENT] - [CLASS]</title>"), "<title>Harbour Raceway</title>");
}

TEST_F(LiveTimingPage, PageValuesAsTables)
{
    // FTPUpdate is in milliseconds and [REFRESH] in whole seconds, truncated: 2500 gives 2 and
    // 59999 gives 59, while 0 gives 3600.
    for (const auto& c : std::vector<std::pair<long, std::string>>{{2500, "2"}, {60000, "60"}, {59999, "59"}, {0, "3600"}}) {
        g_pSettings->FTPUpdate.Set(c.first);
        EXPECT_EQ(PageValue("[REFRESH]"), c.second) << c.first;
    }
    g_pSettings->FTPUpdate.Set(0L);

    struct structScale
    {
        long nWebCam;
        int nEntries;
        long nRound;
        bool bAccumulates;
        const char* pszPage;
    };
    // Without a camera, 21 entries give 100, 22 to 31 give 75 and 32 gives 50; with a camera the
    // steps fall at 16/17 and 24/25; in round 2 a non-accumulating format shows 75 at 11 entries
    // and 50 at 16, while an accumulating one keeps 100.
    const structScale scales[] = {
        {0, 21, 1, true, "100"}, {0, 22, 1, true, "75"},  {0, 31, 1, true, "75"},  {0, 32, 1, true, "50"},
        {1, 16, 1, true, "100"}, {1, 17, 1, true, "75"},  {1, 24, 1, true, "75"},  {1, 25, 1, true, "50"},
        {0, 11, 2, false, "75"}, {0, 11, 2, true, "100"}, {1, 9, 2, false, "75"}, {0, 16, 2, false, "50"},
    };
    for (const structScale& s : scales) {
        SCOPED_TRACE(std::to_string(s.nWebCam) + " " + std::to_string(s.nEntries) + " " + std::to_string(s.nRound));
        g_pSettings->WEBCam.Set(s.nWebCam);
        g_pSettings->Round.Set(s.nRound);
        CRoundsFormat::bAccumulates = s.bAccumulates;
        // Setting the race type again makes a format current that reads the bAccumulates just set.
        m_bed.m_pEngine->SetRaceType(eRaceTypeHeatRace);
        AddEntries(s.nEntries);
        // Both header templates hold [FONTSCALE], so the value is checked whichever header WEBCam
        // selects.
        Templates("[FONTSCALE]", "", "", "", "[FONTSCALE]");
        EXPECT_EQ(m_pBoard->BuildScoreboardInHTML(), s.pszPage);
    }
    g_pSettings->WEBCam.Set(0L);

    g_pSettings->Key12HourClock.Set(true);
    const struct
    {
        int nHour, nMinute;
        const char* pszTime;
    } times[] = {{0, 5, "00:05:05 am"}, {12, 0, "12:00:05 pm"}, {13, 30, "01:30:05 pm"}, {11, 59, "11:59:05 am"}};
    for (const auto& t : times) {
        m_calendar->Now().nHour = t.nHour;
        m_calendar->Now().nMinute = t.nMinute;
        EXPECT_EQ(PageValue("[LOCALTIME]"), t.pszTime);
    }
    g_pSettings->Key12HourClock.Set(false);
    // The calendar still stands at 11:59 from the last case, so the 24-hour form shows 11:59:05.
    EXPECT_EQ(PageValue("[LOCALTIME]"), "11:59:05");
    m_calendar->Now().nMonth = 12;
    m_calendar->Now().nDay = 31;
    // The month is written as its three-letter name.
    EXPECT_EQ(PageValue("[DATE]"), "31 Dec 2026");
}

TEST_F(LiveTimingPage, TimedUploadFollowsTheIntervalChangesAndTheCamera)
{
    Templates("page", "", "", "");
    // Off: nothing at all, whatever happens.
    g_pSettings->FTPUpdate.Set(0L);
    Row("A", 1.0, 1);
    m_pBoard->ScoreboardTimerTick();
    Step(10000);
    m_pBoard->ScoreboardTimerTick();
    // With FTPUpdate at 0, neither a posted row nor 10000 ms of ticks reaches the queue.
    EXPECT_TRUE(m_queue.Take().empty());

    g_pSettings->FTPUpdate.Set(2500L);
    g_pSettings->FTPHomePath.Set(std::string("live/"));
    // A message in the queue counts a change and waits.
    Row("A", 2.0, 1);
    // Although 3000 ms have passed, this tick finds the posted message, counts a change and sends
    // nothing.
    Step(3000);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_TRUE(m_queue.Take().empty());
    // The next quiet tick after the interval sends the page with the flags set.
    m_pBoard->ScoreboardTimerTick();
    // The quiet tick sets the flags and then queues the page as text, marked free, under the home
    // path.
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{"Flags keep -", "Add 1 live/ZeruRudado.htm text free"}));
    ASSERT_FALSE(m_queue.units.empty());
    EXPECT_EQ(*m_queue.units.back().pText, "page");
    // Within the interval nothing; after it without changes the idle session closes.
    Step(2000);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_TRUE(m_queue.Take().empty());
    Step(1000);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{"DisconnectIfIdle"}));

    // With a camera a page goes out every interval, the picture first, its
    // name counting 1 to 5, then 0.
    g_pSettings->WEBCam.Set(1L);
    std::vector<std::string> pictures;
    for (int i = 0; i < 7; ++i) {
        // 2501 ms is just over the interval, so every tick sends the picture and the page.
        Step(2501);
        m_pBoard->ScoreboardTimerTick();
        const auto log = m_queue.Take();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], "Flags keep -");
        EXPECT_EQ(log[2], "Add 1 live/ZeruRudado.htm text free");
        pictures.push_back(log[1]);
    }
    // One page was built before, so the counter goes on from 1.
    EXPECT_EQ(pictures, (std::vector<std::string>{"Add 1 live/WebCam2.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam3.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam4.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam5.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam0.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam1.jpg file WebCam.jpg",
                                                  "Add 1 live/WebCam2.jpg file WebCam.jpg"}));
    // Seven uploads starting at 2 and wrapping after 5 to 0 end with the counter at 2.
    EXPECT_EQ(m_pBoard->GetPictureCounter(), 2);
    // The second-to-last unit is the picture, read from the data path's MultiMedia folder.
    EXPECT_EQ(m_queue.units[m_queue.units.size() - 2].strLocalDir, AppContext().GetDataPath() + "MultiMedia/");
    g_pSettings->WEBCam.Set(0L);

    // Link traffic on every tick: the upload waits for the first quiet tick.
    for (int i = 0; i < 10; ++i) {
        // Every tick finds a new row, so nothing is sent even over 10 s, until the first tick with
        // none.
        Row("B", 3.0 + i, 2);
        Step(1000);
        m_pBoard->ScoreboardTimerTick();
    }
    EXPECT_TRUE(m_queue.Take().empty());
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{"Flags keep -", "Add 1 live/ZeruRudado.htm text free"}));
}

TEST_F(LiveTimingPage, OnDemandUploadsSetTheFlagsAndDisconnectAtOnceWhenAsked)
{
    Templates("page", "", "", "");
    const struct
    {
        bool bKeep, bClose;
        // Each case shows the flags as passed and the page queued; Disconnect follows unless keep
        // is true and close is false.
        std::vector<std::string> log;
    } cases[] = {
        {false, false, {"Flags - -", "Add 1 site/Manual.htm text free", "Disconnect"}},
        {true, true, {"Flags keep close", "Add 1 site/Manual.htm text free", "Disconnect"}},
        {true, false, {"Flags keep -", "Add 1 site/Manual.htm text free"}},
    };
    for (const auto& c : cases) {
        m_pBoard->ScoreBoardToWEB("site/", "Manual.htm", c.bKeep, c.bClose);
        EXPECT_EQ(m_queue.Take(), c.log);
    }
}

}  // namespace ScoreBoardDlgLogicWebTests
