// The phone server's WebSocket side accepting, on the WebSocket thread: what
// waits in the listening queue is taken a share at a time, each connection
// when it has a place (the places come from the descriptors), and its
// handshake started; a full server makes room from the address holding the
// most; an accept that fails for want of descriptors waits before it tries
// again.
#include "Network/Phones/PhoneWebSocketServer.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Processes/DescriptorLimit.h"

#include <poll.h>

#include <algorithm>
#include <vector>

namespace {
// The connections held at a time, at most.
constexpr std::size_t kMostWebSocketConnections = 4096;
// A phone's handshake comes at once: one that has not finished it in this
// time gives way before a phone does.
constexpr std::chrono::milliseconds kHandshakeGiveWayAfter{500};
// What the listening queue gives at one turn of the loop.
constexpr int kWebSocketsTakenPerTurn = 64;
}  // namespace

int CPhoneWebSocketServer::MostWebSocketConnections()
{
    return static_cast<int>(CrowdPlaces(4, kMostWebSocketConnections));
}

void CPhoneWebSocketServer::StartAccept()
{
    if (!m_bRunning || !m_pAcceptor || !m_pAcceptor->is_open()) return;
    m_pAcceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](const std::error_code& ec) {
        if (ec == asio::error::operation_aborted) return;
        // A wait that fails is tried again after a pause, never at once.
        if (ec) PauseAccepting(0);
        else TakeConnections();
    });
}

void CPhoneWebSocketServer::TakeConnections()
{
    for (int nTaken = 0; nTaken < kWebSocketsTakenPerTurn; ++nTaken) {
        if (!m_bRunning || !m_pAcceptor || !m_pAcceptor->is_open()) return;
        if (static_cast<int>(m_places.size()) >= m_nMostConnections) {
            // Room is made only for a newcomer that is there.
            pollfd waiting{m_pAcceptor->native_handle(), POLLIN, 0};
            if (::poll(&waiting, 1, 0) <= 0) break;
            if (!MakeRoom()) {
                WaitForPlace();
                return;
            }
        }
        asio::ip::tcp::socket socket(m_wsLoop);
        std::error_code ec;
        m_pAcceptor->accept(socket, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            if (const std::string strLine = m_shortage.Drained(); !strLine.empty()) TraceLine(strLine);
            break;
        }
        if (ec && ec.category() == asio::error::get_system_category() && CAcceptShortage::IsShortage(ec.value())) {
            PauseAccepting(ec.value());
            return;
        }
        if (ec) continue;
        std::error_code peerError;
        const asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
        WsServer::connection_ptr pConnection = peerError ? nullptr : m_endpoint.get_connection();
        if (!pConnection) {
            socket.close(peerError);
            continue;
        }
        pConnection->get_raw_socket() = std::move(socket);
        const Handle h = pConnection->get_handle();
        std::list<Handle>& ofAddress = m_placesOf[peer.address()];
        structPlace& place = m_places[h];
        place.address = peer.address();
        place.acceptedAt = std::chrono::steady_clock::now();
        place.itOfAddress = ofAddress.insert(ofAddress.end(), h);
        // However it ends (refused, failed, closed, given way), its place is free.
        pConnection->set_termination_handler(
            [this](WsServer::connection_ptr pEnded) { LetPlaceGo(pEnded->get_handle()); });
        pConnection->start();
    }
    // More may wait: looked at again at the loop's next turn.
    StartAccept();
}

bool CPhoneWebSocketServer::MakeRoom()
{
    // The addresses by how many connections they hold, most first; of as
    // many, the one whose oldest came first.
    struct structAddress
    {
        std::size_t nHeld;
        std::chrono::steady_clock::time_point oldest;
        const std::list<Handle>* pHeld;
    };
    std::vector<structAddress> order;
    order.reserve(m_placesOf.size());
    for (const auto& [address, held] : m_placesOf)
        order.push_back({held.size(), m_places.at(held.front()).acceptedAt, &held});
    std::sort(order.begin(), order.end(), [](const structAddress& a, const structAddress& b) {
        return a.nHeld != b.nHeld ? a.nHeld > b.nHeld : a.oldest < b.oldest;
    });
    const auto now = std::chrono::steady_clock::now();
    // 1. One whose handshake has not come in half a second (a phone's comes
    // at once).
    for (const structAddress& address : order)
        for (const Handle& h : *address.pHeld) {
            const structPlace& place = m_places.at(h);
            if (!place.bOpen && now - place.acceptedAt >= kHandshakeGiveWayAfter) {
                GiveWay(h);
                return true;
            }
        }
    // 2. The oldest phone of the address holding the most, when it holds more
    // than one: a crowd of one address cannot keep the phones of others out,
    // and a lone phone is the last to go.
    for (const structAddress& address : order) {
        if (address.nHeld < 2) break;
        for (const Handle& h : *address.pHeld)
            if (m_places.at(h).bOpen) {
                GiveWay(h);
                return true;
            }
    }
    return false;
}

void CPhoneWebSocketServer::WaitForPlace()
{
    m_bWaitingForPlace = true;
    // A place let go takes the newcomer; else the oldest handshake still too
    // young to give way may do so once it has had its time.
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> due;
    for (const auto& [h, place] : m_places) {
        if (place.bOpen || place.acceptedAt + kHandshakeGiveWayAfter <= now) continue;
        if (!due || place.acceptedAt + kHandshakeGiveWayAfter < *due) due = place.acceptedAt + kHandshakeGiveWayAfter;
    }
    if (!due) return;
    m_pPlaceTimer = std::make_unique<asio::steady_timer>(m_wsLoop, *due);
    m_pPlaceTimer->async_wait([this](const std::error_code& ec) {
        if (ec || !m_bWaitingForPlace) return;
        m_bWaitingForPlace = false;
        TakeConnections();
    });
}

void CPhoneWebSocketServer::PauseAccepting(int nError)
{
    if (nError != 0)
        if (const std::string strLine = m_shortage.Failed(nError); !strLine.empty()) TraceLine(strLine);
    // The connection stays in the listening queue, which stays readable:
    // tried again after a pause, or as soon as a connection of this side
    // frees its descriptor.
    m_bPausedAccepting = true;
    m_pPauseTimer = std::make_unique<asio::steady_timer>(m_wsLoop, CAcceptShortage::kPause);
    m_pPauseTimer->async_wait([this](const std::error_code& ec) {
        if (ec || !m_bPausedAccepting) return;
        m_bPausedAccepting = false;
        TakeConnections();
    });
}

void CPhoneWebSocketServer::LetPlaceGo(const Handle& h)
{
    const auto it = m_places.find(h);
    if (it == m_places.end()) return;  // given way, or of an earlier run
    const auto itAddress = m_placesOf.find(it->second.address);
    itAddress->second.erase(it->second.itOfAddress);
    if (itAddress->second.empty()) m_placesOf.erase(itAddress);
    m_places.erase(it);
    TakeWaitingNewcomer();
}

void CPhoneWebSocketServer::TakeWaitingNewcomer()
{
    // Taken at the loop's next turn, once the connection has let its
    // descriptor go, not inside the library's work.
    if (m_bPausedAccepting) {
        m_bPausedAccepting = false;
        if (m_pPauseTimer) m_pPauseTimer->cancel();
        asio::post(m_wsLoop, [this] { TakeConnections(); });
    } else if (m_bWaitingForPlace && static_cast<int>(m_places.size()) < m_nMostConnections) {
        m_bWaitingForPlace = false;
        if (m_pPlaceTimer) m_pPlaceTimer->cancel();
        asio::post(m_wsLoop, [this] { TakeConnections(); });
    }
}

void CPhoneWebSocketServer::GiveWay(Handle h)
{
    // Its place is the newcomer's now; the connection ends at once.
    const auto it = m_places.find(h);
    if (it != m_places.end()) {
        const auto itAddress = m_placesOf.find(it->second.address);
        itAddress->second.erase(it->second.itOfAddress);
        if (itAddress->second.empty()) m_placesOf.erase(itAddress);
        m_places.erase(it);
    }
    // A phone's close is told as any other's.
    Drop(h);
}
