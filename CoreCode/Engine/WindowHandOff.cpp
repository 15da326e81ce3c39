/*
 * Keeps the installed window hand-off in an atomic pointer (release store, acquire load); while it
 * is null, callers get a static CNullWindowHandOff.
 */
#include "CoreCode/Engine/WindowHandOff.h"

#include <atomic>

namespace {
std::atomic<IWindowHandOff*> g_pHandOff{nullptr};
}  // namespace

IWindowHandOff& WindowHandOff()
{
    static CNullWindowHandOff s_null;
    IWindowHandOff* p = g_pHandOff.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetWindowHandOff(IWindowHandOff* pHandOff)
{
    g_pHandOff.store(pHandOff, std::memory_order_release);
}
