// A slot's files by kind (their names, what stays when one is refused) and
// judged: whether each is a whole file of its kind (DamageOf), the slot's
// record of them (CheckPointRecord_NN.txt: each file's size and CRC-32, then
// its own line) written, read and judged, our note of the slots saved with a
// record (CheckPointRecordNote.txt), whether the files are the ones the
// record names, and what is refused: kept as NAME.bad and named to the user,
// so that a slot that cannot be offered is told once, and why a slot is not
// offered.
#include "CoreCode/Records/CheckPoint.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {
// The file's lines without their line ends (the text ends with one).
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nEnd == std::string_view::npos) break;
        text.remove_prefix(nEnd + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view str)
{
    const size_t nFirst = str.find_first_not_of(" \t\r");
    if (nFirst == std::string_view::npos) return std::string_view();
    return str.substr(nFirst, str.find_last_not_of(" \t\r") - nFirst + 1);
}

// An optional '-' and at least one digit, nothing else.
bool IsWholeNumber(std::string_view str)
{
    if (!str.empty() && str.front() == '-') str.remove_prefix(1);
    return !str.empty() && std::all_of(str.begin(), str.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as "%f" writes it (also "inf" and "nan").
bool IsDecimal(std::string_view str)
{
    if (!str.empty() && str.front() == '-') str.remove_prefix(1);
    double d = 0;
    const auto result = std::from_chars(str.data(), str.data() + str.size(), d);
    return !str.empty() && result.ec == std::errc() && result.ptr == str.data() + str.size();
}

// The keys (lower case) of the first section of that name in an INI text,
// read as the INI layer reads them; nullopt when there is no such section.
std::optional<std::map<std::string, std::string>> IniSection(const std::vector<std::string_view>& lines,
                                                             const std::string& strSection)
{
    std::optional<std::map<std::string, std::string>> keys;
    bool bInside = false;
    for (std::string_view line : lines) {
        line = Trimmed(line);
        if (!line.empty() && line.front() == '[') {
            if (keys) break;
            const size_t nClose = line.find(']');
            bInside = nClose != std::string_view::npos &&
                      AsciiLower(Trimmed(line.substr(1, nClose - 1))) == AsciiLower(strSection);
            if (bInside) keys.emplace();
            continue;
        }
        if (!bInside || line.empty() || line.front() == ';') continue;
        const size_t nEqual = line.find('=');
        if (nEqual == std::string_view::npos) continue;
        keys->emplace(AsciiLower(Trimmed(line.substr(0, nEqual))), std::string(Trimmed(line.substr(nEqual + 1))));
    }
    return keys;
}

// The header's position: six "Key=number" lines, each key at the start of
// its line (so "LastRound=" is never taken for "Round="); the reason names
// the lines that are missing or hold no number.
std::string WhyNoPosition(const std::vector<std::string_view>& lines)
{
    std::vector<std::string> missing, notNumbers;
    for (const char* pszKey : {"Round=", "Heat=", "Stint=", "LastRound=", "LastHeat=", "LastStint="}) {
        const std::string_view key(pszKey);
        bool bLine = false, bNumber = false;
        for (std::string_view line : lines) {
            if (line.substr(0, key.size()) != key) continue;
            bLine = true;
            bNumber = bNumber || IsWholeNumber(Trimmed(line.substr(key.size())));
        }
        if (!bLine) missing.push_back(pszKey);
        else if (!bNumber) notNumbers.push_back(pszKey);
    }
    if (missing.empty() && notNumbers.empty()) return std::string();
    // "the A= line", "the A= and B= lines", "the A=, B= and C= lines"
    const auto named = [](const std::vector<std::string>& keys) {
        std::string strText = "the " + keys.front();
        for (size_t i = 1; i < keys.size(); ++i) strText += (i + 1 == keys.size() ? " and " : ", ") + keys[i];
        return strText + (keys.size() == 1 ? " line" : " lines");
    };
    std::string strWhy = missing.size() == 6 ? "It holds no race position: " : "It holds no whole race position: ";
    if (!missing.empty()) strWhy += named(missing) + (missing.size() == 1 ? " is missing" : " are missing");
    if (!missing.empty() && !notNumbers.empty()) strWhy += ", ";
    if (!notNumbers.empty()) strWhy += named(notNumbers) + (notNumbers.size() == 1 ? " holds" : " hold") + " no number";
    return strWhy;
}

// Every race option the setup file of a save holds.
std::string WhyNoRaceSetup(const std::vector<std::string_view>& lines)
{
    if (!g_pSettings) return std::string();
    std::map<std::string, std::optional<std::map<std::string, std::string>>> sections;
    for (CPersistBase* pItem : g_pSettings->GetRaceSetupItems()) {
        auto it = sections.find(pItem->GetSection());
        if (it == sections.end())
            it = sections.emplace(pItem->GetSection(), IniSection(lines, pItem->GetSection())).first;
        if (!it->second || !it->second->count(AsciiLower(pItem->GetKey())))
            return "It is no whole race setup: " + pItem->GetKey() + "= of [" + pItem->GetSection() + "] is missing";
    }
    return std::string();
}

// An entry list as the entry list reads it (CEntryList::Load): its section
// and its count; the entries up to the count may have no keys (they read as
// empty). A copy that holds no entry does not replace a list with drivers.
// Judged by its kind alone (bAgainstRace: no record vouches for it), it must
// hold what the race in progress holds: as many entries, and every line of
// them that holds a text in the race's list (a driver, a result), so that a
// copy cut at a line end is not taken for whole.
std::string WhyNoEntryList(const std::vector<std::string_view>& lines, const std::string& strPath, bool bAgainstRace)
{
    if (!IniSection(lines, "EntryList")) return "It is no entry list: it has no [EntryList] section";
    const auto pairs = GetPrivateProfileSection("EntryList", strPath);
    const std::optional<int> count = CEntryList::CountInSection(pairs);
    if (!count) return "It is no whole entry list: it holds no count of entries (NoOfEntries=)";
    CEntryList* pList = CEntryList::GetInstance();
    CEntryList::CScopedLock lock(*pList);
    const int nNow = pList->GetCount();
    if (*count == 0 && nNow > 0)
        return CUtil::FormatC("It is no whole entry list: it holds no entry (NoOfEntries=0), but the race in "
                              "progress has %d",
                              nNow);
    if (!bAgainstRace || nNow == 0) return std::string();
    if (*count != nNow)
        return CUtil::FormatC("It is no whole entry list: it names %d entries, but the race in progress has %d", *count,
                              nNow);
    std::set<std::string> keys;
    for (const auto& pair : pairs) keys.insert(AsciiLower(pair.first));
    for (int i = 0; i < nNow; ++i)
        for (int nField = 0; nField < CEntryList::eFieldCount; ++nField) {
            if (pList->GetField(i, nField).empty()) continue;
            const std::string strKey = CEntryList::KeyName(nField, i);
            if (!keys.count(AsciiLower(strKey)))
                return CUtil::FormatC("It is no whole entry list: its entry %d lacks the %s= line, which the race in "
                                      "progress holds",
                                      i + 1, strKey.c_str());
        }
    return std::string();
}

// Statistics lines: name, class, lane, heat, start lane, four numbers,
// comment, record flag (the name may hold tabs); each record one line per
// lane of the track, lanes 0, 1, ... in order, each a lane the statistics
// hold.
std::string WhyNoStatistics(const std::vector<std::string_view>& lines)
{
    std::vector<int> lanes;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        std::vector<std::string_view> cells;
        for (std::string_view line = lines[n];;) {
            const size_t nTab = line.find('\t');
            cells.push_back(line.substr(0, nTab));
            if (nTab == std::string_view::npos) break;
            line.remove_prefix(nTab + 1);
        }
        const size_t c = cells.size();
        bool bOk = c >= 11 && IsWholeNumber(cells[c - 1]);
        for (size_t i = c - 6; bOk && i < c - 2; ++i) bOk = IsDecimal(cells[i]);
        for (size_t i = c - 9; bOk && i < c - 6; ++i) bOk = IsWholeNumber(cells[i]);
        int nLane = -1;
        if (bOk) {
            const std::string_view lane = cells[c - 9];
            bOk = std::from_chars(lane.data(), lane.data() + lane.size(), nLane).ec == std::errc() && nLane >= 0 &&
                  nLane < CStatistics::eLanes;
        }
        if (!bOk)
            return CUtil::FormatC("It is no statistics text: line %d is no statistics line", static_cast<int>(n + 1));
        lanes.push_back(nLane);
    }
    const int nLanes = lanes.empty() ? 0 : *std::max_element(lanes.begin(), lanes.end()) + 1;
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i] != static_cast<int>(i % static_cast<size_t>(nLanes)) ||
            (i + 1 == lanes.size() && lanes[i] != nLanes - 1))
            return "It is no whole statistics text: a record lacks the lines of some lanes";
    return std::string();
}

// Scoreboard rows: fifteen cells, each followed by a tab.
std::string WhyNoScoreBoard(const std::vector<std::string_view>& lines)
{
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        if (lines[n].back() != '\t' || std::count(lines[n].begin(), lines[n].end(), '\t') < 15)
            return CUtil::FormatC("It is no scoreboard text: line %d is no scoreboard row", static_cast<int>(n + 1));
    }
    return std::string();
}

// A slot's files in the order a restore reads them, with what stays when
// one is refused.
struct structSlotKind
{
    const char* pszName;
    const char* pszStays;
};
const structSlotKind kSlotKinds[CCheckPoint::eSlotFiles] = {
    {CCheckPoint::kHeader, "The race position stays as it was."},
    {CCheckPoint::kSetup, "The race setup stays as it was."},
    {CCheckPoint::kEntry, "The entry list stays as it was."},
    {CCheckPoint::kStats, "The statistics stay as they were."},
    {CCheckPoint::kScoreBoard, "The scoreboard stays as it was."},
};
// CRC-32 (the checksum of zip and PNG) of the bytes.
uint32_t Crc32(std::string_view bytes)
{
    static const std::array<uint32_t, 256> s_table = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = s_table[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// One line of a slot's record: "NAME=size checksum", the checksum in eight
// hex digits.
std::string RecordLine(const char* pszName, std::string_view bytes)
{
    return CUtil::FormatC("%s=%zu %08X\r\n", pszName, bytes.size(), static_cast<unsigned>(Crc32(bytes)));
}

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

// "NAME=size checksum" read from the line that opens with the key; false
// when no line does or its numbers are damaged.
bool ReadRecordLine(const std::vector<std::string_view>& lines, const std::string& strKey, size_t& nSize,
                    uint32_t& nCrc)
{
    for (std::string_view line : lines) {
        if (line.substr(0, strKey.size()) != strKey) continue;
        line.remove_prefix(strKey.size());
        const size_t nBlank = line.find(' ');
        const std::string_view size = line.substr(0, nBlank);
        const std::string_view crc = nBlank == std::string_view::npos ? std::string_view() : line.substr(nBlank + 1);
        const auto sizeRead = std::from_chars(size.data(), size.data() + size.size(), nSize);
        const auto crcRead = std::from_chars(crc.data(), crc.data() + crc.size(), nCrc, 16);
        return !size.empty() && sizeRead.ec == std::errc() && sizeRead.ptr == size.data() + size.size() &&
               crc.size() == 8 && crcRead.ec == std::errc() && crcRead.ptr == crc.data() + crc.size();
    }
    return false;
}

// The note's key of a slot ("03=").
std::string NoteKey(int nSlot) { return CUtil::FormatC("%02d=", nSlot); }

// The note's bytes: a title and a short line a slot. One larger than such
// a note can be is no note of ours and is not read.
bool ReadNote(const std::string& strNote, std::string& strBytes)
{
    constexpr size_t kMostNoteBytes = 4096;
    return ReadFileBytesUpTo(strNote, kMostNoteBytes, strBytes);
}

// The note's lines of the other slots than nSlot (the title and anything
// else left out), from the note's bytes.
std::string NotedOthers(const std::string& strBytes, int nSlot)
{
    std::string strOthers;
    for (std::string_view line : Lines(strBytes)) {
        size_t nSize = 0;
        uint32_t nCrc = 0;
        for (int n = 1; n <= CCheckPoint::eSlots; ++n)
            if (n != nSlot && line.substr(0, 3) == NoteKey(n) && ReadRecordLine({line}, NoteKey(n), nSize, nCrc))
                strOthers += std::string(line) + "\r\n";
    }
    return strOthers;
}

// What the note says of a slot's header: its size and checksum when this
// program saved the slot with its record.
bool NotedHeader(const std::string& strNote, int nSlot, size_t& nSize, uint32_t& nCrc)
{
    std::string strBytes;
    return ReadNote(strNote, strBytes) && ReadRecordLine(Lines(strBytes), NoteKey(nSlot), nSize, nCrc);
}

// The note's lines of the other slots than nSlot that are whole with their
// records (each of the five files holds the size and checksum its record
// names), rebuilt from the slots themselves: bytes only, so the file-write
// worker's thread may do it.
std::string RecordedWholeOthers(const std::string& strFolder, int nSlot)
{
    const char* const names[] = {CCheckPoint::kHeader, CCheckPoint::kSetup, CCheckPoint::kEntry, CCheckPoint::kStats,
                                 CCheckPoint::kScoreBoard};
    std::string strOthers;
    for (int n = 1; n <= CCheckPoint::eSlots; ++n) {
        if (n == nSlot) continue;
        const auto path = [&](const char* pszName) { return strFolder + pszName + CUtil::FormatC("_%02d.txt", n); };
        std::string strRecord, strHeader;
        if (!ReadFileBytes(path(CCheckPoint::kRecord), strRecord) || strRecord.empty() || strRecord.back() != '\n')
            continue;
        const std::vector<std::string_view> lines = Lines(strRecord);
        bool bWhole = true;
        for (const char* pszName : names) {
            size_t nSize = 0;
            uint32_t nCrc = 0;
            std::string strBytes;
            bWhole = ReadRecordLine(lines, std::string(pszName) + "=", nSize, nCrc) &&
                     ReadFileBytes(path(pszName), strBytes) && strBytes.size() == nSize && Crc32(strBytes) == nCrc;
            if (!bWhole) break;
            if (pszName == CCheckPoint::kHeader) strHeader = std::move(strBytes);
        }
        if (bWhole) strOthers += RecordLine(CUtil::FormatC("%02d", n).c_str(), strHeader);
    }
    return strOthers;
}

const char* const kNoteTitle = "Checkpoint slots saved with their record, by their header's size and checksum:\r\n";

// The least bytes a whole file of the kind holds as a save writes it (a
// save never writes an empty file), and the most (only the header's has a
// bound: its numbers).
size_t LeastSizeOfKind(int nKind)
{
    switch (nKind) {
    case CCheckPoint::eSlotHeader: return CCheckPoint::FormatHeader(2000, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).size();
    case CCheckPoint::eSlotSetup: {
        // Each race option on a line of its own, "Key=" at least.
        size_t nLeast = 0;
        if (g_pSettings)
            for (CPersistBase* pItem : g_pSettings->GetRaceSetupItems()) nLeast += pItem->GetKey().size() + 2;
        return std::max<size_t>(nLeast, 1);
    }
    case CCheckPoint::eSlotEntry: return std::strlen("[EntryList]\nNoOfEntries=0\n");
    default: return 1;
    }
}
size_t MostSizeOfKind(int nKind)
{
    if (nKind != CCheckPoint::eSlotHeader) return SIZE_MAX;
    const int n = INT_MIN;
    return CCheckPoint::FormatHeader(2099, 12, 31, 23, 59, 59, n, n, n, n, n, n, n).size();
}

// The slot's record read and judged against the slot's files. The record is
// the damaged party when it cannot be read as one, when its own line (the
// size and checksum of the lines before it, which a save writes last) does
// not match them, when it names a size no file of that kind can have, when
// a file holds the bytes whose checksum it names but another size, or when
// several files that are whole of their kind are not the ones it names.
structSlotRecord JudgeRecord(const CCheckPoint& checkPoint, int nSlot)
{
    structSlotRecord record;
    const std::string strPath = checkPoint.SlotPath(CCheckPoint::kRecord, nSlot);
    struct stat st;
    const bool bStat = ::stat(strPath.c_str(), &st) == 0;
    if (!bStat && (errno == ENOENT || errno == ENOTDIR)) {
        // No record: an older version's slot, unless the note says that
        // this header was saved with one.
        std::string strHeader;
        size_t nSize = 0;
        uint32_t nCrc = 0;
        if (ReadFileBytes(checkPoint.SlotPath(CCheckPoint::kHeader, nSlot), strHeader) &&
            NotedHeader(checkPoint.GetFolder() + CCheckPoint::kRecordNote, nSlot, nSize, nCrc) &&
            strHeader.size() == nSize && Crc32(strHeader) == nCrc) {
            record.eState = structSlotRecord::eMissing;
            record.strWhy = "It is missing: the checkpoint was saved with this record of its files, and without it "
                            "they cannot be checked";
        }
        return record;
    }
    record.eState = structSlotRecord::eDamaged;
    std::string strBytes;
    if (bStat && !S_ISREG(st.st_mode)) record.strWhy = "It is no plain file";
    else if (!bStat || !ReadFileBytes(strPath, strBytes))
        record.strWhy = std::string("It could not be read (") + std::strerror(errno) + ")";
    else if (strBytes.empty() || strBytes.back() != '\n') record.strWhy = "It is empty or ends in the middle of a line";
    if (!record.strWhy.empty()) return record;
    const std::vector<std::string_view> lines = Lines(strBytes);
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strKey = std::string(kSlotKinds[nKind].pszName) + "=";
        if (!ReadRecordLine(lines, strKey, record.nSize[nKind], record.nCrc[nKind])) {
            record.strWhy =
                "It is no whole record of the checkpoint's files: its " + strKey + " line is missing or damaged";
            return record;
        }
    }
    // Its own line, where a save wrote one.
    const std::string strOwnKey = std::string(CCheckPoint::kRecord) + "=";
    const size_t nOwn = strBytes.rfind("\n" + strOwnKey);
    if (nOwn != std::string::npos || strBytes.rfind(strOwnKey, 0) == 0) {
        const size_t nCovered = nOwn == std::string::npos ? 0 : nOwn + 1;
        size_t nSize = 0;
        uint32_t nCrc = 0;
        if (!ReadRecordLine(Lines(std::string_view(strBytes).substr(nCovered)), strOwnKey, nSize, nCrc) ||
            nSize != nCovered || nCrc != Crc32(std::string_view(strBytes).substr(0, nCovered))) {
            record.strWhy = "It was changed after it was written: its own line does not match the lines before it";
            return record;
        }
    }
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        if (record.nSize[nKind] >= LeastSizeOfKind(nKind) && record.nSize[nKind] <= MostSizeOfKind(nKind)) continue;
        record.strWhy = CUtil::FormatC("It is not the record of this checkpoint: it names %zu bytes for %s, a size no "
                                       "such file can have",
                                       record.nSize[nKind], kSlotKinds[nKind].pszName);
        return record;
    }
    std::vector<std::string> notMatched;
    bool bHeaderNotMatched = false;
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strFile = checkPoint.SlotPath(nKind, nSlot);
        std::string strFileBytes;
        if (!ReadFileBytes(strFile, strFileBytes)) continue;
        const bool bSize = strFileBytes.size() == record.nSize[nKind];
        const bool bCrc = Crc32(strFileBytes) == record.nCrc[nKind];
        // A file as recorded needs no judging of its kind; one that is not
        // whole of its kind is the file's own damage, not the record's.
        if ((bSize && bCrc) || !CCheckPoint::DamageOf(nKind, strFile).empty()) continue;
        if (bCrc && !bSize) {
            record.strWhy = CUtil::FormatC("It is damaged: its %s= line names %zu bytes, but the file holds %zu, "
                                           "and they are the bytes whose checksum the line names",
                                           kSlotKinds[nKind].pszName, record.nSize[nKind], strFileBytes.size());
            return record;
        }
        notMatched.push_back(kSlotKinds[nKind].pszName);
        bHeaderNotMatched = bHeaderNotMatched || nKind == CCheckPoint::eSlotHeader;
    }
    // Files that are not the ones named, the header among them: the record
    // is another save's (another slot's, or the slot was saved again by an
    // older version). With the header as named, the record is this save's,
    // and the files that differ are damaged however whole they read (an
    // entry copy cut at a line end).
    if (notMatched.size() >= 2 && bHeaderNotMatched) {
        std::string strNames;
        for (size_t i = 0; i < notMatched.size(); ++i)
            strNames += (i == 0 ? "" : i + 1 == notMatched.size() ? " and " : ", ") + notMatched[i];
        record.strWhy = "It is not the record of these files: " + strNames +
                        ", each a whole file of its kind, are not the ones it names";
        return record;
    }
    record.eState = structSlotRecord::eWhole;
    return record;
}

// Why a file of a slot is not the one the save wrote, as its record says;
// empty when it is, or when the slot's files are judged by their kind.
std::string NotAsRecorded(const structSlotRecord& record, int nKind, const std::string& strPath)
{
    if (record.eState != structSlotRecord::eWhole) return std::string();
    std::string strBytes;
    if (!ReadFileBytes(strPath, strBytes))
        return errno == ENOENT ? "It is missing" : std::string("It could not be read (") + std::strerror(errno) + ")";
    if (strBytes.size() != record.nSize[nKind])
        return CUtil::FormatC("It is not the file the checkpoint wrote: it holds %zu bytes where %zu were written",
                              strBytes.size(), record.nSize[nKind]);
    if (Crc32(strBytes) != record.nCrc[nKind])
        return "It is not the file the checkpoint wrote: its bytes differ from those written";
    return std::string();
}

bool PathExists(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

// "PATH (kept as PATH.bad):" or, when it could not be moved, "PATH:".
std::string NameKept(const std::string& strPath, bool bKept)
{
    return ToNativePath(strPath) + (bKept ? " (kept as " + ToNativePath(BadCopyPath(strPath)) + ")" : "") + ":";
}

// Moves a refused file (or folder) aside as NAME.bad, replacing an older
// NAME.bad that is a file; true when it was moved.
bool MoveAside(const std::string& strPath)
{
    const std::string strBad = BadCopyPath(strPath);
    struct stat st
    {
    };
    if (::lstat(strBad.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(strBad.c_str());
    if (std::rename(strPath.c_str(), strBad.c_str()) != 0) {
        TraceLine("Checkpoint: " + strPath + " could not be kept as .bad: " + std::strerror(errno));
        return false;
    }
    SyncFolder(FolderOf(strPath));
    return true;
}

// Moves a refused file aside (MoveAside) and gives the text naming it and
// why for the user's box.
std::string KeepAside(const std::string& strPath, const std::string& strWhy)
{
    const bool bKept = MoveAside(strPath);
    TraceLine("Checkpoint: " + strPath + " damaged (" + strWhy + ")" + (bKept ? ", kept as .bad" : ""));
    return NameKept(strPath, bKept) + "\n" + strWhy + ".";
}

// A file of a slot (eSlot..., or eSlotFiles for the record) that was
// refused and moved aside, with the text naming it and why.
struct structRefused
{
    int nKind;
    std::string strText;
};

// Sets aside every file of the slot that is damaged (DamageOf) or, in a slot
// with a whole record, not as the save wrote it; and a damaged record. A file
// no whole record vouches for is judged by its kind against the race in
// progress (an entry copy must hold its entries).
std::vector<structRefused> SetAsideRefused(const CCheckPoint& checkPoint, int nSlot, const structSlotRecord& record)
{
    std::vector<structRefused> refused;
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strPath = checkPoint.SlotPath(nKind, nSlot);
        if (!PathExists(strPath)) continue;
        std::string strWhy = CCheckPoint::KindDamage(nKind, strPath, record.eState != structSlotRecord::eWhole);
        if (strWhy.empty()) strWhy = NotAsRecorded(record, nKind, strPath);
        if (!strWhy.empty()) refused.push_back({nKind, KeepAside(strPath, strWhy)});
    }
    if (record.eState == structSlotRecord::eDamaged)
        refused.push_back(
            {CCheckPoint::eSlotFiles, KeepAside(checkPoint.SlotPath(CCheckPoint::kRecord, nSlot), record.strWhy)});
    return refused;
}
}  // namespace

std::string CCheckPoint::SlotPath(int nKind, int nSlot) const { return SlotPath(kSlotKinds[nKind].pszName, nSlot); }

std::string CCheckPoint::DamageOf(int nKind, const std::string& strPath) { return KindDamage(nKind, strPath, true); }

std::string CCheckPoint::KindDamage(int nKind, const std::string& strPath, bool bAgainstRace)
{
    struct stat st
    {
    };
    if (::stat(strPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string()
                                                   : std::string("It could not be read (") + std::strerror(errno) + ")";
    if (S_ISDIR(st.st_mode)) return "It is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "It is no plain file";
    std::string strBytes;
    if (!ReadFileBytes(strPath, strBytes)) return std::string("It could not be read (") + std::strerror(errno) + ")";
    if (strBytes.empty()) return "It is empty";
    if (strBytes.find('\0') != std::string::npos) return "It holds bytes that are no text";
    // What the file is judged by its whole lines; a last line without its
    // line end is what a cut leaves.
    const bool bCut = strBytes.back() != '\n';
    std::vector<std::string_view> lines = Lines(strBytes);
    if (bCut && nKind != eSlotHeader) lines.pop_back();
    std::string strWhy;
    switch (nKind) {
    case eSlotHeader: strWhy = WhyNoPosition(lines); break;
    case eSlotSetup: strWhy = WhyNoRaceSetup(lines); break;
    case eSlotEntry: strWhy = WhyNoEntryList(lines, strPath, bAgainstRace); break;
    case eSlotStats: strWhy = WhyNoStatistics(lines); break;
    case eSlotScoreBoard: strWhy = WhyNoScoreBoard(lines); break;
    default: break;
    }
    if (strWhy.empty() && bCut) strWhy = "It ends in the middle of a line: it was cut short";
    return strWhy;
}

std::string CCheckPoint::RecordText(std::string_view header, std::string_view setup, std::string_view entry,
                                    std::string_view stats, std::string_view scoreBoard)
{
    // The record's own line last: the size and checksum of the lines before
    // it, so that a record changed after it was written blames itself.
    const std::string strLines = RecordLine(kHeader, header) + RecordLine(kSetup, setup) + RecordLine(kEntry, entry) +
                                 RecordLine(kStats, stats) + RecordLine(kScoreBoard, scoreBoard);
    return strLines + RecordLine(kRecord, strLines);
}

bool CCheckPoint::FilesAsRecorded(int nSlot) const
{
    const structSlotRecord record = JudgeRecord(*this, nSlot);
    if (record.eState == structSlotRecord::eMissing) return false;
    for (int nKind = 0; nKind < eSlotFiles; ++nKind)
        if (!NotAsRecorded(record, nKind, SlotPath(nKind, nSlot)).empty()) return false;
    return true;
}

void CCheckPoint::NoteRecordedSlot(const std::string& strRecordPath, int nSlot, std::string_view header)
{
    const std::string strNote = FolderOf(strRecordPath) + kRecordNote;
    // A note that cannot be read (gone, or larger than a note of ours can
    // be) is rebuilt from the slots whole with their records, so that the
    // slots saved before keep their lines.
    std::string strBytes, strOthers;
    if (ReadNote(strNote, strBytes)) {
        strOthers = NotedOthers(strBytes, nSlot);
    } else {
        if (errno != ENOENT) TraceLine("Checkpoint: " + strNote + " could not be read; rebuilt from the slots");
        strOthers = RecordedWholeOthers(FolderOf(strRecordPath), nSlot);
    }
    const std::string strText =
        std::string(kNoteTitle) + strOthers + RecordLine(CUtil::FormatC("%02d", nSlot).c_str(), header);
    int nError = 0;
    if (!WriteTextFile(strNote, strText, true, &nError))
        TraceLine("Checkpoint: " + strNote + " could not be written: " + std::strerror(nError));
}

void CCheckPoint::ForgetRecordedSlot(int nSlot) const
{
    const std::string strNote = m_strFolder + kRecordNote;
    size_t nSize = 0;
    uint32_t nCrc = 0;
    std::string strBytes;
    if (!ReadNote(strNote, strBytes) || !ReadRecordLine(Lines(strBytes), NoteKey(nSlot), nSize, nCrc)) return;
    int nError = 0;
    if (!WriteTextFile(strNote, std::string(kNoteTitle) + NotedOthers(strBytes, nSlot), true, &nError))
        TraceLine("Checkpoint: " + strNote + " could not be written: " + std::strerror(nError));
}

std::string CCheckPoint::SetAsideDamagedSlot(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    const std::string strHeader = SlotPath(kHeader, nResolved);
    // The header, whole or not: a slot without it is never offered.
    const std::string strWhy = DamageOf(eSlotHeader, strHeader);
    if (!strWhy.empty()) return KeepAside(strHeader, strWhy);
    if (!RegularFileExists(strHeader)) return std::string();
    // A slot saved with its record: every file as the save wrote it. What is
    // refused goes aside, so the slot is not offered again (a file of the
    // record missing) and the box comes once. A damaged record goes aside,
    // and the slot's files are judged by their kind at once: when they are
    // whole, the slot is judged as one saved without a record from now on;
    // when one is refused, the note keeps the slot, which is then refused as
    // one whose record is missing, and the slot before is offered. A slot
    // whose record is missing is not offered (WhyNotOffered says why);
    // nothing of it is set aside.
    const structSlotRecord record = JudgeRecord(*this, nResolved);
    if (record.eState == structSlotRecord::eNone || record.eState == structSlotRecord::eMissing) return std::string();
    std::string strText;
    bool bFileRefused = false;
    for (const structRefused& refused : SetAsideRefused(*this, nResolved, record)) {
        strText += (strText.empty() ? "" : "\n") + refused.strText;
        bFileRefused = bFileRefused || refused.nKind < eSlotFiles;
    }
    if (record.eState == structSlotRecord::eDamaged && !bFileRefused) ForgetRecordedSlot(nResolved);
    return strText;
}

unsigned CCheckPoint::SetAsideDamagedFiles(int nSlot)
{
    // A slot saved with its record, which is gone: none of its files can be
    // told from one cut at a line end, so none replaces anything.
    const structSlotRecord record = JudgeRecord(*this, nSlot);
    if (record.eState == structSlotRecord::eMissing) {
        BxMessageBox("The checkpoint could not be restored: its files cannot be checked.\n\n" +
                         NameKept(SlotPath(kRecord, nSlot), false) + "\n" + record.strWhy +
                         ".\n\nNothing was replaced: the race stays as it was.",
                     MB_OK | MB_ICONWARNING);
        return (1u << eSlotFiles) - 1;
    }
    std::string strDamaged;
    unsigned nRefused = 0;
    for (const structRefused& refused : SetAsideRefused(*this, nSlot, record)) {
        nRefused |= 1u << refused.nKind;
        strDamaged += "\n" + refused.strText +
                      (refused.nKind < eSlotFiles ? std::string(" ") + kSlotKinds[refused.nKind].pszStays : "") + "\n";
    }
    // A record refused alone: the slot is judged as one saved without it from
    // now on. With a file refused beside it, the note keeps the slot, which
    // is not offered again.
    if (nRefused == 1u << eSlotFiles) ForgetRecordedSlot(nSlot);
    if (!strDamaged.empty())
        BxMessageBox("The checkpoint could not be restored completely: a damaged file replaces nothing.\n" + strDamaged,
                     MB_OK | MB_ICONWARNING);
    return nRefused;
}

std::string CCheckPoint::WhyNotOffered(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    if (nResolved < 1 || nResolved > eSlots) return "No checkpoint of it was saved: it stopped before its first one.";
    const auto named = [](const std::string& strPath, const std::string& strWhy) {
        return NameKept(strPath, false) + "\n" + strWhy + ".";
    };
    const std::string strHeader = SlotPath(kHeader, nResolved);
    const std::string strDamage = DamageOf(eSlotHeader, strHeader);
    if (!strDamage.empty()) return named(strHeader, strDamage);
    if (!RegularFileExists(strHeader))
        return named(strHeader, "It is not there: the race stopped before its first checkpoint, or the file was lost");
    if (std::string strRefused = WhyRefused(nResolved); !strRefused.empty()) return strRefused;
    std::string strText;
    if (ReadFileBytes(strHeader, strText) && DescribeHeader(strText).empty())
        return named(strHeader, "It holds nothing left to resume: the race goes on from the position it was saved at");
    return std::string();
}

std::string CCheckPoint::WhyRefused(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    if (nResolved < 1 || nResolved > eSlots) return std::string();
    const std::string strHeader = SlotPath(kHeader, nResolved);
    if (!RegularFileExists(strHeader) || !DamageOf(eSlotHeader, strHeader).empty()) return std::string();
    const auto named = [](const std::string& strPath, const std::string& strWhy) {
        return NameKept(strPath, false) + "\n" + strWhy + ".";
    };
    const structSlotRecord record = JudgeRecord(*this, nResolved);
    if (record.eState == structSlotRecord::eMissing) return named(SlotPath(kRecord, nResolved), record.strWhy);
    for (int nKind = 0; nKind < eSlotFiles; ++nKind) {
        const std::string strWhy = NotAsRecorded(record, nKind, SlotPath(nKind, nResolved));
        if (!strWhy.empty()) return named(SlotPath(nKind, nResolved), strWhy);
    }
    return std::string();
}
