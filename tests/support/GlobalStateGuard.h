// Every test leaves the program's globals as it found them. The guard is a
// test-event listener that both test programs install: it notes the globals
// before the first test (the engine, the settings store, the trace ring, every
// process-wide service and hook the registry lists, the environment the tests
// change), and after
// each test it puts back whatever the test left changed and fails that test,
// naming what it left. Services a test made without an engine (created on first use) are
// stopped and deleted in the engine's shut-down order without a failure: that
// is the engine's own tidy-up, which such a test has no engine to do.
#pragma once

#include "Platform/Processes/ProcessServiceEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

class CGlobalStateGuard : public testing::EmptyTestEventListener
{
public:
    // A global of a test program's own (the Qt windows, for one): read gives a
    // text that changes when it changes, restore puts it back.
    struct structCheck
    {
        std::string strName;
        std::function<std::string()> read;
        std::function<void()> restore;
    };

    CGlobalStateGuard();
    void AddCheck(structCheck check);

    void OnTestProgramStart(const testing::UnitTest& unitTest) override;
    void OnTestEnd(const testing::TestInfo& info) override;

    // Installs a guard into the running test program (once) and returns it.
    static CGlobalStateGuard& Install();

private:
    void Note();
    // A check for each process-wide service the registry lists and the guard
    // does not check yet.
    void AddServiceChecks();
    void RestoreEnv(const char* pszName);
    void RestoreWorkingFolder();
    void RestoreTimeLocale();

    std::vector<structCheck> m_checks;
    std::set<const CProcessServiceEntry*> m_setServices;
    std::vector<std::string> m_pristine;
    bool m_bNoted = false;
    std::string m_strWorkingFolder;
};

// The entry both test programs share: gtest and gmock initialised and the
// guard installed. (With --gtest_shuffle gtest prints the seed it used; the
// same order runs again with --gtest_random_seed.)
int RunGuardedTests(int* pArgc, char** argv);
