// An accept that fails for want of descriptors (EMFILE, ENFILE) or of the
// kernel's memory (ENOBUFS, ENOMEM) fails again at once while the
// connection waits in the listening queue, which stays readable: an
// accepting thread that tries again at once spins. It waits kPause before it
// tries again (sooner when it frees a descriptor of its own), and the trace
// is told once a shortage: as it starts, and as it ends (the listening queue
// taken to its end) with the number of failed tries; a crowd that keeps the
// queue full in between is one shortage, not a line a try. Kept by one accepting thread; C++17, for the phone server's
// WebSocket side too.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

class CAcceptShortage
{
public:
    static constexpr std::chrono::milliseconds kPause{100};

    // Who accepts, as the trace lines name it ("Phone server (page)").
    explicit CAcceptShortage(std::string strWho) : m_strWho(std::move(strWho)) {}

    static bool IsShortage(int nError)
    {
        return nError == EMFILE || nError == ENFILE || nError == ENOBUFS || nError == ENOMEM;
    }
    bool InShortage() const { return m_bShort; }
    unsigned long FailedTries() const { return m_nFailed; }

    // A failed accept of that error: the line to trace at the first of a
    // shortage, else an empty text.
    std::string Failed(int nError)
    {
        ++m_nFailed;
        if (m_bShort) return std::string();
        m_bShort = true;
        return m_strWho + ": cannot accept a connection (" + std::strerror(nError) + "); trying again every " +
               std::to_string(kPause.count()) + " ms until descriptors are free.";
    }
    // The listening queue taken to its end (the accept would block): the
    // line to trace when that ends a shortage, else an empty text.
    std::string Drained()
    {
        if (!m_bShort) return std::string();
        m_bShort = false;
        std::string strLine = m_strWho + ": accepting connections again (" + std::to_string(m_nFailed) +
                              " tries failed for want of descriptors).";
        m_nFailed = 0;
        return strLine;
    }

private:
    const std::string m_strWho;
    bool m_bShort = false;
    unsigned long m_nFailed = 0;
};
