// The file-write worker (FileWriteQueue.h): one thread that runs the work
// handed over, in order. Its destructor runs what was handed over before it
// returns; work handed over after that runs on the caller's thread.
#pragma once

#include "Platform/Files/FileWriteQueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CFileWriteWorker : public IFileWriteQueue
{
public:
    CFileWriteWorker();
    ~CFileWriteWorker() override;
    CFileWriteWorker(const CFileWriteWorker&) = delete;
    CFileWriteWorker& operator=(const CFileWriteWorker&) = delete;

    void Queue(std::function<void()> fnWork) override;
    bool QueueBehind(std::function<void()> fnWork) override;
    void WaitUntilDone() override;
    bool IsBehind() const override { return true; }
    // Holds the worker before its next piece of work until Release (tests:
    // the work handed over meanwhile waits, in order).
    void Hold();
    void Release();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;  // work came, the hold ended, or the worker stops
    std::condition_variable m_idle;  // a piece of work is done
    std::deque<std::function<void()>> m_work;
    bool m_bBusy = false;
    bool m_bHeld = false;
    bool m_bStop = false;
    bool m_bExited = false;  // the worker ran its last piece of work
    std::thread::id m_workerId;
    std::thread m_thread;
};
