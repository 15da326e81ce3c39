/*
 * A latch that opens once at MarkShown; waiters sleep on one condition variable and re-check their
 * give-up test each time it is notified.
 */
#include "CoreCode/Foundation/Program/ProgramStart.h"

void CProgramStartLatch::WaitUntilShown(const std::function<bool()>& fnGiveUp)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_bShown || (fnGiveUp && fnGiveUp()); });
}

void CProgramStartLatch::WaitUntilSettled(const std::function<bool()>& fnGiveUp, std::chrono::milliseconds settle)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto givenUp = [&] { return fnGiveUp && fnGiveUp(); };
    m_changed.wait(lock, [&] { return m_bShown || givenUp(); });
    if (!m_bShown) return;
    // The second wait ends at shown time plus settle, or earlier if give-up becomes true; a
    // give-up before the main window shows skips it.
    m_changed.wait_until(lock, m_shownAt + settle, givenUp);
}

void CProgramStartLatch::Nudge()
{
    {
        // Taking the lock once, even briefly, makes a waiter that is between checking its
        // predicate and sleeping receive this notify.
        std::lock_guard<std::mutex> lock(m_lock);
    }
    m_changed.notify_all();
}

void CProgramStartLatch::MarkShown()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the first MarkShown records the time, so repeated marks do not push the settle
        // deadline later.
        if (!m_bShown) m_shownAt = std::chrono::steady_clock::now();
        m_bShown = true;
    }
    m_changed.notify_all();
}

bool CProgramStartLatch::IsShown()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bShown;
}
