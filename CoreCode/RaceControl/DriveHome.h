// Drive home after a heat: the track powered for DriveHomeTime seconds so
// the cars come back to the pits, then the power and the lanes' counting as
// they were. GUI thread.
#pragma once

#include "CoreCode/RaceControl/PowerSituation.h"
#include "CoreCode/RaceControl/RaceService.h"

#include <atomic>

class CDriveHome : public CRaceService<CDriveHome>
{
public:
    void Begin();
    void End();
    bool IsActive() const { return m_bActive.load(); }

private:
    structPowerSituation m_saved;
    std::atomic<bool> m_bActive{false};
};
