// The history log as the services that write to it see it: an event line
// (text, device time or 0) appended to the day's history file from any
// thread, and the lap line of lap processing (GUI thread). Until the history
// log is installed, lines are dropped.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>
#include <string>

class IHistoryLog
{
public:
    virtual ~IHistoryLog() = default;
    virtual void WriteEvent(const std::string& strText, double dDeviceTime) = 0;
    // Driver, comment, heat, stint, lane (1-8), laps, total laps, lap time,
    // valid, round, race id, device time.
    virtual void WriteLap(const std::string& /*strDriver*/, const std::string& /*strComment*/, int /*nHeat*/,
                          int /*nStint*/, int /*nLane*/, float /*fLaps*/, float /*fTotalLaps*/, float /*fLapTime*/,
                          uint8_t /*bValid*/, int /*nRound*/, int /*nRaceId*/, double /*dDeviceTime*/)
    {
    }
};

class CNullHistoryLog : public IHistoryLog
{
public:
    void WriteEvent(const std::string&, double) override {}
};

// The process-wide log (never null: the null log until one is installed).
class CHistoryLogSeam : public CProcessService<CHistoryLogSeam, IHistoryLog, CNullHistoryLog>
{
public:
    static constexpr const char* kName = "HistoryLog";
};
inline IHistoryLog& HistoryLog() { return CHistoryLogSeam::Get(); }
