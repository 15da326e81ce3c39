#include "Network/Link/QueuedRecv.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The socket's bytes through a buffer of one message's size: one receive
// call takes whatever has arrived, many messages at a time under load.
class CQueuedRecv::CSocketSource : public ILinkByteSource
{
public:
    explicit CSocketSource(CQueuedRecv& queue) : m_queue(queue), m_buffer(structLinkMessage::eMaxLength) {}
    bool ReadExact(std::uint8_t* pBuffer, size_t nBytes) override
    {
        while (nBytes > 0) {
            if (m_nStart == m_nEnd) {
                // A connection being deleted reads no further, however much its peer sends.
                if (m_queue.m_bStopping.load()) return false;
                const long n = RecvSome(m_queue.nSocket, m_buffer.data(), m_buffer.size());
                if (n <= 0) return false;
                m_nStart = 0;
                m_nEnd = static_cast<size_t>(n);
            }
            const size_t nTake = std::min(nBytes, m_nEnd - m_nStart);
            std::memcpy(pBuffer, m_buffer.data() + m_nStart, nTake);
            m_nStart += nTake;
            pBuffer += nTake;
            nBytes -= nTake;
        }
        return !m_queue.m_bStopping.load();
    }

private:
    CQueuedRecv& m_queue;
    std::vector<std::uint8_t> m_buffer;
    size_t m_nStart = 0;
    size_t m_nEnd = 0;
};

CQueuedRecv::CQueuedRecv(int nSocket_, CQueue* pTarget_, ELinkSide eSide, std::int32_t nOrigin,
                         const structQueueShare& share, bool bSignedOnAlready)
    : nSocket(nSocket_), bSignedOn(bSignedOnAlready), pTarget(pTarget_ ? pTarget_ : this), m_eSide(eSide),
      m_nOrigin(nOrigin), m_share(share)
{
    m_thread = std::thread(ReceiveThread, this);
}

CQueuedRecv::~CQueuedRecv()
{
    TRACE_ENTER();
    // The thread's blocking receive returns on the shut-down; one waiting for
    // the answer to its sign-on wakes.
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_bStopping.store(true);
    }
    m_answerEvent.notify_all();
    ShutdownSocket(nSocket);
    if (m_thread.joinable()) m_thread.join();
    Clear();
}

void CQueuedRecv::AcceptSignOn()
{
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        bSignedOn.store(true);
    }
    m_answerEvent.notify_all();
}

void CQueuedRecv::RefuseSignOn()
{
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_bRefused.store(true);
    }
    m_answerEvent.notify_all();
}

bool CQueuedRecv::WaitForSignOnAnswer()
{
    std::unique_lock<std::mutex> lock(m_answerLock);
    m_bAwaitingAnswer.store(true);
    m_answerEvent.wait(lock, [this] { return bSignedOn.load() || m_bRefused.load() || m_bStopping.load(); });
    m_bAwaitingAnswer.store(false);
    return bSignedOn.load() && !m_bRefused.load() && !m_bStopping.load();
}

void CQueuedRecv::ReceiveThread(CQueuedRecv* pQueue)
{
    NameThisThread("link receive");
    TRACE_ENTER();
    CQueuedRecv& q = *pQueue;
    std::vector<std::uint8_t> buffer(structLinkMessage::eMaxLength);
    CSocketSource source(q);
    for (;;) {
        const std::uint32_t nLength = ReadLinkFrame(source, buffer.data(), q.m_nOrigin);
        if (nLength == 0 || q.m_bRefused.load()) break;
        const bool bWasSignedOn = q.bSignedOn.load();
        const bool bSignOn = ReadInt32LE(buffer.data() + 8) == eCMD_SIGNON;
        if (bSignOn && !bWasSignedOn) q.m_bSignOnRead.store(true);
        const ELinkInward eInward =
            PassLinkMessageInward(buffer.data(), nLength, q.m_eSide, q.bSignedOn, q.m_nOrigin, *q.pTarget, q.m_share);
        if (eInward == ELinkInward::eOverShare) {
            // A flood: the connection ends, and what it has waiting goes with it.
            q.pTarget->DiscardFrom(q.m_nOrigin);
            // A peer may do it again on every connection it makes: summed up.
            LinkLog().AddRepeated(q.m_nOrigin, "sent more than its share",
                                  "Connection (" + std::to_string(q.m_nOrigin) +
                                      ") sent more than its share of the link queue (" + LinkShareText(q.m_share) +
                                      " waiting) - the connection ends",
                                  1);
            break;
        }
        // One sign-on, then nothing more until the server has answered it.
        if (eInward == ELinkInward::eDelivered && q.m_eSide == ELinkSide::eServerSide && !bWasSignedOn && bSignOn &&
            !q.WaitForSignOnAnswer())
            break;
        // A sign-on that was not delivered (it failed its checks) is no sign-on.
        if (eInward != ELinkInward::eDelivered && !bWasSignedOn) q.m_bSignOnRead.store(false);
    }
    // The send thread's pending or next send fails on the shut-down socket.
    // A refused connection's socket is the send side's: it closes it once
    // the refusal is out.
    if (!q.m_bRefused.load()) ShutdownSocket(q.nSocket);
    q.bAlive.store(false);
}
