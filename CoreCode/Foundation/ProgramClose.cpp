#include "CoreCode/Foundation/ProgramClose.h"

#include "CoreCode/Foundation/TraceLog.h"

void CImmediateProgramClose::CloseProgram(int nExitCode)
{
    // Every setting is on disk already (each write replaces its file) and the
    // logs are written line by line; the threads still run, so no destructor
    // may run now.
    EndProgramNow(nExitCode);
}
