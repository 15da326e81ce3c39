#include "CoreCode/Records/CheckPoint.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceFormat.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <vector>

CCheckPoint* CCheckPoint::s_pInstance = nullptr;

namespace {
const char* const kHeader = "CheckPointHeader";
const char* const kSetup = "CheckPointSetup";
const char* const kEntry = "CheckPointEntry";
const char* const kStats = "CheckPointStats";
const char* const kScoreBoard = "CheckPointScoreBoard";
// Our own record of what a save wrote into the slot: each file's size and
// checksum, so that a file cut at a line end is not taken for a whole one.
const char* const kRecord = "CheckPointRecord";
// A copy with nothing to hold (no statistics yet, an empty board) is one empty
// line, so that an emptied file is never taken for it.
const char* const kNothingHeld = "\r\n";

bool RegularFileExists(const std::string& strPath)
{
    struct stat st{};
    return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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
        if (it == sections.end()) it = sections.emplace(pItem->GetSection(), IniSection(lines, pItem->GetSection())).first;
        if (!it->second || !it->second->count(AsciiLower(pItem->GetKey())))
            return "It is no whole race setup: " + pItem->GetKey() + "= of [" + pItem->GetSection() + "] is missing";
    }
    return std::string();
}

// An entry list as the entry list reads it (CEntryList::Load): its section
// and its count; the entries up to the count may have no keys (they read as
// empty). A copy that holds no entry does not replace a list with drivers.
std::string WhyNoEntryList(const std::vector<std::string_view>& lines, const std::string& strPath)
{
    if (!IniSection(lines, "EntryList")) return "It is no entry list: it has no [EntryList] section";
    const std::optional<int> count = CEntryList::CountInSection(GetPrivateProfileSection("EntryList", strPath));
    if (!count) return "It is no whole entry list: it holds no count of entries (NoOfEntries=)";
    if (*count == 0) {
        const int nNow = CEntryList::GetInstance()->GetCount();
        if (nNow > 0)
            return CUtil::FormatC("It is no whole entry list: it holds no entry (NoOfEntries=0), but the race in "
                                  "progress has %d",
                                  nNow);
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
        if (!bOk) return CUtil::FormatC("It is no statistics text: line %d is no statistics line", static_cast<int>(n + 1));
        lanes.push_back(nLane);
    }
    const int nLanes = lanes.empty() ? 0 : *std::max_element(lanes.begin(), lanes.end()) + 1;
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i] != static_cast<int>(i % static_cast<size_t>(nLanes)) || (i + 1 == lanes.size() && lanes[i] != nLanes - 1))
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
    {kHeader, "The race position stays as it was."},
    {kSetup, "The race setup stays as it was."},
    {kEntry, "The entry list stays as it was."},
    {kStats, "The statistics stay as they were."},
    {kScoreBoard, "The scoreboard stays as it was."},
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

// What a slot's record says of its files.
struct structSlotRecord
{
    bool bThere = false;  // false: a slot saved without one, judged by its files alone
    std::string strWhy;   // why the record itself cannot be used (empty: it is whole)
    size_t nSize[CCheckPoint::eSlotFiles] = {};
    uint32_t nCrc[CCheckPoint::eSlotFiles] = {};
};

structSlotRecord ReadRecord(const std::string& strPath)
{
    structSlotRecord record;
    struct stat st;
    const bool bStat = ::stat(strPath.c_str(), &st) == 0;
    if (!bStat && (errno == ENOENT || errno == ENOTDIR)) return record;
    record.bThere = true;
    std::string strBytes;
    if (bStat && !S_ISREG(st.st_mode)) record.strWhy = "It is no plain file";
    else if (!bStat || !ReadFileBytes(strPath, strBytes))
        record.strWhy = std::string("It could not be read (") + std::strerror(errno) + ")";
    else if (strBytes.empty() || strBytes.back() != '\n') record.strWhy = "It is empty or ends in the middle of a line";
    if (!record.strWhy.empty()) return record;
    const std::vector<std::string_view> lines = Lines(strBytes);
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles && record.strWhy.empty(); ++nKind) {
        const std::string strKey = std::string(kSlotKinds[nKind].pszName) + "=";
        bool bRead = false;
        for (std::string_view line : lines) {
            if (line.substr(0, strKey.size()) != strKey) continue;
            line.remove_prefix(strKey.size());
            const size_t nBlank = line.find(' ');
            const std::string_view size = line.substr(0, nBlank);
            const std::string_view crc =
                nBlank == std::string_view::npos ? std::string_view() : line.substr(nBlank + 1);
            const auto sizeRead = std::from_chars(size.data(), size.data() + size.size(), record.nSize[nKind]);
            const auto crcRead = std::from_chars(crc.data(), crc.data() + crc.size(), record.nCrc[nKind], 16);
            bRead = !size.empty() && sizeRead.ec == std::errc() && sizeRead.ptr == size.data() + size.size() &&
                    crc.size() == 8 && crcRead.ec == std::errc() && crcRead.ptr == crc.data() + crc.size();
            break;
        }
        if (!bRead)
            record.strWhy =
                "It is no whole record of the checkpoint's files: its " + strKey + " line is missing or damaged";
    }
    return record;
}

// Why a file of a slot is not the one the save wrote, as its record says;
// empty when it is, or when the slot has no record.
std::string NotAsRecorded(const structSlotRecord& record, int nKind, const std::string& strPath)
{
    if (!record.bThere) return std::string();
    if (!record.strWhy.empty()) return "The checkpoint's record of its files is damaged, so it cannot be checked";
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

// Where the line of a header key starts (npos: no line holds it).
size_t HeaderLine(const std::string& strHeader, const char* pszKey)
{
    const std::string_view key(pszKey);
    for (size_t nAt = 0; nAt < strHeader.size();) {
        if (std::string_view(strHeader).substr(nAt, key.size()) == key) return nAt;
        const size_t nEnd = strHeader.find('\n', nAt);
        if (nEnd == std::string::npos) break;
        nAt = nEnd + 1;
    }
    return std::string::npos;
}

std::string HeaderText(const std::string& strHeader, const char* pszKey)
{
    const size_t nAt = HeaderLine(strHeader, pszKey);
    return nAt == std::string::npos ? std::string() : CUtil::GetKeyValue(strHeader.substr(nAt), pszKey);
}

int HeaderInt(const std::string& strHeader, const char* pszKey)
{
    const size_t nAt = HeaderLine(strHeader, pszKey);
    return nAt == std::string::npos ? 0 : CUtil::GetKeyValueInt(strHeader.substr(nAt), pszKey);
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
    struct stat st{};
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
// with a record, not as the save wrote it; and a damaged record.
std::vector<structRefused> SetAsideRefused(const CCheckPoint& checkPoint, int nSlot, const structSlotRecord& record)
{
    std::vector<structRefused> refused;
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strPath = checkPoint.SlotPath(nKind, nSlot);
        if (!PathExists(strPath)) continue;
        std::string strWhy = CCheckPoint::DamageOf(nKind, strPath);
        if (strWhy.empty()) strWhy = NotAsRecorded(record, nKind, strPath);
        if (!strWhy.empty()) refused.push_back({nKind, KeepAside(strPath, strWhy)});
    }
    if (!record.strWhy.empty())
        refused.push_back({CCheckPoint::eSlotFiles, KeepAside(checkPoint.SlotPath(kRecord, nSlot), record.strWhy)});
    return refused;
}

// A slot the setting names, or the latest for 0.
int ResolveSlot(int nSlot)
{
    return nSlot == 0 ? static_cast<int>(g_pSettings->CheckPointLatest.Get()) : nSlot;
}
}  // namespace

CCheckPoint* CCheckPoint::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CCheckPoint(AppContext().GetDataPath() + "CheckPoint/");
    return s_pInstance;
}

void CCheckPoint::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CCheckPoint::CCheckPoint(const std::string& strFolder) : m_strFolder(strFolder)
{
    TRACE_ENTER();
    CUtil::CreateFolderPath(m_strFolder);
}

int CCheckPoint::NextSlot(int nLatest)
{
    return nLatest >= 1 && nLatest < eSlots ? nLatest + 1 : 1;
}

std::string CCheckPoint::SlotPath(const char* pszName, int nSlot) const
{
    return m_strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
}

void CCheckPoint::SetSlot(int nSlot)
{
    m_strHeader = SlotPath(kHeader, nSlot);
    m_strSetup = SlotPath(kSetup, nSlot);
    m_strEntry = SlotPath(kEntry, nSlot);
    m_strStats = SlotPath(kStats, nSlot);
    m_strScoreBoard = SlotPath(kScoreBoard, nSlot);
}

std::string CCheckPoint::SlotPath(int nKind, int nSlot) const
{
    return SlotPath(kSlotKinds[nKind].pszName, nSlot);
}

std::string CCheckPoint::DamageOf(int nKind, const std::string& strPath)
{
    struct stat st{};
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
    case eSlotEntry: strWhy = WhyNoEntryList(lines, strPath); break;
    case eSlotStats: strWhy = WhyNoStatistics(lines); break;
    case eSlotScoreBoard: strWhy = WhyNoScoreBoard(lines); break;
    default: break;
    }
    if (strWhy.empty() && bCut) strWhy = "It ends in the middle of a line: it was cut short";
    return strWhy;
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
    // record missing) and the box comes once.
    const structSlotRecord record = ReadRecord(SlotPath(kRecord, nResolved));
    if (!record.bThere) return std::string();
    std::string strText;
    for (const structRefused& refused : SetAsideRefused(*this, nResolved, record))
        strText += (strText.empty() ? "" : "\n") + refused.strText;
    return strText;
}

// ---------------------------------------------------------------- save

std::string CCheckPoint::FormatHeader(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                                      int nRaceNo, int nRound, int nHeat, int nStint, int nLastRound, int nLastHeat,
                                      int nLastStint)
{
    const std::string strDate = CUtil::FormatC("%02d/%02d/%02d", nYear % 100, nMonth, nDay);
    const std::string strTime = CUtil::FormatC("%02d:%02d:%02d", nHour, nMinute, nSecond);
    return CUtil::FormatC("Date=%s\r\nTime=%s\r\nRaceNo=%d\r\nRound=%d\r\nHeat=%d\r\nStint=%d\r\nLastRound=%d\r\n"
                          "LastHeat=%d\r\nLastStint=%d\r\n",
                          strDate.c_str(), strTime.c_str(), nRaceNo, nRound, nHeat, nStint, nLastRound, nLastHeat,
                          nLastStint);
}

std::string CCheckPoint::CurrentHeaderText()
{
    const structLocalTime now = GetLocalTimeNow();
    IRaceState* pRace = RunningRace();
    return FormatHeader(now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond,
                        g_pSettings->RaceNumber.Get(), g_pSettings->Round.Get(), g_pSettings->Heat.Get(),
                        g_pSettings->Stint.Get(), pRace ? pRace->GetRound() : 0, pRace ? pRace->GetHeat() : 0,
                        pRace ? pRace->GetStint() : 0);
}

bool CCheckPoint::Save()
{
    TRACE_ENTER();
    // 1. The slot after the latest.
    const int nPrevious = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const int nSlot = NextSlot(nPrevious);
    // 2. Its five paths.
    SetSlot(nSlot);
    // Until the new header is in place the slot is not offered; the record
    // of the slot's old files goes with it.
    std::remove(m_strHeader.c_str());
    std::remove(SlotPath(kRecord, nSlot).c_str());

    // 3. The race setup, written anew through the settings layer (behind
    // this thread when the file-write worker runs, in order with the rest).
    std::remove(m_strSetup.c_str());
    FileFaultsToldByWriter(m_strSetup);  // told below, with the slot's other files
    g_pSettings->SaveRaceSetup(m_strSetup);

    // 4.-6. Copies of the entry file as the settings layer holds it (read
    // under the entry list's lock), the statistics and the scoreboard, after
    // one tick has put every queued row on it; the header's text.
    std::string strEntry;
    bool bEntryCopied = false;
    {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        // An entry file never written yet (no driver entered since it was
        // made) gets its count first, so the copy reads as an entry list.
        if (GetPrivateProfileString("EntryList", "NoOfEntries", "", pList->GetPath()).empty())
            pList->SetCount(pList->GetCount(), true);
        bEntryCopied = GetPrivateProfileText(pList->GetPath(), strEntry);
    }
    if (!bEntryCopied) TraceLine("Checkpoint: the entry file could not be read");
    std::string strStats = CStatistics::GetInstance()->GetExportText();
    IScoreboard& board = Scoreboard();
    board.CheckPointTimerTick();
    std::string strBoard = board.GetScoreBoardText();
    if (strStats.empty()) strStats = kNothingHeld;
    if (strBoard.empty()) strBoard = kNothingHeld;
    std::string strHeader = CurrentHeaderText();

    // Each file is put in place whole, once, by the file-write worker (or at
    // once without one); the header last, and only when the slot is whole.
    // The first file that could not be written is told on the GUI thread:
    // the worker never waits for a message box.
    const std::string strSetupPath = m_strSetup, strEntryPath = m_strEntry, strStatsPath = m_strStats,
                      strBoardPath = m_strScoreBoard, strHeaderPath = m_strHeader,
                      strRecordPath = SlotPath(kRecord, nSlot);
    struct structSlotFault
    {
        std::string strPath;
        int nError = 0;
    };
    auto fnWrite = [=, strEntry = std::move(strEntry), strStats = std::move(strStats), strBoard = std::move(strBoard),
                    strHeader = std::move(strHeader)](structSlotFault& fault) {
        auto write = [&fault](const std::string& strPath, const std::string& strText) {
            int nError = 0;
            if (WriteTextFile(strPath, strText, true, &nError)) return true;
            if (fault.strPath.empty()) fault = {strPath, nError};
            return false;
        };
        // The setup's replace was handed over before this work, so it is done.
        const int nSetupError = IniGetFault(strSetupPath).nWriteError;
        bool bOk = nSetupError == 0 && RegularFileExists(strSetupPath);
        if (!bOk) fault = {strSetupPath, nSetupError != 0 ? nSetupError : ENOENT};
        bOk = bEntryCopied && write(strEntryPath, strEntry) && bOk;
        bOk = write(strStatsPath, strStats) && bOk;
        bOk = write(strBoardPath, strBoard) && bOk;
        // The record of the files as they are on the disk, then the header.
        std::string strSetupBytes;
        if (bOk && !ReadFileBytes(strSetupPath, strSetupBytes)) {
            fault = {strSetupPath, errno};
            bOk = false;
        }
        if (bOk)
            return write(strRecordPath, RecordLine(kHeader, strHeader) + RecordLine(kSetup, strSetupBytes) +
                                            RecordLine(kEntry, strEntry) + RecordLine(kStats, strStats) +
                                            RecordLine(kScoreBoard, strBoard)) &&
                   write(strHeaderPath, strHeader);
        TraceLine("Checkpoint: " + CUtil::FormatC("slot %d left incomplete", nSlot));
        return false;
    };
    // One box for the slot, whatever number of its files failed. Whether a
    // recovery has a checkpoint to go back to is seen when it is told: a new
    // race's first save comes after the race before was set aside.
    const std::string strPreviousHeader = nPrevious >= 1 && nPrevious <= eSlots ? SlotPath(kHeader, nPrevious) : "";
    auto fnTell = [strPreviousHeader](const structSlotFault& fault) {
        if (fault.strPath.empty()) return;
        BxMessageBox(std::string("Unable to save the checkpoint of this lane change: the file\n") +
                         ToNativePath(fault.strPath) + "\ncould not be written.\n\n" + std::strerror(fault.nError) +
                         "\n\n" +
                         (!strPreviousHeader.empty() && RegularFileExists(strPreviousHeader)
                              ? "The race goes on; a recovery goes back to the checkpoint before this one."
                              : "The race goes on, but until a checkpoint is saved there is none to recover from."),
                     MB_OK | MB_ICONERROR);
    };
    IFileWriteQueue& queue = FileWriteQueue();
    if (!queue.IsBehind()) {
        // 7. Written at once: only a whole slot becomes the latest.
        structSlotFault fault;
        if (!fnWrite(fault)) {
            fnTell(fault);
            return false;
        }
    } else {
        // 7. Written behind: a slot that could not be written whole is the
        // latest no longer, the slot before it is again.
        queue.Queue([fnWrite = std::move(fnWrite), fnTell, nSlot, nPrevious] {
            structSlotFault fault;
            if (fnWrite(fault)) return;
            WindowHandOff().Post([fault, fnTell, nSlot, nPrevious] {
                if (g_pSettings && static_cast<int>(g_pSettings->CheckPointLatest.Get()) == nSlot)
                    g_pSettings->CheckPointLatest.Set(nPrevious);
                fnTell(fault);
            });
        });
    }
    g_pSettings->CheckPointLatest.Set(nSlot);
    return true;
}

// ---------------------------------------------------------------- restore

bool CCheckPoint::ReadHeader()
{
    TRACE_ENTER();
    CTextFile file;
    std::string strText;
    if (!file.Open(m_strHeader, CTextFile::modeRead) || !file.ReadAll(strText)) {
        BxMessageBox("CheckPoint missing: " + m_strHeader, MB_OK);
        return false;
    }
    file.Close();
    // The position just run to the engine.
    // Each key is read from the line it opens ("Round=" is never the end of
    // "LastRound=").
    if (IRaceState* pRace = RunningRace()) {
        pRace->SetRound(HeaderInt(strText, "LastRound="));
        pRace->SetHeat(HeaderInt(strText, "LastHeat="));
        pRace->SetStint(HeaderInt(strText, "LastStint="));
    }
    // The position the race goes on from to the settings.
    CIniBatch batch(g_pSettings->GetIniFile());
    g_pSettings->Round.Set(HeaderInt(strText, "Round="));
    g_pSettings->Heat.Set(HeaderInt(strText, "Heat="));
    g_pSettings->Stint.Set(HeaderInt(strText, "Stint="));
    return true;
}

bool CCheckPoint::Restore(int nSlot)
{
    TRACE_ENTER();
    // A save still being written is read whole.
    DrainFileWrites();
    // 1. The slot.
    const int nResolved = ResolveSlot(nSlot);
    SetSlot(nResolved);
    // Before anything is replaced, each file must read as a whole file of its
    // kind and, in a slot saved with its record, be the file the save wrote;
    // one that is not is kept as NAME.bad and replaces nothing, so what it
    // would have replaced stays as it is.
    const unsigned nRefused = SetAsideDamagedFiles(nResolved);
    const auto taken = [nRefused](int nKind) { return (nRefused & (1u << nKind)) == 0; };
    bool bAll = nRefused == 0;
    // 2. The race position.
    if (taken(eSlotHeader)) bAll = ReadHeader() && bAll;
    // 3. The race setup. A file that is not there leaves the setup as it is
    // (read from nothing, every race option would fall back to its default).
    if (taken(eSlotSetup) && RegularFileExists(m_strSetup)) {
        g_pSettings->LoadRaceSetup(m_strSetup);
        g_pSettings->PushRaceStateToEngine();
    } else {
        TraceLine("Checkpoint: " + m_strSetup + " not taken, race setup kept");
        bAll = false;
    }
    // 4. The entry list, which becomes the list of the entry file. A file that
    // is not there leaves the list as it is (read from nothing, the list and
    // its file would be emptied).
    if (taken(eSlotEntry) && RegularFileExists(m_strEntry)) {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        pList->Load(m_strEntry);
    } else {
        TraceLine("Checkpoint: " + m_strEntry + " not taken, entry list kept");
        bAll = false;
    }
    // 5. The statistics (a file that cannot be read changes nothing).
    bAll = taken(eSlotStats) && CStatistics::GetInstance()->ImportText(m_strStats) && bAll;
    // 6. The scoreboard (without a board nothing is read).
    if (taken(eSlotScoreBoard)) {
        bAll = RegularFileExists(m_strScoreBoard) && bAll;
        Scoreboard().ImportScoreBoard(m_strScoreBoard);
    }
    // 7. The race format starts the stint again.
    if (IRaceState* pRace = RunningRace())
        if (std::shared_ptr<IRaceFormat> pFormat = pRace->CurrentFormatShared()) pFormat->StartOfStint();
    return bAll;
}

unsigned CCheckPoint::SetAsideDamagedFiles(int nSlot)
{
    std::string strDamaged;
    unsigned nRefused = 0;
    for (const structRefused& refused : SetAsideRefused(*this, nSlot, ReadRecord(SlotPath(kRecord, nSlot)))) {
        nRefused |= 1u << refused.nKind;
        strDamaged += "\n" + refused.strText +
                      (refused.nKind < eSlotFiles ? std::string(" ") + kSlotKinds[refused.nKind].pszStays : "") + "\n";
    }
    if (!strDamaged.empty())
        BxMessageBox("The checkpoint could not be restored completely: a damaged file replaces nothing.\n" + strDamaged,
                     MB_OK | MB_ICONWARNING);
    return nRefused;
}

// ---------------------------------------------------------------- description

std::string CCheckPoint::DescribeHeader(const std::string& strHeader)
{
    // Each key is read from the line it opens.
    const std::string strDate = HeaderText(strHeader, "Date=");
    const std::string strTime = HeaderText(strHeader, "Time=");
    const std::string strRaceNo = HeaderText(strHeader, "RaceNo=");
    const std::string strRound = HeaderText(strHeader, "Round=");
    const std::string strHeat = HeaderText(strHeader, "Heat=");
    const std::string strStint = HeaderText(strHeader, "Stint=");
    const std::string strLastRound = HeaderText(strHeader, "LastRound=");
    const std::string strLastHeat = HeaderText(strHeader, "LastHeat=");
    const std::string strLastStint = HeaderText(strHeader, "LastStint=");
    // Nothing is left to resume from the position just run, nor from a
    // header without its position.
    if (strRound.empty() || strHeat.empty() || strStint.empty()) return std::string();
    if (strRound == strLastRound && strHeat == strLastHeat && strStint == strLastStint) return std::string();
    IAppContext& ctx = AppContext();
    const std::string strGap = "   ";
    return ctx.GetText(399) + "=" + strRaceNo + strGap + ctx.GetText(197) + "=" + strRound + strGap +
           ctx.GetText(190) + "=" + strHeat + strGap + ctx.GetText(191) + "=" + strStint + strGap +
           ctx.GetText(315) + "=" + strDate + "-" + strTime;
}

std::string CCheckPoint::DescribeResume(int nSlot)
{
    TRACE_ENTER();
    const int nResolved = ResolveSlot(nSlot);
    const std::string strLine = GetDescription(nResolved);
    if (strLine.empty()) return strLine;
    const std::string strRaceType = GetPrivateProfileString("Options", "RaceType", "", SlotPath(kSetup, nResolved));
    return strRaceType.empty() ? strLine : strRaceType + "\n" + strLine;
}

void CCheckPoint::SetAsidePreviousRace()
{
    TRACE_ENTER();
    // Without its header a slot is never offered; the header is kept beside
    // the slots under another name. Done in order with the saves handed to
    // the file-write worker (a save on its way puts its header in place
    // first), and never waiting for the disk on this thread.
    std::vector<std::string> headers;
    for (int nSlot = 1; nSlot <= eSlots; ++nSlot) headers.push_back(SlotPath(kHeader, nSlot));
    FileWriteQueue().Queue([headers = std::move(headers), strFolder = m_strFolder] {
        bool bMoved = false;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (!RegularFileExists(headers[i])) continue;
            const std::string strAside =
                strFolder + "PreviousRace_" + kHeader + CUtil::FormatC("_%02d.txt", static_cast<int>(i) + 1);
            if (std::rename(headers[i].c_str(), strAside.c_str()) == 0)
                bMoved = true;
            else
                TraceLine("Checkpoint: " + headers[i] + " could not be set aside");
        }
        if (bMoved) SyncFolder(FolderOf(strFolder + kHeader));
    });
}

std::string CCheckPoint::GetDescription(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const std::string strPath = SlotPath(kHeader, ResolveSlot(nSlot));
    CTextFile file;
    std::string strText;
    if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strText)) return std::string();
    // A header that is no whole header offers nothing, nor a slot saved with
    // its record whose files are not all as the save wrote them.
    if (!DamageOf(eSlotHeader, strPath).empty()) return std::string();
    const int nResolved = ResolveSlot(nSlot);
    const structSlotRecord record = ReadRecord(SlotPath(kRecord, nResolved));
    for (int nKind = 0; nKind < eSlotFiles; ++nKind)
        if (!NotAsRecorded(record, nKind, SlotPath(nKind, nResolved)).empty()) return std::string();
    return DescribeHeader(strText);
}
