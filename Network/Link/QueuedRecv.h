// The receive side of a link connection (LinkConnection.h): its thread
// frames the socket's stream and delivers each message into the target
// queue, within the connection's share of it. A server-side connection that
// has not signed on passes one sign-on and reads nothing more until the
// server has answered it.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"
#include "Network/Link/LinkFraming.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CQueuedRecv : public CQueue
{
public:
    // bSignedOnAlready: a server-side connection whose sign-on was read and
    // accepted before its thread began (everything passes from the start).
    CQueuedRecv(int nSocket, CQueue* pTarget, ELinkSide eSide, std::int32_t nOrigin,
                const structQueueShare& share = kLinkQueueShare, bool bSignedOnAlready = false);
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
    std::atomic<bool> bAlive{true};  // cleared once, when the thread ends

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
