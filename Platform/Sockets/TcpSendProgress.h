// How far a TCP socket has taken what its program gave it: the bytes handed
// to the kernel so far, sent or still queued there. What a program has
// given beyond that still waits in the program.
#pragma once

#include <cstdint>

// The bytes written to the connected TCP socket since it was connected (the
// peer's acknowledged ones and those the kernel still holds); false when the
// system cannot tell.
bool TcpBytesWritten(int fd, std::uint64_t& nBytes);
