// The phone server: a WebSocket side (websocketpp on asio) that sends every
// phone the lane configuration and then each recorded lap, and an HTTP side
// (Network/Phones/PhoneHttpServer.h) that serves the phone page. Each side runs its
// own event loop on a thread of its own; the GUI thread starts, stops and
// feeds it. Its start, stop and phones are in PhoneWebSocketServer.cpp, the
// lap sends and what waits for each phone in PhoneWebSocketServerSends.cpp,
// the accepting and the places in PhoneWebSocketServerPlaces.cpp.
//
// The WebSocket side holds at most GetMostConnections() connections (its
// handshake under way or done); when they are full, one gives way to a
// newcomer: the oldest still in its handshake after half a second, of the
// address holding the most, else the oldest phone of the address holding the
// most when that address holds more than one; when none may give way yet,
// the newcomer waits in the listening queue. An accept that fails for want
// of descriptors waits before it tries again (Platform/Sockets/AcceptShortage.h).
//
// It includes websocketpp, which does not compile as C++20: only the phone
// server's C++17 files include this header (CMakeLists.txt, the phone
// server), and every project header it includes must stay C++17, so it
// reads the program through Network/Phones/PhoneServerContext.h only.
#pragma once

#include "Network/Phones/PhoneEndpointConfig.h"
#include "Network/Phones/PhoneHttpServer.h"
#include "Network/Phones/PhoneMessages.h"
#include "Platform/Sockets/AcceptShortage.h"

#include <websocketpp/server.hpp>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CPhoneWebSocketServer
{
public:
    using WsServer = websocketpp::server<structPhoneEndpointConfig>;
    using Handle = websocketpp::connection_hdl;

    CPhoneWebSocketServer(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered,
                          int nHttpIdleMs, int nMostHttpConnections = 0, int nMostWebSocketConnections = 0);
    ~CPhoneWebSocketServer();
    CPhoneWebSocketServer(const CPhoneWebSocketServer&) = delete;
    CPhoneWebSocketServer& operator=(const CPhoneWebSocketServer&) = delete;

    void Start(const std::string& strAddress);
    void Stop();

    bool IsRunning() const { return m_bRunning; }
    bool IsListening() const { return m_bListening; }
    unsigned short WebSocketPort() const { return m_nBoundWebSocketPort; }
    unsigned short HttpPort() const { return m_http.Port(); }

    void QueueLapLine(const std::string& strLine);

    int GetConnectionCount();
    // The WebSocket connections held at a time, at most (as of the last start).
    int GetMostConnections() const { return m_nMostConnections; }
    // The program's own: 4096, or a quarter of the descriptors the process
    // may open beyond the reserve when that is fewer (CrowdPlaces,
    // Platform/Processes/DescriptorLimit.h).
    static int MostWebSocketConnections();

private:
    void JoinThreads();
    std::string Address();
    // On the GUI thread: the lanes and the track name the phones are told.
    void BuildLaneList();
    void WebSocketThread();
    void OnOpen(Handle h);
    void OnClose(Handle h, bool bLog = true);

    // ---------------------------------------------------------------- the places
    // WebSocket thread: waits for the next connections in the listening queue.
    void StartAccept();
    // WebSocket thread: takes what waits in the listening queue, a share at a
    // time, each when there is a place for it, and starts its handshake.
    void TakeConnections();
    // WebSocket thread: a place for a newcomer in a full server; false when
    // none may give way yet.
    bool MakeRoom();
    // WebSocket thread: no place now; looked at again when one is let go or
    // when the oldest handshake may give way.
    void WaitForPlace();
    // WebSocket thread: an accept failed (for want of descriptors: nError,
    // told in the trace once; 0 for another failure); tried again after a
    // pause, or as soon as a connection of this side is let go.
    void PauseAccepting(int nError);
    // WebSocket thread: the connection ended; its place is free.
    void LetPlaceGo(const Handle& h);
    // WebSocket thread: the connection gives way to a newcomer. h is a copy:
    // the caller's may be the node of the address's list that this erases.
    void GiveWay(Handle h);
    // WebSocket thread: after a place is let go, a newcomer kept waiting is
    // taken at the loop's next turn.
    void TakeWaitingNewcomer();

    // ---------------------------------------------------------------- the lap sends
    // Sends what waits at the time due: at once when that has come.
    void ArmSendTimer(std::chrono::steady_clock::time_point due);
    void OnSendTimer(const std::error_code& ec);
    // The oldest waiting line as the frame every phone is sent; false when
    // none waits or the line is no lap line (it is dropped, and the lines
    // behind it go with the next send).
    bool TakeNextLapLine(std::vector<WsServer::message_ptr>& frames);
    // A text frame made once, sent as it is to every phone (a server's
    // frames carry no mask).
    WsServer::message_ptr TextFrame(const std::string& strText);
    void Broadcast(const std::vector<WsServer::message_ptr>& frames);
    // WebSocket thread: a ping is answered (the library sends the pong)
    // while what waits for the phone stays within the bound.
    bool OnPing(Handle h, const std::string& strPayload);
    // WebSocket thread: the connection ends at once, whatever still waits:
    // the phone's socket is reset. h is a copy, as it outlives the erasing
    // of what waits for the phone.
    void Drop(Handle h);
    void LogNotReading();

    // ---------------------------------------------------------------- what waits for a phone
    // The bytes given to the library for one phone, frame by frame, against
    // what its socket has taken: what lies between waits in the program.
    struct structSent
    {
        std::uint64_t nTakenAtOpen = 0;  // the socket's bytes before the first frame (the handshake)
        std::uint64_t nGiven = 0;        // the frames' bytes given to the library since
        std::deque<std::uint64_t> ends;  // where each frame not yet taken ends, oldest first
        bool bKnown = true;              // the socket tells what it took
    };

    // The bytes of a frame the server sends (no mask) with this payload.
    static std::uint64_t FrameSize(std::size_t nPayload);
    // What the phone's socket has taken since it was connected.
    bool Taken(const Handle& h, std::uint64_t& nTaken);
    void StartCounting(const Handle& h);
    void Count(const Handle& h, std::size_t nPayload);
    // What waits for the phone in the program: the bytes its socket has not
    // taken yet, and the cost of each message they belong to. Where the
    // socket cannot tell, the library's count of bytes to send.
    std::size_t Waiting(const Handle& h);

    const unsigned short m_nWebSocketPort;                 // as made: 0 for any free one
    std::atomic<unsigned short> m_nBoundWebSocketPort{0};  // as listened on
    const std::size_t m_nMaxBuffered;
    std::atomic<bool> m_bRunning{false}, m_bListening{false}, m_bWsLoopRunning{false};
    asio::io_context m_wsLoop;
    WsServer m_endpoint;
    std::thread m_wsThread;
    std::unique_ptr<asio::steady_timer> m_pSendTimer;
    CPhoneHttpServer m_http;

    // The places, on the WebSocket thread only: each connection held, by
    // handle and by address (oldest first).
    struct structPlace
    {
        asio::ip::address address;
        std::chrono::steady_clock::time_point acceptedAt;
        bool bOpen = false;  // its handshake is done
        std::list<Handle>::iterator itOfAddress;
    };
    const int m_nGivenMost;  // as made: 0 for the program's own
    int m_nMostConnections = 0;
    std::shared_ptr<asio::ip::tcp::acceptor> m_pAcceptor;  // the endpoint's, while it listens
    std::map<Handle, structPlace, std::owner_less<Handle>> m_places;
    std::map<asio::ip::address, std::list<Handle>> m_placesOf;
    bool m_bWaitingForPlace = false;
    std::unique_ptr<asio::steady_timer> m_pPlaceTimer;
    CAcceptShortage m_shortage{"Phone server (live)"};
    bool m_bPausedAccepting = false;
    std::unique_ptr<asio::steady_timer> m_pPauseTimer;

    std::mutex m_connectionLock;
    std::set<Handle, std::owner_less<Handle>> m_connections;
    std::map<Handle, structSent, std::owner_less<Handle>> m_sent;  // on the WebSocket thread only
    // What makes the lap frames, once each for every phone (WebSocket thread).
    std::shared_ptr<structPhoneEndpointConfig::con_msg_manager_type> m_pFrameMessages =
        std::make_shared<structPhoneEndpointConfig::con_msg_manager_type>();
    structPhoneEndpointConfig::rng_type m_frameRandom;
    websocketpp::processor::hybi13<structPhoneEndpointConfig> m_frameMaker{false, true, m_pFrameMessages,
                                                                           m_frameRandom};
    std::mutex m_addressLock;
    std::string m_strAddress;
    std::mutex m_laneLock;
    std::optional<std::vector<structPhoneLaneInfo>> m_lanes;
    std::string m_strTrackName;
    std::mutex m_lapLock;
    std::deque<std::string> m_lapQueue;
    bool m_bSendArmed = false;                         // the send timer runs or is about to; under m_lapLock
    std::chrono::steady_clock::time_point m_lastSend;  // of the last flush; under m_lapLock
};
