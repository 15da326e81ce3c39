/*
 * Builds, for a report type, the map from each logical column to its physical position. Setup
 * resets the map to -1 and then walks the report's columns in display order. Each shown column
 * takes the next position, so hidden columns leave no gap. GetPhysCol reads the map and is
 * meaningful only after Setup; before that, every column maps to -1.
 */
#include "Dialogs/Logic/Common/ColManager.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>

CColManager::CColManager() { std::fill(std::begin(m_arrMap), std::end(m_arrMap), -1); }

void CColManager::Setup(int nReportType, int nFlags)
{
    TRACE_ENTER();
    CRaceManagerBase* pFormat = RunningRaceManager();
    // With no running race format, one round is assumed.
    const int nRounds = pFormat ? pFormat->GetNumberOfRounds() : 1;
    // An entry holds 16 round results; a larger count gives 16 columns.
    const int nRoundColumns = std::clamp(nRounds, 0, static_cast<int>(CEntryList::eRounds));

    m_nReportType = nReportType;
    std::fill(std::begin(m_arrMap), std::end(m_arrMap), -1);
    int nNext = 0;
    // A hidden column stays -1 and does not use up a position. For example, Driver goes to 0,
    // Comment to 1, a hidden CarID to -1 and QualResult to 2.
    auto Show = [&](int nLogical, bool bShown = true) {
        if (bShown) m_arrMap[nLogical] = nNext++;
    };
    auto ShowRange = [&](int nFirst, int nCount) {
        for (int i = 0; i < nCount; ++i) Show(nFirst + i);
    };
    const bool bThreeStages = pFormat && pFormat->GetNumberOfQualStages() == 3;
    const bool bTrackRotation = CLinkRole::GetInstance()->IsTrackRotation();

    switch (nReportType) {
    case eReportNone:
        break;
    case eReportEntryGrid:
        Show(eEntryDriver);
        Show(eEntryComment);
        Show(eEntryCarID, g_pEngine && g_pEngine->IsDigitalSystem());
        Show(eEntryQualResult);
        // With three qualification stages, the three logical columns after the qualification
        // result are shown as well.
        if (bThreeStages) ShowRange(eEntryQualResult + 1, 3);
        Show(eEntryTrack, bTrackRotation);
        Show(eEntryHeat);
        Show(eEntryLane);
        Show(eEntryQualByeTime, g_pEngine && g_pEngine->IsQualModeMultiRound());
        Show(eEntryOffsetLaps);
        Show(eEntryOffsetPoints);
        ShowRange(eEntryRaceResult, nRoundColumns);
        Show(eEntryCombined, pFormat && pFormat->ShowsRoundColumns());
        Show(eEntryBestTime);
        Show(eEntryBestLane);
        Show(eEntryTimeRaced);
        break;
    case eReportEntryGridUSNationals:
        Show(eEntryDriver);
        Show(eEntryComment);
        Show(eEntryQualResult);
        if (bThreeStages) ShowRange(eEntryQualResult + 1, 3);
        Show(eEntryTrack, bTrackRotation);
        Show(eEntryHeat);
        Show(eEntryLane);
        ShowRange(eEntryRaceResult, 4);  // four rounds, whatever the round count
        Show(eEntryBestTime);
        Show(eEntryBestLane);
        break;
    case eReportResultPage:
        Show(eResultPos);
        Show(eResultDriver);
        Show(eResultComment);
        Show(eResultQualResult, nFlags & eShowQualResult);
        Show(eResultRemainingTime, nFlags & eShowRemainingTime);
        Show(eResultLeadLaps, nFlags & eShowLeadLaps);
        ShowRange(eResultRaceResult, nRoundColumns);
        Show(eResultCombined, pFormat && pFormat->ShowsRoundColumns());
        Show(eResultBestTime);
        Show(eResultBestLane);
        Show(eResultHeat);
        break;
    case eReportResultPageQ1Q2Q3:
        // This page shows logical columns 0 to 6 whatever the flags and the format.
        ShowRange(0, 7);
        break;
    case eReportStatistics:
    case eReportStatisticsByLane: {
        ShowRange(0, 3);
        Show(3, CStatistics::GetInstance()->bHasComments != 0);
        // One column per track lane from logical 4 upward; for example, 4 lanes take logicals 4 to
        // 7.
        const int nLanes = TrackLaneCount();
        ShowRange(4, nLanes);
        Show(12, nReportType == eReportStatisticsByLane);
        Show(13);
        break;
    }
    case eReportTrackRecords: {
        Show(0);
        Show(1);
        const bool bVelocity = g_pSettings->ShowVelocity.Get();
        // There are three groups of four columns, starting at 2, 6 and 10, and the third column of
        // each group appears only with velocity shown. With velocity off, logicals 4, 8 and 12
        // stay -1 and logical 13 lands at position 10.
        for (int g : {2, 6, 10}) {
            Show(g);
            Show(g + 1);
            Show(g + 2, bVelocity);
            Show(g + 3);
        }
        break;
    }
    default:
        BX_ASSERT(false, "Undefined report type");
        break;
    }
}

int CColManager::GetPhysCol(int nLogical, bool bAllowMissing)
{
    // The unsigned cast also catches negative values; for example, -1 becomes very large and is
    // refused with -1.
    BX_ASSERT(static_cast<unsigned>(nLogical) < static_cast<unsigned>(eLogicalColumns), "Invalid argument");
    if (static_cast<unsigned>(nLogical) >= static_cast<unsigned>(eLogicalColumns)) return -1;
    const int nPhysical = m_arrMap[nLogical];
    // With bAllowMissing, a hidden column returns -1 without an assertion; otherwise it asserts
    // and still returns -1.
    if (nPhysical < 0 && !bAllowMissing) BX_ASSERT(false, "Col not in use");
    return nPhysical;
}
