/*
 * A caller on another thread queues its work, wakes the GUI thread through the waker and sleeps
 * until Pump has run the work or Shutdown has released it. The constructing thread is taken as the
 * GUI thread. One mutex guards the queue, the waker, the shut-down flag and each call's done flag.
 */
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"

CGuiThreadCallQueue::CGuiThreadCallQueue() : m_guiThread(std::this_thread::get_id()) {}

bool CGuiThreadCallQueue::IsGuiThread() { return std::this_thread::get_id() == m_guiThread; }

bool CGuiThreadCallQueue::RunAndWait(std::function<void()> work)
{
    // On the GUI thread the work runs in place: queuing it there would wait on a Pump that this
    // same thread would never reach.
    if (IsGuiThread()) {
        if (work) work();
        return true;
    }
    // Shared ownership keeps the call alive for the waiting caller even after Shutdown clears the
    // queue.
    auto pCall = std::make_shared<structCall>();
    pCall->work = std::move(work);
    std::function<void()> fnWake;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bShutdown) return false;
        m_queue.push_back(pCall);
        fnWake = m_fnWake;
    }
    // The waker is copied under the lock and called outside it.
    if (fnWake) fnWake();
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [&] { return pCall->bDone || m_bShutdown; });
    return pCall->bDone;
}

void CGuiThreadCallQueue::Pump()
{
    for (;;) {
        std::shared_ptr<structCall> pCall;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_queue.empty() || m_bShutdown) return;
            pCall = m_queue.front();
            m_queue.pop_front();
        }
        // The work runs outside the lock, so it may take the lock itself without deadlocking.
        if (pCall->work) pCall->work();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The done flag is set under the lock so that a waiter cannot check it and then miss
            // the notify.
            pCall->bDone = true;
        }
        m_done.notify_all();
    }
}

void CGuiThreadCallQueue::SetWaker(std::function<void()> fnWake)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fnWake = std::move(fnWake);
}

void CGuiThreadCallQueue::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bShutdown = true;
        m_queue.clear();
        m_fnWake = nullptr;
    }
    m_done.notify_all();
}

size_t CGuiThreadCallQueue::Pending()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}
