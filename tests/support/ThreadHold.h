// A point where another thread (the race clock's worker, an alarm operation)
// is held until the test lets it go, so that a test can make the threads
// meet in the order it wants. The held thread enters with Wait; the test
// waits for Entered and then calls Release. A hold released by nobody is
// released when it ends, so that no thread stays held past the test.
#pragma once

#include <atomic>
#include <future>

class CThreadHold
{
public:
    CThreadHold() = default;
    CThreadHold(const CThreadHold&) = delete;
    CThreadHold& operator=(const CThreadHold&) = delete;
    ~CThreadHold() { Release(); }

    // On the held thread: waits until released (at once when it was).
    void Wait()
    {
        const std::shared_future<void> release = m_release;
        m_nEntered.fetch_add(1);
        release.wait();
    }
    bool Entered() const { return m_nEntered.load() > 0; }
    void Release()
    {
        if (!m_bReleased.exchange(true)) m_promise.set_value();
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_release{m_promise.get_future().share()};
    std::atomic<int> m_nEntered{0};
    std::atomic<bool> m_bReleased{false};
};
