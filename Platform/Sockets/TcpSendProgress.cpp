#include "Platform/Sockets/TcpSendProgress.h"

// The kernel's TCP_INFO record in full (the C library's is older and lacks
// the byte counts); this file includes no other TCP header.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

bool TcpBytesWritten(int fd, std::uint64_t& nBytes)
{
    struct tcp_info info
    {
    };
    socklen_t nLength = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &nLength) != 0) return false;
    // An older kernel's record ends before the acknowledged bytes.
    if (nLength < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return false;
    int nQueued = 0;  // written but not yet acknowledged
    if (::ioctl(fd, SIOCOUTQ, &nQueued) != 0) return false;
    nBytes = info.tcpi_bytes_acked + static_cast<std::uint64_t>(nQueued);
    return true;
}
