/*
 * Builds an engine over the private data folder, writing its settings file first when one is
 * given; with a hand-stepped clock, the factory keeps a pointer to the clock it made last.
 */
#include "EngineTestBed.h"

#include <cstdlib>

CEngineTestBed::CEngineTestBed(bool bManualClock)
{
    if (bManualClock)
        m_manualClockFactory.emplace([this] {
            auto p = std::make_unique<CManualMillisecondTimer>();
            m_pClock = p.get();
            return p;
        });
}

CEngine& CEngineTestBed::MakeEngine(const std::string& strIni)
{
    if (!strIni.empty()) WriteBytes(m_data.File("Brexovant.ini"), strIni);
    m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
    m_pEngine = &m_pCore->Engine();
    return *m_pEngine;
}
