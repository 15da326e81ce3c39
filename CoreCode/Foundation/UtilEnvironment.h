// What the conversions of CUtil read of the settings and the current race
// format, and the process-wide environment they read it from.
#pragma once

#include "Platform/Processes/ProcessService.h"

// What the conversions read of the settings and the current race format.
// The engine installs its own; before, the settings store installs one that
// reads its values (CSettingsUtilEnvironment); without either, this default:
// the settings' values without a store, and free practice.
class IUtilEnvironment
{
public:
    virtual ~IUtilEnvironment() = default;
    virtual bool ShowTimeWith4Decimals() = 0;  // setting ShowTimeWith4Decimals
    virtual int TrackSections() = 0;           // setting TrackSections
    virtual double ResultFactor() = 0;         // setting ResultFactor
    virtual int CurrentRaceType() = 0;         // the current race format's ERaceType number
    virtual bool IsResultInLaps() = 0;         // the current race format's results count laps
    // A distance's sections fraction as a fraction of a lap.
    virtual double SectionsToLapFraction(double dDistance);
};

class CDefaultUtilEnvironment : public IUtilEnvironment
{
public:
    bool ShowTimeWith4Decimals() override { return false; }
    int TrackSections() override { return 100; }
    double ResultFactor() override { return 1.0; }
    int CurrentRaceType() override { return 0; }  // free practice
    bool IsResultInLaps() override { return false; }
};

// The environment in use: the engine installs its own while it lives.
class CUtilEnvironmentSeam : public CProcessService<CUtilEnvironmentSeam, IUtilEnvironment, CDefaultUtilEnvironment>
{
public:
    static constexpr const char* kName = "UtilEnvironment";
};
