// The serial-port layer over termios: raw 8N1 at 9600 baud without flow
// control, DTR and RTS cleared, the port held exclusively (flock against
// programs that lock, exclusive mode against those that do not, and a port
// another program holds in exclusive mode left alone even by root), and a
// close that wakes a blocked read or write at once (poll + eventfd).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <termios.h>
#include <vector>

class CSerialPort
{
public:
    // eNotPermitted, eMissing and eBusy (held by another program or another
    // object) say why an open failed; eOpenFailed is any other reason.
    enum EOpen { eOpened, eOpenFailed, eBusy, eConfigFailed, eNotPermitted, eMissing };
    enum EIo { eDone, eClosed, eLost, eFailed };

    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens, locks and configures the port; pending input and output are
    // discarded. Anything but eOpened leaves the port closed.
    EOpen Open(const std::string& strPath);
    // Restores the terminal settings found at open and closes. Safe while
    // another thread waits in Read or Write: that call returns eClosed.
    void Close();
    bool IsOpen() const { return m_bOpen.load() && !m_bLost.load() && !m_bClosing.load(); }
    bool IsLost() const { return m_bLost.load(); }

    // Waits for one byte (no time limit). eLost: end of file, EIO or a
    // vanished device; the port stays unusable until closed.
    EIo Read(unsigned char* pByte);
    EIo Write(unsigned char nByte);

    // errno text of the last failure.
    std::string LastError() const;
    // Why the port was lost ("end of file", "hang-up" or the errno text);
    // empty while it is not lost.
    std::string LostReason() const;
    // The bytes received and not read yet (0 when closed or lost).
    size_t Unread();
    int LastErrno() const { return m_nLastErrno.load(); }

    // What an open(2) failing with nErr means to the user.
    static EOpen OpenFailureOf(int nErr);
    // The group of the device node at strPath (its name, else its number)
    // and whether that group may read and write the node; false when the
    // path leads to no node.
    static bool NodeGroup(const std::string& strPath, std::string& strGroup, bool& bGroupMayOpen);
    // Whether this program's user is in a group (named as NodeGroup names
    // it): eMember when the program runs with it, eMemberFromNextLogIn when
    // the user is listed in it but this session began before (a new log-in
    // brings it), else eNotMember.
    enum EMembership { eNotMember, eMemberFromNextLogIn, eMember };
    static EMembership GroupMembership(const std::string& strGroup);

    // Ports backed by a device, in search order: ttyUSB*, ttyACM*, ttyS*,
    // each in numeric order, at most nMax. A ttyS port counts only when its
    // UART type is known. Roots are replaceable for tests.
    static std::vector<std::string> ListPorts(const std::string& strDevRoot = "/dev/",
                                              const std::string& strSysRoot = "/sys/class/tty/", size_t nMax = 20);
    // The stable names of the serial devices plugged in: the entries of
    // serial/by-id/ under the root that lead to a device, in name order.
    static std::vector<std::string> ListStablePorts(const std::string& strDevRoot = "/dev/");

private:
    bool Configure();
    void Fail(int nErr);
    // Records the error; a lost-port error marks the port lost.
    EIo FailWith(int nErr);
    // Marks the port lost for the cause (an errno, or one of the causes below).
    EIo Lose(int nCause);
    // Waits until the port is ready for nEvents or Close wakes it: eDone to
    // try again, eClosed, eLost (on nLostEvents) or eFailed. *pHungUp tells
    // whether the device side hung up.
    EIo WaitUntilReady(short nEvents, short nLostEvents, bool* pHungUp = nullptr);

    // Lost causes that are no errno.
    static constexpr int kEndOfFile = -1, kHangUp = -2, kInvalid = -3;

    int m_fd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bClosing{false};
    std::atomic<bool> m_bLost{false};
    std::atomic<int> m_nLastErrno{0};
    std::atomic<int> m_nLostCause{0};  // why the port was lost (kEndOfFile ... or an errno)
    bool m_bSavedValid = false;
    struct termios m_saved {};
    std::mutex m_readLock;   // held by a read; Close takes it to retire the descriptors
    std::mutex m_writeLock;  // held by a write
    std::mutex m_closeLock;  // one Open or Close at a time
};
