// The time seller (race type 13): track time rented out lane by lane. There
// is no race and no entry list; the director sells minutes on chosen lanes
// through the time-seller dialog (the Start button), each lane counts its
// own time down with its power on, and when the time is up the lane's power
// goes off; 243 ticks (about twelve seconds) later its laps and times are
// cleared for the next customer. The race clock shows the time of day.
//
// The countdowns live in the lane countdown service (CLaneCountdown), each
// lane's end also a time alarm of the race clock: the clock's thread switches
// a lane off when its time is up, whatever window holds the tick meanwhile
// (the sale dialog); the tick then takes the lane's passings made in its time
// and stops its counting. The tick counter after an expiry is the lane
// record's nTimeSellerTicks.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

class CRaceManagerTimeSeller : public CRaceManagerBase
{
public:
    // Ticks of 50 ms a finished customer's laps stay shown.
    static constexpr int eClearTicks = 243;

    void OnTimerTick(IMainWindowSurface* pMain) override;
    // The clock's alarm caller: the lanes whose sold time ran out go off.
    void OnLaneTimeUp(int nLaneMask) override;
    // A passing before the lane's sale, or after its sold time ran out, is no
    // lap of its customer, however late the tick takes it up.
    bool IsOutsideLaneTime(int nLane, uint32_t nArrivedAt) override;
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
