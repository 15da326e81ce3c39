// A heat race driven headless through the main tick on the lap-timer
// simulator: the engine test bed, a recording surface whose main display is
// the race format's, and helpers that drive whole stints on a manual clock.
#pragma once

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The heat race on four lanes turned once per stint, 60 s stints with no
// intermission, no winner announced.
inline void SetUpFourLaneHeatRace(CEngine& engine)
{
    g_pSettings->NumberOfLanes.Set(4);
    g_pSettings->LaneRotation[3].Set(1);
    g_pSettings->Intermission.Set(0);
    g_pSettings->StintTime.Set(60);
    g_pSettings->AnnounceWinner.Set(false);
    engine.SetRaceType(eRaceTypeHeatRace);
}

// Appends the heat's drivers "D<entry + 1>" on lanes 1 to nDrivers.
inline void AddHeatEntries(int nHeat, int nDrivers)
{
    CEntryList& entries = *CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(entries);
    for (int i = 0; i < nDrivers; ++i) {
        const int e = entries.GetCount();
        entries.SetCount(e + 1, false);
        entries.SetDriver(e, "D" + std::to_string(e + 1));
        entries.SetHeatNumber(e, nHeat);
        entries.SetLaneNumber(e, i + 1);
    }
}

// Every scoreboard record queued in the link message queue, decoded; the
// queue is empty afterwards.
inline std::vector<structScoreboardRecord> PopScoreboardRecords()
{
    std::vector<structScoreboardRecord> records;
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    uint32_t nLength = 0;
    while (uint8_t* p = pOutbox->PopMessage(&nLength)) {
        structScoreboardRecord r;
        EXPECT_EQ(nLength, 168u);
        EXPECT_TRUE(structScoreboardRecord::Decode(p, nLength, r));
        pOutbox->FreeMessage(p);
        records.push_back(r);
    }
    return records;
}

class CHeatRaceHarness : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        SetUpFourLaneHeatRace(*m_pEngine);
        m_view.pSurface = &m_surface;
        m_pSimTick = std::make_unique<CSimulatorTick>(*m_pEngine, m_view, &m_surface);
        ASSERT_TRUE(m_pSimTick->IsReading());
        m_pTick = m_pSimTick->m_pTick.get();
    }
    void TearDown() override
    {
        m_pSimTick.reset();
        m_bed.DestroyEngine();
    }
    CRaceManagerHeatRace& Race() { return *static_cast<CRaceManagerHeatRace*>(m_pEngine->GetRaceManager()); }
    CEntryList& Entries() { return *CEntryList::GetInstance(); }
    void AddHeat(int nHeat, int nDrivers) { AddHeatEntries(nHeat, nDrivers); }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    // The window's main display as the race setup is completed.
    void ShowRace() { m_view.SetupMainDisplay(); }
    void Step(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // One passing of the lane now; ticks until the engine counted it.
    void Pass(int nLane)
    {
        const double dLaps = m_pEngine->GetLane(nLane).dStintLaps;
        CChronzet::GetInstance()->SimulateLaneNow(nLane);
        WaitUntil([&] { return m_pEngine->GetLane(nLane).dStintLaps != dLaps; }, 2000,
                  [this] {
                      Tick();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  });
    }
    // Drives the stint now started: lane k passes laps[k] times, 4 s apart;
    // then the time runs out and the stint ends.
    void DriveStint(const std::vector<int>& laps)
    {
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        const int nMost = *std::max_element(laps.begin(), laps.end());
        for (int n = 1; n <= nMost; ++n) {
            Step(4000);
            for (size_t k = 0; k < laps.size(); ++k)
                if (n <= laps[k] && m_pEngine->GetLane(static_cast<int>(k)).nEntry >= 0) Pass(static_cast<int>(k));
        }
        RunOutStint();
    }
    // The race time runs out, then the run-out, and the stint ends.
    void RunOutStint()
    {
        RunOutTheStint(*m_pEngine, [this](uint32_t n) { Step(n); }, [this] { Tick(); });
    }

    CEngineTestBed m_bed{true};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    CRecordingSurface m_surface;
    CFormatDisplayView m_view;
    std::unique_ptr<CSimulatorTick> m_pSimTick;
    CMainTick* m_pTick = nullptr;
};
