/*
 * Runs handed-over work on one thread. Queue and QueueBehind append to m_work under m_lock and
 * signal m_wake. Run takes one piece at a time, runs it unlocked with m_bBusy set, and signals
 * m_idle after each. The destructor sets m_bStop, clears any hold and joins; Run finishes the
 * queue before it sets m_bExited.
 */
#include "Platform/Files/FileWriteWorker.h"

#include "Platform/TimeAndThreads/ThreadName.h"

#include <utility>

CFileWriteWorker::CFileWriteWorker()
{
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits until Run has stored its id, so WaitUntilDone's own-thread check holds from the start.
    m_idle.wait(lock, [this] { return m_workerId != std::thread::id(); });
}

CFileWriteWorker::~CFileWriteWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
        m_bHeld = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CFileWriteWorker::Queue(std::function<void()> fnWork)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bExited) {
            m_work.push_back(std::move(fnWork));
            m_wake.notify_all();
            return;
        }
    }
    // The worker has ended: the caller writes.
    fnWork();
}

bool CFileWriteWorker::QueueBehind(std::function<void()> fnWork)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bExited) return false;
    m_work.push_back(std::move(fnWork));
    m_wake.notify_all();
    return true;
}

void CFileWriteWorker::WaitUntilDone()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // On the worker's own thread, waiting would never end, because m_bBusy stays set while that
    // work runs.
    if (std::this_thread::get_id() == m_workerId) return;
    m_idle.wait(lock, [this] { return (m_work.empty() && !m_bBusy) || m_bExited; });
}

void CFileWriteWorker::Hold()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bHeld = true;
}

void CFileWriteWorker::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHeld = false;
    }
    m_wake.notify_all();
}

void CFileWriteWorker::Run()
{
    NameThisThread("file writes");
    std::unique_lock<std::mutex> lock(m_lock);
    m_workerId = std::this_thread::get_id();
    m_idle.notify_all();
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || (!m_bHeld && !m_work.empty()); });
        // The wait ends with no work only when m_bStop is set, so everything queued before
        // stopping has run.
        if (m_work.empty()) {  // stopping, everything written
            m_bExited = true;
            break;
        }
        std::function<void()> fnWork = std::move(m_work.front());
        m_work.pop_front();
        m_bBusy = true;
        lock.unlock();
        fnWork();
        lock.lock();
        m_bBusy = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
}
