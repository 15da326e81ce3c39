#include "RaceManagerBase.h"

#include "TraceLog.h"

void CRaceManagerBase::OnQRCodeScanned(const std::string&)
{
    TRACE_ENTER();
}

bool CRaceManagerBase::StoresLastTypeOfRace()
{
    return false;
}

bool CRaceManagerBase::AdjustSettingsForRaceType()
{
    return false;
}

int CRaceManagerBase::GetEntryOnLane(int, int, int)
{
    return -1;
}
