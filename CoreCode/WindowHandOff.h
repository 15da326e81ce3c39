// Window work caused on a thread other than the GUI thread (race-clock
// alarms, device notices ...) is handed off here and run later on the GUI
// thread. The engine connects its inbox, drained by the 50 ms tick. Until
// then work handed off is dropped (there is no window to touch).
#pragma once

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
IWindowHandOff& WindowHandOff();
void SetWindowHandOff(IWindowHandOff* pHandOff);
