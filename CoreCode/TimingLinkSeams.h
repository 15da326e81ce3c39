// What the lap-timer link needs of the engine and the history log, reached
// through one small interface until those exist. (Sounds go through the
// announcer queue of AnnouncerQueue.h.)
#pragma once

#include <string>

// ------------------------------------------------------------ engine and services
// The engine's answers and the history log the link's threads call. The
// null form: not a digital system, no car on any lane, no history.
class IChronzetHost
{
public:
    virtual ~IChronzetHost() = default;
    // Called by the reader thread.
    virtual bool IsDigitalSystem() { return false; }
    virtual int FindLaneForCar(int nCar)
    {
        (void)nCar;
        return -1;
    }
    // The link runs on the simulator (the engine's bSimulation).
    virtual void SetSimulation(bool bOn) { (void)bOn; }
    // CHistory::WriteEvent (text, device time or 0); any thread.
    virtual void WriteHistoryEvent(const std::string& strText, double dDeviceTime)
    {
        (void)strText;
        (void)dDeviceTime;
    }
};

IChronzetHost& ChronzetHost();
void SetChronzetHost(IChronzetHost* pHost);  // caller keeps ownership; null returns to the null form
