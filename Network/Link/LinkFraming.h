// The rules a connection of the instance link (LinkConnection.h) applies to
// the bytes it carries: which end of the link it is, its shares of the
// queues, the origin ids, the framing of the stream, the checks of a message
// and its way into the link message queue.
//
// On the wire every message starts with its whole length (12..65536 bytes,
// little-endian); messages follow each other with no other separator.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Which end of the link a connection is.
enum class ELinkSide {
    // Made for an accepted client: until the server accepts its sign-on it
    // passes only eCMD_SIGNON inward and sends only commands 1, 3 and 4.
    eServerSide,
    // The client's own connection: it sends from the connect on, and passes
    // inward only the server's answer to the sign-on until eCMD_SIGNON_OK has
    // arrived (which opens it).
    eClientSide,
};

// A connection's share of the link message queue: what it received may wait
// there for the window's thread up to this much at once. A burst of a linked
// copy (its whole board, an entry list) fits many times over; a peer that
// sends faster than the window takes its messages does not, and its
// connection ends, what it still had waiting dropped with it.
constexpr structQueueShare kLinkQueueShare{4096, 2 * 1024 * 1024};
// What may wait in a connection's send queue: a peer that does not read what
// is sent to it goes over it, and its connection ends.
constexpr structQueueShare kLinkSendShare{8192, 4 * 1024 * 1024};

// The origin id of a new connection: a per-process count from 1, written
// into the origin of every message the connection receives (0 stays the
// mark of a message this copy posted; ids are not reused while the process
// runs).
std::int32_t NextLinkOriginId();

// Where the receive side reads its bytes (a socket, or a test's bytes).
class ILinkByteSource
{
public:
    virtual ~ILinkByteSource() = default;
    // Fills nBytes, however many pieces they arrive in; false when the
    // stream ended or failed first.
    virtual bool ReadExact(std::uint8_t* pBuffer, size_t nBytes) = 0;
};

// A message's length field lies within 12..65536; when it does not, the
// connection nOrigin ends, and the link log is told why.
bool IsLinkFrameLength(std::int32_t nLength, std::int32_t nOrigin);

// Reads the next whole message into pBuffer (eMaxLength bytes): its length,
// or 0 when the connection ends (end of stream, an error, or a length
// outside 12..65536). A bad length is written to the link log with the
// connection's origin id nOrigin.
std::uint32_t ReadLinkFrame(ILinkByteSource& source, std::uint8_t* pBuffer, std::int32_t nOrigin);

// The checks of a message's command (the header for every command, the
// texts of chat, text commands and sign-ons, the texts of scoreboard rows);
// each rejection writes its line to the link log. What fails here is neither
// delivered nor relayed.
bool CheckLinkMessage(const std::uint8_t* pMessage, std::uint32_t nLength);

enum class ELinkInward {
    eDelivered,  // pushed into the target queue
    eHeldBack,   // not signed on for this command: dropped without a word
    eRejected,   // failed its command's checks: dropped, the decoder logged it
    eOverShare,  // the connection's share of the target is full: not queued
};

// Passes one framed message inward: the sign-on gate of its side, the
// checks of its command, then the origin written and a copy pushed into
// pTarget under the connection's share. On the client side an
// eCMD_SIGNON_OK delivered here sets bSignedOn, so what the server sends
// right after it is delivered too.
ELinkInward PassLinkMessageInward(std::uint8_t* pMessage, std::uint32_t nLength, ELinkSide eSide,
                                  std::atomic<bool>& bSignedOn, std::int32_t nOrigin, CQueue& target,
                                  const structQueueShare& share = kLinkQueueShare);

// "4096 messages or 2 MB": a share as the link log names it.
std::string LinkShareText(const structQueueShare& share);
