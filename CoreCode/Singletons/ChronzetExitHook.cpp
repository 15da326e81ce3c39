#include "CoreCode/Singletons/ChronzetExitHook.h"

#include "CoreCode/Foundation/TraceLog.h"

CChronzetExitHook::Function& CChronzetExitHook::DefaultForm()
{
    static Function s_fnEnd = EndProgramNow;
    return s_fnEnd;
}
