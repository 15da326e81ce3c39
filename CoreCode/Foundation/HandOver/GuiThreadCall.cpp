/*
 * Runs the work at once on the calling thread and always reports true, even for empty work.
 */
#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"

bool CDirectGuiThreadCall::RunAndWait(std::function<void()> work)
{
    if (work) work();
    return true;
}
