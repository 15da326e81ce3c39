/*
 * Encodes a scoreboard row into its fixed 168-byte little-endian link message and decodes one
 * back. Encode zeroes the buffer, then writes each number at its offset and each text cut to fit
 * its field, so the reserved word, the padding and the text tails stay zero. Decode first lets the
 * shared link-message header check reject the frame, then checks the command and the three text
 * terminators. Only then does it fill a temporary record that replaces the caller's, so a
 * rejection leaves the caller's record unchanged.
 */
#include "CoreCode/LinkMessages/ScoreboardRecord.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/Sockets/LittleEndian.h"

#include <cstring>

namespace {

void WriteText(std::uint8_t* pField, size_t nField, const std::string& strText)
{
    // The byte limit is nField - 1, so the field's last byte keeps the zero from Encode's memset;
    // a 20-byte track name in the 15-byte field keeps at most 14 bytes.
    const std::string strCut = CutUtf8(strText, nField - 1);
    std::memcpy(pField, strCut.data(), strCut.size());
    // The rest of the field, terminator included, stays zero.
}

bool ReadText(const std::uint8_t* pField, size_t nField, std::string& strText)
{
    // No NUL inside the field means the text would run past it, so the record is rejected rather
    // than read further.
    const void* pNul = std::memchr(pField, 0, nField);
    if (!pNul) return false;
    const size_t nLen = static_cast<size_t>(static_cast<const std::uint8_t*>(pNul) - pField);
    strText = ToUtf8Lenient(std::string(reinterpret_cast<const char*>(pField), nLen));
    return true;
}

}  // namespace

void structScoreboardRecord::Encode(std::uint8_t* p) const
{
    TRACE_ENTER();
    // Must come first: WriteText writes no terminator and relies on these zeros.
    std::memset(p, 0, eSize);
    WriteInt32LE(p + 0, eSize);
    WriteInt32LE(p + 4, nOrigin);
    WriteInt32LE(p + 8, eCmd);
    WriteDoubleLE(p + 16, dScore);
    WriteDoubleLE(p + 24, dTotalLaps);
    WriteDoubleLE(p + 32, dLaps);
    WriteInt32LE(p + 40, nStartHeat);
    WriteInt32LE(p + 44, nStartLane);
    WriteText(p + eDriverOffset, eDriverField, strDriver);
    WriteText(p + eTrackOffset, eTrackField, strTrack);
    WriteDoubleLE(p + 104, dLastLap);
    WriteDoubleLE(p + 112, dBestLap);
    WriteInt32LE(p + 120, nLane);
    WriteText(p + eCommentOffset, eCommentField, strComment);
    // bFinal takes exactly one byte; the three bytes after it stay zero.
    p[144] = bFinal;
    WriteInt32LE(p + 148, nHeat);
    WriteDoubleLE(p + 152, dHeatPoints);
    WriteDoubleLE(p + 160, dTotalPoints);
}

std::array<std::uint8_t, structScoreboardRecord::eSize> structScoreboardRecord::Encode() const
{
    std::array<std::uint8_t, eSize> bytes{};
    Encode(bytes.data());
    return bytes;
}

bool structScoreboardRecord::Decode(const std::uint8_t* p, size_t nBytes, structScoreboardRecord& record,
                                    std::string* pstrError)
{
    TRACE_ENTER();
    // Length, command size and bytes present are checked by the header.
    structLinkMessage header;
    if (!DecodeLinkMessage(p, nBytes, header, pstrError)) return false;
    // Only the three scoreboard commands (80, 100, 101) use this layout; any other command is
    // rejected even when its header is valid.
    if (header.eCmd != eCMD_SCOREBOARD_DATA && header.eCmd != eCMD_SCOREBOARD_RESET &&
        header.eCmd != eCMD_SCOREBOARD_RESET_nENTRY) {
        ReportRejectedLinkMessage("not a scoreboard record", p, nBytes, pstrError);
        return false;
    }
    structScoreboardRecord r;
    if (!ReadText(p + eDriverOffset, eDriverField, r.strDriver) ||
        !ReadText(p + eTrackOffset, eTrackField, r.strTrack) ||
        !ReadText(p + eCommentOffset, eCommentField, r.strComment)) {
        ReportRejectedLinkMessage("scoreboard text without its terminator", p, nBytes, pstrError);
        return false;
    }
    // nLength, nOrigin and eCmd are taken from the decoded header rather than read again from the
    // bytes.
    r.nLength = header.nLength;
    r.nOrigin = header.nOrigin;
    r.eCmd = header.eCmd;
    r.dScore = ReadDoubleLE(p + 16);
    r.dTotalLaps = ReadDoubleLE(p + 24);
    r.dLaps = ReadDoubleLE(p + 32);
    r.nStartHeat = ReadInt32LE(p + 40);
    r.nStartLane = ReadInt32LE(p + 44);
    r.dLastLap = ReadDoubleLE(p + 104);
    r.dBestLap = ReadDoubleLE(p + 112);
    r.nLane = ReadInt32LE(p + 120);
    // Copied as the raw byte, so a value other than 0 or 1 is kept unchanged.
    r.bFinal = p[144];
    r.nHeat = ReadInt32LE(p + 148);
    r.dHeatPoints = ReadDoubleLE(p + 152);
    r.dTotalPoints = ReadDoubleLE(p + 160);
    // Assigned only after every check has passed.
    record = std::move(r);
    return true;
}
