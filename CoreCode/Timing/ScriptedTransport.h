// An in-memory transport for tests and benchmarks: the test plays the device.
// Bytes the test feeds are read by the link; bytes the link writes are kept
// and, optionally, answered like the device does (boot line after '>' 'R',
// power acknowledge after '>' 'N' / '>' 'F').
#pragma once

#include "CoreCode/Timing/HardwareAccess.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CScriptedTransport : public CHardwareAccess
{
public:
    // Device behaviour (set before the link opens the transport).
    std::atomic<bool> bFailOpen{false};
    std::string strBootReply = "> ChronzetII - 2.4\n";  // sent after '>' 'R'; empty: no answer
    std::atomic<bool> bAnswerPower{true};               // acknowledge '>' 'N' / '>' 'F'
    std::atomic<uint32_t> nAckTicks{12345};             // tick count of the acknowledge

    bool Open(const std::string& strPort) override;
    void Close() override;
    bool ReadByte(unsigned char* pByte, const char* pszErrorText) override;
    bool WriteByte(unsigned char nByte, const char* pszErrorText) override;
    bool IsOpen() override;

    // Device to host.
    void Feed(const std::string& strBytes);
    void FeedReport(char cKind, uint32_t nTicks);
    // The port vanishes: a waiting read ends without a byte, IsOpen turns false.
    void Lose();

    std::string GetOpenedPort();
    std::string Written();
    // Waits until at least nBytes were written in all.
    bool WaitWritten(size_t nBytes, int nMilliseconds);
    // Waits until the link has read everything fed so far.
    bool WaitDrained(int nMilliseconds);
    int GetOpenCount();

    static std::string Count(uint32_t nTicks);  // 4 bytes, most significant first

private:
    void Answer(unsigned char nByte);  // caller holds m_lock

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<unsigned char> m_input;
    std::string m_written;
    std::string m_strPort;
    bool m_bOpen = false;
    bool m_bLost = false;
    int m_nOpenCount = 0;
    int m_nState = 0;  // device command parser: 0 '>', 1 command, n > 1: argument bytes to skip + 1
};
