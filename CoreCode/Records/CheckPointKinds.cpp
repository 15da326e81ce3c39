// Whether each file of a checkpoint slot is a whole file of its kind
// (DamageOf, KindDamage): the race position, a race setup, an entry list,
// statistics and scoreboard rows as a save writes them.
#include "CoreCode/Records/CheckPointSlotRecord.h"

#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {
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

// The drivers of the race in progress that have a result in its round (they
// raced a stint of it, so the statistics hold their records), and how many
// distinct drivers its entry list names.
struct structRaceDrivers
{
    std::vector<std::string> raced;
    size_t nNamed = 0;
};
structRaceDrivers RaceDrivers()
{
    structRaceDrivers drivers;
    CEntryList* pList = CEntryList::GetInstance();
    CEntryList::CScopedLock lock(*pList);
    const int nRound = g_pSettings ? static_cast<int>(g_pSettings->Round.Get()) : 1;
    std::set<std::string> named;
    for (int i = 0; i < pList->GetCount(); ++i) {
        const std::string strDriver = pList->GetDriver(i);
        if (strDriver.empty()) continue;
        named.insert(strDriver);
        if (!pList->GetRaceResult(i, nRound).empty()) drivers.raced.push_back(strDriver);
    }
    drivers.nNamed = named.size();
    return drivers;
}

// Statistics lines: name, class, lane, heat, start lane, four numbers,
// comment, record flag (the name may hold tabs); each record one line per
// lane of the track, lanes 0, 1, ... in order, each a lane the statistics
// hold. Held against the race in progress (no record vouches for it), one
// that holds records holds one of each driver with a result in the race's
// round (the
// name, or the name and its heat as a move-up heat race names it), so that
// a copy cut at a record's end is not taken for whole.
std::string WhyNoStatistics(const std::vector<std::string_view>& lines, bool bAgainstRace)
{
    std::set<std::string, std::less<>> names;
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
        // The name: the cells before the last ten.
        names.emplace(lines[n].substr(0, static_cast<size_t>(cells[c - 10].data() - lines[n].data()) - 1));
    }
    const int nLanes = lanes.empty() ? 0 : *std::max_element(lanes.begin(), lanes.end()) + 1;
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i] != static_cast<int>(i % static_cast<size_t>(nLanes)) ||
            (i + 1 == lanes.size() && lanes[i] != nLanes - 1))
            return "It is no whole statistics text: a record lacks the lines of some lanes";
    // Only the heat-race formats keep statistics: a copy without records
    // holds nothing to check.
    if (!bAgainstRace || names.empty()) return std::string();
    for (const std::string& strDriver : RaceDrivers().raced) {
        const auto it = names.lower_bound(strDriver);
        if (it != names.end() && (*it == strDriver || it->rfind(strDriver + " ", 0) == 0)) continue;
        return "It is no whole statistics text: it holds no line of " + strDriver +
               ", who has a result in the race in progress";
    }
    return std::string();
}

// Scoreboard rows: fifteen cells, each followed by a tab. Held against the
// race in progress (no record vouches for it), a copy that holds rows holds
// one for each driver the race's entry list names, so that a copy cut at a
// line end is not taken for whole.
std::string WhyNoScoreBoard(const std::vector<std::string_view>& lines, bool bAgainstRace)
{
    size_t nRows = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        if (lines[n].back() != '\t' || std::count(lines[n].begin(), lines[n].end(), '\t') < 15)
            return CUtil::FormatC("It is no scoreboard text: line %d is no scoreboard row", static_cast<int>(n + 1));
        ++nRows;
    }
    if (!bAgainstRace || nRows == 0) return std::string();
    if (const size_t nNamed = RaceDrivers().nNamed; nRows < nNamed)
        return CUtil::FormatC("It is no whole scoreboard text: it holds %zu rows, but the race in progress has %zu "
                              "drivers",
                              nRows, nNamed);
    return std::string();
}
// The cells of a line split at its tabs.
std::vector<std::string_view> TabCells(std::string_view line)
{
    std::vector<std::string_view> cells;
    for (;;) {
        const size_t nTab = line.find('\t');
        cells.push_back(line.substr(0, nTab));
        if (nTab == std::string_view::npos) return cells;
        line.remove_prefix(nTab + 1);
    }
}

// A result as the entry list writes a distance or a score (" 4.99"); false
// for any other text (a race time, nothing).
bool ResultNumber(const std::string& strText, double& dValue)
{
    const std::string_view text = Trimmed(strText);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), dValue);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The entry copy's drivers with their result in the round (empty: none or
// no number).
std::map<std::string, std::string> EntryCopyResults(const std::string& strEntryPath, int nRound)
{
    std::map<std::string, std::string> results;
    const auto pairs = GetPrivateProfileSection("EntryList", strEntryPath);
    std::map<std::string, std::string> keys;
    for (const auto& [strKey, strValue] : pairs) keys.emplace(AsciiLower(strKey), strValue);
    const int nCount = CEntryList::CountInSection(pairs).value_or(0);
    const auto Value = [&keys](const std::string& strKey) {
        const auto it = keys.find(AsciiLower(strKey));
        return it == keys.end() ? std::string() : it->second;
    };
    for (int i = 0; i < nCount; ++i) {
        const std::string strDriver = Value(CEntryList::KeyName(CEntryList::eDriver, i));
        if (strDriver.empty()) continue;
        const int nField = CEntryList::eRaceResult + std::clamp(nRound, 1, static_cast<int>(CEntryList::eRounds)) - 1;
        results.emplace(strDriver, Value(CEntryList::KeyName(nField, i)));
    }
    return results;
}

// The entry copy's driver a statistics record or scoreboard row names (a
// move-up heat race's record names the driver and the heat); null for none.
const std::pair<const std::string, std::string>* DriverOf(const std::map<std::string, std::string>& results,
                                                          std::string_view name)
{
    for (const auto& entry : results)
        if (name == entry.first ||
            (name.size() > entry.first.size() && name.substr(0, entry.first.size()) == entry.first &&
             name[entry.first.size()] == ' '))
            return &entry;
    return nullptr;
}
}  // namespace

std::string CCheckPoint::CopyDisagreement(int nKind, const std::string& strPath, const std::string& strEntryPath,
                                          int nRound)
{
    if (nKind != eSlotStats && nKind != eSlotScoreBoard) return std::string();
    std::string strBytes;
    if (!RegularFileExists(strPath) || !RegularFileExists(strEntryPath) || !ReadFileBytes(strPath, strBytes))
        return std::string();
    const std::map<std::string, std::string> results = EntryCopyResults(strEntryPath, nRound);
    const std::string strCopy = " of the entry list copy saved with it";
    if (nKind == eSlotScoreBoard) {
        // Each row of this track (its source cell empty: rows of linked
        // tracks name their own drivers) names a driver of the entry copy.
        for (std::string_view line : SlotFileLines(strBytes)) {
            const std::vector<std::string_view> cells = TabCells(line);
            if (cells.size() < 15 || !cells[13].empty() || cells[5].empty()) continue;
            if (!DriverOf(results, cells[5]))
                return "It does not agree with the checkpoint's other files: its row of " + std::string(cells[5]) +
                       " names no driver" + strCopy;
        }
        return std::string();
    }
    // Each record's total after its last lane is the driver's result in the
    // entry copy: a copy of another stint holds other totals.
    std::map<std::string, double, std::less<>> totals;
    for (std::string_view line : SlotFileLines(strBytes)) {
        const std::vector<std::string_view> cells = TabCells(line);
        if (cells.size() < 11) continue;
        const size_t c = cells.size();
        const std::string_view name = line.substr(0, static_cast<size_t>(cells[c - 10].data() - line.data()) - 1);
        double dTotal = 0;
        std::from_chars(cells[c - 5].data(), cells[c - 5].data() + cells[c - 5].size(), dTotal);
        auto it = totals.find(name);
        if (it == totals.end()) it = totals.emplace(std::string(name), dTotal).first;
        it->second = std::max(it->second, dTotal);
    }
    for (const auto& [strName, dTotal] : totals) {
        const auto* pDriver = DriverOf(results, strName);
        if (!pDriver)
            return "It does not agree with the checkpoint's other files: its record of " + strName +
                   " names no driver" + strCopy;
        double dResult = 0;
        if (!ResultNumber(pDriver->second, dResult)) continue;
        if (std::abs(dResult - dTotal) > 0.005)
            return CUtil::FormatC("It does not agree with the checkpoint's other files: its total of %s is %.2f, but "
                                  "the entry list copy saved with it holds the result %.2f",
                                  strName.c_str(), dTotal, dResult);
    }
    return std::string();
}

std::string CCheckPoint::SlotPath(int nKind, int nSlot) const { return SlotPath(kSlotKinds[nKind].pszName, nSlot); }

std::string CCheckPoint::DamageOf(int nKind, const std::string& strPath) { return KindDamage(nKind, strPath, true); }

std::string CCheckPoint::KindDamage(int nKind, const std::string& strPath, bool bAgainstRace)
{
    struct stat st
    {
    };
    if (::stat(strPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? std::string()
                   : std::string("It could not be read (") + StoredFileErrorText(errno) + ")";
    if (S_ISDIR(st.st_mode)) return "It is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "It is no plain file";
    std::string strBytes;
    if (!ReadFileBytes(strPath, strBytes))
        return std::string("It could not be read (") + StoredFileErrorText(errno) + ")";
    if (strBytes.empty()) return "It is empty";
    if (strBytes.find('\0') != std::string::npos) return "It holds bytes that are no text";
    // What the file is judged by its whole lines; a last line without its
    // line end is what a cut leaves.
    const bool bCut = strBytes.back() != '\n';
    std::vector<std::string_view> lines = SlotFileLines(strBytes);
    if (bCut && nKind != eSlotHeader) lines.pop_back();
    std::string strWhy;
    switch (nKind) {
    case eSlotHeader: strWhy = WhyNoPosition(lines); break;
    case eSlotSetup: strWhy = WhyNoRaceSetup(lines); break;
    case eSlotEntry: strWhy = WhyNoEntryList(lines, strPath, bAgainstRace); break;
    case eSlotStats: strWhy = WhyNoStatistics(lines, bAgainstRace); break;
    case eSlotScoreBoard: strWhy = WhyNoScoreBoard(lines, bAgainstRace); break;
    default: break;
    }
    if (strWhy.empty() && bCut) strWhy = "It ends in the middle of a line: it was cut short";
    return strWhy;
}
