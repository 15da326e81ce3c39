#include "Network/Link/LinkServer.h"

#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

CLinkServer* CLinkServer::s_pInstance = nullptr;

namespace {

// How many connections may wait for their sign-on: at most half the
// descriptors the process may open (raised to its hard limit first) beyond
// the program's reserve, which keeps its files, the lap timer and the
// signed-on tracks; the phones' two sides take a quarter each.
size_t MaxWaitingForDescriptors(size_t nMost)
{
    RaiseDescriptorLimit();
    return CrowdPlaces(2, nMost);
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

std::unique_ptr<CLinkConnection> CLinkServer::TakeOut(EntryList::iterator it)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::unique_ptr<CLinkConnection> pConn = std::move(it->pConnection);
    m_byOrigin.erase(pConn->nOrigin);
    m_refused.erase(pConn->nOrigin);
    m_endedWaiting.erase(pConn->nOrigin);
    if (pConn->bSignedOn) {
        m_tracks.erase(std::find(m_tracks.begin(), m_tracks.end(), pConn.get()));
        // A track left: the next grant check looks at the tracks again.
        bChanged = true;
    } else {
        auto itAddress = m_waitingOf.find(pConn->strPeerAddress);
        itAddress->second.erase(it->itOfAddress);
        if (itAddress->second.empty()) m_waitingOf.erase(itAddress);
    }
    connections.erase(it);
    if (pConn->pSignOnWait) WatchWaiting(*pConn, 0);
    return pConn;
}

void CLinkServer::BecomesTrack(CLinkConnection& conn)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    if (conn.bSignedOn) return;
    const auto it = m_byOrigin.find(conn.nOrigin);
    if (it == m_byOrigin.end()) return;
    auto itAddress = m_waitingOf.find(conn.strPeerAddress);
    itAddress->second.erase(it->second->itOfAddress);
    if (itAddress->second.empty()) m_waitingOf.erase(itAddress);
    m_endedWaiting.erase(conn.nOrigin);
    m_tracks.push_back(&conn);
}

std::vector<std::unique_ptr<CLinkConnection>> CLinkServer::TakeAllOut()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::vector<std::unique_ptr<CLinkConnection>> all;
    all.reserve(connections.size());
    for (structEntry& e : connections) all.push_back(std::move(e.pConnection));
    connections.clear();
    m_byOrigin.clear();
    m_tracks.clear();
    m_waitingOf.clear();
    m_refused.clear();
    m_refusedDue.clear();
    m_signOnDue.clear();
    m_endedWaiting.clear();
    return all;
}

CLinkServer::CWindowTurn::CWindowTurn(CLinkServer& server) : m_server(server)
{
    m_server.m_nWindowWaiting.fetch_add(1);
    m_server.csConnections.lock();
    m_server.m_nWindowWaiting.fetch_sub(1);
}

CLinkServer::CWindowTurn::~CWindowTurn() { m_server.csConnections.unlock(); }

CLinkServer::CAcceptTurn::CAcceptTurn(CLinkServer& server) : m_server(server)
{
    while (m_server.m_nWindowWaiting.load() > 0) std::this_thread::yield();
    m_server.csConnections.lock();
}

CLinkServer::CAcceptTurn::~CAcceptTurn() { m_server.csConnections.unlock(); }

void CLinkServer::Retire(std::vector<std::unique_ptr<CLinkConnection>> retired)
{
    if (retired.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_closingLock);
        if (!m_bClosingStop && m_closingThread.joinable()) {
            m_nClosing += retired.size();
            for (auto& pConn : retired) m_toClose.push_back(std::move(pConn));
            m_closingEvent.notify_one();
            return;
        }
    }
    // No closing thread (a server that never started): closed here.
    retired.clear();
}

void CLinkServer::Retire(std::unique_ptr<CLinkConnection> pConn)
{
    {
        std::lock_guard<std::mutex> lock(m_closingLock);
        if (!m_bClosingStop && m_closingThread.joinable()) {
            ++m_nClosing;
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
        const size_t nClosed = batch.size();
        batch.clear();
        s.m_nClosing -= nClosed;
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
    m_nClosing = 0;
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
        TakeAllOut();
    }
    StopClosingThread();
    ForgetTracksOfRemovedConnections();
    Log(Prefix() + "Server stopped.", 1);
}

size_t CLinkServer::GetConnectionCount()
{
    CWindowTurn turn(*this);
    return connections.size();
}

std::string CLinkServer::CommandName(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    return LinkMessageName(pMessage, nLength);
}

std::string CLinkServer::GetClientName(std::int32_t nOrigin)
{
    CWindowTurn turn(*this);
    const CLinkConnection* pConn = FindConnection(nOrigin);
    return pConn && pConn->bSignedOn ? pConn->strClientName : std::string();
}

CLinkConnection* CLinkServer::FindConnection(std::int32_t nOrigin)
{
    const auto it = m_byOrigin.find(nOrigin);
    return it == m_byOrigin.end() ? nullptr : it->second->pConnection.get();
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
    const std::function<bool(const structEntry&)>& fnRemove, const char* pszWhich, bool bEmptyLine)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::vector<std::int32_t> origins;
    for (const structEntry& e : connections)
        if (fnRemove(e)) origins.push_back(e.pConnection->nOrigin);
    return RemoveConnections(origins, fnRemove, pszWhich, bEmptyLine);
}

std::vector<std::unique_ptr<CLinkConnection>> CLinkServer::RemoveConnections(
    const std::vector<std::int32_t>& origins, const std::function<bool(const structEntry&)>& fnRemove,
    const char* pszWhich, bool bEmptyLine)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    std::vector<std::unique_ptr<CLinkConnection>> removed;
    for (std::int32_t nOrigin : origins) {
        const auto it = m_byOrigin.find(nOrigin);
        if (it == m_byOrigin.end() || !fnRemove(*it->second)) continue;
        std::unique_ptr<CLinkConnection> pConn = TakeOut(it->second);
        if (LogConnection(*pConn, std::string(pszWhich) + " connection is being removed.",
                          Prefix() + FormatLogLine("%s connection is being removed. (%d - %s)", pszWhich,
                                                   pConn->nOrigin, pConn->strClientName.c_str()),
                          1) &&
            bEmptyLine)
            Log("", 1);
        removed.push_back(std::move(pConn));
    }
    return removed;
}

void CLinkServer::RemoveDeadConnections()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    // A refused one has closed itself after its answer; it leaves the list
    // at its time (Housekeeping). The dead go at once: tracks whose threads
    // ended, and waiting ones the accept thread found ended.
    std::vector<std::int32_t> origins(m_endedWaiting.begin(), m_endedWaiting.end());
    for (const CLinkConnection* pTrack : m_tracks)
        if (!pTrack->IsAlive()) origins.push_back(pTrack->nOrigin);
    if (origins.empty()) return;
    std::vector<std::unique_ptr<CLinkConnection>> removed = RemoveConnections(
        origins, [](const structEntry& e) { return !e.pConnection->IsAlive() && e.pConnection->nRemoveAt == 0; },
        "Dead");
    // Their tracks are forgotten on the GUI thread, which owns the
    // multi-track list (the accept thread sweeps too). One that never
    // signed on has none.
    for (auto& pConn : removed)
        if (pConn->bSignedOn) m_removedOrigins.push_back(pConn->nOrigin);
    Retire(std::move(removed));
}

void CLinkServer::ForgetTracksOfRemovedConnections()
{
    std::vector<std::int32_t> origins;
    {
        CWindowTurn turn(*this);
        origins.swap(m_removedOrigins);
    }
    // A track that told no configuration changes none (and its going
    // writes no line: a track that signs on again and again writes no more).
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    for (std::int32_t nOrigin : origins) {
        const auto& records = pTracks->GetRecords();
        if (std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.nOrigin == nOrigin; }))
            pTracks->RemoveByOrigin(nOrigin);
    }
}

void CLinkServer::RemovePreviousConnections(const std::string& strClientName, const CLinkConnection* pKeep)
{
    std::vector<std::unique_ptr<CLinkConnection>> removed = RemoveConnectionsWhere(
        [&](const structEntry& e) {
            return e.pConnection.get() != pKeep && e.pConnection->strClientName == strClientName;
        },
        "Previous");
    Retire(std::move(removed));
}

void CLinkServer::Housekeeping()
{
    bool bDeadSeen = false;
    {
        // The list in the window's turn for this block only: what follows
        // takes the lock itself as it needs it.
        CWindowTurn turn(*this);
        // Read under the lock: no connection in the list is younger than now.
        const std::uint32_t nNow = Now();
        // 1. (The refused connections whose answer has had its time are let
        // go by the accept thread, as it wakes for them: a flood's refusals
        // cost the window nothing.)
        // 2. Keep the tracks talking (one that awaits its sign-on is sent
        // nothing but its answer).
        for (CLinkConnection* pConn : m_tracks) {
            if (pConn->nRemoveAt != 0) continue;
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
        }
        if (!m_endedWaiting.empty()) bDeadSeen = true;
    }
    if (bDeadSeen) {
        CWindowTurn turn(*this);
        RemoveDeadConnections();
    }
    ForgetTracksOfRemovedConnections();
    // Whatever took a track out of the list since the last check (this walk,
    // the accept thread) is looked at now, not only at the next message.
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
    CWindowTurn turn(*this);
    for (CLinkConnection* pTrack : m_tracks)
        if (pTrack->pSendQueue) SendPing(pTrack, bSilent);
}

void CLinkServer::LogStatus()
{
    CMultiTrackConfiguration::GetInstance()->LogConfiguration();
    Log(Prefix() + FormatLogLine("Status - Sync=%d", bServerReady ? 1 : 0), 1);
    CWindowTurn turn(*this);
    for (structEntry& e : connections) {
        CLinkConnection* pConn = e.pConnection.get();
        if (pConn->pRecvQueue && pConn->pSendQueue)
            Log(FormatLogLine("   - Connected to (%d - %s) - Sync=%d", pConn->nOrigin, pConn->strClientName.c_str(),
                       pConn->bSyncReady ? 1 : 0),
                1);
    }
}
