// One record of the lap statistics (Statistics.h): a driver's result on each
// lane he raced, and the ranks and bests the statistics compute from them.
#pragma once

#include <cstdint>
#include <string>

// One driver (in a move-up heat race: one driver in one heat).
struct StructStatRecord
{
    enum { eLanes = 8 };

    std::string strName;  // record name (CStatistics::MakeRecordName)
    std::string strClass;
    float fLaneResult[eLanes] = {};        // distance on the lane, or the time in duration style 3; never below 0
    float fCumulativeResult[eLanes] = {};  // the caller's total after that lane
    float fBestLap[eLanes];                // 99.999 when none
    uint8_t bRecordFlag[eLanes] = {};      // a track record was set on that lane
    float fCarriedValue = 0;
    float fHighestCumulative = 0;  // the largest cumulative result inserted so far
    std::string strComment;
    int nStartLane = 0;  // 0-based lane of the first insertion
    int nHeat = 0;
    float fLaneEfficiency[eLanes] = {};  // percent, at most 100
    float fTotalEfficiency = 0;
    int nStintLane[eLanes];               // lane raced in stint 1, 2, ...; -1 for none
    int nCommentRank = 0;                 // 0 = not ranked
    int nLapTimeLaneRank[eLanes] = {};    // rank of each lane for this driver by best lap
    int nDriverLapTimeRank[eLanes] = {};  // rank of this driver on each lane by best lap
    float fBestLapOverall;                // 99.999 when none
    int nResultLaneRank[eLanes] = {};
    int nDriverResultRank[eLanes] = {};
    float fBestResult = 0;
    int nEfficiencyLaneRank[eLanes] = {};
    int nDriverEfficiencyRank[eLanes] = {};
    float fBestEfficiency = 0;
    int nStintRank[eLanes] = {};  // rank of this driver after stint 1, 2, ...

    StructStatRecord();
};
