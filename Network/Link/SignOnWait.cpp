/*
 * Lets the accept thread read a connection that has not signed on without blocking, one message at
 * a time. Read frames each message by its 4-byte length and 12-byte header, keeps a sign-on's
 * bytes against the counter shared by all waiting connections and skips every other message. A
 * sign-on that passes its checks moves the state to eSignOnRead, where TakeSignOn hands it over
 * and uncounts it. SetAnswer then WriteAnswer push a refusal out in pieces until eAnswered. A
 * closed, failed, unframeable or oversized stream ends in eEnded.
 */
#include "Network/Link/SignOnWait.h"

#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Network/Link/LinkFraming.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {
// What one call reads at most before the thread turns to the others.
constexpr size_t kReadPerTurn = 65536;
}  // namespace

CSignOnWait::CSignOnWait(int nSocket, std::int32_t nOrigin, std::atomic<size_t>& nKeptBytes, size_t nMostKept)
    : m_nSocket(nSocket), m_nOrigin(nOrigin), m_nKeptBytes(nKeptBytes), m_nMostKept(nMostKept)
{
}

CSignOnWait::~CSignOnWait() { Release(); }

void CSignOnWait::NextMessage()
{
    Release();
    m_nHave = 0;
    m_nLength = 0;
    m_bSignOn = false;
}

bool CSignOnWait::Keep(const std::uint8_t* pBytes, size_t nBytes)
{
    // The bytes are counted first and taken back on overflow, so connections adding at once cannot
    // together pass the bound. Example: 60000 kept of 65536, 6000 more makes 66000, so they are
    // taken back and the connection ends.
    const size_t nBefore = m_nKeptBytes.fetch_add(nBytes);
    if (nBefore + nBytes > m_nMostKept) {
        m_nKeptBytes.fetch_sub(nBytes);
        LinkLog().AddRepeated(m_nOrigin, "sign-on does not fit",
                              "Connection (" + std::to_string(m_nOrigin) +
                                  ") sends a sign-on longer than the server can keep now - the connection ends",
                              1);
        return false;
    }
    m_message.insert(m_message.end(), pBytes, pBytes + nBytes);
    return true;
}

void CSignOnWait::Release()
{
    if (m_message.empty()) return;
    m_nKeptBytes.fetch_sub(m_message.size());
    // Swapping with an empty vector gives the storage back, not only the size.
    std::vector<std::uint8_t>().swap(m_message);
}

CSignOnWait::EState CSignOnWait::Read()
{
    std::uint8_t scratch[4096];
    size_t nLeft = kReadPerTurn;
    // At most kReadPerTurn bytes per call; what a busy peer sends beyond that waits for the next
    // call.
    while (m_eState.load() == EState::eReading && nLeft > 0) {
        // The length, then the rest of the header (its command), then the
        // body: never past the message's end.
        std::uint8_t* pInto = scratch;
        size_t nWant = 0;
        if (m_nHave < 12) {
            pInto = m_header + m_nHave;
            // Reads stop at byte 4 for the length and at byte 12 for the command, so none runs
            // into the next message. Example: with 2 bytes in, 2 are asked for; with 7 in, 5.
            nWant = (m_nHave < 4 ? 4 : 12) - m_nHave;
        } else {
            // The body passes through scratch in pieces of at most 4096 bytes; only a sign-on's
            // are kept.
            nWant = std::min(m_nLength - m_nHave, sizeof scratch);
        }
        const long n = ::recv(m_nSocket, pInto, std::min(nWant, nLeft), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // Nothing more has arrived yet: the state stays eReading for the next call.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Zero is the peer's orderly close; any other error ends the wait too.
        if (n <= 0) {
            m_eState.store(EState::eEnded);
            break;
        }
        m_bReadAnything.store(true);
        nLeft -= static_cast<size_t>(n);
        const size_t nBefore = m_nHave;
        m_nHave += static_cast<size_t>(n);
        if (nBefore < 4 && m_nHave == 4) {
            const std::int32_t nLength = ReadInt32LE(m_header);
            // A length that is refused leaves the stream unframeable, so the connection ends.
            if (!IsLinkFrameLength(nLength, m_nOrigin)) {
                m_eState.store(EState::eEnded);
                break;
            }
            m_nLength = static_cast<size_t>(nLength);
        }
        bool bKept = true;
        if (nBefore < 12 && m_nHave == 12) {
            // Before sign-on only a sign-on passes: the rest is skipped unread.
            m_bSignOn = ReadInt32LE(m_header + 8) == eCMD_SIGNON;
            // The header is kept only once the command shows a sign-on; a skipped message keeps
            // nothing.
            if (m_bSignOn) bKept = Keep(m_header, sizeof m_header);
        } else if (nBefore >= 12 && m_bSignOn) {
            bKept = Keep(scratch, static_cast<size_t>(n));
        }
        if (!bKept) {
            m_eState.store(EState::eEnded);
            break;
        }
        if (m_nHave < 12 || m_nHave < m_nLength) continue;
        if (m_bSignOn) {
            // The arrival connection as origin (a rejection's line names it),
            // then the checks of a sign-on's texts.
            structLinkMessage::SetOrigin(m_message.data(), static_cast<std::uint32_t>(m_nLength), m_nOrigin);
            if (CheckLinkMessage(m_message.data(), static_cast<std::uint32_t>(m_nLength))) {
                // Kept, still counted, until the server takes it.
                m_nHave = 0;
                m_nLength = 0;
                m_bSignOn = false;
                m_eState.store(EState::eSignOnRead);
                break;
            }
            // One that failed its checks is no sign-on: the wait goes on.
        }
        // A skipped message, or a sign-on that failed its checks, frees what it kept; framing
        // begins again at the next message.
        NextMessage();
    }
    return m_eState.load();
}

std::vector<std::uint8_t> CSignOnWait::TakeSignOn()
{
    std::vector<std::uint8_t> signOn;
    // Outside eSignOnRead an empty vector comes back and nothing is uncounted.
    if (m_eState.load() != EState::eSignOnRead) return signOn;
    // After the swap m_message is empty, so the destructor's Release subtracts nothing more.
    m_nKeptBytes.fetch_sub(m_message.size());
    signOn.swap(m_message);
    return signOn;
}

void CSignOnWait::SetAnswer(const std::uint8_t* pAnswer, std::uint32_t nLength)
{
    m_answer.assign(pAnswer, pAnswer + nLength);
    m_nAnswered = 0;
    m_eState.store(EState::eAnswering);
}

CSignOnWait::EState CSignOnWait::WriteAnswer()
{
    // In any other state nothing is written and the state is just reported.
    if (m_eState.load() != EState::eAnswering) return m_eState.load();
    while (m_nAnswered < m_answer.size()) {
        const long n = ::send(m_nSocket, m_answer.data() + m_nAnswered, m_answer.size() - m_nAnswered,
                              MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // The socket's buffer is full: m_nAnswered keeps the place for the next call.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return m_eState.load();
        if (n <= 0) {
            // A failed send shuts the socket down here, though closing it stays the owner's.
            ShutdownSocket(m_nSocket);
            m_eState.store(EState::eEnded);
            return m_eState.load();
        }
        m_nAnswered += static_cast<size_t>(n);
    }
    m_eState.store(EState::eAnswered);
    return m_eState.load();
}
