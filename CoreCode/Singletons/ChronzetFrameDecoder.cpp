/*
 * Feed moves a state machine one byte per call and returns an event only when a report completes.
 * The caller reads that report through the getters at once, because the next report's bytes
 * overwrite them. Inside a report every byte belongs to it, '>' included. Only completion, an
 * abandoned boot line or Reset returns the decoder to seeking a start.
 */
#include "CoreCode/Singletons/ChronzetFrameDecoder.h"

CChronzetFrameDecoder::EEvent CChronzetFrameDecoder::Feed(unsigned char nByte)
{
    switch (m_eState) {
    case eSeekStart:
        if (nByte == '>') m_eState = eKind;
        return eNone;
    case eKind:
        m_nKind = nByte;
        if (nByte == ' ') {
            m_strBoot.clear();
            m_eState = eBoot;
        } else if (nByte == 'W') {
            // The 16 bytes of a 'W' report are counted down in eSkip and dropped.
            m_nLeft = 16;
            m_eState = eSkip;
        } else if (nByte == '?') {
            m_eState = eStatusByte;
        } else {
            m_nTicks = 0;
            m_nLeft = 4;
            m_eState = eCountBytes;
        }
        return eNone;
    case eBoot:
        if (nByte == '\n') {
            m_eState = eSeekStart;
            return eBootLine;
        }
        m_strBoot.push_back(static_cast<char>(nByte));
        if (m_strBoot.size() >= eMaxBootText) {
            m_eState = eSeekStart;
            return eBootAbandoned;
        }
        return eNone;
    case eSkip:
        if (--m_nLeft == 0) m_eState = eSeekStart;
        return eNone;
    case eStatusByte:
        m_nStatus = nByte;
        m_eState = eSeekStart;
        return eStatus;
    case eCountBytes:
        // Bytes arrive most significant first, so 0x00, 0x00, 0x01, 0x02 gives 0x102 = 258 ticks.
        // m_nTicks was zeroed when the kind byte came.
        m_nTicks = (m_nTicks << 8) | nByte;
        if (--m_nLeft == 0) {
            m_eState = eSeekStart;
            return eCount;
        }
        return eNone;
    }
    return eNone;
}

bool CChronzetFrameDecoder::IsKnownCountKind(unsigned char nKind)
{
    return (nKind >= '1' && nKind <= '8') || (nKind >= 'a' && nKind <= 'h') || nKind == 'A' || nKind == 'D' ||
           nKind == 'N' || nKind == 'F';
}
