/*
 * Builds the companion socket path and sends one datagram per notice. Each Notify opens a fresh
 * non-blocking datagram socket, sends the text and closes it, so no state is kept between calls.
 */
#include "CoreCode/RaceControl/ExternalNotifier.h"

#include "CoreCode/Foundation/Program/AppContext.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string CExternalNotifier::SocketPath()
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string strFolder = (pszRuntime && *pszRuntime) ? std::string(pszRuntime) : AppContext().GetDataPath();
    // The separator is added only when missing. An empty folder leaves the bare socket name, a
    // path relative to the working directory.
    if (!strFolder.empty() && strFolder.back() != '/') strFolder += '/';
    return strFolder + WINDOW_CLASS;
}

void CExternalNotifier::Notify(int nCode)
{
    const std::string strPath = SocketPath();
    sockaddr_un addr{};
    // The path must fit together with its terminating NUL; a path that is too long drops the
    // notice silently.
    if (strPath.size() >= sizeof(addr.sun_path)) return;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, strPath.c_str(), strPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    char szText[64];
    const int nLen = std::snprintf(szText, sizeof szText, "%s %d %d", MESSAGE_NAME, nCode, 0);
    // Nobody listening (no socket, or a full queue) is not an error.
    (void)::sendto(fd, szText, static_cast<size_t>(nLen), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}
