/*
 * Parses a typed server name into host, port and IPv6 flag, and formats it back. Parse picks the
 * form by the first character and by the count of ':' (bracketed, none, one, or more). It checks
 * the host with IsHostName or IsIPv6Address and the port with ParsePort, and assigns out only
 * after every check passes. HostAndPort puts the brackets back for IPv6.
 */
#include "Transfer/ServerAddress.h"

#include <cctype>

namespace {
bool IsHostCharacter(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }

bool IsHostName(const std::string& strHost)
{
    // Only the length (1..253) and the character set are checked, not the labels between dots.
    if (strHost.empty() || strHost.size() > 253) return false;
    for (unsigned char c : strHost)
        if (!IsHostCharacter(c)) return false;
    return true;
}

// Hex digits, ':' and '.' (an IPv4 tail), with at least two ':'.
bool IsIPv6Address(const std::string& strHost)
{
    // Colon groups are not counted or sized, so any string of 2..45 hex digits, dots and colons
    // with at least two ':' passes, "::" included.
    if (strHost.size() < 2 || strHost.size() > 45) return false;
    int nColons = 0;
    for (unsigned char c : strHost) {
        if (c == ':') ++nColons;
        else if (!std::isxdigit(c) && c != '.') return false;
    }
    return nColons >= 2;
}

bool ParsePort(const std::string& strPort, int& nPort)
{
    // At most five digits keeps n below 100000, so int cannot overflow; signs, "0" and "65536"
    // fail, while leading zeros are accepted ("02121" is 2121).
    if (strPort.empty() || strPort.size() > 5) return false;
    int n = 0;
    for (unsigned char c : strPort) {
        if (!std::isdigit(c)) return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return false;
    nPort = n;
    return true;
}
}  // namespace

bool structServerAddress::Parse(const std::string& strServer, int nDefaultPort, structServerAddress& out)
{
    structServerAddress address;
    // The default is kept when no port is typed; it is range-checked at the end too, so an
    // out-of-range nDefaultPort makes Parse fail.
    address.nPort = nDefaultPort;
    if (!strServer.empty() && strServer[0] == '[') {
        // "[v6]" or "[v6]:port".
        const size_t nClose = strServer.find(']');
        // For "[2001:db8::1]:2121" nClose is 12, the host is characters 1..11 and the rest is
        // ":2121".
        if (nClose == std::string::npos) return false;
        address.strHost = strServer.substr(1, nClose - 1);
        address.bIPv6 = true;
        if (!IsIPv6Address(address.strHost)) return false;
        const std::string strRest = strServer.substr(nClose + 1);
        // Text after ']' must be ':' with a valid port: "[::1]x" and "[::1]:" both fail.
        if (!strRest.empty() && (strRest[0] != ':' || !ParsePort(strRest.substr(1), address.nPort))) return false;
    } else {
        const size_t nFirst = strServer.find(':');
        if (nFirst == std::string::npos) {
            address.strHost = strServer;
            if (!IsHostName(address.strHost)) return false;
        } else if (strServer.find(':', nFirst + 1) == std::string::npos) {
            // One ':' separates the port.
            address.strHost = strServer.substr(0, nFirst);
            if (!IsHostName(address.strHost) || !ParsePort(strServer.substr(nFirst + 1), address.nPort)) return false;
        } else {
            // More than one: a bare IPv6 address.
            address.strHost = strServer;
            address.bIPv6 = true;
            // Without brackets, two or more colons leave no room for a port, so the whole string
            // must be an IPv6 address.
            if (!IsIPv6Address(address.strHost)) return false;
        }
    }
    if (address.nPort < 1 || address.nPort > 65535) return false;
    out = address;
    return true;
}

std::string structServerAddress::HostAndPort() const
{
    // Host "2001:db8::1" with port 21 gives "[2001:db8::1]:21".
    return (bIPv6 ? "[" + strHost + "]" : strHost) + ":" + std::to_string(nPort);
}
