/*
 * Runs named practice on top of the heat race, which sets up and ends the heats and stints; this
 * class forces a timed duration and turns zone correction off after each stint. Each counted lap
 * on a lane with an entry goes through OnLap. OnLap compares the engine's best lap for that lane
 * with the entry's stored best. When the lap is the entry's first or strictly lower, it writes
 * BestTime and BestLane and posts a scoreboard record at once. The other overrides give ascending
 * sorting by best lap and the time-list layout, with no lane records, track records or jump-start
 * detection.
 */
#include "RaceManagers/Formats/RaceManagerNamedPractice.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

void CRaceManagerNamedPractice::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // Practice runs by time, with a minute between stints.
    ForceTimedPracticeDuration(60);
    CRaceManagerHeatRace::SetupMainDisplay(pMain);
}

void CRaceManagerNamedPractice::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    CRaceManagerHeatRace::AfterEndOfStint(pMain);
    // Runs after the heat race's own handling, so zone correction stays off whatever that handling
    // set; NeedsZoneCorrection also answers false for every lane.
    if (pMain) pMain->EnableZoneCorrection(false);
}

std::string CRaceManagerNamedPractice::GetStatusText()
{
    // Stint of stints, then heat of heats and dictionary text 40; stint 2 of 4 in heat 1 of 3
    // reads "2/4 [1/3 ...]".
    return CUtil::FormatC("%d/%d [%d/%d %s]", static_cast<int>(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          static_cast<int>(g_pSettings->Heat.Get()), GetNumberOfHeats(),
                          CDictionary::GetInstance()->Get(40).c_str());
}

void CRaceManagerNamedPractice::AnnounceEndOfStint()
{
    AnnouncerQueue().Add("EndOfPractice.wav");
}

bool CRaceManagerNamedPractice::IsResultSortDescending() { return false; }
// The best-time column of the result page.
int CRaceManagerNamedPractice::GetResultSortColumn() { return 26; }
bool CRaceManagerNamedPractice::NeedsZoneCorrection(int) { return false; }
bool CRaceManagerNamedPractice::SendsLaneRecords() { return false; }
bool CRaceManagerNamedPractice::ResendsLaneRecordsWhileRacing() { return false; }
bool CRaceManagerNamedPractice::IsResultInLaps() { return false; }
bool CRaceManagerNamedPractice::RanksByBestLapTime() { return true; }
bool CRaceManagerNamedPractice::StoresLastTypeOfRace() { return false; }
bool CRaceManagerNamedPractice::CountsTrackRecords() { return false; }
bool CRaceManagerNamedPractice::UsesTimeListLayout() { return true; }
bool CRaceManagerNamedPractice::SupportsJumpStartDetection() { return false; }

void CRaceManagerNamedPractice::OnLap(int nLane)
{
    TRACE_ENTER();
    if (!g_pEngine || nLane < 0 || nLane >= 8) return;
    CEngine& engine = *g_pEngine;
    const CEngine::structLane& r = engine.GetLane(nLane);
    // 1. Only a lane with a driver on it counts.
    const int nEntry = r.nEntry;
    CEntryList& entries = *CEntryList::GetInstance();
    if (nEntry < 0 || nEntry >= entries.GetCount()) return;
    // 2.-3. A first lap, or one strictly better than the stored best.
    // A stored "---" (a stint without a timed lap) is no best time.
    if (!entries.GetBestTime(nEntry).empty() && !(r.dBestLap < entries.GetBestTimeValue(nEntry))) return;
    entries.SetBestTime(nEntry, CUtil::FormatLapTime(r.dBestLap));
    // The lane is shown as its 1-based number or as its colour label; lane index 2 gives "3".
    entries.SetBestLane(nEntry, g_pSettings->PreferNumbers.Get()
                                    ? CUtil::FormatC("%d", nLane + 1)
                                    : CLaneColours::GetInstance()->GetColourLabel(nLane));
    // The new best goes to the scoreboard at once.
    structScoreboardRecord record;
    record.nLength = structScoreboardRecord::eSize;
    record.nOrigin = 0;
    record.eCmd = 80;
    record.dScore = r.dBestLap;
    record.strDriver = engine.GetDriverOnLane(nLane);
    record.strTrack = g_pSettings->RacewayName.Get();
    // -1 is sent as the last lap until the lane's timing has started.
    record.dLastLap = r.bTimingStarted ? r.dLastLap : -1.0;
    record.dBestLap = r.dBestLap;
    record.nLane = nLane + 1;
    record.strComment = entries.GetComment(nEntry);
    record.bFinal = 0;
    record.nHeat = PositionSetting(g_pSettings->Heat.Get());
    CLinkOutbox::GetInstance()->PostScoreboardRecord(record);
}
