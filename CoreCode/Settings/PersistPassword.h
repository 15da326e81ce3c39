// A persisted secret (PersistBase.h): the clear text in memory, the
// scrambled form in the file. The file that receives it is kept readable by
// its owner only.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <string>

class CPersistPassword final : public CPersistBase
{
public:
    CPersistPassword(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                     const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    std::string Get() const { return m_strClear; }
    bool Set(const std::string& strValue);

private:
    std::string m_strClear;
};
