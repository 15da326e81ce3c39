/*
 * Holds the section, key, file and default text shared by every persisted item. Each subclass's
 * Read and Write go through its one profile read and one profile write. PutProfileText returns
 * false after calling ReportIniFault when the write fails.
 */
#include "CoreCode/Settings/PersistBase.h"

#include "CoreCode/Foundation/TextFile.h"
#include "Platform/Files/IniFile.h"

#include <cstdio>

CPersistBase::CPersistBase(const std::string& strSection, const std::string& strKey, const std::string& strFile,
                           const std::string& strDefaultText, int nType)
    : m_strSection(strSection), m_strKey(strKey), m_strFile(strFile), m_strDefaultText(strDefaultText), m_nType(nType)
{
}

std::string CPersistBase::GetProfileText(const std::string& strFile) const
{
    return GetPrivateProfileString(m_strSection, m_strKey, m_strDefaultText, strFile);
}

bool CPersistBase::PutProfileText(const std::string& strFile, const std::string& strText) const
{
    if (WritePrivateProfileString(m_strSection, m_strKey, strText, strFile)) return true;
    ReportIniFault(strFile);
    return false;
}

std::string CPersistBase::FormatInt(long n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(n));
    return buf;
}
