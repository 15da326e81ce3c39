// The power save around the track test: the power situation kept while the
// test switches lanes one by one, and put back after it. GUI thread.
#pragma once

#include "CoreCode/RaceControl/PowerSituation.h"
#include "CoreCode/RaceControl/RaceService.h"

#include <cstdint>

class CLanePowerSave : public CRaceService<CLanePowerSave>
{
public:
    void Save();
    void Restore();
    void PowerOn(uint8_t nMask);
    void PowerOff(uint8_t nMask);

private:
    structPowerSituation m_saved;
};
