// The per-lane countdown clocks of the time seller, kept on the race clock.
// GUI thread.
#pragma once

#include "CoreCode/RaceControl/RaceService.h"

#include <cstdint>
#include <string>

class CLaneCountdown : public CRaceService<CLaneCountdown>
{
public:
    enum { eIdle = 0, eRunning = 1, eExpired = 2 };
    CLaneCountdown() { Reset(); }
    void Reset();
    void SetSeconds(int nLane, int nSeconds);
    int GetRemainingSeconds(int nLane);
    // "mm:ss".
    std::string FormatRemaining(int nLane);
    // True once per expiry.
    bool TakeExpired(int nLane);

private:
    static bool InRange(int nLane) { return nLane >= 0 && nLane < 8; }
    uint32_t m_nDeadline[8] = {};
    int m_nState[8] = {};
};
