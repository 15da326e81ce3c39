// The end of a stint's race time as the lap counting sees it: the moment the
// race time ran out, on the program's clock (CWatch::GetTime), and the device
// time of that end: of the power-off that ended a race by time, of the
// winning passing of a race by laps. Passings still count for the run-out
// after that end; a passing whose own time lies later is no lap, no result
// and no record, however late the window takes it up (a dialog that held the
// window across the end).
#pragma once

#include <cstdint>

// The run-out after a stint's race time, in which cars still cross the line.
inline constexpr double RUN_OUT_SECONDS = 2.0;
// How long a passing's report may take from the device to the port: a
// USB-serial adapter's latency timer (16 ms by default), the report's bytes
// on the wire at 9600 baud, and room for both.
inline constexpr uint32_t REPORT_TRANSIT_MS = 100;

struct structStintEnd
{
    bool bKnown = false;
    uint32_t nAt = 0;          // the program's time of the end
    double dDeviceTime = 0;    // device time of the end (see above); 0 when no device told it
    uint32_t nDeviceTimeAt = 0;  // the program's time dDeviceTime was known (it lies at or before then)

    // A passing of device time dTime that reached the program at nArrivedAt
    // (the program's time): past the run-out? By the device's clock when the
    // end has a device time, else by the program's.
    bool IsPastRunOut(double dTime, uint32_t nArrivedAt) const
    {
        if (!bKnown) return false;
        if (dDeviceTime > 0) return dTime > dDeviceTime + RUN_OUT_SECONDS;
        return static_cast<int32_t>(nArrivedAt - nAt) > static_cast<int32_t>(RUN_OUT_SECONDS * 1000.0);
    }
    // The program's time from which no passing inside the run-out can still
    // be on its way: by the device's clock, the run-out's bound stamped no
    // later than its end was known plus the run-out, and the report then on
    // its way to the port; by the program's, the end plus the run-out.
    uint32_t RunOutOverAt() const
    {
        const uint32_t nRunOutMs = static_cast<uint32_t>(RUN_OUT_SECONDS * 1000.0);
        if (dDeviceTime > 0) return nDeviceTimeAt + nRunOutMs + REPORT_TRANSIT_MS;
        return nAt + nRunOutMs;
    }
};
