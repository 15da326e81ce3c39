// The simple race (race type 10): one race without heats or lane rotation.
// The first entries of the entry list drive on the lanes of the same number
// (entry 1 on lane 1, entry 2 on lane 2 ...), the race runs by the race
// setup's duration style, positions are ranked live, and the end of the race
// announces the placings.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

class CRaceManagerTimeTrial : public CRaceManagerBase
{
public:
    ~CRaceManagerTimeTrial() override = default;

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    // The race's result: each lane's distance (its finish time when every
    // lane drives the laps) as its entry's race result, and the lane's best
    // lap as the entry's best time when it timed one.
    int EndOfStint() override;
    // Entry i drives on lane i; a lane beyond the last entry has none (-1).
    int GetEntryOnLane(int nLane, int nHeat, int nStint) override;
    void AnnounceEndOfStint() override;
    bool IsResultSortDescending() override;
    int GetResultSortColumn() override;
    bool HasLivePositions() override;
    bool StoresLastTypeOfRace() override;
    bool CountsTrackRecords() override;
    bool UsesTimeListLayout() override;
    bool SupportsJumpStartDetection() override;

private:
    // The stint just driven is the race's last one.
    bool IsLastStint();
};
