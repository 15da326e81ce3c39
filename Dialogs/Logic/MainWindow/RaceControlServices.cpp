/*
 * Gives the race-control services their default behaviour: each virtual member of
 * IRaceControlServices hands its call, arguments unchanged, to one program service, such as the
 * lap services for the track call and power state, the track-call, warm-up, drive-home, notifier,
 * simulation, relay, watch and entry-list instances, the scoreboard and the history log. A
 * subclass that overrides a member replaces only that one path. Three queries peek for their
 * instance and give a fixed answer when there is none, where the rest fetch theirs and call it
 * directly.
 */
#include "Dialogs/Logic/MainWindow/RaceControlServices.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/ExternalNotifier.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceControl/WarmUp.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"

#include <ctime>

void IRaceControlServices::TrackCallStart(int nSource)
{
    LapServices().TrackCallStart(nSource);
}

void IRaceControlServices::TrackCallEnd(int nSource)
{
    LapServices().TrackCallEnd(nSource);
}

bool IRaceControlServices::IsTrackCallActive()
{
    return LapServices().IsTrackCallActive();
}

// Peeks instead of fetching: with no track-call instance the answer is -1, a value outside the
// sources 0, 3 and 5 that the header lists.
int IRaceControlServices::GetLastTrackCallSource()
{
    CTrackCall* p = CTrackCall::PeekInstance();
    return p ? p->GetLastSource() : -1;
}

bool IRaceControlServices::MustBeResetByRemote()
{
    return CTrackCall::GetInstance()->MustBeResetByRemote();
}

// No warm-up instance counts as no warm-up running.
bool IRaceControlServices::IsWarmUpActive()
{
    CWarmUp* p = CWarmUp::PeekInstance();
    return p && p->IsActive();
}

void IRaceControlServices::WarmUpBegin(bool bWithSound)
{
    CWarmUp::GetInstance()->Begin(bWithSound);
}

void IRaceControlServices::WarmUpEnd()
{
    CWarmUp::GetInstance()->End();
}

void IRaceControlServices::DriveHome()
{
    CDriveHome::GetInstance()->Begin();
}

void IRaceControlServices::NotifyGo()
{
    CExternalNotifier::GetInstance()->NotifyGo();
}

void IRaceControlServices::NotifyStop()
{
    CExternalNotifier::GetInstance()->NotifyStop();
}

void IRaceControlServices::NotifyCode4()
{
    CExternalNotifier::GetInstance()->NotifyCode4();
}

void IRaceControlServices::SetSimRestart()
{
    CSimulation::GetInstance()->SetSimRestart();
}

int IRaceControlServices::GetPowerState()
{
    return LapServices().GetPowerState();
}

void IRaceControlServices::PowerOff(uint8_t nMask, int nState)
{
    CPowerRelay::GetInstance()->PowerOff(nMask, nState);
}

// With no relay instance the answer is false: the track is not reported off.
bool IRaceControlServices::IsTrackOff()
{
    const CPowerRelay* pRelay = CPowerRelay::PeekInstance();
    return pRelay && pRelay->IsTrackOff();
}

void IRaceControlServices::LaneOn(int nLane, bool bDefer)
{
    CPowerRelay::GetInstance()->LaneOn(nLane, bDefer);
}

void IRaceControlServices::LaneOff(int nLane)
{
    CPowerRelay::GetInstance()->LaneOff(nLane);
}

uint32_t IRaceControlServices::GetClockTime()
{
    return CWatch::GetInstance()->GetTime();
}

void IRaceControlServices::SendLaneRecord(int nLane, bool bFinal)
{
    Scoreboard().SendLaneRecord(nLane, bFinal);
}

std::string IRaceControlServices::GetEntryBestTime(int nEntry)
{
    return CEntryList::GetInstance()->GetBestTime(nEntry);
}

void IRaceControlServices::ScoreboardTimerTick()
{
    Scoreboard().ScoreboardTimerTick();
}

void IRaceControlServices::WriteHistoryEvent(const std::string& strText, double dDeviceTime)
{
    HistoryLog().WriteEvent(strText, dDeviceTime);
}

// std::time gives the current calendar time in seconds, or -1 when it is unavailable; either is
// widened to 64 bits.
int64_t IRaceControlServices::GetCalendarTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void IRaceControlServices::ShowNonModalMessage(const std::string& strText)
{
    // The prompt service shows it on the GUI thread without waiting for it.
    BxNonModalMessage(strText);
}
