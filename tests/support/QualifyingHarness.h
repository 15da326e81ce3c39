// The qualification formats driven headless through the main tick on the
// simulator: the real engine, settings and entry list over a temporary data
// folder, a hand-stepped race clock, passings injected at known times, and
// recording fakes of the surface, the announcer and the prompts.
#pragma once

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "ServiceWiring/PartsLapServices.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The program's own lap services, with the spoken numbers recorded in the
// announcer's log where they fall among the queued sounds.
class CNumberRecordingServices : public ILapServices
{
public:
    CNumberRecordingServices(ILapServices& inner, CCallLog& log) : m_inner(inner), m_log(log) {}
    void TrackCallStart(int n) override { m_inner.TrackCallStart(n); }
    void TrackCallEnd(int n) override { m_inner.TrackCallEnd(n); }
    bool IsTrackCallActive() override { return m_inner.IsTrackCallActive(); }
    int GetPowerState() override { return m_inner.GetPowerState(); }
    void LaneOff(int n) override { m_inner.LaneOff(n); }
    void LaneOn(int n, bool b) override { m_inner.LaneOn(n, b); }
    int64_t GetPowerOffRaceTime() override { return m_inner.GetPowerOffRaceTime(); }
    double GetRecordTime(int l, int p) override { return m_inner.GetRecordTime(l, p); }
    std::string GetRecordTimeText(int l, int p) override { return m_inner.GetRecordTimeText(l, p); }
    void InsertRecord(int l, int p, double d, const std::string& s) override { m_inner.InsertRecord(l, p, d, s); }
    void AnnounceNumber(float f, int n) override { m_log.Add(CUtil::FormatC("Number %.4f %d", static_cast<double>(f), n)); }
    void AnnounceLane(int n) override { m_inner.AnnounceLane(n); }
    void WaitAnnouncerIdle() override {}
    void WriteLap(const std::string& d, const std::string& c, int h, int s, int l, float f1, float f2, float f3,
                  uint8_t v, int r, int n, double t) override
    {
        m_inner.WriteLap(d, c, h, s, l, f1, f2, f3, v, r, n, t);
    }
    void AdjustPrediction(int n, double a, double b) override { m_inner.AdjustPrediction(n, a, b); }

private:
    ILapServices& m_inner;
    CCallLog& m_log;
};

// The qualification formats on the main tick over the simulator, with the
// recording surface, announcer and history; the race type the test gives.
class CQualifyingHarness : public testing::Test
{
protected:
    explicit CQualifyingHarness(int nRaceType = eRaceTypeQualifying) : m_nRaceType(nRaceType) {}
    static std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(4);
        for (int k = 0; k < 4; ++k) g_pSettings->LaneRotation[k].Set(k + 1);
        g_pSettings->QualTime.Set(60);
        g_pSettings->QualLane.Set(1);
        g_pSettings->QualMode.Set(0);
        g_pSettings->QualIntermission.Set(0);
        g_pSettings->PreferNumbers.Set(true);
        m_pEngine->SetRaceType(m_nRaceType);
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
    CEntryList& Entries() { return *CEntryList::GetInstance(); }
    void AddDrivers(const std::vector<std::string>& names)
    {
        CEntryList::CWriteBatch batch(Entries());
        for (const std::string& name : names) {
            const int e = Entries().GetCount();
            Entries().SetCount(e + 1, false);
            Entries().SetDriver(e, name);
        }
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    void ShowRace() { m_view.SetupMainDisplay(); }
    void Step(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // One passing of the lane after nMs; ticks until the engine counted it.
    void Pass(int nLane, uint32_t nMs)
    {
        Step(nMs);
        const double dLaps = m_pEngine->GetLane(nLane).dStintLaps;
        CChronzet::GetInstance()->SimulateLaneNow(nLane);
        WaitUntil([&] { return m_pEngine->GetLane(nLane).dStintLaps != dLaps; }, 2000,
                  [this] {
                      Tick();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  });
        ASSERT_GT(m_pEngine->GetLane(nLane).dStintLaps, dLaps);
    }
    // The time of the run runs out; the run ends and the next one is shown.
    void FinishRun()
    {
        RunOutTheStint(*m_pEngine, [this](uint32_t n) { Step(n); }, [this] { Tick(); });
    }
    // A run started now, with passings on lane 1 after the given times.
    void DriveRun(const std::vector<uint32_t>& passings)
    {
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        for (uint32_t nMs : passings) Pass(0, nMs);
        FinishRun();
    }
    bool Said(const std::vector<std::string>& items)
    {
        const auto lines = m_announcer.log.Lines();
        return std::search(lines.begin(), lines.end(), items.begin(), items.end()) != lines.end();
    }
    std::string EntryFile()
    {
        std::ifstream in(Entries().GetPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    int m_nRaceType;
    CEngineTestBed m_bed{true};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    // The program's lap services, the spoken numbers recorded on the way.
    CPartsLapServices m_parts;
    CNumberRecordingServices m_services{m_parts, m_announcer.log};
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_services};
    CRecordingSurface m_surface;
    CFormatDisplayView m_view;
    std::unique_ptr<CSimulatorTick> m_pSimTick;
    CMainTick* m_pTick = nullptr;
};
