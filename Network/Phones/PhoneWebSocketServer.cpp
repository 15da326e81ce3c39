// The phone server's start and stop, its WebSocket thread, and the phones
// as they come and go (each new one is sent the lane configuration).
#include "Network/Phones/PhoneWebSocketServer.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Network/Phones/PhoneLoopJob.h"
#include "Network/Phones/PhoneServerContext.h"
#include "Platform/TimeAndThreads/ThreadName.h"

namespace {
// How long a stop waits for the phones to answer the close.
constexpr auto kCloseLimit = std::chrono::milliseconds(1000);
}  // namespace

CPhoneWebSocketServer::CPhoneWebSocketServer(unsigned short nWebSocketPort, unsigned short nHttpPort,
                                             std::size_t nMaxBuffered, int nHttpIdleMs, int nMostHttpConnections,
                                             int nMostWebSocketConnections)
    : m_nWebSocketPort(nWebSocketPort), m_nMaxBuffered(nMaxBuffered),
      m_http(
          nHttpPort, nHttpIdleMs, m_bRunning, [this] { return Address(); }, nMostHttpConnections),
      m_nGivenMost(nMostWebSocketConnections)
{
    m_endpoint.clear_access_channels(websocketpp::log::alevel::all);
    m_endpoint.clear_error_channels(websocketpp::log::elevel::all);
    m_endpoint.set_error_channels(websocketpp::log::elevel::fatal);
    m_endpoint.init_asio(&m_wsLoop);
    m_endpoint.set_reuse_addr(true);
    // The server accepts itself (PhoneWebSocketServerPlaces.cpp), on the
    // endpoint's listening socket.
    m_endpoint.set_tcp_pre_bind_handler([this](std::shared_ptr<asio::ip::tcp::acceptor> pAcceptor) {
        m_pAcceptor = std::move(pAcceptor);
        return websocketpp::lib::error_code();
    });
    // The answers name no library and no version: with no server text the
    // library sends no "Server:" header.
    m_endpoint.set_user_agent(std::string());
    // Only the standard protocol (version 13) is spoken: the handshake
    // request type refuses every other upgrade (426), a plain HTTP request
    // on this port gets the same, and the response type makes every
    // refusal a 400 or 426 naming version 13.
    m_endpoint.set_http_handler([this](Handle h) {
        websocketpp::lib::error_code ec;
        WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
        if (!ec) pConnection->set_status(websocketpp::http::status_code::upgrade_required);
    });
    // Phones send nothing we need: their frames are small or refused.
    m_endpoint.set_max_message_size(1024);
    m_endpoint.set_open_handler([this](Handle h) { OnOpen(h); });
    m_endpoint.set_close_handler([this](Handle h) { OnClose(h); });
    m_endpoint.set_fail_handler([this](Handle h) { OnClose(h, false); });
    m_endpoint.set_message_handler([](Handle, WsServer::message_ptr) {});
    // A phone's ping is answered while what waits for the phone stays
    // within the bound; a phone that pings and never reads is closed.
    m_endpoint.set_ping_handler([this](Handle h, std::string strPayload) { return OnPing(h, strPayload); });
    // A lap goes out at once, not held back to fill a packet.
    m_endpoint.set_socket_init_handler([](Handle, asio::ip::tcp::socket& socket) {
        std::error_code ec;
        socket.set_option(asio::ip::tcp::no_delay(true), ec);
    });
}

CPhoneWebSocketServer::~CPhoneWebSocketServer() { Stop(); }

void CPhoneWebSocketServer::Start(const std::string& strAddress)
{
    TRACE_ENTER();
    {
        std::lock_guard<std::mutex> lock(m_addressLock);
        m_strAddress = strAddress;
    }
    if (m_bRunning.exchange(true)) return;
    BuildLaneList();
    // A thread of an earlier run that ended on its own is joined first.
    JoinThreads();
    m_nBoundWebSocketPort = 0;
    // The descriptors may have been raised or lowered since.
    m_nMostConnections = m_nGivenMost > 0 ? m_nGivenMost : MostWebSocketConnections();
    m_wsLoop.restart();
    m_http.Restart();
    // The send timer runs only while lap lines wait (see QueueLapLine).
    bool bWaiting;
    {
        std::lock_guard<std::mutex> lock(m_lapLock);
        bWaiting = m_bSendArmed = !m_lapQueue.empty();
    }
    if (bWaiting) asio::post(m_wsLoop, [this] { ArmSendTimer(std::chrono::steady_clock::now()); });
    m_wsThread = std::thread([this] { WebSocketThread(); });
}

void CPhoneWebSocketServer::Stop()
{
    TRACE_ENTER();
    if (m_bRunning.exchange(false)) {
        m_bListening = false;
        // The stop jobs run to their end before the loops stop, so the
        // endpoint no longer listens when the next start comes.
        RunPhoneLoopJob(m_wsLoop, m_bWsLoopRunning, [this] {
            websocketpp::lib::error_code ec;
            if (m_endpoint.is_listening()) m_endpoint.stop_listening(ec);
            if (m_pSendTimer) m_pSendTimer->cancel();
            m_bWaitingForPlace = m_bPausedAccepting = false;
            if (m_pPlaceTimer) m_pPlaceTimer->cancel();
            if (m_pPauseTimer) m_pPauseTimer->cancel();
            std::lock_guard<std::mutex> lock(m_connectionLock);
            for (const Handle& h : m_connections)
                m_endpoint.close(h, websocketpp::close::status::going_away, "server stopper", ec);
        });
        m_http.StopAccepting();
        // With nothing left to listen for or to send, the WebSocket loop
        // ends once the phones have answered the close; a phone that does
        // not answer is not waited for long.
        for (auto waited = std::chrono::milliseconds(0); m_bWsLoopRunning && waited < kCloseLimit;
             waited += std::chrono::milliseconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_wsLoop.stop();
    m_http.StopLoop();
    JoinThreads();
    m_sent.clear();
    m_places.clear();
    m_placesOf.clear();
    m_pPlaceTimer.reset();
    m_pPauseTimer.reset();
    m_pAcceptor.reset();
    std::lock_guard<std::mutex> lock(m_connectionLock);
    m_connections.clear();
}

int CPhoneWebSocketServer::GetConnectionCount()
{
    std::lock_guard<std::mutex> lock(m_connectionLock);
    return static_cast<int>(m_connections.size());
}

void CPhoneWebSocketServer::JoinThreads()
{
    // The WebSocket thread starts the HTTP thread: join it first.
    if (m_wsThread.joinable()) m_wsThread.join();
    m_http.Join();
}

std::string CPhoneWebSocketServer::Address()
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    return m_strAddress;
}

void CPhoneWebSocketServer::BuildLaneList()
{
    structPhoneTrack track = CurrentPhoneTrack();
    std::lock_guard<std::mutex> lock(m_laneLock);
    m_lanes = std::move(track.lanes);
    m_strTrackName = std::move(track.strTrackName);
}

void CPhoneWebSocketServer::WebSocketThread()
{
    NameThisThread("phone websocket");
    m_bWsLoopRunning = true;
    AddPhoneServerLog("ZaDezIzorar: Starting...");
    websocketpp::lib::error_code ec;
    m_endpoint.listen(asio::ip::tcp::v4(), m_nWebSocketPort, ec);
    if (ec) {
        AddPhoneServerLog("ZaDezIzorar: Could not listen on WebSocket port " + std::to_string(m_nWebSocketPort) + ": " +
                          ec.message());
        m_bRunning = false;
        m_bWsLoopRunning = false;
        return;
    }
    // With port 0 the system chose one.
    std::error_code endpointError;
    const asio::ip::tcp::endpoint local = m_endpoint.get_local_endpoint(endpointError);
    m_nBoundWebSocketPort = endpointError ? m_nWebSocketPort : local.port();
    if (!m_pAcceptor || !m_pAcceptor->is_open())
        ec = websocketpp::error::make_error_code(websocketpp::error::async_accept_not_listening);
    else m_pAcceptor->non_blocking(true, ec);
    if (ec) {
        AddPhoneServerLog("ZaDezIzorar: Start_accept failed: " + ec.message());
        websocketpp::lib::error_code ignored;
        m_endpoint.stop_listening(ignored);
        m_bRunning = false;
        m_bWsLoopRunning = false;
        return;
    }
    // The HTTP side listens before the server counts as listening, so
    // both ports are known from then on.
    const std::error_code httpError = m_http.ListenHttp();
    m_bListening = true;
    AddPhoneServerLog("ZaDezIzorar: Ready at ws://" + Address() + ":" + std::to_string(m_nBoundWebSocketPort));
    m_http.StartThread(httpError);
    StartAccept();
    m_wsLoop.run();
    m_bListening = false;
    m_bWsLoopRunning = false;
    AddPhoneServerLog("ZaDezIzorar: WebSocket monitoring thread shut down.");
}

void CPhoneWebSocketServer::OnOpen(Handle h)
{
    size_t n;
    {
        std::lock_guard<std::mutex> lock(m_connectionLock);
        m_connections.insert(h);
        n = m_connections.size();
    }
    if (const auto it = m_places.find(h); it != m_places.end()) it->second.bOpen = true;
    StartCounting(h);
    AddPhoneServerLog("Phone connected. Number connected: " + std::to_string(n));
    std::string strConfig;
    {
        std::lock_guard<std::mutex> lock(m_laneLock);
        if (m_lanes) strConfig = BuildLanesConfigJson(m_strTrackName, *m_lanes);
    }
    if (strConfig.empty()) return;
    websocketpp::lib::error_code ec;
    m_endpoint.send(h, strConfig, websocketpp::frame::opcode::text, ec);
    if (!ec) Count(h, strConfig.size());
}

void CPhoneWebSocketServer::OnClose(Handle h, bool bLog)
{
    size_t n;
    {
        std::lock_guard<std::mutex> lock(m_connectionLock);
        const size_t nErased = m_connections.erase(h);
        n = m_connections.size();
        if (!nErased) bLog = false;
    }
    m_sent.erase(h);
    if (bLog) AddPhoneServerLog("Phone disconnected. Number of connected devices: " + std::to_string(n));
}
