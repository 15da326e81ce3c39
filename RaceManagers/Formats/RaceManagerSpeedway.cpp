#include "RaceManagers/Formats/RaceManagerSpeedway.h"

#include "Dialogs/Logic/Common/ColManager.h"

int CRaceManagerSpeedway::GetResultSortColumn()
{
    return GetNumberOfRounds() > 1 ? eResultCombined : eResultRaceResult;
}
