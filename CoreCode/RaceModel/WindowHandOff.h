// Window work caused on a thread other than the GUI thread (race-clock
// alarms, device notices ...) is handed off here and run later on the GUI
// thread. The engine connects its inbox, drained by the 50 ms tick. Until
// then work handed off is dropped (there is no window to touch).
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <functional>

class IWindowHandOff
{
public:
    virtual ~IWindowHandOff() = default;
    // Queues the work; returns at once; callable from any thread.
    virtual void Post(std::function<void()> work) = 0;
};

class CNullWindowHandOff : public IWindowHandOff
{
public:
    void Post(std::function<void()>) override {}
};

// The process-wide hand-off (never null: the null one until one is installed).
class CWindowHandOffSeam : public CProcessService<CWindowHandOffSeam, IWindowHandOff, CNullWindowHandOff>
{
public:
    static constexpr const char* kName = "WindowHandOff";
};
inline IWindowHandOff& WindowHandOff() { return CWindowHandOffSeam::Get(); }
