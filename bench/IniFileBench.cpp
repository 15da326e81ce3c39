// The INI layer: the entry list written in one batch (350 entries x 32 keys)
// and single writes outside a batch on a settings file of 369 keys; then the
// same two beside QSettings and GKeyFile, timed in the same run.
#include "BenchFolder.h"
#include "Platform/Files/IniFile.h"

#include <benchmark/benchmark.h>

#if defined(BREXOVANT_BENCH_QSETTINGS)
#include <QSettings>
#include <QString>
#endif
#if defined(BREXOVANT_BENCH_GKEYFILE)
#include <glib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The 32 keys of one entry, as the entry list names them. The stage results
// ("QualResult[1]007") are no legal key names for GKeyFile, which takes the
// brackets for a locale; bLegalEverywhere names them "QualResultStage1_007",
// so each library in a comparison does the same work.
std::vector<std::string> EntryKeys(int i, bool bLegalEverywhere)
{
    char n[16];
    std::snprintf(n, sizeof n, "%03d", i);
    std::vector<std::string> keys = {"Driver", "Comment", "CarID", "Track", "Heat", "Lane", "QualResult"};
    for (std::string& k : keys) k += n;
    for (int stage = 1; stage <= 3; ++stage)
        keys.push_back(bLegalEverywhere ? "QualResultStage" + std::to_string(stage) + "_" + n
                                        : "QualResult[" + std::to_string(stage) + "]" + n);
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

std::vector<std::vector<std::string>> AllEntryKeys(bool bLegalEverywhere = false)
{
    std::vector<std::vector<std::string>> keys;
    for (int i = 0; i < 350; ++i) keys.push_back(EntryKeys(i, bLegalEverywhere));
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

// ---- The same keys through QSettings and GKeyFile, in the same run.
//
// Each iteration writes with all three in a rotating order and times each
// alone; the counters are the mean times and how many times longer QSettings
// and GKeyFile take than our layer (>1: ours is faster). A library that was
// not found at build time is left out.
namespace {
struct structIniWay
{
    const char* pszName;
    // Writes the workload into the file (a file name of its own per way).
    std::function<void(const std::string& strPath, int nRound)> fnWrite;
};

// The entry list's keys, every one written, then the file saved once.
void OursBatch(const std::string& strPath, const std::vector<std::vector<std::string>>& keys, int nRound)
{
    WriteEntryList(strPath, keys, nRound);
}

#if defined(BREXOVANT_BENCH_QSETTINGS)
void QSettingsBatch(const std::string& strPath, const std::vector<std::vector<std::string>>& keys, int nRound)
{
    QSettings settings(QString::fromStdString(strPath), QSettings::IniFormat);
    settings.beginGroup("EntryList");
    settings.setValue("NoOfEntries", "350");
    const QString value = QString::fromStdString("Driver name " + std::to_string(nRound));
    for (const std::vector<std::string>& entry : keys)
        for (const std::string& key : entry) settings.setValue(QString::fromStdString(key), value);
    settings.endGroup();
    settings.sync();
}
#endif

#if defined(BREXOVANT_BENCH_GKEYFILE)
void GKeyFileBatch(const std::string& strPath, const std::vector<std::vector<std::string>>& keys, int nRound)
{
    GKeyFile* pFile = g_key_file_new();
    g_key_file_load_from_file(pFile, strPath.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    g_key_file_set_string(pFile, "EntryList", "NoOfEntries", "350");
    const std::string value = "Driver name " + std::to_string(nRound);
    for (const std::vector<std::string>& entry : keys)
        for (const std::string& key : entry) g_key_file_set_string(pFile, "EntryList", key.c_str(), value.c_str());
    g_key_file_save_to_file(pFile, strPath.c_str(), nullptr);
    g_key_file_free(pFile);
}
#endif

const char* const kSettingSections[] = {"PgmSetup", "ScoreBoard", "TrkSetup", "Options", "Programs", "Simulation", "Memory"};

// A settings file of 369 keys, then nWrites single writes, each put on the disk.
void OursSingles(const std::string& strPath, int nWrites, int& nRound)
{
    for (int n = 0; n < nWrites; ++n) {
        const int k = (n * 37) % 369;
        WritePrivateProfileString(kSettingSections[k % 7], "Setting" + std::to_string(k), std::to_string(++nRound),
                                  strPath);
    }
}

#if defined(BREXOVANT_BENCH_QSETTINGS)
void QSettingsSingles(const std::string& strPath, int nWrites, int& nRound)
{
    QSettings settings(QString::fromStdString(strPath), QSettings::IniFormat);
    for (int n = 0; n < nWrites; ++n) {
        const int k = (n * 37) % 369;
        settings.setValue(QString::fromStdString(std::string(kSettingSections[k % 7]) + "/Setting" + std::to_string(k)),
                          QString::number(++nRound));
        settings.sync();
    }
}
#endif

#if defined(BREXOVANT_BENCH_GKEYFILE)
void GKeyFileSingles(const std::string& strPath, int nWrites, int& nRound)
{
    GKeyFile* pFile = g_key_file_new();
    g_key_file_load_from_file(pFile, strPath.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    for (int n = 0; n < nWrites; ++n) {
        const int k = (n * 37) % 369;
        const std::string strKey = "Setting" + std::to_string(k);
        g_key_file_set_string(pFile, kSettingSections[k % 7], strKey.c_str(), std::to_string(++nRound).c_str());
        g_key_file_save_to_file(pFile, strPath.c_str(), nullptr);
    }
    g_key_file_free(pFile);
}
#endif

// Runs the ways interleaved (the order rotates each iteration) and reports
// each one's mean milliseconds and the others' ratio to ours (the first).
void RunInterleaved(benchmark::State& state, const std::vector<structIniWay>& ways,
                    const std::function<void(const std::string&)>& fnPrepare)
{
    const std::string folder = MakeBenchTempFolder();
    std::vector<std::string> paths;
    for (const structIniWay& way : ways) {
        paths.push_back(folder + way.pszName + ".ini");
        fnPrepare(paths.back());
    }
    std::vector<double> total(ways.size(), 0.0);
    int nRound = 0;
    size_t nFirst = 0;
    for (auto _ : state) {
        ++nRound;
        for (size_t j = 0; j < ways.size(); ++j) {
            const size_t i = (nFirst + j) % ways.size();
            const auto start = std::chrono::steady_clock::now();
            ways[i].fnWrite(paths[i], nRound);
            total[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        nFirst = (nFirst + 1) % ways.size();
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    for (size_t i = 0; i < ways.size(); ++i) {
        state.counters[std::string(ways[i].pszName) + "_ms"] = total[i] / n;
        if (i > 0) state.counters[std::string(ways[i].pszName) + "_per_ours"] = total[0] > 0 ? total[i] / total[0] : 0;
    }
    std::filesystem::remove_all(folder);
}
}  // namespace

// The entry list written over itself (350 x 32 keys changed), saved once;
// keys every library takes.
static void BM_IniBatchBesideQSettingsAndGKeyFile(benchmark::State& state)
{
    const auto keys = AllEntryKeys(true);
    std::vector<structIniWay> ways = {
        {"ours", [&](const std::string& p, int r) { OursBatch(p, keys, r); }},
#if defined(BREXOVANT_BENCH_QSETTINGS)
        {"qsettings", [&](const std::string& p, int r) { QSettingsBatch(p, keys, r); }},
#endif
#if defined(BREXOVANT_BENCH_GKEYFILE)
        {"gkeyfile", [&](const std::string& p, int r) { GKeyFileBatch(p, keys, r); }},
#endif
    };
    // Each file starts with the list written once by its own library.
    size_t nPrepared = 0;
    RunInterleaved(state, ways, [&](const std::string& p) { ways[nPrepared++].fnWrite(p, 0); });
}
BENCHMARK(BM_IniBatchBesideQSettingsAndGKeyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// 100 single writes on a settings file of 369 keys, each one saved and synced
// as the library saves it.
static void BM_IniSingleWritesBesideQSettingsAndGKeyFile(benchmark::State& state)
{
    constexpr int kWrites = 100;
    int nOurs = 0, nQt = 0, nGlib = 0;
    (void)nQt;
    (void)nGlib;
    std::vector<structIniWay> ways = {
        {"ours", [&](const std::string& p, int) { OursSingles(p, kWrites, nOurs); }},
#if defined(BREXOVANT_BENCH_QSETTINGS)
        {"qsettings", [&](const std::string& p, int) { QSettingsSingles(p, kWrites, nQt); }},
#endif
#if defined(BREXOVANT_BENCH_GKEYFILE)
        {"gkeyfile", [&](const std::string& p, int) { GKeyFileSingles(p, kWrites, nGlib); }},
#endif
    };
    // Each file starts with all 369 keys, written by its own library.
    size_t nPrepared = 0;
    RunInterleaved(state, ways, [&](const std::string& p) {
        int nFill = 0;
        const std::string strName = ways[nPrepared++].pszName;
        if (strName == "ours") {
            CIniBatch batch(p);
            OursSingles(p, 369, nFill);  // 37 and 369 share no factor: every key once
        }
#if defined(BREXOVANT_BENCH_QSETTINGS)
        if (strName == "qsettings") {
            QSettings settings(QString::fromStdString(p), QSettings::IniFormat);
            for (int k = 0; k < 369; ++k)
                settings.setValue(
                    QString::fromStdString(std::string(kSettingSections[k % 7]) + "/Setting" + std::to_string(k)),
                    "initial value");
        }
#endif
#if defined(BREXOVANT_BENCH_GKEYFILE)
        if (strName == "gkeyfile") {
            GKeyFile* pFile = g_key_file_new();
            for (int k = 0; k < 369; ++k)
                g_key_file_set_string(pFile, kSettingSections[k % 7], ("Setting" + std::to_string(k)).c_str(),
                                      "initial value");
            g_key_file_save_to_file(pFile, p.c_str(), nullptr);
            g_key_file_free(pFile);
        }
#endif
    });
}
BENCHMARK(BM_IniSingleWritesBesideQSettingsAndGKeyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
