/*
 * Supplies the default exit function, EndProgramNow, held in one function-local static.
 */
#include "CoreCode/Singletons/ChronzetExitHook.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

CChronzetExitHook::Function& CChronzetExitHook::DefaultForm()
{
    static Function s_fnEnd = EndProgramNow;
    return s_fnEnd;
}
