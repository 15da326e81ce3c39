// A pseudo-terminal whose master side plays the lap-timer device: the
// program under test opens the slave side as its serial port. Header-only so
// the benchmarks can use it too.
//
// The device keeps a slave descriptor of its own, also after CloseMaster and
// past its own end until the test has ended (the test programs' guard lets
// the kept ones go after each test, LetEndedGo): while any side is open the
// system hands its number to no other pseudo-terminal, so a program still
// looking for its lost port by that name (the lap timer's reopen watch, a
// link a test's end closes) never finds another test's device there. A
// program the test starts as a process of its own ends before its device:
// declared after it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

class CPtyDevice
{
public:
    CPtyDevice()
    {
        char name[128] = {};
        // The program under test opens the slave by name; the line stays in
        // cooked mode until it does.
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_strSlave = name;
            ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
            ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        }
    }
    ~CPtyDevice()
    {
        StopAnswering();
        CloseMaster();
        if (m_slave < 0) return;
        std::lock_guard<std::mutex> lock(EndedLock());
        Ended().push_back(m_slave);
    }
    // The numbers of the devices ended since the last call are free again.
    static void LetEndedGo()
    {
        std::lock_guard<std::mutex> lock(EndedLock());
        for (int fd : Ended()) ::close(fd);
        Ended().clear();
    }
    CPtyDevice(const CPtyDevice&) = delete;
    CPtyDevice& operator=(const CPtyDevice&) = delete;

    bool IsValid() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_strSlave; }
    int Master() const { return m_master; }

    // Empty when process pid (0: this one) has this pseudo-terminal open as
    // its port (the device's own descriptor aside); else why not, naming the
    // terminals it holds instead: a program that found its port taken and
    // searched on opened another.
    std::string NotOpenedBy(pid_t pid = 0) const
    {
        struct stat own = {};
        if (m_slave < 0 || ::fstat(m_slave, &own) != 0) return "the pseudo-terminal was not made";
        const bool bSelf = pid == 0 || pid == ::getpid();
        const std::string strFds = "/proc/" + (bSelf ? std::string("self") : std::to_string(pid)) + "/fd/";
        DIR* pDir = ::opendir(strFds.c_str());
        if (!pDir) return "no process " + std::to_string(pid);
        std::string strHeld;
        bool bOpened = false;
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (pEntry->d_name[0] == '.' || (bSelf && std::atoi(pEntry->d_name) == m_slave)) continue;
            const std::string strFd = strFds + pEntry->d_name;
            struct stat st = {};
            if (::stat(strFd.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
            if (st.st_rdev == own.st_rdev) bOpened = true;
            char szTarget[256] = {};
            const ssize_t n = ::readlink(strFd.c_str(), szTarget, sizeof szTarget - 1);
            const std::string strTarget(szTarget, n > 0 ? static_cast<size_t>(n) : 0);
            if ((strTarget.rfind("/dev/tty", 0) == 0 || strTarget.rfind("/dev/pts/", 0) == 0) &&
                strHeld.find(strTarget + ",") == std::string::npos)
                strHeld += strTarget + ", ";
        }
        ::closedir(pDir);
        if (bOpened) return std::string();
        return "the program has not opened its lap timer " + m_strSlave +
               "; its terminals: " + (strHeld.empty() ? std::string("none") : strHeld.substr(0, strHeld.size() - 2));
    }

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
    static std::vector<int>& Ended()
    {
        static std::vector<int> s_ended;
        return s_ended;
    }
    static std::mutex& EndedLock()
    {
        static std::mutex s_lock;
        return s_lock;
    }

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
    int m_slave = -1;  // held until the device goes, with it the number
    bool m_bHold = false;  // under m_lock, with what it held back
    std::string m_held;
    std::string m_strSlave;
    std::string m_strBootReply;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_received;
};
