// The entry list: up to 350 drivers of the race day with their results, 32
// texts each. Every change is written through to BrexovantEntry.ini in the
// data folder at once, so the file mirrors the list and survives a crash.
//
// File: section "EntryList", key "NoOfEntries" with the count, and one key
// per field and entry, the entry index written with "%03d": Driver005,
// QualResult[2]005 (stage 2), RaceResult2005 (round 3: index + 1000 x
// (round - 1)). Qualifying results are written in single quotes so blanks
// at either end survive; so is any other text that begins or ends with a
// blank or a quote.
//
// The getters and setters take no lock; work across threads or several steps
// that needs a consistent list holds Lock()/Unlock() around it.
#pragma once

#include "Platform/Files/IniFile.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CEntryList
{
public:
    static constexpr int eMaxEntries = 350;
    static constexpr int eQualStages = 4;
    static constexpr int eRounds = 16;
    // The 32 texts of an entry, in their order.
    enum EField {
        eDriver = 0,
        eComment = 1,
        eCarID = 2,
        eTrack = 3,
        eHeat = 4,
        eLane = 5,
        eQualResult = 6,  // stages 0..3: 6..9
        eQualByeTime = 10,
        eRaceResult = 11,  // rounds 1..16: 11..26
        eOffsetLaps = 27,
        eOffsetPoints = 28,
        eBestTime = 29,
        eBestLane = 30,
        eTimeRaced = 31,
    };
    static constexpr int eFieldCount = 32;

    struct structEntry
    {
        std::string strField[eFieldCount];
        unsigned char bFlag = 0;  // in memory only
    };

    // Everything written while the scope lives lands in the entry file in one
    // replace when it ends: hold one around work that writes many entries.
    class CWriteBatch
    {
    public:
        explicit CWriteBatch(CEntryList& list) : m_batch(list.GetPath()) {}

    private:
        CIniBatch m_batch;
    };

    // Holds the list's lock (Lock/Unlock) while the scope lives.
    class CScopedLock
    {
    public:
        explicit CScopedLock(CEntryList& list) : m_list(list) { m_list.Lock(); }
        ~CScopedLock() { m_list.Unlock(); }
        CScopedLock(const CScopedLock&) = delete;
        CScopedLock& operator=(const CScopedLock&) = delete;

    private:
        CEntryList& m_list;
    };

    // The list over data folder + "BrexovantEntry.ini", created and loaded on
    // first use (the file is created empty when missing).
    static CEntryList* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CEntryList* PeekInstance() { return s_pInstance.load(); }
    // Called by the core's wiring at shut-down.
    static void DestroyInstance();
    virtual ~CEntryList();
    CEntryList(const CEntryList&) = delete;
    CEntryList& operator=(const CEntryList&) = delete;

    // Reads the list from a file: the entry file, or a checkpoint's copy of
    // it, which is then written through to the entry file.
    void Load(const std::string& strPath);
    // The count of entries Load reads from the pairs of a file's EntryList
    // section (GetPrivateProfileSection): the first NoOfEntries value's
    // leading number, below 1 as 0, above 349 as 350; nullopt when the
    // section holds no NoOfEntries. The entries up to the count need no keys:
    // an entry without any reads as empty.
    static std::optional<int> CountInSection(const std::vector<std::pair<std::string, std::string>>& pairs);
    const std::string& GetPath() const { return m_strPath; }

    int GetCount() const { return m_nCount; }
    bool SetCount(int nCount, bool bForce);
    void RemoveAll();
    void RemoveAt(int nIndex);
    int FindByDriver(const std::string& strName) const;
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    bool TestAndClearChanged() { return m_bChanged.exchange(false); }
    // Counts every change of the list (never cleared): a reader that keeps
    // something computed from the list compares it with the count it saw.
    uint64_t GetChangeCount() const { return m_nChangeCount.load(std::memory_order_acquire); }

    // Getters: a copy of the text; the empty text outside the list.
    std::string GetDriver(int nIndex) const { return GetField(nIndex, eDriver); }
    std::string GetComment(int nIndex) const { return GetField(nIndex, eComment); }
    std::string GetCarID(int nIndex) const { return GetField(nIndex, eCarID); }
    std::string GetTrack(int nIndex) const { return GetField(nIndex, eTrack); }
    std::string GetHeat(int nIndex) const { return GetField(nIndex, eHeat); }
    std::string GetLane(int nIndex) const { return GetField(nIndex, eLane); }
    std::string GetQualResult(int nIndex, int nStage) const;
    std::string GetQualByeTime(int nIndex) const { return GetField(nIndex, eQualByeTime); }
    std::string GetRaceResult(int nIndex, int nRound) const;
    std::string GetOffsetLaps(int nIndex) const { return GetField(nIndex, eOffsetLaps); }
    std::string GetOffsetPoints(int nIndex) const { return GetField(nIndex, eOffsetPoints); }
    std::string GetBestTime(int nIndex) const { return GetField(nIndex, eBestTime); }
    std::string GetBestLane(int nIndex) const { return GetField(nIndex, eBestLane); }
    std::string GetTimeRaced(int nIndex) const { return GetField(nIndex, eTimeRaced); }
    int GetTimeRacedValue(int nIndex) const;
    // BestTime in seconds; the no-time value when the entry has no best time
    // (empty, or "---" after a stint without a timed lap).
    double GetBestTimeValue(int nIndex) const;
    // Heat, Lane and Track as numbers (the integer at the start of the text,
    // 0 for a text that is not a number; "3 (Green)" is lane 3). A Heat above
    // the entry limit cannot be a heat with drivers and reads as 0.
    int GetHeatNumber(int nIndex) const;
    int GetLaneNumber(int nIndex) const;
    int GetTrackNumber(int nIndex) const;

    // Setters: true when the key was written.
    bool SetDriver(int nIndex, const std::string& strText) { return SetField(nIndex, eDriver, strText); }
    bool SetComment(int nIndex, const std::string& strText) { return SetField(nIndex, eComment, strText); }
    bool SetCarID(int nIndex, const std::string& strText) { return SetField(nIndex, eCarID, strText); }
    bool SetTrack(int nIndex, const std::string& strText) { return SetField(nIndex, eTrack, strText); }
    bool SetHeat(int nIndex, const std::string& strText) { return SetField(nIndex, eHeat, strText); }
    bool SetLane(int nIndex, const std::string& strText) { return SetField(nIndex, eLane, strText); }
    bool SetQualResult(int nIndex, const std::string& strText, int nStage);
    bool SetQualByeTime(int nIndex, const std::string& strText) { return SetField(nIndex, eQualByeTime, strText); }
    bool SetRaceResult(int nIndex, const std::string& strText, int nRound);
    bool SetOffsetLaps(int nIndex, const std::string& strText) { return SetField(nIndex, eOffsetLaps, strText); }
    bool SetOffsetPoints(int nIndex, const std::string& strText) { return SetField(nIndex, eOffsetPoints, strText); }
    bool SetBestTime(int nIndex, const std::string& strText) { return SetField(nIndex, eBestTime, strText); }
    bool SetBestLane(int nIndex, const std::string& strText) { return SetField(nIndex, eBestLane, strText); }
    bool SetTimeRaced(int nIndex, const std::string& strText) { return SetField(nIndex, eTimeRaced, strText); }

    // Setters from numbers.
    bool SetOffsetLapsValue(int nIndex, double dValue);
    bool SetOffsetPointsValue(int nIndex, double dValue);
    bool SetRaceResultValue(int nIndex, double dValue, int nRound);
    bool SetRaceResultDecimal(int nIndex, double dValue, int nRound);
    bool SetRaceResultTime(int nIndex, double dSeconds, int nRound);
    bool SetHeatNumber(int nIndex, int nHeat);
    bool SetTrackNumber(int nIndex, int nTrack);
    bool SetTimeRacedNumber(int nIndex, int nTimeRaced);
    bool SetLaneNumber(int nIndex, int nLane);

    // Sorts; the sorted list is written through as a whole. By race result:
    // round 1, descending while results are in laps, else ascending; entries
    // without a result go behind all others in either direction.
    void SortByQualResult(int nStage, int nCount);
    void SortByRaceResult();
    void SortByRaceResultAndTruncate(int nCount);

    // The key of a field of an entry ("Driver005", "RaceResult2005" ...).
    static std::string KeyName(int nField, int nIndex);
    // The form a text is written in (quoted where reading would change it).
    static std::string StoredForm(int nField, const std::string& strText);

    // Access by field number (0..31).
    std::string GetField(int nIndex, int nField) const;
    bool SetField(int nIndex, int nField, const std::string& strText);

private:
    explicit CEntryList(const std::string& strPath);
    void MarkChanged()
    {
        m_bChanged = true;
        m_nChangeCount.fetch_add(1, std::memory_order_acq_rel);
    }
    void DeleteAll();
    void WriteCount();
    void WriteKey(int nIndex, int nField, const std::string& strText);
    // Empties the file's stale keys of an entry that comes into being.
    void ClearStaleKeys(int nIndex, int nExceptField);
    // Writes every entry and the count through to the entry file.
    void SaveAll();
    void Swap(int a, int b);

    static std::atomic<CEntryList*> s_pInstance;
    static std::mutex s_createLock;

    structEntry* m_pEntry[eMaxEntries] = {};
    int m_nCount = 0;
    std::recursive_mutex m_lock;
    std::string m_strPath;
    std::atomic<bool> m_bChanged{false};
    std::atomic<uint64_t> m_nChangeCount{0};
    // Which keys hold a non-empty text in the entry file (entry x 32 + field),
    // so entries that come into being know what to empty without reading.
    std::bitset<eMaxEntries * eFieldCount> m_inFile;
};
