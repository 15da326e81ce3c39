#include "CoreCode/LinkMessages/LinkSeams.h"

#include "CoreCode/LinkMessages/LinkMessage.h"

#include "CoreCode/Foundation/ProgramSettings.h"

#include <atomic>

namespace {
CNullLinkRuntime g_nullRuntime;
CNullLinkLog g_nullLinkLog;
CDefaultLinkSettings g_defaultSettings;
CNullLinkHandOver g_nullHandOver;

std::atomic<ILinkRuntime*> g_pRuntime{nullptr};
std::atomic<ILinkLog*> g_pLinkLog{nullptr};
std::atomic<ILinkSettings*> g_pLinkSettings{nullptr};
std::atomic<ILinkHandOver*> g_pHandOver{nullptr};

// Items are found by key, so a store whose table lacks them reads as defaults.
long ReadLong(const char* pszKey, long nDefault)
{
    CProgramSettings* pSettings = g_pSettings;
    if (!pSettings) return nDefault;
    const auto* pItem = dynamic_cast<const CPersistLong*>(pSettings->FindItem(pszKey));
    return pItem ? pItem->Get() : nDefault;
}

bool ReadBool(const char* pszKey, bool bDefault)
{
    CProgramSettings* pSettings = g_pSettings;
    if (!pSettings) return bDefault;
    const auto* pItem = dynamic_cast<const CPersistBool*>(pSettings->FindItem(pszKey));
    return pItem ? pItem->Get() : bDefault;
}
}  // namespace

long CDefaultLinkSettings::GetCoordinationMode()
{
    return ReadLong("CoordinationMode", 2);
}

bool CDefaultLinkSettings::GetConvertToPoints()
{
    return ReadBool("WEBConvertToPoints", false);
}

long CDefaultLinkSettings::GetRemoteTrackNumber()
{
    return ReadLong("RemoteTrackNumber", 1);
}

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
    ILinkLog* p = g_pLinkLog.load();
    return p ? *p : g_nullLinkLog;
}

void SetLinkLog(ILinkLog* pLog)
{
    g_pLinkLog.store(pLog);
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

ILinkHandOver& LinkHandOver()
{
    ILinkHandOver* p = g_pHandOver.load();
    return p ? *p : g_nullHandOver;
}

void SetLinkHandOver(ILinkHandOver* pHandOver)
{
    g_pHandOver.store(pHandOver);
}

void HandMessageToLink(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    ILinkRuntime& runtime = LinkRuntime();
    if (runtime.IsClientRunning()) LinkHandOver().ClientOnMessage(pMessage, nLength);
    if (runtime.IsServerRunning()) LinkHandOver().ServerHandleMessage(pMessage, nLength);
}

void ApplyLinkCloseCommand(std::int32_t eCmd, std::int32_t nOrigin)
{
    if (nOrigin != 0) return;
    if (eCmd == eCMD_CLOSE_SERVER) LinkHandOver().StopServer();
    else if (eCmd == eCMD_CLOSE_CLIENT) LinkHandOver().StopClient();
}
