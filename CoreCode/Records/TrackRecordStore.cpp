/*
 * Keeps the installed store pointer. TrackRecordStore returns that store, or a static null store
 * while none is set.
 */
#include "CoreCode/Records/TrackRecordStore.h"

#include <atomic>

namespace {
CNullTrackRecordStore g_nullStore;
std::atomic<ITrackRecordStore*> g_pStore{nullptr};
}  // namespace

ITrackRecordStore& TrackRecordStore()
{
    ITrackRecordStore* p = g_pStore.load();
    return p ? *p : g_nullStore;
}

void SetTrackRecordStore(ITrackRecordStore* pStore)
{
    g_pStore.store(pStore);
}

bool IsTrackRecordStoreInstalled()
{
    return g_pStore.load() != nullptr;
}
