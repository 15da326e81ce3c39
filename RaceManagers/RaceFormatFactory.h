// The race-format factory: hooks that make the format of a race-type number
// (ERaceType, RaceType.h) as a new object the caller owns. The program's
// formats (Formats/RaceFormats.h) are installed by the core's wiring for its
// lifetime, in a hook of their own; a factory a test installs
// (CScopedHook<CRaceFormatFactoryHook>) serves in their place while it is
// installed, whenever it was installed. Without either (or with empty
// functions) the engine makes the base behaviour. The engine builds its
// formats through them (CEngine::CreateRaceManager) and so includes no
// format. Any thread.
#pragma once

#include "Platform/Processes/ProcessService.h"

class CRaceManagerBase;

// A factory of a test's (or another host's) own.
class CRaceFormatFactoryHook : public CProcessHook<CRaceFormatFactoryHook, CRaceManagerBase*(int)>
{
public:
    static constexpr const char* kName = "RaceFormatFactory";
};

// The program's formats, installed by the core's wiring and by nothing else.
class CProgramFormatsHook : public CProcessHook<CProgramFormatsHook, CRaceManagerBase*(int)>
{
public:
    static constexpr const char* kName = "ProgramFormats";
};
