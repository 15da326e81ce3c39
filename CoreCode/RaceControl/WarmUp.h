// The warm-up before a race: the occupied lanes powered for WarmUpTime
// seconds (after the start sound when asked), then the power and the lanes'
// counting as they were. GUI thread.
#pragma once

#include "CoreCode/RaceControl/PowerSituation.h"
#include "CoreCode/RaceControl/RaceService.h"

#include <atomic>

class CWarmUp : public CRaceService<CWarmUp>
{
public:
    void Begin(bool bWithStartSound);
    // Only when active.
    void End();
    bool IsActive() const { return m_bActive.load(); }

private:
    structPowerSituation m_saved;
    std::atomic<bool> m_bActive{false};
};
