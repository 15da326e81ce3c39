// What the lap-timer link needs of the engine, the history log and the
// announcer, reached through one small interface until those exist.
#pragma once

#include <string>

// ------------------------------------------------------------ engine and services
// The engine's answers and the services the link's threads call. The null
// form: not a digital system, no car on any lane, no history, no sound.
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
    // CAnnouncer::Add (sound file or text to speak); any thread.
    virtual void Announce(const std::string& strItem) { (void)strItem; }
};

IChronzetHost& ChronzetHost();
void SetChronzetHost(IChronzetHost* pHost);  // caller keeps ownership; null returns to the null form
