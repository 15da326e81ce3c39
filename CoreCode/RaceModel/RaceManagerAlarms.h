// The race format's alarm operations, called by the race clock on its alarm
// caller thread (never on the GUI thread): the pre-end alarm, the end of
// stop-and-go penalties (one call with the mask of the lanes, bit n = lane n),
// the track-call pause alarm and the lanes whose time ran out (the lanes' time
// alarms, kept in the program's time). Implementations must be safe on that
// thread; window work goes through the window hand-off. The engine installs a
// forwarder to its current race format; until then the alarms do nothing.
#pragma once

#include "Platform/Processes/ProcessService.h"

class IRaceManagerAlarms
{
public:
    virtual ~IRaceManagerAlarms() = default;
    virtual void OnPreEndAlarm() = 0;
    virtual void OnStopAndGoExpired(int nLaneMask) = 0;
    virtual void OnTrackCallAlarm() = 0;
    virtual void OnLaneTimeUp(int nLaneMask) = 0;
};

class CNullRaceManagerAlarms : public IRaceManagerAlarms
{
public:
    void OnPreEndAlarm() override {}
    void OnStopAndGoExpired(int) override {}
    void OnTrackCallAlarm() override {}
    void OnLaneTimeUp(int) override {}
};

// The process-wide target (never null: the null target until one is installed).
class CRaceManagerAlarmsSeam : public CProcessService<CRaceManagerAlarmsSeam, IRaceManagerAlarms, CNullRaceManagerAlarms>
{
public:
    static constexpr const char* kName = "RaceManagerAlarms";
};
inline IRaceManagerAlarms& RaceManagerAlarms() { return CRaceManagerAlarmsSeam::Get(); }
