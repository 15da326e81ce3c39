// The lap services as the program has them, but the first wait for the
// announcer (a release's beeps) holds until the test lets it go.
#pragma once

#include "ServiceWiring/PartsLapServices.h"
#include "ThreadHold.h"

#include <atomic>

class CHeldBeeps : public CPartsLapServices
{
public:
    void WaitAnnouncerIdle() override
    {
        if (!m_bHeldOnce.exchange(true)) hold.Wait();
        CPartsLapServices::WaitAnnouncerIdle();
    }
    CThreadHold hold;

private:
    std::atomic<bool> m_bHeldOnce{false};
};
