// The time seller (race type 13): track time rented out lane by lane. There
// is no race and no entry list; the director sells minutes on chosen lanes
// through the time-seller dialog (the Start button), each lane counts its
// own time down with its power on, and when the time is up the lane's power
// goes off; 243 ticks (about twelve seconds) later its laps and times are
// cleared for the next customer. The race clock shows the time of day.
//
// The countdowns live in the lane countdown service (CLaneCountdown); the
// tick counter after an expiry is the lane record's nTimeSellerTicks.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

class CRaceManagerTimeSeller : public CRaceManagerBase
{
public:
    // Ticks of 50 ms a finished customer's laps stay shown.
    static constexpr int eClearTicks = 243;

    void OnTimerTick(IMainWindowSurface* pMain) override;
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    bool IsLaneInUse(int nLane) override;
    double StartRaceClock() override;
    int GetEntryOnLane(int nLane, int nHeat, int nStint) override;
    bool ResetsToFreePractice() override;
    bool CountsTrackRecords() override;
    bool SupportsJumpStartDetection() override;

    // The lane's name on the main window (lane 0-7): its translated colour,
    // or "Lane: n" with numbers preferred or a custom colour.
    static std::string LaneName(int nLane);
};
