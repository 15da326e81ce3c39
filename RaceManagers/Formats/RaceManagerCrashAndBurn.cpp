// Crash & Burn: a heat race by time in which the race clock calls a number
// of track calls per stint by itself, evenly spread over the stint; each
// ends after its duration of pause, or earlier by hand.
#include "RaceManagers/Formats/RaceManagerCrashAndBurn.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/RaceSetupValues.h"
#include "RaceManagers/RaceTypeOptionDialogs.h"

#include <algorithm>
#include <cstdint>

void CRaceManagerCrashAndBurn::ShowRaceConfigDialog(CRaceSetupValues* pSetup)
{
    TRACE_ENTER();
    if (!pSetup) return;
    std::string strCalls = pSetup->strCrashAndBurnNumbersPerStint, strDuration = pSetup->strCrashAndBurnDuration;
    if (!RaceTypeOptionDialogs().ShowCrashAndBurnDialog(strCalls, strDuration)) return;
    pSetup->strCrashAndBurnNumbersPerStint = strCalls;
    pSetup->strCrashAndBurnDuration = strDuration;
}

void CRaceManagerCrashAndBurn::StartOfStint()
{
    TRACE_ENTER();
    CRaceManagerHeatRace::StartOfStint();
    // The alarm caller reads none of the settings: what the calls need is taken now.
    const long nStintTime = std::clamp<long>(g_pSettings->StintTime.Get(), 0, 24L * 3600);
    // A count below 0 counts as none (it would divide by zero).
    const long nCalls = std::clamp<long>(g_pSettings->CrashAndBurnNumbersPerStint.Get(), 0, 3600);
    const long nInterval = nStintTime / (nCalls + 1);
    m_nInterval.store(static_cast<int>(nInterval));
    m_nNextDue.store(static_cast<int>(nCalls * nInterval));
    m_nDuration.store(static_cast<int>(std::clamp<long>(g_pSettings->CrashAndBurnDuration.Get(), 0, 24L * 3600)));
    // A jump-start release armed by the heat race comes first; the first
    // call is armed once it has run.
    const bool bRelease = m_nArmedStartSound.load() == 5;
    m_nReleasePending.store(bRelease ? 1 : 0);
    if (!bRelease) CWatch::GetInstance()->SetPreEndAlarm(m_nNextDue.load());
}

void CRaceManagerCrashAndBurn::OnTrackCallEnd()
{
    CWatch::GetInstance()->SetPauseAlarm(CWatch::eUnset);
}

void CRaceManagerCrashAndBurn::OnPreEndAlarm()
{
    TRACE_ENTER();
    CWatch* pWatch = CWatch::GetInstance();
    // The run the alarm was taken in: what it arms, it arms only while that
    // run goes on, never counted back from the intermission's end.
    const uint32_t nRun = pWatch->GetAlarmRun();
    if (m_nReleasePending.exchange(0) == 1) {
        // The release may wait for its beeps past the stint's end (and is
        // refused then).
        CRaceManagerHeatRace::OnPreEndAlarm();
        pWatch->DoWhileRunGoesOn(nRun, [this, pWatch] { pWatch->SetPreEndAlarm(m_nNextDue.load()); });
        return;
    }
    // No call is due at the very end of the stint, nor after it: an alarm
    // handled late (the alarm caller was held by a release's beeps) makes no
    // call in the run-out or the intermission.
    if (m_nNextDue.load() <= 0 || !pWatch->DoWhileRunGoesOn(nRun, [] {})) return;
    // 1. The call: power off, clock paused (outside the run's lock: it waits
    // for the window's thread, which ends runs under it).
    TrackCallControl().TrackCallStart(eTrackCallRaceFormat);
    // 2. The next one, unless it would come in the last three seconds; 3. the
    // call ends by itself after its duration of pause.
    const int nNext = m_nNextDue.load() - m_nInterval.load();
    m_nNextDue.store(nNext);
    const int nDuration = m_nDuration.load();
    pWatch->DoWhileRunGoesOn(nRun, [pWatch, nNext, nDuration] {
        if (nNext > 3) pWatch->SetPreEndAlarm(nNext);
        if (nDuration > 0) pWatch->SetPauseAlarm(static_cast<uint32_t>(nDuration) * 1000u);
    });
}

void CRaceManagerCrashAndBurn::OnTrackCallAlarm()
{
    TRACE_ENTER();
    TrackCallControl().TrackCallEnd(eTrackCallRaceFormat);
}
