// An event object in the manner of the classic manual-reset and auto-reset
// events: Set, Reset and a wait with an optional limit in milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CBxEvent
{
public:
    enum EReset { eManualReset, eAutoReset };

    explicit CBxEvent(EReset eReset = eManualReset, bool bInitiallySet = false)
        : m_bAuto(eReset == eAutoReset), m_bSet(bInitiallySet)
    {
    }
    CBxEvent(const CBxEvent&) = delete;
    CBxEvent& operator=(const CBxEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bSet = true;
        }
        if (m_bAuto)
            m_cv.notify_one();
        else
            m_cv.notify_all();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bSet = false;
    }

    bool IsSet()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bSet;
    }

    // Waits until the event is set; nMilliseconds < 0 waits without limit.
    // An auto-reset event is cleared by the wait that sees it set.
    bool Wait(int nMilliseconds = -1)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (nMilliseconds < 0) {
            m_cv.wait(lock, [this] { return m_bSet; });
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(nMilliseconds), [this] { return m_bSet; })) {
            return false;
        }
        if (m_bAuto) m_bSet = false;
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    const bool m_bAuto;
    bool m_bSet;
};
