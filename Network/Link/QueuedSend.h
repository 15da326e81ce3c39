// The send side of a link connection (LinkConnection.h): its thread writes
// each pushed message whole. What waits to be sent to a peer may fill only
// the send queue's share; a peer that does not read goes over it, and its
// connection ends.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"
#include "Network/Link/LinkFraming.h"

#include <atomic>
#include <cstdint>
#include <thread>

class CQueuedSend : public CQueue
{
public:
    // A client's connection sends from the start; a server's sends only
    // commands 1, 3 and 4 until it is signed on (bSignedOnAlready: it was
    // before the thread began). nOrigin names the connection in the link log.
    CQueuedSend(int nSocket, ELinkSide eSide, std::int32_t nOrigin, const structQueueShare& share = kLinkSendShare,
                bool bSignedOnAlready = false);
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
