#include "CoreCode/Settings/PersistBase.h"

#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "Platform/IniFile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {
std::string FormatInt(long n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(n));
    return buf;
}

std::string FormatDouble(double d)
{
    // "C" numbers whatever the process locale.
    return CUtil::FormatC("%f", d);
}

}  // namespace

// ---------------------------------------------------------------- CPersistBase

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

// ---------------------------------------------------------------- CPersistLong

CPersistLong::CPersistLong(const std::string& strSection, const std::string& strKey, long nDefault,
                           const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, FormatInt(nDefault), eLong)
{
    Read(strFile);
}

void CPersistLong::Read(const std::string& strFile)
{
    m_nValue.store(CUtil::ParseLeadingInt(GetProfileText(strFile)), std::memory_order_relaxed);
    CheckRange();
}

void CPersistLong::SetReadRange(int nMin, int nMax, int nFallback)
{
    m_bRange = true;
    m_nMin = nMin;
    m_nMax = nMax;
    m_nFallback = nFallback;
    CheckRange();
}

void CPersistLong::CheckRange()
{
    const int n = Get();
    if (!m_bRange || (n >= m_nMin && n <= m_nMax)) return;
    TRACE_ENTER();
    TraceLine(GetSection() + "/" + GetKey() + " " + std::to_string(n) + " is outside " + std::to_string(m_nMin) +
              ".." + std::to_string(m_nMax) + ": " + std::to_string(m_nFallback) + " is used");
    m_nValue.store(m_nFallback, std::memory_order_relaxed);
}

void CPersistLong::Write(const std::string& strFile)
{
    PutProfileText(strFile, FormatInt(Get()));
}

bool CPersistLong::Set(long nValue)
{
    const int n = static_cast<int>(nValue > INT_MAX ? INT_MAX : (nValue < INT_MIN ? INT_MIN : nValue));
    if (n == Get()) return false;
    m_nValue.store(n, std::memory_order_relaxed);
    Save();
    return true;
}

// ---------------------------------------------------------------- CPersistDouble

CPersistDouble::CPersistDouble(const std::string& strSection, const std::string& strKey, double dDefault,
                               const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, FormatDouble(dDefault), eDouble)
{
    Read(strFile);
}

void CPersistDouble::Read(const std::string& strFile)
{
    m_dValue.store(ConvertCsTimeToNumber(GetProfileText(strFile)), std::memory_order_relaxed);
}

void CPersistDouble::Write(const std::string& strFile)
{
    PutProfileText(strFile, FormatDouble(Get()));
}

bool CPersistDouble::Set(double dValue)
{
    if (dValue == Get()) return false;
    m_dValue.store(dValue, std::memory_order_relaxed);
    Save();
    return true;
}

// ---------------------------------------------------------------- CPersistBool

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

void CPersistBool::Write(const std::string& strFile)
{
    PutProfileText(strFile, FormatInt(Get() ? 1 : 0));
}

bool CPersistBool::Set(bool bValue)
{
    if (bValue == Get()) return false;
    m_bValue.store(bValue, std::memory_order_relaxed);
    Save();
    return true;
}

// ---------------------------------------------------------------- CPersistCString

CPersistCString::CPersistCString(const std::string& strSection, const std::string& strKey,
                                 const std::string& strDefault, const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, strDefault, eCString)
{
    Read(strFile);
}

void CPersistCString::Read(const std::string& strFile)
{
    m_strValue = GetProfileText(strFile);
}

void CPersistCString::Write(const std::string& strFile)
{
    PutProfileText(strFile, m_strValue);
}

bool CPersistCString::Set(const std::string& strValue)
{
    if (strValue == m_strValue) return false;
    m_strValue = strValue;
    Save();
    return true;
}

// ---------------------------------------------------------------- CPersistFilename

CPersistFilename::CPersistFilename(const std::string& strSection, const std::string& strKey,
                                   const std::string& strDefault, const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, strDefault, eFilename)
{
    Read(strFile);
}

void CPersistFilename::Read(const std::string& strFile)
{
    TRACE_ENTER();
    const std::string strText = GetProfileText(strFile);
    m_strPath.clear();
    m_strFolder.clear();
    m_strFileName.clear();
    // Set writes the value read back to the item's own file.
    Set(strText);
}

void CPersistFilename::Write(const std::string& strFile)
{
    PutProfileText(strFile, m_strPath);
}

bool CPersistFilename::Set(const std::string& strValue)
{
    TRACE_ENTER();
    if (strValue == m_strPath) return false;
    std::string strPath = strValue;
    char cSeparator;
    if (strPath.find(':') != std::string::npos) {
        cSeparator = '\\';  // a local path
        for (char& c : strPath)
            if (c == '/') c = '\\';
    } else {
        cSeparator = '/';  // a path on the web server
        for (char& c : strPath)
            if (c == '\\') c = '/';
    }
    size_t nCut = strPath.rfind(cSeparator);
    if (nCut == std::string::npos) nCut = strPath.find(':');
    m_strFolder = nCut == std::string::npos ? std::string() : strPath.substr(0, nCut + 1);
    m_strFileName = nCut == std::string::npos ? strPath : strPath.substr(nCut + 1);
    m_strPath = strPath;
    Save();
    return true;
}

// ---------------------------------------------------------------- CPersistPassword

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
