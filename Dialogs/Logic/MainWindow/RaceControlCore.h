// The engine and the current race format as the 50 ms tick and the
// race-state machine reach them (RaceControlSeams.h): the engine's lap and
// stint operations and the format's per-tick and stint operations and
// traits, each with its base behaviour by default. Every call is made on the
// GUI thread.
#pragma once

#include <string>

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
