/*
 * Reads the flag as true only when its text starts with '1': "1" and "10" are true, while "0",
 * "true", "2" and an empty text are false. The default is stored as "1" or "0", so a missing key
 * reads back the default.
 */
#include "CoreCode/Settings/PersistBool.h"

CPersistBool::CPersistBool(const std::string& strSection, const std::string& strKey, bool bDefault,
                           const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, FormatInt(bDefault ? 1 : 0), eBool)
{
    Read(strFile);
}

void CPersistBool::Read(const std::string& strFile)
{
    const std::string s = GetProfileText(strFile);
    m_bValue.store(!s.empty() && s[0] == '1', std::memory_order_relaxed);
}

void CPersistBool::Write(const std::string& strFile) { PutProfileText(strFile, FormatInt(Get() ? 1 : 0)); }

bool CPersistBool::Set(bool bValue)
{
    if (bValue == Get()) return false;
    m_bValue.store(bValue, std::memory_order_relaxed);
    Save();
    return true;
}
