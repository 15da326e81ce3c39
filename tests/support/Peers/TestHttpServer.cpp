/*
 * Serves scripted HTTP answers on a loopback port the system picks, all on one thread running an
 * asio context. The constructor binds and starts the accept loop before that thread runs. Each
 * accepted connection becomes a session that reads the request head, records it, asks the test's
 * function for a reply and writes that reply piece by piece. Requests() is read from the test's
 * thread while sessions append on the server thread, so that list alone is guarded by the mutex.
 */
#include "TestHttpServer.h"

#include <asio.hpp>

#include <chrono>
#include <mutex>
#include <thread>

using asio::ip::tcp;

struct CTestHttpServer::structImpl
{
    asio::io_context io;
    tcp::acceptor acceptor{io};
    ReplyFunction fnReply;
    std::thread thread;
    mutable std::mutex lock;
    std::vector<std::string> vecRequests;
    // Connections that never get an answer (touched on the server's thread only).
    struct structSession;
    // A shared pointer here keeps a session, and with it its socket, alive after its last handler
    // has run; without it the socket would close as soon as the read handler returned.
    std::vector<std::shared_ptr<structSession>> vecHeld;

    void Accept();
};

struct CTestHttpServer::structImpl::structSession : std::enable_shared_from_this<structSession>
{
    structSession(CTestHttpServer::structImpl& impl, tcp::socket socket)
        : impl(impl), socket(std::move(socket)), timer(impl.io)
    {
    }

    void Start()
    {
        auto self = shared_from_this();
        asio::async_read_until(socket, buffer, "\r\n\r\n", [self](const asio::error_code& ec, size_t nBytes) {
            if (ec) return;
            const auto data = self->buffer.data();
            // nBytes ends just after the blank line, so only the head is recorded; body bytes the
            // read brought along stay unread in the buffer.
            const std::string strRequest(asio::buffers_begin(data), asio::buffers_begin(data) + nBytes);
            {
                std::lock_guard<std::mutex> lock(self->impl.lock);
                self->impl.vecRequests.push_back(strRequest);
            }
            // The test's function runs on the server thread, not the test's.
            self->reply = self->impl.fnReply(strRequest);
            if (self->reply.bNeverAnswer) {
                self->impl.vecHeld.push_back(self);
                return;
            }
            self->WriteNext();
        });
    }

    void WriteNext()
    {
        // After the last write, or at once when vecWrites is empty, the connection is shut down
        // and closed; a client reading until the close sees the response end there.
        if (nNext >= reply.vecWrites.size()) {
            asio::error_code ec;
            socket.shutdown(tcp::socket::shutdown_both, ec);
            socket.close(ec);
            return;
        }
        auto self = shared_from_this();
        auto write = [self] {
            // The string lives in reply, which the captured self keeps alive until the write
            // completes.
            const std::string& strData = self->reply.vecWrites[self->nNext++];
            asio::async_write(self->socket, asio::buffer(strData), [self](const asio::error_code& ec, size_t) {
                if (!ec) self->WriteNext();
            });
        };
        // Only the first write goes out at once. With three writes and a pause of 500 ms, the
        // second starts 500 ms after the first finished and the third 500 ms after that.
        if (nNext == 0 || reply.nPauseMilliseconds <= 0) {
            write();
            return;
        }
        timer.expires_after(std::chrono::milliseconds(reply.nPauseMilliseconds));
        timer.async_wait([write](const asio::error_code& ec) {
            if (!ec) write();
        });
    }

    CTestHttpServer::structImpl& impl;
    tcp::socket socket;
    asio::steady_timer timer;
    asio::streambuf buffer;
    CTestHttpServer::structReply reply;
    size_t nNext = 0;
};

void CTestHttpServer::structImpl::Accept()
{
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        if (ec) return;
        std::make_shared<structSession>(*this, std::move(socket))->Start();
        Accept();
    });
}

CTestHttpServer::CTestHttpServer(ReplyFunction fnReply) : m_pImpl(std::make_unique<structImpl>())
{
    m_pImpl->fnReply = std::move(fnReply);
    // Port 0 lets the system choose a free port; Port() reads it back from the acceptor.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    m_pImpl->acceptor.open(endpoint.protocol());
    m_pImpl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_pImpl->acceptor.bind(endpoint);
    m_pImpl->acceptor.listen();
    // The pending accept gives io.run() work, so the thread does not return at once.
    m_pImpl->Accept();
    m_pImpl->thread = std::thread([p = m_pImpl.get()] { p->io.run(); });
}

CTestHttpServer::~CTestHttpServer()
{
    // stop() makes run() return; the join comes before any member goes, so no handler can still
    // touch them.
    m_pImpl->io.stop();
    if (m_pImpl->thread.joinable()) m_pImpl->thread.join();
    // Held and pending sessions go with the context's handlers.
    m_pImpl->vecHeld.clear();
}

unsigned short CTestHttpServer::Port() const { return m_pImpl->acceptor.local_endpoint().port(); }

std::string CTestHttpServer::Host() const { return "127.0.0.1:" + std::to_string(Port()); }

std::vector<std::string> CTestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->lock);
    return m_pImpl->vecRequests;
}

std::string CTestHttpServer::Response(const std::string& strStatus, const std::string& strBody,
                                      const std::string& strHeaders)
{
    return "HTTP/1.1 " + strStatus + "\r\n" + strHeaders + "Content-Length: " + std::to_string(strBody.size()) +
           "\r\nConnection: close\r\n\r\n" + strBody;
}
