// Who shows the logon prompt (FTPPromptDlgLogic.h) for a publishing step of
// the core. The do-nothing form answers Cancel and touches nothing (a program
// without windows).
#pragma once

#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Platform/Processes/ProcessService.h"

#include <functional>

class IFTPPromptRunner
{
public:
    virtual ~IFTPPromptRunner() = default;
    // Runs the prompt modally over the fields; on OK the fields hold what the
    // user left in them and the answer is true.
    virtual bool RunFTPPrompt(structFTPPromptData& /*data*/) { return false; }
    // Runs the work under a wait cursor.
    virtual void BusyWhile(const std::function<void()>& fnWork) { fnWork(); }
};
// Never null: the do-nothing form until a runner is installed.
class CFTPPromptRunnerSeam : public CProcessService<CFTPPromptRunnerSeam, IFTPPromptRunner>
{
public:
    static constexpr const char* kName = "FTPPromptRunner";
};
inline IFTPPromptRunner& FTPPromptRunner() { return CFTPPromptRunnerSeam::Get(); }
