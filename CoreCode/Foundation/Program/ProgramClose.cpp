#include "CoreCode/Foundation/Program/ProgramClose.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

void CImmediateProgramClose::CloseProgram(int nExitCode)
{
    // EndProgramNow first puts on the disk what was handed to the file-write
    // worker; the logs are written line by line. The threads still run, so no
    // destructor may run now.
    EndProgramNow(nExitCode);
}
