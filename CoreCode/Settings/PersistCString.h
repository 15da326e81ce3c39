// A persisted text (PersistBase.h).
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <string>

class CPersistCString final : public CPersistBase
{
public:
    // Reads the file at once, so the item holds the file's text or the default from construction
    // on.
    CPersistCString(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                    const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    // Returns a copy, so the caller's text stays as it was after a later Set.
    std::string Get() const { return m_strValue; }
    bool Set(const std::string& strValue);

private:
    std::string m_strValue;
};
