/*
 * Keeps a closed flag and an optional closer behind one mutex; closing through either path leaves
 * the handle closed for good.
 */
#include "CoreCode/Foundation/MessageWindow.h"

#include <utility>

bool CMessageWindow::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bClosed;
}

void CMessageWindow::Close()
{
    std::function<void()> fnClose;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bClosed = true;
        // Swapping the closer out empties the stored one, so it runs at most once, and then
        // outside the lock.
        fnClose.swap(m_fnClose);
    }
    if (fnClose) fnClose();
}

void CMessageWindow::MarkClosed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bClosed = true;
    // Dropping the closer means a later Close finds nothing to run.
    m_fnClose = nullptr;
}

void CMessageWindow::SetCloser(std::function<void()> fnClose)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bClosed) {
            m_fnClose = std::move(fnClose);
            return;
        }
    }
    // Closed before the window stood: it goes at once.
    if (fnClose) fnClose();
}
