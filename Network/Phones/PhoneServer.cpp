// The phone server as the core's wiring holds it (IPhoneServer): a front
// over CPhoneWebSocketServer (Network/Phones/PhoneWebSocketServer.h), which keeps
// the network libraries out of the rest of the program.
//
// This file is compiled as C++17 against the installed websocketpp headers,
// which do not compile as C++20 (CMakeLists.txt, the phone server).
#include "Network/Phones/PhoneServer.h"

#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneWebSocketServer.h"

namespace {
// What the engine holds: the front keeps the network libraries out of the
// rest of the program.
class CPhoneServerFront : public IPhoneServer
{
public:
    CPhoneServerFront(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered,
                      int nHttpIdleMs, int nMostHttpConnections, int nMostWebSocketConnections)
        : m_server(nWebSocketPort, nHttpPort, nMaxBuffered, nHttpIdleMs, nMostHttpConnections,
                   nMostWebSocketConnections)
    {
    }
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
    CPhoneWebSocketServer m_server;
};
}  // namespace

IPhoneServer* CreatePhoneServer(unsigned short nWebSocketPort, unsigned short nHttpPort, std::size_t nMaxBuffered,
                                int nHttpIdleMs, int nMostHttpConnections, int nMostWebSocketConnections)
{
    return new CPhoneServerFront(nWebSocketPort, nHttpPort, nMaxBuffered, nHttpIdleMs, nMostHttpConnections,
                                 nMostWebSocketConnections);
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
