#include "GlobalStateGuard.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Processes/ProcessServiceRegistry.h"
#include "PtyDevice.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"

#include <gmock/gmock.h>

#include <clocale>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
std::string PointerText(const void* p)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%p", p);
    return sz;
}

std::string EnvText(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    return psz ? std::string("=") + psz : std::string("(unset)");
}

// What a process-wide service has installed ("none" while its default form serves).
std::string InstalledText(const CProcessServiceEntry& entry)
{
    const void* p = entry.Installed();
    return p ? PointerText(p) : std::string("none");
}

// Stops what services a test made without an engine still run, then deletes
// them, as the core's wiring ends them.
void TidyServicesWithoutEngine()
{
    if (g_pEngine) return;
    CCoreWiring::StopServiceThreads();
    CCoreWiring::DestroyServices();
}
}  // namespace

CGlobalStateGuard::CGlobalStateGuard()
{
    m_checks = {
        {"engine (g_pEngine)", [] { return PointerText(g_pEngine); }, [] { g_pEngine = nullptr; }},
        {"settings store (g_pSettings)", [] { return PointerText(g_pSettings); },
         [] {
             delete g_pSettings;
             g_pSettings = nullptr;
         }},
        {"trace ring", [] { return PointerText(CTraceLog::GetInstance()); },
         [] {
             // The services' threads (the race clock's among them) trace
             // until they end: they are stopped before the ring goes.
             TidyServicesWithoutEngine();
             CTraceLog::DestroyInstance();
         }},
        {"working folder",
         [] {
             char sz[4096];
             return std::string(::getcwd(sz, sizeof sz) ? sz : "?");
         },
         [this] { RestoreWorkingFolder(); }},
        {"number locale (LC_NUMERIC)", [] { return std::string(std::setlocale(LC_NUMERIC, nullptr)); },
         [] { std::setlocale(LC_NUMERIC, "C"); }},
        {"time locale (LC_TIME)", [] { return std::string(std::setlocale(LC_TIME, nullptr)); },
         [this] { RestoreTimeLocale(); }},
    };
    // The environment the tests point elsewhere (runtime folder, programs,
    // time zone, the stand-in programs' switches).
    for (const char* pszName : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME", "PATH", "TZ",
                                "BXREC_FILE", "BXREC_SLEEP_MS", "BXREC_REWRITE", "BREXOVANT_DEVICE_ROOT"})
        m_checks.push_back({pszName, [pszName] { return EnvText(pszName); }, [this, pszName] { RestoreEnv(pszName); }});
}

void CGlobalStateGuard::AddCheck(structCheck check)
{
    m_checks.push_back(std::move(check));
}

void CGlobalStateGuard::OnTestProgramStart(const testing::UnitTest&)
{
    Note();
}

void CGlobalStateGuard::AddServiceChecks()
{
    for (const CProcessServiceEntry* pEntry : CProcessServiceRegistry::Entries()) {
        if (!m_setServices.insert(pEntry).second) continue;
        m_checks.push_back({pEntry->Name(), [pEntry] { return InstalledText(*pEntry); },
                            [pEntry] { pEntry->RemoveInstalled(); }});
        // A service listed after the start had nothing installed before it was.
        if (m_bNoted) m_pristine.push_back("none");
    }
}

void CGlobalStateGuard::Note()
{
    if (m_bNoted) return;
    AddServiceChecks();
    m_bNoted = true;
    m_pristine.clear();
    for (const structCheck& check : m_checks) m_pristine.push_back(check.read());
    char sz[4096];
    m_strWorkingFolder = ::getcwd(sz, sizeof sz) ? sz : "";
}

void CGlobalStateGuard::RestoreEnv(const char* pszName)
{
    for (size_t i = 0; i < m_checks.size(); ++i) {
        if (m_checks[i].strName != pszName) continue;
        // The noted text is "=value" or "(unset)".
        if (m_pristine[i].rfind('=', 0) == 0)
            ::setenv(pszName, m_pristine[i].c_str() + 1, 1);
        else
            ::unsetenv(pszName);
    }
    if (std::string(pszName) == "TZ") ::tzset();
}

void CGlobalStateGuard::RestoreTimeLocale()
{
    for (size_t i = 0; i < m_checks.size(); ++i)
        if (m_checks[i].strName == "time locale (LC_TIME)") std::setlocale(LC_TIME, m_pristine[i].c_str());
}

void CGlobalStateGuard::RestoreWorkingFolder()
{
    if (!m_strWorkingFolder.empty() && ::chdir(m_strWorkingFolder.c_str()) != 0) std::perror("chdir");
}

void CGlobalStateGuard::OnTestEnd(const testing::TestInfo&)
{
    Note();
    AddServiceChecks();
    TidyServicesWithoutEngine();
    std::string strLeft;
    for (size_t i = 0; i < m_checks.size(); ++i) {
        const std::string strNow = m_checks[i].read();
        if (strNow == m_pristine[i]) continue;
        strLeft += "\n  " + m_checks[i].strName + ": " + m_pristine[i] + " before, " + strNow + " after";
        m_checks[i].restore();
    }
    // What the putting back ended (an engine's pointer, a settings store)
    // may have left services behind in turn.
    TidyServicesWithoutEngine();
    // The test's programs have let their ports go: the numbers of its
    // pseudo-terminals may be handed out again.
    CPtyDevice::LetEndedGo();
    if (!strLeft.empty()) ADD_FAILURE() << "The test left the program's globals changed (now put back):" << strLeft;
}

CGlobalStateGuard& CGlobalStateGuard::Install()
{
    static CGlobalStateGuard* s_pGuard = [] {
        auto* pGuard = new CGlobalStateGuard();
        // The listener list owns it from here.
        testing::UnitTest::GetInstance()->listeners().Append(pGuard);
        return pGuard;
    }();
    return *s_pGuard;
}

int RunGuardedTests(int* pArgc, char** argv)
{
    testing::InitGoogleMock(pArgc, argv);
    // Announcements play to the null device (as under CTest) also when a
    // test program is run by hand.
    ::setenv("BREXOVANT_SOUND_DEVICE", "null", 0);
    // The lap timer's ports are named and searched in a device folder of the
    // run's own, empty but for the ports a test puts there (the copies of the
    // program the tests start inherit it): no test opens a port of the
    // machine, not even when the pseudo-terminal it gave was taken.
    const CTempDir devices;
    ::setenv("BREXOVANT_DEVICE_ROOT", devices.Path().c_str(), 0);
    CGlobalStateGuard::Install();
    return RUN_ALL_TESTS();
}
