/*
 * Connects the link server and client to the rest of the program through one stateless object,
 * installed behind both the runtime seam and the hand-over seam. Each query or command only peeks
 * at the current server or client instance and never creates one. When a side does not exist, the
 * query answers false, 0 or an empty name, and the command does nothing.
 */
#include "Network/Link/LinkPlugIn.h"

#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkServer.h"

namespace {
CLinkPlugIn g_plugIn;
}

void CLinkPlugIn::Install()
{
    CLinkRuntimeSeam::Install(&g_plugIn);
    CLinkHandOverSeam::Install(&g_plugIn);
}

void CLinkPlugIn::Remove()
{
    // Taken out in the reverse order of Install.
    CLinkHandOverSeam::RemoveInstalled();
    CLinkRuntimeSeam::RemoveInstalled();
}

void CLinkPlugIn::InstallIfNone()
{
    CLinkRuntimeSeam::InstallIfNone(&g_plugIn);
    CLinkHandOverSeam::InstallIfNone(&g_plugIn);
}

void CLinkPlugIn::RemoveIfInstalled()
{
    CLinkHandOverSeam::Remove(&g_plugIn);
    CLinkRuntimeSeam::Remove(&g_plugIn);
}

bool CLinkPlugIn::IsServerRunning()
{
    CLinkServer* p = CLinkServer::PeekInstance();
    return p && p->IsRunning();
}

bool CLinkPlugIn::IsClientRunning()
{
    CLinkClient* p = CLinkClient::PeekInstance();
    return p && p->IsRunning();
}

int CLinkPlugIn::GetClientSocket()
{
    CLinkClient* p = CLinkClient::PeekInstance();
    // 0 when no client instance exists.
    return p ? p->GetSocket() : 0;
}

std::string CLinkPlugIn::GetClientName()
{
    CLinkClient* p = CLinkClient::PeekInstance();
    return p ? p->GetClientName() : std::string();
}

std::string CLinkPlugIn::GetServerName()
{
    CLinkServer* p = CLinkServer::PeekInstance();
    return p ? p->GetServerName() : std::string();
}

std::string CLinkPlugIn::GetSignedOnName(int nOrigin)
{
    CLinkServer* p = CLinkServer::PeekInstance();
    return p ? p->GetClientName(nOrigin) : std::string();
}

void CLinkPlugIn::ClientOnMessage(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    // A message for a client that does not exist is dropped.
    if (CLinkClient* p = CLinkClient::PeekInstance()) p->OnMessage(pMessage, nLength);
}

void CLinkPlugIn::ServerHandleMessage(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    if (CLinkServer* p = CLinkServer::PeekInstance()) p->HandleMessage(pMessage, nLength);
}

void CLinkPlugIn::StopServer()
{
    if (CLinkServer* p = CLinkServer::PeekInstance()) p->Stop();
}

void CLinkPlugIn::StopClient()
{
    if (CLinkClient* p = CLinkClient::PeekInstance()) p->Stop();
}

void CLinkPlugIn::OnScoreboardTick()
{
    // Each side gets its tick only while it runs; the log flush below runs on every tick, even
    // with neither side running.
    CLinkServer* pServer = CLinkServer::PeekInstance();
    // (The server's accept thread keeps the sign-on deadlines itself.)
    if (pServer && pServer->IsRunning()) pServer->Housekeeping();
    CLinkClient* pClient = CLinkClient::PeekInstance();
    if (pClient && pClient->IsRunning()) pClient->Watchdog();
    // The sums of the repeated lines whose second is over, in either role.
    LinkLog().FlushRepeated();
}
