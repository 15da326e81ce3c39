// The link's instance and transport, the passings' queues and the
// simulator's injections; the open and connect, the command thread, the
// reader thread and the reopen watch are in files of their own
// (ChronzetConnect.cpp, ChronzetCommands.cpp, ChronzetReader.cpp,
// ChronzetReopen.cpp).
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/TimingLinkSeams.h"

#include <chrono>

// Built lazily by GetInstance and reset by the destructor, both under g_chronzetInstanceLock.
CChronzet* CChronzet::s_pInstance = nullptr;

namespace {
std::mutex g_chronzetInstanceLock;
}  // namespace

void CChronzet::ShowOneBox(const std::shared_ptr<std::atomic<bool>>& pOpen, const std::string& strText)
{
    // exchange returns the earlier flag, so a box already standing for this cause stops a second
    // one. The close callback owns its own shared_ptr, so it can clear the flag even after the
    // link is gone.
    if (pOpen->exchange(true)) return;
    BxNonModalMessageUntilClosed(strText, [pOpen] { pOpen->store(false); });
}

// ---------------------------------------------------------------- lifetime

CChronzet* CChronzet::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_chronzetInstanceLock);
    // The check and the creation happen under one lock, so two threads calling at once share a
    // single link.
    if (!s_pInstance) s_pInstance = new CChronzet();
    return s_pInstance;
}

CChronzet::CChronzet()
{
    TRACE_ENTER();
    // Each channel starts by mapping to its own queue, which also keeps the track-call channel
    // where it is. With the reverse setting on and 4 lanes, channels 0..3 map to queues 3..0, and
    // the channels above stay unchanged.
    for (int i = 0; i < LANE_RECORD_COUNT; ++i) m_laneMap[i] = i;
    if (g_pSettings && g_pSettings->ReverseIRSequence.Get()) {
        long nLanes = g_pSettings->NumberOfLanes.Get();
        if (nLanes < 1) nLanes = 1;
        if (nLanes > 8) nLanes = 8;
        for (int i = 0; i < nLanes; ++i) m_laneMap[i] = static_cast<int>(nLanes) - 1 - i;
    }
    // The command thread runs from construction onward; commands queued before Open wait in
    // m_commands.
    StartCommandThread();
}

CChronzet::~CChronzet()
{
    TRACE_ENTER();
    // The steps run in order: stop is queued, the thread gets a moment to take it, and Close
    // unblocks a pending write. Only then can join return.
    QueueCommand(eCmdStop);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Close();  // also wakes a command stuck in a write
    if (m_commandThread.joinable()) m_commandThread.join();
    m_commands.Clear();
    // The transport is released only once no thread can use it any more.
    SetTransport(nullptr);
    std::lock_guard<std::mutex> lock(g_chronzetInstanceLock);
    // The pointer is cleared only when it still points at this object.
    if (s_pInstance == this) s_pInstance = nullptr;
}

std::shared_ptr<CHardwareAccess> CChronzet::Transport()
{
    std::lock_guard<std::mutex> lock(m_transportLock);
    // A copy is handed out, so the caller keeps the transport alive even if SetTransport replaces
    // it.
    return m_pTransport;
}

void CChronzet::SetTransport(std::shared_ptr<CHardwareAccess> pTransport)
{
    std::lock_guard<std::mutex> lock(m_transportLock);
    m_pTransport = std::move(pTransport);
}

// ---------------------------------------------------------------- queues

int CChronzet::GetLaneMap(int nChannel) const
{
    if (nChannel < 0 || nChannel >= LANE_RECORD_COUNT) return -1;
    return m_laneMap[nChannel];
}

bool CChronzet::PopLaneEvent(int nChannel)
{
    BX_ASSERT(nChannel >= 0 && nChannel < LANE_RECORD_COUNT, "Invalid nLane");
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Push has already applied the lane map, so nChannel is taken as a queue index here.
    std::deque<structLaneHit>& q = m_queues[nChannel];
    if (q.empty()) return false;
    structLaneHit hit = q.front();
    q.pop_front();
    // Without lane records the hit is still taken off the queue, so it is lost.
    if (m_pLanes) {
        structLane& lane = m_pLanes[nChannel];
        lane.cKind = hit.cKind;
        lane.dDetectionTime = hit.dTime;
        lane.dDetectionOwnClock = hit.dOwnClock;
        lane.dClockJoin = hit.dClockJoin;
        lane.nDetectionStamp = hit.nStamp;
        lane.nDetectionTick = hit.nTick;
        lane.nDetectionSeq = hit.nSeq;
    }
    return true;
}

void CChronzet::PushCounterMsg(int nChannel, char cKind, double dTime, double dOwnClock)
{
    BX_ASSERT(nChannel >= 0 && nChannel < LANE_RECORD_COUNT, "Invalid counter argument");
    structLaneHit hit;
    hit.cKind = cKind;
    hit.dTime = dTime;
    // A negative dOwnClock means the device's own clock equals the device time.
    hit.dOwnClock = dOwnClock < 0 ? dTime : dOwnClock;
    hit.dClockJoin = m_dClockJoin;
    CWatch* pWatch = CWatch::GetInstance();
    hit.nStamp = static_cast<int32_t>(pWatch->GetRunningTime());
    hit.nTick = pWatch->GetTime();
    const int nQueue = m_laneMap[nChannel];
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Numbers are given out under the queue lock, so they follow the queue order: a channel's
        // first passing gets 1.
        hit.nSeq = ++m_nQueuedSeq[nQueue];
        m_queues[nQueue].push_back(hit);
    }
    // The host is called outside the lock. Track-call hits skip the passing notice but still raise
    // OnLaneHitQueued.
    if (nQueue != TRACK_CALL_CHANNEL) ChronzetHost().OnPassingQueued(nQueue, hit.nSeq, hit.dTime, hit.nTick);
    ChronzetHost().OnLaneHitQueued();
}

bool CChronzet::HasQueuedHits()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (const std::deque<structLaneHit>& q : m_queues)
        if (!q.empty()) return true;
    return false;
}

// ---------------------------------------------------------------- simulation

void CChronzet::SimulateLaneNow(int nLane)
{
    TRACE_ENTER();
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectLaneNow(nLane);
}

void CChronzet::SimulateLaneAt(int nLane, int nMilliseconds)
{
    TRACE_ENTER();
    (void)nMilliseconds;  // passings are stamped with the current time (the replay relies on it)
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectLaneNow(nLane);
}

void CChronzet::SimulatePower(bool bOn)
{
    TRACE_ENTER();
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectPower(bOn);
}
