#include "Platform/Devices/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

CSerialPort::~CSerialPort()
{
    Close();
}

CSerialPort::EOpen CSerialPort::Open(const std::string& strPath)
{
    std::lock_guard<std::mutex> guard(m_closeLock);
    if (m_fd >= 0) {
        m_nLastErrno = EBUSY;
        return eBusy;
    }
    int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int nErr = errno;
        m_nLastErrno = nErr;
        return OpenFailureOf(nErr);
    }
    // Never share the port: a second open (of this or another program) fails.
    // The lock keeps out programs that lock; exclusive mode keeps out those
    // that do not (their open fails with EBUSY).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nErr = errno;
        m_nLastErrno = nErr;
        ::close(fd);
        return nErr == EWOULDBLOCK ? eBusy : eOpenFailed;
    }
    // A program that takes no lock may hold the port in exclusive mode,
    // which does not bind a process with the right to pass over it (root):
    // such a process leaves the port alone all the same.
    int nExclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &nExclusive) == 0 && nExclusive) {
        m_nLastErrno = EBUSY;
        ::close(fd);
        return eBusy;
    }
    // (Something that is no terminal fails its configuration below.)
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        m_nLastErrno = errno;
        ::close(fd);
        return eOpenFailed;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        m_nLastErrno = errno;
        ::close(fd);
        return eOpenFailed;
    }
    {
        std::scoped_lock both(m_readLock, m_writeLock);
        m_fd = fd;
        m_wakeFd = wake;
        m_bLost = false;
        m_nLostCause = 0;
        m_bClosing = false;
    }
    if (!Configure()) {
        std::scoped_lock both(m_readLock, m_writeLock);
        ::close(m_fd);
        ::close(m_wakeFd);
        m_fd = m_wakeFd = -1;
        m_bSavedValid = false;
        return eConfigFailed;
    }
    m_bOpen = true;
    return eOpened;
}

bool CSerialPort::Configure()
{
    struct termios tio {};
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_nLastErrno = errno;
        return false;
    }
    m_saved = tio;
    m_bSavedValid = true;

    ::cfmakeraw(&tio);  // no echo, no line editing, no CR/LF mapping, 8 bits, no parity
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        m_nLastErrno = errno;
        return false;
    }
    // DTR and RTS off. A pseudo-terminal has no modem lines and refuses the
    // request; that is of no consequence.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(m_fd, TIOCMBIC, &lines);
    ::tcflush(m_fd, TCIOFLUSH);
    return true;
}

void CSerialPort::Close()
{
    std::lock_guard<std::mutex> guard(m_closeLock);
    if (m_fd < 0) return;
    m_bClosing = true;
    uint64_t one = 1;
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);  // wakes a waiting read or write
    (void)n;
    std::scoped_lock both(m_readLock, m_writeLock);
    if (!m_bLost) {
        if (m_bSavedValid) ::tcsetattr(m_fd, TCSANOW, &m_saved);
        // A pseudo-terminal outlives this close while its device side is
        // open: let the next program in.
        (void)::ioctl(m_fd, TIOCNXCL);
    }
    m_bSavedValid = false;
    ::close(m_fd);
    ::close(m_wakeFd);
    m_fd = m_wakeFd = -1;
    m_bOpen = false;
}

void CSerialPort::Fail(int nErr)
{
    m_nLastErrno = nErr;
}

namespace {

bool IsLostPortError(int nErr)
{
    return nErr == EIO || nErr == ENXIO || nErr == ENODEV || nErr == EBADF || nErr == EPIPE;
}
}  // namespace

CSerialPort::EIo CSerialPort::FailWith(int nErr)
{
    Fail(nErr);
    return IsLostPortError(nErr) ? Lose(nErr) : eFailed;
}

CSerialPort::EIo CSerialPort::Lose(int nCause)
{
    m_nLostCause = nCause;
    m_bLost = true;
    return eLost;
}

size_t CSerialPort::Unread()
{
    std::lock_guard<std::mutex> guard(m_writeLock);  // keeps the descriptor open meanwhile
    if (m_fd < 0 || m_bClosing || m_bLost) return 0;
    int nBytes = 0;
    if (::ioctl(m_fd, FIONREAD, &nBytes) != 0 || nBytes < 0) return 0;
    return static_cast<size_t>(nBytes);
}

std::string CSerialPort::LostReason() const
{
    if (!m_bLost) return std::string();
    switch (const int nCause = m_nLostCause.load()) {
    case kEndOfFile: return "end of file";
    case kHangUp: return "hang-up";
    case kInvalid: return "the port is no longer valid";
    default: return std::strerror(nCause);
    }
}

CSerialPort::EIo CSerialPort::Read(unsigned char* pByte)
{
    std::lock_guard<std::mutex> guard(m_readLock);
    bool bHungUp = false;
    for (;;) {
        if (m_fd < 0 || m_bClosing) return eClosed;
        if (m_bLost) return eLost;
        unsigned char b = 0;
        ssize_t n = ::read(m_fd, &b, 1);
        if (n == 1) {
            *pByte = b;
            return eDone;
        }
        if (n == 0) return Lose(kEndOfFile);  // the device side has gone
        int nErr = errno;
        if (nErr == EINTR) continue;
        if (nErr != EAGAIN && nErr != EWOULDBLOCK) return FailWith(nErr);
        // A hang-up whose read found nothing to tell: the device has gone.
        if (bHungUp) return Lose(kHangUp);
        // POLLIN, POLLHUP or POLLERR: the next read tells which.
        const EIo eWait = WaitUntilReady(POLLIN, POLLNVAL, &bHungUp);
        if (eWait != eDone) return eWait;
    }
}

CSerialPort::EIo CSerialPort::WaitUntilReady(short nEvents, short nLostEvents, bool* pHungUp)
{
    struct pollfd fds[2] = {{m_fd, nEvents, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) return eDone;  // try again
        Fail(errno);
        return eFailed;
    }
    if (fds[1].revents) return eClosed;
    const short nEvent = fds[0].revents;
    if (nEvent & nLostEvents) return Lose(nEvent & POLLNVAL ? kInvalid : nEvent & POLLHUP ? kHangUp : EIO);
    if (pHungUp) *pHungUp = (nEvent & POLLHUP) != 0;
    return eDone;
}

CSerialPort::EIo CSerialPort::Write(unsigned char nByte)
{
    std::lock_guard<std::mutex> guard(m_writeLock);
    for (;;) {
        if (m_fd < 0 || m_bClosing) return eClosed;
        if (m_bLost) return eLost;
        ssize_t n = ::write(m_fd, &nByte, 1);
        if (n == 1) return eDone;
        int nErr = n < 0 ? errno : EAGAIN;
        if (nErr == EINTR) continue;
        if (nErr != EAGAIN && nErr != EWOULDBLOCK) return FailWith(nErr);
        const EIo eWait = WaitUntilReady(POLLOUT, POLLHUP | POLLERR | POLLNVAL);
        if (eWait != eDone) return eWait;
    }
}

std::string CSerialPort::LastError() const
{
    return std::strerror(m_nLastErrno.load());
}

CSerialPort::EOpen CSerialPort::OpenFailureOf(int nErr)
{
    switch (nErr) {
    case EACCES:
    case EPERM: return eNotPermitted;
    // No node, or a node with no device behind it (an adapter pulled out,
    // a port the machine does not have).
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO: return eMissing;
    // Held in exclusive mode by a program that takes no lock.
    case EBUSY: return eBusy;
    default: return eOpenFailed;
    }
}

bool CSerialPort::NodeGroup(const std::string& strPath, std::string& strGroup, bool& bGroupMayOpen)
{
    strGroup.clear();
    bGroupMayOpen = false;
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) return false;
    struct group entry {};
    struct group* pFound = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &pFound) == 0 && pFound && pFound->gr_name)
        strGroup = pFound->gr_name;
    else
        strGroup = std::to_string(st.st_gid);
    bGroupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return true;
}

CSerialPort::EMembership CSerialPort::GroupMembership(const std::string& strGroup)
{
    gid_t nGroup = 0;
    group entry{};
    group* pFound = nullptr;
    std::vector<char> buffer(16384);
    const bool bNumber = !strGroup.empty() && strGroup.find_first_not_of("0123456789") == std::string::npos;
    if (::getgrnam_r(strGroup.c_str(), &entry, buffer.data(), buffer.size(), &pFound) == 0 && pFound)
        nGroup = pFound->gr_gid;
    else if (bNumber) nGroup = static_cast<gid_t>(std::stoul(strGroup));  // a group without a name
    if (!pFound && !bNumber) return eNotMember;
    if (::getegid() == nGroup) return eMember;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(0, ::getgroups(0, nullptr))));
    const int nGroups = ::getgroups(static_cast<int>(groups.size()), groups.data());
    if (nGroups > 0 && std::find(groups.begin(), groups.begin() + nGroups, nGroup) != groups.begin() + nGroups)
        return eMember;
    // Listed in the group database: the next log-in brings the group.
    passwd user{};
    passwd* pUser = nullptr;
    std::vector<char> userBuffer(16384);
    if (::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &pUser) != 0 || !pUser)
        return eNotMember;
    int nListed = 64;
    std::vector<gid_t> listed(static_cast<size_t>(nListed));
    if (::getgrouplist(pUser->pw_name, pUser->pw_gid, listed.data(), &nListed) < 0) {
        listed.resize(static_cast<size_t>(nListed));
        if (::getgrouplist(pUser->pw_name, pUser->pw_gid, listed.data(), &nListed) < 0) return eNotMember;
    }
    listed.resize(static_cast<size_t>(nListed));
    return std::find(listed.begin(), listed.end(), nGroup) != listed.end() ? eMemberFromNextLogIn : eNotMember;
}

std::vector<std::string> CSerialPort::ListStablePorts(const std::string& strDevRoot)
{
    const std::string strFolder = strDevRoot + "serial/by-id/";
    std::vector<std::string> result;
    if (DIR* d = ::opendir(strFolder.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // A link left behind by a device that has gone leads nowhere.
            struct stat st {};
            if (::stat((strFolder + name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
            result.push_back(strFolder + name);
        }
        ::closedir(d);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> CSerialPort::ListPorts(const std::string& strDevRoot, const std::string& strSysRoot,
                                                size_t nMax)
{
    static const char* const kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};
    std::vector<std::string> names[3];
    if (DIR* d = ::opendir(strDevRoot.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            for (int f = 0; f < 3; ++f) {
                std::string prefix = kFamilies[f];
                if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 ||
                    name.compare(0, prefix.size(), prefix) != 0)
                    continue;
                std::string digits = name.substr(prefix.size());
                if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    continue;
                names[f].push_back(name);
            }
        }
        ::closedir(d);
    }
    std::vector<std::string> result;
    for (int f = 0; f < 3; ++f) {
        size_t prefixLen = std::strlen(kFamilies[f]);
        std::sort(names[f].begin(), names[f].end(), [prefixLen](const std::string& a, const std::string& b) {
            return std::stol(a.substr(prefixLen)) < std::stol(b.substr(prefixLen));
        });
        for (const std::string& name : names[f]) {
            if (result.size() >= nMax) return result;
            struct stat st {};
            std::string sys = strSysRoot + name;
            if (::stat((sys + "/device").c_str(), &st) != 0) continue;  // no device behind the node
            if (f == 2) {
                std::ifstream in(sys + "/type");
                int nType = 0;
                if (!(in >> nType) || nType == 0) continue;  // UART type unknown: a phantom port
            }
            result.push_back(strDevRoot + name);
        }
    }
    return result;
}
