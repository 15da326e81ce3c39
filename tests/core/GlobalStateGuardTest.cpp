// The guard of the program's globals: a test that leaves a service, a hook
// (the clock's factory, the race-format factory) and the runtime folder
// changed fails, and the next test finds everything as it was. The two probes
// run only when this test starts this test program again with them.
#include "GlobalStateGuard.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace GlobalStateGuardTests {

TEST(DISABLED_GuardProbe, A_LeavesGlobalsChanged)
{
    static CRecordingPrompt s_prompt;
    CUserPromptSeam::Install(&s_prompt);
    static CMillisecondTimerFactoryHook::Function s_fnManual = [] {
        return std::make_unique<CManualMillisecondTimer>();
    };
    CMillisecondTimerFactoryHook::Install(&s_fnManual);
    CWatch::GetInstance();
    ::setenv("XDG_RUNTIME_DIR", "/nowhere", 1);
    static CRaceFormatFactoryHook::Function s_formats = [](int) -> CRaceManagerBase* { return nullptr; };
    CRaceFormatFactoryHook::Install(&s_formats);
}

TEST(DISABLED_GuardProbe, B_FindsThemAsTheyWere)
{
    EXPECT_FALSE(CMillisecondTimerFactoryHook::IsInstalled());
    EXPECT_EQ(CWatch::PeekInstance(), nullptr);
    EXPECT_EQ(dynamic_cast<CRecordingPrompt*>(&UserPrompt()), nullptr) << "the probe's prompt is still installed";
    const char* psz = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(psz == nullptr || std::string(psz) != "/nowhere");
    EXPECT_FALSE(CRaceFormatFactoryHook::IsInstalled());
}

TEST(GlobalStateGuard, FailsATestThatLeavesGlobalsChangedAndPutsThemBack)
{
    char szSelf[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1), 0);
    const std::string strCommand = std::string("'") + szSelf +
                                   "' --gtest_also_run_disabled_tests --gtest_filter='DISABLED_GuardProbe.*' 2>&1";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string strOutput;
    char sz[4096];
    while (size_t n = std::fread(sz, 1, sizeof sz, pPipe)) strOutput.append(sz, n);
    const int nStatus = ::pclose(pPipe);
    EXPECT_NE(nStatus, 0) << strOutput;
    for (const char* pszExpected : {"left the program's globals changed", "UserPrompt:", "MillisecondTimerFactory:",
                                    "XDG_RUNTIME_DIR:", "RaceFormatFactory:", "[  FAILED  ] DISABLED_GuardProbe.A_LeavesGlobalsChanged",
                                    "[       OK ] DISABLED_GuardProbe.B_FindsThemAsTheyWere"})
        EXPECT_NE(strOutput.find(pszExpected), std::string::npos) << pszExpected << "\n" << strOutput;
}

}  // namespace GlobalStateGuardTests
