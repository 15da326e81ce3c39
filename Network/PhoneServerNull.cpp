// Until the phone server exists: a server object that only keeps its state.
#include "PhoneServer.h"

namespace {
// Start and Stop only set a flag, so IsRunning reports the last call made; the address is never
// used.
class CNullPhoneServer : public IPhoneServer
{
public:
    void Start(const std::string&) override { m_bRunning = true; }
    void Stop() override { m_bRunning = false; }
    bool IsRunning() const override { return m_bRunning; }
    // Lap lines are dropped whether or not the server counts as running.
    void QueueLapLine(const std::string&) override {}

private:
    bool m_bRunning = false;
};
}  // namespace

IPhoneServer* CreatePhoneServer() { return new CNullPhoneServer(); }
void DestroyPhoneServer(IPhoneServer* pServer) { delete pServer; }
// A null server is skipped here and in StopPhoneServer.
void StartPhoneServer(IPhoneServer* pServer, const std::string& strAddress)
{
    if (pServer) pServer->Start(strAddress);
}
void StopPhoneServer(IPhoneServer* pServer)
{
    if (pServer) pServer->Stop();
}
