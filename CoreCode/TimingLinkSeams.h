// What the lap-timer link and its simulator need of services that live
// elsewhere: the race clock's two millisecond counts, and the engine, history
// log and announcer. Each is reached through a small seam here until the
// service itself is connected.
#pragma once

#include <cstdint>
#include <string>

// ------------------------------------------------------------ race clock
// Milliseconds since the clock was created (the program's time stamp) and
// the running milliseconds (stamps of lane hits). Both default to a steady
// clock started on first use; tests and the race clock replace them.
uint32_t LinkClockTime();
uint32_t LinkClockRunningMs();
using PFN_LINK_CLOCK = uint32_t (*)();
void SetLinkClock(PFN_LINK_CLOCK pfnTime, PFN_LINK_CLOCK pfnRunningMs);  // null returns to the default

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
