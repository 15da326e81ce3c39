// The race-format factory: a hook that makes the format of a race-type number
// (ERaceType, RaceType.h) as a new object the caller owns. Its default form is
// the switch of the seventeen formats (RaceFormatFactoryDefault.cpp; any other
// number is free practice); a test installs its own with
// CScopedHook<CRaceFormatFactoryHook>. The engine builds its formats through
// it (CEngine::CreateRaceManager) and so includes no format. Any thread.
#pragma once

#include "Platform/ProcessService.h"

class CRaceManagerBase;

class CRaceFormatFactoryHook : public CProcessHook<CRaceFormatFactoryHook, CRaceManagerBase*(int)>
{
public:
    static constexpr const char* kName = "RaceFormatFactory";
    // The seventeen formats by number.
    static Function& DefaultForm();
};
