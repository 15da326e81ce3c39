// What lap processing and the race formats' defaults need of services that
// are installed later in the program's life: the track call, the track power
// relays, the track records, the announcer's spoken items, the history lap
// lines and the prediction. The core's wiring installs the form that forwards
// every operation to its service (CPartsLapServices); until then, and for
// tests that derive a form of their own, the do-nothing forms below serve.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>
#include <string>

class ILapServices
{
public:
    virtual ~ILapServices() = default;

    // Track call (source 0 remote switch, 2 invalid lap, 4 race format).
    virtual void TrackCallStart(int) {}
    virtual void TrackCallEnd(int) {}
    virtual bool IsTrackCallActive() { return false; }

    // Track power relays: the power state (0 off, 1 racing power ...), one
    // lane off or on, and the race clock's running milliseconds at the last
    // power-off. Safe from any thread.
    virtual int GetPowerState() { return 0; }
    virtual void LaneOff(int) {}
    virtual void LaneOn(int, bool) {}
    virtual int64_t GetPowerOffRaceTime() { return 0; }

    // Track records per lane (0-7) and place (0-2); an empty place holds 999.
    virtual double GetRecordTime(int, int) { return 999.0; }
    virtual std::string GetRecordTimeText(int, int) { return "999"; }
    virtual void InsertRecord(int, int, double, const std::string&) {}

    // Announcer: a number as recorded words, a lane's name, and waiting until
    // everything queued has been said. Safe from any thread.
    virtual void AnnounceNumber(float, int) {}
    virtual void AnnounceLane(int) {}
    virtual void WaitAnnouncerIdle() {}

    // History lap line.
    virtual void WriteLap(const std::string&, const std::string&, int, int, int, float, float, float, uint8_t, int,
                          int, double)
    {
    }

    // Prediction: an entry's result was corrected.
    virtual void AdjustPrediction(int, double, double) {}
};

// The process-wide services (never null: the do-nothing form until one is installed).
class CLapServicesSeam : public CProcessService<CLapServicesSeam, ILapServices>
{
public:
    static constexpr const char* kName = "LapServices";
};
inline ILapServices& LapServices() { return CLapServicesSeam::Get(); }
