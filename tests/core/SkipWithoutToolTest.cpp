// A test whose tool is missing skips, naming why, and fails where the test
// command installed the tools (BREXOVANT_TOOLS_REQUIRED=1): this program run
// again with a probe whose tool is missing.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace SkipWithoutToolTests {

namespace {
// This test program run again with the probe alone, BREXOVANT_TOOLS_REQUIRED
// set to strRequired (unset when empty), gtest's own settings of this run
// left out: its exit status and what it printed.
std::pair<int, std::string> RunProbe(const std::string& strRequired)
{
    char szSelf[4096] = {};
    if (::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1) <= 0) return {-1, "no program file"};
    const std::string strCommand =
        std::string("env -u GTEST_BRIEF -u GTEST_OUTPUT -u GTEST_FILTER ") +
        (strRequired.empty() ? std::string("-u BREXOVANT_TOOLS_REQUIRED") : "BREXOVANT_TOOLS_REQUIRED=" + strRequired) +
        " '" + szSelf + "' --gtest_also_run_disabled_tests --gtest_filter='DISABLED_ToolProbe.*' 2>&1";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (!pPipe) return {-1, "not started"};
    std::string strOutput;
    char sz[4096];
    while (size_t n = std::fread(sz, 1, sizeof sz, pPipe)) strOutput.append(sz, n);
    return {::pclose(pPipe), strOutput};
}
}  // namespace

TEST(DISABLED_ToolProbe, ItsToolIsMissing)
{
    SKIP_WITHOUT_TOOL() << "the probe's tool is not installed";
    ADD_FAILURE() << "the test went on without its tool";
}

TEST(SkipWithoutTool, SkipsWhereToolsMayBeMissingAndFailsWhereTheyAreRequired)
{
    struct structCase
    {
        const char* pszRequired;
        bool bPasses;
        const char* pszVerdict;
    };
    for (const structCase& c : {structCase{"", true, "[  SKIPPED ] DISABLED_ToolProbe.ItsToolIsMissing"},
                                structCase{"0", true, "[  SKIPPED ] DISABLED_ToolProbe.ItsToolIsMissing"},
                                structCase{"1", false, "[  FAILED  ] DISABLED_ToolProbe.ItsToolIsMissing"}}) {
        SCOPED_TRACE(std::string("BREXOVANT_TOOLS_REQUIRED=") + c.pszRequired);
        const auto [nStatus, strOutput] = RunProbe(c.pszRequired);
        EXPECT_EQ(nStatus == 0, c.bPasses) << strOutput;
        EXPECT_NE(strOutput.find(c.pszVerdict), std::string::npos) << strOutput;
        EXPECT_NE(strOutput.find("the probe's tool is not installed"), std::string::npos) << strOutput;
        EXPECT_EQ(strOutput.find("the test went on without its tool"), std::string::npos) << strOutput;
    }
}

}  // namespace SkipWithoutToolTests
