/*
 * Supplies the fallback wait pump: a function-local sleeper that blocks the calling thread for the
 * requested milliseconds.
 */
#include "CoreCode/Desktop/WaitPump.h"

#include <chrono>
#include <thread>

namespace {
class CSleepPump : public IWaitPump
{
public:
    void Pump(int nMilliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds)); }
};
}  // namespace

IWaitPump& CWaitPumpSeam::DefaultForm()
{
    static CSleepPump s_sleep;
    return s_sleep;
}
