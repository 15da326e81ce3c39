#include "Network/Phones/PhoneHttpServer.h"

#include "Network/Phones/PhoneLoopJob.h"
#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneServerContext.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <map>

namespace {
// At most this many HTTP connections at a time, and this many unanswered of
// one address. A phone sends its request at once; a connection that waits
// for its request line is the one that gives way to a newer one: the
// address's oldest beyond its cap; when the server is full, the oldest of
// the address holding the most waiting connections.
constexpr int kMaxHttpConnections = 64;
constexpr int kMaxHttpUnansweredPerAddress = 8;
// How long a peer has to read the answer to its request.
constexpr std::chrono::seconds kHttpAnswerLimit{30};
}  // namespace

CPhoneHttpServer::CPhoneHttpServer(unsigned short nHttpPort, int nHttpIdleMs, const std::atomic<bool>& bRunning,
                                   std::function<std::string()> fnAddress)
    : m_nHttpPort(nHttpPort), m_httpIdleLimit(nHttpIdleMs), m_bRunning(bRunning), m_fnAddress(std::move(fnAddress))
{
}

CPhoneHttpServer::~CPhoneHttpServer() = default;

CPhoneHttpServer::structHttpConnection::structHttpConnection(asio::io_context& loop)
    : socket(loop), timer(loop), buffer(kMaxHttpRequestLine)
{
}

void CPhoneHttpServer::Restart()
{
    m_nBoundHttpPort = 0;
    m_httpLoop.restart();
}

void CPhoneHttpServer::StartThread(const std::error_code& listenError)
{
    m_httpThread = std::thread([this, listenError] { HttpThread(listenError); });
}

void CPhoneHttpServer::StopAccepting()
{
    RunPhoneLoopJob(m_httpLoop, m_bHttpLoopRunning, [this] {
        std::error_code ec;
        if (m_pAcceptor) m_pAcceptor->close(ec);
    });
}

void CPhoneHttpServer::StopLoop() { m_httpLoop.stop(); }

void CPhoneHttpServer::Join()
{
    if (m_httpThread.joinable()) m_httpThread.join();
}

unsigned short CPhoneHttpServer::Port() const { return m_nBoundHttpPort; }

void CPhoneHttpServer::ForgetHttpConnection(const HttpConnectionPtr& pConnection)
{
    if (pConnection->bCounted) {
        pConnection->bCounted = false;
        --m_nHttpConnections;
    }
    m_httpUnanswered.remove(pConnection);
}

bool CPhoneHttpServer::CloseOldestUnanswered(const asio::ip::address& address)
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

bool CPhoneHttpServer::MakeHttpRoom(const asio::ip::address& address)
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

std::error_code CPhoneHttpServer::ListenHttp()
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

void CPhoneHttpServer::HttpThread(const std::error_code& listenError)
{
    NameThisThread("phone http");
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

void CPhoneHttpServer::StartHttpAccept(const std::string& strRoot)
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

void CPhoneHttpServer::ReadHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection,
                                       const std::string& strRoot)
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

bool CPhoneHttpServer::ReadWhatArrived(structHttpConnection& connection)
{
    std::error_code ec;
    connection.socket.non_blocking(true, ec);
    if (ec) return false;
    const std::size_t n = connection.socket.read_some(connection.buffer.prepare(kMaxHttpRequestLine), ec);
    connection.buffer.commit(n);
    return !ec || ec == asio::error::would_block || ec == asio::error::try_again;
}

bool CPhoneHttpServer::HasRequestLine(const structHttpConnection& connection)
{
    const std::string strSoFar(asio::buffers_begin(connection.buffer.data()),
                               asio::buffers_end(connection.buffer.data()));
    return strSoFar.find("\r\n") != std::string::npos;
}

void CPhoneHttpServer::AnswerHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection,
                                         const std::string& strRoot)
{
    std::string strLine(asio::buffers_begin(pConnection->buffer.data()), asio::buffers_end(pConnection->buffer.data()));
    const structHttpDecision decision = DecideHttpRequest(strLine, strRoot);
    Respond(pConnection, decision.nStatus == 200 ? HttpFileResponse(decision.strFile)
                                                 : HttpErrorResponse(decision.nStatus, decision.strReason));
}

void CPhoneHttpServer::Respond(const std::shared_ptr<structHttpConnection>& pConnection, std::string strResponse)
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
