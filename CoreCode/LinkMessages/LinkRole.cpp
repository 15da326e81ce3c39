/*
 * Answers what the link's role allows by combining two readings taken afresh on every call:
 * whether the link server or client runs, and the coordination mode setting. Nothing is cached, so
 * a changed mode or a stopped link shows at the next query. The instance holds no state of its
 * own. It is created lazily under a lock, with a double-checked atomic pointer, and
 * DestroyInstance deletes it and clears the pointer so that a later GetInstance makes a new one.
 */
#include "CoreCode/LinkMessages/LinkRole.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {
// The role is also asked by producers of scoreboard rows on other threads
// (queued practice's QR codes), so it is created under a lock.
std::atomic<CLinkRole*> g_pLinkRole{nullptr};
std::mutex g_linkRoleCreateLock;

bool IsActive()
{
    ILinkRuntime& runtime = LinkRuntime();
    return runtime.IsServerRunning() || runtime.IsClientRunning();
}

long Mode()
{
    return LinkSettings().GetCoordinationMode();
}
}  // namespace

CLinkRole* CLinkRole::PeekInstance() { return g_pLinkRole.load(std::memory_order_acquire); }

CLinkRole* CLinkRole::GetInstance()
{
    CLinkRole* p = g_pLinkRole.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> guard(g_linkRoleCreateLock);
    // Loaded again under the lock because another thread may have created the instance between the
    // unlocked load and taking the lock; without this, two instances could be made.
    p = g_pLinkRole.load(std::memory_order_acquire);
    if (!p) {
        p = new CLinkRole();
        // The release store pairs with the acquire loads in PeekInstance and GetInstance, so a
        // thread that sees the pointer also sees the constructed object.
        g_pLinkRole.store(p, std::memory_order_release);
    }
    return p;
}

void CLinkRole::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_linkRoleCreateLock);
    // Clears the pointer and deletes the old instance under the creation lock; with no instance
    // this deletes null, which does nothing.
    delete g_pLinkRole.exchange(nullptr);
}

bool CLinkRole::IsLinkActive()
{
    return IsActive();
}

bool CLinkRole::IsConvertToPoints()
{
    return IsActive() && LinkSettings().GetConvertToPoints();
}

bool CLinkRole::IsVirtualLanes()
{
    return Mode() == eCOORDINATION_VIRTUAL_LANES && IsActive();
}

bool CLinkRole::IsVirtualLanesServer()
{
    // Unlike IsVirtualLanes, a running client alone does not count here: only the server side
    // does.
    return Mode() == eCOORDINATION_VIRTUAL_LANES && LinkRuntime().IsServerRunning();
}

bool CLinkRole::IsMultiTrack()
{
    const long nMode = Mode();
    return IsActive() && (nMode == eCOORDINATION_TRACK_ROTATION || nMode == eCOORDINATION_VIRTUAL_LANES);
}

bool CLinkRole::IsSharedScoreboard()
{
    const long nMode = Mode();
    // Modes 1 to 3 by the enum's values; independent (0) and any stored value outside 1..3 read as
    // not shared, even while the link runs.
    return IsActive() && nMode >= eCOORDINATION_REMOTE_RACE && nMode <= eCOORDINATION_VIRTUAL_LANES;
}

bool CLinkRole::IsSyncedStart()
{
    return IsSharedScoreboard();
}

bool CLinkRole::IsTrackRotation()
{
    return Mode() == eCOORDINATION_TRACK_ROTATION && IsActive();
}
