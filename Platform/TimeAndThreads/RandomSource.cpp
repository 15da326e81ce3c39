/*
 * Implements both random sources, each call under the object's mutex: a linear congruential
 * generator, and a scripted source that replays a list and records seeds and draws.
 */
#include "Platform/TimeAndThreads/RandomSource.h"

void CDefaultRandomSource::Seed(uint32_t nSeed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nState = nSeed;
}

int CDefaultRandomSource::Next()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The state wraps modulo 2^32; from seed 1 it becomes 2745024, whose bits 16 to 30 give 41.
    m_nState = m_nState * 214013u + 2531011u;
    return static_cast<int>((m_nState >> 16) & 0x7FFFu);
}

void CScriptedRandomSource::Seed(uint32_t nSeed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecSeeds.push_back(nSeed);
}

int CScriptedRandomSource::Next()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nDraws;
    // An empty list still counts the draw.
    if (m_vecValues.empty()) return 0;
    const int n = m_vecValues[m_nNext];
    m_nNext = (m_nNext + 1) % m_vecValues.size();
    return n;
}

void CScriptedRandomSource::SetValues(std::vector<int> vecValues)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecValues = std::move(vecValues);
    m_nNext = 0;
}

std::vector<uint32_t> CScriptedRandomSource::Seeds()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecSeeds;
}

int CScriptedRandomSource::Draws()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nDraws;
}
