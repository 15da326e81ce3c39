// A server-side link connection that has not signed on, as it waits for its
// sign-on: no thread of its own. The server's accept thread reads what the
// peer sends as it arrives, never past the end of a message (so the receive
// thread started once the connection has signed on begins at a message's
// start), drops every message but a sign-on without a word, as a connection
// not signed on does, and hands the one sign-on to the server, which judges
// and answers it there and then; it reads nothing more until the server has
// answered. A refusal is written from here too; the connection then reads
// and writes nothing more, and stays open until the server lets it go once
// the refusal has had its time (a peer that connects again as soon as it is
// closed gets no faster turn than that).
//
// Only the bytes of a sign-on are kept, as they come; what every waiting
// connection keeps together is bounded by the server (a counter shared by
// them): a sign-on that does not fit ends its connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CSignOnWait
{
public:
    enum class EState {
        eReading,     // waiting for a sign-on, or the rest of one
        eSignOnRead,  // a whole sign-on read, its answer not yet given
        eAnswering,   // a refusal waits to be written
        eAnswered,    // the refusal is out: open, idle, until the server lets it go
        eEnded,       // the peer closed or the stream failed
    };

    // nSocket stays the connection's (it is not closed here). What the
    // waiting connections keep is counted in nKeptBytes, at most nMostKept.
    CSignOnWait(int nSocket, std::int32_t nOrigin, std::atomic<size_t>& nKeptBytes, size_t nMostKept);
    ~CSignOnWait();
    CSignOnWait(const CSignOnWait&) = delete;
    CSignOnWait& operator=(const CSignOnWait&) = delete;

    // Accept thread: reads what has arrived without waiting (a share of it at
    // a time, so one peer cannot hold the thread) until a whole sign-on that
    // passes its checks is in (its origin written): eSignOnRead.
    EState Read();
    // The sign-on read (eSignOnRead), handed over once; what it kept is freed.
    std::vector<std::uint8_t> TakeSignOn();
    // The server's refusal of the sign-on, to be written (WriteAnswer).
    void SetAnswer(const std::uint8_t* pAnswer, std::uint32_t nLength);
    // Accept thread: writes what the socket takes of the refusal (eAnswered
    // once it is all out).
    EState WriteAnswer();

    EState GetState() const { return m_eState.load(); }
    // A byte has been read: the peer has begun something.
    bool HasReadAnything() const { return m_bReadAnything.load(); }

private:
    // The message in progress is over: the next one begins.
    void NextMessage();
    // Keeps nBytes more of a sign-on, within what all may keep.
    bool Keep(const std::uint8_t* pBytes, size_t nBytes);
    void Release();

    const int m_nSocket;
    const std::int32_t m_nOrigin;
    std::atomic<size_t>& m_nKeptBytes;
    const size_t m_nMostKept;
    std::atomic<EState> m_eState{EState::eReading};
    std::atomic<bool> m_bReadAnything{false};
    std::uint8_t m_header[12] = {};
    size_t m_nHave = 0;                   // bytes of the message in progress read so far
    size_t m_nLength = 0;                 // its length, once its first 4 bytes are in
    bool m_bSignOn = false;               // it is a sign-on (kept), else skipped
    std::vector<std::uint8_t> m_message;  // the sign-on so far
    std::vector<std::uint8_t> m_answer;
    size_t m_nAnswered = 0;
};
