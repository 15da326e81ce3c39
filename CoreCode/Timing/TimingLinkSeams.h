// What the lap-timer link needs of the engine, reached through one small
// interface the engine implements. (History events and sounds go through the
// shared HistoryLog.h and AnnouncerQueue.h.)
#pragma once

#include "Platform/Processes/ProcessService.h"

// The engine's answers to the link. The null form: not a digital system, no
// car on any lane.
class IChronzetHost
{
public:
    virtual ~IChronzetHost() = default;
    // Called on the GUI thread by a connect once the device's boot line has
    // set the link's feature flags, before the reader decodes any report that
    // follows the boot line. Returns whether the track is a digital system;
    // the link keeps the answer for its reader thread.
    virtual bool OnDeviceFeaturesKnown() { return false; }
    // Called by the reader thread.
    virtual int FindLaneForCar(int nCar)
    {
        (void)nCar;
        return -1;
    }
    // A passing was queued for the GUI thread (the reader thread; any
    // thread that queues one).
    virtual void OnLaneHitQueued() {}
    // The link runs on the simulator (the engine's bSimulation).
    virtual void SetSimulation(bool bOn) { (void)bOn; }
};

// The process-wide host (never null: the null form until one is installed).
class CChronzetHostSeam : public CProcessService<CChronzetHostSeam, IChronzetHost>
{
public:
    static constexpr const char* kName = "ChronzetHost";
};
inline IChronzetHost& ChronzetHost() { return CChronzetHostSeam::Get(); }
