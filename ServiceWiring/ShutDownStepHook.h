// A point the core's wiring passes after each step of its shut-down
// (CCoreWiring::ShutDownSteps), named by the service the step deleted. Empty
// in the program; a test looks there at what the step left (that no service
// deleted before it has come back).
#pragma once

#include "Platform/Processes/ProcessService.h"

class CShutDownStepHook : public CProcessHook<CShutDownStepHook, void(const char* szService)>
{
public:
    static constexpr const char* kName = "ShutDownStep";
};
