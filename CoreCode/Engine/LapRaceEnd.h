// The end of a stint by laps (race duration styles 1 to 3) at its winning
// passing's own moment, whatever window holds the main tick.
//
// The window's lap processing makes a lane's laps (CEngine::ProcessLap);
// this keeps only the count the end needs: each lane as the window last told
// it, and the passings the lap-timer reader queued since, which the window
// has not taken up yet, each foreseen by the same lap rule (LapRule.h) as
// what held at its own time (whether the lane counted, whether the track was
// under racing power). The passing that brings the stint to its end ends it:
// styles 1 and 2, the first lane to reach the lap target; style 3, where
// every lane drives the laps, the last lane through, each lane switched off
// at its own passing through. The race clock's worker acts on it as on the
// end of a race time (CWatch::EndLapRace: paused, the track switched off),
// and the window measures the run-out from that passing (GetEnd).
//
// Threads: the GUI thread arms it at a start and tells it each lane after
// its lap processing; the lap-timer reader tells it each passing it queues.
// One short lock; nothing is called out under it but the clock's requests,
// which take no lock a power switch holds.
#pragma once

#include "CoreCode/Engine/LapRule.h"
#include "CoreCode/Engine/StintEnd.h"

#include <cstdint>
#include <deque>
#include <mutex>

class CLapRaceEnd
{
public:
    enum { eLanes = 8 };
    // A lane as the window's lap processing left it.
    struct structLaneCount
    {
        uint32_t nTakenSeq = 0;   // the last passing the window took up (the link's number)
        double dTakenTime = 0;    // ... its device time
        uint32_t nTakenTick = 0;  // ... the program's time it reached the program
        double dStintLaps = 0;
        double dHeatLaps = 0;
        double dPrevious = 0;  // device time of the last valid passing
        double dRollCredit = 0;
        bool bThrough = false;     // style 3: the lane is through its laps
        bool bMustFinish = false;  // style 3: the stint ends only once this lane is through
    };
    // What a stint by laps ends by, taken at its start.
    struct structArming
    {
        uint32_t nRun = 0;  // the race clock's run of the stint
        int nStyle = 0;     // 1 laps in total, 2 laps, 3 every lane drives the laps
        int nTarget = 0;    // the lap target (style 3: each lane's)
        structLapRule rule;
        bool bChallenge = false;     // laps keep their fractions
        bool bLanesThrough = false;  // style 3: the format takes a lane through at its target
        structLaneCount lanes[eLanes];
    };

    // A new stint by laps: what its end is foreseen by (lanes switched off
    // at their own passings before are forgotten).
    void Arm(const structArming& arming);
    // No more foreseeing (the window took the end up); the lanes switched off
    // at their own passings stay known until the next start.
    void Disarm();
    // No stint by laps: nothing foreseen, nothing known.
    void Clear();
    // GUI thread: the lane as the lap processing left it; bTookPassing when
    // it has just taken up the passing of count.nTakenSeq.
    void Tell(int nLane, const structLaneCount& count, bool bTookPassing);
    // The lap-timer reader: the lane's passing number nSeq was queued, of
    // device time dTime, reaching the program at nTick; the lane counted and
    // the track was under racing power as it came.
    void OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick, bool bCounting, bool bRacingPower);
    // The stint's end once a passing made it: its moment and the passing's
    // device time. False before.
    bool GetEnd(structStintEnd& end) const;
    // Whether the caller switches a lane through its laps off: true unless
    // it was, or is being, switched off at its own passing.
    bool ClaimLaneOff(int nLane);

private:
    struct structPassing
    {
        uint32_t nSeq = 0;
        double dTime = 0;
        uint32_t nTick = 0;
        bool bCounting = false;
        bool bRacingPower = false;
    };
    // Under the lock: the lane's count as its waiting passings will make it;
    // decides the lane's end or the stint's, and asks the clock for them.
    void Foresee(int nLane, bool bTookPassing);
    bool Reached(const structLaneCount& count) const;
    // Style 3: the lane is through at a passing; true when that ends the stint.
    bool LaneThrough(int nLane, double dTime, uint32_t nTick);
    void EndAt(double dTime, uint32_t nTick);

    mutable std::mutex m_lock;
    bool m_bArmed = false;
    bool m_bClaims = false;  // lane switch-offs are claimed (from an arming to a clear)
    structArming m_arming;
    std::deque<structPassing> m_waiting[eLanes];
    bool m_bLaneOffClaimed[eLanes] = {};
    bool m_bLaneThrough[eLanes] = {};
    structStintEnd m_end;
};
