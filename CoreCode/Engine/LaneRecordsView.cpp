/*
 * Keeps the installed lane records view in an atomic pointer (release store, acquire load); while
 * it is null, callers get a static CNullLaneRecordsView.
 */
#include "CoreCode/Engine/LaneRecordsView.h"

#include <atomic>

namespace {
std::atomic<ILaneRecordsView*> g_pView{nullptr};
}  // namespace

ILaneRecordsView& LaneRecordsView()
{
    static CNullLaneRecordsView s_null;
    ILaneRecordsView* p = g_pView.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetLaneRecordsView(ILaneRecordsView* pView)
{
    g_pView.store(pView, std::memory_order_release);
}
