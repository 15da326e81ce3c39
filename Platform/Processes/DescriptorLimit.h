// How many descriptors (files, sockets) the process may open. The system
// starts a program with a low soft limit (usually 1024) under a far higher
// hard one; a program that serves many connections raises its soft limit to
// the hard one as it starts, as servers do (the program uses poll and epoll
// only, never select, so descriptors beyond 1024 are safe).
#pragma once

#include <cstddef>

// Raises the soft limit to the hard one (when it is lower); returns the soft
// limit now, 0 when it is unlimited or cannot be read.
size_t RaiseDescriptorLimit();

// The soft limit now; 0 when it is unlimited or cannot be read.
size_t DescriptorLimit();
