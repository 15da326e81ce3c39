/*
 * Keeps the installed host in an atomic pointer, and LaneServicesHost returns the file's own
 * default host while none is set.
 */
#include "LaneServicesHost.h"

#include <atomic>

namespace {
CDefaultLaneServicesHost g_defaultHost;
std::atomic<ILaneServicesHost*> g_pHost{nullptr};
}  // namespace

ILaneServicesHost& LaneServicesHost()
{
    ILaneServicesHost* pHost = g_pHost.load();
    return pHost ? *pHost : g_defaultHost;
}

void SetLaneServicesHost(ILaneServicesHost* pHost)
{
    g_pHost.store(pHost);
}
