// TCP over IPv4 with the plain POSIX calls, as the instance link uses it:
// every call blocks; a shut-down from another thread wakes a blocked
// receive, send or accept; sends never raise SIGPIPE. Sockets are plain
// descriptors, opened close-on-exec.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Receives what has arrived, up to nBytes (waiting until something has):
// the count, 0 at the end of the stream (or after our side was shut down),
// -1 when the socket failed.
long RecvSome(int fd, void* pBuffer, size_t nBytes);
// Sends all nBytes, as many send calls as it takes; false when the socket
// failed before every byte was taken. Never raises SIGPIPE.
bool SendAll(int fd, const void* pData, size_t nBytes);

// Shuts the socket down in both directions: a blocked call on it returns.
void ShutdownSocket(int fd);
// Closes the descriptor (nothing for -1) and counts the close.
void CloseSocket(int fd);
// How many sockets CloseSocket has closed in this process.
std::uint64_t ClosedSocketCount();

// Lets one thread call off the connects another thread makes with it: once
// Cancel has run, a connect waiting with it returns -1 at once (its socket
// closed), and so does every later one.
class CConnectCancel
{
public:
    CConnectCancel();
    ~CConnectCancel();
    CConnectCancel(const CConnectCancel&) = delete;
    CConnectCancel& operator=(const CConnectCancel&) = delete;

    void Cancel();
    bool IsCancelled() const { return m_bCancelled.load(); }
    // Readable once cancelled (an eventfd).
    int WakeFd() const { return m_fdWake; }

private:
    std::atomic<bool> m_bCancelled{false};
    int m_fdWake;
};

// Connects to host:port (an IPv4 address text or a host name resolved to
// IPv4); -1 when no connection was made. nTimeoutMs bounds the attempt;
// pCancel, when given, calls it off early.
int ConnectTcp4(const std::string& strHost, int nPort, int nTimeoutMs = 5000,
                const CConnectCancel* pCancel = nullptr);
// Listens on strAddress:nPort ("" or "0.0.0.0" for every local IPv4 address;
// port 0 for a free one) with SO_REUSEADDR; -1 when that failed (errno
// tells why).
int ListenTcp4(const std::string& strAddress, int nPort, int nBacklog = 16);
// Waits for the next connection; -1 when the listening socket was shut down
// or failed. TCP_NODELAY is set on the accepted socket.
int AcceptTcp(int fdListen);
// The local port a socket is bound to (0 when unknown).
int LocalPort(int fd);
