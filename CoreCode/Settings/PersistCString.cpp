/*
 * Keeps the text exactly as the profile read gives it and writes it back unchanged. Set compares
 * whole strings, so any difference, even in case or blanks, is saved.
 */
#include "CoreCode/Settings/PersistCString.h"

CPersistCString::CPersistCString(const std::string& strSection, const std::string& strKey,
                                 const std::string& strDefault, const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, strDefault, eCString)
{
    Read(strFile);
}

void CPersistCString::Read(const std::string& strFile) { m_strValue = GetProfileText(strFile); }

void CPersistCString::Write(const std::string& strFile) { PutProfileText(strFile, m_strValue); }

bool CPersistCString::Set(const std::string& strValue)
{
    if (strValue == m_strValue) return false;
    m_strValue = strValue;
    Save();
    return true;
}
