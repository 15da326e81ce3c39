#include "CoreCode/Foundation/Program/ProgramStart.h"

void CProgramStartLatch::WaitUntilShown(const std::function<bool()>& fnGiveUp)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_bShown || (fnGiveUp && fnGiveUp()); });
}

void CProgramStartLatch::Nudge()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
    }
    m_changed.notify_all();
}

void CProgramStartLatch::MarkShown()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bShown = true;
    }
    m_changed.notify_all();
}

bool CProgramStartLatch::IsShown()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bShown;
}
