// The receive side of a link connection on a byte stream as a peer could send
// it, cut into writes of varying sizes: a real receive thread over a local
// stream socket frames it, gates it and checks it. Whatever it delivers is,
// in order, one of the stream's own messages with the connection as origin,
// and it ends by itself when the stream does.
//
// Input: byte 0 chooses the side (bit 0), whether the connection is signed on
// (bit 1) and whether a sign-on it waits on is accepted or refused (bit 2);
// bytes 1-4 seed the write sizes; the rest is the stream.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "Network/Link/QueuedRecv.h"
#include "Platform/Sockets/LittleEndian.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void Check(bool bOk)
{
    if (!bOk) std::abort();
}

// The stream's messages, walked by their lengths up to the first one that
// ends the connection.
std::vector<std::vector<std::uint8_t>> Frames(const std::uint8_t* p, size_t n)
{
    std::vector<std::vector<std::uint8_t>> frames;
    size_t nPos = 0;
    while (n - nPos >= 4) {
        const std::int32_t nLength = ReadInt32LE(p + nPos);
        if (nLength < 12 || nLength > 65536 || static_cast<size_t>(nLength) > n - nPos) break;
        frames.emplace_back(p + nPos, p + nPos + nLength);
        nPos += static_cast<size_t>(nLength);
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    const ELinkSide eSide = (data[0] & 1) ? ELinkSide::eClientSide : ELinkSide::eServerSide;
    const bool bSignedOn = (data[0] & 2) != 0;
    const bool bAcceptSignOn = (data[0] & 4) != 0;
    std::uint32_t nSeed = ReadUInt32LE(data + 1) | 1u;
    const std::uint8_t* pStream = data + 5;
    const size_t nStream = size - 5;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    CQueue target;
    {
        CQueuedRecv recv(fds[0], &target, eSide, 7);
        recv.bSignedOn.store(bSignedOn);
        // The writer cuts the stream into pieces of 1 to 64 bytes, now and
        // then a large one, then ends it.
        std::thread writer([&] {
            size_t nPos = 0;
            while (nPos < nStream) {
                nSeed = nSeed * 1103515245u + 12345u;
                size_t nPiece = (nSeed >> 16) % 64 + 1;
                if ((nSeed >> 8) % 16 == 0) nPiece = 4096;
                if (nPiece > nStream - nPos) nPiece = nStream - nPos;
                const ssize_t n = ::send(fds[1], pStream + nPos, nPiece, MSG_NOSIGNAL);
                if (n <= 0) break;
                nPos += static_cast<size_t>(n);
            }
            ::shutdown(fds[1], SHUT_WR);
        });
        // The receive thread ends by itself at the end of the stream, or when
        // a sign-on it waits on is refused; a sign-on is answered as the
        // server answers it.
        while (recv.bAlive.load()) {
            if (recv.IsAwaitingSignOnAnswer()) {
                if (bAcceptSignOn)
                    recv.AcceptSignOn();
                else
                    recv.RefuseSignOn();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        // A refused connection reads nothing more: the writer may still wait
        // on a full socket.
        ::shutdown(fds[0], SHUT_RDWR);
        writer.join();
    }
    ::close(fds[0]);
    ::close(fds[1]);

    // Delivered messages are the stream's own, in order, with the origin put in.
    const auto frames = Frames(pStream, nStream);
    size_t nFrame = 0;
    std::uint32_t nLength = 0;
    while (std::uint8_t* p = target.Pop(&nLength)) {
        Check(nLength >= 12 && nLength <= 65536 && ReadUInt32LE(p) == nLength);
        Check(ReadInt32LE(p + 4) == 7);
        bool bFound = false;
        while (nFrame < frames.size() && !bFound) {
            const auto& f = frames[nFrame++];
            bFound = f.size() == nLength && std::memcmp(f.data(), p, 4) == 0 &&
                     std::memcmp(f.data() + 8, p + 8, nLength - 8) == 0;
        }
        Check(bFound);
        CQueue::FreeBlock(p);
    }
    return 0;
}
