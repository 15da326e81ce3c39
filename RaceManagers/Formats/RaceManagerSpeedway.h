// Speedway: a heat race scored in points.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

class CRaceManagerSpeedway : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerSpeedway() override = default;

    int GetResultSortColumn() override;
    bool IsResultInLaps() override { return true; }
    bool UsesPoints() override { return true; }
};
