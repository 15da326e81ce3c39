// Whether the program runs as on a developer's desk: a debug build (CMake's
// Debug type) started from the build folder that made it. The engine takes it
// up once, when it is built (CEngine::bDebugLayout): the race setup then
// offers "Factory mode" (the service test), the connection window the
// coordination mode of one large track, and the plain function keys F1 to F8
// stay with the debugger. main() installs the program's answer; without one
// (the tests, unless they install their own) the program runs as at a club.
#pragma once

#include "Platform/Files/PathUtil.h"
#include "Platform/Processes/ProcessService.h"

#include <string>

// The answer for a program whose own file is strProgramFile, built as a debug
// build or not: an installed or packaged copy, or one of another build type,
// never runs as on a developer's desk.
inline bool IsDevelopmentLayout(const std::string& strProgramFile, bool bDebugBuild)
{
    return bDebugBuild && RunsWhereItWasBuilt(strProgramFile);
}

class CDevelopmentLayoutHook : public CProcessHook<CDevelopmentLayoutHook, bool()>
{
public:
    static constexpr const char* kName = "DevelopmentLayout";
};
