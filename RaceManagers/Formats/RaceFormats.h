// The program's race formats: the switch of the seventeen formats by their
// race-type number (ERaceType), as the core's wiring installs it
// (CProgramFormatsHook, RaceFormatFactory.h). It lives apart from the factory's
// header so that the engine, which includes the header, includes no format.
#pragma once

#include "RaceManagers/RaceFormatFactory.h"

class CRaceManagerBase;

// A new format of the race type (the caller owns it); free practice for
// every number no format has (negative ones too).
CRaceManagerBase* MakeRaceFormat(int nType);
// The same as a factory's function, for installing it.
CProgramFormatsHook::Function& ProgramRaceFormats();
