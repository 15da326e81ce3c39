#include "Network/Phones/PhoneHttpServer.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Network/Phones/PhoneLoopJob.h"
#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneServerContext.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {
// The connections held at a time, at most. A phone sends its request at
// once: one that has waited this long without its whole request line gives
// way before a younger one.
constexpr int kMostHttpConnections = 4096;
constexpr std::chrono::milliseconds kHttpGiveWayAfter{500};
// What the listening queue gives at one turn of the loop.
constexpr int kTakenPerTurn = 64;
// How long a peer has to read the answer to its request.
constexpr std::chrono::seconds kHttpAnswerLimit{30};
}  // namespace

int CPhoneHttpServer::MostHttpConnections() { return static_cast<int>(CrowdPlaces(4, kMostHttpConnections)); }

CPhoneHttpServer::CPhoneHttpServer(unsigned short nHttpPort, int nHttpIdleMs, const std::atomic<bool>& bRunning,
                                   std::function<std::string()> fnAddress, int nMostConnections)
    : m_nHttpPort(nHttpPort), m_httpIdleLimit(nHttpIdleMs), m_bRunning(bRunning), m_fnAddress(std::move(fnAddress)),
      m_nGivenMost(nMostConnections),
      m_nMostConnections(nMostConnections > 0 ? nMostConnections : MostHttpConnections())
{
}

CPhoneHttpServer::~CPhoneHttpServer() = default;

CPhoneHttpServer::structHttpConnection::structHttpConnection(asio::io_context& loop)
    : socket(loop), timer(loop), buffer(kMaxHttpRequestLine)
{
}

void CPhoneHttpServer::Restart()
{
    // The descriptors may have been raised or lowered since.
    if (m_nGivenMost <= 0) m_nMostConnections = MostHttpConnections();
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
        m_bWaitingForPlace = false;
        if (m_pPlaceTimer) m_pPlaceTimer->cancel();
        m_bPausedForDescriptors = false;
        if (m_pShortageTimer) m_pShortageTimer->cancel();
    });
}

void CPhoneHttpServer::StopLoop() { m_httpLoop.stop(); }

void CPhoneHttpServer::Join()
{
    if (m_httpThread.joinable()) m_httpThread.join();
}

unsigned short CPhoneHttpServer::Port() const { return m_nBoundHttpPort; }

void CPhoneHttpServer::StartWaiting(const HttpConnectionPtr& pConnection)
{
    std::list<HttpConnectionPtr>& waiting = m_waitingOf[pConnection->address];
    pConnection->itWaiting = waiting.insert(waiting.end(), pConnection);
    pConnection->bWaiting = true;
}

void CPhoneHttpServer::StopWaiting(const HttpConnectionPtr& pConnection)
{
    if (!pConnection->bWaiting) return;
    pConnection->bWaiting = false;
    const auto it = m_waitingOf.find(pConnection->address);
    it->second.erase(pConnection->itWaiting);
    if (it->second.empty()) m_waitingOf.erase(it);
}

void CPhoneHttpServer::ForgetHttpConnection(const HttpConnectionPtr& pConnection)
{
    if (pConnection->bCounted) {
        pConnection->bCounted = false;
        --m_nHttpConnections;
    }
    StopWaiting(pConnection);
    if (m_bPausedForDescriptors) {
        // Its descriptor is free (closed now, or as its last holder lets
        // go): a newcomer is taken at the loop's next turn.
        m_bPausedForDescriptors = false;
        if (m_pShortageTimer) m_pShortageTimer->cancel();
        asio::post(m_httpLoop, [this] { TakeHttpConnections(); });
        return;
    }
    if (m_bWaitingForPlace && m_nHttpConnections < m_nMostConnections) {
        m_bWaitingForPlace = false;
        if (m_pPlaceTimer) m_pPlaceTimer->cancel();
        // Taken at the loop's next turn, not inside the caller's work.
        asio::post(m_httpLoop, [this] { TakeHttpConnections(); });
    }
}

CPhoneHttpServer::ERequestLine CPhoneHttpServer::RequestLineSoFar(structHttpConnection& connection)
{
    // What the reads so far put into the buffer, and what waits in the socket.
    std::string strSoFar(asio::buffers_begin(connection.buffer.data()), asio::buffers_end(connection.buffer.data()));
    char peeked[kMaxHttpRequestLine];  // a request line may be that long
    const ssize_t n = ::recv(connection.socket.native_handle(), peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) strSoFar.append(peeked, static_cast<size_t>(n));
    if (strSoFar.find("\r\n") != std::string::npos) return ERequestLine::eWhole;
    return strSoFar.empty() ? ERequestLine::eNothing : ERequestLine::ePart;
}

bool CPhoneHttpServer::MakeHttpRoom()
{
    // The addresses by how many of their connections wait for their request
    // line, most first; of as many, the one whose oldest waited longest.
    struct structAddress
    {
        std::size_t nWaiting;
        std::chrono::steady_clock::time_point oldest;
        std::list<HttpConnectionPtr>* pWaiting;
    };
    std::vector<structAddress> order;
    order.reserve(m_waitingOf.size());
    for (auto& [address, waiting] : m_waitingOf)
        order.push_back({waiting.size(), waiting.front()->acceptedAt, &waiting});
    std::sort(order.begin(), order.end(), [](const structAddress& a, const structAddress& b) {
        return a.nWaiting != b.nWaiting ? a.nWaiting > b.nWaiting : a.oldest < b.oldest;
    });
    const auto now = std::chrono::steady_clock::now();
    // First one that has waited half a second; else one that has sent part
    // of its line and not the rest (a phone sends its request whole), of any
    // age: a silent one younger than that may be a phone whose request is on
    // its way.
    for (const bool bOldOnly : {true, false})
        for (const structAddress& address : order)
            for (const HttpConnectionPtr& pOldest : *address.pWaiting) {
                const bool bOld = now - pOldest->acceptedAt >= kHttpGiveWayAfter;
                if (bOldOnly && !bOld) break;
                const ERequestLine eLine = RequestLineSoFar(*pOldest);
                // A request whose line has arrived is answered, not given way.
                if (eLine == ERequestLine::eWhole || (!bOld && eLine == ERequestLine::eNothing)) continue;
                const HttpConnectionPtr pKeep = pOldest;
                ForgetHttpConnection(pKeep);
                std::error_code ignored;
                pKeep->timer.cancel();
                pKeep->socket.close(ignored);
                return true;
            }
    return false;
}

void CPhoneHttpServer::WaitForHttpPlace()
{
    m_bWaitingForPlace = true;
    // A place freed takes the newcomer; else the oldest connection still
    // too young to give way may do so once it has waited long enough.
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> due;
    for (const auto& [address, waiting] : m_waitingOf)
        for (const HttpConnectionPtr& p : waiting) {
            if (p->acceptedAt + kHttpGiveWayAfter <= now) continue;
            if (!due || p->acceptedAt + kHttpGiveWayAfter < *due) due = p->acceptedAt + kHttpGiveWayAfter;
            break;
        }
    if (!due) return;
    m_pPlaceTimer = std::make_unique<asio::steady_timer>(m_httpLoop, *due);
    m_pPlaceTimer->async_wait([this](const std::error_code& ec) {
        if (ec || !m_bWaitingForPlace) return;
        m_bWaitingForPlace = false;
        TakeHttpConnections();
    });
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
    m_strRoot = PhoneServerRoot();
    m_bWaitingForPlace = false;
    m_bPausedForDescriptors = false;
    AddPhoneServerLog("Server-root: " + m_strRoot);
    if (listenError) {
        // The phones' page cannot be served; the laps still go out.
        AddPhoneServerLog("ZaDezIzorar: Could not listen on HTTP port " + std::to_string(m_nHttpPort) + ": " +
                          listenError.message());
    } else {
        AddPhoneServerLog("ZaDezIzorar ready at http://" + Address() + ":" + std::to_string(m_nBoundHttpPort));
        std::error_code ignored;
        m_pAcceptor->non_blocking(true, ignored);
        StartHttpAccept();
        m_httpLoop.run();
    }
    m_pPlaceTimer.reset();
    m_pShortageTimer.reset();
    m_pAcceptor.reset();
    m_bHttpLoopRunning = false;
    AddPhoneServerLog("ZaDezIzorar: HTTP thread shut down.");
}

void CPhoneHttpServer::StartHttpAccept()
{
    if (!m_bRunning || !m_pAcceptor || !m_pAcceptor->is_open()) return;
    m_pAcceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](const std::error_code& ec) {
        if (ec == asio::error::operation_aborted) return;
        // A wait that fails is tried again after a pause, never at once.
        if (ec) PauseForDescriptors(0);
        else TakeHttpConnections();
    });
}

void CPhoneHttpServer::TakeHttpConnections()
{
    for (int nTaken = 0; nTaken < kTakenPerTurn; ++nTaken) {
        if (!m_bRunning || !m_pAcceptor || !m_pAcceptor->is_open()) return;
        if (m_nHttpConnections >= m_nMostConnections) {
            // Room is made only for a newcomer that is there.
            pollfd waiting{m_pAcceptor->native_handle(), POLLIN, 0};
            if (::poll(&waiting, 1, 0) <= 0) break;
            if (!MakeHttpRoom()) {
                WaitForHttpPlace();
                return;
            }
        }
        auto pConnection = std::make_shared<structHttpConnection>(m_httpLoop);
        std::error_code ec;
        m_pAcceptor->accept(pConnection->socket, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            if (const std::string strLine = m_shortage.Drained(); !strLine.empty()) TraceLine(strLine);
            break;
        }
        if (ec && ec.category() == asio::error::get_system_category() && CAcceptShortage::IsShortage(ec.value())) {
            PauseForDescriptors(ec.value());
            return;
        }
        if (ec) continue;
        pConnection->acceptedAt = std::chrono::steady_clock::now();
        std::error_code endpointError;
        const asio::ip::tcp::endpoint peer = pConnection->socket.remote_endpoint(endpointError);
        if (!endpointError) pConnection->address = peer.address();
        if (endpointError || !ReadWhatArrived(*pConnection)) {
            std::error_code ignored;
            pConnection->socket.close(ignored);
            continue;
        }
        ++m_nHttpConnections;
        pConnection->bCounted = true;
        // A phone's whole request, there as it was taken: answered at once,
        // never waiting, never given way.
        if (HasRequestLine(*pConnection)) AnswerHttpRequest(pConnection);
        else ReadHttpRequest(pConnection);
    }
    // More may wait: looked at again at the loop's next turn.
    StartHttpAccept();
}

void CPhoneHttpServer::PauseForDescriptors(int nError)
{
    if (nError != 0)
        if (const std::string strLine = m_shortage.Failed(nError); !strLine.empty()) TraceLine(strLine);
    // The connection stays in the listening queue, which stays readable:
    // tried again after a pause, or as soon as a connection of this side
    // frees its descriptor.
    m_bPausedForDescriptors = true;
    m_pShortageTimer = std::make_unique<asio::steady_timer>(m_httpLoop, CAcceptShortage::kPause);
    m_pShortageTimer->async_wait([this](const std::error_code& ec) {
        if (ec || !m_bPausedForDescriptors) return;
        m_bPausedForDescriptors = false;
        TakeHttpConnections();
    });
}

void CPhoneHttpServer::ReadHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection)
{
    StartWaiting(pConnection);
    // A phone that never finishes its request line is closed.
    pConnection->timer.expires_after(m_httpIdleLimit);
    pConnection->timer.async_wait([pConnection](const std::error_code& ec) {
        if (ec) return;
        std::error_code ignored;
        pConnection->socket.close(ignored);
    });
    asio::async_read_until(pConnection->socket, pConnection->buffer, "\r\n",
                           [this, pConnection](const std::error_code& ec, std::size_t) {
                               pConnection->timer.cancel();
                               if (ec) {
                                   // Failed, too long, timed out or given way: closed without an answer.
                                   ForgetHttpConnection(pConnection);
                                   return;
                               }
                               StopWaiting(pConnection);
                               AnswerHttpRequest(pConnection);
                           });
}

bool CPhoneHttpServer::ReadWhatArrived(structHttpConnection& connection)
{
    std::error_code ec;
    connection.socket.non_blocking(true, ec);
    if (ec) return false;
    // Kept as it came: a connection holds only what its peer has sent.
    char arrived[kMaxHttpRequestLine];
    const std::size_t n = connection.socket.read_some(asio::buffer(arrived), ec);
    if (n > 0) {
        asio::buffer_copy(connection.buffer.prepare(n), asio::buffer(arrived, n));
        connection.buffer.commit(n);
    }
    return !ec || ec == asio::error::would_block || ec == asio::error::try_again;
}

bool CPhoneHttpServer::HasRequestLine(const structHttpConnection& connection)
{
    const std::string strSoFar(asio::buffers_begin(connection.buffer.data()),
                               asio::buffers_end(connection.buffer.data()));
    return strSoFar.find("\r\n") != std::string::npos;
}

void CPhoneHttpServer::AnswerHttpRequest(const std::shared_ptr<structHttpConnection>& pConnection)
{
    std::string strLine(asio::buffers_begin(pConnection->buffer.data()), asio::buffers_end(pConnection->buffer.data()));
    const structHttpDecision decision = DecideHttpRequest(strLine, m_strRoot);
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
