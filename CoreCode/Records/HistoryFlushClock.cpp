/*
 * Paces the history flush thread: WaitNextSecond blocks until Written flags lines, then until the
 * next due second. Cancel wakes it for good.
 */
#include "CoreCode/Records/HistoryFlushClock.h"

bool CHistoryFlushClock::WaitNextSecond()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return m_bWritten || m_bCancelled; });
    m_bWritten = false;
    const auto now = std::chrono::steady_clock::now();
    // If the last due time was 12.0 and lines come at 14.5, the clock restarts at 14.5 and waits
    // until 15.5.
    if (!m_bStarted || m_due + std::chrono::seconds(1) < now) m_due = now;  // no burst after a long stall
    m_bStarted = true;
    m_due += std::chrono::seconds(1);
    // A Written during this wait does not cut it short; its flag only lets the next call skip the
    // first wait.
    m_wake.wait_until(lock, m_due, [this] { return m_bCancelled; });
    return !m_bCancelled;
}

void CHistoryFlushClock::Written()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bWritten = true;
    }
    m_wake.notify_all();
}

void CHistoryFlushClock::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bCancelled = true;
    }
    m_wake.notify_all();
}
