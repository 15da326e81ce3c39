// The main window's tick headless: the engine's lap-timer link played by the
// simulator, and the tick over the recording view and services, with the
// engine and its current race format behind it (writing to the given
// control surface).
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "MainTickFakes.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>

#include <memory>
#include <string>

// The race clock moves on by nMs; what its worker hands to the GUI thread
// meanwhile (a track call started by the format) runs on this thread, as the
// window's event loop would run it. The clock moves a millisecond at a time
// and waits for the alarms each one fired to be handled, as the real clock
// does in effect: an alarm's work (a track call that pauses the clock and
// sets the alarm that ends it) is done before the next millisecond, however
// slowly the machine runs.
inline void StepClockPumpingGuiCalls(CManualMillisecondTimer& clock, CEngine& engine, uint32_t nMs)
{
    auto worker = std::async(std::launch::async, [&] {
        CWatch* pWatch = CWatch::GetInstance();
        for (uint32_t n = 0; n < nMs; ++n) {
            clock.Step(1);
            if (!pWatch->WaitForAlarmsHandled()) return false;
        }
        return pWatch->WaitForAlarmsHandled();
    });
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) engine.GuiCalls().Pump();
    ASSERT_TRUE(worker.get());
}

// The race time runs out (racing -> run-out), the two-second run-out ends
// (-> the stint is over) and the stint is ended on the next tick; fnStep moves
// the race clock on, fnTick runs one tick of the main window. The run-out's
// end waits for what the lap timer may still be sending (the simulator's
// answer to the end's power-off, read on the link's own thread): the tick
// that ends it comes once that is read, as a later tick would find it.
inline void RunOutTheStint(CEngine& engine, const std::function<void(uint32_t)>& fnStep,
                           const std::function<void()>& fnTick)
{
    CWatch* pWatch = CWatch::GetInstance();
    fnStep(static_cast<uint32_t>(std::ceil(std::max(0.0, pWatch->GetRemainingTime()) * 1000.0)) + 1);
    fnTick();
    ASSERT_EQ(engine.GetRaceState(), eRaceStateRunOut);
    fnStep(2001 + REPORT_TRANSIT_MS);  // and the time a report may take to the port
    ASSERT_TRUE(WaitUntil([&] { return !engine.PassingsMayBeOnTheirWay(); }));
    fnTick();
    ASSERT_EQ(engine.GetRaceState(), eRaceStateStintEnded);
    fnTick();
}

// The window's view whose main display is the race format's.
class CFormatDisplayView : public CFakeTickView
{
public:
    void SetupMainDisplay() override
    {
        CFakeTickView::SetupMainDisplay();
        if (g_pEngine && pSurface) g_pEngine->GetRaceManager()->SetupMainDisplay(pSurface);
    }
    IMainWindowSurface* pSurface = nullptr;
};

class CSimulatorTick
{
public:
    CSimulatorTick(CEngine& engine, CFakeTickView& view, IMainWindowSurface* pSurface)
    {
        engine.OpenTimingLink();
        m_pCore = std::make_unique<CEngineRaceControlCore>(engine, pSurface);
        m_services.bRealPower = true;
        view.onStop2 = [&engine] { engine.PauseLanes(); };
        m_pTick = std::make_unique<CMainTick>(engine, view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
    }
    // Before the engine goes.
    ~CSimulatorTick() { m_pTick.reset(); }
    CSimulatorTick(const CSimulatorTick&) = delete;
    CSimulatorTick& operator=(const CSimulatorTick&) = delete;

    bool IsReading() { return CChronzet::GetInstance()->IsReading(); }
    CMainTick& Tick() { return *m_pTick; }

    // The lap-timer simulator on every port, while the tick lives.
    CScopedHook<CChronzetTransportFactoryHook> m_simulatorTransport{
        [](const std::string&) -> std::shared_ptr<CHardwareAccess> { return std::make_shared<CChronzetSimulator>(); }};
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
