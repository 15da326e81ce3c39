/*
 * Holds the process-wide queue pointer; AnnouncerQueue returns it, or a static null queue that
 * drops items while none is set. Install takes only an empty slot, so a queue already in place
 * stays.
 */
#include "CoreCode/Announcer/AnnouncerQueue.h"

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

bool InstallAnnouncerQueue(IAnnouncerQueue* pQueue)
{
    IAnnouncerQueue* pNone = nullptr;
    return g_pQueue.compare_exchange_strong(pNone, pQueue, std::memory_order_acq_rel);
}

void RemoveAnnouncerQueue(IAnnouncerQueue* pQueue)
{
    // Clears the slot only while this queue is still the one installed, so removing a replaced
    // queue leaves its successor intact.
    IAnnouncerQueue* pExpected = pQueue;
    g_pQueue.compare_exchange_strong(pExpected, nullptr, std::memory_order_acq_rel);
}
