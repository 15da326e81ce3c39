// Work that other threads (clock alarms, QR texts, device notices) hand to
// the GUI thread. The 50 ms tick drains it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

class CEngineInbox
{
public:
    using Work = std::function<void()>;

    void Post(Work work)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(work));
    }

    // Runs every item posted so far, in order, on the calling thread; work
    // posted while draining waits for the next drain. Returns the count run.
    size_t Drain()
    {
        std::deque<Work> items;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            items.swap(m_queue);
        }
        for (Work& w : items) w();
        return items.size();
    }

    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queue.size();
    }

private:
    std::mutex m_lock;
    std::deque<Work> m_queue;
};
