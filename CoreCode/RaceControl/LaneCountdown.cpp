#include "CoreCode/RaceControl/LaneCountdown.h"

#include "CoreCode/Singletons/Watch.h"

#include <cstdio>

namespace {
uint32_t RaceClockNow()
{
    return CWatch::GetInstance()->GetTime();
}
}  // namespace

void CLaneCountdown::Reset()
{
    const uint32_t nNow = RaceClockNow();
    for (int i = 0; i < 8; ++i) {
        m_nDeadline[i] = nNow;
        m_nState[i] = eIdle;
    }
}

void CLaneCountdown::SetSeconds(int nLane, int nSeconds)
{
    if (!InRange(nLane)) return;
    const uint32_t nNow = RaceClockNow();
    if (nSeconds > 0) {
        m_nDeadline[nLane] = nNow + static_cast<uint32_t>(nSeconds) * 1000u;
        m_nState[nLane] = eRunning;
    } else {
        m_nDeadline[nLane] = nNow;
        m_nState[nLane] = eIdle;
    }
}

int CLaneCountdown::GetRemainingSeconds(int nLane)
{
    if (!InRange(nLane)) return 0;
    // Signed: a deadline already past gives a negative difference.
    const int64_t nDiff = static_cast<int64_t>(static_cast<int32_t>(m_nDeadline[nLane] - RaceClockNow()));
    const int64_t r = (nDiff + 999) / 1000;
    if (r > 0) return static_cast<int>(r);
    if (m_nState[nLane] == eRunning) m_nState[nLane] = eExpired;
    return 0;
}

std::string CLaneCountdown::FormatRemaining(int nLane)
{
    const int n = GetRemainingSeconds(nLane);
    char sz[32];
    std::snprintf(sz, sizeof sz, "%02d:%02d", n / 60, n % 60);
    return sz;
}

bool CLaneCountdown::TakeExpired(int nLane)
{
    if (!InRange(nLane)) return false;
    GetRemainingSeconds(nLane);
    if (m_nState[nLane] != eExpired) return false;
    m_nState[nLane] = eIdle;
    return true;
}
