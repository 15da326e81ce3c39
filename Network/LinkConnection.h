// One TCP connection of the instance link, on the server side (one per
// accepted client) or on the client side (the client's only connection).
// The connection owns its socket and two socket queues, each with a thread of
// its own: the receive queue cuts the byte stream into messages and delivers
// them into the link message queue; the send queue's thread writes what the
// server or the client pushes into it. Server and client never read or write
// the socket themselves.
//
// On the wire every message starts with its whole length (12..65536 bytes,
// little-endian); messages follow each other with no other separator.
//
// What a peer sends cannot grow without bound here: a server-side connection
// that has not signed on passes one sign-on and reads nothing more until the
// server has answered it (a refused one is closed by its own send thread once
// the refusal is out); what a connection delivers may fill only its share of
// the link message queue, and what waits to be sent to a peer only the send
// queue's share. A connection over a share ends, with one line in the link log.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// The receive queue: its thread frames the socket's stream and delivers each
// message into the target queue (the queue itself when none is given),
// within the connection's share of it.
class CQueuedRecv : public CQueue
{
public:
    CQueuedRecv(int nSocket, CQueue* pTarget, ELinkSide eSide, std::int32_t nOrigin,
                const structQueueShare& share = kLinkQueueShare);
    // Shuts the socket down, waits for the thread, frees what is queued here.
    ~CQueuedRecv() override;

    static void ReceiveThread(CQueuedRecv* pQueue);

    // The server's answer to a sign-on. Accepted: everything passes from now
    // on. Refused: the thread reads nothing more and ends, leaving the socket
    // to the send side, which closes it once the refusal is out.
    void AcceptSignOn();
    void RefuseSignOn();
    // A server-side connection not signed on delivered a sign-on and reads
    // nothing more until it is answered.
    bool IsAwaitingSignOnAnswer() const { return m_bAwaitingAnswer.load(); }
    // A whole sign-on has been read here (delivered, or being delivered).
    bool HasReadSignOn() const { return m_bSignOnRead.load(); }

    const int nSocket;
    std::atomic<bool> bSignedOn{false};  // written by the owner (and by an arriving OK on the client side)
    CQueue* const pTarget;
    std::atomic<bool> bAlive{true};      // cleared once, when the thread ends

private:
    class CSocketSource;

    // Waits for the answer to the sign-on just delivered: true when accepted.
    bool WaitForSignOnAnswer();

    const ELinkSide m_eSide;
    const std::int32_t m_nOrigin;
    const structQueueShare m_share;
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bRefused{false};
    std::atomic<bool> m_bAwaitingAnswer{false};
    std::atomic<bool> m_bSignOnRead{false};
    std::mutex m_answerLock;
    std::condition_variable m_answerEvent;
    std::thread m_thread;
};

// The send queue: its thread writes each pushed message whole.
class CQueuedSend : public CQueue
{
public:
    // A client's connection sends from the start; a server's sends only
    // commands 1, 3 and 4 until it is signed on. nOrigin names the
    // connection in the link log.
    CQueuedSend(int nSocket, ELinkSide eSide, std::int32_t nOrigin, const structQueueShare& share = kLinkSendShare);
    // Frees what is still queued, stops the thread and waits for it.
    ~CQueuedSend() override;

    // Queues a copy of the message; false (nothing queued) once the send
    // thread has ended or the last message is queued, or when the bytes are
    // not one message a linked copy accepts (length 12..65536, equal to the
    // length in its header). A push over the queue's share means the peer
    // does not read: the connection ends, with one line in the link log.
    bool Push(const void* pData, std::uint32_t nLength) override;
    // Queues the last message (a refusal of the sign-on): the thread sends
    // what is queued before it and then it, shuts the socket down and ends.
    bool PushLast(const void* pData, std::uint32_t nLength);

    static void SendThread(CQueuedSend* pQueue);

    const int nSocket;
    // The stop event and the data event are the base queue's pair
    // (SignalStop, WaitForDataOrStop; the stop event wins, except after the
    // last message was queued: then what is queued still goes out first).
    std::atomic<bool> bAlive{true};      // cleared once, when the thread ends
    std::atomic<bool> bSignedOn{false};  // false: send only commands 1, 3 and 4

private:
    const std::int32_t m_nOrigin;
    const structQueueShare m_share;
    std::atomic<bool> m_bLastQueued{false};
    std::atomic<bool> m_bOverShare{false};
    std::thread m_thread;
};

class CLinkConnection
{
public:
    // Takes over the connected socket; makes the receive queue and after it
    // the send queue, each starting its thread at once. strPeerAddress (a
    // server-side connection's peer) sums the connection's log lines with
    // those of its address until it signs on.
    CLinkConnection(int nSocket, CQueue* pTarget, ELinkSide eSide = ELinkSide::eServerSide,
                    const structQueueShare& share = kLinkQueueShare, std::string strPeerAddress = std::string());
    // The receive queue goes first (its shut-down also releases a blocked
    // send), then the send queue; the socket is closed last, once.
    ~CLinkConnection();
    CLinkConnection(const CLinkConnection&) = delete;
    CLinkConnection& operator=(const CLinkConnection&) = delete;

    // Both socket threads still run.
    bool IsAlive() const { return pRecvQueue->bAlive.load() && pSendQueue->bAlive.load(); }
    // Not signed on, alive, not refused, and nothing of a sign-on has come:
    // no sign-on read, no byte waiting to be read.
    bool IsSilentStranger() const;
    // Marks the connection signed on in both directions (the server's
    // accepted sign-on); the receive side reads on.
    void SetSignedOn();
    // The server's refusal of the sign-on: the answer goes out as the last
    // message, then the connection's own threads close it.
    void Refuse(const std::uint8_t* pAnswer, std::uint32_t nLength);

    std::unique_ptr<CQueuedSend> pSendQueue;
    std::unique_ptr<CQueuedRecv> pRecvQueue;
    const int nSocket;
    const std::int32_t nOrigin;  // the origin id of what arrives here
    const ELinkSide eSide;
    const std::string strPeerAddress;  // dotted IPv4 of the peer (server side)
    std::string strClientName;
    std::string strPassword;  // of an accepted sign-on; never logged nor sent back
    bool bSignedOn = false;
    std::int32_t nPingSentAt = 0;
    std::int32_t nLastReceivedAt = 0;
    bool bPingPending = false;
    std::int32_t nRemoveAt = 0;
    bool bSyncReady = false;
};
