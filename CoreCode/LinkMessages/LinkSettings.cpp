/*
 * Reads the coordination mode, the points conversion and the remote track number from g_pSettings.
 * Each falls back to 2, false or 1 when there is no store, or when the store holds no item of the
 * right type under the key.
 */
#include "CoreCode/LinkMessages/LinkSettings.h"

#include "CoreCode/Settings/ProgramSettings.h"

namespace {
// Items are found by key, so a store whose table lacks them reads as defaults.
long ReadLong(const char* pszKey, long nDefault)
{
    CProgramSettings* pSettings = g_pSettings;
    if (!pSettings) return nDefault;
    // A key that is present but holds another persist type also reads as the default, because the
    // dynamic_cast gives null.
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
