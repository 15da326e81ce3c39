/*
 * SetChronzetHost stores the host pointer atomically; ChronzetHost falls back to a static default
 * IChronzetHost while it is null.
 */
#include "TimingLinkSeams.h"

#include <atomic>

namespace {
std::atomic<IChronzetHost*> g_pHost{nullptr};
}  // namespace

IChronzetHost& ChronzetHost()
{
    static IChronzetHost s_null;
    IChronzetHost* p = g_pHost.load();
    return p ? *p : s_null;
}

void SetChronzetHost(IChronzetHost* pHost)
{
    g_pHost = pHost;
}
