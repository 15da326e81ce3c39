// The tracks of linked copies racing as one (track rotation or virtual
// lanes): each track's number, lane count, name and the link connection that
// reported it, and from them the combined numbering of all lanes.
#pragma once

#include <string>
#include <vector>

class CMultiTrackConfiguration
{
public:
    enum { eMaxTrackNumber = 99, eMaxLanes = 8 };

    struct structMultiTrackConfiguration
    {
        int nTrackNumber = 0;   // 1-based
        int nNumberOfLanes = 0;
        int nOrigin = 0;        // the arrival connection; 0 for this copy's own
        std::string strTrackName;
    };

    static CMultiTrackConfiguration* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CMultiTrackConfiguration* PeekInstance();
    static void DestroyInstance();

    // Stores "TrackNumber=%d NumberOfLanes=%d TrackName=\"%s\"": replaces the
    // record of that track number or appends one. A track number outside
    // 1..99 or a lane count outside 1..8 is rejected with a link-log line and
    // changes nothing. True when stored.
    bool UpdateFromText(const std::string& strText, int nOrigin);
    // Drops every record reported by that connection.
    void RemoveByOrigin(int nOrigin);
    void Clear();

    // The lane count of a track; -1 when the number is 0 or less, above the
    // record count, or not found.
    int GetNumberOfLanes(int nTrackNumber) const;
    // 1 + the positive lane counts of tracks 1 to n - 1.
    int GetFirstLaneNumber(int nTrackNumber) const;
    int GetTotalNumberOfLanes() const;
    // This copy's track (ScoreBoard/RemoteTrackNumber) is the first or the last.
    bool IsFirstTrack() const;
    bool IsLastTrack() const;

    // Writes the list to the link log (while the link is multi-track). It
    // runs on the GUI thread, so it never pauses.
    void LogConfiguration();

    const std::vector<structMultiTrackConfiguration>& GetRecords() const { return m_records; }
    // Counts every change of the list (never cleared), so what is computed
    // from the tracks knows when to compute it again.
    unsigned long GetChangeCount() const { return m_nChangeCount; }

private:
    CMultiTrackConfiguration() = default;
    std::vector<structMultiTrackConfiguration> m_records;  // in arrival order
    unsigned long m_nChangeCount = 0;
};

// The link runs multi-track: CLinkRole::IsMultiTrack and the link server or
// client runs.
bool IsMultiTrackLinked();
