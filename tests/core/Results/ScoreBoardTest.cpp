// The scoreboard without its window: the records each producer posts, the
// tick's dispatch of every link message (roles and modes through the link
// fakes), the order, numbers and deltas of the rows, the checkpoint's tick,
// and a heat race on the lap-timer simulator whose lanes fill the rows.
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Logic/MainWindow/MainDlgSurface.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/MainWindow/RaceControlSeams.h"
#include "Dialogs/Logic/MainWindow/RaceControlServices.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "EngineTestBed.h"
#include "FtpServers.h"
#include "LinkFakes.h"
#include "MainTickFakes.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkLog.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/Publish.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace ScoreBoardTests {

namespace {
// What the test's race format does, set by each test.
struct structFormatScript
{
    // Each flag is handed back unchanged by the matching override of CScriptedFormat, so a test
    // sets a field before the call that reads it. The defaults give a format that sorts, counts
    // results in laps and keeps results per round.
    bool bPractice = false;
    bool bSorts = true;
    bool bInLaps = true;
    bool bRanksByBest = false;
    bool bPoints = false;
    bool bPerRound = true;
    // CSimulatorRace turns this on for its heat race, in which the board's rows come from the
    // lanes.
    bool bSendsLaneRecords = false;
    bool bKeepScore = true;            // FillScoreboardRecord leaves the score as built
    std::set<int> refused;             // entries whose records the format refuses
    std::string strDisplayPrefix;      // put before every display name
    std::map<int, std::string> qual;   // GetQualResultText
    int nStintEntries = 0;             // StartOfStint puts entry i on lane i for these lanes
    // AddStatisticsRecord appends one '|'-joined line per call, so a test can compare every
    // argument of a call as a single string.
    std::vector<std::string> statistics;
};

// The factory hooks build a new instance for each request, and every instance reads the same
// structFormatScript through a reference. A change to the script therefore changes the answers of
// formats the engine already holds.
class CScriptedFormat : public CRaceManagerBase
{
public:
    explicit CScriptedFormat(structFormatScript& script) : m_script(script) {}
    bool IsPractice() override { return m_script.bPractice; }
    bool SortsScoreboard() override { return m_script.bSorts; }
    bool IsResultInLaps() override { return m_script.bInLaps; }
    bool RanksByBestLapTime() override { return m_script.bRanksByBest; }
    bool UsesPoints() override { return m_script.bPoints; }
    bool HasResultsPerRound() override { return m_script.bPerRound; }
    bool SendsLaneRecords() override { return m_script.bSendsLaneRecords; }
    // The first argument is ignored. The prefix shows that a record's driver passed through
    // GetDisplayName: with prefix "*" the driver Anna goes out as "*Anna".
    std::string GetDisplayName(int, const std::string& strDriver) override { return m_script.strDisplayPrefix + strDriver; }
    // An entry that is not in the map gets an empty text.
    std::string GetQualResultText(int nEntry) override
    {
        auto it = m_script.qual.find(nEntry);
        return it == m_script.qual.end() ? std::string() : it->second;
    }
    // The return value decides whether the record is posted, so an entry in refused never becomes
    // a row. The base fill runs only when bKeepScore is false.
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override
    {
        if (!m_script.bKeepScore) CRaceManagerBase::FillScoreboardRecord(nEntry, pRecord);
        return !m_script.refused.count(nEntry);
    }
    // Floats are written with %.9g, which keeps enough digits that a value such as 4.512f prints
    // exactly like FormatC of the same float in the expectation.
    void AddStatisticsRecord(const std::string& s1, const std::string& s2, float f1, float f2, int nLane, int nHeat,
                             int n5, float fBest, const std::string& s3, int n7) override
    {
        m_script.statistics.push_back(CUtil::FormatC("%s|%s|%.9g|%.9g|%d|%d|%d|%.9g|%s|%d", s1.c_str(), s2.c_str(),
                                                     static_cast<double>(f1), static_cast<double>(f2), nLane, nHeat,
                                                     n5, static_cast<double>(fBest), s3.c_str(), n7));
    }
    // For lanes 0 to nStintEntries-1, sets both the current and the previous entry to the entry of
    // the same number. In the simulator race this puts Anna on lane 0 through Dora on lane 3.
    void StartOfStint() override
    {
        for (int i = 0; i < m_script.nStintEntries; ++i) {
            g_pEngine->GetLane(i).nEntry = i;
            g_pEngine->GetLane(i).nPreviousEntry = i;
        }
    }

private:
    // A reference, not a copy: the script must outlive the format. Both fixtures keep the script
    // as a member declared before the hook that makes the formats.
    structFormatScript& m_script;
};

// The main window's fields: texts, sizings and how often each was set.
class CFieldSurface : public IMainDlgSurface
{
public:
    void SetControlState(int, int) override {}
    bool IsControlVisible(int) const override { return true; }
    // Counts every call for each id. StandingOnTheMainWindow uses the count to show that a field
    // whose text did not change is not written again.
    void SetText(int nId, const std::string& s) override
    {
        texts[nId] = s;
        ++sets[nId];
    }
    // An id that was never set reads as an empty string.
    std::string GetText(int nId) const override
    {
        auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetBkColor(int, COLORREF) override {}
    void SetTextColor(int, COLORREF) override {}
    // Keeps only the last rows and fit passed for each control.
    void SetSizing(int nId, int nRows, int nFit) override { sizing[nId] = {nRows, nFit}; }
    void SetSmallerSubLines(int, bool) override {}
    void SetVerticalCentre(int, bool) override {}
    void SetBold(int, bool) override {}
    void SetItalic(int, bool) override {}
    void SetDefaultFontName(const std::string&) override {}
    void SetButtonColors(int, COLORREF, COLORREF) override {}
    void SetDefaultButtonColors(int) override {}
    structRect GetControlRect(int) const override { return structRect(); }
    void MoveControl(int, const structRect&) override {}
    void ShrinkWindowHeight(int) override {}
    // The list reports no rows or columns; only the surface's fields are recorded.
    int GetListRowCount() const override { return 0; }
    int GetListColumnCount() const override { return 0; }
    std::string GetListText(int, int) const override { return std::string(); }
    void SetListText(int, int, const std::string&) override {}
    void SetWindowTitle(const std::string&) override {}
    std::string GetWindowTitle() const override { return std::string(); }

    std::map<int, std::string> texts;
    // Number of SetText calls per id. A missing key means the field was never set, and tests check
    // this with count().
    std::map<int, int> sets;
    // Pairs of rows and fit, keyed by control id; the lane record field is expected to get (2,
    // 14).
    std::map<int, std::pair<int, int>> sizing;
};

// The main window's handlers and the link's two sides, recording into one log.
class CRecordingMainDlg : public IScoreBoardMainDlg
{
public:
    explicit CRecordingMainDlg(std::vector<std::string>& log) : m_log(log) {}
    // Logs the handler first and then runs onEntrylist if it is set. A test uses this to post a
    // new message while the tick is still draining the queue.
    void OnRemoteEntrylist(const std::string& s) override
    {
        m_log.push_back("Entrylist(" + s + ")");
        if (onEntrylist) onEntrylist();
    }
    void OnRemoteRaceSetup(const std::string& s) override { m_log.push_back("RaceSetup(" + s + ")"); }
    void OnButtonStart() override { m_log.push_back("Start"); }
    void OnButtonResetAll() override { m_log.push_back("ResetAll"); }
    IMainDlgSurface* GetSurface() override { return &surface; }
    // Lane n gets the time "4.(n+1)00" and the holder "Holder(n+1)". For lane 0 these are "4.100"
    // and "Holder1", which form the second line of that lane's record field.
    structMainTrackRecord GetFirstTrackRecord(int nLane) override
    {
        structMainTrackRecord rec;
        rec.strTimeText = CUtil::FormatC("4.%d00", nLane + 1);
        rec.strName = "Holder" + std::to_string(nLane + 1);
        return rec;
    }
    CFieldSurface surface;
    // Empty unless a test sets it; the handler tests it before calling it.
    std::function<void()> onEntrylist;

private:
    // The same vector the hand-over writes into, so the order of link forwarding and main-window
    // handlers shows up as one sequence.
    std::vector<std::string>& m_log;
};

// Logs each message passed to the client or server side under its name from LinkMessageName, and
// logs the stop calls. It shares the fixture's log with the main window, so each case can compare
// forwarding and handling in one list.
class CRecordingHandOver : public ILinkHandOver
{
public:
    explicit CRecordingHandOver(std::vector<std::string>& log) : m_log(log) {}
    void ClientOnMessage(const std::uint8_t* p, std::uint32_t n) override
    {
        m_log.push_back("Client " + LinkMessageName(p, n));
    }
    void ServerHandleMessage(const std::uint8_t* p, std::uint32_t n) override
    {
        m_log.push_back("Server " + LinkMessageName(p, n));
    }
    void StopServer() override { m_log.push_back("StopServer"); }
    void StopClient() override { m_log.push_back("StopClient"); }
    // Counts the board's per-tick callback. TrackConfigurationCommandsFromPeers makes three
    // ScoreboardTimerTick calls and expects 3.
    void OnScoreboardTick() override { ++nTicks; }
    int nTicks = 0;

private:
    std::vector<std::string>& m_log;
};

class CRecordingServices : public IScoreBoardServices
{
public:
    void RefreshControls() override { ++nRefreshes; }
    // Entry n predicts 40 + n. Entry 0's 40 is the expected score of the "prediction" case in
    // RacingFormScoreRules.
    double GetPrediction(int nEntry) override { return 40.0 + nEntry; }
    // Counted so the import test can tell that headings are refreshed once on success and not at
    // all on a missing file.
    void UpdateAllScoreBoardHeadings() override { ++nHeadings; }
    int nRefreshes = 0, nHeadings = 0;
};

std::vector<std::uint8_t> Bytes(const structScoreboardRecord& record)
{
    // The encoded bytes are copied into a vector, which is what Post and WithOrigin take.
    const auto bytes = record.Encode();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A scoreboard record of a driver as a message of that origin.
std::vector<std::uint8_t> RecordMessage(const std::string& strDriver, int nOrigin, double dScore = 0.0,
                                        int eCmd = eCMD_SCOREBOARD_DATA, int nLane = 1)
{
    structScoreboardRecord record;
    record.eCmd = eCmd;
    record.strDriver = strDriver;
    record.dScore = dScore;
    record.nLane = nLane;
    // Origin 0 marks this copy's own record. The other numbers used here (3 to 9) act as linked
    // copies, and origin 4 shows as "4" in the source column.
    record.nOrigin = nOrigin;
    return Bytes(record);
}

// The message is taken by value, and the origin is stamped into its bytes. A command encoded for
// this copy can thus be made to arrive from a peer.
std::vector<std::uint8_t> WithOrigin(std::vector<std::uint8_t> message, int nOrigin)
{
    // Stamps the origin into the message bytes.
    structLinkMessage::SetOrigin(message.data(), message.size(), nOrigin);
    return message;
}

// Each test gets a fresh engine with four lanes in a heat race, a scripted format, fake link
// settings and runtime, the recording hand-over as the link seam, and a board wired to the engine
// and to the recording main window and services.
class ScoreBoard : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(4);
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
        m_pBoard = std::make_unique<CScoreBoardDlgLogic>(*m_pEngine, &m_mainDlg, &m_services);
        // The engine reaches the board through this pointer.
        // WithoutAScoreboardTheTickDropsEveryMessage shows that destroying the board sets it back
        // to null.
        m_pEngine->m_pScoreboard = m_pBoard.get();
    }
    void TearDown() override
    {
        // The board is destroyed before the engine it was built with.
        m_pBoard.reset();
        m_bed.DestroyEngine();
    }

    // An ASSERT inside a helper returns only from the helper, so a test goes on after a failed
    // post and reports the failure.
    void Post(const std::vector<std::uint8_t>& message)
    {
        ASSERT_TRUE(CLinkOutbox::GetInstance()->PostMessage(message.data(), static_cast<std::uint32_t>(message.size())));
    }
    void PostRow(const std::string& strDriver, int nOrigin, double dScore = 0.0, int nLane = 1)
    {
        Post(RecordMessage(strDriver, nOrigin, dScore, eCMD_SCOREBOARD_DATA, nLane));
    }
    // Every record the producers posted, decoded, the queue emptied.
    std::vector<structScoreboardRecord> Posted()
    {
        // Pops, decodes and frees every queued message until the queue is empty, without ticking
        // the board. It shows exactly what the producers posted, and a following tick then finds
        // nothing.
        std::vector<structScoreboardRecord> records;
        CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
        std::uint32_t n = 0;
        while (std::uint8_t* p = pOutbox->PopMessage(&n)) {
            structScoreboardRecord record;
            EXPECT_TRUE(structScoreboardRecord::Decode(p, n, record));
            records.push_back(record);
            pOutbox->FreeMessage(p);
        }
        return records;
    }
    std::vector<std::string> Column(int nColumn)
    {
        std::vector<std::string> cells;
        // The cells of one column, from the top row down.
        for (int i = 0; i < m_pBoard->GetRowCount(); ++i) cells.push_back(m_pBoard->GetCell(i, nColumn));
        return cells;
    }
    void AddEntry(const std::string& strDriver, const std::string& strHeat = "", const std::string& strLane = "")
    {
        // Adds one entry at the end of the list and fills in its driver, heat and lane as texts;
        // empty texts are allowed.
        CEntryList* pEntries = CEntryList::GetInstance();
        const int n = pEntries->GetCount();
        ASSERT_TRUE(pEntries->SetCount(n + 1, true));
        pEntries->SetDriver(n, strDriver);
        pEntries->SetHeat(n, strHeat);
        pEntries->SetLane(n, strLane);
    }

    structFormatScript m_script;
    // Installed for the whole test: each format the engine asks for is a new CScriptedFormat on
    // m_script, whatever the race type.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[this](int) { return new CScriptedFormat(m_script); }};
    CEngineTestBed m_bed{false};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    // The link fakes whose runtime roles (client, server) and settings (coordination mode, track
    // number, conversion to points) the tests set, along with a log of the lines the board writes
    // for the user.
    CLinkFakesFixture m_link;
    std::vector<std::string> m_log;
    CRecordingHandOver m_handOver{m_log};
    // Installs the recording hand-over as the link seam for the life of the fixture.
    CScopedService<CLinkHandOverSeam> m_linkHandOverInstalled{&m_handOver};
    CRecordingMainDlg m_mainDlg{m_log};
    CRecordingServices m_services;
    std::unique_ptr<CScoreBoardDlgLogic> m_pBoard;
};
}  // namespace

// ---------------------------------------------------------------- producers

TEST_F(ScoreBoard, LaneRecordFollowsTheLaneAndItsEntry)
{
    // Entry 0 starts in heat 2 on lane 3 and has a comment. With the prefix "*" its record's
    // driver is "*Anna", and the record's heat is the engine's heat 5.
    AddEntry("Anna", "2", "3");
    CEntryList::GetInstance()->SetComment(0, "Red car");
    m_script.strDisplayPrefix = "*";
    m_pEngine->SetHeat(5);
    g_pSettings->RacewayName.Set("Club track");

    struct Case
    {
        const char* pszName;
        bool bPractice;
        int nEntry;
        bool bTimingStartedBefore;
        bool bPosts;
        const char* pszDriver;
        double dLastLap;
    };
    // A heat race lane with no entry posts nothing. A practice lane with no entry still posts,
    // with an empty driver and no comment or start fields. When no lap was timed before, the last
    // lap goes out as -1.
    const Case cases[] = {
        {"heat race, no entry", false, -1, true, false, "", 0},
        {"practice, no entry", true, -1, true, true, "", 4.25},
        {"heat race, entry, timing started", false, 0, true, true, "*Anna", 4.25},
        {"heat race, entry, no lap time yet", false, 0, false, true, "*Anna", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_script.bPractice = c.bPractice;
        CEngine::structLane& lane = m_pEngine->GetLane(2);
        // Starting at 3 lets the expected 200 show that each send restarts the countdown, in every
        // case, including the one that posts nothing.
        lane.nResendCountdown = 3;
        lane.nPreviousEntry = c.nEntry;
        lane.bTimingStartedBefore = c.bTimingStartedBefore;
        lane.dLastLap = 4.25;
        lane.dBestLap = 4.125;
        lane.dHeatLaps = 7.0;
        lane.dDistance = 12.5;
        // Lane index 2 goes out as lane 3, and the second argument true becomes bFinal 1.
        m_pBoard->SendLaneRecord(2, true);
        EXPECT_EQ(lane.nResendCountdown, 200);
        const auto records = Posted();
        ASSERT_EQ(records.size(), c.bPosts ? 1u : 0u);
        if (!c.bPosts) continue;
        const structScoreboardRecord& r = records[0];
        EXPECT_EQ(r.eCmd, eCMD_SCOREBOARD_DATA);
        EXPECT_EQ(r.nOrigin, 0);
        EXPECT_EQ(r.bFinal, 1);
        EXPECT_EQ(r.nHeat, 5);
        EXPECT_EQ(r.strTrack, "Club track");
        EXPECT_EQ(r.nLane, 3);
        EXPECT_EQ(r.dLaps, 7.0);
        // dScore and dTotalLaps both take the lane's distance 12.5, while dLaps takes its heat
        // laps 7.
        EXPECT_EQ(r.dScore, 12.5);
        EXPECT_EQ(r.dTotalLaps, 12.5);
        EXPECT_EQ(r.dBestLap, 4.125);
        EXPECT_EQ(r.dLastLap, c.dLastLap);
        EXPECT_EQ(r.strDriver, c.pszDriver);
        EXPECT_EQ(r.strComment, c.nEntry >= 0 ? "Red car" : "");
        EXPECT_EQ(r.nStartHeat, c.nEntry >= 0 ? 2 : 0);
        EXPECT_EQ(r.nStartLane, c.nEntry >= 0 ? 3 : 0);
    }
}

TEST_F(ScoreBoard, HighScoreResetAndTrackConfigurationRecords)
{
    g_pSettings->RacewayName.Set("Club");
    const std::string strLong(40, 'x');
    // A 40-character name goes out cut to 39. The high-score record carries the start-lane
    // argument 4 in nStartLane, lane 1, heat 0 and last lap -1.
    m_pBoard->SendHighScoreRecord(strLong, 33.5, 4, 4.512);
    // With 0 a plain reset on lane 1 is posted. With a nonzero number the per-entry reset is
    // posted, carrying that number (3 here) in nLane.
    m_pBoard->ResetScoreBoard_2(0);
    m_pBoard->ResetScoreBoard_2(3);
    auto records = Posted();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].strDriver, std::string(39, 'x'));
    EXPECT_EQ(records[0].dScore, 33.5);
    EXPECT_EQ(records[0].nStartLane, 4);
    EXPECT_EQ(records[0].dLastLap, -1.0);
    EXPECT_EQ(records[0].dBestLap, 4.512);
    EXPECT_EQ(records[0].nLane, 1);
    EXPECT_EQ(records[0].bFinal, 1);
    EXPECT_EQ(records[0].nHeat, 0);
    EXPECT_EQ(records[0].strTrack, "Club");
    EXPECT_EQ(records[1].eCmd, eCMD_SCOREBOARD_RESET);
    EXPECT_EQ(records[1].nLane, 1);
    EXPECT_EQ(records[2].eCmd, eCMD_SCOREBOARD_RESET_nENTRY);
    EXPECT_EQ(records[2].nLane, 3);

    // The high-score name reaches the list cut to 39 characters.
    m_pBoard->SendHighScoreRecord(strLong, 33.5, 4, 4.512);
    // The same record, now ticked into the board, shows the cut name in the driver column.
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), std::vector<std::string>{std::string(39, 'x')});

    // The configuration goes out as sub-command 4 and is returned.
    g_pSettings->NumberOfLanes.Set(6);
    m_link.m_settings.nRemoteTrackNumber = 2;
    // Builds the text from the remote track number, the lane count and the raceway name. It both
    // posts the text as a remote command and returns it, so the popped command can be compared
    // with the return value.
    const std::string strText = m_pBoard->BroadcastOurTrackConfiguration();
    EXPECT_EQ(strText, "TrackNumber=2 NumberOfLanes=6 TrackName=\"Club\"");
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    std::uint32_t n = 0;
    std::uint8_t* p = pOutbox->PopMessage(&n);
    ASSERT_NE(p, nullptr);
    structRemoteCommand command;
    EXPECT_TRUE(DecodeRemoteCommand(p, n, command));
    pOutbox->FreeMessage(p);
    EXPECT_EQ(command.nSubCommand, eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA);
    EXPECT_EQ(command.strText, strText);
}

TEST_F(ScoreBoard, RacingFormScoreRules)
{
    // Round 2 selects the "10.50" result, which is the score in the points and style-3 cases.
    // ResultFactor 2 scales the converted cases.
    g_pSettings->Round.Set(2);
    g_pSettings->ResultFactor.Set(2.0);
    g_pSettings->TrackSections.Set(100);
    struct Case
    {
        const char* pszName;
        bool bPoints, bPrediction, bConvert, bPerRound;
        long nStyle;
        int nRaceType;
        double dExpected;
    };
    // Entry 0: heat 3, round-2 result 10.50, heat-3 result 7.25, time raced
    // 95, offsets 1.25 laps and 3 points; its prediction is 40.
    const Case cases[] = {
        {"points", true, true, false, true, 0, eRaceTypeHeatRace, 10.5},
        {"prediction", false, true, false, true, 0, eRaceTypeHeatRace, 40.0},
        {"prediction converted to points", false, true, true, true, 0, eRaceTypeHeatRace, 80.0},
        {"finish time (style 3)", false, false, false, true, 3, eRaceTypeHeatRace, 10.5},
        {"laps with offset laps", false, false, false, true, 0, eRaceTypeHeatRace, 11.75},
        {"points of laps with offset points", false, false, true, true, 0, eRaceTypeHeatRace, 24.0},
        {"move-up heat ranks by heat", false, false, false, false, 0, eRaceTypeMoveUpHeatRace, 300008.5},
    };
    AddEntry("Anna", "3", "2");
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetRaceResult(0, "10.50", 2);
    pEntries->SetRaceResult(0, "7.25", 3);
    pEntries->SetTimeRaced(0, "95");
    pEntries->SetOffsetLaps(0, "1.25");
    pEntries->SetOffsetPoints(0, "3");
    // The driverless entry accounts for the single posted record in each case.
    AddEntry("");  // no driver: no row
    // Worked numbers: 80 is the prediction 40 times the factor 2; 11.75 is 10.5 plus 1.25 offset
    // laps; 24 is 10.5 times 2 plus 3 offset points. The move-up heat case ranks by heat, with 8.5
    // being the heat-3 result 7.25 plus 1.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_script.bPoints = c.bPoints;
        m_script.bPerRound = c.bPerRound;
        g_pSettings->Prediction.Set(c.bPrediction);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        // bConvert sets both the client role and the conversion setting together.
        m_link.m_runtime.bClient = c.bConvert;
        m_link.m_settings.bConvertToPoints = c.bConvert;
        m_pEngine->SetRaceType(c.nRaceType);
        m_pBoard->InitScoreBoard();
        const auto records = Posted();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].dScore, c.dExpected, 1e-9);
        EXPECT_EQ(records[0].nStartHeat, 3);
        EXPECT_EQ(records[0].nStartLane, 2);
        // The form's records carry no lane and no heat laps.
        EXPECT_EQ(records[0].nLane, 0);
        EXPECT_EQ(records[0].dLaps, 0.0);
        // Total laps is the time raced 95 in style 3, the heat-3 result 7.25 in the move-up heat
        // race, and the round-2 result 10.5 otherwise.
        const double dTotal = c.nStyle == 3 ? 95.0 : c.nRaceType == eRaceTypeMoveUpHeatRace ? 7.25 : 10.5;
        EXPECT_EQ(records[0].dTotalLaps, dTotal);
    }
    // Ranked by best lap: the best time is the score.
    m_pEngine->SetRaceType(eRaceTypeHeatRace);
    // When the format ranks by best lap, entry 0's best time 4.512 becomes both the score and the
    // best lap, and total laps stay 0.
    m_script.bRanksByBest = true;
    pEntries->SetBestTime(0, "4.512");
    m_pBoard->InitScoreBoard();
    const auto records = Posted();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dScore, ConvertCsTimeToNumber("4.512"));
    EXPECT_EQ(records[0].dBestLap, records[0].dScore);
    EXPECT_EQ(records[0].dTotalLaps, 0.0);
}

TEST_F(ScoreBoard, QualifyingFormRunsFromTheLastEntry)
{
    AddEntry("Anna");
    AddEntry("Bert");
    AddEntry("Cleo");
    CEntryList::GetInstance()->SetBestTime(1, "4.750");
    // Qualifying texts per entry. Only Bert also has a best time, 4.750, so his record is the one
    // checked in detail.
    m_script.qual = {{0, "12.30"}, {1, "15.10"}, {2, "9.50"}};
    g_pSettings->Heat.Set(2);
    // For both qualifying types and for modes 0, 1 and 4, the records come from the last entry to
    // the first: Cleo, Bert, Anna.
    for (int nType : {eRaceTypeQualifying, eRaceTypeQ1Q2Q3}) {
        m_pEngine->SetRaceType(nType);
        for (long nMode : {0L, 1L, 4L}) {
            SCOPED_TRACE(CUtil::FormatC("type %d mode %ld", nType, nMode));
            g_pSettings->QualMode.Set(nMode);
            m_pBoard->InitScoreBoard();
            const auto records = Posted();
            ASSERT_EQ(records.size(), 3u);
            EXPECT_EQ(records[0].strDriver, "Cleo");
            EXPECT_EQ(records[1].strDriver, "Bert");
            EXPECT_EQ(records[2].strDriver, "Anna");
            EXPECT_EQ(records[1].dScore, ConvertCsTimeToNumber("15.10"));
            EXPECT_EQ(records[1].dBestLap, ConvertCsTimeToNumber("4.750"));
            // In mode 0 total laps stay 0. In modes 1 and 4 the score 15.10 is copied into both
            // total laps and laps.
            EXPECT_EQ(records[1].dTotalLaps, nMode == 0 ? 0.0 : records[1].dScore);
            EXPECT_EQ(records[1].dLaps, records[1].dTotalLaps);
            EXPECT_EQ(records[1].nHeat, 2);
        }
    }
}

TEST_F(ScoreBoard, RefusedAndGhostRecordsNeverReachTheList)
{
    AddEntry("Anna");
    AddEntry("-");
    AddEntry("Cleo");
    // Entry 2 (Cleo) is refused by the format. Entry 1's driver "-" and the "-" high score are the
    // ghost records, so only Anna gets a row.
    m_script.refused = {2};
    m_pBoard->InitScoreBoard();
    m_pBoard->SendHighScoreRecord("-", 5.0, 1, 4.0);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), std::vector<std::string>{"Anna"});
}

// ---------------------------------------------------------------- dispatch

TEST_F(ScoreBoard, DispatchOfEveryCommand)
{
    struct Case
    {
        const char* pszName;
        std::vector<std::uint8_t> message;
        bool bClient, bServer;
        long nMode;
        std::vector<std::string> expected;
    };
    // Builds a remote command with the given sub-command and text, arriving from the given origin;
    // origin 0 makes it this copy's own.
    const auto remote = [](int nSub, const std::string& s, int nOrigin) {
        return WithOrigin(EncodeRemoteCommand(nSub, s), nOrigin);
    };
    // Anna's record cut to 100 bytes, with the int32 100 written over its first four bytes. The
    // decoder drops it as short and adds one log line.
    auto shortRecord = RecordMessage("Anna", 7);
    shortRecord.resize(100);
    std::int32_t n100 = 100;
    std::memcpy(shortRecord.data(), &n100, 4);
    // Each case sets the roles and coordination mode, posts one message and ticks once. A message
    // of origin 0 is only forwarded, except a close, which also stops that side. In these cases a
    // start is obeyed only by a client in mode 3 and a reset-all never is. An entry list is
    // applied in modes 2 and 3, a race setup in modes 1 and 2, and only while a side runs.
    const Case cases[] = {
        {"local close server", EncodeBareCommand(eCMD_CLOSE_SERVER), false, true, 2, {"Server eCMD_CLOSE_SERVER", "StopServer"}},
        {"local close client", EncodeBareCommand(eCMD_CLOSE_CLIENT), true, false, 2, {"Client eCMD_CLOSE_CLIENT", "StopClient"}},
        {"close server from a peer", WithOrigin(EncodeBareCommand(eCMD_CLOSE_SERVER), 7), false, true, 2, {"Server eCMD_CLOSE_SERVER"}},
        {"close client from a peer", WithOrigin(EncodeBareCommand(eCMD_CLOSE_CLIENT), 7), true, false, 2, {"Client eCMD_CLOSE_CLIENT"}},
        {"local start is only sent", remote(6, "", 0), true, false, 3, {"Client eCMD_CSTRING/eREMOTE_COMMAND_START"}},
        {"start from the server in mode 3", remote(6, "", 7), true, false, 3, {"Client eCMD_CSTRING/eREMOTE_COMMAND_START", "Start"}},
        {"start in mode 2", remote(6, "", 7), true, false, 2, {"Client eCMD_CSTRING/eREMOTE_COMMAND_START"}},
        {"start to a server", remote(6, "", 7), false, true, 3, {"Server eCMD_CSTRING/eREMOTE_COMMAND_START"}},
        {"reset all is never obeyed", remote(7, "", 7), true, false, 3, {"Client eCMD_CSTRING=7"}},
        {"entry list from the server in mode 2", remote(1, "E", 7), true, false, 2,
         {"Client eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA", "Entrylist(E)"}},
        {"entry list from a client in mode 3", remote(1, "E", 7), false, true, 3,
         {"Server eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA", "Entrylist(E)"}},
        {"entry list in mode 1", remote(1, "E", 7), false, true, 1, {"Server eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA"}},
        {"entry list in mode 0", remote(1, "E", 7), true, false, 0, {"Client eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA"}},
        {"entry list while the link does not run", remote(1, "E", 7), false, false, 2, {}},
        {"race setup from the server in mode 1", remote(2, "S", 7), true, false, 1,
         {"Client eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA", "RaceSetup(S)"}},
        {"race setup from a client in mode 2", remote(2, "S", 7), false, true, 2,
         {"Server eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA", "RaceSetup(S)"}},
        {"race setup in mode 0", remote(2, "S", 7), false, true, 0, {"Server eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA"}},
        {"race setup while the link does not run", remote(2, "S", 7), false, false, 1, {}},
        {"local entry list is only sent", remote(1, "E", 0), false, false, 2, {}},
        {"unknown sub-command", remote(9, "x", 7), false, false, 2, {}},
        {"short record is dropped", shortRecord, false, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_log.clear();
        m_link.m_log.lines.clear();
        m_link.m_runtime.bClient = c.bClient;
        m_link.m_runtime.bServer = c.bServer;
        m_link.m_settings.nCoordinationMode = c.nMode;
        Post(c.message);
        // One tick per case. In every case no row is made and the queue ends up empty.
        m_pBoard->ScoreboardTimerTick();
        EXPECT_EQ(m_log, c.expected);
        EXPECT_EQ(m_pBoard->GetRowCount(), 0);
        EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
    }
    // Refusals of a start and of a reset were logged for the user; the short
    // record by the decoder.
    m_link.m_log.lines.clear();
    // As a client in mode 2, the start is refused. Together with the reset-all and the short
    // record, this gives three log lines, and the first two have 1 as their second element.
    m_link.m_runtime.bClient = true;
    m_link.m_settings.nCoordinationMode = 2;
    Post(remote(6, "", 7));
    Post(remote(7, "", 7));
    Post(shortRecord);
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(m_link.m_log.lines.size(), 3u);
    EXPECT_EQ(m_link.m_log.lines[0].second, 1);
    EXPECT_EQ(m_link.m_log.lines[1].second, 1);

    // An entry list and a race setup dropped in "No coordination": a line
    // each in the link log and in the chat window, saying what and why.
    m_link.m_log.lines.clear();
    // Mode 0 refuses both the entry list and the race setup. Each refusal writes a link-log line
    // naming the message and origin, and a chat line in parentheses.
    m_link.m_settings.nCoordinationMode = 0;
    Post(remote(1, "E", 7));
    Post(remote(2, "S", 7));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_link.m_log.Texts(),
              (std::vector<std::string>{
                  "eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA from connection 7 ignored: this track shares its "
                  "entry list only with \"Tracks One-by-One\" or \"Race as one large track\", not with \"No coordination\"",
                  "eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA from connection 7 ignored: this track shares its "
                  "race setup only while the tracks race together, not with \"No coordination\""}));
    EXPECT_EQ(m_link.m_log.lines[0].second, 1);
    // The last two chat lines are joined by "\r\n": the entry list's line comes first and the race
    // setup's second.
    const std::string strChat = CChatLog::GetInstance()->GetLastLines(2);
    EXPECT_EQ(strChat.substr(0, strChat.find("\r\n")),
              "(Entry list from connection 7 not applied: this track shares its entry list only with \"Tracks "
              "One-by-One\" or \"Race as one large track\", not with \"No coordination\")");
    EXPECT_NE(strChat.find("\r\n(Race setup from connection 7 not applied: "), std::string::npos);
}

TEST_F(ScoreBoard, TrackConfigurationCommandsFromPeers)
{
    CMultiTrackConfiguration* pConfig = CMultiTrackConfiguration::GetInstance();
    // Starts from no known tracks, so the one record afterwards can only be peer 9's.
    pConfig->Clear();
    Post(WithOrigin(EncodeRemoteCommand(4, "TrackNumber=2 NumberOfLanes=4 TrackName=\"B\""), 9));
    Post(EncodeRemoteCommand(4, "TrackNumber=3 NumberOfLanes=4 TrackName=\"C\""));  // own: only sent
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(pConfig->GetRecords().size(), 1u);
    EXPECT_EQ(pConfig->GetRecords()[0].nOrigin, 9);
    // Sub-command 5 from the same peer leaves no record.
    Post(WithOrigin(EncodeRemoteCommand(5, ""), 9));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_TRUE(pConfig->GetRecords().empty());

    // A ping of the configuration is answered in the same tick: the client
    // sees the answer before the tick ends.
    m_link.m_runtime.bClient = true;
    m_log.clear();
    Post(WithOrigin(EncodeRemoteCommand(3, ""), 9));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_log, (std::vector<std::string>{"Client eCMD_CSTRING/eREMOTE_COMMAND_PING_CONFIGURATION",
                                               "Client eCMD_CSTRING/eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA"}));
    // There were three ScoreboardTimerTick calls in this test, and each called OnScoreboardTick
    // once.
    EXPECT_EQ(m_handOver.nTicks, 3);
}

TEST_F(ScoreBoard, RowsFromSeveralSourcesAndResets)
{
    PostRow("Anna", 0, 5.0);
    PostRow("Anna", 4, 6.0);  // the same driver from a linked copy: one row, the later source
    PostRow("Bert", 0, 4.0);
    PostRow("Cleo", 4, 3.0);
    PostRow("Dora", 5, 2.0);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"Anna", "Bert", "Cleo", "Dora"}));
    // Origin 0 shows an empty source. Anna's row took origin 4 and score 6.0 from the later
    // record.
    EXPECT_EQ(Column(eSBColSource), (std::vector<std::string>{"4", "", "4", "5"}));
    EXPECT_EQ(m_pBoard->GetRow(0).dScore, 6.0);

    // A local reset removes only this copy's rows; a remote one only that copy's.
    Post(RecordMessage("", 0, 0, eCMD_SCOREBOARD_RESET));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"Anna", "Cleo", "Dora"}));
    // The reset from origin 4 removes Anna and Cleo and leaves Dora, who has origin 5.
    Post(RecordMessage("", 4, 0, eCMD_SCOREBOARD_RESET));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"Dora"}));

    // 101 with entry 2 removes the rows of round 3, whatever their source.
    PostRow("3:Anna", 0, 3.0);
    PostRow("3:Bert", 6, 2.0);
    PostRow("13:Cleo", 0, 1.0);
    PostRow("3Dan", 0, 0.5);
    // A row goes only if its driver starts with the round number followed by a colon. So "13:Cleo"
    // and "3Dan" stay, while "3:Bert" goes although it came from origin 6.
    Post(RecordMessage("", 0, 0, eCMD_SCOREBOARD_RESET_nENTRY, 2));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"Dora", "13:Cleo", "3Dan"}));

    // The entry number of a linked copy is counted on in 64 bits.
    PostRow("2147483648:Eve", 0, 1.0);
    PostRow("-2147483648:Fay", 0, 1.0);
    // INT_MAX plus one is 2147483648, which matches Eve's prefix only when counted in 64 bits.
    // Fay's negative number matches nothing and stays; the reset's own origin 9 plays no part.
    Post(RecordMessage("", 9, 0, eCMD_SCOREBOARD_RESET_nENTRY, INT_MAX));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"Dora", "13:Cleo", "-2147483648:Fay", "3Dan"}));
}

TEST_F(ScoreBoard, FinalRowsOfLinkedCopiesReachTheStatisticsInVirtualLanes)
{
    auto final = [](int nOrigin) {
        structScoreboardRecord record;
        record.strDriver = "Anna";
        record.strComment = "Team";
        record.bFinal = 1;
        record.nOrigin = nOrigin;
        record.dHeatPoints = 12.25;
        record.dTotalPoints = 30.5;
        record.nLane = 6;
        record.nHeat = 2;
        record.dBestLap = 4.512;
        return Bytes(record);
    };
    // Over the four coordination modes, the origin-0 record is posted each time, and the origin-3
    // record reaches the statistics in exactly one mode.
    for (long nMode : {0L, 1L, 2L, 3L}) {
        m_link.m_settings.nCoordinationMode = nMode;
        Post(final(0));  // this copy's own: never
        Post(final(3));
        m_pBoard->ScoreboardTimerTick();
    }
    ASSERT_EQ(m_script.statistics.size(), 1u);
    // The expected line has the comment, heat points, total points, lane 6 and heat 2 as posted, 0
    // for the fifth number, an empty text and a final 0. The best lap passes through a float, so
    // 4.512f is formatted the same way.
    EXPECT_EQ(m_script.statistics[0], CUtil::FormatC("Anna|Team|12.25|30.5|6|2|0|%.9g||0", static_cast<double>(4.512f)));
}

TEST_F(ScoreBoard, CheckPointTickDefersTheMainWindowCommands)
{
    m_link.m_runtime.bClient = true;
    m_link.m_settings.nCoordinationMode = 3;
    Post(WithOrigin(EncodeRemoteCommand(1, "E"), 7));
    PostRow("Anna", 7, 5.0);
    Post(WithOrigin(EncodeRemoteCommand(6, ""), 7));
    Post(WithOrigin(EncodeRemoteCommand(7, ""), 7));
    // The checkpoint tick drains the queue: the row is added and all four commands are forwarded
    // to the client side, but the entry-list and start handlers are held back.
    m_pBoard->CheckPointTimerTick();
    // Rows and the link's forwarding as always; the handlers wait.
    EXPECT_EQ(Column(eSBColDriver), std::vector<std::string>{"Anna"});
    EXPECT_EQ(m_log.size(), 4u);
    for (const std::string& s : m_log) EXPECT_EQ(s.rfind("Client ", 0), 0u) << s;
    m_log.clear();
    // The next regular tick runs them first, in queue order, before the new messages.
    Post(WithOrigin(EncodeRemoteCommand(2, "S"), 7));
    // The next regular tick first runs the held Entrylist and Start in queue order, then forwards
    // and applies the race setup posted since. The held reset-all is never obeyed.
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_log, (std::vector<std::string>{"Entrylist(E)", "Start", "Client eCMD_CSTRING/eREMOTE_COMMAND_RACE_SETUP_DATA",
                                               "RaceSetup(S)"}));
    m_log.clear();
    // Held handlers run once; a further quiet tick logs nothing.
    m_pBoard->ScoreboardTimerTick();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ScoreBoard, MessagePostedWhileDrainingIsAppliedInTheSameTick)
{
    // The entry-list handler posts a high-score record while the tick is still draining.
    m_mainDlg.onEntrylist = [this] { m_pBoard->SendHighScoreRecord("Late", 7.0, 1, 4.0); };
    m_link.m_runtime.bClient = true;  // an entry list from the server, in track rotation
    Post(WithOrigin(EncodeRemoteCommand(1, "E"), 7));
    m_pBoard->ScoreboardTimerTick();
    // The late record was taken in the same tick and ranked, so it shows with position "  1".
    EXPECT_EQ(Column(eSBColDriver), std::vector<std::string>{"Late"});
    EXPECT_EQ(Column(eSBColPosition), std::vector<std::string>{"  1"});
}

TEST_F(ScoreBoard, AFloodIsTakenAFewHundredMessagesATickInItsOrder)
{
    // A linked copy's flood of rows: one tick takes its bound, the next tick the rest.
    const int nFlood = CScoreBoardDlgLogic::eMaxMessagesPerTick + 44;
    for (int i = 0; i < nFlood; ++i) PostRow("Row" + std::to_string(i), 4, 1.0 + i);
    m_pBoard->ScoreboardTimerTick();
    // The first tick takes exactly eMaxMessagesPerTick messages, in order, and leaves the rest
    // queued.
    EXPECT_EQ(m_pBoard->GetRowCount(), CScoreBoardDlgLogic::eMaxMessagesPerTick);
    EXPECT_FALSE(CLinkOutbox::GetInstance()->IsEmpty());
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_pBoard->GetRowCount(), nFlood);
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
}

// ---------------------------------------------------------------- order

TEST_F(ScoreBoard, SortRenumberAndDelta)
{
    struct Case
    {
        const char* pszName;
        bool bInLaps;
        int nMode;
        std::vector<std::pair<std::string, double>> rows;  // arrival order
        std::vector<std::string> drivers, positions, deltas;
    };
    // Laps: B and C tie at 12.5 and keep their arrival order; the deltas are 0, 12.5-10.25 = 2.25
    // and 10.25-3 = 7.25 to the row above. Lap times: A's 0 has no time and goes last with no
    // delta, and 4.512-4.25 = 0.262. Race time: 312.5-301.2 = 11.300. Points get no deltas.
    // Distance: 6-5 = 1.00.
    const Case cases[] = {
        {"laps, best first", true, eScoreModeLaps,
         {{"A", 10.25}, {"B", 12.5}, {"C", 12.5}, {"D", 3.0}},
         {"B", "C", "A", "D"}, {"  1", "  2", "  3", "  4"}, {"", "0", "2.25", "7.25"}},
        {"practice lap times: no time last", false, eScoreModeLapTime,
         {{"A", 0.0}, {"B", 4.512}, {"C", 4.25}},
         {"C", "B", "A"}, {"  1", "  2", "  3"}, {"", "0.262", ""}},
        {"style-3 finish times beyond 99 s", false, eScoreModeRaceTime,
         {{"A", 312.5}, {"B", 301.2}},
         {"B", "A"}, {"  1", "  2"}, {"", "11.300"}},
        {"points: no deltas", true, eScoreModeTwoDecimals,
         {{"A", 3.0}, {"B", 9.0}},
         {"B", "A"}, {"  1", "  2"}, {"", ""}},
        {"distance: the row above minus this one", true, eScoreModeDistance,
         {{"A", 5.0}, {"B", 6.0}},
         {"B", "A"}, {"  1", "  2"}, {"", "1.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pBoard->DeleteAllRows();
        m_script.bInLaps = c.bInLaps;
        m_pBoard->SetScoreMode(c.nMode);
        for (const auto& [strDriver, dScore] : c.rows) PostRow(strDriver, 0, dScore);
        m_pBoard->ScoreboardTimerTick();
        EXPECT_EQ(Column(eSBColDriver), c.drivers);
        EXPECT_EQ(Column(eSBColPosition), c.positions);
        std::vector<std::string> deltas = Column(eSBColDelta);
        // The delta cells are padded on the left, so leading spaces are removed before comparing.
        for (std::string& s : deltas) s.erase(0, s.find_first_not_of(' '));
        EXPECT_EQ(deltas, c.deltas);
    }
    // UpdateDeltaColumn on its own: the row above, never the leader; a
    // negative difference (rows in a heading's order) shows zero.
    m_pBoard->DeleteAllRows();
    m_pBoard->SetScoreMode(eScoreModeLaps);
    m_script.bSorts = false;
    PostRow("A", 0, 4.25);
    PostRow("B", 0, 4.5);
    PostRow("C", 0, 3.0);
    m_pBoard->ScoreboardTimerTick();
    m_pBoard->UpdateDeltaColumn();
    EXPECT_EQ(Column(eSBColDelta), (std::vector<std::string>{"", "  0", " 1.50"}));
}

TEST_F(ScoreBoard, QueuedPracticeKeepsArrivalOrderAndQuietTicksSortNothing)
{
    // Without sorting, rows keep their arrival order and get no positions or deltas. The three
    // records cause one refresh in one tick.
    m_script.bSorts = false;  // queued practice
    PostRow("C", 0, 1.0);
    PostRow("A", 0, 9.0);
    PostRow("B", 0, 5.0);
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(Column(eSBColPosition), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Column(eSBColDelta), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(m_services.nRefreshes, 1);

    // A heading click orders by driver; a tick without changes leaves it so.
    m_script.bSorts = true;
    // false sorts the driver column ascending, and the positions are renumbered to the new order.
    m_pBoard->SortOnColumn(eSBColDriver, false);
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Column(eSBColPosition), (std::vector<std::string>{"  1", "  2", "  3"}));
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"A", "B", "C"}));
    // A tick with nothing new does not refresh, re-sort or mark the rows changed.
    EXPECT_EQ(m_services.nRefreshes, 1);
    EXPECT_FALSE(m_pBoard->IsRowsChanged());
}

TEST_F(ScoreBoard, HeadingSortPutsEmptyCellsLast)
{
    m_pBoard->SetScoreMode(eScoreModeLapTime);
    m_script.bSorts = false;
    PostRow("B", 0, 4.5);
    PostRow("A", 0, 0.0);
    PostRow("C", 0, 4.25);
    m_pBoard->ScoreboardTimerTick();
    // Ascending lap time puts C (4.25) before B (4.5). A, with 0 and so no time, stays last in the
    // descending order too.
    m_pBoard->SortOnColumn(eSBColScore, false);
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"C", "B", "A"}));
    m_pBoard->SortOnColumn(eSBColScore, true);
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"B", "C", "A"}));
    m_pBoard->SortOnColumn(eSBColDriver, true);
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"C", "B", "A"}));

    // A best lap without a time ("---") ends last as well.
    const std::vector<std::pair<std::string, double>> bests = {{"C", 4.3}, {"A", NO_TIME}, {"B", 4.4}};
    for (const auto& [strDriver, dBest] : bests) {
        structScoreboardRecord record;
        record.eCmd = eCMD_SCOREBOARD_DATA;
        record.strDriver = strDriver;
        record.nLane = 1;
        record.dBestLap = dBest;
        Post(Bytes(record));
    }
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(Column(eSBColBestTime), (std::vector<std::string>{"4.300", "4.400", "---"}));
    m_pBoard->SortOnColumn(eSBColBestTime, false);
    EXPECT_EQ(Column(eSBColDriver), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(ScoreBoard, StandingOnTheMainWindow)
{
    g_pSettings->Prediction.Set(true);
    g_pSettings->PredictionOnMain.Set(true);
    g_pSettings->RaceDurationStyle.Set(0);
    m_pBoard->SetScoreMode(eScoreModeLaps);
    ASSERT_TRUE(m_pEngine->IsPredictionShown());
    // By score the order is Cleo 20, Bert 15, Anna 12. Anna on lane 2 is third, so her lane reads
    // "#3 -  12".
    PostRow("Anna", 0, 12.0, 2);
    PostRow("Bert", 0, 15.0, 1);
    // Lane 3's field gets an empty standing line above its record holder.
    PostRow("Cleo", 5, 20.0, 3);  // a linked copy's row on lane 3 is not this lane's
    // Bit 3 marks the fourth lane, whose field the board never sets.
    m_pEngine->nNewTrackRecordMask = 1 << 3;
    m_pBoard->ScoreboardTimerTick();
    EXPECT_EQ(m_pBoard->GetLaneStandingText(2), "#3 -  12");
    EXPECT_EQ(m_pBoard->GetLaneStandingText(3), "");
    CFieldSurface& surface = m_mainDlg.surface;
    EXPECT_EQ(surface.texts[MainLaneIds(0).nRecord], "#2 -  15\n4.100 Holder1");
    EXPECT_EQ(surface.texts[MainLaneIds(1).nRecord], "#3 -  12\n4.200 Holder2");
    EXPECT_EQ(surface.texts[MainLaneIds(2).nRecord], "\n4.300 Holder3");
    EXPECT_EQ(surface.sets.count(MainLaneIds(3).nRecord), 0u);  // a new record shows there
    // The lane record field is sized to 2 rows with a fit of 14.
    EXPECT_EQ(surface.sizing[MainLaneIds(0).nRecord], std::make_pair(2, 14));
    // Unchanged fields are not set again.
    m_pBoard->ScoreboardTimerTick();
    m_pBoard->ScoreboardTimerTick();
    // Two ticks with no change leave the set count at one.
    EXPECT_EQ(surface.sets[MainLaneIds(0).nRecord], 1);
    // Without the prediction on the main window nothing is written.
    g_pSettings->PredictionOnMain.Set(false);
    PostRow("Bert", 0, 25.0, 1);
    m_pBoard->ScoreboardTimerTick();
    // With PredictionOnMain off, Bert's new score 25 does not reach the field, which keeps its old
    // text.
    EXPECT_EQ(surface.texts[MainLaneIds(0).nRecord], "#2 -  15\n4.100 Holder1");
}

// ---------------------------------------------------------------- life

TEST_F(ScoreBoard, WithoutAScoreboardTheTickDropsEveryMessage)
{
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    // The default services send the tick to whatever board exists, if any.
    IRaceControlServices services;
    // After the board is gone.
    m_pBoard.reset();
    EXPECT_EQ(m_pEngine->m_pScoreboard, nullptr);
    EXPECT_EQ(CScoreBoardDlgLogic::GetInstance(), nullptr);
    PostRow("Anna", 0, 1.0);
    Post(WithOrigin(EncodeRemoteCommand(6, ""), 7));
    // With no board the tick still empties the queue: the row and the start are dropped and
    // nothing is logged.
    services.ScoreboardTimerTick();
    EXPECT_TRUE(pOutbox->IsEmpty());
    EXPECT_TRUE(m_log.empty());

    // The main window's services make the board at start-up and close it.
    CMainDlgServices mainServices;
    mainServices.SetScoreBoardMainDlg(&m_mainDlg);
    // Posted before CreateScoreBoard, so it is dropped like the others.
    PostRow("Early", 0, 1.0);
    services.ScoreboardTimerTick();
    EXPECT_TRUE(pOutbox->IsEmpty());
    // Creating the board registers it with the engine and as the single instance.
    mainServices.CreateScoreBoard();
    ASSERT_NE(mainServices.GetScoreBoard(), nullptr);
    EXPECT_EQ(m_pEngine->m_pScoreboard, mainServices.GetScoreBoard());
    EXPECT_EQ(CScoreBoardDlgLogic::GetInstance(), mainServices.GetScoreBoard());
    PostRow("Anna", 0, 1.0);
    services.ScoreboardTimerTick();
    EXPECT_EQ(mainServices.GetScoreBoard()->GetRowCount(), 1);
    // The reset takes effect on the next tick, which removes this copy's row.
    mainServices.ResetScoreBoard();
    services.ScoreboardTimerTick();
    EXPECT_EQ(mainServices.GetScoreBoard()->GetRowCount(), 0);
    // Closing clears both the engine's pointer and the instance.
    mainServices.CloseScoreBoard();
    EXPECT_EQ(m_pEngine->m_pScoreboard, nullptr);
    EXPECT_EQ(CScoreBoardDlgLogic::GetInstance(), nullptr);
    PostRow("Late", 0, 1.0);
    services.ScoreboardTimerTick();
    EXPECT_TRUE(pOutbox->IsEmpty());
}

// ---------------------------------------------------------------- a race

namespace {
// The tick's services with the real scoreboard road for lane records.
class CLaneRecordServices : public CFakeTickServices
{
public:
    // Keeps the fake's own handling and then also calls the IRaceControlServices version, so lane
    // records reach the board during the race.
    void SendLaneRecord(int nLane, bool bFinal) override
    {
        CFakeTickServices::SendLaneRecord(nLane, bFinal);
        IRaceControlServices::SendLaneRecord(nLane, bFinal);
    }
};
}  // namespace

namespace {
// A heat race of four drivers on the lap-timer simulator, driven through the
// main tick with a hand-stepped race clock.
class CSimulatorRace
{
public:
    // Lanes 0 to 3 get entries 0 to 3 at the start of the stint, and the format sends lane
    // records.
    CSimulatorRace()
    {
        script.bSendsLaneRecords = true;
        script.nStintEntries = 4;
    }
    // The tick was made from the engine, core, view, services and timer, so it is ended before any
    // of them.
    ~CSimulatorRace() { pTick.reset(); }
    // The engine with four lanes and four drivers (settings given first).
    CEngine& MakeEngine(const std::function<void()>& settings = {})
    {
        CEngine& engine = bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(4);
        g_pSettings->GlowTime.Set(2);
        // Caller settings run after the lane count and glow time, before the race type is set and
        // the drivers are added.
        if (settings) settings();
        engine.SetRaceType(eRaceTypeHeatRace);
        for (const char* psz : {"Anna", "Bert", "Cleo", "Dora"}) {
            CEntryList* pEntries = CEntryList::GetInstance();
            const int n = pEntries->GetCount();
            EXPECT_TRUE(pEntries->SetCount(n + 1, true));
            pEntries->SetDriver(n, psz);
        }
        // Opening the timing link starts reading from the simulator, as the hook on every port
        // supplies it.
        engine.OpenTimingLink();
        EXPECT_TRUE(CChronzet::GetInstance()->IsReading());
        return engine;
    }
    // The main tick, then the start.
    void Start()
    {
        CEngine& engine = *bed.m_pEngine;
        pCore = std::make_unique<CEngineRaceControlCore>(engine);
        services.bRealPower = true;
        // A second stop pauses the lanes.
        view.onStop2 = [&engine] { engine.PauseLanes(); };
        pTick = std::make_unique<CMainTick>(engine, view, *pCore, services, timer);
        pTick->StartTimer();
        // The start must leave the engine racing before Drive may feed passings.
        pTick->OnButtonStart();
        ASSERT_EQ(engine.GetRaceState(), eRaceStateRacing);
    }
    void Tick() { ASSERT_TRUE(pTick->OnTimer(pTick->GetTimerHandle())); }
    // Passings of different counts on the four lanes (4, 3, 5, 2), each after
    // the clock moved on; every tick is followed by afterTick.
    void Drive(int nStepMs, const std::function<void()>& afterTick = {})
    {
        CEngine& engine = *bed.m_pEngine;
        // Passings per lane, so Cleo on lane 2 ends with the most laps and Dora on lane 3 with the
        // fewest.
        const int arrPassings[4] = {4, 3, 5, 2};
        for (int nRound = 0; nRound < 5; ++nRound) {
            for (int nLane = 0; nLane < 4; ++nLane) {
                if (nRound >= arrPassings[nLane]) continue;
                // The step grows with lane and round. For example, with nStepMs 4000, lane 2 in
                // round 1 steps 4000 + 500 + 37 = 4537 ms.
                bed.m_pClock->Step(nStepMs + 250 * nLane + 37 * nRound);
                ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
                // The clock in seconds, which the lane's detection time must reach before the next
                // passing.
                const double dExpected = CWatch::GetInstance()->GetTime() / 1000.0;
                CChronzet::GetInstance()->SimulateLaneNow(nLane);
                // Ticks, runs afterTick and sleeps 1 ms repeatedly until the passing shows on the
                // lane, for up to 5000 ms.
                WaitUntil([&] { return std::fabs(engine.GetLane(nLane).dDetectionTime - dExpected) <= 1e-9; }, 5000,
                          [&] {
                              Tick();
                              if (afterTick) afterTick();
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          });
                ASSERT_LT(std::fabs(engine.GetLane(nLane).dDetectionTime - dExpected), 1e-9);
            }
        }
        // Three more ticks let the last passings reach the board.
        for (int i = 0; i < 3; ++i) {
            Tick();
            if (afterTick) afterTick();
        }
    }

    // The lap-timer simulator on every port; it outlives the engine.
    CScopedHook<CChronzetTransportFactoryHook> simulatorTransport{
        [](const std::string&) -> std::shared_ptr<CHardwareAccess> { return std::make_shared<CChronzetSimulator>(); }};
    structFormatScript script;
    CScopedHook<CRaceFormatFactoryHook> formats{[this](int) { return new CScriptedFormat(script); }};
    // Declared after the hooks, so the bed and its engine are destroyed before the hooks are
    // removed.
    CEngineTestBed bed{true};
    std::unique_ptr<CEngineRaceControlCore> pCore;
    CFakeTickView view;
    CLaneRecordServices services;
    CFakeTickTimer timer;
    std::unique_ptr<CMainTick> pTick;
};
}  // namespace

TEST(ScoreBoardRace, HeatRaceOnTheSimulatorFillsTheRows)
{
    CSimulatorRace race;
    CEngine& engine = race.MakeEngine();
    CScoreBoardDlgLogic board(engine);  // goes before the engine
    engine.m_pScoreboard = &board;
    board.SetScoreMode(eScoreModeLaps);
    race.Start();
    auto tick = [&] { race.Tick(); };
    // Four-second steps between passings.
    race.Drive(4000);

    ASSERT_EQ(board.GetRowCount(), 4);
    const char* arrNames[4] = {"Anna", "Bert", "Cleo", "Dora"};
    for (int nLane = 0; nLane < 4; ++nLane) {
        SCOPED_TRACE(nLane);
        const CEngine::structLane& lane = engine.GetLane(nLane);
        EXPECT_GT(lane.dHeatLaps, 0.0);
        int nRow = -1;
        for (int r = 0; r < 4; ++r)
            if (board.GetCell(r, eSBColDriver) == arrNames[nLane]) nRow = r;
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(board.GetCell(nRow, eSBColLane), std::to_string(nLane + 1));
        EXPECT_EQ(board.GetCell(nRow, eSBColScore), CUtil::FormatResultValue(lane.dDistance, eScoreModeLaps, false));
        EXPECT_EQ(board.GetCell(nRow, eSBColTotalLaps), CUtil::FormatLaps(lane.dDistance, false));
        EXPECT_EQ(board.GetCell(nRow, eSBColLaps), CUtil::FormatLaps(lane.dHeatLaps, false));
        EXPECT_EQ(board.GetCell(nRow, eSBColTime),
                  lane.bTimingStartedBefore ? CUtil::FormatLapTime(lane.dLastLap) : std::string("---"));
        EXPECT_EQ(board.GetCell(nRow, eSBColBestTime), CUtil::FormatLapTime(lane.dBestLap));
        EXPECT_EQ(board.GetCell(nRow, eSBColSource), "");
        EXPECT_EQ(board.GetRow(nRow).dScore, lane.dDistance);
    }
    // Most laps first.
    EXPECT_EQ(board.GetCell(0, eSBColDriver), "Cleo");
    // Cleo had five passings and Dora two, so they end first and last.
    EXPECT_EQ(board.GetCell(3, eSBColDriver), "Dora");

    // Two rows of linked copies stay through this copy's reset.
    for (auto [psz, nOrigin] : {std::pair{"Eric", 5}, std::pair{"Fay", 6}}) {
        const auto message = RecordMessage(psz, nOrigin, 1.0);
        ASSERT_TRUE(CLinkOutbox::GetInstance()->PostMessage(message.data(), static_cast<std::uint32_t>(message.size())));
    }
    // The two linked copies' records, one with origin 5 and one with origin 6, join the four lane
    // rows.
    tick();
    EXPECT_EQ(board.GetRowCount(), 6);
    // The local reset removes the four rows of origin 0 and keeps Eric and Fay.
    board.ResetScoreBoard_2(0);
    tick();
    std::vector<std::string> drivers;
    for (int r = 0; r < board.GetRowCount(); ++r) drivers.push_back(board.GetCell(r, eSBColDriver));
    EXPECT_EQ(drivers, (std::vector<std::string>{"Eric", "Fay"}));

}

TEST(ScoreBoardRace, TheLivePageOnTheServerFollowsTheRaceAndIsNeverPartial)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    // Without the FTP server tool the test is skipped with the reason.
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    std::filesystem::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    // Installed until the engine has ended the upload worker.
    CScopedHook<CFileTransferFactoryHook> transferFactory([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    CSimulatorRace race;
    CEngine& engine = race.MakeEngine([] {
        // These settings are made before the race type and the drivers, inside MakeEngine.
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("tester"));
        g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
        g_pSettings->FTPHomePath.Set(std::string("live/"));
        g_pSettings->FTPUpdate.Set(2500L);
    });
    // The shipped templates, the queue and the board, as the windows make them.
    CPublish::CopyShippedFiles(engine.GetProgramPath());
    CPublish publisher;
    CFTPProcessor::GetInstance();
    CScoreBoardDlgLogic board(engine);
    engine.m_pScoreboard = &board;
    board.SetScoreMode(eScoreModeLaps);
    board.LoadTemplates();
    race.Start();
    const std::string strRemote = work.Path() + "root/live/ZeruRudado.htm";
    int nFetched = 0;
    // Called after every tick. It counts each fetch that finds the page and checks that the page
    // starts with the doctype and ends with "</html>\r\n", whose 9 characters the substr takes.
    auto fetch = [&] {
        // Between the delete and the rename the page is briefly missing;
        // whenever it is there it is whole.
        const std::string strPage = ReadBytes(strRemote);
        if (strPage.empty()) return;
        ++nFetched;
        EXPECT_EQ(strPage.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_EQ(strPage.substr(strPage.size() - 9), "</html>\r\n");
    };

    race.Drive(1000, fetch);
    // The last change goes out at the next interval; the server's page then
    // is the board as it stands.
    race.bed.m_pClock->Step(3000);
    ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    for (int i = 0; i < 3; ++i) race.Tick();
    // The server's page lists the drivers in the board's order.
    auto followsTheBoard = [&](const std::string& strPage) {
        size_t nAt = 0;
        for (int r = 0; r < board.GetRowCount() && nAt != std::string::npos; ++r)
            nAt = strPage.find("<td>" + board.GetCell(r, eSBColDriver) + "<br>", nAt);
        return board.GetRowCount() == 4 && nAt != std::string::npos;
    };
    EXPECT_TRUE(WaitUntil([&] {
        fetch();
        return followsTheBoard(ReadBytes(strRemote));
    }, 20000));
    EXPECT_EQ(board.GetCell(0, eSBColDriver), "Cleo");
    EXPECT_GT(nFetched, 0);
    // No prompt was raised during the race or the uploads.
    EXPECT_EQ(race.bed.m_prompt.Count(), 0u);
    // Stops the upload queue before the hook and the server go.
    CFTPProcessor::GetInstance()->Stop();
}

// ---------------------------------------------------------------- the board as a text file

TEST_F(ScoreBoard, ExportedBoardImportsAsThisCopysRows)
{
    structScoreboardRecord anna;
    anna.strDriver = "Anna";
    // The semicolon is removed on import.
    anna.strComment = "Q;1";
    anna.strTrack = "Home";
    anna.dScore = 12.5;
    anna.dTotalLaps = 12.5;
    anna.dLaps = 3.25;
    anna.dLastLap = 4.321;
    anna.dBestLap = 4.123;
    anna.nLane = 2;
    anna.nStartHeat = 3;
    anna.nStartLane = 4;
    Post(Bytes(anna));
    structScoreboardRecord bert = anna;
    bert.strDriver = "Bert";
    bert.strComment = "";
    bert.dScore = 10.0;
    // -1 marks "no lap"; the import reads it back as 0.
    bert.dLastLap = -1.0;  // no lap yet
    bert.nOrigin = 4;      // a linked copy's row
    Post(Bytes(bert));
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(m_pBoard->GetRowCount(), 2);
    std::vector<std::array<std::string, eScoreBoardColumns>> before;
    for (int i = 0; i < 2; ++i) before.push_back(m_pBoard->GetRow(i).cells);

    const std::string strPath = m_bed.m_data.File("Board.txt");
    ASSERT_TRUE(m_pBoard->ExportScoreBoard(strPath));
    std::string strExpected;
    // The expected export writes each cell followed by a tab, and ends each row with "\r\n".
    for (const auto& cells : before) {
        for (const std::string& strCell : cells) strExpected += strCell + "\t";
        strExpected += "\r\n";
    }
    EXPECT_EQ(ReadBytes(strPath), strExpected);

    // A missing file changes nothing and posts nothing.
    EXPECT_FALSE(m_pBoard->ImportScoreBoard(m_bed.m_data.File("missing.txt")));
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(m_services.nHeadings, 0);

    // Imported rows take the current heat 6.
    g_pSettings->Heat.Set(6);
    ASSERT_TRUE(m_pBoard->ImportScoreBoard(strPath));
    EXPECT_EQ(m_services.nHeadings, 1);
    const std::vector<structScoreboardRecord> posted = Posted();
    ASSERT_EQ(posted.size(), 3u);
    // The reset is posted before the rows, so a second pass through the queue replaces this copy's
    // rows instead of doubling them.
    EXPECT_EQ(posted[0].eCmd, eCMD_SCOREBOARD_RESET);  // this copy's rows go first
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(posted[i].eCmd, eCMD_SCOREBOARD_DATA);
        EXPECT_EQ(posted[i].nOrigin, 0);
        EXPECT_EQ(posted[i].nHeat, 6);
        EXPECT_EQ(posted[i].bFinal, 0);
    }
    EXPECT_EQ(posted[1].strComment, "Q1");  // a semicolon never reaches a cell
    EXPECT_EQ(posted[2].dLastLap, 0.0);     // "no lap" reads back as 0

    // Through the queue again: the same rows, now all of this copy.
    for (size_t i = 0; i < posted.size(); ++i) Post(Bytes(posted[i]));
    m_pBoard->DeleteAllRows();
    m_pBoard->ScoreboardTimerTick();
    ASSERT_EQ(m_pBoard->GetRowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Only the listed columns are compared cell by cell; source, comment and time are checked
        // on their own below.
        for (int nColumn : {1, 3, 4, 5, 8, 9, 10, 11, 12})
            EXPECT_EQ(m_pBoard->GetCell(i, nColumn), before[static_cast<size_t>(i)][static_cast<size_t>(nColumn)])
                << nColumn;
        EXPECT_EQ(m_pBoard->GetCell(i, eSBColSource), "");
    }
    EXPECT_EQ(m_pBoard->GetCell(0, eSBColComment), "Q1");
    EXPECT_EQ(m_pBoard->GetCell(0, eSBColTime), before[0][eSBColTime]);
}

TEST(ScoreBoardText, LinesBecomeRecords)
{
    // Cells 1 and 3 to 12 give score, total laps, laps, driver, comment, last lap, best lap, lane,
    // start heat, start lane and track. Cells 0 and 2 and those after 12 leave the record's
    // checked fields untouched.
    const std::string strCells20 = "1\t2.5\t\t7\t3\tAnna\tfast\t4.5\t4.25\t2\t5\t6\tHome\t9\t99\tx\ty\tz\tw\tv";
    struct structCase
    {
        const char* pszName;
        std::string strText;
        size_t nRecords;
    };
    const structCase cases[] = {
        {"twenty cells use the first fifteen", strCells20 + "\r\n", 1},
        {"a last line without its line end", strCells20, 1},
        {"blank lines make no record", "\r\n\n" + strCells20 + "\n\r\n", 1},
        {"an empty text", "", 0},
        {"two lines, LF alone", strCells20 + "\n" + strCells20 + "\n", 2},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The second argument becomes each record's heat. The origin is always 0 here.
        const std::vector<structScoreboardRecord> records = CScoreBoardDlgLogic::ParseScoreBoardText(c.strText, 4);
        ASSERT_EQ(records.size(), c.nRecords);
        for (const structScoreboardRecord& r : records) {
            EXPECT_EQ(r.strDriver, "Anna");
            EXPECT_EQ(r.strComment, "fast");
            EXPECT_EQ(r.strTrack, "Home");
            EXPECT_EQ(r.dScore, 2.5);
            EXPECT_EQ(r.dTotalLaps, 7.0);
            EXPECT_EQ(r.dLaps, 3.0);
            EXPECT_EQ(r.dLastLap, 4.5);
            EXPECT_EQ(r.dBestLap, 4.25);
            EXPECT_EQ(r.nLane, 2);
            EXPECT_EQ(r.nStartHeat, 5);
            EXPECT_EQ(r.nStartLane, 6);
            EXPECT_EQ(r.nHeat, 4);
            EXPECT_EQ(r.nOrigin, 0);
        }
    }
    // Texts are cut to their fields on a character boundary; huge numbers are held.
    const std::string strLong(60, 'x');
    // The driver is cut to 39 characters and the track to 14. The comment's two-byte "é" would end
    // past its limit, so the cut falls before it at 18 characters. A lane of 99999999999 is held
    // at INT_MAX.
    const std::vector<structScoreboardRecord> cut = CScoreBoardDlgLogic::ParseScoreBoardText(
        "\t\t\t\t\t" + strLong + "\t" + std::string(18, 'c') + "\xc3\xa9\t\t\t99999999999\t\t\t" + strLong + "\t", 0);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].strDriver, std::string(39, 'x'));
    EXPECT_EQ(cut[0].strComment, std::string(18, 'c'));
    EXPECT_EQ(cut[0].strTrack, std::string(14, 'x'));
    EXPECT_EQ(cut[0].nLane, INT_MAX);
}

TEST(ScoreBoardText, WithoutABoardTheExportIsEmptyAndTheImportReadsNothing)
{
    CTempDir dir;
    CTestAppContext context(dir.Path());
    CScopedService<CAppContextSeam> appContextInstalled(&context);
    // A board without rows, with the app context installed.
    CNullScoreboard board;
    const std::string strPath = dir.File("Board.txt");
    WriteBytes(strPath, "old\r\n");
    // The export succeeds and overwrites the old file with nothing.
    EXPECT_TRUE(board.ExportScoreBoard(strPath));
    EXPECT_EQ(ReadBytes(strPath), "");
    WriteBytes(strPath, "a\tb\r\n");
    // The import returns false although the file has a line.
    EXPECT_FALSE(board.ImportScoreBoard(strPath));
}

}  // namespace ScoreBoardTests
