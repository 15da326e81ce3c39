// What the lane services and the entry list need of the engine, the current
// race format and the lap-timer device. The engine installs the real answers;
// until then a default serves: results count laps and the device offers no
// decoder modes.
#pragma once

#include "Platform/Processes/ProcessService.h"

class ILaneServicesHost
{
public:
    virtual ~ILaneServicesHost() = default;
    // The current race format counts results in laps, higher is better
    // (CRaceManagerBase::IsResultInLaps); false: times, lower is better.
    virtual bool IsResultInLaps() = 0;
    // The lap-timer device reported support for decoder modes (CChronzet).
    virtual bool SupportsDecoderModes() = 0;
};

class CDefaultLaneServicesHost : public ILaneServicesHost
{
public:
    bool IsResultInLaps() override { return true; }
    bool SupportsDecoderModes() override { return false; }
};

// The process-wide host (never null: the default until one is installed).
class CLaneServicesHostSeam : public CProcessService<CLaneServicesHostSeam, ILaneServicesHost, CDefaultLaneServicesHost>
{
public:
    static constexpr const char* kName = "LaneServicesHost";
};
inline ILaneServicesHost& LaneServicesHost() { return CLaneServicesHostSeam::Get(); }
