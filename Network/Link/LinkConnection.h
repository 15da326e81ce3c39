// One TCP connection of the instance link, on the server side (one per
// accepted client) or on the client side (the client's only connection).
// The connection owns its socket and two socket queues, each with a thread of
// its own: the receive queue cuts the byte stream into messages and delivers
// them into the link message queue; the send queue's thread writes what the
// server or the client pushes into it (QueuedRecv.h, QueuedSend.h; the
// framing and the checks of what they carry are in LinkFraming.h). Server and
// client never read or write the socket themselves.
//
// The link server's connections wait for their sign-on without a thread:
// one made to await it (structAwaitSignOn) has its sign-on read by the
// server's accept thread (SignOnWait.h) and starts its two threads only once
// the server has accepted the sign-on; a refusal is written from the accept
// thread too.
//
// What a peer sends cannot grow without bound here: a server-side connection
// that has not signed on passes one sign-on and reads nothing more until the
// server has answered it (a refused one reads nothing more);
// what a connection delivers may fill only its share of the link message
// queue, and what waits to be sent to a peer only the send queue's share. A
// connection over a share ends, with one line in the link log.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"
#include "Network/Link/LinkFraming.h"
#include "Network/Link/QueuedRecv.h"
#include "Network/Link/QueuedSend.h"
#include "Network/Link/SignOnWait.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Makes a server-side connection that awaits its sign-on without a thread.
struct structAwaitSignOn
{
    std::atomic<size_t>* pKeptBytes;  // what the waiting connections keep of their sign-ons
    size_t nMostKept;
};

class CLinkConnection
{
public:
    // Takes over the connected socket; makes the receive queue and after it
    // the send queue, each starting its thread at once. strPeerAddress (a
    // server-side connection's peer) sums the connection's log lines with
    // those of its address until it signs on.
    CLinkConnection(int nSocket, CQueue* pTarget, ELinkSide eSide = ELinkSide::eServerSide,
                    const structQueueShare& share = kLinkQueueShare, std::string strPeerAddress = std::string());
    // A server-side connection of strPeerAddress that awaits its sign-on:
    // no thread until SetSignedOn.
    CLinkConnection(int nSocket, CQueue* pTarget, std::string strPeerAddress, const structAwaitSignOn& await);
    // The receive queue goes first (its shut-down also releases a blocked
    // send), then the send queue; the socket is closed last, once.
    ~CLinkConnection();
    CLinkConnection(const CLinkConnection&) = delete;
    CLinkConnection& operator=(const CLinkConnection&) = delete;

    // Both socket threads still run; for one awaiting its sign-on, its
    // socket has not ended.
    bool IsAlive() const;
    // Not signed on, alive, not refused, and holding no whole sign-on (one
    // read and waiting for its answer): silent, or with part of a message.
    // Such a connection may give way to a newcomer.
    bool CanGiveWay() const;
    // Its sign-on was read and waits for the server's answer.
    bool HasSignOnWaiting() const;
    // Marks the connection signed on in both directions (the server's
    // accepted sign-on); the receive side reads on. One that awaited its
    // sign-on starts its two threads here.
    void SetSignedOn();
    // The server's refusal of the sign-on: the answer goes out as the last
    // message, then the connection closes (the accept thread writes it for
    // one that awaits its sign-on, which stays open, idle, until the server
    // lets it go).
    void Refuse(const std::uint8_t* pAnswer, std::uint32_t nLength);

    std::unique_ptr<CQueuedSend> pSendQueue;   // null while it awaits its sign-on
    std::unique_ptr<CQueuedRecv> pRecvQueue;   // null while it awaits its sign-on
    std::unique_ptr<CSignOnWait> pSignOnWait;  // until it signs on, when made to await it
    const int nSocket;
    const std::int32_t nOrigin;  // the origin id of what arrives here
    const ELinkSide eSide;
    const std::string strPeerAddress;  // dotted IPv4 of the peer (server side)
    std::string strClientName;
    std::string strPassword;  // of an accepted sign-on; never logged nor sent back
    bool bSignedOn = false;
    std::int32_t nPingSentAt = 0;
    std::int32_t nLastReceivedAt = 0;
    bool bPingPending = false;
    std::int32_t nRemoveAt = 0;
    bool bSyncReady = false;

private:
    CQueue* const m_pTarget;
    const structQueueShare m_share;
};

// The key a signed-on track's repeated link-log lines are summed under, as
// a stranger's are under its address.
std::string LinkLogKeyOfTrack(const std::string& strClientName);
