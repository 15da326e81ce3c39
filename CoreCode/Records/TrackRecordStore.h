// The track records as the engine, lap processing and the windows see them:
// the three best laps of every lane (0-7) per race class, places 0-2, kept in
// BrexovantRecords.ini. Until the track records are installed, nothing loads
// and every place is empty (999 by "-----").
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class ITrackRecordStore
{
public:
    virtual ~ITrackRecordStore() = default;
    // Reads the records of the current class and record mode.
    virtual void Load() = 0;
    virtual double GetTime(int /*nLane*/, int /*nPlace*/) { return 999.0; }
    virtual std::string GetTimeText(int /*nLane*/, int /*nPlace*/) { return "999"; }
    virtual std::string GetName(int /*nLane*/, int /*nPlace*/) { return "-----"; }
    virtual std::string GetDate(int /*nLane*/, int /*nPlace*/) { return std::string(); }
    // Inserts a record at the place; the places below shift down.
    virtual void InsertRecord(int /*nLane*/, int /*nPlace*/, double /*dTime*/, const std::string& /*strName*/) {}
    // Removes the lane's best record (all: the emptied place reads 999, else 998).
    virtual void CancelBest(int /*nLane*/, bool /*bAll*/) {}
    // The record at the place keeps its time and date and takes the name.
    virtual void RenameRecord(int /*nLane*/, int /*nPlace*/, const std::string& /*strName*/) {}
};

class CNullTrackRecordStore : public ITrackRecordStore
{
public:
    void Load() override {}
};

// The process-wide store (never null: the null store until one is installed).
class CTrackRecordStoreSeam : public CProcessService<CTrackRecordStoreSeam, ITrackRecordStore, CNullTrackRecordStore>
{
public:
    static constexpr const char* kName = "TrackRecordStore";
};
inline ITrackRecordStore& TrackRecordStore() { return CTrackRecordStoreSeam::Get(); }
