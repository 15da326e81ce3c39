/*
 * Answers lane questions from the program settings: a lane's rotation value, how many lanes are
 * active, and which lanes are on deck. The rotation value comes from the half-track keys while
 * HalfTrackUsed is on. Both on-deck getters first copy all eight rotation values into an array and
 * then run the static FindOnDeckLane search, so that search can also be called with values that do
 * not come from the settings. The singleton is created lazily, with a check before taking the
 * mutex and a second check under it.
 */
#include "CoreCode/Lanes/ActiveLanes.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <mutex>

std::atomic<CActiveLanes*> CActiveLanes::s_pInstance{nullptr};

namespace {
std::mutex g_activeLanesInstanceLock;
}

CActiveLanes* CActiveLanes::GetInstance()
{
    // Fast path without the lock; the check repeated under the lock keeps two racing first callers
    // from both creating an instance.
    if (CActiveLanes* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_activeLanesInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CActiveLanes);
    return s_pInstance.load();
}

void CActiveLanes::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_activeLanesInstanceLock);
    // The exchange clears the pointer before the delete, so a later GetInstance builds a fresh
    // instance and PeekInstance returns null.
    delete s_pInstance.exchange(nullptr);
}

long CActiveLanes::GetLaneRotation(int nLane)
{
    if (nLane < 0 || nLane >= eLaneCount) return 0;
    if (g_pSettings->HalfTrackUsed.Get()) return g_pSettings->LaneRotationHalf[nLane].Get();
    return g_pSettings->LaneRotation[nLane].Get();
}

int CActiveLanes::CountActiveLanes()
{
    TRACE_ENTER();
    const long nLanes = g_pSettings->NumberOfLanes.Get();
    int nCount = 0;
    // Counts at most eight lanes, even when NumberOfLanes is larger.
    for (int nLane = 0; nLane < nLanes && nLane < eLaneCount; ++nLane)
        if (IsLaneActive(nLane)) ++nCount;
    return nCount;
}

void CActiveLanes::ReadRotation(long (&rotation)[eLaneCount])
{
    for (int nLane = 0; nLane < eLaneCount; ++nLane) rotation[nLane] = GetLaneRotation(nLane);
}

long CActiveLanes::FindOnDeckLane(long nSet, const long (&rotation)[eLaneCount], long nLanes)
{
    if (nSet <= 0) return nSet;
    long v = nSet;
    // Every lane is looked at once at most: with no active lane there is no
    // on-deck lane rather than an endless search.
    const long nSteps = (nLanes > eLaneCount ? nLanes : eLaneCount) + 1;
    for (long nStep = 0; nStep < nSteps; ++nStep) {
        // Lanes above eLaneCount count as inactive. Example with nLanes 4 and rotation {2,0,0,1}:
        // from nSet 2, lanes 2 and 3 are inactive and lane 4 is active, so 4 is returned; from
        // nSet 4 with rotation {2,0,0,0}, lane 4 is inactive, v wraps to 1, and 1 is returned.
        const bool bActive = v >= 1 && v <= eLaneCount && rotation[v - 1] > 0;
        if (bActive) return v;
        v = v + 1;
        if (v > nLanes) v = 1;
    }
    return 0;
}

long CActiveLanes::GetOnDeckLane()
{
    TRACE_ENTER();
    // With virtual lanes only the first track has an on-deck lane, its lane 1; every other track
    // gets 0.
    if (CLinkRole::GetInstance()->IsVirtualLanes()) return CMultiTrackConfiguration::GetInstance()->IsFirstTrack() ? 1 : 0;
    const long nSet = g_pSettings->HalfTrackUsed.Get() ? g_pSettings->OnDeckLaneA.Get() : g_pSettings->OnDeckLane.Get();
    long rotation[eLaneCount];
    ReadRotation(rotation);
    return FindOnDeckLane(nSet, rotation, g_pSettings->NumberOfLanes.Get());
}

long CActiveLanes::GetOnDeckLane2()
{
    TRACE_ENTER();
    // With virtual lanes the second on-deck lane is the last track's highest lane, NumberOfLanes;
    // other tracks get 0.
    if (CLinkRole::GetInstance()->IsVirtualLanes())
        return CMultiTrackConfiguration::GetInstance()->IsLastTrack() ? g_pSettings->NumberOfLanes.Get() : 0;
    const long nSet = g_pSettings->HalfTrackUsed.Get() ? g_pSettings->OnDeckLaneB.Get() : g_pSettings->OnDeckLane2.Get();
    long rotation[eLaneCount];
    ReadRotation(rotation);
    return FindOnDeckLane(nSet, rotation, g_pSettings->NumberOfLanes.Get());
}
