// The form of GuiThreadCall() the engine installs: the callers' work waits
// in a queue until the GUI thread runs it.
#pragma once

#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
