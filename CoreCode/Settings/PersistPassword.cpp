/*
 * Keeps the password in clear text in memory and scrambled in the file. Because the default text
 * is scrambled, a missing key unscrambles back to the default. Write calls IniSetPrivate on the
 * file before the scrambled write, and Set compares clear texts.
 */
#include "CoreCode/Settings/PersistPassword.h"

#include "CoreCode/Foundation/Util.h"
#include "Platform/Files/IniFile.h"

CPersistPassword::CPersistPassword(const std::string& strSection, const std::string& strKey,
                                   const std::string& strDefault, const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, CUtil::ScramblePassword(strDefault), ePassword)
{
    Read(strFile);
}

void CPersistPassword::Read(const std::string& strFile)
{
    m_strClear = CUtil::UnscramblePassword(GetProfileText(strFile));
}

void CPersistPassword::Write(const std::string& strFile)
{
    IniSetPrivate(strFile);
    PutProfileText(strFile, CUtil::ScramblePassword(m_strClear));
}

bool CPersistPassword::Set(const std::string& strValue)
{
    if (strValue == m_strClear) return false;
    m_strClear = strValue;
    Save();
    return true;
}
