/*
 * Default bodies for part of IRaceControlServices: each forwards its call, arguments unchanged, to
 * the lap services (track call, power state), the simulation, the power relays, the scoreboard,
 * the entry list or the history log, and GetCalendarTime reads std::time.
 */
#include "RaceControlSeams.h"

#include "EntryList.h"
#include "HistoryLog.h"
#include "LapServices.h"
#include "PowerRelay.h"
#include "ScoreboardSink.h"
#include "Simulation.h"
#include "TraceLog.h"
#include "UserPrompt.h"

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

void IRaceControlServices::SetSimRestart()
{
    CSimulation::GetInstance()->SetSimRestart();
}

// The state number comes from the lap services as it is, not from the relays.
int IRaceControlServices::GetPowerState()
{
    return LapServices().GetPowerState();
}

void IRaceControlServices::PowerOff(uint8_t nMask, int nState)
{
    CPowerRelay::GetInstance()->PowerOff(nMask, nState);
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

// Seconds of calendar time from std::time; -1 comes back when the time is unavailable.
int64_t IRaceControlServices::GetCalendarTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void IRaceControlServices::ShowNonModalMessage(const std::string& strText)
{
    // The prompt service shows it on the GUI thread without waiting for it.
    BxNonModalMessage(strText);
}
