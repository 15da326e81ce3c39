// A slot's record (CheckPointRecord_NN.txt) written, read and judged
// against the slot's files, and our note of the slots saved with a record
// (CheckPointRecordNote.txt): what it says of a slot, and how it is kept as
// slots are saved and forgotten.
#include "CoreCode/Records/CheckPointSlotRecord.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <sys/stat.h>

std::vector<std::string_view> SlotFileLines(std::string_view text)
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

uint32_t SlotCrc32(std::string_view bytes)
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

std::string SlotRecordLine(const char* pszName, std::string_view bytes)
{
    return CUtil::FormatC("%s=%zu %08X\r\n", pszName, bytes.size(), static_cast<unsigned>(SlotCrc32(bytes)));
}

bool ReadSlotRecordLine(const std::vector<std::string_view>& lines, const std::string& strKey, size_t& nSize,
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

namespace {
// The note's key of a slot ("03=").
std::string NoteKey(int nSlot) { return CUtil::FormatC("%02d=", nSlot); }

// The note's bytes: a title and a short line a slot. One larger than such
// a note can be is no note of ours and is not read.
bool ReadNote(const std::string& strNote, std::string& strBytes)
{
    constexpr size_t kMostNoteBytes = 4096;
    return ReadFileBytesUpTo(strNote, kMostNoteBytes, strBytes);
}

// What the note says of a slot's header: its size and checksum when this
// program saved the slot with its record.
bool NotedHeader(const std::string& strNote, int nSlot, size_t& nSize, uint32_t& nCrc)
{
    std::string strBytes;
    return ReadNote(strNote, strBytes) && ReadSlotRecordLine(SlotFileLines(strBytes), NoteKey(nSlot), nSize, nCrc);
}

const char* const kNoteTitle = "Checkpoint slots saved with their record, by their header's size and checksum:\r\n";

// The header of slot n in the folder, when it is a plain file.
bool ReadSlotHeader(const std::string& strFolder, int n, std::string& strHeader)
{
    return ReadFileBytes(strFolder + CCheckPoint::kHeader + CUtil::FormatC("_%02d.txt", n), strHeader);
}

// Whether slot n is whole with its record (each of the five files holds the
// size and checksum its record names); its header's bytes when it is.
bool WholeWithRecord(const std::string& strFolder, int n, std::string& strHeader)
{
    const char* const names[] = {CCheckPoint::kHeader, CCheckPoint::kSetup, CCheckPoint::kEntry, CCheckPoint::kStats,
                                 CCheckPoint::kScoreBoard};
    const auto path = [&](const char* pszName) { return strFolder + pszName + CUtil::FormatC("_%02d.txt", n); };
    std::string strRecord;
    if (!ReadFileBytes(path(CCheckPoint::kRecord), strRecord) || strRecord.empty() || strRecord.back() != '\n')
        return false;
    const std::vector<std::string_view> lines = SlotFileLines(strRecord);
    for (const char* pszName : names) {
        size_t nSize = 0;
        uint32_t nCrc = 0;
        std::string strBytes;
        if (!ReadSlotRecordLine(lines, std::string(pszName) + "=", nSize, nCrc) ||
            !ReadFileBytes(path(pszName), strBytes) || strBytes.size() != nSize || SlotCrc32(strBytes) != nCrc)
            return false;
        if (pszName == CCheckPoint::kHeader) strHeader = std::move(strBytes);
    }
    return true;
}

// The note's lines of the other slots than nSlot, checked against the slots
// on disk: a slot keeps its line where the line names the header there (the
// note is then all that tells a slot whose record went missing from an older
// version's); a slot whole with its record that the note lacks (a line lost,
// cut or overwritten) gets its line from its header. Lines naming no header
// on disk, and anything else the note holds, are left out. bMatched tells
// whether the note was already exactly that (its title and those lines).
// Bytes only, so the file-write worker's thread may do it.
std::string CheckedOthers(const std::string& strFolder, const std::string& strNote, int nSlot, bool& bMatched)
{
    const std::vector<std::string_view> noted = SlotFileLines(strNote);
    std::string strOthers;
    for (int n = 1; n <= CCheckPoint::eSlots; ++n) {
        if (n == nSlot) continue;
        size_t nSize = 0;
        uint32_t nCrc = 0;
        std::string strHeader;
        const bool bNoted = ReadSlotRecordLine(noted, NoteKey(n), nSize, nCrc);
        if (bNoted && ReadSlotHeader(strFolder, n, strHeader) && strHeader.size() == nSize &&
            SlotCrc32(strHeader) == nCrc)
            strOthers += SlotRecordLine(CUtil::FormatC("%02d", n).c_str(), strHeader);
        else if (WholeWithRecord(strFolder, n, strHeader))
            strOthers += SlotRecordLine(CUtil::FormatC("%02d", n).c_str(), strHeader);
    }
    // What the note holds, its line of nSlot aside, against what it should.
    std::string strKept;
    for (std::string_view line : noted)
        if (line.substr(0, 3) != NoteKey(nSlot)) strKept += std::string(line) + "\r\n";
    bMatched = strKept == kNoteTitle + strOthers && !strNote.empty() && strNote.back() == '\n';
    return strOthers;
}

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

}  // namespace

structSlotRecord JudgeSlotRecord(const CCheckPoint& checkPoint, int nSlot)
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
            strHeader.size() == nSize && SlotCrc32(strHeader) == nCrc) {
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
        record.strWhy = std::string("It could not be read (") + StoredFileErrorText(errno) + ")";
    else if (strBytes.empty() || strBytes.back() != '\n') record.strWhy = "It is empty or ends in the middle of a line";
    if (!record.strWhy.empty()) return record;
    const std::vector<std::string_view> lines = SlotFileLines(strBytes);
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strKey = std::string(kSlotKinds[nKind].pszName) + "=";
        if (!ReadSlotRecordLine(lines, strKey, record.nSize[nKind], record.nCrc[nKind])) {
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
        if (!ReadSlotRecordLine(SlotFileLines(std::string_view(strBytes).substr(nCovered)), strOwnKey, nSize, nCrc) ||
            nSize != nCovered || nCrc != SlotCrc32(std::string_view(strBytes).substr(0, nCovered))) {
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
        const bool bCrc = SlotCrc32(strFileBytes) == record.nCrc[nKind];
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

std::string NotAsRecorded(const structSlotRecord& record, int nKind, const std::string& strPath)
{
    if (record.eState != structSlotRecord::eWhole) return std::string();
    std::string strBytes;
    if (!ReadFileBytes(strPath, strBytes))
        return errno == ENOENT ? "It is missing"
                               : std::string("It could not be read (") + StoredFileErrorText(errno) + ")";
    if (strBytes.size() != record.nSize[nKind])
        return CUtil::FormatC("It is not the file the checkpoint wrote: it holds %zu bytes where %zu were written",
                              strBytes.size(), record.nSize[nKind]);
    if (SlotCrc32(strBytes) != record.nCrc[nKind])
        return "It is not the file the checkpoint wrote: its bytes differ from those written";
    return std::string();
}

std::string CCheckPoint::RecordText(std::string_view header, std::string_view setup, std::string_view entry,
                                    std::string_view stats, std::string_view scoreBoard)
{
    // The record's own line last: the size and checksum of the lines before
    // it, so that a record changed after it was written blames itself.
    const std::string strLines = SlotRecordLine(kHeader, header) + SlotRecordLine(kSetup, setup) +
                                 SlotRecordLine(kEntry, entry) + SlotRecordLine(kStats, stats) +
                                 SlotRecordLine(kScoreBoard, scoreBoard);
    return strLines + SlotRecordLine(kRecord, strLines);
}

bool CCheckPoint::FilesAsRecorded(int nSlot) const
{
    const structSlotRecord record = JudgeSlotRecord(*this, nSlot);
    if (record.eState == structSlotRecord::eMissing) return false;
    for (int nKind = 0; nKind < eSlotFiles; ++nKind)
        if (!NotAsRecorded(record, nKind, SlotPath(nKind, nSlot)).empty()) return false;
    return true;
}

void CCheckPoint::NoteRecordedSlot(const std::string& strRecordPath, int nSlot, std::string_view header)
{
    const std::string strFolder = FolderOf(strRecordPath);
    const std::string strNote = strFolder + kRecordNote;
    // The note's lines are checked against the slots on disk: a note that
    // cannot be read (gone, no plain file, larger than a note of ours can
    // be) or whose lines do not match the slots (cut, overwritten, lines
    // lost) is rebuilt, so that the slots saved before keep their lines.
    std::string strBytes;
    bool bMatched = false;
    if (!ReadNote(strNote, strBytes) && errno != ENOENT)
        TraceLine("Checkpoint: " + strNote + " could not be read (" + StoredFileErrorText(errno) +
                  "); rebuilt from the slots");
    const std::string strOthers = CheckedOthers(strFolder, strBytes, nSlot, bMatched);
    if (!bMatched && !strBytes.empty())
        TraceLine("Checkpoint: " + strNote + " does not match the slots; rebuilt from them");
    const std::string strText =
        std::string(kNoteTitle) + strOthers + SlotRecordLine(CUtil::FormatC("%02d", nSlot).c_str(), header);
    int nError = 0;
    if (!WriteTextFile(strNote, strText, true, &nError))
        TraceLine("Checkpoint: " + strNote + " could not be written: " + StoredFileErrorText(nError));
}

void CCheckPoint::ForgetRecordedSlot(int nSlot) const
{
    const std::string strNote = m_strFolder + kRecordNote;
    size_t nSize = 0;
    uint32_t nCrc = 0;
    std::string strBytes;
    if (!ReadNote(strNote, strBytes) || !ReadSlotRecordLine(SlotFileLines(strBytes), NoteKey(nSlot), nSize, nCrc))
        return;
    bool bMatched = false;
    const std::string strOthers = CheckedOthers(m_strFolder, strBytes, nSlot, bMatched);
    int nError = 0;
    if (!WriteTextFile(strNote, std::string(kNoteTitle) + strOthers, true, &nError))
        TraceLine("Checkpoint: " + strNote + " could not be written: " + StoredFileErrorText(nError));
}
