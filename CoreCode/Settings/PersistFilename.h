// A persisted path (PersistBase.h). One holding ':' is a local path written
// with '\'; one without is a path on the web server written with '/'. Kept
// whole and split into the folder (up to and including the last separator,
// or the ':') and the name.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <string>

class CPersistFilename final : public CPersistBase
{
public:
    CPersistFilename(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                     const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    std::string Get() const { return m_strPath; }
    std::string GetFolder() const { return m_strFolder; }
    std::string GetFileName() const { return m_strFileName; }
    bool Set(const std::string& strValue);

private:
    std::string m_strPath;
    std::string m_strFolder;
    std::string m_strFileName;
};
