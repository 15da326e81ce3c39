// The phone server's HTTP side: serves the phone page (GET only, confined to
// its folder: DecideHttpRequest, Network/Phones/PhoneMessages.h) on an event
// loop of its own thread. A request line must come within the idle limit.
// Every connection waiting in the listening socket's queue is taken at once
// (a share at a time), and what has arrived on it is looked at: a request
// whose line has arrived is answered there and then, so a phone never waits
// behind connections that send theirs slowly. At most GetMostConnections()
// are held at a time; when they are full, one that holds no whole request
// line gives way to the newcomer: the oldest of the address holding the
// most such connections that has waited half a second, else, whatever its
// age, the oldest that has sent part of its line and not the rest (a phone
// sends its request whole; a silent young one may be a phone whose request
// is on its way), so a phone of another address is the last to go. When
// none may give way yet, the newcomer waits in the listening queue until a
// place is free or one may. An accept that fails for want of descriptors
// waits before it tries again (Platform/Sockets/AcceptShortage.h). The
// WebSocket side (Network/Phones/PhoneWebSocketServer.h) makes it listen,
// starts its thread and stops it. asio without websocketpp: its
// own file compiles as C++20, and this header as C++17 too, for the
// WebSocket side.
#pragma once

#include "Platform/Sockets/AcceptShortage.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

class CPhoneHttpServer
{
public:
    // nHttpPort as made: 0 for any free one. bRunning is the server's running
    // flag (no connection is accepted once it is cleared); fnAddress gives
    // the address the server was started on, for its log. nMostConnections:
    // the connections held at a time; 0 for the program's own
    // (MostHttpConnections, read again at every start).
    CPhoneHttpServer(unsigned short nHttpPort, int nHttpIdleMs, const std::atomic<bool>& bRunning,
                     std::function<std::string()> fnAddress, int nMostConnections = 0);
    ~CPhoneHttpServer();
    CPhoneHttpServer(const CPhoneHttpServer&) = delete;
    CPhoneHttpServer& operator=(const CPhoneHttpServer&) = delete;

    // GUI thread, at a start before the WebSocket thread starts: the port
    // listened on forgotten, the loop ready to run again.
    void Restart();
    // WebSocket thread, before the HTTP thread starts: the HTTP side's
    // acceptor, bound and listening (its port read back for port 0).
    std::error_code ListenHttp();
    // WebSocket thread: the HTTP thread, which serves until its loop stops;
    // when the listen failed, it only logs that (the laps still go out).
    void StartThread(const std::error_code& listenError);
    // GUI thread, at a stop: the acceptor is closed on the loop, waited for
    // while the loop's thread runs.
    void StopAccepting();
    // The loop stops; Join waits for the thread that ran it.
    void StopLoop();
    void Join();
    // The port listened on (0 before the first start, and when the listen failed).
    unsigned short Port() const;
    int GetMostConnections() const { return m_nMostConnections; }
    // The program's own: 4096, or a quarter of the descriptors the process
    // may open beyond the reserve when that is fewer (CrowdPlaces,
    // Platform/Processes/DescriptorLimit.h).
    static int MostHttpConnections();

private:
    struct structHttpConnection
    {
        explicit structHttpConnection(asio::io_context& loop);
        asio::ip::tcp::socket socket;
        asio::steady_timer timer;
        asio::streambuf buffer;
        asio::ip::address address;
        std::chrono::steady_clock::time_point acceptedAt;
        bool bCounted = false;  // in m_nHttpConnections
        bool bWaiting = false;  // among m_waitingOf: its request line has not come
        std::list<std::shared_ptr<structHttpConnection>>::iterator itWaiting;
    };
    using HttpConnectionPtr = std::shared_ptr<structHttpConnection>;

    // HTTP thread: the connection no longer counts, and no longer waits for
    // its request line; a newcomer kept waiting for a place is taken now.
    void ForgetHttpConnection(const HttpConnectionPtr& pConnection);
    // HTTP thread: among the connections waiting for their request line.
    void StartWaiting(const HttpConnectionPtr& pConnection);
    void StopWaiting(const HttpConnectionPtr& pConnection);
    // HTTP thread: how much of its request line has arrived (read, or
    // waiting in its socket to be read).
    enum class ERequestLine { eNothing, ePart, eWhole };
    static ERequestLine RequestLineSoFar(structHttpConnection& connection);
    // HTTP thread: a place for a newcomer in a full server; false when no
    // connection may give way yet (see above).
    bool MakeHttpRoom();
    // HTTP thread: no place now; looked at again when a place is freed or
    // when the oldest waiting connection may give way.
    void WaitForHttpPlace();
    void HttpThread(const std::error_code& listenError);
    // HTTP thread: waits for the next connections in the listening queue.
    void StartHttpAccept();
    // HTTP thread: takes what waits in the listening queue, a share at a
    // time, each when there is a place for it.
    void TakeHttpConnections();
    // HTTP thread: an accept failed (for want of descriptors: nError, told
    // in the trace once; 0 for another failure); tried again after a pause,
    // or as soon as a connection of this side is let go.
    void PauseForDescriptors(int nError);
    void ReadHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection);
    // HTTP thread: what the peer has sent so far, without waiting; false when
    // it has closed or failed.
    static bool ReadWhatArrived(structHttpConnection& connection);
    static bool HasRequestLine(const structHttpConnection& connection);
    void AnswerHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection);
    void Respond(const std::shared_ptr<structHttpConnection>& pConnection, std::string strResponse);
    std::string Address() { return m_fnAddress(); }

    const unsigned short m_nHttpPort;                 // as made: 0 for any free one
    std::atomic<unsigned short> m_nBoundHttpPort{0};  // as listened on
    const std::chrono::milliseconds m_httpIdleLimit;  // a phone's time to send its request line
    const std::atomic<bool>& m_bRunning;
    std::atomic<bool> m_bHttpLoopRunning{false};
    const std::function<std::string()> m_fnAddress;
    const int m_nGivenMost;  // as made: 0 for the program's own
    int m_nMostConnections;
    asio::io_context m_httpLoop;
    std::unique_ptr<asio::ip::tcp::acceptor> m_pAcceptor;
    std::thread m_httpThread;
    std::string m_strRoot;       // the served folder; on the HTTP thread only
    int m_nHttpConnections = 0;  // on the HTTP thread only
    // The connections whose request line has not come, by address, oldest
    // first; on the HTTP thread only.
    std::map<asio::ip::address, std::list<HttpConnectionPtr>> m_waitingOf;
    bool m_bWaitingForPlace = false;  // a newcomer waits for one; on the HTTP thread only
    std::unique_ptr<asio::steady_timer> m_pPlaceTimer;
    // Accepting waits for descriptors; on the HTTP thread only.
    CAcceptShortage m_shortage{"Phone server (page)"};
    bool m_bPausedForDescriptors = false;
    std::unique_ptr<asio::steady_timer> m_pShortageTimer;
};
