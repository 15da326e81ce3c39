// A read-only view of the engine's lane records for services that only look
// at lap counts and places (the race clock's lap-target expiry). Lanes 0 to 7.
// The engine installs itself here; until then every lane is empty.
#pragma once

#include "Platform/Processes/ProcessService.h"

class ILaneRecordsView
{
public:
    virtual ~ILaneRecordsView() = default;
    virtual double GetHeatLaps(int nLane) = 0;    // dHeatLaps
    virtual double GetStintLaps(int nLane) = 0;   // dStintLaps
    virtual int GetEntry(int nLane) = 0;          // nEntry, -1 for none
    virtual int GetFinishPlace(int nLane) = 0;    // nFinishPlace: 0 none, -1 pending, 1.. place
};

class CNullLaneRecordsView : public ILaneRecordsView
{
public:
    double GetHeatLaps(int) override { return 0.0; }
    double GetStintLaps(int) override { return 0.0; }
    int GetEntry(int) override { return -1; }
    int GetFinishPlace(int) override { return 0; }
};

// The process-wide view (never null: the empty view until one is installed).
class CLaneRecordsViewSeam : public CProcessService<CLaneRecordsViewSeam, ILaneRecordsView, CNullLaneRecordsView>
{
public:
    static constexpr const char* kName = "LaneRecordsView";
};
inline ILaneRecordsView& LaneRecordsView() { return CLaneRecordsViewSeam::Get(); }
