/*
 * Writes the number as "%f" text and reads it back through ConvertCsTimeToNumber, the parser the
 * track records use for times.
 */
#include "CoreCode/Settings/PersistDouble.h"

#include "CoreCode/Foundation/Util.h"

namespace {
// "%f" keeps six decimals: 1.5 is written "1.500000" and 0.0000001 as "0.000000".
std::string FormatDouble(double d)
{
    // "C" numbers whatever the process locale.
    return CUtil::FormatC("%f", d);
}
}  // namespace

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

void CPersistDouble::Write(const std::string& strFile) { PutProfileText(strFile, FormatDouble(Get())); }

bool CPersistDouble::Set(double dValue)
{
    // The comparison is exact, so a change smaller than the six written decimals still saves.
    if (dValue == Get()) return false;
    m_dValue.store(dValue, std::memory_order_relaxed);
    Save();
    return true;
}
