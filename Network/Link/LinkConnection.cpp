/*
 * Builds and ends one link connection in one of two modes: started at once, with a receive queue
 * and a send queue whose threads run from construction, or awaiting its sign-on, holding only a
 * CSignOnWait until SetSignedOn replaces it with the two queues. A server-side connection with a
 * peer address has its link-log lines summed under that address, then under its track's key once
 * signed on, and the entry is cleared when it is destroyed. IsAlive, HasSignOnWaiting and Refuse
 * each branch on whether pSignOnWait still exists.
 */
#include "Network/Link/LinkConnection.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/Link/LinkLog.h"
#include "Platform/Sockets/TcpSocket.h"

#include <string>
#include <utility>

namespace {
std::int32_t NowStamp()
{
    // The watch's time, cut to 32 bits; both timestamps of a new connection start from it.
    return static_cast<std::int32_t>(CWatch::GetInstance()->GetTime());
}
}  // namespace

std::string LinkLogKeyOfTrack(const std::string& strClientName) { return CLinkLog::KeyOfTrack(strClientName); }

CLinkConnection::CLinkConnection(int nSocket_, CQueue* pTarget, ELinkSide eSide_, const structQueueShare& share,
                                 std::string strPeerAddress_)
    : nSocket(nSocket_), nOrigin(NextLinkOriginId()), eSide(eSide_), strPeerAddress(std::move(strPeerAddress_)),
      m_pTarget(pTarget), m_share(share)
{
    TRACE_ENTER();
    // Before the receive thread can write a line.
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, strPeerAddress);
    nPingSentAt = NowStamp();
    // Equal to nPingSentAt, so the peer's silence is counted from the moment the connection is
    // made.
    nLastReceivedAt = nPingSentAt;
    pRecvQueue = std::make_unique<CQueuedRecv>(nSocket, pTarget, eSide, nOrigin, share);
    // A client's connection sends from the moment it is made.
    pSendQueue = std::make_unique<CQueuedSend>(nSocket, eSide, nOrigin);
}

CLinkConnection::CLinkConnection(int nSocket_, CQueue* pTarget, std::string strPeerAddress_,
                                 const structAwaitSignOn& await)
    : nSocket(nSocket_), nOrigin(NextLinkOriginId()), eSide(ELinkSide::eServerSide),
      strPeerAddress(std::move(strPeerAddress_)), m_pTarget(pTarget), m_share(kLinkQueueShare)
{
    TRACE_ENTER();
    if (!strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, strPeerAddress);
    nPingSentAt = NowStamp();
    nLastReceivedAt = nPingSentAt;
    // await.pKeptBytes is dereferenced here, so it must not be null.
    pSignOnWait = std::make_unique<CSignOnWait>(nSocket, nOrigin, *await.pKeptBytes, await.nMostKept);
}

CLinkConnection::~CLinkConnection()
{
    TRACE_ENTER();
    // The receive queue goes first because its shut-down releases a blocked send; the socket is
    // closed only after both queues are gone.
    pRecvQueue.reset();
    pSendQueue.reset();
    pSignOnWait.reset();
    CloseSocket(nSocket);
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, std::string());
}

bool CLinkConnection::IsAlive() const
{
    if (pSignOnWait) return pSignOnWait->GetState() != CSignOnWait::EState::eEnded;
    return pRecvQueue->bAlive.load() && pSendQueue->bAlive.load();
}

bool CLinkConnection::HasSignOnWaiting() const
{
    if (pSignOnWait) return pSignOnWait->GetState() == CSignOnWait::EState::eSignOnRead;
    return pRecvQueue && pRecvQueue->IsAwaitingSignOnAnswer();
}

// A nonzero nRemoveAt marks a connection already set to be removed, which cannot give way.
bool CLinkConnection::CanGiveWay() const { return !bSignedOn && nRemoveAt == 0 && IsAlive() && !HasSignOnWaiting(); }

void CLinkConnection::SetSignedOn()
{
    // From now on its repeated lines are summed under its name, also across
    // the connections it makes again.
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty())
        LinkLog().SetOriginAddress(nOrigin, LinkLogKeyOfTrack(strClientName));
    bSignedOn = true;
    if (pSignOnWait) {
        // Its threads begin with the stream at the next message, signed on.
        pSignOnWait.reset();
        // Both queues are made already signed on, so no sign-on gate holds back what follows; the
        // send queue takes kLinkSendShare explicitly.
        pRecvQueue = std::make_unique<CQueuedRecv>(nSocket, m_pTarget, eSide, nOrigin, m_share, true);
        pSendQueue = std::make_unique<CQueuedSend>(nSocket, eSide, nOrigin, kLinkSendShare, true);
        return;
    }
    pSendQueue->bSignedOn.store(true);
    pRecvQueue->AcceptSignOn();
}

void CLinkConnection::Refuse(const std::uint8_t* pAnswer, std::uint32_t nLength)
{
    if (pSignOnWait) {
        pSignOnWait->SetAnswer(pAnswer, nLength);
        return;
    }
    // The refusal is queued as the last message before the receive side stops reading.
    pSendQueue->PushLast(pAnswer, nLength);
    pRecvQueue->RefuseSignOn();
}
