// The lap-timer device as the track power relays (PowerRelay.h) switch
// through it: the power commands, the lane mask and the acknowledge.
#pragma once

#include "Platform/Processes/ProcessService.h"

// What the relays need of the lap-timer device.
class IPowerRelayDevice
{
public:
    virtual ~IPowerRelayDevice() = default;
    virtual bool HasPowerMask() = 0;
    virtual void SetMask(unsigned char nMask) = 0;
    virtual void SendPowerOn() = 0;
    virtual void SendPowerOff() = 0;
    // A power command that gives way (bGivesWay): the next one sent ends
    // the wait for its acknowledge at once.
    virtual void SendPowerGivingWay(bool bOn, bool bGivesWay)
    {
        (void)bGivesWay;
        if (bOn) SendPowerOn();
        else SendPowerOff();
    }
    // The device time (seconds) of the acknowledge; 0 and bMissing set when
    // none came in time. Shows nothing.
    virtual double WaitPowerAck(bool& bMissing) = 0;
    // After WaitPowerAck: whether the power command it waited for reached
    // the device (false: dropped, the lap timer being gone or closed).
    virtual bool PowerCommandSent() { return true; }
};

// The device the relays switch through: the lap-timer link unless a test
// installed one of its own before the relays were created.
class CPowerRelayDeviceSeam : public CProcessService<CPowerRelayDeviceSeam, IPowerRelayDevice>
{
public:
    static constexpr const char* kName = "PowerRelayDevice";
    static IPowerRelayDevice& DefaultForm();  // the lap-timer link
};
