// The phone server's lap sends, on the WebSocket thread: the lap lines the
// history log queues, sent to every phone at most once a period as frames
// made once for all; and what waits for each phone in the program (the
// bytes its socket has not taken, and a cost a message), whose bound closes
// a phone that does not read, whether it is sent laps or pings.
#include "Network/Phones/PhoneWebSocketServer.h"

#include "Platform/Sockets/TcpSendProgress.h"

#include <algorithm>

namespace {
// What one message waiting for a phone costs the program besides its bytes
// (the library keeps each in an object of its own).
constexpr std::size_t kWaitingMessageCost = 256;
// Laps are sent at most once in this time: a lap queued when none went out
// in the last period goes at once, later ones are gathered until one period
// after that send.
constexpr auto kSendPeriod = std::chrono::milliseconds(100);
}  // namespace

void CPhoneWebSocketServer::QueueLapLine(const std::string& strLine)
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

void CPhoneWebSocketServer::ArmSendTimer(std::chrono::steady_clock::time_point due)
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

void CPhoneWebSocketServer::OnSendTimer(const std::error_code& ec)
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

bool CPhoneWebSocketServer::TakeNextLapLine(std::vector<WsServer::message_ptr>& frames)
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

CPhoneWebSocketServer::WsServer::message_ptr CPhoneWebSocketServer::TextFrame(const std::string& strText)
{
    WsServer::message_ptr pMessage = m_pFrameMessages->get_message(websocketpp::frame::opcode::text, strText.size());
    pMessage->set_payload(strText);
    WsServer::message_ptr pFrame = m_pFrameMessages->get_message();
    m_frameMaker.prepare_data_frame(pMessage, pFrame);
    return pFrame;
}

void CPhoneWebSocketServer::Broadcast(const std::vector<WsServer::message_ptr>& frames)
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

bool CPhoneWebSocketServer::OnPing(Handle h, const std::string& strPayload)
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

void CPhoneWebSocketServer::Drop(Handle h)
{
    m_sent.erase(h);
    websocketpp::lib::error_code ec;
    WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
    if (ec) return;
    pConnection->terminate(ec);
    // The socket is reset now, and what waits in it is thrown away: a
    // close would go out behind the bytes the phone does not take, so a
    // phone that stopped reading would never see it, and the socket would
    // be kept until the system gave up on it.
    asio::ip::tcp::socket& socket = pConnection->get_raw_socket();
    std::error_code ignored;
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

void CPhoneWebSocketServer::LogNotReading()
{
    AddPhoneServerLog("Phone not reading, disconnected. Number of connected devices: " +
                      std::to_string(GetConnectionCount()));
}

std::uint64_t CPhoneWebSocketServer::FrameSize(std::size_t nPayload)
{
    return nPayload + (nPayload < 126 ? 2 : nPayload <= 0xFFFF ? 4 : 10);
}

bool CPhoneWebSocketServer::Taken(const Handle& h, std::uint64_t& nTaken)
{
    websocketpp::lib::error_code ec;
    WsServer::connection_ptr pConnection = m_endpoint.get_con_from_hdl(h, ec);
    if (ec) return false;
    return TcpBytesWritten(pConnection->get_raw_socket().native_handle(), nTaken);
}

void CPhoneWebSocketServer::StartCounting(const Handle& h)
{
    structSent& sent = m_sent[h];
    sent.bKnown = Taken(h, sent.nTakenAtOpen);
}

void CPhoneWebSocketServer::Count(const Handle& h, std::size_t nPayload)
{
    const auto it = m_sent.find(h);
    if (it == m_sent.end()) return;
    it->second.nGiven += FrameSize(nPayload);
    it->second.ends.push_back(it->second.nGiven);
}

std::size_t CPhoneWebSocketServer::Waiting(const Handle& h)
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
