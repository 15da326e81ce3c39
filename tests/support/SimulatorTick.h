// The main window's tick headless: the engine's lap-timer link played by the
// simulator, and the tick over the recording view and services, with the
// engine and its current race format behind it (writing to the given
// control surface).
#pragma once

#include "Chronzet.h"
#include "ChronzetSimulator.h"
#include "Engine.h"
#include "EngineRaceControl.h"
#include "MainTickFakes.h"

#include <memory>
#include <string>

class CSimulatorTick
{
public:
    CSimulatorTick(CEngine& engine, CFakeTickView& view, IMainWindowSurface* pSurface)
    {
        CChronzet::SetTransportFactory([](const std::string&) -> std::shared_ptr<CHardwareAccess> {
            return std::make_shared<CChronzetSimulator>();
        });
        engine.OpenTimingLink();
        m_pCore = std::make_unique<CEngineRaceControlCore>(engine, pSurface);
        m_services.bRealPower = true;
        view.onStop2 = [&engine] { engine.PauseLanes(); };
        m_pTick = std::make_unique<CMainTick>(engine, view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
    }
    // Before the engine goes.
    ~CSimulatorTick()
    {
        m_pTick.reset();
        CChronzet::SetTransportFactory(nullptr);
    }
    CSimulatorTick(const CSimulatorTick&) = delete;
    CSimulatorTick& operator=(const CSimulatorTick&) = delete;

    bool IsReading() { return CChronzet::GetInstance()->IsReading(); }
    CMainTick& Tick() { return *m_pTick; }

    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
