/*
 * Keeps the installed track-call control in an atomic pointer, stored with release and read with
 * acquire; while unset, a static null control answers.
 */
#include "TrackCallControl.h"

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
