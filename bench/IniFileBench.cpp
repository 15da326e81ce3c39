// The INI layer: the entry list written in one batch (350 entries x 32 keys)
// and single writes outside a batch on a settings file of 369 keys.
#include "BenchFolder.h"
#include "Platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The 32 keys of one entry, as the entry list names them.
std::vector<std::string> EntryKeys(int i)
{
    char n[16];
    std::snprintf(n, sizeof n, "%03d", i);
    std::vector<std::string> keys = {"Driver", "Comment", "CarID", "Track", "Heat", "Lane", "QualResult"};
    for (std::string& k : keys) k += n;
    for (int stage = 1; stage <= 3; ++stage) keys.push_back("QualResult[" + std::to_string(stage) + "]" + n);
    keys.push_back(std::string("QualByeTime") + n);
    for (int round = 1; round <= 16; ++round) {
        char r[16];
        std::snprintf(r, sizeof r, "%03d", i + 1000 * (round - 1));
        keys.push_back(std::string("RaceResult") + r);
    }
    for (const char* k : {"OffsetLaps", "OffsetPoints", "BestTime", "BestLane", "TimeRaced"})
        keys.push_back(std::string(k) + n);
    return keys;
}

void WriteEntryList(const std::string& path, const std::vector<std::vector<std::string>>& keys, int nRound)
{
    CIniBatch batch(path);
    WritePrivateProfileString("EntryList", "NoOfEntries", "350", path);
    const std::string value = "Driver name " + std::to_string(nRound);
    for (const std::vector<std::string>& entry : keys)
        for (const std::string& key : entry) WritePrivateProfileString("EntryList", key, value, path);
}

std::vector<std::vector<std::string>> AllEntryKeys()
{
    std::vector<std::vector<std::string>> keys;
    for (int i = 0; i < 350; ++i) keys.push_back(EntryKeys(i));
    return keys;
}
}  // namespace

// A fresh file: every key is new.
static void BM_IniEntryListBatchNewFile(benchmark::State& state)
{
    const std::string folder = MakeBenchTempFolder();
    const std::string path = folder + "BrexovantEntry.ini";
    const auto keys = AllEntryKeys();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        IniForgetCache();
        state.ResumeTiming();
        WriteEntryList(path, keys, 1);
    }
    state.SetItemsProcessed(state.iterations() * 350 * 32);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IniEntryListBatchNewFile)->Unit(benchmark::kMillisecond);

// The list written again over itself with changed values (the usual save).
static void BM_IniEntryListBatchRewrite(benchmark::State& state)
{
    const std::string folder = MakeBenchTempFolder();
    const std::string path = folder + "BrexovantEntry.ini";
    const auto keys = AllEntryKeys();
    WriteEntryList(path, keys, 0);
    int nRound = 0;
    for (auto _ : state) WriteEntryList(path, keys, ++nRound);
    state.SetItemsProcessed(state.iterations() * 350 * 32);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IniEntryListBatchRewrite)->Unit(benchmark::kMillisecond);

// 1,000 single writes (each an atomic replace) on a settings file of 369 keys.
static void BM_IniSingleWrites1000(benchmark::State& state)
{
    const std::string folder = MakeBenchTempFolder();
    const std::string path = folder + "Brexovant.ini";
    const char* const sections[] = {"PgmSetup", "ScoreBoard", "TrkSetup", "Options", "Programs", "Simulation", "Memory"};
    {
        CIniBatch batch(path);
        for (int k = 0; k < 369; ++k)
            WritePrivateProfileString(sections[k % 7], "Setting" + std::to_string(k), "initial value", path);
    }
    int nRound = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            const int k = (n * 37) % 369;
            WritePrivateProfileString(sections[k % 7], "Setting" + std::to_string(k), std::to_string(++nRound), path);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IniSingleWrites1000)->Unit(benchmark::kMillisecond);

// Reads of a cached file (what a setting's load costs).
static void BM_IniCachedRead(benchmark::State& state)
{
    const std::string folder = MakeBenchTempFolder();
    const std::string path = folder + "Brexovant.ini";
    for (int k = 0; k < 369; ++k) WritePrivateProfileString("Options", "Setting" + std::to_string(k), "1", path);
    for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileString("Options", "Setting200", "", path));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IniCachedRead);
