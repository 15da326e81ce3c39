// Race formats from the race director's side: each race run through the main
// window's logic, its tick and its commands on the lap-timer simulator, and
// judged by what the director sees, the result list and the entry file.
#include "Dictionary.h"
#include "HeatRaceHarness.h"
#include "IniFile.h"
#include "MainDlgRaceHarness.h"
#include "PowerRelay.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
int CountOf(CCallLog& log, const std::string& s)
{
    const std::vector<std::string> lines = log.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), s));
}

// A key of the entry file as it stands on disk.
std::string EntryFileKey(const std::string& strKey)
{
    return GetPrivateProfileString("EntryList", strKey, "", CEntryList::GetInstance()->GetPath());
}

class RaceDay : public CMainDlgRaceHarness
{
protected:
    // Four lanes turned once per stint, stints of 10 s without an intermission.
    void FourLanes(int nRaceType)
    {
        SetUpFourLaneHeatRace(*m_pEngine);
        g_pSettings->StintTime.Set(10);
        m_pEngine->SetRaceType(nRaceType);
    }
};
}  // namespace

// A Start pressed while the cars run out after the power went off does not
// start the stint again: the stint ends first (its laps written, the next
// stint up) and only then can the next one start. In a race by time and in
// one by laps (where the tick itself switches the power off).
TEST_F(RaceDay, AStartDuringTheRunOutWaitsForTheEndOfTheStint)
{
    FourLanes(eRaceTypeHeatRace);
    AddHeatEntries(1, 4);
    OpenMainWindow();
    for (int nStyle : {0, 2}) {
        SCOPED_TRACE(nStyle);
        m_history.log.Clear();
        g_pSettings->RaceDurationStyle.Set(nStyle);
        g_pSettings->StintTime.Set(nStyle == 0 ? 10 : 3);
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        const int nEntry = m_pEngine->GetLane(0).nEntry;
        // Three laps each; by time the clock then runs out.
        for (int n = 0; n < 3; ++n) {
            Step(2000);
            PassCountingLanes();
        }
        if (nStyle == 0) Step(5000);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
        EXPECT_FALSE(StartEnabled());

        // Start half a second into the run-out, and again as the stint is over.
        Step(500);
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRunOut);
        Step(1501);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateStintEnded);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=1 @0.000"), 1);

        // The stint ends with its laps; the next Start is the next stint.
        Tick();
        // Three laps, and in a race by time the sections run after the last one.
        EXPECT_EQ(std::floor(CUtil::ConvertCsTimeToNumber(EntryFileKey(CUtil::FormatC("RaceResult%03d", nEntry)))),
                  3.0);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_TRUE(StartEnabled());
        m_pCommands->OnButtonStart();
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=2 @0.000"), 1);
        EXPECT_EQ(CountOf(m_history.log, "**START** Round=1 Heat=1 Stint=1 @0.000"), 1);
    }
}
