// The link server's accept thread and the sign-on wait: one epoll wait for
// the listening socket and every connection that awaits its sign-on (no
// thread per connection), each sign-on read as its bytes come, judged and
// answered at once and its refusal written; the deadline by which a
// connection must have signed on, and the time a refused one stays.
#include "Network/Link/LinkServer.h"

#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace {

// The epoll key of the listening socket (origin ids start at 1).
constexpr std::uint64_t kListenKey = 0;

}  // namespace

void CLinkServer::AcceptThread(CLinkServer* pServer, int nPort)
{
    NameThisThread("link accept");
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
    // The sign-on deadlines are kept here too, as they pass: the window's
    // thread does no work for strangers.
    std::vector<epoll_event> events(256);
    s.m_listenPausedUntil.reset();
    bool bListenWatched = true;
    for (bool bGoOn = true; bGoOn;) {
        int nTimeoutMs = s.SweepDeadlines();
        bool bListen = false, bEnded = false;
        if (s.m_listenPausedUntil) {
            // Accepting waits (for descriptors): the backlog is not waited
            // for until the pause ends, then tried at once.
            if (bListenWatched) {
                epoll_event unwatched{};
                unwatched.data.u64 = kListenKey;
                ::epoll_ctl(fdEpoll, EPOLL_CTL_MOD, fdListen, &unwatched);
                bListenWatched = false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= *s.m_listenPausedUntil) {
                s.m_listenPausedUntil.reset();
                ::epoll_ctl(fdEpoll, EPOLL_CTL_MOD, fdListen, &listen);
                bListenWatched = true;
                bListen = true;
                nTimeoutMs = 0;
            } else {
                const int nPauseMs = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(*s.m_listenPausedUntil - now).count());
                nTimeoutMs = nTimeoutMs < 0 ? nPauseMs : std::min(nTimeoutMs, nPauseMs);
            }
        }
        const int nEvents = ::epoll_wait(fdEpoll, events.data(), static_cast<int>(events.size()), nTimeoutMs);
        if (nEvents < 0 && errno != EINTR) break;
        for (int i = 0; i < nEvents; ++i) {
            if (events[i].data.u64 == kListenKey) bListen = true;
            else if (s.ServeWaiting(static_cast<std::int32_t>(events[i].data.u64))) bEnded = true;
        }
        if (bEnded) {
            CAcceptTurn turn(s);
            s.RemoveDeadConnections();
        }
        if (bListen) bGoOn = s.AcceptWaiting(fdListen);
    }

    // 5. Close every connection.
    s.Log(s.Prefix() + FormatLogLine("(%d - %s) Is shutting down all connections.", 0, s.strUserName.c_str()), 1);
    {
        std::lock_guard<std::recursive_mutex> lock(s.csConnections);
        for (std::unique_ptr<CLinkConnection>& pConn : s.TakeAllOut()) {
            s.Log(s.Prefix() + FormatLogLine("Connection (%d - %s) is being closed.", pConn->nOrigin,
                                             pConn->strClientName.c_str()),
                  1);
            pConn.reset();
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
    CAcceptTurn turn(*this);
    CLinkConnection* pConn = FindConnection(nOrigin);
    // One taken out of the list meanwhile is no longer read.
    if (!pConn || !pConn->pSignOnWait) return false;
    return ServeWaiting(*pConn);
}

bool CLinkServer::ServeWaiting(CLinkConnection& conn)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    CSignOnWait::EState eState = conn.pSignOnWait->GetState();
    if (eState == CSignOnWait::EState::eAnswering) eState = conn.pSignOnWait->WriteAnswer();
    else if (eState == CSignOnWait::EState::eReading) eState = conn.pSignOnWait->Read();
    if (eState == CSignOnWait::EState::eSignOnRead) {
        // Judged and answered now, whatever the window's thread is doing.
        std::vector<std::uint8_t> signOn = conn.pSignOnWait->TakeSignOn();
        JudgeSignOn(signOn, conn);
        // Accepted: a track now, read by its own threads.
        if (!conn.pSignOnWait) return false;
        eState = conn.pSignOnWait->GetState();
        if (eState == CSignOnWait::EState::eAnswering) eState = conn.pSignOnWait->WriteAnswer();
    }
    // An ended socket is not watched; a refusal still to be written is.
    if (eState == CSignOnWait::EState::eAnswering) WatchWaiting(conn, EPOLLOUT);
    else if (eState != CSignOnWait::EState::eReading) WatchWaiting(conn, 0);
    const bool bEnded = eState == CSignOnWait::EState::eEnded && conn.nRemoveAt == 0;
    // Swept with the dead.
    if (bEnded) m_endedWaiting.insert(conn.nOrigin);
    return bEnded;
}

namespace {
// A connection that has signed on, or was refused, has no sign-on deadline.
bool HasSignOnDeadline(const CLinkConnection& conn) { return !conn.bSignedOn && conn.nRemoveAt == 0; }
}  // namespace

bool CLinkServer::RemoveExpired(size_t nMost, std::vector<std::unique_ptr<CLinkConnection>>& removed)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    const std::uint32_t nNow = Now();
    // The deadlines are in the order of acceptance: past the first one still
    // within its time, all are. Only connections with a deadline are judged
    // by their time (a track connected weeks ago has none).
    std::vector<std::int32_t> origins;
    bool bMore = false;
    while (!m_signOnDue.empty()) {
        const auto [nAcceptedAt, nOrigin] = m_signOnDue.front();
        const auto it = m_byOrigin.find(nOrigin);
        if (it == m_byOrigin.end() || !HasSignOnDeadline(*it->second->pConnection)) {
            m_signOnDue.pop_front();
            continue;
        }
        if (!TimeHasPassed(nNow, nAcceptedAt, m_limits.nSignOnDeadlineMs)) break;
        if (origins.size() == nMost) {
            bMore = true;
            break;
        }
        origins.push_back(nOrigin);
        m_signOnDue.pop_front();
    }
    for (auto& pConn : RemoveConnections(
             origins, [](const structEntry& e) { return HasSignOnDeadline(*e.pConnection); }, "Failed"))
        removed.push_back(std::move(pConn));
    return bMore;
}

bool CLinkServer::RemoveDueRefusals(size_t nMost, std::vector<std::unique_ptr<CLinkConnection>>& removed)
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    const std::uint32_t nNow = Now();
    std::vector<std::int32_t> origins;
    bool bMore = false;
    while (!m_refusedDue.empty() && static_cast<std::int32_t>(nNow - m_refusedDue.front().first) > 0) {
        if (origins.size() == nMost) {
            bMore = true;
            break;
        }
        // Those still in the list.
        if (m_refused.count(m_refusedDue.front().second)) origins.push_back(m_refusedDue.front().second);
        m_refusedDue.pop_front();
    }
    for (auto& pConn : RemoveConnections(
             origins,
             [&](const structEntry& e) {
                 return static_cast<std::int32_t>(nNow - static_cast<std::uint32_t>(e.pConnection->nRemoveAt)) > 0;
             },
             "Failed", true))
        removed.push_back(std::move(pConn));
    return bMore;
}

int CLinkServer::NextDeadlineMs()
{
    std::lock_guard<std::recursive_mutex> lock(csConnections);
    const std::uint32_t nNow = Now();
    // The ms until nDue (a moment past gives 0), and one more.
    auto until = [nNow](std::uint32_t nDue) {
        return static_cast<int>(std::max<std::int64_t>(0, static_cast<std::int32_t>(nDue - nNow)) + 1);
    };
    int nMs = -1;
    while (!m_signOnDue.empty()) {
        const auto it = m_byOrigin.find(m_signOnDue.front().second);
        if (it != m_byOrigin.end() && HasSignOnDeadline(*it->second->pConnection)) {
            nMs = until(m_signOnDue.front().first + m_limits.nSignOnDeadlineMs);
            break;
        }
        m_signOnDue.pop_front();
    }
    while (!m_refusedDue.empty() && !m_refused.count(m_refusedDue.front().second)) m_refusedDue.pop_front();
    if (!m_refusedDue.empty()) {
        const int nRefusedMs = until(m_refusedDue.front().first);
        nMs = nMs < 0 ? nRefusedMs : std::min(nMs, nRefusedMs);
    }
    return nMs;
}

int CLinkServer::SweepDeadlines()
{
    for (;;) {
        std::vector<std::unique_ptr<CLinkConnection>> removed;
        bool bMore = false;
        int nNextMs = -1;
        {
            CAcceptTurn turn(*this);
            bMore = RemoveExpired(64, removed);
            bMore = RemoveDueRefusals(64, removed) || bMore;
            if (!bMore) nNextMs = NextDeadlineMs();
        }
        Retire(std::move(removed));
        if (!bMore) return nNextMs;
    }
}

void CLinkServer::CheckSignOnDeadline()
{
    {
        CWindowTurn turn(*this);
        std::vector<std::unique_ptr<CLinkConnection>> removed;
        while (RemoveExpired(64, removed)) {
        }
        while (RemoveDueRefusals(64, removed)) {
        }
        Retire(std::move(removed));
    }
    // The start may wait for no one else now.
    GrantCheck(0);
}
