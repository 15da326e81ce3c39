// The test programs' own setenv and unsetenv keep every environment array
// and text they replace (tests/support/EnvironmentWrites.cpp): under
// AddressSanitizer the leak check passes them by, and still fails a run for
// any other leak. The two probes run only when this test starts this test
// program again with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace EnvironmentWritesTests {

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void* volatile g_pLost = nullptr;

// This test program run again with one probe, its leak check on: how it
// ended and what it printed.
std::pair<int, std::string> RunProbe(const std::string& strProbe)
{
    char szSelf[4096] = {};
    if (::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1) <= 0) return {-1, "no program file"};
    const std::string strCommand = std::string("ASAN_OPTIONS=detect_leaks=1 '") + szSelf +
                                   "' --gtest_also_run_disabled_tests --gtest_filter='DISABLED_LeakProbe." + strProbe +
                                   "' 2>&1";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (!pPipe) return {-1, "not started"};
    std::string strOutput;
    char sz[4096];
    while (size_t n = std::fread(sz, 1, sizeof sz, pPipe)) strOutput.append(sz, n);
    return {::pclose(pPipe), strOutput};
}
}  // namespace

TEST(DISABLED_LeakProbe, EnvironmentWrites)
{
    for (int i = 0; i < 50; ++i) ASSERT_EQ(::setenv("BREXOVANT_LEAK_PROBE", std::to_string(i).c_str(), 1), 0);
    ASSERT_EQ(::unsetenv("BREXOVANT_LEAK_PROBE"), 0);
}

TEST(DISABLED_LeakProbe, ALostBlock)
{
    // Lost on a thread that has ended, so that no stack holds its address.
    std::thread([] {
        g_pLost = std::malloc(4000);
        g_pLost = nullptr;
    }).join();
}

TEST(EnvironmentWrites, WhatTheyKeepIsNoLeakAnythingElseLostIs)
{
    if (!kAddressSanitizer) GTEST_SKIP() << "the leak check runs under AddressSanitizer: scripts/sanitize.sh address";
    const auto [nWrites, strWrites] = RunProbe("EnvironmentWrites");
    EXPECT_EQ(nWrites, 0) << strWrites;
    EXPECT_EQ(strWrites.find("LeakSanitizer"), std::string::npos) << strWrites;
    const auto [nLost, strLost] = RunProbe("ALostBlock");
    EXPECT_NE(nLost, 0) << strLost;
    EXPECT_NE(strLost.find("Direct leak of 4000 byte(s) in 1 object(s)"), std::string::npos) << strLost;
}

}  // namespace EnvironmentWritesTests
