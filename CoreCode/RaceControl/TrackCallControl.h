// The track call as the services that start, end or extend one see it: the
// power relays hand it lanes to power when a call ends, the engine's lane
// start ends a call held during a race. The core's wiring installs the track
// call; until then (or without it) nothing happens and no call is active.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>

// Who asks for a track call to start or end.
enum ETrackCallSource {
    eTrackCallRemote = 0,    // the device's track-call switch
    eTrackCallKeyboard = 1,  // the space hot key
    eTrackCallLapProcessing = 2,
    eTrackCallPauseButton = 3,  // the pause button and the lane start-up
    eTrackCallRaceFormat = 4,
    eTrackCallMainTick = 5,
    // The lap timer's power-on restarts it: its power held off (never a bounce).
    eTrackCallLapTimer = 6,
};

class ITrackCallControl
{
public:
    virtual ~ITrackCallControl() = default;
    virtual void TrackCallStart(int nSource) = 0;
    virtual void TrackCallEnd(int nSource) = 0;
    // A track call holds the power (power state 2 or 3).
    virtual bool IsActive() = 0;
    // Lanes (bit n = lane n) to power as well when the call ends.
    virtual void AddPendingLanes(uint8_t nMask) = 0;
    // Lanes not to power when the call ends: they were switched off while it
    // held the power.
    virtual void DropPendingLanes(uint8_t /*nMask*/) {}
};

class CNullTrackCallControl : public ITrackCallControl
{
public:
    void TrackCallStart(int) override {}
    void TrackCallEnd(int) override {}
    bool IsActive() override { return false; }
    void AddPendingLanes(uint8_t) override {}
};

// The process-wide service (never null: the null one until one is installed).
class CTrackCallControlSeam : public CProcessService<CTrackCallControlSeam, ITrackCallControl, CNullTrackCallControl>
{
public:
    static constexpr const char* kName = "TrackCallControl";
};
inline ITrackCallControl& TrackCallControl() { return CTrackCallControlSeam::Get(); }
