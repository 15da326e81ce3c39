// The logical columns of the lists the race formats fill (the entry grid,
// the result page) and the column manager's interface, through which a
// format finds the physical column of a logical one. A view's report type
// says what its logical numbers mean. The column manager itself
// (CColManager, Dialogs/Logic/Common/ColManager.h) is held by each view.
#pragma once

// Report types: which view, and so what the logical numbers mean.
enum EReportType : int {
    eReportNone = 0,
    eReportEntryGrid = 1,
    eReportEntryGridUSNationals = 2,
    eReportResultPage = 3,
    eReportResultPageQ1Q2Q3 = 4,
    eReportStatistics = 5,
    eReportStatisticsByLane = 6,
    eReportTrackRecords = 7,
};

// Flags of the result page (report type 3): the optional columns it shows.
enum EResultColumnFlags : int {
    eShowLeadLaps = 1,       // logical 8
    eShowQualResult = 2,     // logical 3
    eShowRemainingTime = 4,  // logical 7
};

// Logical columns of the entry grid (report types 1 and 2).
enum EEntryColumn : int {
    eEntryDriver = 0,
    eEntryComment = 1,
    eEntryCarID = 2,
    eEntryQualResult = 3,   // stage 0; stages 1..3 (Q1..Q3) follow at 4..6
    eEntryTrack = 7,
    eEntryHeat = 8,
    eEntryLane = 9,
    eEntryOffsetLaps = 10,
    eEntryOffsetPoints = 11,
    eEntryQualByeTime = 12,
    eEntryTimeRaced = 13,
    eEntryRaceResult = 14,  // rounds 1..16: 14..29
    eEntryCombined = 30,
    eEntryBestTime = 31,
    eEntryBestLane = 32,
};

// Logical columns of the result page (report type 3).
enum EResultColumn : int {
    eResultPos = 0,
    eResultDriver = 1,
    eResultComment = 2,
    eResultQualResult = 3,
    eResultRemainingTime = 7,
    eResultLeadLaps = 8,
    eResultRaceResult = 9,  // rounds 1..16: 9..24
    eResultCombined = 25,
    eResultBestTime = 26,
    eResultBestLane = 27,
    eResultHeat = 28,
};

// The column manager as the formats and the views ask it.
class IColManager
{
public:
    enum { eLogicalColumns = 33 };
    virtual ~IColManager() = default;
    // Rebuilds the whole map for the report type; the flags count for the
    // result page only.
    virtual void Setup(int nReportType, int nFlags) = 0;
    // The physical column of a logical one, or -1 when it is not shown. With
    // bAllowMissing false a column that is not shown is an internal error;
    // callers that merely test whether a column exists pass true.
    virtual int GetPhysCol(int nLogical, bool bAllowMissing) = 0;
};
