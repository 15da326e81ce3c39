/*
 * Keeps the race's entry list in memory and in the EntryList section of an INI file, with one key
 * per field of each entry, named by the field and a three-digit entry number. Entries are heap
 * objects owned through m_pEntry, each holding eFieldCount strings, and m_nCount, written as
 * NoOfEntries, says how many are in use. Each setter writes its key straight to the file, while
 * sorts, removals and loads from another file rewrite the list through SaveAll. The bitset
 * m_inFile records which keys hold text in the file, so an empty field is written only to clear
 * such a key. Keys left by a longer list are cleared before their index is used again. A single
 * shared instance is made by GetInstance.
 */
#include "CoreCode/Singletons/EntryList.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceModel/LaneServicesHost.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/TextCodec.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char* const kEntryListSection = "EntryList";
const char* const kCountKey = "NoOfEntries";

// The key of every field of every entry, built once.
const std::vector<std::string>& KeyTable()
{
    // Built on first use; function-local static initialisation runs the lambda once, even when
    // several threads call in together.
    static const std::vector<std::string> s_keys = [] {
        static const char* const kPlain[CEntryList::eFieldCount] = {
            "Driver", "Comment", "CarID", "Track", "Heat", "Lane", "QualResult", nullptr, nullptr, nullptr,
            "QualByeTime", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "OffsetLaps", "OffsetPoints",
            "BestTime", "BestLane", "TimeRaced"};
        std::vector<std::string> keys(CEntryList::eMaxEntries * CEntryList::eFieldCount);
        char buf[48];
        for (int i = 0; i < CEntryList::eMaxEntries; ++i)
            for (int f = 0; f < CEntryList::eFieldCount; ++f) {
                // Qualifying stages after the first get the stage in brackets, so stage 2 of entry
                // 7 is "QualResult[2]007", while stage 0 takes the plain name. A race round r
                // (0-based here) adds 1000*r to the number: entry 5 is "RaceResult005" in round 1
                // and "RaceResult2005" in round 3.
                if (f > CEntryList::eQualResult && f < CEntryList::eQualResult + CEntryList::eQualStages)
                    std::snprintf(buf, sizeof buf, "QualResult[%d]%03d", f - CEntryList::eQualResult, i);
                else if (f >= CEntryList::eRaceResult && f < CEntryList::eRaceResult + CEntryList::eRounds)
                    std::snprintf(buf, sizeof buf, "RaceResult%03d", i + 1000 * (f - CEntryList::eRaceResult));
                else
                    std::snprintf(buf, sizeof buf, "%s%03d", kPlain[f], i);
                // slot = index * eFieldCount + field. Load turns a slot back into the entry (slot
                // / eFieldCount) and the field (slot % eFieldCount).
                keys[static_cast<size_t>(i * CEntryList::eFieldCount + f)] = buf;
            }
        return keys;
    }();
    return s_keys;
}

const std::string& Key(int nField, int nIndex)
{
    return KeyTable()[static_cast<size_t>(nIndex * CEntryList::eFieldCount + nField)];
}

// Lower-case key -> its place (index x 32 + field), for reading a whole section.
const std::unordered_map<std::string, int>& KeySlots()
{
    static const std::unordered_map<std::string, int> s_slots = [] {
        std::unordered_map<std::string, int> slots;
        const std::vector<std::string>& keys = KeyTable();
        slots.reserve(keys.size());
        // Keys are stored lower-case, and SlotOfKey lowers the file's key too, so "DRIVER003" and
        // "driver003" find the same slot.
        for (size_t n = 0; n < keys.size(); ++n) slots.emplace(AsciiLower(keys[n]), static_cast<int>(n));
        return slots;
    }();
    return s_slots;
}

// The place of a key of the file, -1 for any other key.
int SlotOfKey(const std::string& strKey)
{
    const auto& slots = KeySlots();
    const auto it = slots.find(AsciiLower(strKey));
    return it == slots.end() ? -1 : it->second;
}

// The keys of a section that hold a text (the first of a key that occurs twice counts).
std::bitset<CEntryList::eMaxEntries * CEntryList::eFieldCount> FilledKeys(
    const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::bitset<CEntryList::eMaxEntries * CEntryList::eFieldCount> seen, filled;
    for (const auto& pair : pairs) {
        const int nSlot = SlotOfKey(pair.first);
        // A repeated key is skipped, so its first value decides the bit, even when that value is
        // empty.
        if (nSlot < 0 || seen.test(static_cast<size_t>(nSlot))) continue;
        seen.set(static_cast<size_t>(nSlot));
        filled.set(static_cast<size_t>(nSlot), !pair.second.empty());
    }
    return filled;
}

bool IsQualField(int nField)
{
    return nField >= CEntryList::eQualResult && nField < CEntryList::eQualResult + CEntryList::eQualStages;
}

bool IsEdgeChar(char c)
{
    // These are the characters that StoredForm protects by quoting when they begin or end a text.
    return c == ' ' || c == '\t' || c == '\'' || c == '"';
}

// 0.005 as the single-precision constant the comparisons use.
const double kSmallest = static_cast<double>(0.005f);

std::string Fixed(double dValue, int nDecimals)
{
    char buf[64];
    // to_chars in fixed format rounds to nDecimals places (3.5 with 2 gives "3.50") and does not
    // use the C locale's decimal separator.
    const auto result = std::to_chars(buf, buf + sizeof(buf), dValue, std::chars_format::fixed, nDecimals);
    return std::string(buf, result.ptr);
}

// "%3d - %s"
std::string PlaceText(int nPlace, const std::string& strText)
{
    // Pads the place to three characters on the left, so 7 gives "  7 - text". A place of 1234 is
    // not cut and gives "1234 - text".
    std::string s = std::to_string(nPlace);
    if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
    return s + " - " + strText;
}

}  // namespace

std::atomic<CEntryList*> CEntryList::s_pInstance{nullptr};
std::mutex CEntryList::s_createLock;

CEntryList* CEntryList::GetInstance()
{
    // Double-checked creation: once the list exists, the first load avoids the lock. The second
    // load, under the lock, keeps two threads from each creating a list.
    CEntryList* pList = s_pInstance.load();
    if (pList) return pList;
    std::lock_guard<std::mutex> guard(s_createLock);
    pList = s_pInstance.load();
    if (!pList) {
        pList = new CEntryList(AppContext().GetDataPath() + "BrexovantEntry.ini");
        s_pInstance.store(pList);
    }
    return pList;
}

void CEntryList::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(s_createLock);
    // exchange clears the pointer under the lock used for creation, so a later GetInstance builds
    // a fresh list from the file.
    delete s_pInstance.exchange(nullptr);
}

CEntryList::CEntryList(const std::string& strPath) : m_strPath(strPath)
{
    TRACE_ENTER();
    // The file is made to exist before Load reads it; a file with no NoOfEntries key gives an
    // empty list.
    CTextFile::EnsureFileExists(m_strPath);
    Load(m_strPath);
    MarkChanged();
}

CEntryList::~CEntryList()
{
    DeleteAll();
}

void CEntryList::DeleteAll()
{
    // Frees every slot, including those past m_nCount. m_nCount itself is left for the caller to
    // reset.
    for (structEntry*& pEntry : m_pEntry) {
        delete pEntry;
        pEntry = nullptr;
    }
}

std::string CEntryList::KeyName(int nField, int nIndex)
{
    // An out-of-range field or index gives an empty name instead of a read past the key table.
    if (nField < 0 || nField >= eFieldCount || nIndex < 0 || nIndex >= eMaxEntries) return std::string();
    return Key(nField, nIndex);
}

std::string CEntryList::StoredForm(int nField, const std::string& strText)
{
    // Qualifying results are always quoted. Other text is quoted only when its first or last
    // character is a blank, tab or quote; a comment that begins with a space, for example, is
    // stored inside single quotes.
    if (IsQualField(nField)) return "'" + strText + "'";
    if (!strText.empty() && (IsEdgeChar(strText.front()) || IsEdgeChar(strText.back()))) return "'" + strText + "'";
    return strText;
}

void CEntryList::Load(const std::string& strPath)
{
    TRACE_ENTER();
    DeleteAll();
    // The whole section in one read; the first of a key that occurs twice counts.
    const auto pairs = GetPrivateProfileSection(kEntryListSection, strPath);
    const int nCount = CountInSection(pairs).value_or(0);
    m_nCount = nCount;
    // Every index below the count gets an object, even one with no key in the file.
    for (int i = 0; i < nCount; ++i) m_pEntry[i] = new structEntry;
    std::bitset<eMaxEntries * eFieldCount> seen;
    for (const auto& pair : pairs) {
        const int nSlot = SlotOfKey(pair.first);
        if (nSlot < 0 || seen.test(static_cast<size_t>(nSlot))) continue;
        seen.set(static_cast<size_t>(nSlot));
        const int i = nSlot / eFieldCount;
        // Keys of entries at or past the count, such as those left by a longer list, are ignored.
        // Text goes through OneLine, as SetField passes it.
        if (i < nCount) m_pEntry[i]->strField[nSlot % eFieldCount] = OneLine(pair.second);
    }
    // Read from the entry file itself: m_inFile is what was just read, and nothing needs writing.
    if (strPath == m_strPath) {
        m_inFile = FilledKeys(pairs);
        return;
    }
    // A list read from elsewhere (a checkpoint) becomes the list of the entry file.
    m_inFile = FilledKeys(GetPrivateProfileSection(kEntryListSection, m_strPath));
    SaveAll();
}

std::optional<int> CEntryList::CountInSection(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // The first key that matches NoOfEntries in any case decides. The result is std::nullopt only
    // when no such key exists.
    for (const auto& pair : pairs)
        if (AsciiLower(pair.first) == AsciiLower(kCountKey)) {
            // The leading integer is clamped: below 1 gives 0, above eMaxEntries - 1 gives
            // eMaxEntries, and anything else is kept.
            const int nCount = CUtil::ParseLeadingInt(pair.second);
            if (nCount < 1) return 0;
            return nCount > eMaxEntries - 1 ? eMaxEntries : nCount;
        }
    return std::nullopt;
}

bool CEntryList::SetCount(int nCount, bool bForce)
{
    TRACE_ENTER();
    // Clamped to 0..eMaxEntries. Only the count changes here; callers allocate or free the entries
    // themselves.
    if (nCount < 0) nCount = 0;
    if (nCount > eMaxEntries) nCount = eMaxEntries;
    if (nCount == m_nCount && !bForce) return false;
    m_nCount = nCount;
    WriteCount();
    MarkChanged();
    return true;
}

void CEntryList::WriteCount()
{
    WritePrivateProfileString(kEntryListSection, kCountKey, std::to_string(m_nCount), m_strPath);
}

void CEntryList::RemoveAll()
{
    TRACE_ENTER();
    DeleteAll();
    // The file starts afresh: no key of the old list is left to come back.
    CWriteBatch batch(*this);
    WritePrivateProfileString(kEntryListSection, nullptr, nullptr, m_strPath);
    // m_inFile is emptied to match the section just erased.
    m_inFile.reset();
    // Forced, so NoOfEntries=0 is written even when m_nCount was already 0, since the key has just
    // gone from the file.
    SetCount(0, true);
    MarkChanged();
}

void CEntryList::RemoveAt(int nIndex)
{
    TRACE_ENTER();
    if (nIndex < 0 || nIndex >= m_nCount) return;
    delete m_pEntry[nIndex];
    // Later entries move down one place. Removing index 1 from 4 entries moves 2 and 3 to 1 and 2
    // and nulls slot 3.
    for (int j = nIndex; j < m_nCount - 1; ++j) m_pEntry[j] = m_pEntry[j + 1];
    m_pEntry[m_nCount - 1] = nullptr;
    --m_nCount;
    MarkChanged();
    // SaveAll writes the shifted entries under their new keys. The old last index's keys stay in
    // the file past the new count: Load ignores them, and SetField clears them before that index
    // is used again.
    SaveAll();
}

int CEntryList::FindByDriver(const std::string& strName) const
{
    // Exact, case-sensitive match on the driver. The first match wins, and -1 means none.
    for (int i = 0; i < m_nCount; ++i)
        if (GetField(i, eDriver) == strName) return i;
    return -1;
}

std::string CEntryList::GetField(int nIndex, int nField) const
{
    // An index outside the list, a field outside the table or a missing entry all read as empty
    // text.
    if (nIndex < 0 || nIndex >= m_nCount || nField < 0 || nField >= eFieldCount) return std::string();
    const structEntry* pEntry = m_pEntry[nIndex];
    return pEntry ? pEntry->strField[nField] : std::string();
}

std::string CEntryList::GetQualResult(int nIndex, int nStage) const
{
    BX_ASSERT(nStage >= 0 && nStage < eQualStages, "Invalid Q-Stage");
    return GetField(nIndex, eQualResult + nStage);
}

std::string CEntryList::GetRaceResult(int nIndex, int nRound) const
{
    // Rounds are numbered from 1, so round 1 is field eRaceResult.
    if (nRound < 1 || nRound > eRounds) return std::string();
    return GetField(nIndex, eRaceResult + nRound - 1);
}

int CEntryList::GetTimeRacedValue(int nIndex) const
{
    return CUtil::ParseLeadingInt(GetTimeRaced(nIndex));
}

double CEntryList::GetBestTimeValue(int nIndex) const
{
    return CUtil::ConvertLapTimeText(GetBestTime(nIndex));
}

int CEntryList::GetHeatNumber(int nIndex) const
{
    const int nHeat = CUtil::ParseLeadingInt(GetField(nIndex, eHeat));
    // A heat above eMaxEntries reads as 0.
    return nHeat > eMaxEntries ? 0 : nHeat;
}

int CEntryList::GetLaneNumber(int nIndex) const
{
    return CUtil::ParseLeadingInt(GetField(nIndex, eLane));
}

int CEntryList::GetTrackNumber(int nIndex) const
{
    return CUtil::ParseLeadingInt(GetField(nIndex, eTrack));
}

void CEntryList::WriteKey(int nIndex, int nField, const std::string& strText)
{
    WritePrivateProfileString(kEntryListSection, Key(nField, nIndex), StoredForm(nField, strText), m_strPath);
    // The bit then records whether the file holds text under that key, so writing "" clears it.
    m_inFile.set(static_cast<size_t>(nIndex * eFieldCount + nField), !strText.empty());
}

void CEntryList::ClearStaleKeys(int nIndex, int nExceptField)
{
    // Writes empty text over every key of the entry that m_inFile shows holding text, except
    // nExceptField, which the caller writes next.
    for (int f = 0; f < eFieldCount; ++f)
        if (f != nExceptField && m_inFile.test(static_cast<size_t>(nIndex * eFieldCount + f)))
            WriteKey(nIndex, f, std::string());
}

bool CEntryList::SetField(int nIndex, int nField, const std::string& strTextIn)
{
    TRACE_ENTER();
    // The index may lie past the count, up to eMaxEntries - 1, and then the list grows.
    if (nIndex < 0 || nIndex >= eMaxEntries || nField < 0 || nField >= eFieldCount) return false;
    // What a text can be in the file, in memory as in the file so both stay alike.
    const std::string strText = OneLine(strTextIn);
    bool bCreated = false;
    std::optional<CIniBatch> batch;
    // Take 3 entries and SetField(5, ...). Slots 3 and 4 are left null with their old keys
    // cleared, entry 5 is made and its other old keys are cleared. NoOfEntries=6 is written before
    // the field itself.
    if (nIndex >= m_nCount) {
        // A new entry, and absent ones up to it. Whatever an earlier, longer
        // list left in the file under their keys must not come back when the
        // file is read again.
        batch.emplace(m_strPath);
        for (int j = m_nCount; j < nIndex; ++j) {
            delete m_pEntry[j];
            m_pEntry[j] = nullptr;
            ClearStaleKeys(j, -1);
        }
        delete m_pEntry[nIndex];
        m_pEntry[nIndex] = new structEntry;
        ClearStaleKeys(nIndex, nField);
        SetCount(nIndex + 1, false);
        bCreated = true;
    } else if (!m_pEntry[nIndex]) {
        // A slot below the count can be null after an earlier SetField grew the list past it.
        m_pEntry[nIndex] = new structEntry;
    }
    structEntry& entry = *m_pEntry[nIndex];
    const bool bLast = nIndex == m_nCount - 1;
    // An unchanged text returns false and writes nothing, except for a new entry or the last one,
    // which are always written.
    if (!bCreated && !bLast && entry.strField[nField] == strText) return false;
    entry.strField[nField] = strText;
    WriteKey(nIndex, nField, strText);
    MarkChanged();
    return true;
}

bool CEntryList::SetQualResult(int nIndex, const std::string& strText, int nStage)
{
    BX_ASSERT(nStage >= 0 && nStage < eQualStages, "Invalid Q-Stage");
    return SetField(nIndex, eQualResult + nStage, strText);
}

bool CEntryList::SetRaceResult(int nIndex, const std::string& strText, int nRound)
{
    if (nRound < 1 || nRound > eRounds) return false;
    return SetField(nIndex, eRaceResult + nRound - 1, strText);
}

bool CEntryList::SetOffsetLapsValue(int nIndex, double dValue)
{
    // Values at or below kSmallest, such as 0 or negatives, store empty text and clear the key. As
    // the float form of 0.005, kSmallest lies just below 0.005, so exactly 0.005 still counts as a
    // value.
    return SetOffsetLaps(nIndex, dValue > kSmallest ? CUtil::FormatLaps(dValue, false) : std::string());
}

bool CEntryList::SetOffsetPointsValue(int nIndex, double dValue)
{
    return SetOffsetPoints(nIndex, dValue > kSmallest ? CUtil::FormatLaps(dValue, false) : std::string());
}

bool CEntryList::SetRaceResultValue(int nIndex, double dValue, int nRound)
{
    return SetRaceResult(nIndex, dValue > kSmallest ? CUtil::FormatLaps(dValue, false) : std::string(), nRound);
}

bool CEntryList::SetRaceResultDecimal(int nIndex, double dValue, int nRound)
{
    // Written with two decimals through Fixed, not through FormatLaps as SetRaceResultValue does.
    return SetRaceResult(nIndex, dValue > kSmallest ? Fixed(dValue, 2) : std::string(), nRound);
}

bool CEntryList::SetRaceResultTime(int nIndex, double dSeconds, int nRound)
{
    return SetRaceResult(nIndex, dSeconds > kSmallest ? CUtil::FormatRaceTime(dSeconds) : std::string(), nRound);
}

bool CEntryList::SetHeatNumber(int nIndex, int nHeat)
{
    return SetHeat(nIndex, std::to_string(nHeat));
}

bool CEntryList::SetTrackNumber(int nIndex, int nTrack)
{
    return SetTrack(nIndex, std::to_string(nTrack));
}

bool CEntryList::SetTimeRacedNumber(int nIndex, int nTimeRaced)
{
    return SetTimeRaced(nIndex, std::to_string(nTimeRaced));
}

bool CEntryList::SetLaneNumber(int nIndex, int nLane)
{
    // 0 clears the lane. A lane from 1 to NumberOfLanes is stored with the label of colour index
    // nLane - 1, so lane 2 gives "2 (" + label + ")". Any other number is stored plainly, and
    // GetLaneNumber reads back the leading number.
    if (nLane == 0) return SetLane(nIndex, std::string());
    if (nLane >= 1 && nLane <= g_pSettings->NumberOfLanes.Get())
        return SetLane(nIndex, std::to_string(nLane) + " (" + CLaneColours::GetInstance()->GetColourLabel(nLane - 1) + ")");
    return SetLane(nIndex, std::to_string(nLane));
}

void CEntryList::Swap(int a, int b)
{
    // Swaps the entry pointers only, with no bounds check, no file write and no MarkChanged; the
    // sorts do those afterwards.
    std::swap(m_pEntry[a], m_pEntry[b]);
}

void CEntryList::SortByQualResult(int nStage, int nCount)
{
    TRACE_ENTER();
    BX_ASSERT(nStage >= 0 && nStage < eQualStages, "Invalid Q-Stage");
    // Only the first nCount entries, clamped to 0..m_nCount, are sorted; the rest keep their
    // places.
    if (nCount > m_nCount) nCount = m_nCount;
    if (nCount < 0) nCount = 0;
    const long nMode = g_pSettings->QualMode.Get();
    // QualMode 1 or 4 ranks by the number in the result, highest first. Other modes rank by text,
    // ascending by byte value.
    const bool bByNumber = nMode == 1 || nMode == 4;
    const int nField = eQualResult + nStage;
    std::vector<std::string> text(static_cast<size_t>(nCount));
    std::vector<double> number(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        text[i] = GetField(i, nField);
        // Texts and numbers sit in parallel arrays that are swapped with the entries, so each
        // result is read and converted once.
        number[i] = bByNumber ? ConvertCsTimeToNumber(text[i]) : 0.0;
    }
    // Exchange sort: neighbours swap only when strictly out of order.
    for (bool bSwapped = true; bSwapped;) {
        bSwapped = false;
        for (int i = 0; i + 1 < nCount; ++i) {
            // Equal keys never swap, so tied entries keep their order.
            const bool bOut = bByNumber ? number[i] < number[i + 1] : text[i].compare(text[i + 1]) > 0;
            if (!bOut) continue;
            Swap(i, i + 1);
            std::swap(text[i], text[i + 1]);
            std::swap(number[i], number[i + 1]);
            bSwapped = true;
        }
    }
    // Each sorted entry's eQualResult field becomes its place and result. By number the formatted
    // value is used. By text the result runs from its first non-blank to the next blank, so "
    // 12.3 laps" in first place becomes "  1 - 12.3".
    for (int i = 0; i < nCount; ++i) {
        std::string strResult;
        if (bByNumber) {
            strResult = CUtil::FormatLaps(number[i], false);
        } else {
            strResult = CUtil::TrimLeft(text[i], " ");
            const size_t nBlank = strResult.find(' ');
            if (nBlank != std::string::npos) strResult.resize(nBlank);
        }
        if (!m_pEntry[i]) m_pEntry[i] = new structEntry;
        m_pEntry[i]->strField[eQualResult] = PlaceText(i + 1, strResult);
    }
    MarkChanged();
    SaveAll();
}

void CEntryList::SortByRaceResult()
{
    TRACE_ENTER();
    const int nCount = m_nCount;
    // Results in laps sort highest first; times sort lowest first.
    const bool bDescending = LaneServicesHost().IsResultInLaps();
    // An entry without a result (a run never driven or not finished) ranks
    // behind every entry with one, whichever the direction: read as 0 it
    // would lead a list of times and push real results out of a cut list.
    std::vector<double> number(static_cast<size_t>(nCount));
    std::vector<char> none(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        const std::string strResult = GetRaceResult(i, 1);
        // Only round 1 is compared, and a result made only of blanks counts as none.
        none[i] = strResult.find_first_not_of(' ') == std::string::npos;
        number[i] = none[i] ? 0.0 : ConvertCsTimeToNumber(strResult);
    }
    for (bool bSwapped = true; bSwapped;) {
        bSwapped = false;
        for (int i = 0; i + 1 < nCount; ++i) {
            bool bOut;
            // Two missing results never swap, and a missing one moves behind a present one. Times
            // [none, 12.5, 11.9] end as [11.9, 12.5, none].
            if (none[i] || none[i + 1])
                bOut = none[i] && !none[i + 1];
            else
                bOut = bDescending ? number[i] < number[i + 1] : number[i] > number[i + 1];
            if (!bOut) continue;
            Swap(i, i + 1);
            std::swap(number[i], number[i + 1]);
            std::swap(none[i], none[i + 1]);
            bSwapped = true;
        }
    }
    MarkChanged();
    SaveAll();
}

void CEntryList::SortByRaceResultAndTruncate(int nCount)
{
    TRACE_ENTER();
    // One batch covers the sort's SaveAll and the count written when the list is cut.
    CWriteBatch batch(*this);
    SortByRaceResult();
    if (nCount < 0) nCount = 0;
    // A cut at or above the count only sorts.
    if (nCount >= m_nCount) return;
    // Entries past the cut are freed. Their keys stay in the file beyond the new NoOfEntries,
    // where Load ignores them.
    for (int i = nCount; i < m_nCount; ++i) {
        delete m_pEntry[i];
        m_pEntry[i] = nullptr;
    }
    SetCount(nCount, false);
}

void CEntryList::SaveAll()
{
    TRACE_ENTER();
    CWriteBatch batch(*this);
    WriteCount();
    for (int i = 0; i < m_nCount; ++i)
        for (int f = 0; f < eFieldCount; ++f) {
            const std::string strText = m_pEntry[i] ? m_pEntry[i]->strField[f] : std::string();
            // A field is written when it has text or when m_inFile shows its key holding text.
            // Fields empty both in memory and in the file are skipped, so they cost no writes.
            if (!strText.empty() || m_inFile.test(static_cast<size_t>(i * eFieldCount + f))) WriteKey(i, f, strText);
        }
}
