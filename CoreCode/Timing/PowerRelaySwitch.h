// What the race clock needs of the track power relays: switching lanes off
// by mask or one by one and switching every active lane on at a start. Both return the
// device's time stamp of the switch in seconds (0 when there is none).
// The power relays install themselves here; until then nothing is switched.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>

class IPowerRelaySwitch
{
public:
    virtual ~IPowerRelaySwitch() = default;
    // Unpowers the lanes of the mask (bit n = lane n) and stores the power
    // state (6 keeps the stored state).
    virtual double PowerOff(uint8_t nMask, int nState) = 0;
    // Unpowers one lane (0-7), keeping the power state.
    virtual void LaneOff(int nLane) = 0;
    // Powers every lane in use that counts and serves no stop-and-go; state 1.
    virtual double AllActiveLanesOn() = 0;
};

class CNullPowerRelaySwitch : public IPowerRelaySwitch
{
public:
    double PowerOff(uint8_t, int) override { return 0.0; }
    void LaneOff(int) override {}
    double AllActiveLanesOn() override { return 0.0; }
};

// The process-wide switch (never null: the null switch until one is installed).
class CPowerRelaySwitchSeam : public CProcessService<CPowerRelaySwitchSeam, IPowerRelaySwitch, CNullPowerRelaySwitch>
{
public:
    static constexpr const char* kName = "PowerRelaySwitch";
};
inline IPowerRelaySwitch& PowerRelaySwitch() { return CPowerRelaySwitchSeam::Get(); }
