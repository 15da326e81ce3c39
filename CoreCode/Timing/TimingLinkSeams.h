// What the lap-timer link needs of the engine, reached through one small
// interface the engine implements. (History events and sounds go through the
// shared HistoryLog.h and AnnouncerQueue.h.)
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>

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
    // A passing of lane nLane (0-7) was queued: its number among the lane's
    // passings, its device time and the program's time it came at. Called
    // before OnLaneHitQueued, on the thread that queued it.
    virtual void OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick)
    {
        (void)nLane;
        (void)nSeq;
        (void)dTime;
        (void)nTick;
    }
    // A passing was queued for the GUI thread (the reader thread; any
    // thread that queues one).
    virtual void OnLaneHitQueued() {}
    // The link runs on the simulator (the engine's bSimulation).
    virtual void SetSimulation(bool bOn) { (void)bOn; }
    // The lap timer answers again after it restarted or came back to its
    // port: what its relays hold is not known, and the host makes it what
    // the race holds. Called on the link's power-match thread (never its
    // reader, so power commands may wait for their acknowledges).
    virtual void OnLapTimerAnswersAgain() {}
    // As OnLapTimerAnswersAgain, for a lap timer that restarted closely
    // after a power-on the second time in a row (its relays reset it as they
    // switch on): the host switches its lanes off and leaves them off until
    // the director switches them on again. On the power-match thread too.
    virtual void OnLapTimerRestartsAtPowerOn() { OnLapTimerAnswersAgain(); }
};

// The process-wide host (never null: the null form until one is installed).
class CChronzetHostSeam : public CProcessService<CChronzetHostSeam, IChronzetHost>
{
public:
    static constexpr const char* kName = "ChronzetHost";
};
inline IChronzetHost& ChronzetHost() { return CChronzetHostSeam::Get(); }
