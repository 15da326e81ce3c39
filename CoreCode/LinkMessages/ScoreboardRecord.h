// One row of the live scoreboard as it travels through the link message
// queue and between linked copies: a link message of exactly 168 bytes,
// little-endian, every byte not written zero. Texts are UTF-8 here and are
// cut on a character boundary to fit their fields, always NUL-terminated.
//
//   0 nLength (168)   4 nOrigin   8 eCmd (80, 100, 101)   12 reserved (0)
//  16 dScore   24 dTotalLaps   32 dLaps   40 nStartHeat   44 nStartLane
//  48 szDriver[40]   88 szTrack[15]   103 padding   104 dLastLap   112 dBestLap
// 120 nLane   124 szComment[20]   144 bFinal   145 padding[3]   148 nHeat
// 152 dHeatPoints   160 dTotalPoints
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct structScoreboardRecord
{
    enum : std::int32_t {
        eSize = 168,
        eDriverOffset = 48,
        eDriverField = 40,   // at most 39 bytes of text
        eTrackOffset = 88,
        eTrackField = 15,    // at most 14 bytes of text
        eCommentOffset = 124,
        eCommentField = 20,  // at most 19 bytes of text
    };

    std::int32_t nLength = eSize;  // always written as 168
    std::int32_t nOrigin = 0;
    std::int32_t eCmd = 80;        // eCMD_SCOREBOARD_DATA
    double dScore = 0.0;
    double dTotalLaps = 0.0;
    double dLaps = 0.0;
    std::int32_t nStartHeat = 0;
    std::int32_t nStartLane = 0;
    std::string strDriver;         // szDriver
    std::string strTrack;          // szTrack
    double dLastLap = 0.0;
    double dBestLap = 0.0;
    std::int32_t nLane = 0;
    std::string strComment;        // szComment
    std::uint8_t bFinal = 0;
    std::int32_t nHeat = 0;
    double dHeatPoints = 0.0;
    double dTotalPoints = 0.0;

    // The 168 bytes; texts longer than their field are cut.
    std::array<std::uint8_t, eSize> Encode() const;
    void Encode(std::uint8_t* pBytes) const;

    // Checks that exactly 168 bytes are present, that nLength is 168, that
    // eCmd is 80, 100 or 101 and that each text ends inside its field; a
    // rejection writes a line to the link log and leaves the record as it was.
    static bool Decode(const std::uint8_t* pBytes, size_t nBytes, structScoreboardRecord& record,
                       std::string* pstrError = nullptr);
};
