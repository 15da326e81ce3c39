/*
 * Finds an IPv4 address of this machine: first among the host name's own addresses, skipping any
 * that begins with 127., then the first interface that is up and not loopback, else 127.0.0.1.
 */
#include "LinkClient.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

std::string CLinkClient::GetLocalAddress()
{
    char szHost[256] = {};
    // One byte short of the buffer, so a zero stays at the end even when the name fills it.
    if (::gethostname(szHost, sizeof szHost - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* pList = nullptr;
        if (::getaddrinfo(szHost, nullptr, &hints, &pList) == 0) {
            std::string strFound;
            for (addrinfo* p = pList; p; p = p->ai_next) {
                auto* pIn = reinterpret_cast<sockaddr_in*>(p->ai_addr);
                char buf[INET_ADDRSTRLEN];
                if (::inet_ntop(AF_INET, &pIn->sin_addr, buf, sizeof buf) && std::string(buf).rfind("127.", 0) != 0) {
                    strFound = buf;
                    break;
                }
            }
            ::freeaddrinfo(pList);
            // Only loopback addresses, or none: the interfaces are searched instead.
            if (!strFound.empty()) return strFound;
        }
    }
    ifaddrs* pIfs = nullptr;
    std::string strResult = "127.0.0.1";
    if (::getifaddrs(&pIfs) == 0) {
        for (ifaddrs* p = pIfs; p; p = p->ifa_next) {
            if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
            if (!(p->ifa_flags & IFF_UP) || (p->ifa_flags & IFF_LOOPBACK)) continue;
            char buf[INET_ADDRSTRLEN];
            if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr, buf, sizeof buf)) {
                strResult = buf;
                break;
            }
        }
        ::freeifaddrs(pIfs);
    }
    return strResult;
}
