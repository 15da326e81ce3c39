/*
 * Keeps one lazily created sync state and announces each change of it over the link. SetReady,
 * Grant and Reset all go through Move, which ignores a repeat of the current state and otherwise,
 * for each running side of the link, posts the command through the outbox and writes a level 2 log
 * line naming the peer. PeekInstance reads the instance without creating it. DestroyInstance
 * clears the pointer, so a later GetInstance builds a fresh instance in eNotReady.
 */
#include "CoreCode/LinkMessages/SyncState.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"

#include <string>

namespace {
// The synchronisation state lives on the GUI thread only.
CSyncState* g_pSyncState = nullptr;
}  // namespace

CSyncState* CSyncState::PeekInstance() { return g_pSyncState; }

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
    // Returning early keeps a repeated SetReady from posting a second notice or log line.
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
