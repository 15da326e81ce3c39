/*
 * Reads and raises the process's RLIMIT_NOFILE soft limit and splits the descriptors above the
 * reserve into crowd shares; CrowdPlaces reads the limit anew on each call, so it sees a raise
 * made before it.
 */
#include "Platform/Processes/DescriptorLimit.h"

#include <sys/resource.h>

size_t DescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

size_t RaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return DescriptorLimit();
}

size_t CrowdPlaces(size_t nDivisor, size_t nMost)
{
    const size_t nDescriptors = DescriptorLimit();
    if (nDescriptors == 0) return nMost;
    // Soft limit 1024 leaves 896 beyond the reserve; divisor 2 then gives 448.
    const size_t nBeyond = nDescriptors > kReservedDescriptors ? nDescriptors - kReservedDescriptors : 0;
    const size_t nShare = nBeyond / (nDivisor == 0 ? 1 : nDivisor);
    return nShare < 1 ? 1 : nShare > nMost ? nMost : nShare;
}
