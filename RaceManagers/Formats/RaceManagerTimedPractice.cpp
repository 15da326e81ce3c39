/*
 * Runs timed practice through the shared practice helpers. Setup forces time-based periods, lays
 * out the controls and opens the lanes, and starting the race clock begins a period. Each stint
 * end advances nPeriod before the intermission starts, so the status text and scoreboard show the
 * coming period. Scoreboard records are filled per lane, and results are kept in time, not laps.
 */
#include "RaceManagers/Formats/RaceManagerTimedPractice.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"

void CRaceManagerTimedPractice::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // 1. Periods run by time.
    ForceTimedPracticeDuration(1);
    if (!pMain || !g_pEngine) return;
    // 2.-3. The period's number, buttons and total fields.
    SetupPracticeControls(pMain, GetStatusText());
    SetupTotalFields(pMain);
    // 4. Open lanes; the director starts the first period with Start.
    OpenPracticeLanes(pMain, -1);
}

void CRaceManagerTimedPractice::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // The period number rises before the intermission, so the status text already names the next
    // period.
    ++nPeriod;
    StartPracticeIntermission(pMain);
}

double CRaceManagerTimedPractice::StartRaceClock()
{
    return StartTimedPracticePeriod();
}

std::string CRaceManagerTimedPractice::GetStatusText()
{
    const std::string strName = g_pEngine ? g_pEngine->GetRaceTypeName() : std::string();
    // Example: the engine's race type name followed by " - #3" in period 3. Without an engine, the
    // name part is empty.
    return CUtil::FormatC("%s - #%d", strName.c_str(), static_cast<int>(nPeriod));
}

void CRaceManagerTimedPractice::AnnounceEndOfStint()
{
    AnnouncerQueue().Add("EndOfPractice.wav");
}

bool CRaceManagerTimedPractice::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    // The entry number is ignored; the record is filled from its lane alone.
    return FillPracticeLaneRecord(pRecord, false);
}

bool CRaceManagerTimedPractice::SendsLaneRecords() { return true; }
bool CRaceManagerTimedPractice::IsPractice() { return true; }
bool CRaceManagerTimedPractice::IsResultInLaps() { return false; }
bool CRaceManagerTimedPractice::ResetsToFreePractice() { return true; }
bool CRaceManagerTimedPractice::KeepsEntryAndResultEnabled() { return true; }
bool CRaceManagerTimedPractice::UsesTimeListLayout() { return true; }
