// Ports of 127.0.0.1 for the servers a test starts, taken so that no other
// program running beside the test can take them in between.
//
// A held port is bound by a socket of the test's own (SO_REUSEADDR, never
// listening) for as long as the hold lives. The system then picks that port
// for no other socket, neither for a bind to port 0 nor for an outgoing
// connection, and a program that names it without SO_REUSEADDR cannot bind it.
// A server that sets SO_REUSEADDR itself (every server the tests start does:
// ours, pyftpdlib, vsftpd, sshd, chromedriver) binds and listens on it beside
// the hold, and again after a restart; while nothing listens there, a
// connection to it is refused. Header-only so the benchmarks can use it too.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class CHeldPort
{
public:
    CHeldPort() { Renew(); }
    ~CHeldPort() { Release(); }
    CHeldPort(const CHeldPort&) = delete;
    CHeldPort& operator=(const CHeldPort&) = delete;

    // The port held; -1 when none could be bound.
    int Port() const { return m_nPort; }

    // Gives the port back and holds another; false when none could be bound.
    bool Renew()
    {
        Release();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) return false;
        const int nOn = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
        // Every address: a server of the port's on 127.0.0.1 or on all of them.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t nLength = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &nLength) != 0) {
            Release();
            return false;
        }
        m_nPort = ntohs(address.sin_port);
        return true;
    }

private:
    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_nPort = -1;
    }

    int m_fd = -1;
    int m_nPort = -1;
};

namespace HeldPortDetail {
// The inodes of the TCP sockets listening on nPort, from one table of /proc/net.
inline void AddListeners(const char* pszTable, int nPort, std::vector<std::string>& vecInodes)
{
    std::ifstream in(pszTable);
    std::string strLine;
    std::getline(in, strLine);  // the titles
    char szPort[8];
    std::snprintf(szPort, sizeof szPort, ":%04X", nPort);
    while (std::getline(in, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strLocal, strRemote, strState, strQueues, strTimer, strRetransmits, strUid, strTimeout,
            strInode;
        fields >> strSlot >> strLocal >> strRemote >> strState >> strQueues >> strTimer >> strRetransmits >> strUid >>
            strTimeout >> strInode;
        if (strState == "0A" && strLocal.size() > 5 && strLocal.compare(strLocal.size() - 5, 5, szPort) == 0)
            vecInodes.push_back(strInode);
    }
}
}  // namespace HeldPortDetail

// True when the process itself (not another one that took the port) has a
// TCP socket listening on nPort. Read from /proc, so the check makes no
// connection the program would have to accept.
inline bool ProcessListensOn(pid_t pid, int nPort)
{
    if (pid <= 0 || nPort <= 0) return false;
    std::vector<std::string> vecInodes;
    HeldPortDetail::AddListeners("/proc/net/tcp", nPort, vecInodes);
    HeldPortDetail::AddListeners("/proc/net/tcp6", nPort, vecInodes);
    if (vecInodes.empty()) return false;
    const std::string strFolder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir) return false;
    bool bFound = false;
    while (const dirent* pEntry = ::readdir(pDir)) {
        char szTarget[64];
        const ssize_t n =
            ::readlink((strFolder + "/" + pEntry->d_name).c_str(), szTarget, sizeof szTarget - 1);
        if (n <= 0) continue;
        const std::string strTarget(szTarget, static_cast<size_t>(n));
        for (const std::string& strInode : vecInodes)
            if (strTarget == "socket:[" + strInode + "]") bFound = true;
    }
    ::closedir(pDir);
    return bFound;
}
