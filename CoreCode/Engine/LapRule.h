// The rule that makes a valid passing of a lane: the shortest lap that
// counts (the minimum lap time, and, under racing power, the roll credit a
// track call left for the lane's next passing), waived for the first passing
// of a stint and in the qualifying formats. The lap processing applies it to
// each passing it takes up (CEngine::ProcessLap); the end of a race by laps
// foresees with it which queued passings will be laps (LapRaceEnd.h).
#pragma once

#include "CoreCode/Foundation/RaceTime.h"

struct structLapRule
{
    double dMinLapTime = 0;
    bool bRollTime = true;    // the roll credit applies (DoNotUseRollTime off)
    bool bNoMinimum = false;  // every passing is a lap (the qualifying formats)

    // The lap from the last valid passing at dPrevious to a passing at dTime
    // (a passing before it: no time at all).
    static double LapTime(double dTime, double dPrevious)
    {
        const double dLap = dTime - dPrevious;
        return dLap < 0 ? NO_TIME : dLap;
    }
    // The shortest lap the lane's next passing may make.
    double Minimum(double dRollCredit, bool bRacingPower) const
    {
        return bRollTime && bRacingPower ? dMinLapTime + dRollCredit : dMinLapTime;
    }
    // A lap of dLap seconds after dStintLaps laps of the stint is too short.
    bool IsShort(double dLap, double dMinimum, double dStintLaps) const
    {
        return !bNoMinimum && dMinimum > dLap && dStintLaps > 0;
    }
};
