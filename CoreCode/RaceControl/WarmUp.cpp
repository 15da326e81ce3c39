/*
 * Runs the warm-up. Begin saves the lanes' counting and the power, plays the start sound when
 * asked, starts a countdown and powers the occupied lanes. End restores both and ends the
 * countdown.
 */
#include "CoreCode/RaceControl/WarmUp.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"

void CWarmUp::Begin(bool bWithStartSound)
{
    TRACE_ENTER();
    m_saved.SaveAndStopCounting();
    if (bWithStartSound) {
        AnnouncerQueue().Add("..\\Common\\GentelmenStartYouEngines.wav");
        // Waiting for the announcer keeps the countdown and the power from starting while the
        // sound still plays.
        LapServices().WaitAnnouncerIdle();
    }
    // Without settings the warm-up lasts 60 seconds.
    const long nSeconds = g_pSettings ? g_pSettings->WarmUpTime.Get() : 60;
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(static_cast<double>(nSeconds), false, CWatch::eDisplayRemaining, false);
    CPowerRelay::GetInstance()->OccupiedLanesOn();
    if (g_pSettings && g_pSettings->Key10SecWarning.Get()) pWatch->SetWarnings(static_cast<int>(nSeconds), true, false);
    if (IRaceState* pRace = RunningRace()) pRace->SetRaceState(eRaceStateWarmUp);
    m_bActive = true;
}

void CWarmUp::End()
{
    TRACE_ENTER();
    // End without a Begin before it, or a second End, does nothing, so the saved situation is
    // restored once per Begin.
    if (!m_bActive) return;
    m_saved.RestoreCounting();
    m_saved.RestorePower();
    CWatch::GetInstance()->EndCountdownNow();
    m_bActive = false;
}
