/*
 * Holds the process-wide ILapServices pointer: SetLapServices installs it with a release store,
 * and LapServices returns it, or a static default object when none is set.
 */
#include "LapServices.h"

#include <atomic>

namespace {
std::atomic<ILapServices*> g_pServices{nullptr};
}  // namespace

ILapServices& LapServices()
{
    static ILapServices s_null;
    ILapServices* p = g_pServices.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetLapServices(ILapServices* pServices)
{
    g_pServices.store(pServices, std::memory_order_release);
}
