/*
 * Keeps the installed alarms object in an atomic pointer; RaceManagerAlarms returns a do-nothing
 * instance while none is set.
 */
#include "RaceManagers/RaceManagerAlarms.h"

#include <atomic>

namespace {
std::atomic<IRaceManagerAlarms*> g_pAlarms{nullptr};
}  // namespace

IRaceManagerAlarms& RaceManagerAlarms()
{
    static CNullRaceManagerAlarms s_null;
    IRaceManagerAlarms* p = g_pAlarms.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetRaceManagerAlarms(IRaceManagerAlarms* pAlarms)
{
    g_pAlarms.store(pAlarms, std::memory_order_release);
}
