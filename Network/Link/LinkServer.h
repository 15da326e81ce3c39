// The server side of the instance link: accepts the linked copies, checks
// their sign-on, relays scoreboard rows, chat and text commands between
// them, grants synchronised starts and keeps the connections alive with
// pings. A track's messages and the housekeeping run on the GUI thread (the
// scoreboard tick); the accept thread adds connections (making room for
// them, or closing a new one it has no place for), waits for the sign-ons
// of all of them at once (a connection has no thread of its own until it
// has signed on: LinkConnection.h), judges and answers each sign-on as it
// comes, writes the refusals, lets go those past their sign-on deadline and
// the refused ones once their answer has had its time, sweeps dead ones and,
// when it ends, closes them all: a sign-on never waits for the window's
// tick, which a dialog may hold, and the GUI thread does no work for a
// connection that has not signed on; when it waits for the list the accept
// thread lets it go first. The list is kept in the order of acceptance, with
// indexes beside it (by origin, the tracks, the waiting ones of each
// address, the sign-on deadlines and the refusals in the order they fall
// due). Connections taken out of the list end on the server's closing
// thread; every signed-on track that leaves the list counts for the grant
// check, which runs on the GUI thread at the next message or tick (a
// connection that has not signed on holds no start). The multi-track list
// belongs to the GUI thread: the tracks of a connection the accept thread
// swept are forgotten at the next message or housekeeping.
//
// Times are the program's 32-bit millisecond stamps, compared as the
// difference of two stamps: only stamps at most a few seconds apart are
// compared for a deadline (the deadlines themselves, kept apart from the
// tracks, however long a track has been connected), so a deadline holds
// however long the program has run.
//
// LinkServer.cpp holds the start and stop, the list, the closing thread and
// the housekeeping; the accept thread, the sign-on wait and the deadlines
// are in LinkServerSignOnWait.cpp, the place-taking in LinkServerPlaces.cpp,
// the messages and the sign-on's judging in LinkServerMessages.cpp, the grant
// check in LinkServerGrantCheck.cpp.
#pragma once
#include "Network/Link/LinkConnection.h"
#include "Network/Link/LinkTimeLimits.h"
#include "Platform/Sockets/AcceptShortage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CQueue;

class CLinkServer
{
public:
    // At most eMaxConnections signed-on tracks; beside them, connections
    // waiting for their sign-on up to GetMaxWaiting(). A new connection when
    // the waiting ones are full takes the place of one of them: one gone or
    // already refused first (the oldest), else the oldest that holds no whole
    // message (silent, or with part of one) of the address holding the most
    // waiting connections (the new one's own address included: a stranger
    // beside a track cannot lock it out); what has arrived for it is read
    // first, and a whole sign-on among it is judged there and then. A
    // signed-on track never gives way. With no such place the new one is
    // closed at once. A sign-on beyond eMaxConnections tracks (but for a track signing
    // on again) is refused with the answer of a wrong password, the refusal
    // the copies understand, and the log says why. What the waiting
    // connections keep of their sign-ons together is at most
    // eMostKeptSignOnBytes.
    enum {
        eMaxConnections = 32,
        eMaxWaitingForSignOn = 16384,
        eMostKeptSignOnBytes = 4 * 1024 * 1024,
    };

    static CLinkServer* GetInstance();
    static void DestroyInstance();
    // The one object when it exists, else nullptr (never creates it).
    static CLinkServer* PeekInstance() { return s_pInstance; }

    CLinkServer();
    // Stops a running server first.
    ~CLinkServer();
    CLinkServer(const CLinkServer&) = delete;
    CLinkServer& operator=(const CLinkServer&) = delete;

    // Starts the accept thread on nPort (every local IPv4 address). False,
    // with a level-1 line and nothing listening, when strPassword is empty;
    // true otherwise (the outcome of the listen is only logged).
    bool Start(CQueue* pMasterQueue, const std::string& strUserName, const std::string& strPassword, int nPort);
    // Closes the listening socket and every connection; waits for the accept
    // thread however far it got.
    void Stop();

    // One message of the link message queue (the caller keeps it).
    void HandleMessage(const std::uint8_t* pMessage, std::uint32_t nLength);
    // Pings and time-outs of the tracks, the dead ones swept.
    void Housekeeping();
    // Removes every connection that has not signed on within the deadline,
    // and the refused ones whose answer has had its time. The accept thread
    // does this itself as the deadlines pass; a test with a clock of its own
    // calls it.
    void CheckSignOnDeadline();
    void PingAll(bool bSilent);
    void LogStatus();

    bool IsRunning() const { return bRunning.load(); }
    std::string GetServerName() const { return strServerName; }
    std::string GetUserName() const { return strUserName; }
    // The port the listening socket is bound to (0 when not listening).
    int GetListenPort() const { return m_nListenPort.load(); }
    size_t GetConnectionCount();
    bool IsServerReady() const { return bServerReady; }

    // The clock and the limits (tests give a hand-stepped clock and short limits).
    void SetClock(std::function<std::uint32_t()> fnNow) { m_fnNow = std::move(fnNow); }
    void SetTimeLimits(const structLinkTimeLimits& limits) { m_limits = limits; }
    const structLinkTimeLimits& GetTimeLimits() const { return m_limits; }
    // The address the server listens on ("" for every local IPv4 address).
    void SetBindAddress(const std::string& strAddress) { m_strBindAddress = strAddress; }
    // How many connections may wait for their sign-on: eMaxWaitingForSignOn,
    // or half the descriptors the process may open beyond the program's
    // reserve when that is fewer (CrowdPlaces, Platform/Processes/DescriptorLimit.h;
    // Start raises the soft limit to the hard one, then reads it); nMax other
    // than 0 sets it (tests).
    void SetMaxWaiting(size_t nMax)
    {
        m_nMaxWaiting = nMax;
        m_bMaxWaitingSet = nMax != 0;
    }
    size_t GetMaxWaiting() const { return m_nMaxWaiting; }

    // The name of a message as the trace line shows it.
    static std::string CommandName(const std::uint8_t* pMessage, std::uint32_t nLength);
    // The client name the connection of that origin signed on with; empty
    // when there is no such connection or it has not signed on.
    std::string GetClientName(std::int32_t nOrigin);

private:
    struct structEntry
    {
        std::unique_ptr<CLinkConnection> pConnection;
        // Its place among the waiting connections of its address, until it
        // signs on.
        std::list<CLinkConnection*>::iterator itOfAddress;
    };
    // The connections in the order they were accepted.
    using EntryList = std::list<structEntry>;

    // csConnections as the window's thread takes it: while it waits, the
    // accept thread does not take the lock again, so a crowd's work never
    // holds the window up for long.
    class CWindowTurn
    {
    public:
        explicit CWindowTurn(CLinkServer& server);
        ~CWindowTurn();
        CWindowTurn(const CWindowTurn&) = delete;
        CWindowTurn& operator=(const CWindowTurn&) = delete;

    private:
        CLinkServer& m_server;
    };
    // csConnections as the accept thread takes it at the top of a unit of
    // its work: the window's thread, when it waits, goes first.
    class CAcceptTurn
    {
    public:
        explicit CAcceptTurn(CLinkServer& server);
        ~CAcceptTurn();
        CAcceptTurn(const CAcceptTurn&) = delete;
        CAcceptTurn& operator=(const CAcceptTurn&) = delete;

    private:
        CLinkServer& m_server;
    };

    static void AcceptThread(CLinkServer* pServer, int nPort);
    // Accept thread: removes the connections past their sign-on deadline and
    // the refused ones whose answer has had its time, a share at a time (the
    // window's thread may go between); the ms until the next of either, -1
    // when there is none.
    int SweepDeadlines();
    // Under csConnections: up to nMost connections past their sign-on
    // deadline taken out of the list into removed; true when more are past it.
    bool RemoveExpired(size_t nMost, std::vector<std::unique_ptr<CLinkConnection>>& removed);
    // Under csConnections: up to nMost refused connections whose answer has
    // had its time taken out of the list into removed; true when more are due.
    bool RemoveDueRefusals(size_t nMost, std::vector<std::unique_ptr<CLinkConnection>>& removed);
    // Under csConnections: the ms until the next sign-on deadline or refusal
    // due (-1: none).
    int NextDeadlineMs();
    // Accept thread: takes the connections waiting in the backlog; false
    // once a stop is requested. An accept that fails for want of
    // descriptors (told in the trace once a shortage) or for another
    // lasting reason sets m_listenPausedUntil: the listening socket is not
    // waited for until then, while the sign-ons are still read.
    bool AcceptWaiting(int fdListen);
    // Accept thread: what arrived for (or may be written to) the connection
    // nOrigin that awaits its sign-on, a whole sign-on judged and answered;
    // true when its socket ended.
    bool ServeWaiting(std::int32_t nOrigin);
    bool ServeWaiting(CLinkConnection& conn);
    // Accept thread, under csConnections: the sign-on just read on a
    // connection that awaits it, traced and judged as the window's thread
    // judges one that arrives on a track's connection.
    void JudgeSignOn(std::vector<std::uint8_t>& signOn, CLinkConnection& conn);
    // Under csConnections: the accept thread is told of the socket of a
    // connection that awaits its sign-on (nEvents as epoll's; 0: no longer).
    void WatchWaiting(const CLinkConnection& conn, std::uint32_t nEvents);
    // Accept thread, under csConnections: a place for a new connection from
    // strAddress. False when there is none; pGone holds the connection that
    // gave way, if one did (for the closing thread).
    bool MakeRoomFor(const std::string& strAddress, std::unique_ptr<CLinkConnection>& pGone, std::string& strWhy);
    // Accept thread: a connection for the accepted socket at the end of the list.
    void AddConnection(int fd, const std::string& strAddress);
    // Under csConnections: the connection that gives way to a new one (see
    // above), taken out of the list.
    std::unique_ptr<CLinkConnection> TakeWaitingPlace();
    // Under csConnections: the connection taken out of the list. Every way
    // out of the list passes here; a track's counts for the grant check.
    std::unique_ptr<CLinkConnection> TakeOut(EntryList::iterator it);
    // Under csConnections: a connection whose sign-on was accepted is a
    // track from now on (no longer among the waiting ones of its address).
    void BecomesTrack(CLinkConnection& conn);
    // Under csConnections: the list emptied, with what is kept beside it.
    std::vector<std::unique_ptr<CLinkConnection>> TakeAllOut();
    void CheckSignOn(std::uint8_t* pMessage, std::uint32_t nLength, CLinkConnection* pConn);
    void SendPing(CLinkConnection* pConn, bool bSilent);
    void AnswerPing(CLinkConnection* pConn, bool bSilent);
    // Takes every connection fnRemove picks out of the list, each with the
    // line "<pszWhich> connection is being removed." (summed by address for
    // one not signed on; with bEmptyLine, an empty line after each written);
    // returns them.
    std::vector<std::unique_ptr<CLinkConnection>> RemoveConnectionsWhere(
        const std::function<bool(const structEntry&)>& fnRemove, const char* pszWhich, bool bEmptyLine = false);
    // The same for the connections of the given origins (those still in the
    // list and picked by fnRemove).
    std::vector<std::unique_ptr<CLinkConnection>> RemoveConnections(
        const std::vector<std::int32_t>& origins, const std::function<bool(const structEntry&)>& fnRemove,
        const char* pszWhich, bool bEmptyLine = false);
    // Hands connections taken out of the list to the closing thread, which
    // ends their threads and closes their sockets: neither the window's
    // thread nor the accept thread waits for that.
    void Retire(std::unique_ptr<CLinkConnection> pConn);
    void Retire(std::vector<std::unique_ptr<CLinkConnection>> connections);
    static void ClosingThread(CLinkServer* pServer);
    // Ends the closing thread once it has closed what it was handed.
    void StopClosingThread();
    // A line about a connection: summed by its address while it has not
    // signed on, by its client name once it has (true when written now).
    bool LogConnection(const CLinkConnection& conn, const std::string& strKind, const std::string& strText, int nLevel);
    // Takes the dead connections out of the list (GUI or accept thread);
    // their origins wait in m_removedOrigins.
    void RemoveDeadConnections();
    // On the GUI thread: the multi-track records of the removed connections go.
    void ForgetTracksOfRemovedConnections();
    void RemovePreviousConnections(const std::string& strClientName, const CLinkConnection* pKeep);
    // Grants the start when a change since the last check left every
    // signed-on track ready (and this copy, in a synchronised start).
    void GrantCheck(std::int32_t nOrigin);
    void Log(const std::string& strText, int nLevel);
    // A log line's text, printf-style, cut to 1023 bytes (a peer's long name
    // cannot make a line longer).
    static std::string FormatLogLine(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
    // More than nLimit ms lie between nSince and nNow. A stamp the accept thread
    // wrote after nNow was read lies in the future: no time has passed for it
    // (read as unsigned it would look like 49 days).
    static bool TimeHasPassed(std::uint32_t nNow, std::uint32_t nSince, std::uint32_t nLimit);
    std::string Prefix() const;
    std::uint32_t Now() const;
    CLinkConnection* FindConnection(std::int32_t nOrigin);

    std::atomic<int> nListenSocket{-1};
    CQueue* pMasterQueue = nullptr;
    std::recursive_mutex csConnections;
    EntryList connections;
    // Beside the list, under csConnections: each connection by its origin;
    // the signed-on tracks; the waiting connections of each address, oldest
    // first; the refused ones still in the list, and the waiting ones the
    // accept thread found ended (origins, oldest first).
    std::unordered_map<std::int32_t, EntryList::iterator> m_byOrigin;
    std::vector<CLinkConnection*> m_tracks;
    std::unordered_map<std::string, std::list<CLinkConnection*>> m_waitingOf;
    std::set<std::int32_t> m_refused;
    // The refused ones in the order refused, with the moment each is let go
    // (every refusal waits as long): the window's tick and the accept thread
    // look at the due ones only, however many a flood leaves refused.
    std::deque<std::pair<std::uint32_t, std::int32_t>> m_refusedDue;
    // The connections in the order accepted, with the moment each was: the
    // sign-on deadlines. One that has signed on or was refused has none;
    // the sweep passes it by as it comes to the front.
    std::deque<std::pair<std::uint32_t, std::int32_t>> m_signOnDue;
    std::set<std::int32_t> m_endedWaiting;
    bool bServerReady = false;
    std::atomic<bool> bRunning{false};
    std::string strUserName;
    std::string strPassword;
    std::string strServerName;
    bool bChanged = false;

    std::atomic<int> m_nWindowWaiting{0};  // the window's thread waits for csConnections
    bool m_bStopRequested = false;  // under csConnections
    std::vector<std::int32_t> m_removedOrigins;  // under csConnections
    std::atomic<int> m_nListenPort{0};
    int m_fdEpoll = -1;        // the accept thread's wait, under csConnections
    size_t m_nMaxWaiting = 0;  // 0 until Start reads the descriptor limit
    bool m_bMaxWaitingSet = false;
    std::atomic<size_t> m_nKeptSignOnBytes{0};
    std::thread m_acceptThread;
    // The accept thread's: accepting waits for descriptors until then.
    CAcceptShortage m_shortage{"Link server"};
    std::optional<std::chrono::steady_clock::time_point> m_listenPausedUntil;
    std::thread m_closingThread;
    std::mutex m_closingLock;
    std::condition_variable m_closingEvent;
    std::vector<std::unique_ptr<CLinkConnection>> m_toClose;  // under m_closingLock
    // Given to the closing thread and not closed yet: their descriptors are
    // still held, so they count against the waiting places' descriptors.
    std::atomic<size_t> m_nClosing{0};
    bool m_bClosingStop = false;                              // under m_closingLock
    std::function<std::uint32_t()> m_fnNow;
    structLinkTimeLimits m_limits;
    std::string m_strBindAddress;
    static CLinkServer* s_pInstance;
};
