/*
 * Keeps each lane's deadline and sale moment as 32-bit millisecond watch times and compares them
 * by wrap-aware subtraction, so a deadline just past the counter's rollover still reads as ahead.
 * A lane goes from idle to running on a sale. It goes to expired when ExpireIfDue finds its
 * deadline passed. It returns to idle when TakeExpired claims the expiry or a sale of zero seconds
 * clears it.
 */
#include "CoreCode/RaceControl/LaneCountdown.h"

#include "CoreCode/Singletons/Watch.h"

#include <cstdio>

namespace {
uint32_t ProgramTimeNow() { return CWatch::GetInstance()->GetTime(); }

// Milliseconds left until nDeadline, negative once it has passed.
int64_t MillisecondsLeft(uint32_t nDeadline)
{
    // Casting the unsigned difference to int32 gives the signed distance: deadline 5 and now
    // 4294967295 give 6 ms left, not about four billion.
    return static_cast<int64_t>(static_cast<int32_t>(nDeadline - ProgramTimeNow()));
}
}  // namespace

void CLaneCountdown::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const uint32_t nNow = ProgramTimeNow();
    CWatch* pWatch = CWatch::GetInstance();
    for (int i = 0; i < 8; ++i) {
        m_nDeadline[i].store(nNow);
        m_nSoldAt[i].store(nNow);
        m_nState[i].store(eIdle);
        pWatch->ClearLaneTimeAlarm(i);
    }
}

void CLaneCountdown::SetSeconds(int nLane, int nSeconds)
{
    if (!InRange(nLane)) return;
    std::lock_guard<std::mutex> lock(m_lock);
    CWatch* pWatch = CWatch::GetInstance();
    const uint32_t nNow = pWatch->GetTime();
    m_nSoldAt[nLane].store(nNow);
    if (nSeconds > 0) {
        // The product wraps like the clock itself: 90 seconds at now 1000 gives deadline 91000.
        const uint32_t nDeadline = nNow + static_cast<uint32_t>(nSeconds) * 1000u;
        m_nDeadline[nLane].store(nDeadline);
        m_nState[nLane].store(eRunning);
        pWatch->SetLaneTimeAlarm(nLane, nDeadline);
    } else {
        m_nDeadline[nLane].store(nNow);
        m_nState[nLane].store(eIdle);
        pWatch->ClearLaneTimeAlarm(nLane);
    }
}

int CLaneCountdown::GetRemainingSeconds(int nLane) const
{
    if (!InRange(nLane)) return 0;
    // Whole seconds rounded up; none once the deadline has come.
    const int64_t r = (MillisecondsLeft(m_nDeadline[nLane].load()) + 999) / 1000;
    return r > 0 ? static_cast<int>(r) : 0;
}

std::string CLaneCountdown::FormatRemaining(int nLane) const
{
    const int n = GetRemainingSeconds(nLane);
    char sz[32];
    std::snprintf(sz, sizeof sz, "%02d:%02d", n / 60, n % 60);
    return sz;
}

bool CLaneCountdown::ExpireIfDue(int nLane, const std::function<void()>& fnSwitchOff)
{
    if (!InRange(nLane)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nState[nLane].load() != eRunning || MillisecondsLeft(m_nDeadline[nLane].load()) > 0) return false;
    m_nState[nLane].store(eExpired);
    if (fnSwitchOff) fnSwitchOff();
    return true;
}

bool CLaneCountdown::HasRunOutBefore(int nLane, uint32_t nAt) const
{
    if (!InRange(nLane)) return false;
    const int nState = m_nState[nLane].load();
    const uint32_t nDeadline = m_nDeadline[nLane].load();
    if (nState == eIdle || MillisecondsLeft(nDeadline) > 0) return false;
    // Strictly after: an nAt equal to the deadline does not count.
    return static_cast<int32_t>(nAt - nDeadline) > 0;
}

bool CLaneCountdown::IsBeforeSale(int nLane, uint32_t nAt) const
{
    if (!InRange(nLane)) return false;
    return static_cast<int32_t>(nAt - m_nSoldAt[nLane].load()) < 0;
}

bool CLaneCountdown::TakeExpired(int nLane)
{
    if (!InRange(nLane)) return false;
    int nExpected = eExpired;
    // The compare-exchange lets only one caller turn an expiry back to idle.
    return m_nState[nLane].compare_exchange_strong(nExpected, eIdle);
}
