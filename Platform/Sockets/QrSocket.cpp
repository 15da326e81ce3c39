/*
 * Runs the QR hand-over socket. Start binds a listening SOCK_SEQPACKET socket, makes an eventfd
 * and starts Run on a thread. Run accepts one connection at a time, refuses peers of another user
 * and hands each accepted one to ServeClient. Every wait also polls the eventfd, so Stop's single
 * write to it ends both loops; Stop then joins the thread and removes the socket file.
 */
#include "Platform/Sockets/QrSocket.h"

#include "Platform/Files/PathUtil.h"
#include "Platform/Sockets/AcceptShortage.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

std::string StripLineEnds(const std::string& strText)
{
    // Example: "abc\r\n" loses its last two characters and gives "abc"; a text made only of line
    // ends becomes empty.
    size_t n = strText.size();
    while (n > 0 && (strText[n - 1] == '\r' || strText[n - 1] == '\n')) --n;
    return strText.substr(0, n);
}

std::string CQrSocketServer::SocketPath(const std::string& strDataPath)
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string strFolder = (pszRuntime && *pszRuntime) ? WithTrailingSlash(pszRuntime) : WithTrailingSlash(strDataPath);
    return strFolder + "QRPipe";
}

bool CQrSocketServer::Start(const std::string& strPath, TextHandler handler)
{
    Stop();
    sockaddr_un addr{};
    // sun_path must also hold the terminating null, hence the >=.
    if (strPath.size() >= sizeof(addr.sun_path)) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, strPath.c_str(), strPath.size() + 1);

    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left by an earlier run that nobody serves is replaced.
    struct stat st;
    if (::lstat(strPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            ::close(fd);
            return false;
        }
        int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        // A successful connect means a live server owns the path; this start then fails rather
        // than take the path over.
        bool bInUse = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) ::close(probe);
        if (bInUse) {
            ::close(fd);
            return false;
        }
        ::unlink(strPath.c_str());
    }
    // With umask 0177 the socket file appears with mode 0600 at bind, before the chmod runs, so it
    // never has a wider mode.
    mode_t old = ::umask(0177);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::chmod(strPath.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    // Nonblocking, so Stop's write never blocks. The counter is never read back, so once written
    // it stays readable for both poll loops.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        ::close(fd);
        ::unlink(strPath.c_str());
        return false;
    }
    m_listen = fd;
    m_strPath = strPath;
    m_handler = std::move(handler);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CQrSocketServer::Stop()
{
    if (m_thread.joinable()) {
        uint64_t one = 1;
        ssize_t n = ::write(m_wake, &one, sizeof one);
        (void)n;
        m_thread.join();
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
        ::unlink(m_strPath.c_str());
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

void CQrSocketServer::Run()
{
    NameThisThread("qr socket");
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // A client gone before it was taken: the next. Any other failure
            // (for want of descriptors, above all) leaves the listening
            // socket readable: the thread waits before it tries again (a
            // stop still ends the wait at once), never spinning.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            pollfd wake{m_wake, POLLIN, 0};
            // Waits kPause (100 ms) watching only the eventfd, so a stop during the pause ends the
            // thread at once.
            if (::poll(&wake, 1, static_cast<int>(CAcceptShortage::kPause.count())) > 0) return;
            continue;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        // SO_PEERCRED gives the credentials the peer had when it connected. Any uid other than
        // this process's, or a failure to read them, is refused and counted.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
            ++m_nRefused;
            ::close(client);
            continue;
        }
        // Clients are served one at a time; others wait in the listen backlog of 4 until this one
        // ends.
        ServeClient(client);
        ::close(client);
    }
}

void CQrSocketServer::ServeClient(int fd)
{
    // A message of no bytes reads as the scanner's end does: a message comes
    // with the sender's credentials, the end with none.
    const int nOn = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &nOn, sizeof nOn);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        // A longer message is cut to eMaxMessage bytes, since SOCK_SEQPACKET discards the rest of
        // a record.
        char buf[eMaxMessage];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec part{buf, sizeof buf};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &message, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the scanner went away
        }
        // An empty message sent by the peer carries credentials, so msg_controllen stays nonzero
        // and the loop goes on; the peer's close gives 0 bytes and no control data.
        if (n == 0 && message.msg_controllen == 0) return;  // the scanner's end
        std::string strText = StripLineEnds(std::string(buf, static_cast<size_t>(n)));
        if (!strText.empty() && m_handler) m_handler(strText);
    }
}
