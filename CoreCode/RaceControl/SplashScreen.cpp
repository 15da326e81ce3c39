/*
 * Keeps an installed splash screen in an atomic pointer. Until one is installed, the accessor
 * returns a local null screen that shows nothing.
 */
#include "CoreCode/RaceControl/SplashScreen.h"

#include <atomic>

namespace {
std::atomic<ISplashScreen*> g_pScreen{nullptr};
}  // namespace

ISplashScreen& SplashScreen()
{
    static CNullSplashScreen s_null;
    ISplashScreen* p = g_pScreen.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetSplashScreen(ISplashScreen* pScreen)
{
    g_pScreen.store(pScreen, std::memory_order_release);
}
