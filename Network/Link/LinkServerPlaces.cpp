// The link server's place-taking, on the accept thread: each new connection
// from the backlog takes a place in the list, or is refused; the cap on
// connections waiting for their sign-on, and which waiting one gives way to
// a newcomer.
#include "Network/Link/LinkServer.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "Platform/Sockets/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <set>

namespace {

// The dotted IPv4 address of a connected socket's peer ("" when unknown).
std::string PeerAddress(int fd)
{
    sockaddr_in peer{};
    socklen_t nSize = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &nSize) != 0 || peer.sin_family != AF_INET)
        return std::string();
    char szText[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &peer.sin_addr, szText, sizeof szText) ? szText : std::string();
}

}  // namespace

bool CLinkServer::AcceptWaiting(int fdListen)
{
    // The connections given way are closed by the closing thread: while
    // it is behind, their descriptors are still held, and a flood would
    // take more than the waiting places' share of them (the program's
    // reserve). A few may be on their way; beyond that the backlog waits.
    const size_t nClosingAtMost = std::max<size_t>(1, std::min<size_t>(64, m_nMaxWaiting / 8));
    // A share of the backlog at a time, so the sign-ons are read between.
    for (int nTaken = 0; nTaken < 64; ++nTaken) {
        if (m_nClosing.load() >= nClosingAtMost) {
            m_listenPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            return true;
        }
        const int fd = AcceptTcp(fdListen);
        if (fd < 0) {
            const int nError = errno;
            if (nError == EAGAIN || nError == EWOULDBLOCK) {
                if (const std::string strLine = m_shortage.Drained(); !strLine.empty()) TraceLine(strLine);
                return true;
            }
            {
                CAcceptTurn turn(*this);
                if (m_bStopRequested) return false;
            }
            // One connection given up on before it was taken: the next.
            if (nError == ECONNABORTED || nError == EINTR || nError == EPROTO) continue;
            // A shortage (descriptors, memory) or another lasting failure:
            // the backlog stays readable, so it is not waited for during a
            // pause, while the sign-ons are still read.
            if (CAcceptShortage::IsShortage(nError))
                if (const std::string strLine = m_shortage.Failed(nError); !strLine.empty()) TraceLine(strLine);
            m_listenPausedUntil = std::chrono::steady_clock::now() + CAcceptShortage::kPause;
            return true;
        }
        const std::string strAddress = PeerAddress(fd);
        std::unique_ptr<CLinkConnection> pGone;
        std::string strWhy;
        bool bRefused = false;
        {
            CAcceptTurn turn(*this);
            if (m_bStopRequested) {
                CloseSocket(fd);
                return false;
            }
            if (!MakeRoomFor(strAddress, pGone, strWhy)) {
                CloseSocket(fd);
                bRefused = true;
            } else {
                AddConnection(fd, strAddress);
            }
        }
        if (pGone) Retire(std::move(pGone));
        if (bRefused) LinkLog().AddFromAddress(strAddress, "refused", Prefix() + strWhy, 1);
    }
    return true;
}

void CLinkServer::AddConnection(int fd, const std::string& strAddress)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    structEntry entry;
    // It waits for its sign-on without a thread: in the list first, then
    // watched, so its sign-on is never read before it is in the list.
    entry.pConnection = std::make_unique<CLinkConnection>(fd, pMasterQueue, strAddress,
                                                          structAwaitSignOn{&m_nKeptSignOnBytes, eMostKeptSignOnBytes});
    const std::uint32_t nNow = Now();
    entry.pConnection->nLastReceivedAt = static_cast<std::int32_t>(nNow);
    CLinkConnection& conn = *entry.pConnection;
    m_signOnDue.emplace_back(nNow, conn.nOrigin);
    std::list<CLinkConnection*>& waitingOfAddress = m_waitingOf[strAddress];
    waitingOfAddress.push_back(&conn);
    entry.itOfAddress = std::prev(waitingOfAddress.end());
    connections.push_back(std::move(entry));
    m_byOrigin[conn.nOrigin] = std::prev(connections.end());
    WatchWaiting(conn, EPOLLIN);
    LogConnection(conn, "Accepting new CLIENT", Prefix() + FormatLogLine("Accepting new CLIENT (%d)", conn.nOrigin), 1);
    RemoveDeadConnections();
}

bool CLinkServer::MakeRoomFor(const std::string& strAddress, std::unique_ptr<CLinkConnection>& pGone,
                              std::string& strWhy)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    // (With the tracks full a newcomer still waits: it may be a track signing
    // on again, and one that is not is told so by its refusal.)
    // (Those given way and not closed yet still hold their descriptors.)
    const size_t nWaiting = connections.size() - m_tracks.size() + m_nClosing.load();
    if (nWaiting < m_nMaxWaiting) return true;
    pGone = TakeWaitingPlace();
    if (pGone) {
        LogConnection(*pGone, "gives way",
                      Prefix() +
                          FormatLogLine("Connection (%d) from %s gives way to a new CLIENT: it has not signed on.",
                                        pGone->nOrigin, pGone->strPeerAddress.c_str()),
                      1);
        return true;
    }
    strWhy = FormatLogLine("Too many connections: a new CLIENT from %s is refused (%d connections, %d waiting "
                           "to sign on).",
                           strAddress.c_str(), int(connections.size()), int(nWaiting));
    return false;
}

std::unique_ptr<CLinkConnection> CLinkServer::TakeWaitingPlace()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    // 1. One gone, else one already refused (its sign-on judged wrong, its
    // answer written as it was judged, waiting only for its time): the
    // oldest. (A track refused on its own connection stays until then.)
    if (!m_endedWaiting.empty()) return TakeOut(m_byOrigin.at(*m_endedWaiting.begin()));
    for (std::int32_t nOrigin : m_refused) {
        const EntryList::iterator it = m_byOrigin.at(nOrigin);
        if (!it->pConnection->bSignedOn) return TakeOut(it);
    }
    // 2. The oldest that holds no whole message (silent, or with part of
    // one), of the address holding the most waiting connections (of two
    // holding as many, the one whose oldest waited longest): a crowd makes
    // room for a newcomer, its own address's or another's, and a lone track
    // beside it is the last to go. What has come for it is read first: a
    // whole sign-on among it is judged there and then (a track's signs it
    // on, a refused one gives way), and one that has ended is gone.
    std::set<std::string> passedOver;
    for (;;) {
        const std::list<CLinkConnection*>* pMost = nullptr;
        const std::string* pMostAddress = nullptr;
        for (const auto& [strAddress, waiting] : m_waitingOf) {
            if (passedOver.count(strAddress)) continue;
            if (!pMost || waiting.size() > pMost->size() ||
                (waiting.size() == pMost->size() && waiting.front()->nOrigin < pMost->front()->nOrigin)) {
                pMost = &waiting;
                pMostAddress = &strAddress;
            }
        }
        if (!pMost) return nullptr;
        CLinkConnection* pChosen = nullptr;
        for (CLinkConnection* pWaiting : *pMost)
            if (pWaiting->CanGiveWay()) {
                pChosen = pWaiting;
                break;
            }
        if (!pChosen) {
            passedOver.insert(*pMostAddress);
            continue;
        }
        if (pChosen->pSignOnWait) ServeWaiting(*pChosen);
        // Still silent, gone, or refused just now: it gives way.
        const bool bRefused = !pChosen->bSignedOn && pChosen->nRemoveAt != 0;
        if (!pChosen->IsAlive() || pChosen->CanGiveWay() || bRefused) return TakeOut(m_byOrigin.at(pChosen->nOrigin));
    }
}
