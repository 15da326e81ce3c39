// The current race format as the parts below the formats see it: the few
// operations the track call, the start sequence, the prediction and the
// checkpoint ask of it. Every race format is one (CRaceManagerBase derives
// from it); the parts reach the current one through the race state
// (RaceState.h), never the formats' own headers.
#pragma once

class IRaceFormat
{
public:
    virtual ~IRaceFormat() = default;

    // Whether the lane is armed and powered at a start.
    virtual bool IsLaneInUse(int nLane) = 0;
    // A track call inside a race ends.
    virtual void OnTrackCallEnd() = 0;
    // A stint starts (also after a checkpoint was restored).
    virtual void StartOfStint() = 0;

    // What the prediction reads of the format.
    virtual int GetNumberOfRounds() = 0;
    virtual bool AccumulatesRounds() = 0;
    virtual bool HasResultsPerRound() = 0;
    virtual bool UsesMonoPrediction() = 0;
    virtual int GetDurationStyle() = 0;
};
