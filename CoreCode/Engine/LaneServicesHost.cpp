/*
 * Keeps the installed lane services host in an atomic pointer; while it is null, LaneServicesHost
 * returns the file's static default host instead.
 */
#include "CoreCode/Engine/LaneServicesHost.h"

#include <atomic>

namespace {
CDefaultLaneServicesHost g_defaultHost;
std::atomic<ILaneServicesHost*> g_pLaneServicesHost{nullptr};
}  // namespace

ILaneServicesHost& LaneServicesHost()
{
    ILaneServicesHost* pHost = g_pLaneServicesHost.load();
    return pHost ? *pHost : g_defaultHost;
}

void SetLaneServicesHost(ILaneServicesHost* pHost)
{
    g_pLaneServicesHost.store(pHost);
}
