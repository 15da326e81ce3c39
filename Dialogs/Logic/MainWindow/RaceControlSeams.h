// What the 50 ms tick and the race-state machine of the main window reach
// besides the engine itself. Three small interfaces, each with a form that
// does nothing (or the base behaviour) until the real service is connected:
//
//   IRaceControlView     the main window: its fields by control id and the
//                        display operations of the window's logic.
//   IRaceControlCore     the engine's lap and stint operations and the
//                        current race format's per-tick and stint operations
//                        and traits.
//   IRaceControlServices the race-control services (track call, warm-up,
//                        drive home, companion-window notices), the
//                        simulation feeder, the scoreboard, the power relays
//                        and the after-stint work (save, print, publish).
//
// Every call is made on the GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"

#include <cstdint>
#include <string>

// The tick's timer (the main window's controls are those of its template).
enum : int {
    IDT_MAIN_TICK = 1025,  // the 50 ms timer
    MAIN_TICK_MS = 50,
};

// Colours of the tick and the race-state machine (0x00BBGGRR).
enum : COLORREF {
    CLR_TICK_RUN_OUT = 0x95FFFF,
    CLR_TICK_WAIT_AFTER = 0xFFFFFF,
    CLR_TICK_WAIT_BEFORE = 0xEACC78,
    CLR_TICK_END_OF_RACE = 0x28FFFF,
    CLR_TICK_YELLOW_FLAG = 0x28FFFF,
    CLR_TICK_SIM_ON = 0x99FFCC,
    CLR_TICK_SIM_OFF = 0xC1B6FF,
    CLR_TICK_SWEEP_BACK = 0x81EBEB,
    CLR_TICK_SWEEP_TEXT = 0xFFFFFF,
};

class IRaceControlView
{
public:
    enum { eHidden = 0, eDisabled = 4, eEnabled = 5 };
    virtual ~IRaceControlView() = default;

    // ---- controls by id
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual bool IsControlVisible(int nId) const = 0;
    virtual void SetText(int nId, const std::string& strText) = 0;
    // The laps and total fields change through the animated setter.
    virtual void SetTextAnimated(int nId, const std::string& strText) { SetText(nId, strText); }
    virtual std::string GetText(int nId) const = 0;
    virtual void SetBkColor(int nId, COLORREF clr) = 0;
    virtual void SetTextColor(int nId, COLORREF clr) = 0;
    // Rows are taken when above 0; fit: 0 height only, -1 the shown text.
    virtual void SetSizing(int nId, int nRows, int nFitChars) = 0;
    // The dialog's data exchange in the display direction (a repaint). The
    // program's window needs none: its controls repaint when they change.
    virtual void UpdateData() {}

    // ---- display operations of the window's logic
    virtual void ShowLapTime(int nLane, double dSeconds) = 0;
    virtual bool DisplayPositions(bool /*bForce*/) { return false; }
    virtual void DisplayTrackRecords() {}
    virtual void CalculateAndShowDistance(bool /*bStore*/) {}
    virtual void ClearPredictionOnMain() {}
    // A stint has started: a hint when no simulated car will pass.
    virtual void HintSimulatedLaps() {}
    virtual void LetRaceManagerDisplayName(const std::string& /*strName*/, int /*nLane*/) {}
    virtual void ShowBestTimeCancelButton(bool /*bShow*/) {}
    virtual void EnableZoneCorrection(bool /*bShow*/) {}
    virtual void TrackTestButtonEnable(bool /*bEnable*/) {}
    virtual void SetupMainDisplay() {}
    virtual void OnButtonStop2(bool /*bShow*/) {}
    // True when a reset was done.
    virtual bool ResetFunction(bool /*bAll*/) { return false; }
    virtual void CompleteSetup(bool /*bResetAll*/, bool /*bClearStint*/) {}
    // The lanes' lap and best times emptied (new drivers on the lanes).
    virtual void ClearLaneTimes() {}
};

class IRaceControlCore
{
public:
    virtual ~IRaceControlCore() = default;

    // ---- engine: lap processing and stints
    // One hit of the track-call channel, then one per lane, each processed.
    virtual void PollLanes() {}
    virtual void StartOfStint() {}
    // The race format's end-of-stint code (0 goes on, 1 over, 2 setup changed).
    virtual int EndOfStint() { return 0; }
    virtual void StartLanes() {}
    virtual bool IsPowerOnState() { return false; }
    virtual void CancelBestTime(int /*nLane*/) {}

    // ---- the current race format (base behaviours by default)
    virtual void OnTimerTick() {}
    virtual void AnnounceEndOfStint() {}
    virtual void AfterEndOfStint() {}
    virtual void ShowLiveQualResult(int /*nEntry*/, const std::string& /*strBestLap*/) {}
    virtual std::string GetEndOfRaceText() { return std::string(); }
    virtual bool ShowsDistanceAtEnd() { return false; }
    virtual bool SendsLaneRecords() { return false; }
    virtual bool ResendsLaneRecordsWhileRacing() { return false; }
    virtual bool IsHeatRace() { return false; }
    virtual bool KeepsEntryAndResultEnabled() { return false; }
    virtual bool UsesTimeListLayout() { return false; }
    virtual bool IsByeRoundRun() { return false; }
    virtual bool AutoSavesAfterStint() { return false; }
    virtual bool UsesPoints() { return false; }
    virtual bool ResetsToFreePractice() { return false; }
};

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
