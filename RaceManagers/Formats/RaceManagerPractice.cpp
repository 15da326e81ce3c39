/*
 * Shared helpers for the practice formats and the free practice format itself.
 * ForceTimedPracticeDuration switches the duration settings to by-time practice.
 * StartPracticePeriodClock picks the clock mode from RaceDurationStyle, and
 * StartTimedPracticePeriod and StartPracticeIntermission use it to alternate periods and
 * countdowns. PracticeLaneName and FillPracticeLaneRecord name each scoreboard row after its lane,
 * and OpenPracticeLanes clears every lane's entry. CRaceManagerPractice sets up its display, calls
 * GoStart at once with the wall clock showing, and its StartRaceClock stops the clock display and
 * powers the lanes.
 */
#include "RaceManagers/Formats/RaceManagerPractice.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

bool ForceTimedPracticeDuration(int nIntermission)
{
    TRACE_ENTER();
    // Style 0 is the by-time style this function writes, so a second call returns false without a
    // prompt.
    if (g_pSettings->RaceDurationStyle.Get() == 0) return false;
    // The prompt shows three dictionary texts with 3 (minutes, matching the 180 seconds written
    // below) and the intermission between them.
    BxMessageBox(CUtil::FormatC("%s%d%s%d%s", DictionaryText(800).c_str(), 3, DictionaryText(801).c_str(), nIntermission,
                                DictionaryText(802).c_str()),
                 MB_OK);
    // The batch object lives until return, so all three Set calls happen while it is held.
    CIniBatch batch(g_pSettings->GetIniFile());
    g_pSettings->RaceDurationStyle.Set(0);
    g_pSettings->StintTime.Set(180);
    g_pSettings->Intermission.Set(nIntermission);
    return true;
}

void SetupPracticeControls(IMainWindowSurface* pMain, const std::string& strHeat)
{
    pMain->SetControlText(IDC_HEAT, strHeat);
    pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlDisabled);
    pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlDisabled);
    pMain->EnableZoneCorrection(false);
    pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlHidden);
    pMain->SetControlText(IDC_START, DictionaryText(42));
    pMain->SetControlState(IDC_START, IMainWindowSurface::eControlEnabled);
    pMain->SetControlText(IDC_RESET, DictionaryText(30));
}

double StartPracticePeriodClock(bool bSwitchPower)
{
    TRACE_ENTER();
    CWatch* pWatch = CWatch::GetInstance();
    const long nStintTime = g_pSettings->StintTime.Get();
    // Any nonzero style runs by laps: the elapsed display, true as the second Start argument, and
    // no warnings.
    if (g_pSettings->RaceDurationStyle.Get() != 0)
        return pWatch->Start(static_cast<double>(nStintTime), true, CWatch::eDisplayElapsed, bSwitchPower);
    // By time, the clock counts down StintTime, for example Start(180.0, false, remaining) after
    // ForceTimedPracticeDuration.
    const double dStart = pWatch->Start(static_cast<double>(nStintTime), false, CWatch::eDisplayRemaining, bSwitchPower);
    if (g_pSettings->Key10SecWarning.Get()) pWatch->SetWarnings(static_cast<int>(nStintTime), true, false);
    return dStart;
}

double StartTimedPracticePeriod()
{
    const double dStart = StartPracticePeriodClock(true);
    // The clock has already started, so a missing engine changes only the race state.
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateRacing);
    return dStart;
}

void StartPracticeIntermission(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (pMain) pMain->EnableZoneCorrection(false);
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateLaneChange);
    CWatch* pWatch = CWatch::GetInstance();
    const long nIntermission = g_pSettings->Intermission.Get();
    // Power is not switched here, unlike the period start, and the start time Start returns is
    // discarded.
    pWatch->Start(static_cast<double>(nIntermission), false, CWatch::eDisplayRemaining, false);
    if (g_pSettings->Key10SecWarningIntermission.Get()) pWatch->SetWarnings(static_cast<int>(nIntermission), true, true);
}

std::string PracticeLaneName(int nLane, const std::string& strRaceway)
{
    // Lanes are 1-based, but the colour table is 0-based: lane 3 reads colour label 2 and becomes
    // "3-<colour>", or "3-<colour>-<raceway>".
    const std::string strColour = CLaneColours::GetInstance()->GetColourLabel(nLane - 1);
    if (strRaceway.empty()) return CUtil::FormatC("%d-%s", nLane, strColour.c_str());
    return CUtil::FormatC("%d-%s-%s", nLane, strColour.c_str(), strRaceway.c_str());
}

void OpenPracticeLanes(IMainWindowSurface* pMain, int nCarId)
{
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        pMain->LetRaceManagerDisplayName(std::string(), i);
        CEngine::structLane& lane = g_pEngine->GetLane(i);
        lane.nEntry = -1;
        // Free practice passes 0, so every lane carries the same car id with entry -1.
        lane.nCarId = nCarId;
    }
}

bool FillPracticeLaneRecord(structScoreboardRecord* pRecord, bool bWithRaceway)
{
    // Resets carry no row to name.
    if (!pRecord || pRecord->eCmd != eCMD_SCOREBOARD_DATA) return true;
    // The raceway name is used only when the caller asks for it and the link is active; otherwise
    // the short name form is used.
    const std::string strRaceway =
        bWithRaceway && CLinkRole::GetInstance()->IsLinkActive() ? g_pSettings->RacewayName.Get() : std::string();
    pRecord->strDriver = PracticeLaneName(pRecord->nLane, strRaceway);
    pRecord->strComment.clear();
    // The scoreboard ranks practice rows by their best lap.
    pRecord->dScore = pRecord->dBestLap;
    return true;
}

// ---------------------------------------------------------------- free practice

void CRaceManagerPractice::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!pMain || !g_pEngine) return;
    CEngine& engine = *g_pEngine;
    // 1.-3. The clock shows the time of day; buttons and total fields.
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->SetDisplayMode(CWatch::eDisplayWallClock);
    SetupPracticeControls(pMain, engine.GetRaceTypeName());
    SetupTotalFields(pMain);
    // 4.-5. The practice starts at once and runs without a race clock.
    pMain->GoStart();
    engine.SetRaceState(eRaceStateFreePractice);
    pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
    // A zero-length start in wall-clock mode, without switching power.
    pWatch->Start(0, false, CWatch::eDisplayWallClock, false);
    // 6. Nobody in particular drives on a lane.
    OpenPracticeLanes(pMain, 0);
}

double CRaceManagerPractice::StartRaceClock()
{
    TRACE_ENTER();
    // The race state is cleared and the clock display kept before the relay powers the lanes.
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateNone);
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->StopKeepingDisplay();
    // Every lane is open, configured or not.
    return CPowerRelay::GetInstance()->PowerOn(0xFF, ePowerRacing);
}

bool CRaceManagerPractice::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    // Linked tracks keep their rows apart by the raceway's name.
    return FillPracticeLaneRecord(pRecord, true);
}

// Fixed answers to the base class's format queries: lane records are sent, the time of day shows,
// and results are times, not laps.
bool CRaceManagerPractice::SendsLaneRecords() { return true; }
bool CRaceManagerPractice::IsPractice() { return true; }
bool CRaceManagerPractice::ShowsTimeOfDay() { return true; }
bool CRaceManagerPractice::IsResultInLaps() { return false; }
bool CRaceManagerPractice::KeepsEntryAndResultEnabled() { return true; }
bool CRaceManagerPractice::UsesTimeListLayout() { return true; }
