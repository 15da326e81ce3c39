/*
 * Save records the power situation, stops counting and switches every lane off in the track-test
 * state. PowerOn and PowerOff then switch masked lanes in that state. Restore puts counting back
 * before power.
 */
#include "CoreCode/RaceControl/LanePowerSave.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Timing/PowerRelay.h"

void CLanePowerSave::Save()
{
    TRACE_ENTER();
    m_saved.SaveAndStopCounting();
    CPowerRelay::GetInstance()->PowerOff(0xFF, ePowerTrackTest);
}

void CLanePowerSave::Restore()
{
    TRACE_ENTER();
    m_saved.RestoreCounting();
    m_saved.RestorePower();
}

void CLanePowerSave::PowerOn(uint8_t nMask)
{
    CPowerRelay::GetInstance()->PowerOn(nMask, ePowerTrackTest);
}

void CLanePowerSave::PowerOff(uint8_t nMask)
{
    CPowerRelay::GetInstance()->PowerOff(nMask, ePowerTrackTest);
}
