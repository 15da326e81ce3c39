#include "RaceManagers/Formats/RaceManagerSpeedway.h"

int CRaceManagerSpeedway::GetResultSortColumn()
{
    return GetNumberOfRounds() > 1 ? eResultCombined : eResultRaceResult;
}
