// A point where another thread (the race clock's worker, an alarm operation)
// is held until the test lets it go, so that a test can make the threads
// meet in the order it wants. The held thread enters with Wait (or through a
// hook made with Point); the test waits for Entered and then calls Release.
// A hold released by nobody is released when it ends, so that no thread
// stays held past the test, also when an assertion ends the test early. The
// state the held thread waits on is shared with every Point, so a thread
// released as the hold ends, or reaching a Point after it ended, touches
// nothing that has gone.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class CThreadHold
{
public:
    CThreadHold() = default;
    CThreadHold(const CThreadHold&) = delete;
    CThreadHold& operator=(const CThreadHold&) = delete;
    ~CThreadHold() { Release(); }

    // On the held thread: waits until released (at once when it was).
    void Wait() { m_pState->Wait(); }
    // The hold as a hook's function: holds the calling thread like Wait, and
    // stays safe to call after the hold has ended.
    std::function<void()> Point() const
    {
        return [pState = m_pState] { pState->Wait(); };
    }
    bool Entered() const { return m_pState->nEntered.load() > 0; }
    void Release()
    {
        if (!m_pState->bReleased.exchange(true)) m_pState->promise.set_value();
    }

private:
    struct structState
    {
        void Wait()
        {
            const std::shared_future<void> waitFor = release;
            nEntered.fetch_add(1);
            waitFor.wait();
        }
        std::promise<void> promise;
        std::shared_future<void> release{promise.get_future().share()};
        std::atomic<int> nEntered{0};
        std::atomic<bool> bReleased{false};
    };
    std::shared_ptr<structState> m_pState = std::make_shared<structState>();
};
