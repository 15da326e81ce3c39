/*
 * Reads the link settings from the program settings store with fixed defaults, and routes link
 * messages and this copy's close commands to the installed hand-over. ReadLong and ReadBool look
 * an item up by key and take its value only when the store exists and the item has the expected
 * persist type.
 */
#include "CoreCode/LinkMessages/LinkSeams.h"

#include "CoreCode/LinkMessages/LinkMessage.h"

#include "CoreCode/Settings/ProgramSettings.h"

namespace {
// Items are found by key, so a store whose table lacks them reads as defaults.
long ReadLong(const char* pszKey, long nDefault)
{
    CProgramSettings* pSettings = g_pSettings;
    if (!pSettings) return nDefault;
    // dynamic_cast gives null both when the key is missing and when the item is of another persist
    // type, so either case yields the default.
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

void HandMessageToLink(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    ILinkRuntime& runtime = LinkRuntime();
    // When both sides run, both get the message, the client first. When neither runs, the message
    // goes nowhere.
    if (runtime.IsClientRunning()) LinkHandOver().ClientOnMessage(pMessage, nLength);
    if (runtime.IsServerRunning()) LinkHandOver().ServerHandleMessage(pMessage, nLength);
}

void ApplyLinkCloseCommand(std::int32_t eCmd, std::int32_t nOrigin)
{
    // Only this copy's own command (origin 0) stops a side; the same command relayed from a peer
    // is ignored.
    if (nOrigin != 0) return;
    if (eCmd == eCMD_CLOSE_SERVER) LinkHandOver().StopServer();
    else if (eCmd == eCMD_CLOSE_CLIENT) LinkHandOver().StopClient();
}
