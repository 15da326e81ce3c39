// Named practice (race type 3): the entry list's drivers drive in heats and
// stints on the lanes exactly as in a heat race, but nobody races for laps.
// Every counted lap is compared with the driver's personal best; a better
// lap is stored in the entry list (BestTime, and BestLane for the lane it was
// driven on) and posted to the scoreboard at once. Results rank by best lap
// time, and the practice always runs by time.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <string>

class CRaceManagerNamedPractice : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerNamedPractice() override = default;

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    std::string GetStatusText() override;
    void AnnounceEndOfStint() override;
    bool IsResultSortDescending() override;
    int GetResultSortColumn() override;
    bool NeedsZoneCorrection(int nLane) override;
    bool SendsLaneRecords() override;
    bool ResendsLaneRecordsWhileRacing() override;
    bool IsResultInLaps() override;
    bool RanksByBestLapTime() override;
    bool StoresLastTypeOfRace() override;
    bool CountsTrackRecords() override;
    bool UsesTimeListLayout() override;
    bool SupportsJumpStartDetection() override;
    // A counted lap on the lane: a new personal best of the driver on it is
    // stored and posted to the scoreboard.
    void OnLap(int nLane) override;
};
