// Work that must run on the GUI thread, asked for from another thread by a
// caller that waits until it has run (the race clock's alarm caller ending or
// starting a track call). The caller is released without the work when the
// program shuts down, so a thread being joined never waits on a window.
// Unlike WindowHandOff(), which only posts, this waits.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <functional>

class IGuiThreadCall
{
public:
    virtual ~IGuiThreadCall() = default;
    // The calling thread is the GUI thread (work asked for there runs at once).
    virtual bool IsGuiThread() = 0;
    // Runs the work on the GUI thread and returns once it has run: true; false
    // when shut-down began first (the work did not run and never will).
    virtual bool RunAndWait(std::function<void()> work) = 0;
};

// Without a GUI thread every caller runs the work itself.
class CDirectGuiThreadCall : public IGuiThreadCall
{
public:
    bool IsGuiThread() override { return true; }
    bool RunAndWait(std::function<void()> work) override;
};

// The process-wide service (never null: the direct form until one is installed).
class CGuiThreadCallSeam : public CProcessService<CGuiThreadCallSeam, IGuiThreadCall, CDirectGuiThreadCall>
{
public:
    static constexpr const char* kName = "GuiThreadCall";
};
inline IGuiThreadCall& GuiThreadCall() { return CGuiThreadCallSeam::Get(); }
