// The ISRA team race: teams bring their first qualifying result as lead laps.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

class CRaceManagerISRATeamRace : public CRaceManagerHeatRace
{
public:
    // Checks that the first qualification was run by most laps with two
    // drivers (a message when not) and gives every entry without lead laps
    // its first qualifying result as lead laps.
    CRaceManagerISRATeamRace();
    ~CRaceManagerISRATeamRace() override = default;

    // A reset of the whole race (also the one that follows the change of race
    // type) empties the lead laps: the first qualifying results come back.
    void AfterRaceReset() override;
    bool SupportsJumpStartDetection() override { return false; }

private:
    // Every entry without lead laps gets its first qualifying result as lead laps.
    static void QualifyingResultsToLeadLaps();
};
