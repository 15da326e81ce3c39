// Entry files from outside: whatever BrexovantEntry.ini holds, loading never
// fails and gives at most 350 entries; after a few changes of the list the
// file still mirrors it (reading the file again gives the same list).
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Snapshot(CEntryList& list)
{
    std::vector<std::string> fields;
    fields.push_back(std::to_string(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i)
        for (int f = 0; f < CEntryList::eFieldCount; ++f) fields.push_back(list.GetField(i, f));
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDefaultAppContext* s_pContext = [] {
        CDefaultAppContext* pContext = new CDefaultAppContext(FuzzTempDir("fuzz_entry"));
        CAppContextSeam::Install(pContext);
        g_pSettings = new CProgramSettings(pContext->GetIniFileName());
        return pContext;
    }();
    const std::string path = s_pContext->GetDataPath() + "BrexovantEntry.ini";
    // The first bytes choose the changes, the rest is the file.
    const size_t nOps = size < 8 ? size : 8;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + nOps, 1, size - nOps, f);
        std::fclose(f);
    }
    IniForgetCache();
    CEntryList::DestroyInstance();
    CEntryList* pList = CEntryList::GetInstance();
    if (pList->GetCount() < 0 || pList->GetCount() > CEntryList::eMaxEntries) std::abort();
    for (const std::string& strField : Snapshot(*pList))
        if (strField.size() > 4 * 2047) std::abort();  // 2047 characters of at most 4 bytes

    const std::string strText(reinterpret_cast<const char*>(data + nOps), size - nOps < 12 ? size - nOps : 12);
    const std::string strValue = IsValidUtf8(strText) && strText.find('\0') == std::string::npos ? strText : "v";
    for (size_t n = 0; n < nOps; ++n) {
        const int nByte = data[n];
        switch (nByte % 6) {
        case 0: pList->SetField(nByte * 7 % 360, nByte % CEntryList::eFieldCount, strValue); break;
        case 1: pList->RemoveAt(nByte % 8); break;
        case 2: pList->SortByRaceResult(); break;
        case 3: pList->SortByQualResult(nByte % 4, nByte); break;
        case 4: pList->SetField(pList->GetCount(), CEntryList::eDriver, " " + strValue); break;
        default: pList->SortByRaceResultAndTruncate(nByte % 20); break;
        }
    }
    const std::vector<std::string> before = Snapshot(*pList);
    CEntryList::DestroyInstance();
    IniForgetCache();
    if (Snapshot(*CEntryList::GetInstance()) != before) std::abort();
    return 0;
}
