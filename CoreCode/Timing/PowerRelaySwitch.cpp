/*
 * Keeps the installed relay switch in an atomic pointer; PowerRelaySwitch returns it, or a static
 * null switch when none is set.
 */
#include "CoreCode/Timing/PowerRelaySwitch.h"

#include <atomic>

namespace {
std::atomic<IPowerRelaySwitch*> g_pSwitch{nullptr};
}  // namespace

IPowerRelaySwitch& PowerRelaySwitch()
{
    static CNullPowerRelaySwitch s_null;
    IPowerRelaySwitch* p = g_pSwitch.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetPowerRelaySwitch(IPowerRelaySwitch* pSwitch)
{
    g_pSwitch.store(pSwitch, std::memory_order_release);
}
