// Recording fakes of what lap processing reaches: the lap services, the
// announcer queue and the history log record every call as a line of text;
// a race format records the engine's calls and answers traits the test sets.
#pragma once

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Records/HistoryLog.h"
#include "RaceManagers/RaceManagerBase.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Lines of text recorded from any thread.
class CCallLog
{
public:
    // Appends under the lock, so lap processing on other threads and the test can record at the
    // same time; lines keep the order in which callers took the lock.
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back(s);
    }
    // Returns a copy made under the lock, so the test can inspect it while other threads keep
    // adding.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.clear();
    }

private:
    // Guards m_lines in Add, Lines and Clear alike.
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Announcer, power, record and prediction calls become lines in log; WriteLap goes to the plain
// vector laps instead.
class CRecordingLapServices : public ILapServices
{
public:
    // Start and end set and clear bTrackCall, which IsTrackCallActive reports back.
    void TrackCallStart(int n) override { log.Add("TrackCallStart " + std::to_string(n)); bTrackCall = true; }
    void TrackCallEnd(int n) override { log.Add("TrackCallEnd " + std::to_string(n)); bTrackCall = false; }
    bool IsTrackCallActive() override { return bTrackCall; }
    int GetPowerState() override { return nPowerState; }
    void LaneOff(int n) override { log.Add("LaneOff " + std::to_string(n)); }
    void LaneOn(int n, bool b) override { log.Add(CUtil::FormatC("LaneOn %d %d", n, b ? 1 : 0)); }
    int64_t GetPowerOffRaceTime() override { return nPowerOffMs; }
    // A lane and place pair with no entry in records gives 999.0, so with an empty map every
    // lookup answers 999.0.
    double GetRecordTime(int nLane, int nPlace) override
    {
        auto it = records.find({nLane, nPlace});
        return it == records.end() ? 999.0 : it->second;
    }
    std::string GetRecordTimeText(int nLane, int nPlace) override
    {
        auto it = records.find({nLane, nPlace});
        // The text form mirrors GetRecordTime: "999" when missing, else three decimals, e.g. 12.5
        // gives "12.500".
        return it == records.end() ? "999" : CUtil::FormatC("%.3f", it->second);
    }
    void InsertRecord(int nLane, int nPlace, double d, const std::string& s) override
    {
        log.Add(CUtil::FormatC("InsertRecord %d %d %.3f '%s'", nLane, nPlace, d, s.c_str()));
    }
    // The float is widened to double for the variadic format; 3.14159f with n 2 records "Number
    // 3.14 2".
    void AnnounceNumber(float f, int n) override { log.Add(CUtil::FormatC("Number %.2f %d", static_cast<double>(f), n)); }
    void AnnounceLane(int n) override { log.Add("AnnounceLane " + std::to_string(n)); }
    void WaitAnnouncerIdle() override { log.Add("WaitIdle"); }
    void WriteLap(const std::string& d, const std::string& c, int h, int s, int l, float f1, float f2, float f3,
                  uint8_t v, int r, int n, double t) override
    {
        // All twelve arguments in order, separated by '|'; the third float gets four decimals and
        // the race time three.
        laps.push_back(CUtil::FormatC("%s|%s|%d|%d|%d|%g|%g|%.4f|%d|%d|%d|%.3f", d.c_str(), c.c_str(), h, s, l,
                                      static_cast<double>(f1), static_cast<double>(f2), static_cast<double>(f3), v,
                                      r, n, t));
    }
    void AdjustPrediction(int n, double a, double b) override { log.Add(CUtil::FormatC("Prediction %d %.2f %.2f", n, a, b)); }

    CCallLog log;
    std::vector<std::string> laps;
    std::map<std::pair<int, int>, double> records;
    // Atomic, so it can be set on one thread and read on another.
    std::atomic<bool> bTrackCall{false};
    int nPowerState = 0;
    int64_t nPowerOffMs = 0;
};

class CRecordingAnnouncer : public IAnnouncerQueue
{
public:
    void Add(const std::string& s) override { log.Add(s); }
    void AddSpeech(const std::string& s) override { log.Add("say " + s); }
    CCallLog log;
};

class CRecordingHistory : public IHistoryLog
{
public:
    // Event text followed by its time to three decimals, e.g. "Start @1.250".
    void WriteEvent(const std::string& s, double d) override { log.Add(CUtil::FormatC("%s @%.3f", s.c_str(), d)); }
    // Lap lines apart: "lane <1-8> laps <laps> lap <lap time> valid <0/1>".
    void WriteLap(const std::string&, const std::string&, int, int, int nLane, float fLaps, float, float fLapTime,
                  uint8_t bValid, int, int, double) override
    {
        // Keeps only lane, laps, lap time and validity out of the twelve arguments; bValid is cast
        // to int so it prints as 0 or 1.
        laps.Add(CUtil::FormatC("lane %d laps %g lap %.3f valid %d", nLane, static_cast<double>(fLaps),
                                static_cast<double>(fLapTime), static_cast<int>(bValid)));
    }
    CCallLog log;
    CCallLog laps;
};

// Traits the test sets; every call of the engine recorded.
class CRecordingRaceManager : public CRaceManagerBase
{
public:
    struct structTraits
    {
        bool bHeatRace = false;
        bool bCountsRecords = false;
        bool bLapTimes = false;
        bool bLivePositions = false;
    };
    // One static set of traits shared by every instance the engine creates; it lives for the whole
    // process, so a test must reset what it changed.
    static structTraits& Traits()
    {
        static structTraits s;
        return s;
    }
    // Static as well: calls from every instance land in one log that outlasts each test until
    // cleared.
    static CCallLog& Calls()
    {
        static CCallLog s;
        return s;
    }
    bool IsHeatRace() override { return Traits().bHeatRace; }
    bool CountsTrackRecords() override { return Traits().bCountsRecords; }
    bool AnnouncesLapTimes() override { return Traits().bLapTimes; }
    bool HasLivePositions() override { return Traits().bLivePositions; }
    void OnLap(int n) override { Calls().Add("OnLap " + std::to_string(n)); }
    void StartOfStint() override { Calls().Add("StartOfStint"); }
    // Records the call and always reports 0.
    int EndOfStint() override
    {
        Calls().Add("EndOfStint");
        return 0;
    }
    void OnPreEndAlarm() override { Calls().Add("OnPreEndAlarm"); }
    void OnStopAndGoExpired(int n) override
    {
        // Logs n as two hex digits, e.g. 5 gives "0x05", then still runs the base class's
        // handling.
        Calls().Add(CUtil::FormatC("OnStopAndGoExpired 0x%02X", n));
        CRaceManagerBase::OnStopAndGoExpired(n);
    }
};
