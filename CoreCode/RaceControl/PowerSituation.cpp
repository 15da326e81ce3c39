/*
 * Saves and restores the running race's lane counting flags and the relay's powered-lane mask and
 * state. Without a running race, the flags are saved as zero and left untouched on restore.
 */
#include "CoreCode/RaceControl/PowerSituation.h"

#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Timing/PowerRelay.h"

void structPowerSituation::SaveAndStopCounting()
{
    IRaceState* pRace = RunningRace();
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    for (int i = 0; i < 8; ++i) {
        bCounting[i] = pRace ? static_cast<unsigned char>(pRace->GetLane(i).bCounting) : 0;
        if (pRace) pRace->GetLane(i).bCounting = 0;
    }
    nPoweredLanes = pRelay->GetPoweredLanes();
    nPowerState = pRelay->GetState();
}

void structPowerSituation::RestoreCounting() const
{
    if (IRaceState* pRace = RunningRace())
        for (int i = 0; i < 8; ++i) pRace->GetLane(i).bCounting = bCounting[i];
}

void structPowerSituation::RestorePower() const
{
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    // Switching everything off first leaves off any lane powered since the save but not in it.
    pRelay->PowerOff(0xFF, nPowerState);
    pRelay->PowerOn(nPoweredLanes, nPowerState);
}
