// Work that must run on the GUI thread, asked for from another thread by a
// caller that waits until it has run (the race clock's worker ending or
// starting a track call). The caller is released without the work when the
// program shuts down, so a thread being joined never waits on a window.
// Unlike WindowHandOff(), which only posts, this waits.
#pragma once

#include "Platform/ProcessService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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

// The queue between the callers and the GUI thread (the thread that built
// it). The GUI thread runs the queued work in Pump; the waker, when set, is
// called after each queued call so the GUI thread pumps soon (the window's
// form posts a pump to its event loop). Shutdown releases every waiting
// caller and refuses new work.
class CGuiThreadCallQueue : public IGuiThreadCall
{
public:
    CGuiThreadCallQueue();
    bool IsGuiThread() override;
    bool RunAndWait(std::function<void()> work) override;
    // Runs every queued call (GUI thread).
    void Pump();
    void SetWaker(std::function<void()> fnWake);
    void Shutdown();
    // Calls waiting to run (tests).
    size_t Pending();

private:
    struct structCall
    {
        std::function<void()> work;
        bool bDone = false;
    };
    std::thread::id m_guiThread;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<structCall>> m_queue;
    std::function<void()> m_fnWake;
    bool m_bShutdown = false;
};

// The process-wide service (never null: the direct form until one is installed).
class CGuiThreadCallSeam : public CProcessService<CGuiThreadCallSeam, IGuiThreadCall, CDirectGuiThreadCall>
{
public:
    static constexpr const char* kName = "GuiThreadCall";
};
inline IGuiThreadCall& GuiThreadCall() { return CGuiThreadCallSeam::Get(); }
