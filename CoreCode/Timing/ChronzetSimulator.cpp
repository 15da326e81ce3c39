/*
 * Emulates the lap-timer device in memory. WriteByte runs each byte the link writes through a
 * small parser, which queues the device's replies. The Inject methods queue reports that the
 * simulation asks for, and ReadByte hands the queued bytes to the reader thread one at a time. All
 * state sits under m_lock. Each method that queues bytes notifies m_cv after releasing the lock.
 */
#include "CoreCode/Timing/ChronzetSimulator.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Singletons/Watch.h"


namespace {
// This is the boot line queued for the 'R' command; its terminating null is not sent.
const char kBootReply[] = "......> ChronzetII - 2.4-SIM\n";
}

// The port name is ignored, so opening only resets the parser, drops any queued bytes and never
// fails.
bool CChronzetSimulator::Open(const std::string& strPort)
{
    TRACE_ENTER();
    (void)strPort;
    std::lock_guard<std::mutex> lock(m_lock);
    m_nState = 0;
    m_queue.clear();
    m_bOpen = true;
    return true;
}

void CChronzetSimulator::Close()
{
    TRACE_ENTER();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bOpen = false;
        m_nState = 0;
        m_queue.clear();
    }
    // With the queue cleared and m_bOpen false, a waiting ReadByte wakes and returns false.
    m_cv.notify_all();
}

bool CChronzetSimulator::ReadByte(unsigned char* pByte, const char* pszErrorText)
{
    (void)pszErrorText;
    std::unique_lock<std::mutex> lock(m_lock);
    // Every change of the queue and the close are made under the lock and
    // signalled, so the wait needs no timeout: a close ends it at once.
    m_cv.wait(lock, [this] { return !m_queue.empty() || !m_bOpen; });
    // The wait ends with an empty queue only when closed, and *pByte is then left untouched.
    if (m_queue.empty()) return false;
    *pByte = m_queue.front();
    m_queue.pop_front();
    return true;
}

uint32_t CChronzetSimulator::TimeStamp()
{
    // Program time is scaled by the multiplier: after 'Z', a watch time of 1234 is reported as
    // 12340.
    return CWatch::GetInstance()->GetTime() * static_cast<uint32_t>(m_nMultiplier);
}

void CChronzetSimulator::QueueCount(uint32_t nCount)
{
    // The count is queued big-endian: 0x01020304 goes out as 01, 02, 03, 04.
    m_queue.push_back(static_cast<unsigned char>(nCount >> 24));
    m_queue.push_back(static_cast<unsigned char>(nCount >> 16));
    m_queue.push_back(static_cast<unsigned char>(nCount >> 8));
    m_queue.push_back(static_cast<unsigned char>(nCount));
}

bool CChronzetSimulator::WriteByte(unsigned char nByte, const char* pszErrorText)
{
    (void)pszErrorText;
    bool bQueued = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // State 0 skips bytes until '>'. State 1 reads the command letter. States 3 and 2 count
        // down the argument bytes and return to 0 after the last one, so '>','B',x,y moves the
        // state 0,1,3,2,0.
        if (m_nState == 0) {
            if (nByte == '>') m_nState = 1;
        } else if (m_nState >= 2) {
            --m_nState;
            if (m_nState == 1) m_nState = 0;
        } else if (nByte >= 'B' && nByte <= 'Z') {
            switch (nByte) {
            case 'B': m_nState = 3; break;
            case 'M': m_nState = 2; break;
            case 'N':
            case 'F':
                m_queue.push_back('>');
                m_queue.push_back(nByte);
                QueueCount(TimeStamp());
                m_nState = 0;
                bQueued = true;
                break;
            case 'R':
                m_queue.insert(m_queue.end(), kBootReply, kBootReply + sizeof kBootReply - 1);
                m_nState = 0;
                bQueued = true;
                break;
            // 'Z', and any letter without a case, leave the state at 1, so the next byte is read
            // as a command letter too.
            case 'Z': m_nMultiplier = 10; break;
            default: break;  // 'J', '?' and the rest: nothing, still waiting for a command
            }
        }
    }
    // Only a queued reply wakes the reader.
    if (bQueued) m_cv.notify_all();
    return true;
}

void CChronzetSimulator::InjectLaneAt(int nLane, int nMilliseconds)
{
    // Lanes 0 to 7 go out as '1' to '8'; any other lane is dropped silently.
    if (nLane < 0 || nLane > 7) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back('>');
        m_queue.push_back(static_cast<unsigned char>('1' + nLane));
        // The milliseconds are scaled like a timestamp: 1500 with multiplier 10 reports 15000.
        QueueCount(static_cast<uint32_t>(nMilliseconds) * static_cast<uint32_t>(m_nMultiplier));
    }
    m_cv.notify_all();
}

void CChronzetSimulator::InjectLaneNow(int nLane)
{
    if (nLane < 0 || nLane > 7) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back('>');
        m_queue.push_back(static_cast<unsigned char>('1' + nLane));
        QueueCount(TimeStamp());
    }
    m_cv.notify_all();
}

void CChronzetSimulator::InjectPower(bool bOn)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back('>');
        // 'D' reports power on and 'A' power off, stamped with the current time.
        m_queue.push_back(bOn ? 'D' : 'A');
        QueueCount(TimeStamp());
    }
    m_cv.notify_all();
}

int CChronzetSimulator::GetParserState()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nState;
}

int CChronzetSimulator::GetMultiplier()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nMultiplier;
}

size_t CChronzetSimulator::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}
