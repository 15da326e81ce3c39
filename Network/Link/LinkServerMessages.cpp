// The link server's messages, on the GUI thread: each message of the link
// message queue traced, handled for its connection (a track's sign-on again,
// sync states, pings) and relayed to the other copies. The sign-on's judging
// and answer, on the accept thread for a connection that awaits its sign-on
// (whatever window stands) and here for a track that signs on again.
#include "Network/Link/LinkServer.h"

#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkRules.h"
#include "Platform/Sockets/LittleEndian.h"

#include <algorithm>
#include <cstring>

void CLinkServer::HandleMessage(const std::uint8_t* pBytes, std::uint32_t nBytes)
{
    // A message that fails its checks (a row whose texts run past their
    // fields, a chat line without its end) is handled by nobody and relayed
    // to nobody; the check has written its line.
    structLinkMessage header;
    if (!CheckLinkMessage(pBytes, nBytes) || !DecodeLinkMessage(pBytes, nBytes, header)) return;
    // The sign-on answer is made from a copy of the message.
    std::vector<std::uint8_t> message(pBytes, pBytes + nBytes);
    std::int32_t nSubCommand = 0;
    if (header.eCmd == eCMD_CSTRING && nBytes >= 16) nSubCommand = ReadInt32LE(pBytes + 12);

    // 1. Trace: summed up per connection and command, so a peer's flood
    // cannot grow the log with it.
    const std::string strName = CommandName(pBytes, nBytes);
    LinkLog().AddRepeated(header.nOrigin, "=Trace= " + strName,
                          FormatLogLine("=Trace= eCmd(%d)=%s nOrigin=%d nLength=%d", header.eCmd, strName.c_str(),
                                        header.nOrigin, header.nLength),
                          0);
    // 2. Chat lines go to the chat log.
    if (header.eCmd == eCMD_CHAT) {
        structChatMessage chat;
        if (DecodeChatMessage(pBytes, nBytes, chat)) CChatLog::GetInstance()->Add(chat.strText);
    }
    CWindowTurn turn(*this);
    // 3. The dead ones, with their tracks (also those the accept thread swept).
    RemoveDeadConnections();
    ForgetTracksOfRemovedConnections();
    // 4.
    if (!bRunning.load()) return;
    // 5. This copy's own message.
    const bool bShared = CLinkRole::GetInstance()->IsSharedScoreboard();
    if (header.nOrigin == 0) {
        if (header.eCmd == eCMD_SYNC_READY) {
            bServerReady = true;
            Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Server is ready", 0, strUserName.c_str()), 1);
            bChanged = true;
        } else if (header.eCmd == eCMD_SYNC_NOTREADY) {
            bServerReady = false;
            Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Server is not ready", 0, strUserName.c_str()), 1);
            bChanged = true;
        }
    }
    const ELinkRelay eRelay = ServerRelaysMessage(header.eCmd, header.nOrigin, bShared);
    if (eRelay == ELinkRelay::eUnsharedScoreboard) return;
    // A client may not start or reset the other copies: only this copy's
    // own start and reset go out.
    const bool bClientStartOrReset = header.nOrigin != 0 && header.eCmd == eCMD_CSTRING &&
                                     (nSubCommand == eREMOTE_COMMAND_START || nSubCommand == eREMOTE_COMMAND_RESET_ALL);

    // 6. The arrival's own business with its connection (a sign-on may
    // remove other connections, or this one), then the relay to every other
    // alive connection that has signed on (one that has not would drop it).
    if (header.nOrigin != 0) {
        CLinkConnection* pConn = FindConnection(header.nOrigin);
        if (pConn && pConn->IsAlive()) {
            pConn->nLastReceivedAt = static_cast<std::int32_t>(Now());
            switch (header.eCmd) {
            case eCMD_SIGNON: CheckSignOn(message.data(), nBytes, pConn); break;
            case eCMD_SYNC_READY:
            case eCMD_SYNC_NOTREADY:
                pConn->bSyncReady = header.eCmd == eCMD_SYNC_READY;
                LinkLog().AddRepeated(pConn->nOrigin, strName,
                                      Prefix() + FormatLogLine(pConn->bSyncReady
                                                                   ? "ServerSync(%d - %s): Client is ready"
                                                                   : "ServerSync(%d - %s): Client is not ready",
                                                               pConn->nOrigin, pConn->strClientName.c_str()),
                                      1);
                bChanged = true;
                break;
            case eCMD_PING: AnswerPing(pConn, nBytes > 12 && pBytes[12] == 1); break;
            case eCMD_PING_ACKNOWLEDGE: {
                pConn->bPingPending = false;
                const bool bLoud = nBytes > 12 && pBytes[12] == 0;
                LinkLog().AddRepeated(
                    header.nOrigin, strName,
                    Prefix() + FormatLogLine("PING Acknowledge from (%d - %s): %d milliSec.", header.nOrigin,
                                             pConn->strClientName.c_str(),
                                             static_cast<int>(Now() - static_cast<std::uint32_t>(pConn->nPingSentAt))),
                    bLoud ? 1 : 0);
                break;
            }
            default: break;
            }
        }
    }
    if (eRelay == ELinkRelay::eRelayed && !bClientStartOrReset) {
        for (CLinkConnection* pConn : m_tracks) {
            if (RelayReachesConnection(header.nOrigin, pConn->nOrigin) && pConn->pSendQueue && pConn->IsAlive())
                pConn->pSendQueue->Push(pBytes, nBytes);
        }
    }
    // 7. The grant check.
    GrantCheck(header.nOrigin);
}

void CLinkServer::JudgeSignOn(std::vector<std::uint8_t>& signOn, CLinkConnection& conn)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    const std::uint32_t nLength = static_cast<std::uint32_t>(signOn.size());
    structLinkMessage header;
    if (!DecodeLinkMessage(signOn.data(), nLength, header)) return;
    // Traced as every message the window's thread handles is.
    const std::string strName = CommandName(signOn.data(), nLength);
    LinkLog().AddRepeated(header.nOrigin, "=Trace= " + strName,
                          FormatLogLine("=Trace= eCmd(%d)=%s nOrigin=%d nLength=%d", header.eCmd, strName.c_str(),
                                        header.nOrigin, header.nLength),
                          0);
    conn.nLastReceivedAt = static_cast<std::int32_t>(Now());
    CheckSignOn(signOn.data(), nLength, &conn);
}

void CLinkServer::CheckSignOn(std::uint8_t* pMessage, std::uint32_t nLength, CLinkConnection* pConn)
{
    structSignOn signOn;
    if (!DecodeSignOn(pMessage, nLength, signOn)) return;
    // The answer never carries the password: its bytes become 0, the layout stays.
    for (std::uint32_t i = structLinkMessage::eHeaderSize; i < nLength && pMessage[i] != 0; ++i) pMessage[i] = 0;

    // The tracks it would be beside (one signing on again takes the place
    // of its earlier connection).
    const auto nOtherTracks = std::count_if(m_tracks.begin(), m_tracks.end(), [&](const CLinkConnection* pTrack) {
        return pTrack != pConn && pTrack->strClientName != signOn.strClientName;
    });
    std::int32_t eAnswer = eCMD_SIGNON_OK;
    // 1. The version first, so a wrong version is reported as such.
    if (signOn.strVersion != "1.01") {
        LogConnection(*pConn, "Failed signon: Incompatible",
                      Prefix() + FormatLogLine("Failed signon: (%d - %s) - Incompatible Brexovant versions",
                                               pConn->nOrigin, signOn.strClientName.c_str()),
                      1);
        eAnswer = eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION;
    } else if (signOn.strPassword.size() != strPassword.size() ||
               std::memcmp(signOn.strPassword.data(), strPassword.data(), strPassword.size()) != 0) {
        // 2. The password, byte by byte.
        LogConnection(*pConn, "Failed signon: Wrong password",
                      Prefix() + FormatLogLine("Failed signon: (%d - %s) - Wrong password", pConn->nOrigin,
                                               signOn.strClientName.c_str()),
                      1);
        eAnswer = eCMD_SIGNON_FAIL_WRONG_PASSWORD;
    } else if (!pConn->bSignedOn && nOtherTracks >= eMaxConnections) {
        // 3a. No more tracks than the list holds. The protocol has no answer
        // for a full server: the one beyond is refused as the copies
        // understand a refusal, so that its director is told.
        LogConnection(*pConn, "Failed signon: Too many tracks",
                      Prefix() + FormatLogLine("Failed signon: (%d - %s) - %d tracks are signed on, there is no "
                                               "place for another",
                                               pConn->nOrigin, signOn.strClientName.c_str(), int(eMaxConnections)),
                      1);
        eAnswer = eCMD_SIGNON_FAIL_WRONG_PASSWORD;
    }
    WriteInt32LE(pMessage + 8, eAnswer);
    WriteInt32LE(pMessage + 4, 0);
    if (eAnswer != eCMD_SIGNON_OK) {
        // 4. Refused: the answer goes out as the connection's last message and
        // it closes (the accept thread writes it for one that awaited its
        // sign-on); the list lets it go after a while.
        pConn->Refuse(pMessage, nLength);
        m_refused.insert(pConn->nOrigin);
        pConn->strClientName = signOn.strClientName;
        pConn->nRemoveAt = static_cast<std::int32_t>(Now() + m_limits.nRefusedRemoveMs);
        if (pConn->nRemoveAt == 0) pConn->nRemoveAt = 1;
        m_refusedDue.emplace_back(static_cast<std::uint32_t>(pConn->nRemoveAt), pConn->nOrigin);
        return;
    }
    // 3. Accepted.
    RemovePreviousConnections(signOn.strClientName, pConn);
    pConn->strPassword = signOn.strPassword;
    pConn->strClientName = signOn.strClientName;
    BecomesTrack(*pConn);
    // Its own threads read and write it from now on.
    if (pConn->pSignOnWait) WatchWaiting(*pConn, 0);
    pConn->SetSignedOn();
    // A track that signs on again and again is summed by its name.
    if (LogConnection(
            *pConn, "Client signed on",
            Prefix() + FormatLogLine("Client signed on: (%d - %s)", pConn->nOrigin, pConn->strClientName.c_str()), 1))
        Log("", 1);
    pConn->pSendQueue->Push(pMessage, nLength);
}
