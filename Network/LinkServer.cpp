#include "Network/LinkServer.h"

#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/ChatLog.h"
#include "Network/LinkRules.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

CLinkServer* CLinkServer::s_pInstance = nullptr;

namespace {

// A log line's text, printf-style, cut to 1023 bytes (a peer's long name
// cannot make a line longer).
std::string FormatLogLine(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string FormatLogLine(const char* pszFormat, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    return buffer;
}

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

// How many connections may wait for their sign-on: at most half the
// descriptors the process may open, so the rest of the program keeps its own.
size_t MaxWaitingForDescriptors(size_t nMost)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return nMost;
    return std::max<size_t>(1, std::min<size_t>(nMost, static_cast<size_t>(limit.rlim_cur / 2)));
}

// The epoll key of the listening socket (origin ids start at 1).
constexpr std::uint64_t kListenKey = 0;

std::string ComputerName()
{
    char buffer[65] = {};
    if (::gethostname(buffer, 64) != 0) return std::string();
    buffer[64] = 0;
    return buffer;
}

// More than nLimit ms lie between nSince and nNow. A stamp the accept thread
// wrote after nNow was read lies in the future: no time has passed for it
// (read as unsigned it would look like 49 days).
bool TimeHasPassed(std::uint32_t nNow, std::uint32_t nSince, std::uint32_t nLimit)
{
    return static_cast<std::int64_t>(static_cast<std::int32_t>(nNow - nSince)) > static_cast<std::int64_t>(nLimit);
}

}  // namespace

CLinkServer* CLinkServer::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CLinkServer();
    return s_pInstance;
}

void CLinkServer::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CLinkServer::CLinkServer()
    : strServerName(ComputerName())
{
}

CLinkServer::~CLinkServer()
{
    if (bRunning.load() || m_acceptThread.joinable() || m_closingThread.joinable()) Stop();
}

std::uint32_t CLinkServer::Now() const
{
    if (m_fnNow) return m_fnNow();
    return CWatch::GetInstance()->GetTime();
}

std::string CLinkServer::Prefix() const
{
    return "SERVER(" + strServerName + ") - ";
}

void CLinkServer::Log(const std::string& strText, int nLevel)
{
    LinkLog().Add(strText, nLevel);
}

bool CLinkServer::Start(CQueue* pQueue, const std::string& strUser, const std::string& strPass, int nPort)
{
    // 1. Announce the start.
    Log(Prefix() + "Starting as user " + strUser, 1);
    // A server nobody needs a password for is open to anyone on the network.
    if (strPass.empty()) {
        Log(Prefix() + "The link server needs a password: not started.", 1);
        return false;
    }
    // A previous accept thread that has ended is collected first.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    StopClosingThread();
    // 2. Keep the queue, the user and the password.
    pMasterQueue = pQueue;
    strUserName = strUser;
    strPassword = strPass;
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        m_bStopRequested = false;
    }
    if (!m_bMaxWaitingSet) m_nMaxWaiting = MaxWaitingForDescriptors(eMaxWaitingForSignOn);
    // 3. The accept thread does the rest.
    {
        std::lock_guard<std::mutex> lock(m_closingLock);
        m_bClosingStop = false;
    }
    m_closingThread = std::thread(&CLinkServer::ClosingThread, this);
    m_acceptThread = std::thread(&CLinkServer::AcceptThread, this, nPort);
    return true;
}

void CLinkServer::AcceptThread(CLinkServer* pServer, int nPort)
{
    CLinkServer& s = *pServer;
    // 1./2. Open, bind and listen.
    // A backlog as long as the system allows: a crowd of connects waits its
    // turn with a track's, rather than a track's connect being dropped.
    const int fdListen = ListenTcp4(s.m_strBindAddress, nPort, SOMAXCONN);
    if (fdListen < 0) {
        const std::string strReason = std::error_code(errno, std::generic_category()).message();
        s.Log(s.Prefix() + FormatLogLine("Cannot listen for connections on port %d: %s.", nPort, strReason.c_str()), 1);
        return;
    }
    // One wait for the listening socket and every connection that awaits its
    // sign-on; the listening socket never blocks the thread.
    const int fdEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    ::fcntl(fdListen, F_SETFL, ::fcntl(fdListen, F_GETFL) | O_NONBLOCK);
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = kListenKey;
    if (fdEpoll < 0 || ::epoll_ctl(fdEpoll, EPOLL_CTL_ADD, fdListen, &listen) != 0) {
        const std::string strReason = std::error_code(errno, std::generic_category()).message();
        s.Log(s.Prefix() + FormatLogLine("Cannot wait for connections on port %d: %s.", nPort, strReason.c_str()), 1);
        if (fdEpoll >= 0) ::close(fdEpoll);
        CloseSocket(fdListen);
        return;
    }
    {
        // A stop that came before the listen ends the thread here.
        std::lock_guard<std::recursive_mutex> lock(s.csConnections);
        if (s.m_bStopRequested) {
            ::close(fdEpoll);
            CloseSocket(fdListen);
            return;
        }
        s.nListenSocket.store(fdListen);
        s.m_nListenPort.store(LocalPort(fdListen));
        s.m_fdEpoll = fdEpoll;
    }
    // 3. Ready.
    s.bRunning.store(true);
    s.Log(s.Prefix() + FormatLogLine("(%d - %s) - Ready for connections.", 0, s.strUserName.c_str()), 1);
    s.Log("", 1);

    // 4. Accept, and read the sign-ons, until a stop is requested.
    std::vector<epoll_event> events(256);
    for (bool bGoOn = true; bGoOn;) {
        const int nEvents = ::epoll_wait(fdEpoll, events.data(), static_cast<int>(events.size()), -1);
        if (nEvents < 0 && errno != EINTR) break;
        bool bListen = false, bEnded = false;
        for (int i = 0; i < nEvents; ++i) {
            if (events[i].data.u64 == kListenKey) bListen = true;
            else if (s.ServeWaiting(static_cast<std::int32_t>(events[i].data.u64))) bEnded = true;
        }
        if (bEnded) s.RemoveDeadConnections();
        if (bListen) bGoOn = s.AcceptWaiting(fdListen);
    }

    // 5. Close every connection.
    s.Log(s.Prefix() + FormatLogLine("(%d - %s) Is shutting down all connections.", 0, s.strUserName.c_str()), 1);
    {
        std::lock_guard<std::recursive_mutex> lock(s.csConnections);
        while (!s.connections.empty()) {
            std::unique_ptr<CLinkConnection> pConn = std::move(s.connections.front().pConnection);
            s.connections.erase(s.connections.begin());
            s.Log(s.Prefix() + FormatLogLine("Connection (%d - %s) is being closed.", pConn->nOrigin,
                                             pConn->strClientName.c_str()),
                  1);
        }
        s.nListenSocket.store(-1);
        s.m_nListenPort.store(0);
        s.m_fdEpoll = -1;
    }
    ::close(fdEpoll);
    CloseSocket(fdListen);
    // 6. No longer running.
    s.bRunning.store(false);
}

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

void CLinkServer::WatchWaiting(const CLinkConnection& conn, std::uint32_t nEvents)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    if (m_fdEpoll < 0) return;
    if (nEvents == 0) {
        ::epoll_ctl(m_fdEpoll, EPOLL_CTL_DEL, conn.nSocket, nullptr);
        return;
    }
    epoll_event event{};
    event.events = nEvents;
    event.data.u64 = static_cast<std::uint64_t>(conn.nOrigin);
    if (::epoll_ctl(m_fdEpoll, EPOLL_CTL_MOD, conn.nSocket, &event) != 0)
        ::epoll_ctl(m_fdEpoll, EPOLL_CTL_ADD, conn.nSocket, &event);
}

bool CLinkServer::ServeWaiting(std::int32_t nOrigin)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    CLinkConnection* pConn = FindConnection(nOrigin);
    // One taken out of the list meanwhile is no longer read.
    if (!pConn || !pConn->pSignOnWait) return false;
    CSignOnWait& wait = *pConn->pSignOnWait;
    CSignOnWait::EState eState = wait.GetState();
    if (eState == CSignOnWait::EState::eAnswering) eState = wait.WriteAnswer();
    else if (eState == CSignOnWait::EState::eReading && pMasterQueue)
        eState = wait.Read(*pMasterQueue, kLinkQueueShare);
    // A sign-on read waits for its answer unread; an ended socket is not watched.
    if (eState != CSignOnWait::EState::eReading && eState != CSignOnWait::EState::eAnswering) WatchWaiting(*pConn, 0);
    return eState == CSignOnWait::EState::eEnded && pConn->nRemoveAt == 0;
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
    LogConnection(conn, "Accepting new CLIENT", Prefix() + FormatLogLine("Accepting new CLIENT (%d)", conn.nOrigin),
                  1);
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
                      Prefix() + FormatLogLine("Connection (%d) from %s gives way to a new CLIENT: it has not signed on.",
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
    // 2. The oldest that has sent nothing, of the address holding the most
    // waiting connections: a crowd makes room for a newcomer, its own
    // address's or another's, and a lone track beside it is the last to go.
    std::map<std::string, int> waiting;
    for (const structEntry& e : connections)
        if (!e.pConnection->bSignedOn) ++waiting[e.pConnection->strPeerAddress];
    size_t nBest = connections.size();
    int nBestCount = 0;
    for (size_t i = 0; i < connections.size(); ++i) {
        const CLinkConnection& c = *connections[i].pConnection;
        const int nCount = waiting[c.strPeerAddress];
        if (nCount > nBestCount && c.IsSilentStranger()) {
            nBest = i;
            nBestCount = nCount;
        }
    }
    if (nBest < connections.size()) return TakeOut(nBest);
    return nullptr;
}

std::unique_ptr<CLinkConnection> CLinkServer::TakeOut(size_t i)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::unique_ptr<CLinkConnection> pConn = std::move(connections[i].pConnection);
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    if (pConn->pSignOnWait) WatchWaiting(*pConn, 0);
    // The list changed: the next grant check looks at it again.
    bChanged = true;
    return pConn;
}

void CLinkServer::Retire(std::unique_ptr<CLinkConnection> pConn)
{
    {
        std::lock_guard<std::mutex> lock(m_closingLock);
        if (!m_bClosingStop && m_closingThread.joinable()) {
            m_toClose.push_back(std::move(pConn));
            m_closingEvent.notify_one();
            return;
        }
    }
    // No closing thread (a server that never started): closed here.
    pConn.reset();
}

void CLinkServer::ClosingThread(CLinkServer* pServer)
{
    CLinkServer& s = *pServer;
    std::unique_lock<std::mutex> lock(s.m_closingLock);
    for (;;) {
        s.m_closingEvent.wait(lock, [&] { return s.m_bClosingStop || !s.m_toClose.empty(); });
        std::vector<std::unique_ptr<CLinkConnection>> batch;
        batch.swap(s.m_toClose);
        lock.unlock();
        // Shut all down first, so their threads end together.
        for (const auto& pConn : batch) ShutdownSocket(pConn->nSocket);
        batch.clear();
        lock.lock();
        if (s.m_bClosingStop && s.m_toClose.empty()) return;
    }
}

void CLinkServer::StopClosingThread()
{
    {
        std::lock_guard<std::mutex> lock(m_closingLock);
        m_bClosingStop = true;
    }
    m_closingEvent.notify_one();
    if (m_closingThread.joinable()) m_closingThread.join();
    std::lock_guard<std::mutex> lock(m_closingLock);
    m_toClose.clear();
}

void CLinkServer::Stop()
{
    // 1. Stop the accept loop: the flag for a thread that has not listened
    // yet, the shut-down for one waiting in accept.
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        m_bStopRequested = true;
        const int fd = nListenSocket.load();
        if (fd >= 0) ShutdownSocket(fd);
    }
    // 2. and 3.
    Log(Prefix() + "Server closing.", 1);
    if (m_acceptThread.joinable()) m_acceptThread.join();
    // 4.
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        connections.clear();
    }
    StopClosingThread();
    ForgetTracksOfRemovedConnections();
    Log(Prefix() + "Server stopped.", 1);
}

size_t CLinkServer::GetConnectionCount()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    return connections.size();
}

std::string CLinkServer::CommandName(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    return LinkMessageName(pMessage, nLength);
}

std::string CLinkServer::GetClientName(std::int32_t nOrigin)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    const CLinkConnection* pConn = FindConnection(nOrigin);
    return pConn && pConn->bSignedOn ? pConn->strClientName : std::string();
}

CLinkConnection* CLinkServer::FindConnection(std::int32_t nOrigin)
{
    for (structEntry& e : connections)
        if (e.pConnection->nOrigin == nOrigin) return e.pConnection.get();
    return nullptr;
}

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
    std::lock_guard<std::recursive_mutex> lock(csConnections);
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
            case eCMD_SIGNON:
                CheckSignOn(message.data(), nBytes, pConn);
                break;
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
            case eCMD_PING:
                AnswerPing(pConn, nBytes > 12 && pBytes[12] == 1);
                break;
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
            default:
                break;
            }
        }
    }
    if (eRelay == ELinkRelay::eRelayed && !bClientStartOrReset) {
        for (structEntry& e : connections) {
            CLinkConnection* pConn = e.pConnection.get();
            if (RelayReachesConnection(header.nOrigin, pConn->nOrigin) && pConn->pSendQueue && pConn->IsAlive())
                pConn->pSendQueue->Push(pBytes, nBytes);
        }
    }
    // 7. The grant check.
    GrantCheck(header.nOrigin);
}

void CLinkServer::GrantCheck(std::int32_t nOrigin)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    if (!bChanged) return;
    bChanged = false;
    bool bReady = CLinkRole::GetInstance()->IsSyncedStart() ? bServerReady : true;
    for (structEntry& e : connections)
        if (!e.pConnection->bSyncReady) bReady = false;
    if (!bReady) return;
    CSyncState::GetInstance()->Grant();
    Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Granted to server.", nOrigin, strUserName.c_str()), 2);
    bServerReady = false;
    const std::vector<std::uint8_t> granted = EncodeBareCommand(eCMD_SYNC_GRANTED);
    for (structEntry& e : connections) {
        CLinkConnection* pConn = e.pConnection.get();
        if (pConn->pSendQueue) pConn->pSendQueue->Push(granted.data(), static_cast<std::uint32_t>(granted.size()));
        pConn->bSyncReady = false;
        Log(Prefix() + FormatLogLine("ServerSync(%d - %s): Sending *Granted* to everybody", pConn->nOrigin,
                              pConn->strClientName.c_str()),
            2);
    }
    Log("", 2);
}

void CLinkServer::CheckSignOn(std::uint8_t* pMessage, std::uint32_t nLength, CLinkConnection* pConn)
{
    structSignOn signOn;
    if (!DecodeSignOn(pMessage, nLength, signOn)) return;
    // The answer never carries the password: its bytes become 0, the layout stays.
    for (std::uint32_t i = structLinkMessage::eHeaderSize; i < nLength && pMessage[i] != 0; ++i) pMessage[i] = 0;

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
    }
    WriteInt32LE(pMessage + 8, eAnswer);
    WriteInt32LE(pMessage + 4, 0);
    if (eAnswer != eCMD_SIGNON_OK) {
        // 4. Refused: the answer goes out as the connection's last message and
        // it closes (the accept thread writes it for one that awaited its
        // sign-on); the list lets it go after a while.
        pConn->Refuse(pMessage, nLength);
        if (pConn->pSignOnWait) WatchWaiting(*pConn, EPOLLOUT);
        pConn->strClientName = signOn.strClientName;
        pConn->nRemoveAt = static_cast<std::int32_t>(Now() + m_limits.nRefusedRemoveMs);
        if (pConn->nRemoveAt == 0) pConn->nRemoveAt = 1;
        return;
    }
    // 3. Accepted.
    RemovePreviousConnections(signOn.strClientName, pConn);
    if (!pConn->bSignedOn) {
        // No more tracks than the list holds: one beyond it is closed.
        size_t nSignedOn = 0;
        for (const structEntry& e : connections) nSignedOn += e.pConnection->bSignedOn ? 1 : 0;
        if (nSignedOn >= eMaxConnections) {
            LogConnection(*pConn, "refused",
                          Prefix() + FormatLogLine("Too many connections: the CLIENT (%d - %s) is refused (%d "
                                                   "connections).",
                                                   pConn->nOrigin, signOn.strClientName.c_str(), int(eMaxConnections)),
                          1);
            for (size_t i = 0; i < connections.size(); ++i)
                if (connections[i].pConnection.get() == pConn) {
                    Retire(TakeOut(i));
                    break;
                }
            return;
        }
    }
    pConn->strPassword = signOn.strPassword;
    pConn->strClientName = signOn.strClientName;
    pConn->SetSignedOn();
    // A track that signs on again and again is summed by its name.
    if (LogConnection(
            *pConn, "Client signed on",
            Prefix() + FormatLogLine("Client signed on: (%d - %s)", pConn->nOrigin, pConn->strClientName.c_str()), 1))
        Log("", 1);
    pConn->pSendQueue->Push(pMessage, nLength);
}

bool CLinkServer::LogConnection(const CLinkConnection& conn, const std::string& strKind, const std::string& strText,
                                int nLevel)
{
    if (conn.strPeerAddress.empty()) {
        Log(strText, nLevel);
        return true;
    }
    return LinkLog().AddFromAddress(conn.bSignedOn ? LinkLogKeyOfTrack(conn.strClientName) : conn.strPeerAddress,
                                    strKind, strText, nLevel);
}

std::vector<std::unique_ptr<CLinkConnection>> CLinkServer::RemoveConnectionsWhere(
    const std::function<bool(const structEntry&)>& fnRemove, const char* pszWhich)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::vector<std::unique_ptr<CLinkConnection>> removed;
    for (size_t i = 0; i < connections.size();) {
        if (!fnRemove(connections[i])) {
            ++i;
            continue;
        }
        std::unique_ptr<CLinkConnection> pConn = TakeOut(i);
        LogConnection(*pConn, std::string(pszWhich) + " connection is being removed.",
                      Prefix() + FormatLogLine("%s connection is being removed. (%d - %s)", pszWhich, pConn->nOrigin,
                                               pConn->strClientName.c_str()),
                      1);
        removed.push_back(std::move(pConn));
    }
    return removed;
}

void CLinkServer::RemoveDeadConnections()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    // A refused one has closed itself after its answer; it leaves the list
    // at its time (Housekeeping). The dead go at once.
    std::vector<std::unique_ptr<CLinkConnection>> removed = RemoveConnectionsWhere(
        [](const structEntry& e) { return !e.pConnection->IsAlive() && e.pConnection->nRemoveAt == 0; }, "Dead");
    // Their tracks are forgotten on the GUI thread, which owns the
    // multi-track list (the accept thread sweeps too). One that never
    // signed on has none.
    for (auto& pConn : removed) {
        if (pConn->bSignedOn) m_removedOrigins.push_back(pConn->nOrigin);
        Retire(std::move(pConn));
    }
}

void CLinkServer::ForgetTracksOfRemovedConnections()
{
    std::vector<std::int32_t> origins;
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        origins.swap(m_removedOrigins);
    }
    for (std::int32_t nOrigin : origins) CMultiTrackConfiguration::GetInstance()->RemoveByOrigin(nOrigin);
}

void CLinkServer::RemovePreviousConnections(const std::string& strClientName, const CLinkConnection* pKeep)
{
    std::vector<std::unique_ptr<CLinkConnection>> removed = RemoveConnectionsWhere(
        [&](const structEntry& e) {
            return e.pConnection.get() != pKeep && e.pConnection->strClientName == strClientName;
        },
        "Previous");
    for (auto& pConn : removed) Retire(std::move(pConn));
}

void CLinkServer::Housekeeping()
{
    bool bDeadSeen = false;
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        // Read under the lock: no connection in the list is younger than now.
        const std::uint32_t nNow = Now();
        for (size_t i = 0; i < connections.size();) {
            CLinkConnection* pConn = connections[i].pConnection.get();
            // 1. A refused connection whose answer has had its time.
            if (pConn->nRemoveAt != 0 &&
                static_cast<std::int32_t>(nNow - static_cast<std::uint32_t>(pConn->nRemoveAt)) > 0) {
                if (LogConnection(*pConn, "Failed connection is being removed.",
                                  Prefix() + FormatLogLine("Failed connection is being removed. (%d - %s)",
                                                           pConn->nOrigin, pConn->strClientName.c_str()),
                                  1))
                    Log("", 1);
                Retire(TakeOut(i));
                continue;
            }
            // 2. Keep the live ones talking (one that awaits its sign-on is
            // sent nothing but its answer).
            if (pConn->pSignOnWait && pConn->IsAlive()) {
                ++i;
                continue;
            }
            if (pConn->IsAlive()) {
                const std::uint32_t nLast = static_cast<std::uint32_t>(pConn->nLastReceivedAt);
                if (TimeHasPassed(nNow, nLast, m_limits.nPingAfterMs) && !pConn->bPingPending) {
                    SendPing(pConn, true);
                } else if (TimeHasPassed(nNow, nLast, m_limits.nNotRespondingMs)) {
                    Log(Prefix() + FormatLogLine("Client (%d - %s) has stopped responding.", pConn->nOrigin,
                                          pConn->strClientName.c_str()),
                        1);
                    pConn->nLastReceivedAt = static_cast<std::int32_t>(nNow);
                    pConn->bPingPending = false;
                }
            } else {
                // 3.
                bDeadSeen = true;
            }
            ++i;
        }
    }
    if (bDeadSeen) RemoveDeadConnections();
    ForgetTracksOfRemovedConnections();
    // Whatever took a connection out of the list since the last check (this
    // walk, the accept thread, the deadline) is looked at now, not only at
    // the next message.
    GrantCheck(0);
}

void CLinkServer::CheckSignOnDeadline()
{
    std::vector<std::unique_ptr<CLinkConnection>> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(csConnections);
        const std::uint32_t nNow = Now();
        // A sign-on already read waits for its answer, however late it is.
        removed = RemoveConnectionsWhere(
            [&](const structEntry& e) {
                return !e.pConnection->bSignedOn && e.pConnection->nRemoveAt == 0 &&
                       !e.pConnection->HasSignOnWaiting() &&
                       TimeHasPassed(nNow, e.nAcceptedAt, m_limits.nSignOnDeadlineMs);
            },
            "Failed");
        for (const auto& pConn : removed)
            if (pMasterQueue) pMasterQueue->DiscardFrom(pConn->nOrigin);
    }
    for (auto& pConn : removed) Retire(std::move(pConn));
    // The start may wait for no one else now.
    GrantCheck(0);
}

void CLinkServer::SendPing(CLinkConnection* pConn, bool bSilent)
{
    pConn->bPingPending = true;
    pConn->nPingSentAt = static_cast<std::int32_t>(Now());
    const std::vector<std::uint8_t> ping = EncodeBareCommand(eCMD_PING, bSilent ? 1 : 0);
    pConn->pSendQueue->Push(ping.data(), static_cast<std::uint32_t>(ping.size()));
    Log(Prefix() + FormatLogLine("Sending PING to (%d - %s)", pConn->nOrigin, pConn->strClientName.c_str()),
        bSilent ? 0 : 1);
}

void CLinkServer::AnswerPing(CLinkConnection* pConn, bool bSilent)
{
    pConn->nPingSentAt = static_cast<std::int32_t>(Now());
    const std::vector<std::uint8_t> ack = EncodeBareCommand(eCMD_PING_ACKNOWLEDGE, bSilent ? 1 : 0);
    pConn->pSendQueue->Push(ack.data(), static_cast<std::uint32_t>(ack.size()));
    // A peer decides how often it pings: its answers' lines are summed up.
    LinkLog().AddRepeated(
        pConn->nOrigin, "Responding to PING",
        Prefix() + FormatLogLine("Responding to PING from (%d - %s)", pConn->nOrigin, pConn->strClientName.c_str()),
        bSilent ? 0 : 1);
}

void CLinkServer::PingAll(bool bSilent)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    for (structEntry& e : connections)
        if (e.pConnection->pSendQueue) SendPing(e.pConnection.get(), bSilent);
}

void CLinkServer::LogStatus()
{
    CMultiTrackConfiguration::GetInstance()->LogConfiguration();
    Log(Prefix() + FormatLogLine("Status - Sync=%d", bServerReady ? 1 : 0), 1);
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    for (structEntry& e : connections) {
        CLinkConnection* pConn = e.pConnection.get();
        if (pConn->pRecvQueue && pConn->pSendQueue)
            Log(FormatLogLine("   - Connected to (%d - %s) - Sync=%d", pConn->nOrigin, pConn->strClientName.c_str(),
                       pConn->bSyncReady ? 1 : 0),
                1);
    }
}
