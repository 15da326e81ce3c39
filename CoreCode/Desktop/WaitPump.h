// What a caller that waits for a program (ExternalProgram.h) does meanwhile.
// The windowed program keeps its event loop running (the race tick goes on,
// input to its windows is held back); the default simply sleeps.
#pragma once

#include "Platform/Processes/ProcessService.h"

class IWaitPump
{
public:
    virtual ~IWaitPump() = default;
    virtual void Pump(int nMilliseconds) = 0;
};
// The process-wide pump (never null: sleeping until one is installed).
class CWaitPumpSeam : public CProcessService<CWaitPumpSeam, IWaitPump>
{
public:
    static constexpr const char* kName = "WaitPump";
    static IWaitPump& DefaultForm();
};
inline IWaitPump& WaitPump() { return CWaitPumpSeam::Get(); }
