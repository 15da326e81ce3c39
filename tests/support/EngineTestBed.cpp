#include "EngineTestBed.h"

#include <cstdlib>

CEngineTestBed::CEngineTestBed(bool bManualClock) : m_bManualClock(bManualClock)
{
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
}

CEngine& CEngineTestBed::MakeEngine(const std::string& strIni)
{
    if (!strIni.empty()) WriteBytes(m_data.File("Brexovant.ini"), strIni);
    m_pEngine = std::make_unique<CEngine>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
    return *m_pEngine;
}
