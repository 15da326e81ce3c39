/*
 * Tests the prediction service, which computes what a lane's entry is expected to reach by the end
 * of the race from its distance so far and the elapsed time. A fixture builds an engine on a test
 * bed with a hand-stepped clock and a race-format hook, sets four lanes, 10 sections and 60 s
 * stints, and fetches the service; the engine deletes the service when it is destroyed. One test
 * runs a list of named steps in order. Each step builds on values stored by earlier steps, so the
 * steps cannot be reordered or run alone.
 */
#include "CoreCode/Singletons/Prediction.h"

#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PredictionTests {

namespace {

// A format of three rounds that adds the rounds up and keeps a result per round.
class CThreeRoundsFormat : public CRaceManagerBase
{
public:
    // Three summed rounds make the whole race 3 x 4 lanes x 60 s = 720 s, the T used in the steps
    // below.
    int GetNumberOfRounds() override { return 3; }
    bool AccumulatesRounds() override { return true; }
    bool HasResultsPerRound() override { return true; }
};

// The high-score list's single-lane runs.
class CMonoFormat : public CRaceManagerBase
{
public:
    // Mono prediction makes a lane's prediction its own distance, as the high-score step shows.
    bool UsesMonoPrediction() override { return true; }
};

// Four lanes in use, 10 track sections, the start line at section 0, time
// races of 60 s stints, round 1; a hand-stepped race clock.
class PredictionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngine = &m_bed.MakeEngine();
        m_pEngine->SetRaceType(eRaceTypeFreePractice);
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
        g_pSettings->NumberOfLanes.Set(4);
        g_pSettings->LaneRotation[3].Set(1);
        g_pSettings->TrackSections.Set(10);
        g_pSettings->StartLinePos.Set(0);
        g_pSettings->StintTime.Set(60);
        g_pSettings->RaceDurationStyle.Set(0);
        g_pSettings->Round.Set(1);
        g_pSettings->Stint.Set(1);
        // No lane has an entry until a step gives it one through Lane().
        for (int i = 0; i < 8; ++i) m_pEngine->GetLane(i).nEntry = -1;
        CWatch::GetInstance();
        m_pPrediction = CPrediction::GetInstance();
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
        EXPECT_EQ(CPrediction::PeekInstance(), nullptr);  // the engine deleted the service
    }
    // The race clock runs a 60 s stint and stands nMs into it.
    void ClockInStint(uint32_t nMs)
    {
        // Starts a 60 s stint, steps the test clock by nMs and waits until the watch has handled
        // the alarms that step raised, so the remaining time is settled before any prediction is
        // computed.
        CWatch::GetInstance()->Start(60, false, 4, false);
        ASSERT_NE(m_bed.m_pClock, nullptr);
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    structLane& Lane(int nLane, int nEntry, double dDistance)
    {
        structLane& r = m_pEngine->GetLane(nLane);
        r.nEntry = nEntry;
        r.dDistance = dDistance;
        // Carried distance and time raced are cleared so that only dDistance feeds the prediction.
        r.dCarriedDistance = 0;
        r.nTimeRaced = 0;
        return r;
    }
    double SumOfPredictions()
    {
        double d = 0;
        // Sums over every entry slot, so a value stored under the wrong entry shows up in the
        // total.
        for (int i = 0; i < CPrediction::eMaxEntries; ++i) d += m_pPrediction->GetPrediction(i);
        return d;
    }

    // Declared before m_bed, so the hook is in place when the engine is built. Members are
    // destroyed in reverse order, so the hook also outlives the engine.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int nType) -> CRaceManagerBase* {
        if (nType == eRaceTypeHeatRace) return new CThreeRoundsFormat;
        if (nType == eRaceTypeHighScoreList) return new CMonoFormat;
        return new CRaceManagerBase;
    }};
    CEngineTestBed m_bed{true};
    CEngine* m_pEngine = nullptr;
    CPrediction* m_pPrediction = nullptr;
};

TEST_F(PredictionTest, EdgeCases)
{
    struct Step
    {
        const char* pszName;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"a lane without entry predicts 0 and stores nothing",
         [&] {
             Lane(0, -1, 10.0);
             EXPECT_EQ(m_pPrediction->CalcDynamic(0, false), 0.0);
             EXPECT_EQ(SumOfPredictions(), 0.0);
         }},
        {"3 rounds x 4 lanes x 60 s; 10 laps with 29.96 s left: 10 / 30 x 720",
         [&] {
             Lane(1, 5, 10.0);
             // 30.04 s into the stint leaves 29.96 s. The elapsed time is taken as 30 s, and 10
             // laps / 30 s x 720 s = 240.
             ClockInStint(30040);
             ASSERT_DOUBLE_EQ(CWatch::GetInstance()->GetRemainingTime(), 29.96);
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, false), 240.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetPrediction(5), 240.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetElapsedTime(5), 30.0, 1e-9);
             EXPECT_NEAR(SumOfPredictions(), 240.0, 1e-9);
         }},
        {"a correction shifts the prediction by the lap over the elapsed time x T",
         [&] {
             // A lap moved from 10 to 11 adds 1 / 30 x 720 = 24, so 240 becomes 264. The last call
             // sets it back to 240 for the later steps.
             LapServices().AdjustPrediction(5, 10.0, 11.0);
             EXPECT_NEAR(m_pPrediction->GetPrediction(5), 264.0, 1e-9);
             g_pSettings->RaceDurationStyle.Set(1);  // other styles leave it
             LapServices().AdjustPrediction(5, 11.0, 12.0);
             g_pSettings->RaceDurationStyle.Set(0);
             EXPECT_NEAR(m_pPrediction->GetPrediction(5), 264.0, 1e-9);
             LapServices().AdjustPrediction(5, 11.0, 10.0);
         }},
        {"0.3 s into a stint the previous value stands",
         [&] {
             Lane(1, 5, 11.0);
             // Only 0.3 s into a new stint the new distance of 11 is not used, so 240 and 30 s
             // stay.
             ClockInStint(300);
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, false), 240.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetElapsedTime(5), 30.0, 1e-9);
         }},
        {"a new Round computes the race constants again (D = 240 s)",
         [&] {
             // Round 2: the one round before it lasted 4 x 60 = 240 s.
             g_pSettings->Round.Set(2);
             Lane(1, 5, 50.0);
             // E = 0 + 240 + 60 = 300 s; 720 x 50 / 300.
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, true), 120.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetElapsedTime(5), 300.0, 1e-9);
         }},
        {"after the entry dialog moved a driver from 5 to 2 his value is under 2",
         [&] {
             CEntryList* pList = CEntryList::GetInstance();
             for (int i = 0; i < 6; ++i) pList->SetDriver(i, "Driver " + std::to_string(i));
             m_pPrediction->SaveNames();
             pList->SetDriver(2, "Driver 5");
             pList->SetDriver(5, "Newcomer");
             // SaveNames before the edit and RemapByNames after it move each stored value to the
             // index that now holds the same name. Driver 5's 120 and 300 s go to index 2, and the
             // Newcomer at 5 starts at zero.
             m_pPrediction->RemapByNames();
             EXPECT_NEAR(m_pPrediction->GetPrediction(2), 120.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetElapsedTime(2), 300.0, 1e-9);
             EXPECT_EQ(m_pPrediction->GetPrediction(5), 0.0);
             EXPECT_EQ(m_pPrediction->GetElapsedTime(5), 0.0);
             EXPECT_NEAR(SumOfPredictions(), 120.0, 1e-9);
         }},
        {"style 3 before the first lap keeps the stored value, then Q x M / N",
         [&] {
             g_pSettings->RaceDurationStyle.Set(3);
             structLane& r = Lane(1, 2, 0.0);
             r.dHeatLaps = 0;
             // Style 3 with no lap yet returns the 120 stored for entry 2.
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, false), 120.0, 1e-9);
             // 5 laps in 30 s of the running stint (started at 10 s, last
             // passing at 40 s): 4 lanes x 60 laps take 30 x 240 / 5 s.
             r.dHeatLaps = 5;
             r.dTotalRaceTime = 0;
             r.dStintRaceTime = -10;
             r.dDetectionTime = 40;
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, false), 1440.0, 1e-9);
             g_pSettings->RaceDurationStyle.Set(2);
             // Style 2 returns the lap count itself.
             EXPECT_EQ(m_pPrediction->CalcDynamic(1, false), 5.0);
             g_pSettings->RaceDurationStyle.Set(0);
         }},
        {"the start line at section 5 of 10 gives P = F(0.05)",
         [&] {
             g_pSettings->Round.Set(1);
             g_pSettings->StartLinePos.Set(5);
             Lane(2, 7, 10.0);
             // 720 x (10 - 0.05) / 60 + 3 x 0.05.
             EXPECT_NEAR(m_pPrediction->CalcDynamic(2, true), 119.55, 1e-9);
             // Restores the start line for the steps that follow.
             g_pSettings->StartLinePos.Set(0);
         }},
        {"Reset clears the predictions and keeps the elapsed times",
         [&] {
             // Reset clears only the predictions, so entry 2 keeps its 300 s of elapsed time.
             m_pPrediction->Reset();
             EXPECT_EQ(SumOfPredictions(), 0.0);
             EXPECT_NEAR(m_pPrediction->GetElapsedTime(2), 300.0, 1e-9);
         }},
        {"two high-score runs on entries 11 and 12 keep their own values",
         [&] {
             // In the high-score format, each lane's prediction is its distance, stored under that
             // lane's own entry, so entry 0 stays at 0.
             m_pEngine->SetRaceType(eRaceTypeHighScoreList);
             Lane(0, 11, 10.0);
             Lane(1, 12, 20.0);
             EXPECT_NEAR(m_pPrediction->CalcDynamic(0, true), 10.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->CalcDynamic(1, true), 20.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetPrediction(11), 10.0, 1e-9);
             EXPECT_NEAR(m_pPrediction->GetPrediction(12), 20.0, 1e-9);
             EXPECT_EQ(m_pPrediction->GetPrediction(0), 0.0);
         }},
    };
    // Steps run in list order, each traced by name so that a failure names its step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        step.run();
    }
}

}  // namespace

}  // namespace PredictionTests
