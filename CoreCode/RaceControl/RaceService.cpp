/*
 * Saves and restores the engine's lane counting flags and the relay's powered lanes and state,
 * reached through the global engine pointer. With no engine, the flags are saved as zero and
 * restoring them does nothing.
 */
#include "CoreCode/RaceControl/RaceService.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Timing/PowerRelay.h"

// ---- saved power situation

void structPowerSituation::SaveAndStopCounting()
{
    CEngine* pEngine = g_pEngine;
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    for (int i = 0; i < 8; ++i) {
        bCounting[i] = pEngine ? static_cast<unsigned char>(pEngine->m_lanes[i].bCounting) : 0;
        if (pEngine) pEngine->m_lanes[i].bCounting = 0;
    }
    nPoweredLanes = pRelay->GetPoweredLanes();
    nPowerState = pRelay->GetState();
}

void structPowerSituation::RestoreCounting() const
{
    if (CEngine* pEngine = g_pEngine)
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bCounting = bCounting[i];
}

void structPowerSituation::RestorePower() const
{
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    pRelay->PowerOff(0xFF, nPowerState);
    pRelay->PowerOn(nPoweredLanes, nPowerState);
}
