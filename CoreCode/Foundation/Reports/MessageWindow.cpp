/*
 * The handle keeps the window's text, a closed flag, a closer and a text shower behind one mutex.
 * Each callback is copied or swapped out under the lock and called after it is released. Once the
 * handle is closed, it drops both callbacks and shows no new text.
 */
#include "CoreCode/Foundation/Reports/MessageWindow.h"

#include <utility>

CMessageWindow::CMessageWindow(std::string strText) : m_strText(std::move(strText)) {}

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
        // Swapping the closer out empties the stored one, so it runs at most once.
        fnClose.swap(m_fnClose);
    }
    if (fnClose) fnClose();
}

std::string CMessageWindow::Text() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strText;
}

void CMessageWindow::SetText(const std::string& strText)
{
    std::function<void(const std::string&)> fnShow;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The text is stored even after closing, so Text reports the last value set, but only an
        // open window is shown it.
        m_strText = strText;
        if (!m_bClosed) fnShow = m_fnShowText;
    }
    if (fnShow) fnShow(strText);
}

void CMessageWindow::MarkClosed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bClosed = true;
    m_fnClose = nullptr;
    // Both callbacks are dropped, so neither Close nor SetText reaches a window that is gone.
    m_fnShowText = nullptr;
}

void CMessageWindow::SetTextShower(std::function<void(const std::string&)> fnShow)
{
    std::string strText;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A shower installed after closing is ignored and never called.
        if (m_bClosed) return;
        // The shower is copied rather than moved, because it is also called below with the current
        // text.
        m_fnShowText = fnShow;
        strText = m_strText;
    }
    if (fnShow) fnShow(strText);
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
