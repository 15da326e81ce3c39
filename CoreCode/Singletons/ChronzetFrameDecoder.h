// Decoding of the lap-timer device's reports, one byte at a time. Every
// report begins with '>' and a kind byte; bytes outside a report are skipped.
//   ' '            boot line up to a line feed (at most 64 characters)
//   'W'            16 bytes, ignored
//   '?'            one status byte
//   anything else  a 4-byte tick count, most significant first, unsigned
#pragma once

#include <cstdint>
#include <string>

class CChronzetFrameDecoder
{
public:
    enum EEvent {
        eNone,           // nothing complete yet
        eBootLine,       // GetBootText() holds the line without the line feed
        eBootAbandoned,  // 64 characters without a line feed; GetBootText() keeps them
        eStatus,         // GetStatus()
        eCount,          // GetKind(), GetTicks()
    };
    enum { eMaxBootText = 64 };

    EEvent Feed(unsigned char nByte);
    // Forgets a report in progress (after a lost byte): the next report
    // starts at the next '>'.
    void Reset() { m_eState = eSeekStart; }

    unsigned char GetKind() const { return m_nKind; }
    uint32_t GetTicks() const { return m_nTicks; }
    unsigned char GetStatus() const { return m_nStatus; }
    const std::string& GetBootText() const { return m_strBoot; }
    bool InReport() const { return m_eState != eSeekStart; }

    // Kinds of count report the link acts on: '1'..'8', 'a'..'h', 'A', 'D', 'N', 'F'.
    static bool IsKnownCountKind(unsigned char nKind);

private:
    enum EState { eSeekStart, eKind, eBoot, eSkip, eStatusByte, eCountBytes };
    EState m_eState = eSeekStart;
    unsigned char m_nKind = 0;
    unsigned char m_nStatus = 0;
    int m_nLeft = 0;
    uint32_t m_nTicks = 0;
    std::string m_strBoot;
};
