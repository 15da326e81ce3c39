// The high-score list on the engine: the display cuts the list to ten and
// appends one anonymous run per lane in use; the end of a race stores the
// runs, sorts, celebrates and asks the drivers of new top-ten runs for their
// names; the drive home runs while the race is celebrated. A race runs
// through the main tick with a hand-stepped race clock.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/SplashScreen.h"
#include "CoreCode/RaceControl/SplashWindow.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/RaceDay/SplashWndLogic.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"
#include "RaceManagers/MainWindowSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>

namespace HighScoreListTests {

namespace {
// Keeps what the format sets on the main window, control states and texts by id and display names
// by lane, so the tests can read them back; colours, sizing and the cancel button are dropped.
class CSurface : public IMainWindowSurface
{
public:
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetControlText(int nId, const std::string& s) override { texts[nId] = s; }
    // Reading through operator[] adds an empty text for an id never set, so an unset control reads
    // as "".
    std::string GetControlText(int nId) override { return texts[nId]; }
    void SetTextColour(int, COLORREF) override {}
    void SetBackColour(int, COLORREF) override {}
    // The zone-correction switch is kept as an ordinary control state, so the tests can check it
    // with states[IDC_ZONE_CORRECTION].
    void EnableZoneCorrection(bool b) override { states[IDC_ZONE_CORRECTION] = b ? eControlEnabled : eControlHidden; }
    void ShowBestTimeCancelButton(bool) override {}
    void SetFieldSizing(int, int, int) override {}
    // Keyed by the lane number as passed; the tests read names[0] to names[3] for the four lanes.
    void LetRaceManagerDisplayName(const std::string& s, int nLane) override { names[nLane] = s; }
    // Counts stop calls. The display test expects one after the first set-up and none from later
    // set-ups made during an intermission or line-up.
    void OnButtonStop2(bool) override { ++nStops; }
    std::map<int, std::string> texts, names;
    std::map<int, int> states;
    int nStops = 0;
};

// Every high-score row with what the format made of it on its way.
struct structRow
{
    std::string strName;
    double dScore;
    int nBestLane;
    double dBestLap;
    // True only when FillScoreboardRecord returned true and left dScore as sent; the display test
    // expects this for every row.
    bool bPassedUnchanged;
};

// Logs each reset and high-score record as a line, in call order, and keeps each high-score
// record's fields as a row.
class CBoard : public IScoreboard
{
public:
    void SendLaneRecord(int, bool) override {}
    void ResetScoreBoard_2(int nEntry) override { log.push_back("Reset " + std::to_string(nEntry)); }
    // Builds a record for lane 1 with 7 total laps around the given score and passes it through
    // the current race manager for entry 0. The row notes whether that step kept the score.
    void SendHighScoreRecord(const std::string& strName, double dScore, int nBestLane, double dBestLap) override
    {
        // As the scoreboard does: the record passes the format on its way.
        structScoreboardRecord record;
        record.dScore = dScore;
        record.nLane = 1;
        record.dTotalLaps = 7;
        const bool bPosted = g_pEngine->GetRaceManager()->FillScoreboardRecord(0, &record);
        rows.push_back({strName, dScore, nBestLane, dBestLap, bPosted && record.dScore == dScore});
        log.push_back("HighScore " + strName);
    }
    std::vector<std::string> log;
    std::vector<structRow> rows;
};

// The announcer's items, its waits and the splash windows in one sequence.
class CSequenceLapServices : public ILapServices
{
public:
    // Writes "wait" into the announcer's own log, so waits for an idle announcer fall in line with
    // the announcements and the splash lines.
    explicit CSequenceLapServices(CCallLog& log) : m_log(log) {}
    void WaitAnnouncerIdle() override { m_log.Add("wait"); }

private:
    // Bound to the fixture's m_announcer.log, which is declared before this object and so outlives
    // it.
    CCallLog& m_log;
};

// Logs each splash shown, with its file, time and size fractions. When a window handle is
// destroyed, it also logs how many name prompts had been asked by then, which shows whether the
// prompts came while the splash was up.
class CRecordingSplash : public ISplashScreen
{
public:
    CRecordingSplash(CCallLog& log, CRecordingPrompt& prompt) : m_log(log), m_prompt(prompt) {}
    class CHandle : public ISplashWindow
    {
    public:
        explicit CHandle(CRecordingSplash& owner) : m_owner(owner) {}
        // The count comes from the prompt this splash was built with. The race test expects
        // "splash gone after 1 prompts", so the name was asked before the window closed.
        ~CHandle() override { m_owner.m_log.Add("splash gone after " + std::to_string(m_owner.m_prompt.Count()) + " prompts"); }
        bool IsOpen() const override { return true; }

    private:
        CRecordingSplash& m_owner;
    };
    // %g prints the float fractions in short form. With 0.6 and 0, the race test's expected line
    // ends "3000 0.6 0".
    std::unique_ptr<ISplashWindow> ShowSplash(const std::string& strFile, int nMs, float fW, float fH) override
    {
        m_log.Add(CUtil::FormatC("splash %s %d %g %g", strFile.c_str(), nMs, static_cast<double>(fW),
                                 static_cast<double>(fH)));
        return std::make_unique<CHandle>(*this);
    }

private:
    CCallLog& m_log;
    CRecordingPrompt& m_prompt;
};

// The main window's display rebuild reaches the format, as the window's logic does.
class CFormatTickView : public CFakeTickView
{
public:
    explicit CFormatTickView(CSurface& surface) : m_surface(surface) {}
    // Runs the base rebuild first and then the format's SetupMainDisplay on the shared surface. A
    // rebuild started by the tick therefore reaches the high-score format.
    void SetupMainDisplay() override
    {
        CFakeTickView::SetupMainDisplay();
        g_pEngine->GetRaceManager()->SetupMainDisplay(&m_surface);
    }

private:
    CSurface& m_surface;
};

// Takes a zero-based lane index. The tests build anonymous run names as "(" + Colour(lane) + ")".
std::string Colour(int nLane)
{
    return CLaneColours::GetInstance()->GetColourNameTranslated(nLane);
}

class HighScoreList : public testing::Test
{
protected:
    // Settings and the scoreboard are in place before SetRaceType makes the format. The
    // dynamic_cast and ASSERT end the test early if this race type does not make a
    // CRaceManagerHighScoreList.
    void SetUp() override
    {
        m_pEngine = &m_bed.MakeEngine();
        m_pEngine->m_pScoreboard = &m_board;
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(4);
        g_pSettings->StintTime.Set(60);
        // Style 0 is the lap mode used by most tests. The time-mode test switches to 3, the style
        // in which Store writes times instead of values.
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->Prediction.Set(false);
        m_pEngine->SetRaceType(eRaceTypeHighScoreList);
        m_pFormat = dynamic_cast<CRaceManagerHighScoreList*>(m_pEngine->GetRaceManager());
        ASSERT_NE(m_pFormat, nullptr);
        m_pEntries = CEntryList::GetInstance();
    }
    // The tick and core were made over *m_pEngine, so they go before the engine. The engine's
    // pointer to the fixture's board is cleared before the engine is destroyed.
    void TearDown() override
    {
        m_pTick.reset();
        m_pCore.reset();
        m_pEngine->m_pScoreboard = nullptr;
        m_bed.DestroyEngine();
    }
    // Stored scores: driver "S<n>" with the given laps (or seconds in time mode).
    void Store(const std::vector<double>& results)
    {
        // Entry i gets driver "S<i+1>", its result for round 1, best time "4.500" and best lane
        // "3". The display test reads these back as score, 4.5 and lane 3 in the board rows.
        for (size_t i = 0; i < results.size(); ++i) {
            const int n = static_cast<int>(i);
            m_pEntries->SetDriver(n, "S" + std::to_string(n + 1));
            if (g_pSettings->RaceDurationStyle.Get() == 3)
                m_pEntries->SetRaceResultTime(n, results[i], 1);
            else
                m_pEntries->SetRaceResultValue(n, results[i], 1);
            m_pEntries->SetBestTime(n, "4.500");
            m_pEntries->SetBestLane(n, "3");
        }
    }
    std::vector<std::string> Drivers()
    {
        std::vector<std::string> v;
        // Lists driver names in list order, so a whole sorted order can be compared at once.
        for (int i = 0; i < m_pEntries->GetCount(); ++i) v.push_back(m_pEntries->GetDriver(i));
        return v;
    }
    // The tick over the engine and this format, as the main window runs it.
    void MakeTick()
    {
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine, &m_surface);
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    // Moves the race clock by nMs, then waits until the watch has handled every alarm that came
    // due. The next Tick therefore sees the new time.
    void Step(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // Start, laps and best laps on the lanes, the race time out and the
    // run-out over: the tick ends the stint.
    void RunRace(const std::vector<int>& laps, const std::vector<double>& bestLaps)
    {
        // The start button must put the engine into racing, or the lap updates below would not be
        // race laps.
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        for (size_t i = 0; i < laps.size(); ++i) {
            // A lane given 0 laps gets no distance update; every lane still gets its best lap.
            if (laps[i] > 0) m_pEngine->UpdateLaneDistance(static_cast<int>(i), laps[i]);
            m_pEngine->GetLane(static_cast<int>(i)).dBestLap = bestLaps[i];
        }
        // StintTime is 60 s (set in SetUp), so 60001 ms passes it by 1 ms, and the next tick moves
        // into the run-out.
        Step(60001);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
        // 2001 ms more ends the run-out, as the following state check shows. The last Tick then
        // handles the ended stint, which stores the runs, celebrates and asks for names.
        Step(2001);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
        Tick();
    }

    // Ten stored scores and four lanes; a race where lane 2's run ranks
    // third and lane 1's twelfth; the name prompt answers as given.
    void RaceWithAnswer(const std::optional<std::string>& answer, bool bPreferNumbers)
    {
        // PreferNumbers decides whether the stored best lane is the lane number or its colour
        // label, as checked further down.
        g_pSettings->PreferNumbers.Set(bPreferNumbers);
        MakeTick();
        Store({50, 49, 47, 46, 45, 44, 43, 42, 41, 40});
        m_pFormat->SetupMainDisplay(&m_surface);
        // 14 is the ten stored scores plus one anonymous run for each of the four lanes.
        ASSERT_EQ(m_pEntries->GetCount(), 14);
        // std::nullopt makes the prompt act as cancelled; a string is given as the typed name.
        m_bed.m_prompt.QueueText(answer);

        // Sorted: 50, 49, 48, 47, …, 40, 39, 30, 20. Lane 2's 48 laps rank third and lane 1's 39
        // laps rank twelfth, so only one run reaches the top ten. Lane 2's 3.456 s becomes its
        // best time.
        RunRace({39, 48, 30, 20}, {4.1, 3.456, 5.0, 5.5});
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
        // The end of the race in order: end sound, a wait, the cheer, the waving-flag splash for
        // 3000 ms at 0.6 of the width, the return-to-start sound, and then the splash closing
        // after exactly one prompt.
        const std::vector<std::string> expected = {
            "EndRace.wav", "wait", "..\\Common\\Cheer.wav",
            "splash " + m_pEngine->GetDataPath() + "MultiMedia/WavingFlag.gif 3000 0.6 0", "ReturnToStart.wav",
            "splash gone after 1 prompts"};
        EXPECT_EQ(From(m_announcer.log.Lines(), "EndRace.wav"), expected);

        // Only the third-place run was asked for.
        const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].eKind, EPromptKind::HighScoreName);
        // The prompt names the run by one-based lane number and the colour of lane index 1.
        EXPECT_EQ(calls[0].strText, "Lane = 2 (" + Colour(1) + ")");

        // The end of the race rebuilt the display: the ten best, then four new runs.
        const std::string strThird = answer ? *answer : "(" + Colour(1) + ")";
        const std::vector<std::string> top = {"S1", "S2", strThird, "S3", "S4", "S5", "S6", "S7", "S8", "S9"};
        ASSERT_EQ(m_pEntries->GetCount(), 14);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(m_pEntries->GetDriver(i), top[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(m_pEntries->GetDriver(10), "(Red)");
        EXPECT_EQ(m_pEntries->GetRaceResult(2, 1), CUtil::FormatLaps(48, false));
        // A named run's time-raced mark is cleared; a run whose prompt was cancelled keeps the 60
        // of the stint.
        EXPECT_EQ(m_pEntries->GetTimeRaced(2), answer ? "" : "60");
        EXPECT_EQ(m_pEntries->GetBestTime(2), "3.456");
        EXPECT_EQ(m_pEntries->GetBestLane(2), bPreferNumbers ? "2" : CLaneColours::GetInstance()->GetColourLabel(1));
        EXPECT_EQ(m_pEntries->GetRaceResult(10, 1), "");

        // The file holds the same list.
        CEntryList::DestroyInstance();
        m_pEntries = CEntryList::GetInstance();
        ASSERT_EQ(m_pEntries->GetCount(), 14);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(m_pEntries->GetDriver(i), top[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(m_pEntries->GetTimeRaced(2), answer ? "" : "60");
    }
    // The lines from the first one equal to strFirst.
    static std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& strFirst)
    {
        // If strFirst is not present, find returns end and the result is empty, so any expected
        // sequence then fails to match.
        auto it = std::find(lines.begin(), lines.end(), strFirst);
        return std::vector<std::string>(it, lines.end());
    }

    // The bed comes first, since m_splash below binds to its m_prompt. Members are made in
    // declaration order and destroyed in reverse.
    CEngineTestBed m_bed{true};
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    // m_announcer is declared above, so its log exists when this reference is bound.
    CSequenceLapServices m_lapServices{m_announcer.log};
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_lapServices};
    CRecordingSplash m_splash{m_announcer.log, m_bed.m_prompt};
    CScopedService<CSplashScreenSeam> m_splashScreenInstalled{&m_splash};
    CBoard m_board;
    CSurface m_surface;
    CFormatTickView m_view{m_surface};
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    // Empty unless MakeTick ran; TearDown resets both before the engine goes.
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    std::unique_ptr<CMainTick> m_pTick;
    CEngine* m_pEngine = nullptr;
    CRaceManagerHighScoreList* m_pFormat = nullptr;
    CEntryList* m_pEntries = nullptr;
};
}  // namespace

TEST_F(HighScoreList, DisplayAppendsOneRunPerLaneAndPostsTheList)
{
    // Seven scores, fewer than ten, so the display keeps all of them.
    Store({40, 39, 38, 37, 36, 35, 34});
    m_pFormat->SetupMainDisplay(&m_surface);

    // 11 entries: seven stored scores, then one run for each of the four lanes, starting at entry
    // 7.
    ASSERT_EQ(m_pEntries->GetCount(), 11);
    EXPECT_EQ(m_pEntries->GetDriver(7), "(Red)");
    for (int nLane = 0; nLane < 4; ++nLane) {
        SCOPED_TRACE(nLane);
        const int nEntry = 7 + nLane;
        const std::string strName = "(" + Colour(nLane) + ")";
        EXPECT_EQ(m_pEntries->GetDriver(nEntry), strName);
        EXPECT_EQ(m_pEntries->GetLane(nEntry), std::to_string(nLane + 1) + " " + strName);
        // The lane record and the engine's lookup both point at the run appended for that lane.
        EXPECT_EQ(m_pEngine->GetLane(nLane).nEntry, nEntry);
        EXPECT_EQ(m_pEngine->GetEntryOnLane(nLane), nEntry);
        EXPECT_EQ(m_surface.names[nLane], strName);
    }
    EXPECT_EQ(m_pEntries->GetDriver(0), "S1");

    // A reset, then every entry as a high-score row, passed unchanged.
    ASSERT_EQ(m_board.log.size(), 12u);
    EXPECT_EQ(m_board.log[0], "Reset 0");
    ASSERT_EQ(m_board.rows.size(), 11u);
    EXPECT_EQ(m_board.rows[0].strName, "S1");
    EXPECT_EQ(m_board.rows[0].dScore, 40.0);
    EXPECT_EQ(m_board.rows[0].nBestLane, 3);
    EXPECT_EQ(m_board.rows[0].dBestLap, 4.5);
    EXPECT_EQ(m_board.rows[6].dScore, 34.0);
    EXPECT_EQ(m_board.rows[7].strName, "(Red)");
    // An appended run has no score yet, so it is posted as 0.
    EXPECT_EQ(m_board.rows[7].dScore, 0.0);
    for (const structRow& row : m_board.rows) EXPECT_TRUE(row.bPassedUnchanged) << row.strName;

    // The window.
    CDictionary* pDict = CDictionary::GetInstance();
    // Checks the literal text and the dictionary entry 42 it is built from, so a change in either
    // shows up.
    EXPECT_EQ(m_surface.texts[IDC_START], "Start (s)");
    EXPECT_EQ(m_surface.texts[IDC_START], pDict->Get(42) + " (s)");
    EXPECT_EQ(m_surface.states[IDC_START], IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.texts[IDC_RESET], pDict->Get(30));
    EXPECT_EQ(m_surface.texts[IDC_HEAT], m_pEngine->GetRaceTypeName());
    EXPECT_EQ(m_surface.states[IDC_WARMUP], IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.states[IDC_WARMUP_SOUND], IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.states[IDC_ZONE_CORRECTION], IMainWindowSurface::eControlHidden);
    EXPECT_EQ(m_surface.states[IDC_BYE_ROUND], IMainWindowSurface::eControlHidden);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    EXPECT_EQ(m_surface.texts[IDC_RACE_STATE], m_pEngine->GetRaceStateText());
    EXPECT_EQ(m_surface.nStops, 1);

    // An intermission or a drive home keeps its state.
    for (int nState : {eRaceStateIntermission, eRaceStateLineUp}) {
        m_pEngine->SetRaceState(nState);
        m_pFormat->SetupMainDisplay(&m_surface);
        EXPECT_EQ(m_pEngine->GetRaceState(), nState);
    }
    EXPECT_EQ(m_surface.nStops, 1);
}

TEST_F(HighScoreList, RaceStoresRunsSortsCelebratesAndNamesTheNewTopTenRun)
{
    // A typed name with colour labels for lanes.
    RaceWithAnswer(std::string("Zed"), false);
}

TEST_F(HighScoreList, CancelledNamePromptKeepsTheRunsNameAndMark)
{
    // A cancelled prompt with lane numbers for lanes.
    RaceWithAnswer(std::nullopt, true);
}

TEST_F(HighScoreList, EndOfStintReturnsOneAndKeepsRunsOutsideTheTopTenUnnamed)
{
    Store({50, 49, 47, 46, 45, 44, 43, 42, 41, 40});
    m_pFormat->SetupMainDisplay(&m_surface);
    // Lane 4 drives no laps, so its run has 0 and sorts last.
    const double distances[] = {39, 48, 30, 0};
    for (int i = 0; i < 4; ++i) m_pEngine->GetLane(i).dDistance = distances[i];
    m_bed.m_prompt.QueueText(std::string("Zed"));
    // EndOfStint is called directly, without the tick; it returns 1 for this format, against 0 for
    // the base.
    EXPECT_EQ(m_pEngine->EndOfStint(), 1);
    EXPECT_EQ(m_bed.m_prompt.Count(), 1u);
    ASSERT_EQ(m_pEntries->GetCount(), 14);
    // Lane 1's run ranks twelfth and keeps its mark; lane 4's run, never
    // driven, goes to the bottom.
    EXPECT_EQ(m_pEntries->GetDriver(11), "(Red)");
    EXPECT_EQ(m_pEntries->GetTimeRaced(11), "60");
    EXPECT_EQ(m_pEntries->GetDriver(13), "(" + Colour(3) + ")");
    for (int i = 0; i < 4; ++i) {
        // After the stint, no lane has an entry or a car.
        EXPECT_EQ(m_pEngine->GetLane(i).nEntry, -1);
        EXPECT_EQ(m_pEngine->GetLane(i).nCarId, -1);
    }
    // Another display set-up cuts the list to the ten best and appends four fresh runs, so the
    // count stays at 14 and Zed stays third.
    m_pFormat->SetupMainDisplay(&m_surface);
    EXPECT_EQ(m_pEntries->GetCount(), 14);
    EXPECT_EQ(m_pEntries->GetDriver(2), "Zed");
}

TEST_F(HighScoreList, TimeModeSortsFinishTimesAscendingAndRunsWithoutResultSink)
{
    g_pSettings->RaceDurationStyle.Set(3);
    EXPECT_FALSE(m_pFormat->IsResultInLaps());
    EXPECT_FALSE(m_pFormat->IsResultSortDescending());
    // In time mode, results sort by column 9, smallest first, and are not counted in laps.
    EXPECT_EQ(m_pFormat->GetResultSortColumn(), 9);
    // Ascending times, so S1 at 62.5 s is the best stored run.
    const std::vector<double> stored = {62.5, 63, 64, 65, 66, 67, 68, 69, 70, 71};
    Store(stored);
    // Two display set-ups without a race lose no stored score.
    m_pFormat->SetupMainDisplay(&m_surface);
    // The second set-up replaces the runs the first one appended rather than adding to them. The
    // count stays at 14, and S1 to S10 keep their places.
    m_pFormat->SetupMainDisplay(&m_surface);
    ASSERT_EQ(m_pEntries->GetCount(), 14);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m_pEntries->GetDriver(i), "S" + std::to_string(i + 1)) << i;

    // Lane 1 finishes fastest, lane 3 in 65.5 s; lane 2 did not finish and
    // lane 4 never drove.
    const double times[] = {61.0, 0, 65.5, 0};
    const double laps[] = {20, 12, 20, 0};
    for (int i = 0; i < 4; ++i) {
        m_pEngine->GetLane(i).dTotalRaceTime = times[i];
        m_pEngine->GetLane(i).dDistance = laps[i];
    }
    // The scoreboard shows the total race time of the record's lane; a lane
    // outside 1-8 counts as lane 1.
    structScoreboardRecord record;
    // Record lanes are one-based, so lane 3 reads lane index 2's 65.5 s.
    record.nLane = 3;
    record.dTotalLaps = 20;
    ASSERT_TRUE(m_pFormat->FillScoreboardRecord(12, &record));
    EXPECT_EQ(record.dScore, 65.5);
    // Lane 0 is outside 1 to 8, so the record is moved to lane 1 and gets lane index 0's 61.0 s.
    record.nLane = 0;
    ASSERT_TRUE(m_pFormat->FillScoreboardRecord(12, &record));
    EXPECT_EQ(record.nLane, 1);
    EXPECT_EQ(record.dScore, 61.0);

    // Two new runs reach the top ten: 61.0 s beats 62.5 s for first place, and 65.5 s falls
    // between 65 and 66 for sixth. Two answers are queued, and exactly two prompts are expected.
    m_bed.m_prompt.QueueText(std::string("Fast"));
    m_bed.m_prompt.QueueText(std::string("Third"));
    EXPECT_EQ(m_pFormat->EndOfStint(), 1);
    // The runs of lanes 2 and 4, with no finish time, go below all ten stored times.
    const std::vector<std::string> order = {"Fast", "S1", "S2", "S3", "S4", "Third", "S5", "S6", "S7", "S8",
                                            "S9", "S10", "(" + Colour(1) + ")", "(" + Colour(3) + ")"};
    EXPECT_EQ(Drivers(), order);
    // Stored as a formatted race time, not as laps.
    EXPECT_EQ(m_pEntries->GetRaceResult(0, 1), CUtil::FormatRaceTime(61.0));
    EXPECT_EQ(m_pEntries->GetRaceResult(12, 1), "");
    EXPECT_EQ(m_bed.m_prompt.Count(), 2u);
    // The next display keeps the ten best.
    m_pFormat->SetupMainDisplay(&m_surface);
    EXPECT_EQ(m_pEntries->GetDriver(0), "Fast");
    // Index 9 is S8, because Fast and Third pushed S9 and S10 out of the ten best.
    EXPECT_EQ(m_pEntries->GetDriver(9), "S8");
    EXPECT_EQ(m_pEntries->GetCount(), 14);
}

TEST_F(HighScoreList, LaneSwitchedOffGetsNoRun)
{
    // A rotation value of 0 switches lane index 2 off, as the ASSERT checks.
    g_pSettings->LaneRotation[2].Set(0);
    ASSERT_TRUE(CActiveLanes::GetInstance()->IsLaneInactive(2));
    Store({40, 39, 38, 37, 36, 35, 34});
    m_pFormat->SetupMainDisplay(&m_surface);
    // Ten entries: seven stored runs and three runs, because the switched-off lane gets none.
    ASSERT_EQ(m_pEntries->GetCount(), 10);
    // Lane 4's run takes entry 9, the next free one after lane 2's; the switched-off lane maps to
    // -1.
    const int expected[] = {7, 8, -1, 9};
    for (int nLane = 0; nLane < 4; ++nLane) {
        SCOPED_TRACE(nLane);
        EXPECT_EQ(m_pFormat->GetEntryOnLane(nLane, 1, 1), expected[nLane]);
        EXPECT_EQ(m_pEngine->GetLane(nLane).nEntry, expected[nLane]);
        if (expected[nLane] >= 0) {
            EXPECT_EQ(m_pEntries->GetDriver(expected[nLane]), "(" + Colour(nLane) + ")");
        }
    }
    EXPECT_EQ(m_pEntries->GetDriver(9), "(" + Colour(3) + ")");
    // No name was given for lane index 2, so the map lookup yields an empty string.
    EXPECT_EQ(m_surface.names[2], "");
    // Lane index 5 is beyond the four lanes in use, so it has no entry.
    EXPECT_EQ(m_pFormat->GetEntryOnLane(5, 1, 1), -1);

    // Lane 3's laps go nowhere; the other runs are stored.
    const double distances[] = {41, 30, 99, 20};
    for (int i = 0; i < 4; ++i) m_pEngine->GetLane(i).dDistance = distances[i];
    // All three runs fit in the ten (7 + 3), so each is asked for. 41 ranks first, while 30 and 20
    // fall below 34.
    m_bed.m_prompt.QueueText(std::string("A"));
    m_bed.m_prompt.QueueText(std::string("B"));
    m_bed.m_prompt.QueueText(std::string("D"));
    m_pFormat->EndOfStint();
    EXPECT_EQ(m_pEntries->GetCount(), 10);
    EXPECT_EQ(Drivers(), (std::vector<std::string>{"A", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "B", "D"}));
    // The third prompt is for the fourth lane's run, so lane 3 was skipped.
    EXPECT_EQ(m_bed.m_prompt.Calls()[2].strText, "Lane = 4 (" + Colour(3) + ")");
}

TEST_F(HighScoreList, DriveHomeRunsWhileTheRaceIsCelebrated)
{
    // Challenge mode with a 15 s drive home.
    g_pSettings->ChallengeMode.Set(true);
    g_pSettings->DriveHome.Set(true);
    g_pSettings->DriveHomeTime.Set(15);
    MakeTick();
    m_pFormat->SetupMainDisplay(&m_surface);
    // Clears the lines from the set-up, so From finds this race's end sound.
    m_announcer.log.Clear();

    // No stored scores, so all four runs reach the top ten and four prompts follow.
    RunRace({10, 12, 8, 9}, {4.0, 4.1, 4.2, 4.3});
    // The drive home began before the celebration and the display left it alone.
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLineUp);
    EXPECT_TRUE(CDriveHome::GetInstance()->IsActive());
    EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 15);
    EXPECT_EQ(m_bed.m_prompt.Count(), 4u);
    const std::vector<std::string> lines = From(m_announcer.log.Lines(), "EndRace.wav");
    ASSERT_EQ(lines.size(), 6u);
    // The drive-home sound takes the place that the return-to-start sound has after a plain race.
    EXPECT_EQ(lines[4], "DriveToEnd.wav");
    EXPECT_EQ(lines[5], "splash gone after 4 prompts");
    // The bell only comes when the drive home ends.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "..\\Common\\Bell.wav"), 0);

    // The drive-home clock runs out: the drive home ends, the bell twice,
    // the manual state.
    m_announcer.log.Clear();
    // 14000 ms leaves 1 s of the 15 s; one more tick keeps line-up.
    Step(14000);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLineUp);
    // 1001 ms more passes the 15 s. The tick ends the drive home with two bells and returns to the
    // manual state.
    Step(1001);
    Tick();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    EXPECT_FALSE(CDriveHome::GetInstance()->IsActive());
    EXPECT_EQ(m_announcer.log.Lines(), (std::vector<std::string>{"..\\Common\\Bell.wav", "..\\Common\\Bell.wav"}));
    EXPECT_EQ(m_surface.states[IDC_WARMUP], IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.states[IDC_ZONE_CORRECTION], IMainWindowSurface::eControlHidden);
}

TEST_F(HighScoreList, ScoreboardValueAndTraits)
{
    // Lane index 1 has carried 2 laps, so a record for lane 2 with 12 total laps scores 14.
    m_pEngine->GetLane(1).dCarriedDistance = 2;
    structScoreboardRecord record;
    record.nLane = 2;
    record.dTotalLaps = 12;
    record.dLaps = 5;
    record.dHeatPoints = record.dTotalPoints = 9;
    ASSERT_TRUE(m_pFormat->FillScoreboardRecord(3, &record));
    EXPECT_EQ(record.dScore, 14.0);
    // Heat and total points are cleared, whatever came in.
    EXPECT_EQ(record.dHeatPoints, 0.0);
    EXPECT_EQ(record.dTotalPoints, 0.0);
    // Lane 9 is outside 1 to 8, so it is treated as lane 1. Lane index 0 has no carried laps, so
    // the score is the 12 total laps.
    record.nLane = 9;
    ASSERT_TRUE(m_pFormat->FillScoreboardRecord(3, &record));
    EXPECT_EQ(record.nLane, 1);
    EXPECT_EQ(record.dScore, 12.0);

    EXPECT_TRUE(m_pFormat->IsResultInLaps());
    EXPECT_TRUE(m_pFormat->IsResultSortDescending());
    const std::vector<std::pair<const char*, bool>> traits = {
        {"HasLivePositions", m_pFormat->HasLivePositions()},
        {"SendsLaneRecords", m_pFormat->SendsLaneRecords()},
        {"StoresLastTypeOfRace", m_pFormat->StoresLastTypeOfRace()},
        {"CountsTrackRecords", m_pFormat->CountsTrackRecords()},
        {"UsesTimeListLayout", m_pFormat->UsesTimeListLayout()},
        {"SupportsJumpStartDetection", m_pFormat->SupportsJumpStartDetection()},
        {"UsesMonoPrediction", m_pFormat->UsesMonoPrediction()},
    };
    for (const auto& t : traits) EXPECT_TRUE(t.second) << t.first;
    EXPECT_FALSE(m_pFormat->IsHeatRace());
    // SetRaceType in SetUp stored the English name of this race type, which fits
    // StoresLastTypeOfRace being true.
    EXPECT_EQ(g_pSettings->LastTypeOfRace.Get(), CUtil::RaceTypeToEnglish(eRaceTypeHighScoreList));
}

// The splash window's pure placement and animation helpers, on worked numbers.
TEST(SplashWndLogic, PlacementAndFrameDelays)
{
    struct Place
    {
        structRect area;
        float fW, fH;
        int nImageW, nImageH;
        structRect expected;
    };
    const std::vector<Place> places = {
        // 0.6 of the width, the area's proportions, centred.
        {{100, 50, 1000, 750}, 0.6f, 0.0f, 120, 90, {280, 190, 820, 610}},
        // Both fractions 0: the image's own size, centred.
        {{0, 0, 900, 700}, 0.0f, 0.0f, 120, 90, {390, 305, 510, 395}},
        // Only the height given: the width follows (multiply first, truncate).
        {{0, 0, 1000, 333}, 0.0f, 0.5f, 120, 90, {251, 83, 749, 249}},
        // Both given.
        {{0, 0, 800, 600}, 0.5f, 0.25f, 120, 90, {200, 225, 600, 375}},
        // An empty area: the image's own size.
        {{10, 10, 10, 10}, 0.6f, 0.0f, 120, 90, {-50, -35, 70, 55}},
        // No image and both fractions 0: an empty rectangle in the middle.
        {{0, 0, 900, 700}, 0.0f, 0.0f, 0, 0, {450, 350, 450, 350}},
    };
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        const Place& p = places[i];
        const structRect rc = SplashWindowRect(p.area, p.fW, p.fH, p.nImageW, p.nImageH);
        EXPECT_EQ(rc, p.expected) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    const structRect rc = SplashWindowRect({0, 0, 900, 700}, 0.6f, 0.0f, 120, 90);
    EXPECT_EQ(rc.Width(), 540);
    EXPECT_EQ(rc.Height(), 420);

    // Delays count tenths of a second: 5 gives 50 ms and 20 gives 200 ms. A 0 delay, an index past
    // the end or an empty list gives 100 ms.
    const std::vector<int> delays = {5, 20, 0};
    EXPECT_EQ(SplashFrameDelayMs(delays, 0), 50);
    EXPECT_EQ(SplashFrameDelayMs(delays, 1), 200);
    EXPECT_EQ(SplashFrameDelayMs(delays, 2), 100);
    EXPECT_EQ(SplashFrameDelayMs(delays, 3), 100);  // no delay for the frame
    EXPECT_EQ(SplashFrameDelayMs({}, 0), 100);
    // A frame timer is only needed with two or more frames.
    EXPECT_FALSE(SplashHasFrameTimer(0));
    EXPECT_FALSE(SplashHasFrameTimer(1));
    EXPECT_TRUE(SplashHasFrameTimer(2));
    // The next frame wraps to 0 after the last one, and stays 0 when there are no frames.
    EXPECT_EQ(SplashNextFrame(0, 3), 1);
    EXPECT_EQ(SplashNextFrame(2, 3), 0);
    EXPECT_EQ(SplashNextFrame(0, 0), 0);
}

}  // namespace HighScoreListTests
