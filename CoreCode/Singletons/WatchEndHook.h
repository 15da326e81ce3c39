// A hold point of the race clock's worker (Watch.h): called after the worker
// has seen the end of a race time fire and before it takes the clock's run
// lock to act on it. Empty in the program; a test holds the worker there to
// let the window's tick act on the same end first.
#pragma once

#include "Platform/Processes/ProcessService.h"

class CWatchEndHook : public CProcessHook<CWatchEndHook, void()>
{
public:
    static constexpr const char* kName = "WatchEnd";
};
