/*
 * Implements the device side of the test transport behind one mutex and condition variable.
 * ReadByte blocks until input is fed, and Close or Lose wakes it. WriteByte records each byte and
 * passes it to Answer, which parses '>'-prefixed commands and queues the device's replies into the
 * same input queue. Every state change notifies the condition variable, so the reader, WaitWritten
 * and WaitDrained re-check their predicates.
 */
#include "CoreCode/Timing/ScriptedTransport.h"

#include <chrono>

bool CScriptedTransport::Open(const std::string& strPort)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_strPort = strPort;
    ++m_nOpenCount;
    // A failing open is still counted and its port name kept, but open, lost and parser state stay
    // as they were.
    if (bFailOpen) return false;
    m_bOpen = true;
    // Reopening clears a loss and restarts the command parser, even in the middle of a command.
    m_bLost = false;
    m_nState = 0;
    return true;
}

void CScriptedTransport::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bOpen = false;
    }
    m_cv.notify_all();
}

bool CScriptedTransport::IsOpen()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bOpen && !m_bLost;
}

bool CScriptedTransport::ReadByte(unsigned char* pByte, const char* pszErrorText)
{
    (void)pszErrorText;
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return !m_input.empty() || !m_bOpen || m_bLost; });
    // A close or loss ends the wait without a byte, even when input is still queued.
    if (!m_bOpen || m_bLost) return false;
    *pByte = m_input.front();
    m_input.pop_front();
    // Emptying the queue wakes WaitDrained.
    if (m_input.empty()) m_cv.notify_all();
    return true;
}

bool CScriptedTransport::WriteByte(unsigned char nByte, const char* pszErrorText)
{
    (void)pszErrorText;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bOpen || m_bLost) return false;
        m_written.push_back(static_cast<char>(nByte));
        // Answer runs under the lock, so any reply is queued before the write returns and before a
        // reader is woken.
        Answer(nByte);
    }
    m_cv.notify_all();
    return true;
}

void CScriptedTransport::Answer(unsigned char nByte)
{
    if (m_nState == 0) {
        if (nByte == '>') m_nState = 1;
        return;
    }
    // Argument bytes are skipped: one after 'M' or 'J' (state 2 becomes 1, then 0), two after 'B'
    // (3 becomes 2, then 1, then 0).
    if (m_nState > 1) {
        if (--m_nState == 1) m_nState = 0;
        return;
    }
    m_nState = 0;
    switch (nByte) {
    case 'B': m_nState = 3; break;
    case 'M':
    case 'J': m_nState = 2; break;
    // An empty boot reply inserts nothing, so the link gets no answer.
    case 'R': m_input.insert(m_input.end(), strBootReply.begin(), strBootReply.end()); break;
    case 'N':
    case 'F':
        if (bAnswerPower) {
            // The acknowledge echoes '>' with 'N' or 'F', followed by nAckTicks as four bytes,
            // most significant first.
            std::string s = std::string(">") + static_cast<char>(nByte) + Count(nAckTicks);
            m_input.insert(m_input.end(), s.begin(), s.end());
        }
        break;
    default: break;
    }
}

void CScriptedTransport::Feed(const std::string& strBytes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_input.insert(m_input.end(), strBytes.begin(), strBytes.end());
    }
    m_cv.notify_all();
}

void CScriptedTransport::FeedReport(char cKind, uint32_t nTicks)
{
    Feed(std::string(">") + cKind + Count(nTicks));
}

void CScriptedTransport::Lose()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bLost = true;
    }
    m_cv.notify_all();
}

std::string CScriptedTransport::GetOpenedPort()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strPort;
}

std::string CScriptedTransport::Written()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_written;
}

bool CScriptedTransport::WaitWritten(size_t nBytes, int nMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate is checked first, so the call returns true at once if enough was already
    // written; false means the timeout passed.
    return m_cv.wait_for(lock, std::chrono::milliseconds(nMilliseconds),
                         [&] { return m_written.size() >= nBytes; });
}

bool CScriptedTransport::WaitDrained(int nMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(nMilliseconds), [&] { return m_input.empty(); });
}

int CScriptedTransport::GetOpenCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nOpenCount;
}

std::string CScriptedTransport::Count(uint32_t nTicks)
{
    // Example: 12345 is 0x3039 and gives the bytes 0x00, 0x00, 0x30, 0x39.
    std::string s(4, '\0');
    s[0] = static_cast<char>(nTicks >> 24);
    s[1] = static_cast<char>(nTicks >> 16);
    s[2] = static_cast<char>(nTicks >> 8);
    s[3] = static_cast<char>(nTicks);
    return s;
}
