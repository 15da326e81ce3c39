/*
 * Begin saves each lane's counting and the power, then stops counting. It starts the watch for
 * DriveHomeTime seconds (10 without settings) and powers every lane in the drive-home state. End
 * switches power off, restores counting and then power, and rings the bell.
 */
#include "CoreCode/RaceControl/DriveHome.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"

void CDriveHome::Begin()
{
    TRACE_ENTER();
    LapServices().WaitAnnouncerIdle();
    m_saved.SaveAndStopCounting();
    const long nSeconds = g_pSettings ? g_pSettings->DriveHomeTime.Get() : 10;
    CWatch::GetInstance()->Start(static_cast<double>(nSeconds), false, CWatch::eDisplayRemaining, false);
    CPowerRelay::GetInstance()->PowerOn(0xFF, ePowerDriveHome);
    m_bActive = true;
}

void CDriveHome::End()
{
    TRACE_ENTER();
    CPowerRelay::GetInstance()->PowerOff(0xFF, ePowerOff);
    m_saved.RestoreCounting();
    m_saved.RestorePower();
    AnnouncerQueue().Add("..\\Common\\Bell.wav");
    m_bActive = false;
}
