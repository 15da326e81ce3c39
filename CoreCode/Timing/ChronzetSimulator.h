// The lap-timer device without hardware: answers the link's commands with
// the device's reports and lets the simulation features inject passings and
// track-call presses. Everything it sends waits in a locked byte queue that
// the link's reader thread reads.
#pragma once

#include "CoreCode/Timing/HardwareAccess.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class CChronzetSimulator : public CHardwareAccess
{
public:
    bool Open(const std::string& strPort) override;
    void Close() override;
    bool ReadByte(unsigned char* pByte, const char* pszErrorText) override;
    bool WriteByte(unsigned char nByte, const char* pszErrorText) override;
    bool IsOpen() override { return m_bOpen.load(); }
    void InjectLaneAt(int nLane, int nMilliseconds) override;
    void InjectLaneNow(int nLane) override;
    void InjectPower(bool bOn) override;

    // For tests: the parser state, the tick multiplier and the bytes waiting.
    int GetParserState();
    int GetMultiplier();
    size_t GetQueuedCount();

private:
    void QueueCount(uint32_t nCount);  // caller holds m_lock
    uint32_t TimeStamp();              // caller holds m_lock

    std::atomic<bool> m_bOpen{false};
    int m_nState = 0;       // 0 waiting for '>', 1 command character, 2/3 argument bytes to skip + 1
    int m_nMultiplier = 1;  // 10 after the high-resolution command
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<unsigned char> m_queue;
};
