// Compiled as C++17, as the phone server: websocketpp does not compile as C++20.
#include "PhoneClient.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using WsClient = websocketpp::client<websocketpp::config::asio_client>;

// State shared by the caller's thread and the websocketpp run thread: the handlers set bOpen,
// bClosed and frames under lock and notify changed, which the Connect and Wait methods sleep on.
struct CPhoneClient::structImpl
{
    WsClient client;
    std::thread thread;
    websocketpp::connection_hdl hdl;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> frames;
    bool bOpen = false, bClosed = false;
};

CPhoneClient::CPhoneClient() : m_pImpl(std::make_unique<structImpl>())
{
    WsClient& c = m_pImpl->client;
    c.clear_access_channels(websocketpp::log::alevel::all);
    c.clear_error_channels(websocketpp::log::elevel::all);
    c.init_asio();
    // The handlers keep this raw pointer, which stays valid because the destructor stops the
    // client and joins the run thread before m_pImpl is freed.
    structImpl* p = m_pImpl.get();
    c.set_open_handler([p](websocketpp::connection_hdl) {
        std::lock_guard<std::mutex> lock(p->lock);
        p->bOpen = true;
        p->changed.notify_all();
    });
    auto closed = [p](websocketpp::connection_hdl) {
        std::lock_guard<std::mutex> lock(p->lock);
        p->bClosed = true;
        p->changed.notify_all();
    };
    c.set_close_handler(closed);
    // A failed connect also counts as closed, so Connect wakes at once instead of waiting out its
    // whole timeout.
    c.set_fail_handler(closed);
    c.set_message_handler([p](websocketpp::connection_hdl, WsClient::message_ptr msg) {
        std::lock_guard<std::mutex> lock(p->lock);
        p->frames.push_back(msg->get_payload());
        p->changed.notify_all();
    });
}

CPhoneClient::~CPhoneClient()
{
    // Close runs before stop so the close handshake can still go through the running io loop.
    Close();
    m_pImpl->client.stop();
    if (m_pImpl->thread.joinable()) m_pImpl->thread.join();
}

bool CPhoneClient::Connect(unsigned short nPort, std::chrono::milliseconds timeout)
{
    websocketpp::lib::error_code ec;
    WsClient::connection_ptr con = m_pImpl->client.get_connection("ws://127.0.0.1:" + std::to_string(nPort) + "/", ec);
    if (ec) return false;
    m_pImpl->hdl = con->get_handle();
    m_pImpl->client.connect(con);
    m_pImpl->thread = std::thread([this] { m_pImpl->client.run(); });
    std::unique_lock<std::mutex> lock(m_pImpl->lock);
    // Succeeds only if the open handler ran and no close or fail came first; a connection that
    // opens and is closed at once yields false.
    return m_pImpl->changed.wait_for(lock, timeout, [this] { return m_pImpl->bOpen || m_pImpl->bClosed; }) &&
           m_pImpl->bOpen && !m_pImpl->bClosed;
}

void CPhoneClient::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_pImpl->lock);
        // The lock is released before close() so the close handler can take it when it fires.
        if (!m_pImpl->bOpen || m_pImpl->bClosed) return;
    }
    websocketpp::lib::error_code ec;
    m_pImpl->client.close(m_pImpl->hdl, websocketpp::close::status::normal, "bye", ec);
    WaitForClose(std::chrono::seconds(2));
}

std::vector<std::string> CPhoneClient::WaitForFrames(size_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_pImpl->lock);
    // On timeout this returns fewer than n frames, so callers check the size; frames are never
    // cleared, so each call returns everything received since connecting.
    m_pImpl->changed.wait_for(lock, timeout, [this, n] { return m_pImpl->frames.size() >= n; });
    return m_pImpl->frames;
}

bool CPhoneClient::WaitForClose(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_pImpl->lock);
    return m_pImpl->changed.wait_for(lock, timeout, [this] { return m_pImpl->bClosed; });
}

