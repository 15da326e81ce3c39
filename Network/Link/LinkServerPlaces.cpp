// The link server's place-taking, on the accept thread: each new connection
// from the backlog takes a place in the list, or is refused; the cap on
// connections waiting for their sign-on, and which waiting one gives way to
// a newcomer.
#include "Network/Link/LinkServer.h"

#include "CoreCode/LinkMessages/LinkLog.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "Platform/Sockets/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <map>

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
    // A share of the backlog at a time, so the sign-ons are read between.
    for (int nTaken = 0; nTaken < 64; ++nTaken) {
        const int fd = AcceptTcp(fdListen);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            {
                std::lock_guard<std::recursive_mutex> lock(csConnections);
                if (m_bStopRequested) return false;
            }
            // A passing shortage (descriptors, an aborted handshake): try again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return true;
        }
        const std::string strAddress = PeerAddress(fd);
        std::unique_ptr<CLinkConnection> pGone;
        std::string strWhy;
        bool bRefused = false;
        {
            std::lock_guard<std::recursive_mutex> lock(csConnections);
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
    entry.nAcceptedAt = Now();
    entry.pConnection->nLastReceivedAt = static_cast<std::int32_t>(entry.nAcceptedAt);
    CLinkConnection& conn = *entry.pConnection;
    connections.push_back(std::move(entry));
    WatchWaiting(conn, EPOLLIN);
    LogConnection(conn, "Accepting new CLIENT", Prefix() + FormatLogLine("Accepting new CLIENT (%d)", conn.nOrigin), 1);
    RemoveDeadConnections();
}

bool CLinkServer::MakeRoomFor(const std::string& strAddress, std::unique_ptr<CLinkConnection>& pGone,
                              std::string& strWhy)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    size_t nWaiting = 0, nSignedOn = 0;
    for (const structEntry& e : connections) ++(e.pConnection->bSignedOn ? nSignedOn : nWaiting);
    if (nSignedOn >= eMaxConnections) {
        strWhy = FormatLogLine("Too many connections: a new CLIENT from %s is refused (%d connections).",
                               strAddress.c_str(), int(eMaxConnections));
        return false;
    }
    if (nWaiting < m_nMaxWaiting) return true;
    pGone = TakeWaitingPlace();
    if (pGone) {
        // What it had waiting for the window goes with it.
        if (pMasterQueue) pMasterQueue->DiscardFrom(pGone->nOrigin);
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
    // 1. One already refused or gone, its answer out: the oldest.
    for (size_t i = 0; i < connections.size(); ++i) {
        const CLinkConnection& c = *connections[i].pConnection;
        if (!c.bSignedOn && !c.IsAlive()) return TakeOut(i);
    }
    // 2. The oldest that holds no whole message (silent, or with part of
    // one), of the address holding the most waiting connections: a crowd
    // makes room for a newcomer, its own address's or another's, and a lone
    // track beside it is the last to go.
    std::map<std::string, int> waiting;
    for (const structEntry& e : connections)
        if (!e.pConnection->bSignedOn) ++waiting[e.pConnection->strPeerAddress];
    for (;;) {
        size_t nBest = connections.size();
        int nBestCount = 0;
        for (size_t i = 0; i < connections.size(); ++i) {
            const CLinkConnection& c = *connections[i].pConnection;
            const int nCount = waiting[c.strPeerAddress];
            if (nCount > nBestCount && c.CanGiveWay()) {
                nBest = i;
                nBestCount = nCount;
            }
        }
        if (nBest == connections.size()) return nullptr;
        // What has come for it is read first: a whole sign-on among it keeps
        // its place (and one that has ended is gone).
        CLinkConnection& chosen = *connections[nBest].pConnection;
        if (chosen.pSignOnWait) ServeWaiting(chosen);
        if (!chosen.IsAlive() || chosen.CanGiveWay()) return TakeOut(nBest);
    }
}
