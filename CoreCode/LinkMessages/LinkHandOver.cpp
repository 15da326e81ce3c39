/*
 * Routes each queued link message to the link's running sides and stops a side on this copy's own
 * close command, all through LinkHandOver().
 */
#include "CoreCode/LinkMessages/LinkHandOver.h"

#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"

void HandMessageToLink(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    ILinkRuntime& runtime = LinkRuntime();
    if (runtime.IsClientRunning()) LinkHandOver().ClientOnMessage(pMessage, nLength);
    if (runtime.IsServerRunning()) LinkHandOver().ServerHandleMessage(pMessage, nLength);
}

void ApplyLinkCloseCommand(std::int32_t eCmd, std::int32_t nOrigin)
{
    // Only commands this copy posted itself (origin 0) stop a side.
    if (nOrigin != 0) return;
    if (eCmd == eCMD_CLOSE_SERVER) LinkHandOver().StopServer();
    else if (eCmd == eCMD_CLOSE_CLIENT) LinkHandOver().StopClient();
}
