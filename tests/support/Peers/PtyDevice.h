// A pseudo-terminal whose master side plays the lap-timer device: the
// program under test opens the slave side as its serial port. Header-only so
// the benchmarks can use it too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

class CPtyDevice
{
public:
    CPtyDevice()
    {
        char name[128] = {};
        int slave = -1;
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_strSlave = name;
            ::close(slave);  // the program under test opens it by name; the line stays in cooked mode
        }
    }
    ~CPtyDevice()
    {
        StopAnswering();
        CloseMaster();
    }
    CPtyDevice(const CPtyDevice&) = delete;
    CPtyDevice& operator=(const CPtyDevice&) = delete;

    bool IsValid() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_strSlave; }
    int Master() const { return m_master; }

    void CloseMaster()
    {
        StopAnswering();
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    // Writes all bytes to the program.
    bool Send(const std::string& strBytes)
    {
        size_t nDone = 0;
        while (nDone < strBytes.size()) {
            ssize_t n = ::write(m_master, strBytes.data() + nDone, strBytes.size() - nDone);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            nDone += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string Report(char cKind, uint32_t nTicks)
    {
        std::string s = ">";
        s += cKind;
        s += static_cast<char>(nTicks >> 24);
        s += static_cast<char>(nTicks >> 16);
        s += static_cast<char>(nTicks >> 8);
        s += static_cast<char>(nTicks);
        return s;
    }

    // Reads up to nBytes from the program, waiting at most nMilliseconds in all.
    std::string ReadFromProgram(size_t nBytes, int nMilliseconds)
    {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
        while (out.size() < nBytes) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            struct pollfd p = {m_master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[512];
            size_t nWant = std::min(sizeof buf, nBytes - out.size());
            ssize_t n = ::read(m_master, buf, nWant);
            if (n > 0)
                out.append(buf, static_cast<size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // no slave open yet (EIO)
        }
        return out;
    }

    // The device time of the power acknowledges.
    std::atomic<uint32_t> nAckTicks{4242};
    // Answers the program's commands in a thread of its own: '>' 'R' with
    // strBootReply, '>' 'N' / '>' 'F' with an acknowledge; keeps every byte.
    void StartAnswering(const std::string& strBootReply)
    {
        m_strBootReply = strBootReply;
        m_bStop = false;
        m_thread = std::thread([this] { AnswerLoop(); });
    }
    void StopAnswering()
    {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }
    // Restarts (sends its boot line) right after it acknowledged a power-on,
    // as a device reset by relays without lash-back diodes; counts them.
    std::atomic<bool> bRestartAtPowerOn{false};
    std::atomic<int> nRestarts{0};
    // Answers nothing until ReleaseAnswers, which sends what it held back in order.
    void HoldAnswers()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHold = true;
    }
    void ReleaseAnswers()
    {
        std::string strHeld;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bHold = false;
            strHeld.swap(m_held);
        }
        Send(strHeld);
    }

private:
    void AnswerLoop()
    {
        int nState = 0;
        while (!m_bStop) {
            struct pollfd p = {m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            unsigned char buf[256];
            ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                unsigned char b = buf[i];
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_received.push_back(static_cast<char>(b));
                }
                if (nState == 0) {
                    if (b == '>') nState = 1;
                } else if (nState > 1) {
                    if (--nState == 1) nState = 0;
                } else {
                    nState = 0;
                    if (b == 'R') Answer(m_strBootReply);
                    if (b == 'N' || b == 'F') Answer(Report(static_cast<char>(b), nAckTicks.load()));
                    if (b == 'N' && bRestartAtPowerOn.load()) {
                        ++nRestarts;
                        Answer(m_strBootReply);
                    }
                    if (b == 'B') nState = 3;
                    if (b == 'M' || b == 'J') nState = 2;
                }
            }
        }
    }

    void Answer(const std::string& strAnswer)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_bHold) {
                m_held += strAnswer;
                return;
            }
        }
        Send(strAnswer);
    }

    int m_master = -1;
    bool m_bHold = false;  // under m_lock, with what it held back
    std::string m_held;
    std::string m_strSlave;
    std::string m_strBootReply;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_received;
};
