/*
 * Adapts the lap-timer singleton to IPowerRelayDevice. Each call looks up the current CChronzet
 * with PeekInstance and forwards to it, or does nothing when there is none. DefaultForm hands out
 * one function-local static adapter, so the adapter holds no state and follows whichever instance
 * exists at each call.
 */
#include "CoreCode/Timing/PowerRelayDevice.h"

#include "CoreCode/Singletons/Chronzet.h"

namespace {
// The lap-timer link as the relays' device. Without a link nothing is sent
// and no acknowledge is awaited (nothing could answer).
class CChronzetRelayDevice : public IPowerRelayDevice
{
public:
    bool HasPowerMask() override
    {
        CChronzet* p = CChronzet::PeekInstance();
        return p && p->HasPowerMask();
    }
    void SetMask(unsigned char nMask) override
    {
        if (CChronzet* p = CChronzet::PeekInstance()) p->SetMask(nMask);
    }
    void SendPowerOn() override
    {
        if (CChronzet* p = CChronzet::PeekInstance()) p->SendPowerOn();
    }
    void SendPowerOff() override
    {
        if (CChronzet* p = CChronzet::PeekInstance()) p->SendPowerOff();
    }
    void SendPowerGivingWay(bool bOn, bool bGivesWay) override
    {
        CChronzet* p = CChronzet::PeekInstance();
        if (!p) return;
        if (bOn) p->SendPowerOn(bGivesWay);
        else p->SendPowerOff(bGivesWay);
    }
    double WaitPowerAck(bool& bMissing) override
    {
        // Cleared first so that, with no link, the caller gets 0.0 and no missing acknowledge.
        bMissing = false;
        CChronzet* p = CChronzet::PeekInstance();
        return p ? p->WaitPowerAck(bMissing) : 0.0;
    }
    bool PowerCommandSent() override
    {
        CChronzet* p = CChronzet::PeekInstance();
        // With no link this reports true: nothing was dropped because nothing was sent.
        return !p || p->PowerCommandSent();
    }
};
}  // namespace

IPowerRelayDevice& CPowerRelayDeviceSeam::DefaultForm()
{
    static CChronzetRelayDevice s_link;
    return s_link;
}
