#include "Network/Link/QueuedSend.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <string>

CQueuedSend::CQueuedSend(int nSocket_, ELinkSide eSide, std::int32_t nOrigin, const structQueueShare& share,
                         bool bSignedOnAlready)
    : nSocket(nSocket_), bSignedOn(bSignedOnAlready || eSide == ELinkSide::eClientSide), m_nOrigin(nOrigin),
      m_share(share)
{
    m_thread = std::thread(SendThread, this);
}

CQueuedSend::~CQueuedSend()
{
    TRACE_ENTER();
    // What was not written yet is discarded; then the stop event ends the thread.
    Clear();
    SignalStop();
    if (m_thread.joinable()) m_thread.join();
}

bool CQueuedSend::Push(const void* pData, std::uint32_t nLength)
{
    TRACE_ENTER();
    if (!bAlive.load() || m_bLastQueued.load() || m_bOverShare.load()) return false;
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    if (!pBytes || nLength < static_cast<std::uint32_t>(structLinkMessage::eHeaderSize) ||
        static_cast<std::uint32_t>(ReadInt32LE(pBytes)) != nLength) {
        LinkLog().Add("Link message not sent: its length does not match its " + std::to_string(nLength) + " bytes", 0);
        return false;
    }
    if (nLength > static_cast<std::uint32_t>(structLinkMessage::eMaxLength)) {
        // The receiver would end the connection on it.
        LinkLog().Add(LinkMessageName(pBytes, nLength) + " not sent: " + std::to_string(nLength) +
                          " bytes, more than a linked copy accepts (65536)",
                      1);
        return false;
    }
    if (GetCount() + 1 > m_share.nMessages || GetBytes() + nLength > m_share.nBytes) {
        // The peer does not read: its connection ends (the shut-down also
        // releases a send that waits for it).
        if (!m_bOverShare.exchange(true)) {
            LinkLog().AddRepeated(m_nOrigin, "does not read",
                                  "Connection (" + std::to_string(m_nOrigin) + ") does not read what is sent to it (" +
                                      LinkShareText(m_share) + " waiting) - the connection ends",
                                  1);
            Clear();
            SignalStop();
            ShutdownSocket(nSocket);
        }
        return false;
    }
    return CQueue::Push(pData, nLength);
}

bool CQueuedSend::PushLast(const void* pData, std::uint32_t nLength)
{
    TRACE_ENTER();
    if (!Push(pData, nLength)) return false;
    // Pushes come from one thread (the window's): nothing can come between
    // the last message and the mark. The stop wakes the thread, which still
    // sends what is queued.
    m_bLastQueued.store(true);
    SignalStop();
    return true;
}

void CQueuedSend::SendThread(CQueuedSend* pQueue)
{
    NameThisThread("link send");
    TRACE_ENTER();
    for (;;) {
        // 1./2. Stop wins over data, except that the last message and what
        // is queued before it still go out.
        if (pQueue->WaitForDataOrStop(-1) == eWaitStop && !pQueue->m_bLastQueued.load()) break;
        // 3. The oldest message; held back before sign-on unless it answers one.
        std::uint32_t nLength = 0;
        std::uint8_t* pMessage = pQueue->Pop(&nLength);
        if (!pMessage) {
            if (pQueue->m_bLastQueued.load()) break;
            continue;
        }
        const std::int32_t eCmd = ReadInt32LE(pMessage + 8);
        if (!pQueue->bSignedOn.load() && eCmd != eCMD_SIGNON && eCmd != eCMD_SIGNON_FAIL_WRONG_PASSWORD &&
            eCmd != eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION) {
            FreeBlock(pMessage);
            continue;
        }
        // 4. Every byte, however many send calls it takes.
        const bool bSent = SendAll(pQueue->nSocket, pMessage, nLength);
        FreeBlock(pMessage);
        if (!bSent) break;
    }
    ShutdownSocket(pQueue->nSocket);
    pQueue->bAlive.store(false);
}
