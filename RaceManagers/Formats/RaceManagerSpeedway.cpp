/*
 * Ranks speedway results by the combined column when the race has more than one round, otherwise
 * by the race result.
 */
#include "RaceManagers/Formats/RaceManagerSpeedway.h"

#include "RaceManagers/LogicalColumns.h"

int CRaceManagerSpeedway::GetResultSortColumn()
{
    return GetNumberOfRounds() > 1 ? eResultCombined : eResultRaceResult;
}
