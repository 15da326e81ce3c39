// The ground an engine test stands on: a private data folder and runtime
// folder (for the QR socket), a recording prompt, optionally a hand-stepped
// race clock, and an engine built over that data folder on request (with
// the core's wiring around it, as the program builds it).
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"

#include <memory>
#include <optional>
#include <string>

class CEngineTestBed
{
public:
    explicit CEngineTestBed(bool bManualClock);
    CEngineTestBed(const CEngineTestBed&) = delete;
    CEngineTestBed& operator=(const CEngineTestBed&) = delete;

    // Builds the engine over the data folder (its settings file written first when given).
    CEngine& MakeEngine(const std::string& strIni = std::string());
    void DestroyEngine()
    {
        m_pEngine = nullptr;
        m_pCore.reset();
    }

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CManualMillisecondTimer* m_pClock = nullptr;  // set once the race clock exists
    // Installed for the test bed's lifetime when the clock is hand-stepped;
    // declared before the engine, which it outlives.
    std::optional<CScopedHook<CMillisecondTimerFactoryHook>> m_manualClockFactory;
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;  // the core's engine while there is one
};
