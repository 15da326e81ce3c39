// A persisted whole number (PersistBase.h), held atomic, with an optional
// range its reads are held to.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <atomic>
#include <string>

class CPersistLong final : public CPersistBase
{
public:
    CPersistLong(const std::string& strSection, const std::string& strKey, long nDefault, const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    int Get() const { return m_nValue.load(std::memory_order_relaxed); }
    // Values beyond the stored 32-bit range are stored as its nearest limit,
    // as the parser reads them.
    bool Set(long nValue);
    // A value read from a file outside nMin..nMax becomes nFallback (with a
    // trace line); applies to the value held now and to every later read.
    void SetReadRange(int nMin, int nMax, int nFallback);

private:
    std::atomic<int> m_nValue{0};
    bool m_bRange = false;
    int m_nMin = 0, m_nMax = 0, m_nFallback = 0;

    void CheckRange();
};
