// An auto-reset event: Set wakes one waiter, or the next one to wait when
// nobody waits yet; a wait consumes the signal. Several Sets before a wait
// count as one. Set never blocks and never allocates (a futex underneath),
// so a timer tick may signal it.
#pragma once

#include <atomic>

class CAutoResetEvent
{
public:
    void Set()
    {
        m_nSignalled.store(1, std::memory_order_release);
        m_nSignalled.notify_one();
    }

    // Waits without limit until the event is set, and clears it.
    void Wait()
    {
        while (m_nSignalled.exchange(0, std::memory_order_acquire) == 0) m_nSignalled.wait(0, std::memory_order_acquire);
    }

    // Clears the event without waiting; true when it was set.
    bool TryWait() { return m_nSignalled.exchange(0, std::memory_order_acquire) != 0; }

private:
    std::atomic<int> m_nSignalled{0};
};
