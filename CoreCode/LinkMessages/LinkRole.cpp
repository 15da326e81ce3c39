#include "CoreCode/LinkMessages/LinkRole.h"

#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkSeams.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {
// The role is also asked by producers of scoreboard rows on other threads
// (queued practice's QR codes), so it is created under a lock.
std::atomic<CLinkRole*> g_pLinkRole{nullptr};
std::mutex g_linkRoleCreateLock;
// The synchronisation state lives on the GUI thread only.
CSyncState* g_pSyncState = nullptr;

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

CLinkRole* CLinkRole::GetInstance()
{
    CLinkRole* p = g_pLinkRole.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> guard(g_linkRoleCreateLock);
    p = g_pLinkRole.load(std::memory_order_acquire);
    if (!p) {
        p = new CLinkRole();
        g_pLinkRole.store(p, std::memory_order_release);
    }
    return p;
}

void CLinkRole::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_linkRoleCreateLock);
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

CSyncState* CSyncState::GetInstance()
{
    if (!g_pSyncState) g_pSyncState = new CSyncState();
    return g_pSyncState;
}

void CSyncState::DestroyInstance()
{
    delete g_pSyncState;
    g_pSyncState = nullptr;
}

void CSyncState::SetReady()
{
    TRACE_ENTER();
    Move(eReady, eCMD_SYNC_READY, "Sync Ready");
}

void CSyncState::Grant()
{
    TRACE_ENTER();
    Move(eGranted, eCMD_SYNC_NOTREADY, "Sync no longer ready");
}

void CSyncState::Reset()
{
    TRACE_ENTER();
    Move(eNotReady, eCMD_SYNC_NOTREADY, "Sync Not Ready (Reset)");
}

void CSyncState::Move(std::int32_t nState, std::int32_t eCmd, const char* pszWhat)
{
    TRACE_ENTER();
    if (m_nState == nState) return;
    m_nState = nState;
    ILinkRuntime& runtime = LinkRuntime();
    if (runtime.IsClientRunning()) {
        CLinkOutbox::GetInstance()->PostCommand(eCmd);
        LinkLog().Add("CLIENT(" + std::to_string(runtime.GetClientSocket()) + " - " + runtime.GetClientName() +
                          ") - " + pszWhat,
                      2);
    }
    if (runtime.IsServerRunning()) {
        CLinkOutbox::GetInstance()->PostCommand(eCmd);
        LinkLog().Add("SERVER(" + runtime.GetServerName() + ") - " + pszWhat, 2);
    }
}
