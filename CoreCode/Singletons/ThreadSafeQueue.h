// A locked first-in first-out queue of owned items with a "data present"
// signal: the lap-timer link's command queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

template <class T>
class CThreadSafeQueue
{
public:
    void Push(std::unique_ptr<T> pItem)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_items.push_back(std::move(pItem));
        }
        m_cv.notify_all();
    }

    // The oldest item, or null when the queue is empty.
    std::unique_ptr<T> Pop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_items.empty()) return nullptr;
        std::unique_ptr<T> p = std::move(m_items.front());
        m_items.pop_front();
        return p;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.clear();
    }

    // Waits until the queue holds an item.
    void WaitForData()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cv.wait(lock, [this] { return !m_items.empty(); });
    }

    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<std::unique_ptr<T>> m_items;
};
