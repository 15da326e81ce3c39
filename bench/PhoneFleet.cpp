// Compiled as C++17, as the phone server: websocketpp does not compile as C++20.
#include "PhoneFleet.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <atomic>
#include <thread>

using WsFleetClient = websocketpp::client<websocketpp::config::asio_client>;

struct CPhoneFleet::structImpl
{
    WsFleetClient client;
    std::atomic<int> nOpen{0};
    std::thread loop;
};

CPhoneFleet::CPhoneFleet(int nPhones, unsigned short nPort, FrameFunction fnFrame)
    : m_pImpl(std::make_unique<structImpl>())
{
    WsFleetClient& client = m_pImpl->client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    client.init_asio();
    structImpl* p = m_pImpl.get();
    client.set_open_handler([p](websocketpp::connection_hdl) { ++p->nOpen; });
    const std::string strUri = "ws://127.0.0.1:" + std::to_string(nPort) + "/";
    for (int i = 0; i < nPhones; ++i) {
        websocketpp::lib::error_code ec;
        WsFleetClient::connection_ptr pConnection = client.get_connection(strUri, ec);
        if (ec) continue;
        pConnection->set_message_handler([fnFrame, i](websocketpp::connection_hdl, WsFleetClient::message_ptr msg) {
            fnFrame(i, msg->get_payload());
        });
        client.connect(pConnection);
    }
    m_pImpl->loop = std::thread([p] { p->client.run(); });
}

CPhoneFleet::~CPhoneFleet() { Stop(); }

int CPhoneFleet::OpenCount() const { return m_pImpl->nOpen; }

void CPhoneFleet::Stop()
{
    m_pImpl->client.stop();
    if (m_pImpl->loop.joinable()) m_pImpl->loop.join();
}
