// The power situation a race-control service (drive home, warm-up, the
// track test's power save) finds: the lanes' counting flags, the powered
// lanes and the power state, kept while the service holds the track power
// for its own purpose and put back after.
#pragma once

#include <cstdint>

struct structPowerSituation
{
    unsigned char bCounting[8] = {};
    uint8_t nPoweredLanes = 0;
    int nPowerState = 0;
    // Saves the situation and clears every lane's counting flag.
    void SaveAndStopCounting();
    void RestoreCounting() const;
    // All lanes off into the saved state, then the saved lanes on.
    void RestorePower() const;
};
