// The lap statistics of a heat race: for every driver the result of each lane
// he raced, and the orders computed from them (lane ranks per driver, driver
// ranks per lane, the best lane and driver by lap time, by result and by
// efficiency, and the rank of each driver after each stint).
//
// The heat-race formats insert a record at the end of every stint; the
// statistics window selects a heat, calculates and reads the selected records
// and the summaries; checkpoints save and restore the records as text.
//
// GUI thread only.
#pragma once

#include "CoreCode/Singletons/StatRecord.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A calculation that cannot go on, or an index outside the selected records.
// The statistics window reports what() to the user.
class CStatisticsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Per lane the best value, and the best lane and best record (index into the
// selected records) by that value; -1 for none.
struct StructStatSummary
{
    float fLaneBest[StructStatRecord::eLanes] = {};
    int nBestLane = 0;
    int nBestDriver = 0;
};

class CStatistics
{
public:
    enum { eLanes = StructStatRecord::eLanes };

    static CStatistics* GetInstance();
    static CStatistics* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();  // by the core's wiring at shut-down
    virtual ~CStatistics() = default;
    CStatistics(const CStatistics&) = delete;
    CStatistics& operator=(const CStatistics&) = delete;

    // One stint's result of a driver on a lane (0-7); a driver named "-" (an
    // empty lane) inserts nothing.
    void AddResult(const std::string& strName, const std::string& strClass, int nLane, int nHeat, float fResult,
                   float fCumulative, float fCarried, float fBestLap, const std::string& strComment,
                   uint8_t bRecordFlag);
    // The same with the start lane and the import flag (an import stores the
    // given name and lane result as they are).
    void InsertData(const std::string& strName, const std::string& strClass, int nLane, int nHeat, float fResult,
                    float fCumulative, float fCarried, float fBestLap, const std::string& strComment,
                    uint8_t bRecordFlag, int nStartLane, bool bImport);
    // The driver's name, in a move-up heat race with "Heat-<current heat>" added.
    static std::string MakeRecordName(const std::string& strDriver);

    // Selects the records of the heat (0: all) and computes every rank and
    // summary; false when no record belongs to the heat. Throws
    // CStatisticsError when the lane rotation leaves the lanes.
    bool Calculate(int nHeat);
    int GetCount() const { return static_cast<int>(m_selected.size()); }
    // A copy of a selected record; throws CStatisticsError outside 0..count-1.
    StructStatRecord GetRecord(int nIndex) const;
    // Every record removed, the summaries reset.
    void Clear();

    // The text form: one line per record and lane below NumberOfLanes.
    bool ExportText(const std::string& strPath);
    // The text ExportText writes.
    std::string GetExportText() const;
    // Replaces every record by those of the file; false (and nothing
    // changed) when the file cannot be read. Lines whose lane or start lane
    // lies outside 0-7 are left out.
    bool ImportText(const std::string& strPath);
    // The same from the file's text.
    void ImportFromText(const std::string& strText);

    // A manual correction of a driver's distance on a lane.
    void ZoneCorrection(const std::string& strDriver, int nLane, double dOld, double dNew, bool bCommentMode);

    // All records as inserted (read by the tests and the checkpoint).
    const std::vector<StructStatRecord>& GetAllRecords() const { return m_records; }

private:
    CStatistics();
    void RankLapTimes(int nLanes);
    void RankResults(int nLanes, bool bSmallestBest);
    void RankComments();
    void CalculateEfficiency(int nLanes, int nStyle);
    void RankStints(bool bSmallestBest);

    static std::atomic<CStatistics*> s_pInstance;

    std::vector<StructStatRecord> m_records;   // all records, as inserted
    std::vector<StructStatRecord> m_selected;  // the selected heat's records, with the computed columns

public:
    // The summaries of the last calculation, read directly by the statistics window.
    StructStatSummary m_lapTime;
    StructStatSummary m_result;
    StructStatSummary m_efficiency;
    uint8_t bHasComments = 0;  // some inserted record carried a comment
};
