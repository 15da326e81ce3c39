/*
 * Holds one process-wide pointer to the installed track-call control, swapped atomically; callers
 * get a static null control while none is installed.
 */
#include "CoreCode/RaceControl/TrackCallControl.h"

#include <atomic>

namespace {
std::atomic<ITrackCallControl*> g_pControl{nullptr};
}  // namespace

ITrackCallControl& TrackCallControl()
{
    static CNullTrackCallControl s_null;
    ITrackCallControl* p = g_pControl.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetTrackCallControl(ITrackCallControl* pControl)
{
    g_pControl.store(pControl, std::memory_order_release);
}

bool SetTrackCallControlIfNone(ITrackCallControl* pControl)
{
    ITrackCallControl* pNone = nullptr;
    // Installs only into an empty slot and returns false when a control is already in place.
    return g_pControl.compare_exchange_strong(pNone, pControl, std::memory_order_acq_rel);
}

void ResetTrackCallControlIf(ITrackCallControl* pControl)
{
    ITrackCallControl* pExpected = pControl;
    // Clears the slot only if the given control is still installed.
    g_pControl.compare_exchange_strong(pExpected, nullptr, std::memory_order_acq_rel);
}
