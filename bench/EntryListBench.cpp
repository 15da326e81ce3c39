// The entry list at its largest: 350 entries with all 32 texts filled.
// Writing the whole list (as the entry dialog does when it closes: empty the
// list, then every field of every entry, in one batch) and loading it at
// start-up.
#include "BenchFolder.h"
#include "CoreCode/Singletons/EntryList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string FieldText(int nIndex, int nField, int nRun)
{
    if (nField == CEntryList::eDriver) return "Driver number " + std::to_string(nIndex);
    if (nField == CEntryList::eComment) return "Club " + std::to_string(nIndex % 17);
    return std::to_string(nIndex + nField + nRun) + ".25";
}

void WriteWholeList(CEntryList& list, int nRun)
{
    CEntryList::CWriteBatch batch(list);
    list.RemoveAll();
    for (int i = 0; i < CEntryList::eMaxEntries; ++i)
        for (int f = 0; f < CEntryList::eFieldCount; ++f) list.SetField(i, f, FieldText(i, f, nRun));
}

}  // namespace

static void BM_EntryListWriteWholeList(benchmark::State& state)
{
    CBenchFolder folder;
    CEntryList* pList = CEntryList::GetInstance();
    WriteWholeList(*pList, 0);
    int nRun = 1;
    for (auto _ : state) WriteWholeList(*pList, nRun++);
    state.SetItemsProcessed(state.iterations() * CEntryList::eMaxEntries * CEntryList::eFieldCount);
}
BENCHMARK(BM_EntryListWriteWholeList)->Unit(benchmark::kMillisecond);

static void BM_EntryListLoadAtStartUp(benchmark::State& state)
{
    CBenchFolder folder;
    WriteWholeList(*CEntryList::GetInstance(), 0);
    for (auto _ : state) {
        CEntryList::DestroyInstance();
        IniForgetCache();  // as after a start: the file is read from disk
        benchmark::DoNotOptimize(CEntryList::GetInstance()->GetCount());
    }
}
BENCHMARK(BM_EntryListLoadAtStartUp)->Unit(benchmark::kMillisecond);
