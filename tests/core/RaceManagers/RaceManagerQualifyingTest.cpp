// The qualification driven headless through the main tick on the simulator:
// the running order, the result of a run, the counting lane, bye and second
// runs, the live pole, lap mode and the half-time driver change.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "QualifyingHarness.h"
#include "RaceManagers/Formats/RaceManagerQualifying.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace RaceManagerQualifyingTests {

namespace {
class Qualifying : public CQualifyingHarness
{
protected:
    // Valid only while the engine's race manager is a CRaceManagerQualifying: for any other format
    // dynamic_cast yields null and the dereference has no object behind it.
    CRaceManagerQualifying& Qual() { return *dynamic_cast<CRaceManagerQualifying*>(m_pEngine->GetRaceManager()); }
};
}  // namespace

// Entries run from the last one upward, one driver at a time on lane 0, while the next entry waits
// on lane 1's lap list as the standby.
TEST_F(Qualifying, ThreeDriversRunFromTheLastEntryUp)
{
    AddDrivers({"Anna", "Bert", "Carl"});
    g_pSettings->AnnounceNames.Set(true);
    ShowRace();
    // The third entry runs first, the second stands by beside him.
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "3/3 " + m_pEngine->GetRaceTypeName());
    EXPECT_EQ(m_pEngine->GetRaceTypeName(), Text(110));
    EXPECT_EQ(m_surface.GetControlText(MainLaneIds(0).nLapList), "Bert");
    EXPECT_EQ(m_surface.backColours[MainLaneIds(0).nLapList], static_cast<COLORREF>(0x95FFFF));
    EXPECT_EQ(m_surface.GetControlText(MainLaneIds(1).nLapList), "");
    EXPECT_EQ(m_pEngine->GetLane(0).nEntry, 2);
    EXPECT_EQ(m_pEngine->GetLane(1).nEntry, -1);
    // Before Start the race waits in the manual state that follows the qualifying warm-up.
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManualAfterQualWarmUp);
    EXPECT_EQ(m_surface.State(IDC_MESSAGE), IMainWindowSurface::eControlHidden) << "no pole yet";

    // Carl: 5.000, 4.200, 4.123; a car on lane 2 is not counted.
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    Pass(0, 5000);
    Step(100);
    CChronzet::GetInstance()->SimulateLaneNow(1);
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, 0);
    // The 100 ms stepped after the 5.000 passing adds to these 4100 ms, so this lap reads 4.200;
    // with 4.123 next, the stored pair is best 4.123 and second 4.200.
    Pass(0, 4100);  // 4.200 since the last passing
    Pass(0, 4123);
    FinishRun();
    EXPECT_EQ(Entries().GetQualResult(2, 0), " 4.123 ( 4.200)");
    EXPECT_EQ(Entries().GetBestTime(2), CUtil::FormatLapTime(4.123));
    EXPECT_EQ(Entries().GetBestLane(2), "1");
    EXPECT_TRUE(Said({"BestTime.wav", "Number 4.1230 3"}));
    EXPECT_TRUE(Said({"say Next driver", "say Bert"}));
    EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 4.123 - Carl");
    EXPECT_EQ(m_surface.State(IDC_MESSAGE), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "2/3 " + m_pEngine->GetRaceTypeName());
    EXPECT_EQ(m_pEngine->GetLane(0).nEntry, 1);

    // Bert drives no lap: no time, nothing announced. Anna with 4 decimals.
    m_announcer.log.Clear();
    // With no passing at all, both the best and the second time are stored as 99.999 and no
    // best-time sound plays.
    DriveRun({});
    EXPECT_EQ(Entries().GetQualResult(1, 0), "99.999 (99.999)");
    EXPECT_FALSE(Said({"BestTime.wav"}));
    g_pSettings->ShowTimeWith4Decimals.Set(true);
    EXPECT_FALSE(m_surface.bHeatAndClassButtons);
    // Best 4.050 and second 4.080 (4.500 loses to both); the four-decimal setting widens both
    // stored numbers and the pole text.
    DriveRun({4500, 4050, 4080});
    EXPECT_EQ(Entries().GetQualResult(0, 0), " 4.0500 ( 4.0800)");
    EXPECT_TRUE(Said({"BestTime.wav", "Number 4.0500 4"}));
    EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 4.0500 - Anna");

    // Nobody left.
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(45));
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateNone);
    EXPECT_EQ(m_surface.State(IDC_BYE_ROUND), IMainWindowSurface::eControlHidden);
    EXPECT_EQ(m_surface.State(IDC_RESULT), IMainWindowSurface::eControlEnabled);
    EXPECT_TRUE(m_surface.bHeatAndClassButtons);
    EXPECT_EQ(m_view.GetText(IDC_EVENT_TITLE), Qual().GetEndOfRaceText());
    // With no entry left on the lane, ending a stint stores nothing and returns 0.
    EXPECT_EQ(Qual().EndOfStint(), 0) << "no current driver";
}

TEST_F(Qualifying, EveryLaneCountsItsBestRun)
{
    AddDrivers({"Anna", "Bert"});
    // QualLane 0 puts every lane in use, except a lane whose rotation entry is 0, as lane 3 shows;
    // setting it back to 4 restores it for the cases below.
    g_pSettings->QualLane.Set(0);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Qual().IsLaneInUse(k));
    g_pSettings->LaneRotation[3].Set(0);
    EXPECT_FALSE(Qual().IsLaneInUse(3));
    g_pSettings->LaneRotation[3].Set(4);

    struct Case {
        const char* pszName;
        int nMode;
        std::vector<double> laps, best;
        double dSecondOfBest;
        const char* pszResult;
        const char* pszLane;
    };
    // NO_TIME marks a lane that drove no lap.
    const double X = NO_TIME;
    const std::vector<Case> cases = {
        {"laps: the first lane with the most", 1, {3, 5, 5, 2}, {4, 4, 4, 4}, X, nullptr, nullptr},
        {"time: lane 3's own second best is smaller", 0, {1, 0, 1, 0}, {4.5, X, 4.4, X}, 4.45, " 4.400 ( 4.450)", "3"},
        {"time: lane 1's best is second", 0, {1, 0, 1, 0}, {4.5, X, 4.4, X}, 4.6, " 4.400 ( 4.500)", "3"},
        {"time: no lap at all", 0, {0, 0, 0, 0}, {X, X, X, X}, X, "99.999 (99.999)", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_pSettings->QualMode.Set(c.nMode);
        // Entry 1's result is cleared so that each case finds it as the lanes' current driver
        // again.
        Entries().SetQualResult(1, std::string(), 0);
        for (int k = 0; k < 4; ++k) {
            CEngine::structLane& r = m_pEngine->GetLane(k);
            r.dStintLaps = c.laps[k];
            r.dBestLap = c.best[k];
            r.dSecondBestLap = X;
        }
        if (c.nMode == 0) m_pEngine->GetLane(2).dSecondBestLap = c.dSecondOfBest;
        ASSERT_EQ(Qual().FindNextDriver(0), 1);
        EXPECT_EQ(Qual().EndOfStint(), 0);
        if (c.nMode == 1) {
            EXPECT_EQ(Entries().GetQualResult(1, 0), CUtil::FormatLaps(5.0f, true));
        } else {
            EXPECT_EQ(Entries().GetQualResult(1, 0), c.pszResult);
            EXPECT_EQ(Entries().GetBestLane(1), c.pszLane);
        }
        // Every active lane gets the next driver.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m_pEngine->GetLane(k).nEntry, 0);
    }
}

TEST_F(Qualifying, ByeRunAfterEveryoneElseStartsFromTheFirstRun)
{
    AddDrivers({"Anna", "Bert", "Carl"});
    g_pSettings->QualMode.Set(2);
    g_pSettings->QualByeRoundPenalty.Set(30);
    ShowRace();
    // Carl: 4.300 and 4.500, then skipped with 45 s left.
    m_pTick->OnButtonStart();
    Pass(0, 5000);
    Pass(0, 4500);
    Pass(0, 4300);
    // The three passings used 5000 + 4500 + 4300 = 13800 ms of the 60 s run; stepping the rest
    // less 45 s leaves 45 s, and a penalty of 30 leaves a bye time of 15.
    Step(60000 - 13800 - 45000);
    ASSERT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 45);
    m_announcer.log.Clear();
    Qual().ByeRound(&m_surface);
    EXPECT_EQ(Entries().GetQualByeTime(2), "15");
    EXPECT_TRUE(Said({"Next.wav"}));
    // The run ends one second later as any run.
    Step(1001);
    Tick();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
    // After the run-out time, the extra transit time lets a late report reach the port before the
    // result is taken.
    Step(2001 + REPORT_TRANSIT_MS);  // the run-out, and a report's way to the port
    // The run-out ends on the tick after the last passing has been read.
    ASSERT_TRUE(WaitUntil([&] { return !m_pEngine->PassingsMayBeOnTheirWay(); }));
    Tick();
    Tick();
    EXPECT_EQ(Entries().GetQualResult(2, 0), " 4.300 ( 4.500)");
    EXPECT_EQ(Entries().GetQualByeTime(2), "15");
    EXPECT_EQ(m_pEngine->GetLane(0).nEntry, 1);

    // Bert and Anna drive empty runs so that the bye run comes last.
    DriveRun({});
    DriveRun({});
    // Now the bye run: 15 s from Carl's first-run laps.
    EXPECT_EQ(m_pEngine->GetLane(0).nEntry, 2);
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "3/3 " + m_pEngine->GetRaceTypeName());
    m_pTick->OnButtonStart();
    ASSERT_TRUE(Qual().IsByeRoundRun());
    EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 15);
    // The bye run starts from the first run's best and second laps, so a new lap must beat 4.300
    // to become the best.
    EXPECT_NEAR(m_pEngine->GetLane(0).dBestLap, 4.3, 1e-6);
    EXPECT_NEAR(m_pEngine->GetLane(0).dSecondBestLap, 4.5, 1e-6);
    // The message text is removed so that the next check sees only the update made by this lap.
    m_surface.texts.erase(IDC_MESSAGE);
    Pass(0, 5000);
    Pass(0, 4100);
    // The pole moves at once; the stored result waits for the end of the run.
    EXPECT_EQ(m_surface.GetControlText(IDC_MESSAGE), Text(47) + " 4.100 - Carl");
    EXPECT_EQ(Entries().GetQualResult(2, 0), " 4.300 ( 4.500)");
    // Until the run ends, the entry file still holds the first run's pair and no trace of 4.100.
    EXPECT_NE(EntryFile().find("4.300 ( 4.500)"), std::string::npos);
    EXPECT_EQ(EntryFile().find("4.100"), std::string::npos);
    FinishRun();
    // 4.100 becomes the best and the old 4.300 the second; the bye time is cleared once the bye
    // run has been used.
    EXPECT_EQ(Entries().GetQualResult(2, 0), " 4.100 ( 4.300)");
    EXPECT_EQ(Entries().GetQualByeTime(2), "");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(45));
}

TEST_F(Qualifying, SkipBeforeTheRun)
{
    struct Case {
        const char* pszName;
        int nMode;
        long nPenalty;
        const char* pszResult;
        const char* pszByeTime;
    };
    const std::vector<Case> cases = {
        {"bye round", 2, 30, "99.999", "30"},
        {"penalty as long as the run", 2, 60, "99.999", ""},
        {"second runs: switched on", 3, 30, "99.999", "60"},
        {"laps", 1, 30, " 0.01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Entries().RemoveAll();
        AddDrivers({"Anna", "Bert"});
        g_pSettings->QualMode.Set(c.nMode);
        g_pSettings->QualByeRoundPenalty.Set(c.nPenalty);
        ShowRace();
        m_announcer.log.Clear();
        Qual().ByeRound(&m_surface);
        EXPECT_EQ(Entries().GetQualResult(1, 0), c.pszResult);
        EXPECT_EQ(Entries().GetQualByeTime(1), c.pszByeTime);
        if (c.nMode != 1) {
            EXPECT_EQ(Entries().GetBestTime(1), "99.999");
        }
        // Of the four cases, only mode 2 announces the next driver.
        EXPECT_EQ(Said({"Next.wav"}), c.nMode == 2);
        EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), "1/2 " + m_pEngine->GetRaceTypeName());
        EXPECT_EQ(m_pEngine->GetLane(0).nEntry, 0);
    }
    // A skipped bye run before it starts is over: the qualification ends.
    g_pSettings->QualMode.Set(2);
    g_pSettings->QualByeRoundPenalty.Set(30);
    Entries().RemoveAll();
    AddDrivers({"Anna"});
    Entries().SetQualResult(0, " 4.300 ( 4.500)", 0);
    Entries().SetQualByeTime(0, "15");
    ShowRace();
    // The single entry with a pending bye time is the next driver again, now for its bye run.
    ASSERT_EQ(Qual().FindNextDriver(0), 0);
    ASSERT_TRUE(Qual().IsByeRoundRun());
    // Skipping a bye run that has not started keeps the stored result, clears the bye time and
    // ends the qualification.
    Qual().ByeRound(&m_surface);
    EXPECT_EQ(Entries().GetQualResult(0, 0), " 4.300 ( 4.500)");
    EXPECT_EQ(Entries().GetQualByeTime(0), "");
    EXPECT_EQ(m_surface.GetControlText(IDC_HEAT), Text(45));
}

TEST_F(Qualifying, SecondRunsAndTheLapModeRanking)
{
    AddDrivers({"Anna", "Bert", "", "Dora"});
    g_pSettings->QualMode.Set(3);
    // An entry without a driver never runs.
    EXPECT_EQ(Qual().FindNextDriver(0), 3);
    EXPECT_EQ(Qual().FindNextDriver(1), 1);
    EXPECT_EQ(Qual().FindNextDriver(3), -1);
    // In mode 3 each first run leaves a 60 s second run behind as a bye time.
    for (int nRun = 0; nRun < 3; ++nRun) {
        m_pEngine->GetLane(0).dBestLap = 5.0 - nRun * 0.1;
        EXPECT_EQ(Qual().EndOfStint(), 0);
    }
    for (int e : {0, 1, 3}) EXPECT_EQ(Entries().GetQualByeTime(e), "60") << e;
    EXPECT_EQ(Entries().GetQualByeTime(2), "");
    // The second pass, in the same order, for a full run each.
    EXPECT_EQ(Qual().FindNextDriver(0), 3);
    EXPECT_TRUE(Qual().IsByeRoundRun());
    g_pSettings->QualTime.Set(45);
    // The second pass begins again at entry 3, and each run clears its own bye time; the third run
    // returns 1 and leaves no next driver.
    EXPECT_EQ(Qual().EndOfStint(), 0);
    EXPECT_EQ(Entries().GetQualByeTime(3), "");
    EXPECT_EQ(Qual().EndOfStint(), 0);
    EXPECT_EQ(Qual().EndOfStint(), 1);
    EXPECT_EQ(Qual().FindNextDriver(0), -1);

    // Laps: a skipped driver ranks above zero laps and below one lap.
    g_pSettings->QualMode.Set(1);
    EXPECT_TRUE(Qual().IsResultSortDescending());
    EXPECT_TRUE(Qual().NeedsZoneCorrection(0));
    // In laps mode the largest value ranks first: a skip stored as 0.01 beats 0 laps and an empty
    // result, but loses to 1 lap.
    Entries().SetQualResult(0, CUtil::FormatLaps(0.0f, true), 0);
    Entries().SetQualResult(1, " 0.01", 0);
    Entries().SetQualResult(3, "", 0);
    EXPECT_EQ(Qual().FindPoleEntry(), 1);
    Entries().SetQualResult(3, CUtil::FormatLaps(1.0f, true), 0);
    EXPECT_EQ(Qual().FindPoleEntry(), 3);
}

TEST_F(Qualifying, LapModeStoresTheLapsAndChangesDriversAtHalfTime)
{
    AddDrivers({"Anna", "Bert"});
    g_pSettings->QualMode.Set(1);
    // Entry 1 is the current driver; its stored result is its 12 laps, and the announcement
    // carries the distance.
    m_pEngine->GetLane(0).dStintLaps = 12;
    m_pEngine->GetLane(0).dBestLap = 4.2;
    EXPECT_EQ(Qual().EndOfStint(), 0);
    EXPECT_EQ(Entries().GetQualResult(1, 0), CUtil::FormatLaps(12.0f, true));
    EXPECT_TRUE(Said({"Distance.wav", "Number 12.0000 2"}));
    Entries().SetQualResult(1, std::string(), 0);

    // Two drivers share a run of 61 s: the track call comes 30 s before its end.
    g_pSettings->QualMode.Set(4);
    g_pSettings->QualTime.Set(61);
    ShowRace();
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    m_announcer.log.Clear();
    // Advances the test clock in steps while running the calls handed to the GUI thread, so that
    // the track call raised during the run is carried out.
    auto stepOnWorker = [&](uint32_t nMs) { StepClockPumpingGuiCalls(*m_bed.m_pClock, *m_pEngine, nMs); };
    // The call is due at 61 − 30 = 31 s: still quiet at 30.9 s, but active with its sound by 31.1
    // s.
    stepOnWorker(30900);
    EXPECT_FALSE(CTrackCall::GetInstance()->IsActive());
    EXPECT_FALSE(Said({"Next.wav"}));
    stepOnWorker(200);
    EXPECT_TRUE(CTrackCall::GetInstance()->IsActive());
    EXPECT_EQ(CTrackCall::GetInstance()->GetLastSource(), eTrackCallRaceFormat);
    EXPECT_TRUE(Said({"Next.wav"}));
}

TEST_F(Qualifying, QualLaneOutsideTheTrackRunsOnLaneOne)
{
    g_pSettings->NumberOfLanes.Set(8);
    // Lane 12 lies outside an 8-lane track: only lane 0 is in use, and the error output names the
    // bad setting.
    g_pSettings->QualLane.Set(12);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Qual().IsLaneInUse(0));
    for (int k = 1; k < 8; ++k) EXPECT_FALSE(Qual().IsLaneInUse(k)) << k;
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("QualLane 12"), std::string::npos) << strErr;
    g_pSettings->QualLane.Set(-3);
    // A negative setting gives lane 1, while 8, the last lane, stays as it is.
    EXPECT_EQ(CRaceManagerQualifying::QualLane(), 1);
    g_pSettings->QualLane.Set(8);
    EXPECT_EQ(CRaceManagerQualifying::QualLane(), 8);
}

}  // namespace RaceManagerQualifyingTests
