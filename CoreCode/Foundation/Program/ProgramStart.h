// The program's start: work that needs none of the main window (the sound
// device's first try, the speech voice, the check for a newer version) waits
// until the main window is on the screen, so that the libraries it opens do
// not delay the window. Threads wait on it; the program's form opens it once
// the main window has been shown.
//
// Without a program (the default form: tests, tools) it stands open.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class IProgramStart
{
public:
    virtual ~IProgramStart() = default;
    // Returns once the main window has been shown, or at once when fnGiveUp
    // says so (asked again on each Nudge). Any thread but the GUI thread.
    virtual void WaitUntilShown(const std::function<bool()>& fnGiveUp) = 0;
    // Waiters ask their fnGiveUp again (a thread that waits is being stopped).
    virtual void Nudge() = 0;
    // As WaitUntilShown, then until the main window has stood for settle:
    // for work that may as well come a moment later, so that a close right
    // after the start gives it up before it began. The default form returns
    // at once.
    virtual void WaitUntilSettled(const std::function<bool()>& fnGiveUp, std::chrono::milliseconds settle)
    {
        (void)settle;
        WaitUntilShown(fnGiveUp);
    }
};

class COpenProgramStart : public IProgramStart
{
public:
    void WaitUntilShown(const std::function<bool()>&) override {}
    void Nudge() override {}
};

// The program's form: closed until MarkShown.
class CProgramStartLatch : public IProgramStart
{
public:
    void WaitUntilShown(const std::function<bool()>& fnGiveUp) override;
    void Nudge() override;
    void WaitUntilSettled(const std::function<bool()>& fnGiveUp, std::chrono::milliseconds settle) override;
    // The main window stands on the screen (GUI thread).
    void MarkShown();
    bool IsShown();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bShown = false;
    std::chrono::steady_clock::time_point m_shownAt;
};

class CProgramStartSeam : public CProcessService<CProgramStartSeam, IProgramStart, COpenProgramStart>
{
public:
    static constexpr const char* kName = "ProgramStart";
};
inline IProgramStart& ProgramStart() { return CProgramStartSeam::Get(); }
