// A process killed in the middle of a long run of writes leaves a settings file
// that parses and holds, for every key, the value before or after one write.
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

namespace IniCrashTests {

namespace {
const char* const kSections[] = {"PgmSetup", "ScoreBoard", "TrkSetup", "Options", "Programs", "Simulation", "Memory"};
const int kKeys = 369;

std::string SectionOf(int k)
{
    return kSections[k % 7];
}

std::string KeyOf(int k)
{
    return "Setting" + std::to_string(k);
}

// Round r sets every key to r: even rounds (or all rounds with bBatchesOnly)
// in one batch, odd rounds key by key; fnUnderWay after the first.
[[noreturn]] void WriteForever(const std::string& path, const std::function<void()>& fnUnderWay, bool bBatchesOnly)
{
    for (int r = 1;; ++r) {
        const std::string value = std::to_string(r) + " with some padding to make the file larger";
        if (r % 2 == 0 || bBatchesOnly) {
            CIniBatch batch(path);
            for (int k = 0; k < kKeys; ++k) WritePrivateProfileString(SectionOf(k), KeyOf(k), value, path);
        } else {
            for (int k = 0; k < kKeys; ++k) WritePrivateProfileString(SectionOf(k), KeyOf(k), value, path);
        }
        if (r == 1) fnUnderWay();
    }
}
}  // namespace

TEST(IniCrash, KilledWriterLeavesOldOrNewValues)
{
    CTempDir dir;
    const std::string path = dir.File("Brexovant.ini");
    std::mt19937 random(1234);
    for (int attempt = 0; attempt < 16; ++attempt) {
        SCOPED_TRACE(attempt);
        const bool bBatchesOnly = attempt % 2 == 1;
        IniForgetCache();
        std::remove(path.c_str());
        {
            CIniBatch batch(path);
            for (int k = 0; k < kKeys; ++k) WritePrivateProfileString(SectionOf(k), KeyOf(k), "0", path);
        }
        IniForgetCache();

        ASSERT_NO_FATAL_FAILURE(KillWhileWorking(
            [&](const std::function<void()>& fnUnderWay) { WriteForever(path, fnUnderWay, bBatchesOnly); },
            static_cast<unsigned>(random() % (bBatchesOnly ? 20000 : 300000))));

        const std::string bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        IniForgetCache();
        std::set<int> rounds;
        for (int k = 0; k < kKeys; ++k) {
            const std::string value = GetPrivateProfileString(SectionOf(k), KeyOf(k), "missing", path);
            ASSERT_NE(value, "missing") << KeyOf(k);
            rounds.insert(std::atoi(value.c_str()));
        }
        // Key by key: a prefix of the keys has the new value. In one batch: all or none.
        ASSERT_LE(rounds.size(), 2u);
        if (bBatchesOnly) {
            EXPECT_EQ(rounds.size(), 1u) << "a batch was written in part";
        }
        if (rounds.size() == 2) {
            EXPECT_EQ(*rounds.rbegin(), *rounds.begin() + 1);
            EXPECT_EQ(*rounds.rbegin() % 2, 1) << "a batch was written in part";
        }
    }
}

}  // namespace IniCrashTests
