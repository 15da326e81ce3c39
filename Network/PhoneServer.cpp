// The phone server: a WebSocket side (websocketpp on asio) that sends every
// phone the lane configuration and then each recorded lap, and an HTTP side
// that serves the phone page. Each side runs its own event loop on a thread
// of its own; the GUI thread starts, stops and feeds it.
//
// This file is compiled as C++17 against the installed websocketpp headers,
// which do not compile as C++20: every project header it includes must stay
// C++17, so it reads the program through Network/PhoneServerContext.h only.
#include "Network/PhoneServer.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Network/PhoneMessages.h"
#include "Network/PhoneServerContext.h"
#include "Platform/Sockets/TcpSendProgress.h"

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {
// The library's log lines go to the program's trace (standard error) in the
// program's words, each channel summed up: the first line of a second is
// written, the rest are counted and their number written with the next line
// written (or when the server goes). A crowd of bad handshakes, or of phones
// that drop while laps are sent, cannot flood the trace.
class CPhoneLibraryLog
{
public:
    using level = websocketpp::log::level;

    explicit CPhoneLibraryLog(websocketpp::log::channel_type_hint::value eHint =
                                  websocketpp::log::channel_type_hint::access)
        : CPhoneLibraryLog(0xffffffff, eHint) {}
    CPhoneLibraryLog(level nStatic, websocketpp::log::channel_type_hint::value eHint) : m_nStatic(nStatic)
    {
        (void)eHint;
    }
    ~CPhoneLibraryLog()
    {
        for (auto& [nChannel, sum] : m_sums) WriteSum(sum);
    }

    void set_channels(level nChannels)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nDynamic |= (nChannels & m_nStatic);
    }
    void clear_channels(level nChannels)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nDynamic &= ~nChannels;
    }
    void write(level nChannel, const std::string& strMessage) { write(nChannel, strMessage.c_str()); }
    void write(level nChannel, const char* pszMessage)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!dynamic_test(nChannel)) return;
        const auto now = std::chrono::steady_clock::now();
        structSum& sum = m_sums[nChannel];
        if (sum.bStarted && now - sum.since < std::chrono::seconds(1)) {
            ++sum.nCount;
            return;
        }
        WriteSum(sum);
        TraceLine("phone server: " + PhoneLibraryLine(pszMessage));
        sum = structSum{true, now, 0};
    }
    bool static_test(level nChannel) const { return (nChannel & m_nStatic) != 0; }
    bool dynamic_test(level nChannel) const { return (nChannel & m_nDynamic) != 0; }

private:
    struct structSum
    {
        bool bStarted = false;
        std::chrono::steady_clock::time_point since;
        unsigned long nCount = 0;
    };
    static void WriteSum(const structSum& sum)
    {
        if (sum.nCount > 0)
            TraceLine("phone server: " + std::to_string(sum.nCount) + " more lines like the last within 1 s");
    }

    const level m_nStatic;
    level m_nDynamic = 0;
    std::mutex m_lock;
    std::map<level, structSum> m_sums;
};

// A handshake request that refuses, as soon as its head is read, every
// upgrade that is not the standard protocol exactly (a version other than
// "13", or none: the pre-standard handshake). The library then answers 426
// and never picks one of its older protocols, one of which answers a
// missing key with 500.
class CPhoneHandshakeRequest : public websocketpp::http::parser::request
{
public:
    size_t consume(const char* pBuffer, size_t nLength)
    {
        const size_t nUsed = request::consume(pBuffer, nLength);
        if (ready() && websocketpp::processor::is_websocket_handshake(*this) &&
            get_header("Sec-WebSocket-Version") != "13")
            throw websocketpp::http::exception("not the standard handshake",
                                               websocketpp::http::status_code::upgrade_required);
        return nUsed;
    }
};

// Every refusal the WebSocket port sends is a 400 or a 426 that names the
// one version spoken (the library would answer some with 500, 431 or a list
// of the versions it knows), with its reason text.
class CPhoneHandshakeResponse : public websocketpp::http::parser::response
{
public:
    std::string raw() const
    {
        namespace status = websocketpp::http::status_code;
        const status::value eStatus = get_status_code();
        if (eStatus == status::switching_protocols || eStatus == status::uninitialized) return response::raw();
        response refusal(*this);
        refusal.set_status(eStatus == status::upgrade_required ? status::upgrade_required : status::bad_request);
        if (eStatus == status::upgrade_required) refusal.replace_header("Upgrade", "websocket");
        refusal.replace_header("Sec-WebSocket-Version", "13");
        return refusal.raw();
    }
};

struct structPhoneConfig : public websocketpp::config::asio
{
    using type = structPhoneConfig;
    using base = websocketpp::config::asio;
    using request_type = CPhoneHandshakeRequest;
    using response_type = CPhoneHandshakeResponse;
    using alog_type = CPhoneLibraryLog;
    using elog_type = CPhoneLibraryLog;

    struct transport_config : public base::transport_config
    {
        using alog_type = type::alog_type;
        using elog_type = type::elog_type;
        using request_type = type::request_type;
        using response_type = type::response_type;
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};

using WsServer = websocketpp::server<structPhoneConfig>;
using Handle = websocketpp::connection_hdl;

// At most this many HTTP connections at a time, and this many unanswered of
// one address. A phone sends its request at once; a connection that waits
// for its request line is the one that gives way to a newer one: the
// address's oldest beyond its cap; when the server is full, the oldest of
// the address holding the most waiting connections.
constexpr int kMaxHttpConnections = 64;
constexpr int kMaxHttpUnansweredPerAddress = 8;
// How long a peer has to read the answer to its request.
constexpr std::chrono::seconds kHttpAnswerLimit{30};
// A stop job that does not run within this time is given up on.
constexpr auto kStopJobLimit = std::chrono::seconds(3);
// How long a stop waits for the phones to answer the close.
constexpr auto kCloseLimit = std::chrono::milliseconds(1000);
// What one message waiting for a phone costs the program besides its bytes
// (the library keeps each in an object of its own).
constexpr std::size_t kWaitingMessageCost = 256;
// Laps are sent at most once in this time: a lap queued when none went out
// in the last period goes at once, later ones are gathered until one period
// after that send.
constexpr auto kSendPeriod = std::chrono::milliseconds(100);

class CPhoneServer
{
public:
    CPhoneServer(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered, int nHttpIdleMs)
        : m_nWebSocketPort(nWebSocketPort), m_nHttpPort(nHttpPort), m_nMaxBuffered(nMaxBuffered),
          m_httpIdleLimit(nHttpIdleMs)
    {
        m_endpoint.clear_access_channels(websocketpp::log::alevel::all);
        m_endpoint.clear_error_channels(websocketpp::log::elevel::all);
        m_endpoint.set_error_channels(websocketpp::log::elevel::fatal);
        m_endpoint.init_asio(&m_wsLoop);
        m_endpoint.set_reuse_addr(true);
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
    ~CPhoneServer() { Stop(); }

    void Start(const std::string& strAddress)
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
        m_nBoundHttpPort = 0;
        m_wsLoop.restart();
        m_httpLoop.restart();
        // The send timer runs only while lap lines wait (see QueueLapLine).
        bool bWaiting;
        {
            std::lock_guard<std::mutex> lock(m_lapLock);
            bWaiting = m_bSendArmed = !m_lapQueue.empty();
        }
        if (bWaiting) asio::post(m_wsLoop, [this] { ArmSendTimer(std::chrono::steady_clock::now()); });
        m_wsThread = std::thread([this] { WebSocketThread(); });
    }

    void Stop()
    {
        TRACE_ENTER();
        if (m_bRunning.exchange(false)) {
            m_bListening = false;
            // The stop jobs run to their end before the loops stop, so the
            // endpoint no longer listens when the next start comes.
            RunOnLoop(m_wsLoop, m_bWsLoopRunning, [this] {
                websocketpp::lib::error_code ec;
                if (m_endpoint.is_listening()) m_endpoint.stop_listening(ec);
                if (m_pSendTimer) m_pSendTimer->cancel();
                std::lock_guard<std::mutex> lock(m_connectionLock);
                for (const Handle& h : m_connections)
                    m_endpoint.close(h, websocketpp::close::status::going_away, "server stopper", ec);
            });
            RunOnLoop(m_httpLoop, m_bHttpLoopRunning, [this] {
                std::error_code ec;
                if (m_pAcceptor) m_pAcceptor->close(ec);
            });
            // With nothing left to listen for or to send, the WebSocket loop
            // ends once the phones have answered the close; a phone that does
            // not answer is not waited for long.
            for (auto waited = std::chrono::milliseconds(0); m_bWsLoopRunning && waited < kCloseLimit;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_wsLoop.stop();
        m_httpLoop.stop();
        JoinThreads();
        m_sent.clear();
        std::lock_guard<std::mutex> lock(m_connectionLock);
        m_connections.clear();
    }

    bool IsRunning() const { return m_bRunning; }
    bool IsListening() const { return m_bListening; }
    unsigned short WebSocketPort() const { return m_nBoundWebSocketPort; }
    unsigned short HttpPort() const { return m_nBoundHttpPort; }

    void QueueLapLine(const std::string& strLine)
    {
        if (!m_bRunning) return;
        bool bArm;
        std::chrono::steady_clock::time_point due;
        {
            std::lock_guard<std::mutex> lock(m_lapLock);
            m_lapQueue.push_back(strLine);
            bArm = !m_bSendArmed;
            m_bSendArmed = true;
            due = m_lastSend + kSendPeriod;
        }
        // The first line to wait arms the send timer: it goes out at once
        // when nothing was sent in the last period, else one period after
        // that send, with whatever waits by then. With nothing left the
        // timer sleeps.
        if (bArm) asio::post(m_wsLoop, [this, due] { ArmSendTimer(due); });
    }

    int GetConnectionCount()
    {
        std::lock_guard<std::mutex> lock(m_connectionLock);
        return static_cast<int>(m_connections.size());
    }

private:
    // Runs the job on the loop and waits for it, when the loop's thread runs.
    void RunOnLoop(asio::io_context& loop, const std::atomic<bool>& bRunning, std::function<void()> job)
    {
        if (!bRunning) return;
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        asio::post(loop, [job = std::move(job), done] {
            job();
            done->set_value();
        });
        finished.wait_for(kStopJobLimit);
    }

    void JoinThreads()
    {
        // The WebSocket thread starts the HTTP thread: join it first.
        if (m_wsThread.joinable()) m_wsThread.join();
        if (m_httpThread.joinable()) m_httpThread.join();
    }

    std::string Address()
    {
        std::lock_guard<std::mutex> lock(m_addressLock);
        return m_strAddress;
    }

    // On the GUI thread: the lanes and the track name the phones are told.
    void BuildLaneList()
    {
        structPhoneTrack track = CurrentPhoneTrack();
        std::lock_guard<std::mutex> lock(m_laneLock);
        m_lanes = std::move(track.lanes);
        m_strTrackName = std::move(track.strTrackName);
    }

    void WebSocketThread()
    {
        m_bWsLoopRunning = true;
        AddPhoneServerLog("ZaDezIzorar: Starting...");
        websocketpp::lib::error_code ec;
        m_endpoint.listen(asio::ip::tcp::v4(), m_nWebSocketPort, ec);
        if (ec) {
            AddPhoneServerLog("ZaDezIzorar: Could not listen on WebSocket port " + std::to_string(m_nWebSocketPort) +
                              ": " + ec.message());
            m_bRunning = false;
            m_bWsLoopRunning = false;
            return;
        }
        // With port 0 the system chose one.
        std::error_code endpointError;
        const asio::ip::tcp::endpoint local = m_endpoint.get_local_endpoint(endpointError);
        m_nBoundWebSocketPort = endpointError ? m_nWebSocketPort : local.port();
        m_endpoint.start_accept(ec);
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
        const std::error_code httpError = ListenHttp();
        m_bListening = true;
        AddPhoneServerLog("ZaDezIzorar: Ready at ws://" + Address() + ":" + std::to_string(m_nBoundWebSocketPort));
        m_httpThread = std::thread([this, httpError] { HttpThread(httpError); });
        m_wsLoop.run();
        m_bListening = false;
        m_bWsLoopRunning = false;
        AddPhoneServerLog("ZaDezIzorar: WebSocket monitoring thread shut down.");
    }

    void OnOpen(Handle h)
    {
        size_t n;
        {
            std::lock_guard<std::mutex> lock(m_connectionLock);
            m_connections.insert(h);
            n = m_connections.size();
        }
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

    void OnClose(Handle h, bool bLog = true)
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

    // Sends what waits at the time due: at once when that has come.
    void ArmSendTimer(std::chrono::steady_clock::time_point due)
    {
        if (!m_bRunning) return;
        if (m_pSendTimer) m_pSendTimer->cancel();
        if (due <= std::chrono::steady_clock::now()) {
            m_pSendTimer.reset();
            OnSendTimer(std::error_code());
            return;
        }
        m_pSendTimer = std::make_unique<asio::steady_timer>(m_wsLoop, due);
        m_pSendTimer->async_wait([this](const std::error_code& ec) { OnSendTimer(ec); });
    }

    void OnSendTimer(const std::error_code& ec)
    {
        if (ec) return;
        std::vector<WsServer::message_ptr> frames;
        while (TakeNextLapLine(frames)) {
        }
        if (!frames.empty()) Broadcast(frames);
        std::chrono::steady_clock::time_point due;
        {
            std::lock_guard<std::mutex> lock(m_lapLock);
            m_lastSend = std::chrono::steady_clock::now();
            if (m_lapQueue.empty()) {
                m_bSendArmed = false;
                return;
            }
            due = m_lastSend + kSendPeriod;
        }
        ArmSendTimer(due);
    }

    // The oldest waiting line as the frame every phone is sent; false when
    // none waits or the line is no lap line (it is dropped, and the lines
    // behind it go with the next send).
    bool TakeNextLapLine(std::vector<WsServer::message_ptr>& frames)
    {
        std::string strLine;
        {
            std::lock_guard<std::mutex> lock(m_lapLock);
            if (m_lapQueue.empty()) return false;
            strLine = std::move(m_lapQueue.front());
            m_lapQueue.pop_front();
        }
        const structLapLineRecord record = ParseLapLine(strLine);
        if (!record.bValid) return false;
        frames.push_back(TextFrame(BuildLapJson(record)));
        return true;
    }

    // A text frame made once, sent as it is to every phone (a server's
    // frames carry no mask).
    WsServer::message_ptr TextFrame(const std::string& strText)
    {
        WsServer::message_ptr pMessage =
            m_pFrameMessages->get_message(websocketpp::frame::opcode::text, strText.size());
        pMessage->set_payload(strText);
        WsServer::message_ptr pFrame = m_pFrameMessages->get_message();
        m_frameMaker.prepare_data_frame(pMessage, pFrame);
        return pFrame;
    }

    void Broadcast(const std::vector<WsServer::message_ptr>& frames)
    {
        std::size_t nBytes = 0;
        for (const WsServer::message_ptr& pFrame : frames) nBytes += pFrame->get_payload().size();
        std::vector<Handle> failed;
        {
            std::lock_guard<std::mutex> lock(m_connectionLock);
            for (const Handle& h : m_connections) {
                // A phone that stopped reading still holds what earlier sends
                // gave it (a reading phone empties it between two flushes).
                websocketpp::lib::error_code ec;
                if (Waiting(h) + nBytes > m_nMaxBuffered)
                    ec = websocketpp::error::make_error_code(websocketpp::error::send_queue_full);
                for (size_t i = 0; i < frames.size() && !ec; ++i) {
                    m_endpoint.send(h, frames[i], ec);
                    if (!ec) Count(h, frames[i]->get_payload().size());
                }
                if (ec) failed.push_back(h);
            }
            for (const Handle& h : failed) m_connections.erase(h);
        }
        // The phone sees its connection close and connects again, rather than
        // silently missing every later lap.
        for (const Handle& h : failed) Drop(h);
        if (!failed.empty()) LogNotReading();
    }

    // WebSocket thread: a ping is answered (the library sends the pong)
    // while what waits for the phone stays within the bound.
    bool OnPing(Handle h, const std::string& strPayload)
    {
        const auto it = m_sent.find(h);
        if (it == m_sent.end()) return false;  // already dropped
        if (Waiting(h) + strPayload.size() > m_nMaxBuffered) {
            bool bErased;
            {
                std::lock_guard<std::mutex> lock(m_connectionLock);
                bErased = m_connections.erase(h) > 0;
            }
            m_sent.erase(h);
            // Closed once the library is done with this frame.
            asio::post(m_wsLoop, [this, h] { Drop(h); });
            if (bErased) LogNotReading();
            return false;
        }
        Count(h, strPayload.size());
        return true;
    }

    // WebSocket thread: the connection ends at once, whatever still waits.
    void Drop(const Handle& h)
    {
        m_sent.erase(h);
        websocketpp::lib::error_code ec;
        WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
        if (!ec) pConnection->terminate(ec);
    }

    void LogNotReading()
    {
        AddPhoneServerLog("Phone not reading, disconnected. Number of connected devices: " +
                          std::to_string(GetConnectionCount()));
    }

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
    static std::uint64_t FrameSize(std::size_t nPayload)
    {
        return nPayload + (nPayload < 126 ? 2 : nPayload <= 0xFFFF ? 4 : 10);
    }

    // What the phone's socket has taken since it was connected.
    bool Taken(const Handle& h, std::uint64_t& nTaken)
    {
        websocketpp::lib::error_code ec;
        WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
        if (ec) return false;
        return TcpBytesWritten(pConnection->get_raw_socket().native_handle(), nTaken);
    }

    void StartCounting(const Handle& h)
    {
        structSent& sent = m_sent[h];
        sent.bKnown = Taken(h, sent.nTakenAtOpen);
    }

    void Count(const Handle& h, std::size_t nPayload)
    {
        const auto it = m_sent.find(h);
        if (it == m_sent.end()) return;
        it->second.nGiven += FrameSize(nPayload);
        it->second.ends.push_back(it->second.nGiven);
    }

    // What waits for the phone in the program: the bytes its socket has not
    // taken yet, and the cost of each message they belong to. Where the
    // socket cannot tell, the library's count of bytes to send.
    std::size_t Waiting(const Handle& h)
    {
        const auto it = m_sent.find(h);
        std::uint64_t nTaken = 0;
        if (it == m_sent.end() || !it->second.bKnown || !Taken(h, nTaken)) {
            websocketpp::lib::error_code ec;
            WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
            return ec ? 0 : pConnection->get_buffered_amount();
        }
        structSent& sent = it->second;
        nTaken -= std::min(nTaken, sent.nTakenAtOpen);
        while (!sent.ends.empty() && sent.ends.front() <= nTaken) sent.ends.pop_front();
        const std::uint64_t nBytes = sent.nGiven > nTaken ? sent.nGiven - nTaken : 0;
        return static_cast<std::size_t>(nBytes) + sent.ends.size() * kWaitingMessageCost;
    }

    // ---------------------------------------------------------------- HTTP side
    struct structHttpConnection
    {
        explicit structHttpConnection(asio::io_context& loop) : socket(loop), timer(loop), buffer(kMaxHttpRequestLine) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer timer;
        asio::streambuf buffer;
        asio::ip::address address;
        bool bCounted = false;  // in m_nHttpConnections
    };
    using HttpConnectionPtr = std::shared_ptr<structHttpConnection>;

    // HTTP thread: the connection no longer counts, and no longer waits for
    // its request line.
    void ForgetHttpConnection(const HttpConnectionPtr& pConnection)
    {
        if (pConnection->bCounted) {
            pConnection->bCounted = false;
            --m_nHttpConnections;
        }
        m_httpUnanswered.remove(pConnection);
    }

    // HTTP thread: the oldest connection of the address still waiting for
    // its request line is closed.
    bool CloseOldestUnanswered(const asio::ip::address& address)
    {
        for (const HttpConnectionPtr& pOldest : m_httpUnanswered) {
            if (pOldest->address != address) continue;
            const HttpConnectionPtr pKeep = pOldest;
            ForgetHttpConnection(pKeep);
            std::error_code ignored;
            pKeep->timer.cancel();
            pKeep->socket.close(ignored);
            return true;
        }
        return false;
    }

    // HTTP thread: makes room for a new connection of the address; false
    // when every place is taken by a request being answered. When the server
    // is full, the address holding the most waiting connections gives way
    // (its oldest), so a crowd from other addresses cannot push out a phone
    // that is slow to send its request.
    bool MakeHttpRoom(const asio::ip::address& address)
    {
        std::map<asio::ip::address, int> waiting;
        for (const HttpConnectionPtr& p : m_httpUnanswered) ++waiting[p->address];
        if (waiting[address] >= kMaxHttpUnansweredPerAddress) {
            CloseOldestUnanswered(address);
            --waiting[address];
        }
        if (m_nHttpConnections < kMaxHttpConnections) return true;
        const asio::ip::address* pMost = nullptr;
        int nMost = 0;
        // The first address met in the list (oldest first) wins a tie.
        for (const HttpConnectionPtr& p : m_httpUnanswered)
            if (waiting[p->address] > nMost) {
                nMost = waiting[p->address];
                pMost = &p->address;
            }
        if (!pMost) return false;
        const asio::ip::address most = *pMost;
        return CloseOldestUnanswered(most);
    }

    // WebSocket thread, before the HTTP thread starts: the HTTP side's
    // acceptor, bound and listening (its port read back for port 0).
    std::error_code ListenHttp()
    {
        std::error_code ec;
        m_pAcceptor = std::make_unique<asio::ip::tcp::acceptor>(m_httpLoop);
        m_pAcceptor->open(asio::ip::tcp::v4(), ec);
        if (!ec) m_pAcceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) m_pAcceptor->bind(asio::ip::tcp::endpoint(asio::ip::tcp::v4(), m_nHttpPort), ec);
        if (!ec) m_pAcceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            std::error_code endpointError;
            const asio::ip::tcp::endpoint local = m_pAcceptor->local_endpoint(endpointError);
            m_nBoundHttpPort = endpointError ? m_nHttpPort : local.port();
        }
        return ec;
    }

    void HttpThread(const std::error_code& listenError)
    {
        m_bHttpLoopRunning = true;
        const std::string strRoot = PhoneServerRoot();
        AddPhoneServerLog("Server-root: " + strRoot);
        if (listenError) {
            // The phones' page cannot be served; the laps still go out.
            AddPhoneServerLog("ZaDezIzorar: Could not listen on HTTP port " + std::to_string(m_nHttpPort) + ": " +
                              listenError.message());
        } else {
            AddPhoneServerLog("ZaDezIzorar ready at http://" + Address() + ":" + std::to_string(m_nBoundHttpPort));
            StartHttpAccept(strRoot);
            m_httpLoop.run();
        }
        m_pAcceptor.reset();
        m_bHttpLoopRunning = false;
        AddPhoneServerLog("ZaDezIzorar: HTTP thread shut down.");
    }

    void StartHttpAccept(const std::string& strRoot)
    {
        if (!m_bRunning || !m_pAcceptor || !m_pAcceptor->is_open()) return;
        auto pConnection = std::make_shared<structHttpConnection>(m_httpLoop);
        m_pAcceptor->async_accept(pConnection->socket, [this, pConnection, strRoot](const std::error_code& ec) {
            if (!ec) {
                std::error_code endpointError;
                const asio::ip::tcp::endpoint peer = pConnection->socket.remote_endpoint(endpointError);
                if (!endpointError) pConnection->address = peer.address();
                const bool bOpen = !endpointError && ReadWhatArrived(*pConnection);
                if (!bOpen || !MakeHttpRoom(pConnection->address)) {
                    std::error_code ignored;
                    pConnection->socket.close(ignored);
                } else if (HasRequestLine(*pConnection)) {
                    // A phone's whole request, there before its turn came:
                    // answered at once, never waiting, never given way.
                    ++m_nHttpConnections;
                    pConnection->bCounted = true;
                    AnswerHttpRequest(pConnection, strRoot);
                } else {
                    ReadHttpRequest(pConnection, strRoot);
                }
            }
            if (ec != asio::error::operation_aborted) StartHttpAccept(strRoot);
        });
    }

    void ReadHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection, const std::string& strRoot)
    {
        ++m_nHttpConnections;
        pConnection->bCounted = true;
        m_httpUnanswered.push_back(pConnection);
        // A phone that never finishes its request line is closed.
        pConnection->timer.expires_after(m_httpIdleLimit);
        pConnection->timer.async_wait([pConnection](const std::error_code& ec) {
            if (ec) return;
            std::error_code ignored;
            pConnection->socket.close(ignored);
        });
        asio::async_read_until(pConnection->socket, pConnection->buffer, "\r\n",
                               [this, pConnection, strRoot](const std::error_code& ec, std::size_t) {
                                   pConnection->timer.cancel();
                                   if (ec) {
                                       // Failed, too long, timed out or given way: closed without an answer.
                                       ForgetHttpConnection(pConnection);
                                       return;
                                   }
                                   m_httpUnanswered.remove(pConnection);
                                   AnswerHttpRequest(pConnection, strRoot);
                               });
    }

    // HTTP thread: what the peer has sent so far, without waiting; false when
    // it has closed or failed.
    static bool ReadWhatArrived(structHttpConnection& connection)
    {
        std::error_code ec;
        connection.socket.non_blocking(true, ec);
        if (ec) return false;
        const std::size_t n = connection.socket.read_some(connection.buffer.prepare(kMaxHttpRequestLine), ec);
        connection.buffer.commit(n);
        return !ec || ec == asio::error::would_block || ec == asio::error::try_again;
    }

    static bool HasRequestLine(const structHttpConnection& connection)
    {
        const std::string strSoFar(asio::buffers_begin(connection.buffer.data()),
                                   asio::buffers_end(connection.buffer.data()));
        return strSoFar.find("\r\n") != std::string::npos;
    }

    void AnswerHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection, const std::string& strRoot)
    {
        std::string strLine(asio::buffers_begin(pConnection->buffer.data()),
                            asio::buffers_end(pConnection->buffer.data()));
        const structHttpDecision decision = DecideHttpRequest(strLine, strRoot);
        Respond(pConnection, decision.nStatus == 200 ? HttpFileResponse(decision.strFile)
                                                     : HttpErrorResponse(decision.nStatus, decision.strReason));
    }

    void Respond(const std::shared_ptr<structHttpConnection>& pConnection, std::string strResponse)
    {
        auto pText = std::make_shared<std::string>(std::move(strResponse));
        // A peer that does not read its answer is closed: it holds a place.
        pConnection->timer.expires_after(kHttpAnswerLimit);
        pConnection->timer.async_wait([pConnection](const std::error_code& ec) {
            if (ec) return;
            std::error_code ignored;
            pConnection->socket.close(ignored);
        });
        asio::async_write(pConnection->socket, asio::buffer(*pText),
                          [this, pConnection, pText](const std::error_code&, std::size_t) {
                              pConnection->timer.cancel();
                              std::error_code ignored;
                              pConnection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                              pConnection->socket.close(ignored);
                              ForgetHttpConnection(pConnection);
                          });
    }

    const unsigned short m_nWebSocketPort, m_nHttpPort;  // as made: 0 for any free one
    std::atomic<unsigned short> m_nBoundWebSocketPort{0}, m_nBoundHttpPort{0};  // as listened on
    const std::size_t m_nMaxBuffered;
    const std::chrono::milliseconds m_httpIdleLimit;  // a phone's time to send its request line
    std::atomic<bool> m_bRunning{false}, m_bListening{false}, m_bWsLoopRunning{false}, m_bHttpLoopRunning{false};
    asio::io_context m_wsLoop;
    WsServer m_endpoint;
    std::thread m_wsThread;
    std::unique_ptr<asio::steady_timer> m_pSendTimer;
    asio::io_context m_httpLoop;
    std::unique_ptr<asio::ip::tcp::acceptor> m_pAcceptor;
    std::thread m_httpThread;
    int m_nHttpConnections = 0;  // on the HTTP thread only
    std::list<HttpConnectionPtr> m_httpUnanswered;  // oldest first; on the HTTP thread only

    std::mutex m_connectionLock;
    std::set<Handle, std::owner_less<Handle>> m_connections;
    std::map<Handle, structSent, std::owner_less<Handle>> m_sent;  // on the WebSocket thread only
    // What makes the lap frames, once each for every phone (WebSocket thread).
    std::shared_ptr<structPhoneConfig::con_msg_manager_type> m_pFrameMessages =
        std::make_shared<structPhoneConfig::con_msg_manager_type>();
    structPhoneConfig::rng_type m_frameRandom;
    websocketpp::processor::hybi13<structPhoneConfig> m_frameMaker{false, true, m_pFrameMessages, m_frameRandom};
    std::mutex m_addressLock;
    std::string m_strAddress;
    std::mutex m_laneLock;
    std::optional<std::vector<structPhoneLaneInfo>> m_lanes;
    std::string m_strTrackName;
    std::mutex m_lapLock;
    std::deque<std::string> m_lapQueue;
    bool m_bSendArmed = false;  // the send timer runs or is about to; under m_lapLock
    std::chrono::steady_clock::time_point m_lastSend;  // of the last flush; under m_lapLock
};

// What the engine holds: the front keeps the network libraries out of the
// rest of the program.
class CPhoneServerFront : public IPhoneServer
{
public:
    CPhoneServerFront(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered,
                      int nHttpIdleMs)
        : m_server(nWebSocketPort, nHttpPort, nMaxBuffered, nHttpIdleMs) {}
    void Start(const std::string& strAddress) override { m_server.Start(strAddress); }
    void Stop() override { m_server.Stop(); }
    bool IsRunning() const override { return m_server.IsRunning(); }
    void QueueLapLine(const std::string& strLine) override { m_server.QueueLapLine(strLine); }
    std::string GetPhoneServerLog() override { return GetPhoneServerLogText(); }
    int GetPhoneConnectionCount() override { return m_server.GetConnectionCount(); }
    bool HasNewPhoneServerLog() override { return HasNewPhoneServerLogLines(); }
    bool IsPhoneServerListening() const override { return m_server.IsListening(); }
    unsigned short GetWebSocketPort() const override { return m_server.WebSocketPort(); }
    unsigned short GetHttpPort() const override { return m_server.HttpPort(); }

private:
    CPhoneServer m_server;
};
}  // namespace

IPhoneServer* CreatePhoneServer(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered,
                                int nHttpIdleMs)
{
    return new CPhoneServerFront(nWebSocketPort, nHttpPort, nMaxBuffered, nHttpIdleMs);
}
void DestroyPhoneServer(IPhoneServer* pServer)
{
    if (pServer) pServer->Stop();
    delete pServer;
}
void StartPhoneServer(IPhoneServer* pServer, const std::string& strAddress)
{
    if (pServer) pServer->Start(strAddress);
}
void StopPhoneServer(IPhoneServer* pServer)
{
    if (pServer) pServer->Stop();
}
