// A persisted flag (PersistBase.h), held atomic; written as 1 or 0.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <atomic>
#include <string>

class CPersistBool final : public CPersistBase
{
public:
    CPersistBool(const std::string& strSection, const std::string& strKey, bool bDefault, const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    // Relaxed loads and stores keep the flag itself free of data races but order no other memory
    // around it.
    bool Get() const { return m_bValue.load(std::memory_order_relaxed); }
    bool IsTrue() const { return Get(); }
    bool IsFalse() const { return !Get(); }
    bool Set(bool bValue);

private:
    // False until the constructor's Read replaces it.
    std::atomic<bool> m_bValue{false};
};
