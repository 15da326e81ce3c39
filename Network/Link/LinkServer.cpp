#include "Network/Link/LinkServer.h"

#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

CLinkServer* CLinkServer::s_pInstance = nullptr;

namespace {

// How many connections may wait for their sign-on: at most half the
// descriptors the process may open, so the rest of the program keeps its own.
size_t MaxWaitingForDescriptors(size_t nMost)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return nMost;
    return std::max<size_t>(1, std::min<size_t>(nMost, static_cast<size_t>(limit.rlim_cur / 2)));
}

std::string ComputerName()
{
    char buffer[65] = {};
    if (::gethostname(buffer, 64) != 0) return std::string();
    buffer[64] = 0;
    return buffer;
}

}  // namespace

std::string CLinkServer::FormatLogLine(const char* pszFormat, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    return buffer;
}

bool CLinkServer::TimeHasPassed(std::uint32_t nNow, std::uint32_t nSince, std::uint32_t nLimit)
{
    return static_cast<std::int64_t>(static_cast<std::int32_t>(nNow - nSince)) > static_cast<std::int64_t>(nLimit);
}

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

std::unique_ptr<CLinkConnection> CLinkServer::TakeOut(size_t i)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::unique_ptr<CLinkConnection> pConn = std::move(connections[i].pConnection);
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    if (pConn->pSignOnWait) WatchWaiting(*pConn, 0);
    // A track left: the next grant check looks at the tracks again.
    if (pConn->bSignedOn) bChanged = true;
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
    NameThisThread("link closing");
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
