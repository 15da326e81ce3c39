// How the lap-timer link (Chronzet.h) ends the program when the user refuses
// simulation after a failed open; tests install their own.
#pragma once

#include "Platform/Processes/ProcessService.h"

// Ends the program when the user refuses simulation after a failed open.
class CChronzetExitHook : public CProcessHook<CChronzetExitHook, void(int nCode)>
{
public:
    static constexpr const char* kName = "ChronzetExit";
    static Function& DefaultForm();  // EndProgramNow
};
