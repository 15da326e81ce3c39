/*
 * Holds the installed link runtime, log and settings in atomic pointers. While a pointer is null,
 * its accessor returns a static null or default object, so callers always get a usable reference
 * and need no null check.
 */
#include "LinkSeams.h"

#include <atomic>

namespace {
CNullLinkRuntime g_nullRuntime;
CNullLinkLog g_nullLog;
CDefaultLinkSettings g_defaultSettings;

std::atomic<ILinkRuntime*> g_pRuntime{nullptr};
std::atomic<ILinkLog*> g_pLog{nullptr};
std::atomic<ILinkSettings*> g_pLinkSettings{nullptr};
}  // namespace

ILinkRuntime& LinkRuntime()
{
    ILinkRuntime* p = g_pRuntime.load();
    return p ? *p : g_nullRuntime;
}

void SetLinkRuntime(ILinkRuntime* pRuntime)
{
    g_pRuntime.store(pRuntime);
}

ILinkLog& LinkLog()
{
    ILinkLog* p = g_pLog.load();
    return p ? *p : g_nullLog;
}

void SetLinkLog(ILinkLog* pLog)
{
    g_pLog.store(pLog);
}

ILinkSettings& LinkSettings()
{
    ILinkSettings* p = g_pLinkSettings.load();
    return p ? *p : g_defaultSettings;
}

void SetLinkSettings(ILinkSettings* pSettings)
{
    g_pLinkSettings.store(pSettings);
}
