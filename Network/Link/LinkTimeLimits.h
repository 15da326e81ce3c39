// The time limits of the instance link, in milliseconds, as its server and
// its client keep them (LinkServer.h, LinkClient.h). A test scales them.
#pragma once

#include <cstdint>

struct structLinkTimeLimits
{
    std::uint32_t nRefusedRemoveMs = 1000;   // a refused sign-on stays this long, so its answer goes out
    std::uint32_t nPingAfterMs = 15000;      // silence before the server pings
    std::uint32_t nNotRespondingMs = 25000;  // silence before "has stopped responding."
    std::uint32_t nWatchdogMs = 30000;       // the client's silence before it reconnects
    std::uint32_t nSignOnDeadlineMs = 3000;  // an accepted connection must sign on within this
    std::uint32_t nConnectTimeoutMs = 5000;  // the client's connect, per address

    // Every limit multiplied by dScale (at least 1 ms each).
    structLinkTimeLimits Scaled(double dScale) const;
};
