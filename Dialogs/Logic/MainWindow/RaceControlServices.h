// The race-control services as the 50 ms tick and the race-state machine
// reach them (RaceControlSeams.h): the track call, warm-up, drive home and
// companion-window notices, the simulation feeder, the scoreboard, the power
// relays, the after-stint work (save, print, publish), the history and the
// clocks. By default each goes to the program's own service. Every call is
// made on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

class IRaceControlServices
{
public:
    virtual ~IRaceControlServices() = default;

    // ---- track call (source: 0 remote switch, 3 pause button, 5 main tick);
    // by default through the lap services' track call
    virtual void TrackCallStart(int nSource);
    virtual void TrackCallEnd(int nSource);
    virtual bool IsTrackCallActive();
    // The source of the track call that ended last (0 the remote switch).
    virtual int GetLastTrackCallSource();
    // True when the remote switch owns the track call and the user keeps it so.
    virtual bool MustBeResetByRemote();

    // ---- warm-up and drive home
    virtual bool IsWarmUpActive();
    virtual void WarmUpBegin(bool bWithSound);
    virtual void WarmUpEnd();
    virtual void DriveHome();

    // ---- companion-window notices
    virtual void NotifyGo();
    virtual void NotifyStop();
    virtual void NotifyCode4();

    // ---- simulation feeder: draw the simulated lap timers afresh
    virtual void SetSimRestart();

    // ---- power relays (by default the lap services' state and the relays)
    virtual int GetPowerState();
    virtual void PowerOff(uint8_t nMask, int nState);
    // The whole track is off by the relays' last power-off, idle.
    virtual bool IsTrackOff();
    // One lane's power (on: at once unless deferred).
    virtual void LaneOn(int nLane, bool bDefer);
    virtual void LaneOff(int nLane);

    // ---- scoreboard (the engine's, by default)
    virtual void SendLaneRecord(int nLane, bool bFinal);
    // The engine's scoreboard's tick, the only consumer of the link message
    // queue (without a scoreboard every queued message is popped and freed).
    virtual void ScoreboardTimerTick();

    // ---- after a stint and at the start
    virtual void AutoSave() {}
    virtual void AutoPrint() {}
    virtual void AutoPublish(int /*nHeat*/, bool /*bNotFirstStint*/) {}
    virtual void PlayRaceStartAnnouncement() {}
    // The entry's best time from the entry list.
    virtual std::string GetEntryBestTime(int nEntry);

    // ---- history and clock
    virtual void WriteHistoryEvent(const std::string& strText, double dDeviceTime);
    // The race clock's millisecond stamp.
    virtual uint32_t GetClockTime();
    // Calendar time in seconds (the stint time stamp).
    virtual int64_t GetCalendarTime();
    // A message box that leaves the GUI thread running.
    virtual void ShowNonModalMessage(const std::string& strText);
};
