/*
 * Keeps one process-wide queue pointer; AnnouncerQueue returns it, or a static null queue dropping
 * items while none is set.
 */
#include "AnnouncerQueue.h"

#include <atomic>

namespace {
std::atomic<IAnnouncerQueue*> g_pQueue{nullptr};
}  // namespace

IAnnouncerQueue& AnnouncerQueue()
{
    static CNullAnnouncerQueue s_null;
    IAnnouncerQueue* p = g_pQueue.load(std::memory_order_acquire);
    return p ? *p : s_null;
}

void SetAnnouncerQueue(IAnnouncerQueue* pQueue)
{
    g_pQueue.store(pQueue, std::memory_order_release);
}
