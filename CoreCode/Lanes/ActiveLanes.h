// Which lanes take part in the lane rotation, and which lane is on deck (the
// lane where the next driver starts). A lane's rotation value is the next
// lane (1-based) of the rotation; a value of 0 or less takes the lane out.
// Everything comes from the track settings; the half-track keys serve while
// HalfTrackUsed is on.
#pragma once

#include <atomic>

class CActiveLanes
{
public:
    static constexpr int eLaneCount = 8;

    static CActiveLanes* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CActiveLanes* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();

    // Lane 0..7; any other lane has no rotation value (0).
    long GetLaneRotation(int nLane);
    bool IsLaneActive(int nLane) { return GetLaneRotation(nLane) > 0; }
    bool IsLaneInactive(int nLane) { return !IsLaneActive(nLane); }
    // Active lanes below NumberOfLanes.
    int CountActiveLanes();
    // 1-based on-deck lanes; 0 or less when there is none.
    long GetOnDeckLane();
    long GetOnDeckLane2();

    // The forward search from the set lane nSet (1-based) to the first active
    // lane, wrapping from nLanes to 1; rotation[n] is lane n's rotation value.
    // A set lane of 0 or less is returned as it is; when no lane is active the
    // answer is 0 (no on-deck lane).
    static long FindOnDeckLane(long nSet, const long (&rotation)[eLaneCount], long nLanes);

private:
    CActiveLanes() = default;
    void ReadRotation(long (&rotation)[eLaneCount]);
    static std::atomic<CActiveLanes*> s_pInstance;
};
