// The clock of the history log's background flush (History.h): when the
// flush thread looks for written lines, and its real form on steady time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// When the background flush looks for written lines: at most once a second,
// and only after lines were written (no wake-up while none are).
class IHistoryFlushClock
{
public:
    virtual ~IHistoryFlushClock() = default;
    // Blocks until lines were written (Written) and then until the next
    // second is due; false once cancelled.
    virtual bool WaitNextSecond() = 0;
    // Lines were written since the thread last woke.
    virtual void Written() = 0;
    // Wakes the waiting thread for good.
    virtual void Cancel() = 0;
};

// The real clock: steady time.
class CHistoryFlushClock : public IHistoryFlushClock
{
public:
    bool WaitNextSecond() override;
    void Written() override;
    void Cancel() override;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bCancelled = false;
    bool m_bWritten = false;
    bool m_bStarted = false;
    std::chrono::steady_clock::time_point m_due;
};
