// Statistics texts from outside (a checkpoint's copy can be edited): whatever
// the text holds, the import never fails, keeps only lanes 0-7, and a
// calculation over it either succeeds or reports its error; what is exported
// again imports again (text that only differed in bytes the reader mends may
// join two records, never add one).
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/StatRecord.h"
#include "CoreCode/Singletons/Statistics.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDefaultAppContext* s_pContext = [] {
        CDefaultAppContext* pContext = new CDefaultAppContext(FuzzTempDir("fuzz_statistics"));
        CAppContextSeam::Install(pContext);
        g_pSettings = new CProgramSettings(pContext->GetIniFileName());
        return pContext;
    }();
    CStatistics* pStats = CStatistics::GetInstance();
    // A first byte '3' chooses duration style 3 (every lane drives the laps),
    // any other time races; the rest is the file. (A change of the setting
    // writes the settings file, so it changes seldom.)
    if (size > 0) g_pSettings->RaceDurationStyle.Set(data[0] == '3' ? 3 : 0);
    const std::string strPath = s_pContext->GetDataPath() + "Stats.txt";
    if (FILE* f = std::fopen(strPath.c_str(), "wb")) {
        if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    if (!pStats->ImportText(strPath)) std::abort();
    for (const StructStatRecord& r : pStats->GetAllRecords())
        if (r.nStartLane < 0 || r.nStartLane >= CStatistics::eLanes) std::abort();
    const size_t nRecords = pStats->GetAllRecords().size();

    try {
        const bool bAny = pStats->Calculate(0);
        if (bAny != (nRecords > 0) || static_cast<size_t>(pStats->GetCount()) != nRecords) std::abort();
        for (int i = 0; i < pStats->GetCount(); ++i) {
            const StructStatRecord r = pStats->GetRecord(i);
            for (int nLane = 0; nLane < CStatistics::eLanes; ++nLane)
                if (r.nDriverLapTimeRank[nLane] < 0 || r.nDriverLapTimeRank[nLane] > pStats->GetCount()) std::abort();
        }
    } catch (const CStatisticsError&) {
    }

    if (!pStats->ExportText(strPath) || !pStats->ImportText(strPath)) std::abort();
    const size_t nAgain = pStats->GetAllRecords().size();
    if (nAgain > nRecords || (nRecords > 0 && nAgain == 0)) std::abort();
    return 0;
}
