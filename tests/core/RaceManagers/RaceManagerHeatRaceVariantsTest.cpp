// The heat-race variants: best of rounds, move-up, Crash & Burn, ISRA team
// and Speedway, each driven through the engine on the simulator where its
// twist shows in a race, and the engine's notices to its current format.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "HeatRaceHarness.h"
#include "HeldBeeps.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/Formats/RaceManagerCrashAndBurn.h"
#include "RaceManagers/Formats/RaceManagerISRATeamRace.h"
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceSetupValues.h"
#include "RaceManagers/RaceTypeOptionDialogs.h"
#include "ServiceWiring/PartsLapServices.h"
#include "ThreadHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace RaceManagerHeatRaceVariantsTests {

namespace {
class HeatRaceVariants : public CHeatRaceHarness
{
protected:
    // The dictionary's text number n, compared with what prompts and status lines show.
    std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }
    // Entries of a heat on the given lanes, each with a race result of round nRound.
    void AddResults(int nHeat, const std::vector<std::string>& results, int nRound)
    {
        // Results go to the new entries only, counted from the list's size before the call, so
        // entries already present keep theirs.
        const int nFirst = Entries().GetCount();
        AddHeat(nHeat, static_cast<int>(results.size()));
        for (size_t i = 0; i < results.size(); ++i)
            Entries().SetRaceResult(nFirst + static_cast<int>(i), results[i], nRound);
    }
    // Steps the race clock and runs on this (the GUI) thread what its
    // worker hands over, until the worker has handled every alarm.
    void StepPumped(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        // A hang turns into a failure after 10 s instead of a stuck run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Short waits, each followed by a pump: if handling an alarm needs a call handed to this
        // thread, only the pump lets the worker finish.
        while (!CWatch::GetInstance()->WaitForAlarmsHandled(1)) {
            m_pEngine->GuiCalls().Pump();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        }
    }
    // A snapshot of (heat, lane) by entry index, used to compare entries before and after
    // promotions.
    std::vector<std::pair<int, int>> HeatsAndLanes()
    {
        std::vector<std::pair<int, int>> v;
        for (int e = 0; e < Entries().GetCount(); ++e)
            v.emplace_back(Entries().GetHeatNumber(e), Entries().GetLaneNumber(e));
        return v;
    }
};

// The track call the engine installed, with every start and end recorded
// (the worker's calls included) before it runs.
class CRecordingTrackCall : public ITrackCallControl
{
public:
    // m_real is initialised before m_installed, by declaration order, so it binds to the track
    // call in place before this recorder is put in front of it.
    CRecordingTrackCall() : m_real(TrackCallControl()) {}
    void TrackCallStart(int nSource) override
    {
        Record("start " + std::to_string(nSource));
        m_real.TrackCallStart(nSource);
    }
    void TrackCallEnd(int nSource) override
    {
        Record("end " + std::to_string(nSource));
        m_real.TrackCallEnd(nSource);
    }
    bool IsActive() override { return m_real.IsActive(); }
    void AddPendingLanes(uint8_t nMask) override { m_real.AddPendingLanes(nMask); }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    void Record(const std::string& strCall)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Locked because the worker records too. Race time is in whole seconds, so a call 75010 ms
        // in reads "at 75".
        m_calls.push_back(strCall + " at " + std::to_string(CWatch::GetInstance()->GetRaceTime() / 1000));
    }
    ITrackCallControl& m_real;
    // In front of the real one while it lives.
    CScopedService<CTrackCallControlSeam> m_installed{this};
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};
}  // namespace

TEST_F(HeatRaceVariants, BestOfRounds)
{
    g_pSettings->MaxRound.Set(3);
    m_pEngine->SetRaceType(eRaceTypeBestOfRounds);
    CRaceManagerHeatRace& race = Race();
    AddResults(1, {"10", "12", "9"}, 1);
    // Best of rounds keeps each round's result on its own rather than adding them up.
    EXPECT_FALSE(race.AccumulatesRounds());
    // Names and status by round.
    g_pSettings->Round.Set(1);
    EXPECT_EQ(race.GetDisplayName(0, "Ann"), "Ann");
    g_pSettings->Round.Set(3);
    // From a later round on, a name carries its round as a prefix; in round 1 it stands alone.
    EXPECT_EQ(race.GetDisplayName(0, "Ann"), "3:Ann");
    g_pSettings->Stint.Set(2);
    EXPECT_EQ(race.GetStatusText(), CUtil::FormatC("2/%d [1/1 %s-3]", race.GetNumberOfStints(-1), Text(39).c_str()));
    // The sort: the race result until a later round has a result.
    EXPECT_EQ(race.GetResultSortColumn(), 9);
    Entries().SetRaceResult(2, "14", 3);
    // Column 9 holds the race result. Once round 3 has a result the sort moves to column 25.
    EXPECT_EQ(race.GetResultSortColumn(), 25);
    // Each entry's best round, up to the current one.
    Entries().SetRaceResult(0, "11", 2);
    // Prefilled with -1 so a value left unwritten would show.
    float values[3] = {-1, -1, -1};
    // Each entry takes its best round up to the current one: entry 0 has 10 and 11, so 11; entry 1
    // has 12; entry 2 has 9 and 14, so 14.
    EXPECT_EQ(race.GetRoundResultValues(values), 3);
    EXPECT_EQ(values[0], 11.0f);
    EXPECT_EQ(values[1], 12.0f);
    EXPECT_EQ(values[2], 14.0f);
    g_pSettings->Round.Set(2);
    race.GetRoundResultValues(values);
    EXPECT_EQ(values[2], 9.0f) << "round 3 is not reached yet";

    // A single round is warned about and accepted on OK.
    CRaceSetupValues setup;
    setup.strRounds = "1";
    std::string strWarnings;
    // The queued OK answers the warning prompt, which is why a single round is accepted.
    m_bed.m_prompt.QueueAnswer(IDOK);
    EXPECT_TRUE(race.ValidateSetup(&setup, strWarnings, false));
    EXPECT_EQ(strWarnings, Text(505));
    setup.strRounds = "2";
    strWarnings.clear();
    EXPECT_TRUE(race.ValidateSetup(&setup, strWarnings, false));
    EXPECT_EQ(strWarnings, "");

    // The scoreboard keeps the rows of the earlier rounds.
    CRecordingScoreboard board;
    m_pEngine->m_pScoreboard = &board;
    g_pSettings->Round.Set(3);
    // At round 3 the reset keeps the two earlier rounds' rows; at round 1 it keeps none. Each
    // reset is followed by Init.
    race.ResetScoreBoard();
    g_pSettings->Round.Set(1);
    race.ResetScoreBoard();
    // The board is a local, so the engine must not keep pointing to it.
    m_pEngine->m_pScoreboard = nullptr;
    EXPECT_EQ(board.calls, (std::vector<std::string>{"Reset 2", "Init", "Reset 0", "Init"}));
}

TEST_F(HeatRaceVariants, MoveUpHeatDistribution)
{
    m_pEngine->SetRaceType(eRaceTypeMoveUpHeatRace);
    struct Case
    {
        long nSeeding;
        int nDrivers, nMax;
        std::vector<uint16_t> sizes;
    };
    std::vector<uint16_t> ones(12, 1);
    ones.push_back(8);
    // The last heat holds up to nMax and earlier heats hold nSeeding each: 20 drivers give 8 + 3 ×
    // 4. A seeding of 0 or below gives heats of one (9 drivers at -5 give 1 + 8). Three drivers
    // with nMax 2 stay in one heat of 3, and no drivers give no heats.
    const std::vector<Case> cases = {
        {4, 20, 8, {4, 4, 4, 8}}, {4, 8, 8, {8}}, {4, 3, 2, {3}}, {0, 20, 8, ones}, {-5, 9, 8, {1, 8}}, {4, 0, 8, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nSeeding << " " << c.nDrivers);
        g_pSettings->PromotingSeeding.Set(c.nSeeding);
        // Prefilled so the check shows the vectors are replaced, not appended to.
        std::vector<uint16_t> sizes = {99};
        std::vector<uint8_t> flags = {99};
        Race().CalcHeatDistribution(c.nDrivers, c.nMax, sizes, flags);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(flags, std::vector<uint8_t>(c.sizes.size(), 0));
    }
    EXPECT_FALSE(Race().HasResultsPerRound());
    EXPECT_TRUE(Race().HasRaceConfigDialog());
}

TEST_F(HeatRaceVariants, MoveUpPromotesTheBestIntoTheFreeLanes)
{
    g_pSettings->NumberOfLanes.Set(8);
    // The rotation slots are set explicitly, so lanes here do not depend on their defaults.
    for (int k = 0; k < 8; ++k) g_pSettings->LaneRotation[k].Set(k + 1);
    g_pSettings->PromotingAdvancing.Set(4);
    m_pEngine->SetRaceType(eRaceTypeMoveUpHeatRace);
    auto& race = static_cast<CRaceManagerMoveUpHeatRace&>(Race());
    for (long nStyle : {0L, 3L}) {
        SCOPED_TRACE(nStyle);
        g_pSettings->RaceDurationStyle.Set(nStyle);
        // The list is emptied for each style, so both start from the same heats.
        Entries().SetCount(0, false);
        // Heat 1 of eight (D1-D8), heat 2 of four (D9-D12) on lanes 1 to 4.
        AddResults(1, {"10", "14", "12", "9", "16", "11", "13", "8"}, 1);
        AddHeat(2, 4);
        const auto before = HeatsAndLanes();
        g_pSettings->Heat.Set(2);
        g_pSettings->Stint.Set(1);
        m_pEngine->SetHeat(1);
        const std::vector<std::string> best =
            nStyle == 0 ? std::vector<std::string>{"D5", "D2", "D7", "D3"} : std::vector<std::string>{"D8", "D4", "D1", "D6"};
        // Building the display twice must not promote the same drivers twice or into other lanes.
        for (int nBuild = 1; nBuild <= 2; ++nBuild) {
            SCOPED_TRACE(nBuild);
            race.SetupMainDisplay(&m_surface);
            EXPECT_EQ(race.GetMovedUpDrivers(), best);
            // Here the round count follows the number of heats.
            EXPECT_EQ(g_pSettings->MaxRound.Get(), 2);
            std::vector<int> lanes;
            for (int e = 0; e < Entries().GetCount(); ++e) {
                const bool bMoved = std::count(best.begin(), best.end(), Entries().GetDriver(e)) > 0;
                if (bMoved) {
                    EXPECT_EQ(Entries().GetHeatNumber(e), 2) << e;
                    lanes.push_back(Entries().GetLaneNumber(e));
                } else {
                    EXPECT_EQ(HeatsAndLanes()[e], before[e]) << "D" << e + 1 << " stays";
                }
            }
            std::sort(lanes.begin(), lanes.end());
            // Heat 2's four drivers hold lanes 1 to 4, so the promoted drivers fill the free lanes
            // 5 to 8.
            EXPECT_EQ(lanes, (std::vector<int>{5, 6, 7, 8}));
        }
        // The heat just driven, or heat 1: nobody moves, and the next
        // display undoes nothing.
        m_pEngine->SetHeat(2);
        race.SetupMainDisplay(&m_surface);
        EXPECT_TRUE(race.GetMovedUpDrivers().empty());
    }
}

// The moves of a race are kept in the settings file (a display rebuilt in
// the same intermission replaces the last one), so that a reset of the whole
// race after a restart still finds them; the reset leaves alone a driver
// placed anew by hand.
TEST_F(HeatRaceVariants, MoveUpMovesAreKeptUntilTheRaceIsReset)
{
    g_pSettings->PromotingAdvancing.Set(2);
    m_pEngine->SetRaceType(eRaceTypeMoveUpHeatRace);
    // With two advancing, D2 (14) and D3 (12) are promoted.
    AddResults(1, {"10", "14", "12", "9"}, 1);
    AddHeat(2, 2);
    // The blanks stay part of the name, as the stored move below shows.
    Entries().SetDriver(1, " D2 with blanks ");
    const auto before = HeatsAndLanes();
    g_pSettings->Heat.Set(2);
    m_pEngine->SetHeat(1);
    auto& race = static_cast<CRaceManagerMoveUpHeatRace&>(Race());
    race.SetupMainDisplay(&m_surface);
    // Built twice in one intermission: the stored moves are the second build's, still two entries,
    // not four.
    race.SetupMainDisplay(&m_surface);
    using P = CRaceManagerMoveUpHeatRace::structPromotion;
    auto Listed = [](const std::vector<P>& v) {
        std::vector<std::string> t;
        for (const P& p : v)
            t.push_back(CUtil::FormatC("[%s] %d/%d>%d/%d", p.strDriver.c_str(), p.nFromHeat, p.nFromLane, p.nToHeat,
                                       p.nToLane));
        return t;
    };
    // Each move reads from heat/lane > to heat/lane: D2 from heat 1 lane 2 to heat 2 lane 3.
    const std::vector<std::string> moves{"[ D2 with blanks ] 1/2>2/3", "[D3] 1/3>2/4"};
    // Read back from the file as a restarted program reads it.
    IniForgetCache();
    EXPECT_EQ(Listed(CRaceManagerMoveUpHeatRace::LoadPromotions()), moves);

    // D3 placed by hand in heat 3: he stays there; D2 goes back.
    Entries().SetHeatNumber(2, 3);
    race.AfterRaceReset();
    auto after = HeatsAndLanes();
    EXPECT_EQ(after[1], before[1]);
    // D3 keeps the hand-set heat 3 and still has lane 4 from his promotion.
    EXPECT_EQ(after[2], std::make_pair(3, 4));
    after[2] = before[2];
    EXPECT_EQ(after, before);
    // After the reset no moves are left stored.
    EXPECT_TRUE(CRaceManagerMoveUpHeatRace::LoadPromotions().empty());
}

TEST_F(HeatRaceVariants, MoveUpRaceRunsHeatByHeat)
{
    // Heat 1: D1-D4 on the four lanes; heat 2: D5 and D6 on lanes 1 and 2.
    AddHeat(1, 4);
    AddHeat(2, 2);
    g_pSettings->PromotingAdvancing.Set(2);
    m_pEngine->SetRaceType(eRaceTypeMoveUpHeatRace);
    // Two heats make two rounds here.
    ShowRace();
    EXPECT_EQ(g_pSettings->MaxRound.Get(), 2);
    // D2 and D4 drive most.
    for (int s = 1; s <= 4; ++s) {
        m_pTick->OnButtonStart();
        std::vector<int> laps(4);
        for (int k = 0; k < 4; ++k) {
            const int e = m_pEngine->GetLane(k).nEntry;
            // D2 drives four laps a stint, D4 three, and everyone else one, so D2 and D4 lead
            // after heat 1.
            laps[k] = e == 1 ? 4 : e == 3 ? 3 : 1;
        }
        DriveStint(laps);
        // In this race each heat is its own round.
        EXPECT_EQ(g_pSettings->Round.Get(), g_pSettings->Heat.Get());
    }
    ASSERT_EQ(g_pSettings->Heat.Get(), 2);
    EXPECT_EQ(g_pSettings->Round.Get(), 2);
    EXPECT_EQ(static_cast<CRaceManagerMoveUpHeatRace&>(Race()).GetMovedUpDrivers(),
              (std::vector<std::string>{"D2", "D4"}));
    EXPECT_EQ(Entries().GetHeatNumber(1), 2);
    EXPECT_EQ(Entries().GetLaneNumber(1), 3);
    EXPECT_EQ(Entries().GetHeatNumber(3), 2);
    EXPECT_EQ(Entries().GetLaneNumber(3), 4);
    // The new heat starts without the past of the promoted drivers.
    m_pTick->OnButtonStart();
    EXPECT_EQ(Race().GetResultSortColumn(), 10) << "the current heat's column";
    EXPECT_TRUE(static_cast<CRaceManagerMoveUpHeatRace&>(Race()).GetMovedUpDrivers().empty());
    std::vector<int> onLanes;
    for (int k = 0; k < 4; ++k) onLanes.push_back(m_pEngine->GetLane(k).nEntry);
    std::sort(onLanes.begin(), onLanes.end());
    // Heat 2 now holds its own D5 and D6 (entries 4 and 5) and the promoted entries 1 and 3.
    EXPECT_EQ(onLanes, (std::vector<int>{1, 3, 4, 5}));
    // A promoted driver brings no distance into the new heat.
    EXPECT_EQ(m_pEngine->GetLane(0).dDistance, 0.0);
}

TEST_F(HeatRaceVariants, OptionDialogs)
{
    class CDialogs : public IRaceTypeOptionDialogs
    {
    public:
        bool ShowMoveUpDialog(std::string& a, std::string& b) override
        {
            seen = a + "/" + b;
            // Both arguments are written even when the dialog is cancelled, so the test also
            // checks that Cancel keeps them out of setup.
            a = "3", b = "2";
            return bOk;
        }
        bool ShowCrashAndBurnDialog(std::string& a, std::string& b) override
        {
            seen = a + "/" + b;
            a = "5", b = "0";
            return bOk;
        }
        bool bOk = false;
        std::string seen;
    } dialogs;
    CRaceManagerMoveUpHeatRace moveUp;
    CRaceManagerCrashAndBurn crash;
    CRaceSetupValues setup;
    setup.strPromotingSeeding = "4", setup.strPromotingAdvancing = "4";
    setup.strCrashAndBurnNumbersPerStint = "3", setup.strCrashAndBurnDuration = "30";
    const CRaceSetupValues original = setup;
    moveUp.ShowRaceConfigDialog(&setup);
    crash.ShowRaceConfigDialog(&setup);
    // With no dialogs installed, showing them neither changes nor shows anything.
    EXPECT_EQ(setup, original) << "without dialogs nothing changes";
    CScopedService<CRaceTypeOptionDialogsSeam> raceTypeOptionDialogsInstalled(&dialogs);
    moveUp.ShowRaceConfigDialog(&setup);
    // Each dialog receives the current values, in the order seeding/advancing and calls/duration.
    EXPECT_EQ(dialogs.seen, "4/4");
    crash.ShowRaceConfigDialog(&setup);
    EXPECT_EQ(dialogs.seen, "3/30");
    EXPECT_EQ(setup, original) << "Cancel changes nothing";
    dialogs.bOk = true;
    moveUp.ShowRaceConfigDialog(&setup);
    crash.ShowRaceConfigDialog(&setup);
    // After OK the dialogs' values end up in setup.
    EXPECT_EQ(setup.strPromotingSeeding + setup.strPromotingAdvancing, "32");
    EXPECT_EQ(setup.strCrashAndBurnNumbersPerStint + setup.strCrashAndBurnDuration, "50");
}

TEST_F(HeatRaceVariants, CrashAndBurnTrackCalls)
{
    AddHeat(1, 4);
    g_pSettings->StintTime.Set(300);
    m_pEngine->SetRaceType(eRaceTypeCrashAndBurn);
    CWatch* pWatch = CWatch::GetInstance();
    struct Case
    {
        long nCalls, nDuration, nStartSound;
        std::vector<std::string> calls;
    };
    // Three calls in 300 s fall at 75, 150 and 225 s of race time. The clock pauses during a call,
    // so each ends at the same race time. A timed call ends from source 4; a call ended by hand
    // ends from source 1. A count of 0 or -1 gives no calls.
    const std::vector<Case> cases = {
        {3, 30, 0, {"start 4 at 75", "end 4 at 75", "start 4 at 150", "end 4 at 150", "start 4 at 225", "end 4 at 225"}},
        {3, 30, 5, {"start 4 at 75", "end 4 at 75", "start 4 at 150", "end 4 at 150", "start 4 at 225", "end 4 at 225"}},
        {3, 0, 0, {"start 4 at 75", "end 1 at 75", "start 4 at 150", "end 1 at 150", "start 4 at 225", "end 1 at 225"}},
        {-1, 30, 0, {}},
        {0, 30, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nCalls << " calls, " << c.nDuration << " s, sound " << c.nStartSound);
        g_pSettings->CrashAndBurnNumbersPerStint.Set(c.nCalls);
        g_pSettings->CrashAndBurnDuration.Set(c.nDuration);
        g_pSettings->StartSound.Set(c.nStartSound);
        // With a start sound, a penalty of 5 releases a jumped lane after 4 s, as in the heat
        // race.
        g_pSettings->JumpStartPenalty.Set(5);
        g_pSettings->Heat.Set(1);
        g_pSettings->Stint.Set(1);
        ShowRace();
        CRecordingTrackCall recorder;
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        CEngine::structLane& r = m_pEngine->m_lanes[2];
        if (c.nStartSound == 5) {
            // Lane 3 jumped the start: released 4 s after it.
            r.bHitSeen = 1;
            r.bCounting = 0;
            // 10 ms before the release the lane still does not count, and 10 ms after it counts
            // again.
            StepPumped(3990);
            EXPECT_EQ(r.bCounting, 0);
            StepPumped(20);
            EXPECT_EQ(r.bCounting, 1);
        }
        for (int nCall = 1; nCall <= 3 && c.nCalls > 0; ++nCall) {
            SCOPED_TRACE(nCall);
            // Steps to 10 ms before the call is due; the next 20 ms pass it.
            StepPumped(static_cast<uint32_t>(nCall * 75000 - static_cast<int>(pWatch->GetRaceTime()) - 10));
            EXPECT_FALSE(pWatch->IsPaused());
            StepPumped(20);
            EXPECT_TRUE(pWatch->IsPaused());
            EXPECT_TRUE(TrackCallControl().IsActive());
            if (c.nDuration > 0) {
                // A 30 s call is still running 10 ms before its end and has ended 30 ms after it.
                StepPumped(29980);
                EXPECT_TRUE(pWatch->IsPaused());
                StepPumped(40);
            } else {
                // A call without a duration stays on for as long as two minutes, until it is ended
                // by hand.
                StepPumped(120000);
                EXPECT_TRUE(pWatch->IsPaused()) << "only a hand ends it";
                TrackCallControl().TrackCallEnd(eTrackCallKeyboard);
            }
            EXPECT_FALSE(pWatch->IsPaused());
            EXPECT_FALSE(TrackCallControl().IsActive());
            // Once a call ends, no pause alarm is left over.
            EXPECT_EQ(pWatch->GetPauseAlarm(), static_cast<uint32_t>(CWatch::eUnset));
        }
        // The stint ends after 300 s of racing.
        StepPumped(static_cast<uint32_t>(299990 - static_cast<int>(pWatch->GetRaceTime())));
        Tick();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        DriveStint({0, 0, 0, 0});
        EXPECT_EQ(recorder.Calls(), c.calls);
        // Paused so the next case can start the lanes again.
        m_pEngine->PauseLanes();
    }
}

TEST_F(HeatRaceVariants, CrashAndBurnCallEndedByHandCancelsThePauseAlarm)
{
    AddHeat(1, 4);
    g_pSettings->StintTime.Set(300);
    m_pEngine->SetRaceType(eRaceTypeCrashAndBurn);
    ShowRace();
    CRecordingTrackCall recorder;
    m_pTick->OnButtonStart();
    auto& race = static_cast<CRaceManagerCrashAndBurn&>(Race());
    // 300 s with the default call count gives an interval of 75 s. Right after the start the next
    // due reads 225.
    EXPECT_EQ(race.GetInterval(), 75);
    EXPECT_EQ(race.GetNextDue(), 225);
    StepPumped(75010);
    CWatch* pWatch = CWatch::GetInstance();
    ASSERT_TRUE(pWatch->IsPaused());
    // The first call pauses the clock and arms a pause alarm at 30000 ms.
    EXPECT_EQ(pWatch->GetPauseAlarm(), 30000u);
    // The manager alone, as the track call's end calls it.
    race.OnTrackCallEnd();
    EXPECT_EQ(pWatch->GetPauseAlarm(), static_cast<uint32_t>(CWatch::eUnset));
    StepPumped(60000);
    // With the alarm cancelled the call runs past its 30 s and only the hand ends it.
    EXPECT_TRUE(pWatch->IsPaused()) << "no alarm is left to end the call";
    TrackCallControl().TrackCallEnd(eTrackCallKeyboard);
    // After the hand ends the first call, the next due reads 150.
    EXPECT_EQ(race.GetNextDue(), 150);
    m_pEngine->PauseLanes();
}

// A jump-start release still waiting for its beeps when the stint ends is
// refused, and the first automatic track call it would have armed is not
// armed either: no call comes in the intermission.
TEST_F(HeatRaceVariants, CrashAndBurnArmsNoCallAfterAReleaseRefusedAtTheStintsEnd)
{
    AddHeat(1, 4);
    g_pSettings->StintTime.Set(10);
    g_pSettings->Intermission.Set(20);
    g_pSettings->CrashAndBurnNumbersPerStint.Set(1);  // one call, 5 s into the stint
    g_pSettings->CrashAndBurnDuration.Set(30);
    g_pSettings->StartSound.Set(5);
    g_pSettings->JumpStartPenalty.Set(3);  // the release 2 s after the start
    m_pEngine->SetRaceType(eRaceTypeCrashAndBurn);
    ShowRace();
    CRecordingTrackCall recorder;
    // The beeps are held, so the worker blocks while it handles the release.
    CHeldBeeps beeps;
    CScopedService<CLapServicesSeam> beepsInstalled(&beeps);
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    CEngine::structLane& r = m_pEngine->m_lanes[2];
    r.bHitSeen = 1;  // lane 3 jumped the start
    r.bCounting = 0;
    // Steps without waiting for the alarms, because the worker is meant to stay blocked in the
    // beeps.
    auto stepUnhandled = [this](uint32_t n) { m_bed.m_pClock->Step(n); };
    stepUnhandled(2010);
    ASSERT_TRUE(WaitUntil([&] { return beeps.hold.Entered(); }));
    // The worker waits for the beeps; the window's tick ends the stint.
    RunOutTheStint(*m_pEngine, stepUnhandled, [this] { Tick(); });
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
    beeps.hold.Release();
    ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    // The release came after the stint had ended, so lane 3 stays not counting.
    EXPECT_EQ(r.bCounting, 0) << "the release was refused";

    // 19 s into the 20 s intermission there is still no call and no pause.
    StepPumped(19000);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateIntermission);
    EXPECT_FALSE(CWatch::GetInstance()->IsPaused());
    EXPECT_FALSE(TrackCallControl().IsActive());
    EXPECT_EQ(recorder.Calls(), std::vector<std::string>{});
    m_pEngine->PauseLanes();
}

TEST_F(HeatRaceVariants, ISRATeamTakesTheFirstQualificationAsLeadLaps)
{
    AddHeat(1, 4);
    const std::vector<std::string> qual = {"25.3", "24.7", "", "30"};
    // Qualification results for all four entries except entry 2, which is left empty.
    for (int e = 0; e < 4; ++e) Entries().SetQualResult(e, qual[e], 0);
    Entries().SetOffsetLaps(3, "3");
    g_pSettings->QualMode.Set(4);
    m_pEngine->SetRaceType(eRaceTypeISRATeamRace);
    // The missing result of entry 2 brings up one message, text 326.
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, Text(326));
    EXPECT_EQ(Entries().GetOffsetLaps(0), "25.3");
    EXPECT_EQ(Entries().GetOffsetLaps(1), "24.7");
    EXPECT_EQ(Entries().GetOffsetLaps(2), "");
    // Entry 3 already had offset laps, and they stay instead of its qualification result.
    EXPECT_EQ(Entries().GetOffsetLaps(3), "3");
    EXPECT_FALSE(Race().SupportsJumpStartDetection());
    // A qualification of the right kind with every result: no message.
    Entries().SetQualResult(2, "20", 0);
    m_bed.m_prompt.Clear();
    { CRaceManagerISRATeamRace temporary; }
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_EQ(Entries().GetOffsetLaps(2), "20") << "temporary managers copy too";
    // Any other qualification mode gets the message again.
    g_pSettings->QualMode.Set(1);
    { CRaceManagerISRATeamRace temporary; }
    EXPECT_EQ(m_bed.m_prompt.Count(), 1u) << "another qualification mode";
    // The lead laps are carried into the stint.
    ShowRace();
    m_pTick->OnButtonStart();
    for (int k = 0; k < 4; ++k) {
        const CEngine::structLane& r = m_pEngine->GetLane(k);
        if (r.nEntry == 0) {
            // The lead laps carried into the stint are the qualification's 25.3, read as a float.
            EXPECT_EQ(r.dCarriedDistance, static_cast<double>(25.3f));
        }
    }
    m_pEngine->PauseLanes();
}

TEST_F(HeatRaceVariants, SpeedwayScoresPoints)
{
    AddHeat(1, 2);
    m_pEngine->SetRaceType(eRaceTypeSpeedway);
    CRaceManagerHeatRace& race = Race();
    g_pSettings->RaceDurationStyle.Set(3);
    // In duration style 3 the speedway counts in laps, scores points and sorts from highest.
    EXPECT_TRUE(race.IsResultInLaps());
    EXPECT_TRUE(race.UsesPoints());
    EXPECT_TRUE(race.IsResultSortDescending());
    m_pEngine->m_lanes[0].nEntry = 0;
    m_pEngine->m_lanes[0].dPoints = 7.5;
    m_pEngine->m_lanes[1].nEntry = 1;
    m_pEngine->m_lanes[1].dPoints = 4;
    m_pEngine->m_lanes[1].dTotalRaceTime = 61.5;
    // The other lanes are emptied so the end of the stint writes results only for entries 0 and 1.
    for (int k = 2; k < 8; ++k) m_pEngine->m_lanes[k].nEntry = -1;
    m_pEngine->EndOfStint();
    // Each entry's points become its round 1 race result, with two decimals.
    EXPECT_EQ(Entries().GetRaceResult(0, 1), "7.50");
    EXPECT_EQ(Entries().GetRaceResult(1, 1), "4.00");
    g_pSettings->MaxRound.Set(1);
    // One round sorts on column 9 and three rounds on column 25.
    EXPECT_EQ(race.GetResultSortColumn(), 9);
    g_pSettings->MaxRound.Set(3);
    EXPECT_EQ(race.GetResultSortColumn(), 25);
}

TEST(RaceManagerNotices, CurrentFormatHearsWhenItStartsAndStops)
{
    std::vector<std::string> log;
    class CNoticed : public CRaceManagerBase
    {
    public:
        CNoticed(int nType, std::vector<std::string>& log) : m_nType(nType), m_log(log) {}
        ~CNoticed() override { m_log.push_back("delete " + std::to_string(m_nType)); }
        void OnActivate() override
        {
            const bool bStored = g_pEngine && g_pEngine->GetRaceManager() == this;
            m_log.push_back("activate " + std::to_string(m_nType) + (bStored ? " stored" : ""));
        }
        void OnDeactivate() override
        {
            const bool bStored = g_pEngine && g_pEngine->GetRaceManager() == this;
            m_log.push_back("deactivate " + std::to_string(m_nType) + (bStored ? " stored" : "") +
                            (g_pSettings ? " settings" : ""));
        }

    private:
        int m_nType;
        std::vector<std::string>& m_log;
    };
    CEngineTestBed bed(true);
    bed.MakeEngine();
    // Installed after MakeEngine, so only managers made by later switches are logged.
    CScopedHook<CRaceFormatFactoryHook> noticed([&log](int nType) { return new CNoticed(nType, log); });
    bed.m_pEngine->SetRaceType(eRaceTypeHeatRace);
    // The first switch's notices are dropped, so the log starts with the switch to speedway.
    log.clear();
    bed.m_pEngine->SetRaceType(eRaceTypeSpeedway);
    // Choosing the type that is already set again logs nothing.
    bed.m_pEngine->SetRaceType(eRaceTypeSpeedway);
    // A temporary manager of the setup dialog hears nothing.
    delete CEngine::CreateRaceManager(eRaceTypeTeamRace);
    bed.DestroyEngine();
    // Switching activates the new manager once the engine holds it, then deactivates the old one,
    // with the settings still present, and deletes it. Destroying the engine deactivates the held
    // manager before deleting it.
    EXPECT_EQ(log, (std::vector<std::string>{"activate 12 stored", "deactivate 5 settings", "delete 5", "delete 8",
                                             "deactivate 12 stored settings", "delete 12"}));
}

}  // namespace RaceManagerHeatRaceVariantsTests
