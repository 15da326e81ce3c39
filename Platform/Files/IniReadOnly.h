// Read-only scope of an INI file (IniFile.h): while it lives, writes to the
// file made on this thread are dropped (they report success and change
// nothing, not even the cache). For objects built over a file only to read
// it. Its work is the INI layer's, in IniFile.cpp.
#pragma once

#include <string>

class CIniReadOnly
{
public:
    explicit CIniReadOnly(const std::string& strFile);
    ~CIniReadOnly();
    CIniReadOnly(const CIniReadOnly&) = delete;
    CIniReadOnly& operator=(const CIniReadOnly&) = delete;

private:
    std::string m_strFile;
};
