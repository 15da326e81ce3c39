/*
 * Keeps the installed dialogs in an atomic pointer and falls back to a static null form while none
 * is installed.
 */
#include "RaceManagers/RaceTypeOptionDialogs.h"

#include <atomic>

namespace {
CNullRaceTypeOptionDialogs g_nullDialogs;
std::atomic<IRaceTypeOptionDialogs*> g_pDialogs{nullptr};
}  // namespace

IRaceTypeOptionDialogs& RaceTypeOptionDialogs()
{
    IRaceTypeOptionDialogs* p = g_pDialogs.load();
    return p ? *p : g_nullDialogs;
}

void SetRaceTypeOptionDialogs(IRaceTypeOptionDialogs* pDialogs)
{
    // Passing nullptr restores the null form.
    g_pDialogs.store(pDialogs);
}
