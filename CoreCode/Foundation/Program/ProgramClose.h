// The program closing itself (a track or program setup that needs a restart):
// the program's form closes the windows over the main window and the main
// window as a confirmed exit does, the usual shut-down follows (race clock
// and lap-timer link stopped, files flushed and closed, the history's end
// line), and the process ends with the exit code. The call returns at once;
// the closing runs on the GUI thread's event loop.
//
// Without a main window to close (the default form) the process ends at once
// with the exit code: no destructor runs while the program's threads work.
#pragma once

#include "Platform/Processes/ProcessService.h"

class IProgramClose
{
public:
    virtual ~IProgramClose() = default;
    // Closes the program; the process ends with nExitCode. GUI thread.
    virtual void CloseProgram(int nExitCode) = 0;
};

class CImmediateProgramClose : public IProgramClose
{
public:
    void CloseProgram(int nExitCode) override;
};

class CProgramCloseSeam : public CProcessService<CProgramCloseSeam, IProgramClose, CImmediateProgramClose>
{
public:
    static constexpr const char* kName = "ProgramClose";
};
inline IProgramClose& ProgramClose() { return CProgramCloseSeam::Get(); }
