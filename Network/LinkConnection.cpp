#include "Network/LinkConnection.h"

#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/LittleEndian.h"
#include "Platform/TcpSocket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
std::atomic<std::int32_t> g_nNextOrigin{1};

std::int32_t NowStamp()
{
    return static_cast<std::int32_t>(CWatch::GetInstance()->GetTime());
}

// What a connection that is not signed on lets through.
bool PassesBeforeSignOn(ELinkSide eSide, std::int32_t eCmd)
{
    if (eSide == ELinkSide::eServerSide) return eCmd == eCMD_SIGNON;
    return eCmd == eCMD_SIGNON_OK || eCmd == eCMD_SIGNON_FAIL_WRONG_PASSWORD ||
           eCmd == eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION;
}

}  // namespace

std::int32_t NextLinkOriginId()
{
    // 0 marks this copy's own messages and negative ids are never handed out.
    std::int32_t nId = g_nNextOrigin.fetch_add(1);
    while (nId <= 0) {
        g_nNextOrigin.store(2);
        nId = 1;
    }
    return nId;
}

bool CheckLinkMessage(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    structLinkMessage header;
    if (!DecodeLinkMessage(pMessage, nLength, header)) return false;
    switch (header.eCmd) {
    case eCMD_CHAT: {
        structChatMessage chat;
        return DecodeChatMessage(pMessage, nLength, chat);
    }
    case eCMD_CSTRING: {
        structRemoteCommand command;
        return DecodeRemoteCommand(pMessage, nLength, command);
    }
    case eCMD_SCOREBOARD_DATA:
    case eCMD_SCOREBOARD_RESET:
    case eCMD_SCOREBOARD_RESET_nENTRY: {
        structScoreboardRecord record;
        return structScoreboardRecord::Decode(pMessage, nLength, record);
    }
    case eCMD_SIGNON:
    case eCMD_SIGNON_OK:
    case eCMD_SIGNON_FAIL_WRONG_PASSWORD:
    case eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION: {
        structSignOn signOn;
        return DecodeSignOn(pMessage, nLength, signOn);
    }
    default:
        return true;
    }
}

std::uint32_t ReadLinkFrame(ILinkByteSource& source, std::uint8_t* pBuffer, std::int32_t nOrigin)
{
    // 1. The length, however many pieces its 4 bytes come in.
    if (!source.ReadExact(pBuffer, 4)) return 0;
    // 2. A length no message of the link has ends the connection, with a
    // line that says why (the rest of the stream cannot be framed).
    const std::int32_t nLength = ReadInt32LE(pBuffer);
    if (nLength < structLinkMessage::eHeaderSize || nLength > structLinkMessage::eMaxLength) {
        // Once per connection, but a peer may connect without end: summed up.
        LinkLog().AddRepeated(nOrigin, "Link message rejected: length",
                              "Link message rejected: length " + std::to_string(nLength) +
                                  " outside 12..65536 on connection (" + std::to_string(nOrigin) +
                                  ") - the connection ends",
                              1);
        return 0;
    }
    // 3. The rest of the message, until every byte has arrived.
    if (!source.ReadExact(pBuffer + 4, static_cast<size_t>(nLength) - 4)) return 0;
    return static_cast<std::uint32_t>(nLength);
}

ELinkInward PassLinkMessageInward(std::uint8_t* pMessage, std::uint32_t nLength, ELinkSide eSide,
                                  std::atomic<bool>& bSignedOn, std::int32_t nOrigin, CQueue& target,
                                  const structQueueShare& share)
{
    TRACE_ENTER();
    if (nLength < static_cast<std::uint32_t>(structLinkMessage::eHeaderSize)) return ELinkInward::eRejected;
    // 1. The sign-on gate: a peer acts only after its sign-on was checked.
    const std::int32_t eCmd = ReadInt32LE(pMessage + 8);
    if (!bSignedOn.load() && !PassesBeforeSignOn(eSide, eCmd)) return ELinkInward::eHeldBack;
    // 2. The arrival connection as origin (a rejection's line names it),
    // then the checks of the command.
    structLinkMessage::SetOrigin(pMessage, nLength, nOrigin);
    if (!CheckLinkMessage(pMessage, nLength)) return ELinkInward::eRejected;
    // 3. A copy into the target within the connection's share.
    if (!target.PushShared(nOrigin, pMessage, nLength, share)) return ELinkInward::eOverShare;
    // The client's gate opens as the OK goes in, before anything behind it is read.
    if (eSide == ELinkSide::eClientSide && eCmd == eCMD_SIGNON_OK) bSignedOn.store(true);
    return ELinkInward::eDelivered;
}

namespace {
// "4096 messages or 2 MB" of a share.
std::string ShareText(const structQueueShare& share)
{
    return std::to_string(share.nMessages) + " messages or " + std::to_string(share.nBytes / (1024 * 1024)) + " MB";
}
}  // namespace

// ---------------------------------------------------------------- receive side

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
                         const structQueueShare& share)
    : nSocket(nSocket_), pTarget(pTarget_ ? pTarget_ : this), m_eSide(eSide), m_nOrigin(nOrigin), m_share(share)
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
            LinkLog().Add("Connection (" + std::to_string(q.m_nOrigin) + ") sent more than its share of the link "
                              "queue (" + ShareText(q.m_share) + " waiting) - the connection ends",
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

// ---------------------------------------------------------------- send side

CQueuedSend::CQueuedSend(int nSocket_, ELinkSide eSide, std::int32_t nOrigin, const structQueueShare& share)
    : nSocket(nSocket_), bSignedOn(eSide == ELinkSide::eClientSide), m_nOrigin(nOrigin), m_share(share)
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
        LinkLog().Add("Link message not sent: its length does not match its " + std::to_string(nLength) + " bytes",
                      0);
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
            LinkLog().Add("Connection (" + std::to_string(m_nOrigin) + ") does not read what is sent to it (" +
                              ShareText(m_share) + " waiting) - the connection ends",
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

// ---------------------------------------------------------------- connection

CLinkConnection::CLinkConnection(int nSocket_, CQueue* pTarget, ELinkSide eSide_, const structQueueShare& share,
                                 std::string strPeerAddress_)
    : nSocket(nSocket_), nOrigin(NextLinkOriginId()), eSide(eSide_), strPeerAddress(std::move(strPeerAddress_))
{
    TRACE_ENTER();
    // Before the receive thread can write a line.
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, strPeerAddress);
    nPingSentAt = NowStamp();
    nLastReceivedAt = nPingSentAt;
    pRecvQueue = std::make_unique<CQueuedRecv>(nSocket, pTarget, eSide, nOrigin, share);
    // A client's connection sends from the moment it is made.
    pSendQueue = std::make_unique<CQueuedSend>(nSocket, eSide, nOrigin);
}

CLinkConnection::~CLinkConnection()
{
    TRACE_ENTER();
    pRecvQueue.reset();
    pSendQueue.reset();
    CloseSocket(nSocket);
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, std::string());
}

bool CLinkConnection::IsSilentStranger() const
{
    if (bSignedOn || nRemoveAt != 0 || !IsAlive() || pRecvQueue->HasReadSignOn()) return false;
    // The peer's first bytes may have arrived without the receive thread
    // having read them yet.
    char c = 0;
    return ::recv(nSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

void CLinkConnection::SetSignedOn()
{
    if (eSide == ELinkSide::eServerSide && !strPeerAddress.empty()) LinkLog().SetOriginAddress(nOrigin, std::string());
    bSignedOn = true;
    pSendQueue->bSignedOn.store(true);
    pRecvQueue->AcceptSignOn();
}

void CLinkConnection::Refuse(const std::uint8_t* pAnswer, std::uint32_t nLength)
{
    pSendQueue->PushLast(pAnswer, nLength);
    pRecvQueue->RefuseSignOn();
}
