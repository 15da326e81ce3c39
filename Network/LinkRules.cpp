#include "LinkRules.h"

#include "LinkMessage.h"
#include "LinkRole.h"

bool IsLocalOnlyLinkCommand(std::int32_t eCmd)
{
    return eCmd == eCMD_CLOSE_SERVER || eCmd == eCMD_CLOSE_CLIENT;
}

bool IsRelayedLinkCommand(std::int32_t eCmd)
{
    return eCmd >= eCMD_SCOREBOARD_DATA;
}

bool IsScoreboardLinkCommand(std::int32_t eCmd)
{
    return eCmd == eCMD_SCOREBOARD_DATA || eCmd == eCMD_SCOREBOARD_RESET || eCmd == eCMD_SCOREBOARD_RESET_nENTRY;
}

bool ClientForwardsMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard)
{
    // 1. A received message is never forwarded.
    if (nOrigin != 0) return false;
    // 2. This copy's own, but never a request to itself, and its scoreboard only while shared.
    if (IsLocalOnlyLinkCommand(eCmd)) return false;
    if (IsScoreboardLinkCommand(eCmd)) return bSharedScoreboard;
    return true;
}

ELinkRelay ServerRelaysMessage(std::int32_t eCmd, std::int32_t nOrigin, bool bSharedScoreboard)
{
    // 1. This copy's scoreboard goes out only while shared.
    if (nOrigin == 0 && IsScoreboardLinkCommand(eCmd) && !bSharedScoreboard) return ELinkRelay::eUnsharedScoreboard;
    // 2./3. 80 and above go to the other connections; below 80 never.
    return IsRelayedLinkCommand(eCmd) ? ELinkRelay::eRelayed : ELinkRelay::eNotRelayed;
}

bool RelayReachesConnection(std::int32_t nMessageOrigin, std::int32_t nConnectionOrigin)
{
    return nMessageOrigin != nConnectionOrigin;
}

bool ObeysRemoteStart(bool bClientRunning, long nCoordinationMode)
{
    return bClientRunning && nCoordinationMode == eCOORDINATION_VIRTUAL_LANES;
}
