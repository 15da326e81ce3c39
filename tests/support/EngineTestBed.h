// The ground an engine test stands on: a private data folder and runtime
// folder (for the QR socket), a recording prompt, optionally a hand-stepped
// race clock, and an engine built over that data folder on request.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "Platform/MillisecondTimer.h"
#include "TestSupport.h"

#include <memory>
#include <string>

class CEngineTestBed
{
public:
    explicit CEngineTestBed(bool bManualClock);
    ~CEngineTestBed();
    CEngineTestBed(const CEngineTestBed&) = delete;
    CEngineTestBed& operator=(const CEngineTestBed&) = delete;

    // Builds the engine over the data folder (its settings file written first when given).
    CEngine& MakeEngine(const std::string& strIni = std::string());
    void DestroyEngine() { m_pEngine.reset(); }

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CManualMillisecondTimer* m_pClock = nullptr;  // set once the race clock exists
    std::unique_ptr<CEngine> m_pEngine;

private:
    bool m_bManualClock;
};
