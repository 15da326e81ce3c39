// The track records: the three best single laps of every lane (0-7), places
// 0-2, per race class, in BrexovantRecords.ini in the data folder, section
// "Records". Three keys per lane and place: prefix + "1Lap_Name", "1Lap_Date"
// and "1Lap_Time"; the prefix is "<class>_T<lane>_G<place>_" (lane and place
// counted from 1), or "<class>_QUAL_T<lane>_G<place>" for qualifying when the
// setting RecordsDuringQual is on. 999 means no record; 998 a place emptied by
// cancelling one lane's best. GUI thread only.
#pragma once

#include "CoreCode/Records/TrackRecordStore.h"

#include <atomic>
#include <string>

class CTrackRecord : public ITrackRecordStore
{
public:
    enum { eLanes = 8, ePlaces = 3 };

    // Creates the records on first use and installs them as the process-wide
    // store unless another store is installed already.
    static CTrackRecord* GetInstance();
    static CTrackRecord* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();

    // The records file is created empty when missing; nothing is read yet.
    CTrackRecord();
    ~CTrackRecord() override = default;
    CTrackRecord(const CTrackRecord&) = delete;
    CTrackRecord& operator=(const CTrackRecord&) = delete;

    // Reads the lanes below NumberOfLanes for the current class and mode;
    // higher lanes keep what they held.
    void Load() override;
    // Lane 0-7, place 0-2; anything else does nothing. The time is kept at
    // full precision until the next Load.
    void InsertRecord(int nLane, int nPlace, double dTime, const std::string& strName) override;
    void CancelBest(int nLane, bool bAll) override;
    void RenameRecord(int nLane, int nPlace, const std::string& strName) override;

    double GetTime(int nLane, int nPlace) override;
    std::string GetTimeText(int nLane, int nPlace) override;
    std::string GetName(int nLane, int nPlace) override;
    std::string GetDate(int nLane, int nPlace) override;

    const std::string& GetPath() const { return m_strPath; }
    // The key prefix of a lane and place (0-based) for the current class and mode.
    static std::string KeyPrefix(int nLane, int nPlace);

private:
    struct structPlace
    {
        double dTime = 0;
        std::string strTimeText, strName, strDate;
    };
    static bool InRange(int nLane, int nPlace) { return nLane >= 0 && nLane < eLanes && nPlace >= 0 && nPlace < ePlaces; }
    void WriteLane(int nLane);

    static std::atomic<CTrackRecord*> s_pInstance;

    std::string m_strPath;
    structPlace m_places[ePlaces][eLanes];
};
