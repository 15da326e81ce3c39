/*
 * Keeps the installed host in an atomic pointer; ChronzetHost returns it, or a static
 * IChronzetHost with the default answers.
 */
#include "CoreCode/Timing/TimingLinkSeams.h"

#include <atomic>

namespace {
std::atomic<IChronzetHost*> g_pChronzetHost{nullptr};
}  // namespace

IChronzetHost& ChronzetHost()
{
    static IChronzetHost s_null;
    IChronzetHost* p = g_pChronzetHost.load();
    return p ? *p : s_null;
}

void SetChronzetHost(IChronzetHost* pHost)
{
    g_pChronzetHost = pHost;
}
