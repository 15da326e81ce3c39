// The server name of the web-site logon as the user types it: a host name or
// address, optionally with a port: "ftp.example.com", "ftp.example.com:2121",
// "192.0.2.7:2121", "[2001:db8::1]:2121", "[2001:db8::1]" or a bare IPv6
// address "2001:db8::1" (which has no room for a port). Both transports read
// it the same way; without a port they use their service port.
#pragma once

#include <string>

struct structServerAddress
{
    std::string strHost;  // without brackets
    int nPort = 0;        // 1..65535
    bool bIPv6 = false;   // strHost is an IPv6 address (bracketed in an address)

    // False (out unchanged) for a name that is no host with an optional port:
    // empty, characters other than letters, digits, '.', '-', '_' (and ':'
    // inside an IPv6 address), a port that is not 1..65535, a stray bracket.
    static bool Parse(const std::string& strServer, int nDefaultPort, structServerAddress& out);
    // "host:port", or "[address]:port" for an IPv6 address.
    std::string HostAndPort() const;
};
