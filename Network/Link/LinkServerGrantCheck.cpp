// The link server's grant check for a synchronised start, on the GUI thread:
// once every signed-on track (and this copy, in a synchronised start) is
// ready, the start is granted here and to every track. A connection that has
// not signed on is no track: it holds no start up (the password is what lets
// a copy take part), and a track still signing on is looked at once it is in.
#include "Network/Link/LinkServer.h"

#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/SyncState.h"

void CLinkServer::GrantCheck(std::int32_t nOrigin)
{
    CWindowTurn turn(*this);
    if (!bChanged) return;
    bChanged = false;
    bool bReady = CLinkRole::GetInstance()->IsSyncedStart() ? bServerReady : true;
    for (const CLinkConnection* pTrack : m_tracks)
        if (!pTrack->bSyncReady) bReady = false;
    if (!bReady) return;
    CSyncState::GetInstance()->Grant();
    Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Granted to server.", nOrigin, strUserName.c_str()), 2);
    bServerReady = false;
    const std::vector<std::uint8_t> granted = EncodeBareCommand(eCMD_SYNC_GRANTED);
    for (CLinkConnection* pConn : m_tracks) {
        if (pConn->pSendQueue) pConn->pSendQueue->Push(granted.data(), static_cast<std::uint32_t>(granted.size()));
        pConn->bSyncReady = false;
        Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Sending *Granted* to everybody", pConn->nOrigin,
                                     pConn->strClientName.c_str()),
            2);
    }
    Log("", 2);
}
