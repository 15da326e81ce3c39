// A checkpoint slot's files as the files that judge them see them: the
// slot's kinds of file in the order a restore reads them (with what stays
// when one is refused), the slot's record of them (each file's size and
// CRC-32, then the record's own line) read and judged against the files, and
// whether a file is the one the save wrote. Free functions that keep no
// state; CCheckPoint's files (its record and note, the judging of each kind,
// the setting aside of what is refused) share them.
#pragma once

#include "CoreCode/Records/CheckPoint.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds of a slot's file in the order a restore reads them, with what
// stays when one is refused.
struct structSlotKind
{
    const char* pszName;
    const char* pszStays;
};
inline constexpr structSlotKind kSlotKinds[CCheckPoint::eSlotFiles] = {
    {CCheckPoint::kHeader, "The race position stays as it was."},
    {CCheckPoint::kSetup, "The race setup stays as it was."},
    {CCheckPoint::kEntry, "The entry list stays as it was."},
    {CCheckPoint::kStats, "The statistics stay as they were."},
    {CCheckPoint::kScoreBoard, "The scoreboard stays as it was."},
};

// The file's lines without their line ends (the text ends with one).
std::vector<std::string_view> SlotFileLines(std::string_view text);

// CRC-32 (the checksum of zip and PNG) of the bytes.
uint32_t SlotCrc32(std::string_view bytes);

// One line of a slot's record: "NAME=size checksum", the checksum in eight
// hex digits.
std::string SlotRecordLine(const char* pszName, std::string_view bytes);

// "NAME=size checksum" read from the line that opens with the key; false
// when no line does or its numbers are damaged.
bool ReadSlotRecordLine(const std::vector<std::string_view>& lines, const std::string& strKey, size_t& nSize,
                        uint32_t& nCrc);

// What a slot's record says of its files, and whether it can be trusted.
struct structSlotRecord
{
    enum EState {
        eNone,     // none: a slot an older version saved, judged by its files alone
        eWhole,    // each file must be the one it names
        eDamaged,  // the record is the damaged party (strWhy): set aside, the files judged by their kind
        eMissing,  // the slot was saved with one (the note says so) and it is gone: nothing can be checked
    };
    EState eState = eNone;
    std::string strWhy;
    size_t nSize[CCheckPoint::eSlotFiles] = {};
    uint32_t nCrc[CCheckPoint::eSlotFiles] = {};
};

// The slot's record read and judged against the slot's files. The record is
// the damaged party when it cannot be read as one, when its own line (the
// size and checksum of the lines before it, which a save writes last) does
// not match them, when it names a size no file of that kind can have, when
// a file holds the bytes whose checksum it names but another size, or when
// several files that are whole of their kind are not the ones it names.
structSlotRecord JudgeSlotRecord(const CCheckPoint& checkPoint, int nSlot);

// Why a file of a slot is not the one the save wrote, as its record says;
// empty when it is, or when the slot's files are judged by their kind.
std::string NotAsRecorded(const structSlotRecord& record, int nKind, const std::string& strPath);
