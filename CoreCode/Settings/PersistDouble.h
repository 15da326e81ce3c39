// A persisted number with a fraction (PersistBase.h), held atomic.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <atomic>
#include <string>

class CPersistDouble final : public CPersistBase
{
public:
    // The default text is the default with six decimals, as "0.123457" for 0.1234567.
    CPersistDouble(const std::string& strSection, const std::string& strKey, double dDefault,
                   const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    double Get() const { return m_dValue.load(std::memory_order_relaxed); }
    bool Set(double dValue);

private:
    // Zero until the constructor's Read replaces it.
    std::atomic<double> m_dValue{0.0};
};
