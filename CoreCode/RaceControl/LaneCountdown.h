// The per-lane countdown clocks of the time seller, kept on the program's
// time (CWatch::GetTime). A lane's end is also set as a time alarm of the
// race clock, so that the clock's own thread switches the lane off when its
// time runs out, whatever window stands in front of the race; the tick acts
// on it only should it come first.
//
// Threads: the GUI thread sells (SetSeconds), reads and takes the expiries
// for the display; the clock's alarm caller expires a lane (ExpireIfDue).
// The expiry and a sale on the same lane exclude each other under one lock;
// reads take none.
#pragma once

#include "CoreCode/RaceControl/RaceService.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CLaneCountdown : public CRaceService<CLaneCountdown>
{
public:
    enum { eIdle = 0, eRunning = 1, eExpired = 2 };
    CLaneCountdown() { Reset(); }
    void Reset();
    // The lane's time from now (0 or less: none), with the clock's time alarm
    // at its end; a sale's moment is now.
    void SetSeconds(int nLane, int nSeconds);
    int GetRemainingSeconds(int nLane) const;
    // "mm:ss".
    std::string FormatRemaining(int nLane) const;
    // When the lane's time has run out and nobody acted on it yet: runs
    // fnSwitchOff (once per expiry, under the lock a sale takes, so a sale on
    // the lane comes wholly before or after it) and returns true.
    bool ExpireIfDue(int nLane, const std::function<void()>& fnSwitchOff);
    // An expiry acted on and not yet taken.
    bool IsExpired(int nLane) const { return InRange(nLane) && m_nState[nLane].load() == eExpired; }
    // True once per expiry acted on (the lane's display then counts down to
    // its clearing).
    bool TakeExpired(int nLane);
    // The lane's time has run out (expired, taken up or not) and nAt (the
    // program's time) lies after its end.
    bool HasRunOutBefore(int nLane, uint32_t nAt) const;
    // nAt (the program's time) lies before the lane's last sale: a passing
    // then was none of its customer's.
    bool IsBeforeSale(int nLane, uint32_t nAt) const;

private:
    static bool InRange(int nLane) { return nLane >= 0 && nLane < 8; }
    std::mutex m_lock;
    std::atomic<uint32_t> m_nDeadline[8] = {};
    std::atomic<uint32_t> m_nSoldAt[8] = {};
    std::atomic<int> m_nState[8] = {};
};
