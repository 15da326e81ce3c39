/*
 * Builds a copy of a set of link time limits with every limit multiplied by one factor, cut to
 * whole milliseconds and never below 1 ms.
 */
#include "Network/Link/LinkTimeLimits.h"

structLinkTimeLimits structLinkTimeLimits::Scaled(double dScale) const
{
    auto scale = [dScale](std::uint32_t n) {
        const double d = n * dScale;
        // At a scale of 0.0005, 1000 ms gives 0.5 and so 1 ms; at 0.01 it gives 10 ms.
        return d < 1.0 ? 1u : static_cast<std::uint32_t>(d);
    };
    structLinkTimeLimits scaled;
    scaled.nRefusedRemoveMs = scale(nRefusedRemoveMs);
    scaled.nPingAfterMs = scale(nPingAfterMs);
    scaled.nNotRespondingMs = scale(nNotRespondingMs);
    scaled.nWatchdogMs = scale(nWatchdogMs);
    scaled.nSignOnDeadlineMs = scale(nSignOnDeadlineMs);
    scaled.nConnectTimeoutMs = scale(nConnectTimeoutMs);
    return scaled;
}
