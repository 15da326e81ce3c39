/*
 * Reads a whole number with CUtil::ParseLeadingInt and writes it as "%d". The constructor has
 * already read by the time SetReadRange is called, so SetReadRange checks the value held then as
 * well.
 */
#include "CoreCode/Settings/PersistLong.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

#include <climits>
#include <string>

CPersistLong::CPersistLong(const std::string& strSection, const std::string& strKey, long nDefault,
                           const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, FormatInt(nDefault), eLong)
{
    Read(strFile);
}

void CPersistLong::Read(const std::string& strFile)
{
    m_nValue.store(CUtil::ParseLeadingInt(GetProfileText(strFile)), std::memory_order_relaxed);
    CheckRange();
}

void CPersistLong::SetReadRange(int nMin, int nMax, int nFallback)
{
    m_bRange = true;
    m_nMin = nMin;
    m_nMax = nMax;
    m_nFallback = nFallback;
    CheckRange();
}

void CPersistLong::CheckRange()
{
    const int n = Get();
    if (!m_bRange || (n >= m_nMin && n <= m_nMax)) return;
    TRACE_ENTER();
    // With section "Race", key "Laps", value 12, range 1..8 and fallback 4, this traces "Race/Laps
    // 12 is outside 1..8: 4 is used".
    TraceLine(GetSection() + "/" + GetKey() + " " + std::to_string(n) + " is outside " + std::to_string(m_nMin) + ".." +
              std::to_string(m_nMax) + ": " + std::to_string(m_nFallback) + " is used");
    // Only the value in memory changes; the file keeps its text until the next Set or Save.
    m_nValue.store(m_nFallback, std::memory_order_relaxed);
}

void CPersistLong::Write(const std::string& strFile) { PutProfileText(strFile, FormatInt(Get())); }

bool CPersistLong::Set(long nValue)
{
    // Set does not apply the read range. With a 64-bit long, 3000000000 is stored as 2147483647.
    const int n = static_cast<int>(nValue > INT_MAX ? INT_MAX : (nValue < INT_MIN ? INT_MIN : nValue));
    if (n == Get()) return false;
    m_nValue.store(n, std::memory_order_relaxed);
    Save();
    return true;
}
