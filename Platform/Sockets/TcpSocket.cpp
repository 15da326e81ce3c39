/*
 * Provides blocking IPv4 TCP over POSIX sockets: connect, listen, accept, whole-buffer sends,
 * receives and counted closes. ConnectTcp4 alone runs non-blocking. It polls the socket together
 * with a CConnectCancel's eventfd, so another thread can end the wait, then switches the socket
 * back to blocking. Every descriptor opened here is close-on-exec, and CloseSocket adds each close
 * to a process-wide atomic counter.
 */
#include "Platform/Sockets/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
std::atomic<std::uint64_t> g_nClosed{0};

void SetNoDelay(int fd)
{
    int nOn = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
}

bool ResolveIPv4(const std::string& strHost, in_addr& addr)
{
    // A dotted address skips name lookup; otherwise the first IPv4 result of getaddrinfo is used.
    if (::inet_pton(AF_INET, strHost.c_str(), &addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    if (::getaddrinfo(strHost.c_str(), nullptr, &hints, &pResult) != 0 || !pResult) return false;
    addr = reinterpret_cast<sockaddr_in*>(pResult->ai_addr)->sin_addr;
    ::freeaddrinfo(pResult);
    return true;
}
}  // namespace

long RecvSome(int fd, void* pBuffer, size_t nBytes)
{
    for (;;) {
        const ssize_t n = ::recv(fd, pBuffer, nBytes, 0);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

bool SendAll(int fd, const void* pData, size_t nBytes)
{
    const auto* p = static_cast<const std::uint8_t*>(pData);
    size_t nDone = 0;
    while (nDone < nBytes) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE; a partial send
        // moves the offset, e.g. 10 of 30 bytes taken leaves 20 for the next call.
        const ssize_t n = ::send(fd, p + nDone, nBytes - nDone, MSG_NOSIGNAL);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes taken, or any error but EINTR, ends the send with false.
        return false;
    }
    return true;
}

void ShutdownSocket(int fd)
{
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void CloseSocket(int fd)
{
    if (fd < 0) return;
    ::close(fd);
    g_nClosed.fetch_add(1);
}

std::uint64_t ClosedSocketCount()
{
    return g_nClosed.load();
}

CConnectCancel::CConnectCancel() : m_fdWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CConnectCancel::~CConnectCancel()
{
    if (m_fdWake >= 0) ::close(m_fdWake);
}

void CConnectCancel::Cancel()
{
    // The flag is stored before the eventfd write, so a connect woken by the write sees it set;
    // without an eventfd, a connect already in poll waits for its handshake or time limit.
    m_bCancelled.store(true);
    const std::uint64_t nOne = 1;
    if (m_fdWake < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(m_fdWake, &nOne, sizeof nOne);
}

int ConnectTcp4(const std::string& strHost, int nPort, int nTimeoutMs, const CConnectCancel* pCancel)
{
    // Port 0 and ports above 65535 fail at once, before any lookup.
    if (nPort <= 0 || nPort > 65535) return -1;
    if (pCancel && pCancel->IsCancelled()) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(nPort));
    if (!ResolveIPv4(strHost, addr.sin_addr)) return -1;
    // Non-blocking so connect returns EINPROGRESS and the wait below can keep the time limit and
    // the cancel.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int nResult = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (nResult < 0 && errno == EINPROGRESS) {
        // Wait for the handshake, the time limit or a cancel, whichever comes first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        // Without a cancel object only the first entry is polled; once written, the eventfd stays
        // readable because no code here reads it.
        pollfd pfds[2] = {{fd, POLLOUT, 0}, {pCancel ? pCancel->WakeFd() : -1, POLLIN, 0}};
        for (;;) {
            // duration_cast truncates, so with 0.6 ms left nLeft is 0 and the attempt ends instead
            // of polling with a zero timeout.
            const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count();
            if (nLeft <= 0 || (pCancel && pCancel->IsCancelled())) break;
            const int nReady = ::poll(pfds, pCancel ? 2 : 1, static_cast<int>(nLeft));
            if (nReady < 0 && errno == EINTR) continue;
            // nReady of 0 is the time limit; any event on the eventfd means a cancel.
            if (nReady <= 0 || pfds[1].revents != 0) break;
            int nError = 0;
            socklen_t nLen = sizeof nError;
            // POLLOUT alone proves nothing, since POLLERR or POLLHUP also set revents, so SO_ERROR
            // must read 0 before the connect counts.
            if (pfds[0].revents != 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLen) == 0 && nError == 0)
                nResult = 0;
            break;
        }
    }
    if (nResult != 0) {
        CloseSocket(fd);
        return -1;
    }
    // Back to blocking: the link's threads block in their calls.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SetNoDelay(fd);
    return fd;
}

int ListenTcp4(const std::string& strAddress, int nPort, int nBacklog)
{
    if (nPort < 0 || nPort > 65535) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(nPort));
    if (strAddress.empty()) {
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (::inet_pton(AF_INET, strAddress.c_str(), &addr.sin_addr) != 1) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int nOn = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, nBacklog) != 0) {
        // errno is saved around CloseSocket so the caller still sees why bind or listen failed.
        const int nError = errno;
        CloseSocket(fd);
        errno = nError;
        return -1;
    }
    return fd;
}

int AcceptTcp(int fdListen)
{
    for (;;) {
        const int fd = ::accept4(fdListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            SetNoDelay(fd);
            return fd;
        }
        // A connection that went away before it was taken is not the end.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return -1;
    }
}

int LocalPort(int fd)
{
    sockaddr_in addr{};
    socklen_t nLen = sizeof addr;
    // A failed getsockname reports 0, the same as an unbound socket's port.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) return 0;
    return ntohs(addr.sin_port);
}
