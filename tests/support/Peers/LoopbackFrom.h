// A TCP connection to 127.0.0.1 from a loopback address of its own
// (127.0.0.N), as a crowd of devices on a club's network would connect:
// servers that keep limits per address see N as one device.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// The connected descriptor, or -1 when it cannot be made. With bWait false
// the socket is non-blocking and the connect goes on in the background (a
// crowd of thousands need not wait for the server's backlog).
inline int ConnectFromLoopbackHost(int nHost, unsigned short nPort, bool bWait = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (bWait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    // Many connections of one address share its ports with their peers'.
    int nOn = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &nOn, sizeof nOn);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(nHost));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(nPort);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && (bWait || errno != EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    return fd;
}
