// The running race as the parts read and move it: the lane records, the race
// type, round, heat and stint, the race state, the start line and the current
// race format. The engine installs itself here for its lifetime; without an
// engine there is no running race (RunningRace() gives nullptr).
#pragma once

#include "CoreCode/RaceModel/LaneRecord.h"
#include "Platform/Processes/ProcessService.h"

#include <memory>

class IRaceFormat;
class IScoreboard;

// The race-state numbers (the main window's race-state machine and the
// formats move between them; the engine itself only sets eRaceStateNone).
enum ERaceState {
    eRaceStateNone = 0,
    eRaceStateRacing = 1,
    eRaceStateRunOut = 2,
    eRaceStateStintEnded = 3,
    eRaceStateLineUp = 4,
    eRaceStateIntermission = 5,
    eRaceStateWaitOtherTracks = 6,
    eRaceStateWaitStartGrant = 7,
    eRaceStateStartNextStint = 8,
    eRaceStateManual = 9,
    eRaceStateWarmUp = 10,
    eRaceStateManualAfterQualWarmUp = 11,
    eRaceStateFreePractice = 12,
    eRaceStateLaneChangeOver = 13,
    eRaceStateLaneChange = 14,
    eRaceStateTimeSeller = 15,
};

class IRaceState
{
public:
    virtual ~IRaceState() = default;

    // Lane records: 0-7 lanes 1-8, 8 the track-call channel (GUI thread,
    // except where a field says otherwise).
    virtual structLane& GetLane(int nLane) = 0;
    // All nine, for a part that keeps a pointer to them (the power relays).
    virtual structLane* LaneRecords() = 0;

    // The race type (ERaceType) and the race's position.
    virtual int GetRaceType() const = 0;
    virtual int GetRound() const = 0;
    virtual int GetHeat() const = 0;
    virtual int GetStint() const = 0;
    virtual void SetRound(int n) = 0;
    virtual void SetHeat(int n) = 0;
    virtual void SetStint(int n) = 0;

    // The race-state number (ERaceState).
    virtual int GetRaceState() const = 0;
    virtual void SetRaceState(int nState) = 0;
    // A track call started or ended: the lane display looks again.
    virtual void MarkTrackCallChanged() = 0;
    // The passings queued on the lanes of the mask (bit n = lane n) taken up
    // now, each as the lap processing judges it (GUI thread).
    virtual void TakeQueuedPassings(unsigned nLaneMask = 0xFF) = 0;

    // The start line: its section, and as a fraction of a lap.
    virtual int GetStartLinePos() = 0;
    virtual double GetStartLineFraction() = 0;

    // The current race format (nullptr for none), and the same kept alive
    // for a caller on another thread.
    virtual IRaceFormat* CurrentFormat() = 0;
    virtual std::shared_ptr<IRaceFormat> CurrentFormatShared() = 0;

    // The scoreboard the main window handed over, nullptr for none.
    virtual IScoreboard* GetScoreboard() = 0;
};

// The running race (no default form: nullptr while no engine runs).
class CRaceStateSeam : public CProcessService<CRaceStateSeam, IRaceState, void>
{
public:
    static constexpr const char* kName = "RaceState";
};
inline IRaceState* RunningRace() { return CRaceStateSeam::Peek(); }
