#include "EngineTestBed.h"

#include <cstdlib>

CEngineTestBed::CEngineTestBed(bool bManualClock) : m_bManualClock(bManualClock)
{
    ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    // The engine's announcer plays to the null device (as under CTest) also
    // when the test binary is run by hand.
    ::setenv("BREXOVANT_SOUND_DEVICE", "null", 0);
    SetUserPrompt(&m_prompt);
    if (m_bManualClock)
        SetMillisecondTimerFactory([this] {
            auto p = std::make_unique<CManualMillisecondTimer>();
            m_pClock = p.get();
            return p;
        });
}

CEngineTestBed::~CEngineTestBed()
{
    m_pEngine.reset();
    if (m_bManualClock) SetMillisecondTimerFactory(nullptr);
    SetUserPrompt(nullptr);
}

CEngine& CEngineTestBed::MakeEngine(const std::string& strIni)
{
    if (!strIni.empty()) WriteBytes(m_data.File("Brexovant.ini"), strIni);
    m_pEngine = std::make_unique<CEngine>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
    return *m_pEngine;
}
