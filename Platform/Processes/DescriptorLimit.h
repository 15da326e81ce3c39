// How many descriptors (files, sockets) the process may open. The system
// starts a program with a low soft limit (usually 1024) under a far higher
// hard one; a program that serves many connections raises its soft limit to
// the hard one as it starts, as servers do (the program uses poll and epoll
// only, never select, so descriptors beyond 1024 are safe).
//
// The crowds the program serves (link peers waiting to sign on, phones'
// page requests, phones' live connections) each take at most a share of the
// descriptors beyond a reserve that no crowd can take: the program's own
// files (checkpoints, the history, the entry list, settings), the lap timer,
// the link's signed-on tracks and what the libraries and windows hold.
#pragma once

#include <cstddef>

// Raises the soft limit to the hard one (when it is lower); returns the soft
// limit now, 0 when it is unlimited or cannot be read.
size_t RaiseDescriptorLimit();

// The soft limit now; 0 when it is unlimited or cannot be read.
size_t DescriptorLimit();

// The descriptors no crowd takes (the program keeps them for its own).
constexpr size_t kReservedDescriptors = 128;

// A crowd's places: 1/nDivisor of the descriptors beyond the reserve under
// the soft limit now, at most nMost, at least 1; nMost when the limit is
// unlimited or cannot be read. The link takes a half, each phone side a
// quarter, so together they leave the reserve.
size_t CrowdPlaces(size_t nDivisor, size_t nMost);
