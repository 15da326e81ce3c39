/*
 * Default behaviour of a race format: most operations do nothing or give a fixed answer, and a
 * format overrides only those where it differs. The few that do work read the engine (g_pEngine),
 * the settings (g_pSettings), the entry list and the watch, which all formats share.
 * SetupMainDisplay rebuilds the main window and stores each lane's entry and car in the engine's
 * lanes. CorrectEntryResult and GetRoundResultValues read and write the entry list's round
 * results. OnStopAndGoExpired releases penalised lanes from the race clock's alarm thread.
 */
#include "RaceManagers/RaceManagerBase.h"
#include "RaceManagers/RaceManagerDisplay.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

bool CRaceManagerBase::HasRaceConfigDialog()
{
    return false;
}

void CRaceManagerBase::ShowRaceConfigDialog(CRaceSetupValues*) {}

void CRaceManagerBase::OnTimerTick(IMainWindowSurface*) {}

void CRaceManagerBase::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // Without a surface or an engine nothing is touched, not even the race state.
    if (!pMain || !g_pEngine) return;
    CEngine& engine = *g_pEngine;
    // The start button's caption is dictionary text 42.
    SetupMainButtons(pMain, 42);
    const int nLanes = TrackLaneCount();
    SetupTotalFields(pMain);
    pMain->OnButtonStop2(false);
    // The state is set before its text is read, so the field shows the manual state.
    engine.SetRaceState(eRaceStateManual);
    pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->StopKeepingDisplay();
    // Only the track's lanes are visited; the lanes beyond TrackLaneCount keep their stored entry
    // and car.
    for (int i = 0; i < nLanes; ++i) {
        pMain->LetRaceManagerDisplayName(engine.GetDriverOnLane(i), i);
        CEngine::structLane& lane = engine.GetLane(i);
        // The entry is stored first because the car number is looked up from it on the next line.
        lane.nEntry = engine.GetEntryOnLane(i);
        lane.nCarId = engine.GetCarNumber(lane.nEntry);
    }
}

// Dereferences g_pEngine and pMain unchecked, so callers must pass a surface and run with an
// engine, as SetupMainDisplay ensures by its early return.
void SetupMainButtons(IMainWindowSurface* pMain, int nStartText)
{
    pMain->SetControlText(IDC_HEAT, g_pEngine->GetRaceTypeName());
    pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlDisabled);
    pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlDisabled);
    pMain->SetControlState(IDC_ZONE_CORRECTION, IMainWindowSurface::eControlHidden);
    pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlHidden);
    pMain->SetControlText(IDC_START, DictionaryText(nStartText));
    pMain->SetControlState(IDC_START, IMainWindowSurface::eControlEnabled);
    pMain->SetControlText(IDC_RESET, DictionaryText(30));
}

CRaceManagerBase& CRaceManagerBase::RunningFormat()
{
    // Falls back to this object when the engine runs no format.
    CRaceManagerBase* p = RunningRaceManager();
    return p ? *p : *this;
}

// Example: 5,000,000 becomes 1,000,000 and -3 stays -3.
int CRaceManagerBase::PositionSetting(long nValue) { return static_cast<int>(std::clamp<long>(nValue, -1000000, 1000000)); }

void CRaceManagerBase::SetupTotalFields(IMainWindowSurface* pMain)
{
    const int nLanes = TrackLaneCount();
    // With finish times the header takes text 292 and each total field two rows nine characters
    // wide; otherwise text 20, one row, sized to the shown text.
    const bool bFinishTime = EveryLaneDrivesTheLaps();
    pMain->SetControlText(IDC_HEADER_TOTAL, DictionaryText(bFinishTime ? 292 : 20));
    for (int i = 0; i < nLanes; ++i) pMain->SetFieldSizing(MainLaneIds(i).nTotal, bFinishTime ? 2 : 1, bFinishTime ? 9 : -1);
}

int CRaceManagerBase::EndOfStint()
{
    return 0;
}

void CRaceManagerBase::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (pMain) pMain->EnableZoneCorrection(false);
}

void CRaceManagerBase::InitEntryDialog(IEntryGridModel*) {}

void CRaceManagerBase::UpdateEntryDialog(IEntryGridModel*) {}

int CRaceManagerBase::GetNumberOfRounds()
{
    return 1;
}

bool CRaceManagerBase::IsLaneInUse(int)
{
    return true;
}

bool CRaceManagerBase::AdjustSettingsForRaceType()
{
    return false;
}

int CRaceManagerBase::GetEntryOnLane(int, int, int)
{
    return -1;
}

std::string CRaceManagerBase::GetStatusText()
{
    TRACE_ENTER();
    const std::string strName = g_pEngine ? g_pEngine->GetRaceTypeName() : std::string();
    // Stint and heat come from the settings, while the counts come from the virtual getters, so a
    // derived format's counts appear; with stint 2 and heat 1 in the base this gives "2/1 [2/1
    // name]", and without an engine the name is empty. GetNumberOfStints gets -1 for the heat.
    return CUtil::FormatC("%d/%d [%d/%d %s]", static_cast<int>(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          static_cast<int>(g_pSettings->Heat.Get()), GetNumberOfHeats(), strName.c_str());
}

int CRaceManagerBase::GetNumberOfStints(int)
{
    return 1;
}

int CRaceManagerBase::GetNumberOfHeats()
{
    return 1;
}

void CRaceManagerBase::AnnounceEndOfStint() {}

void CRaceManagerBase::ResetScoreBoard()
{
    TRACE_ENTER();
    Scoreboard().ResetScoreBoard_2(0);
}

bool CRaceManagerBase::IsResultSortDescending()
{
    return true;
}

int CRaceManagerBase::GetResultSortColumn()
{
    return -1;
}

void CRaceManagerBase::ByeRound(IMainWindowSurface*) {}

void CRaceManagerBase::OnTrackCallEnd() {}

void CRaceManagerBase::AddTeamRowsToResult(IResultPageSink*) {}

std::string CRaceManagerBase::GetDisplayName(int, const std::string& strDriver)
{
    return strDriver;
}

bool CRaceManagerBase::NeedsZoneCorrection(int)
{
    return false;
}

bool CRaceManagerBase::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    // The score is zeroed and the record is always kept; a null record is tolerated.
    if (pRecord) pRecord->dScore = 0.0;
    return true;
}

void CRaceManagerBase::AddStatisticsRecord(const std::string&, const std::string&, float, float, int, int, int,
                                           float, const std::string&, int)
{
}

int CRaceManagerBase::GetDriversInHeat(int)
{
    return 1;
}

int CRaceManagerBase::GetResetChoices()
{
    return 1;
}

void CRaceManagerBase::OnQRCodeScanned(const std::string&)
{
    TRACE_ENTER();
}

std::string CRaceManagerBase::GetEndOfRaceText()
{
    return DictionaryText(339);
}

int CRaceManagerBase::GetPrintFontSize()
{
    return 16;
}

std::string CRaceManagerBase::GetResultHeadingForRound(int nIndex)
{
    // nIndex counts from 0 and shows from 1, so index 0 gives text 52 followed by " 1", or text
    // 190 followed by "-1" when the format has no per-round results.
    if (HasResultsPerRound()) return CUtil::FormatC("%s %d", DictionaryText(52).c_str(), nIndex + 1);
    return CUtil::FormatC("%s-%d", DictionaryText(190).c_str(), nIndex + 1);
}

bool CRaceManagerBase::ShowsRoundColumns()
{
    // Round columns appear only when more than one round is set and the format keeps results per
    // round.
    return g_pSettings->MaxRound.Get() > 1 && HasResultsPerRound();
}

std::string CRaceManagerBase::GetQualResultText(int)
{
    return std::string();
}

void CRaceManagerBase::ShowLiveQualResult(IMainWindowSurface*, int, const std::string&) {}

double CRaceManagerBase::CorrectEntryResult(int nEntry, double dOld, double dNew, bool* pOut)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    // The engine's round is preferred; without an engine the Round setting is used.
    const int nRound = g_pEngine ? g_pEngine->GetRound() : static_cast<int>(g_pSettings->Round.Get());
    const std::string strResult = pEntries->GetRaceResult(nEntry, nRound);
    // pOut is only ever set to true, when the stored result text equals the offset laps; callers
    // must preset it to false.
    if (pOut && strResult == pEntries->GetOffsetLaps(nEntry)) *pOut = true;
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    // The correction swaps the old value for the new one in the round result, going through the
    // distance math's Add and then Subtract: a result of 12 with dOld 0.5 and dNew 0.8 becomes 12
    // + 0.8 - 0.5.
    const double dSum = pMath->Subtract(pMath->Add(CUtil::ConvertCsTimeToNumber(strResult), dNew), dOld);
    pEntries->SetRaceResultValue(nEntry, dSum, nRound);
    // The prediction is adjusted by the same old and new values after the result is stored.
    LapServices().AdjustPrediction(nEntry, dOld, dNew);
    return dSum;
}

// The base claims results in laps, accumulated over rounds, a sorted scoreboard and per-round
// results; every other trait is off.
bool CRaceManagerBase::HasLivePositions() { return false; }
bool CRaceManagerBase::SendsLaneRecords() { return false; }
bool CRaceManagerBase::ResendsLaneRecordsWhileRacing() { return false; }
bool CRaceManagerBase::IsPractice() { return false; }
bool CRaceManagerBase::IsHeatRace() { return false; }
bool CRaceManagerBase::AnnouncesLapTimes() { return false; }
bool CRaceManagerBase::ShowsTimeOfDay() { return false; }
bool CRaceManagerBase::SortsScoreboard() { return true; }
bool CRaceManagerBase::IsResultInLaps() { return true; }
bool CRaceManagerBase::AccumulatesRounds() { return true; }
bool CRaceManagerBase::ResetsToFreePractice() { return false; }
bool CRaceManagerBase::KeepsEntryAndResultEnabled() { return false; }
bool CRaceManagerBase::RanksByBestLapTime() { return false; }
bool CRaceManagerBase::StoresLastTypeOfRace() { return false; }
bool CRaceManagerBase::CountsTrackRecords() { return false; }
bool CRaceManagerBase::UsesPoints() { return false; }
bool CRaceManagerBase::HasResultsPerRound() { return true; }
bool CRaceManagerBase::IsByeRoundRun() { return false; }
bool CRaceManagerBase::AutoSavesAfterStint() { return false; }
bool CRaceManagerBase::PublishesResults() { return false; }
bool CRaceManagerBase::UsesCheckPoints() { return false; }
bool CRaceManagerBase::UsesTimeListLayout() { return false; }
bool CRaceManagerBase::SupportsJumpStartDetection() { return false; }
bool CRaceManagerBase::UsesMonoPrediction() { return false; }
bool CRaceManagerBase::SuppressesHotKeys() { return false; }

void CRaceManagerBase::OnLap(int) {}

void CRaceManagerBase::OnPreEndAlarm() {}

// On the race clock's alarm caller thread: the lane flags are shared bytes,
// the relays and the announcer lock themselves.
void CRaceManagerBase::OnStopAndGoExpired(int nLaneMask)
{
    TRACE_ENTER();
    // The release belongs to the stint whose clock fired it: a stint that
    // ended while the beeps played keeps its lanes off and counts no more.
    CWatch* pWatch = CWatch::GetInstance();
    const uint32_t nRun = pWatch->GetAlarmRun();
    AnnouncerQueue().Add("..\\Common\\StartBeep.wav");
    AnnouncerQueue().Add("..\\Common\\StartBeepGo.wav");
    // Blocks until the announcer is idle, so the lanes are released only after both queued beeps
    // have played.
    LapServices().WaitAnnouncerIdle();
    pWatch->DoWhileRunGoesOn(nRun, [nLaneMask] {
        // Bit n of the mask is lane n; only lanes 0-7 are looked at, so mask 5 releases lanes 0
        // and 2 and higher bits are ignored.
        for (int nLane = 0; nLane < 8; ++nLane) {
            if (!(nLaneMask & (1 << nLane))) continue;
            // Without an engine the lane flags are skipped, but the lane is still switched through
            // the lap services.
            if (g_pEngine) {
                CEngine::structLane& lane = g_pEngine->m_lanes[nLane];
                // Clearing the stop-and-go flag and setting counting makes the lane's passings
                // count as laps again.
                lane.bStopAndGo = 0;
                lane.bCounting = 1;
            }
            LapServices().LaneOn(nLane, false);
        }
    });
}

void CRaceManagerBase::OnTrackCallAlarm() {}

void CRaceManagerBase::OnLaneTimeUp(int) {}

bool CRaceManagerBase::IsOutsideLaneTime(int, uint32_t) { return false; }

int CRaceManagerBase::GetNumberOfQualStages()
{
    return 1;
}

bool CRaceManagerBase::ShowsDistanceAtEnd()
{
    // The distance reached is shown at the end only when the lanes do not all drive the laps.
    return !EveryLaneDrivesTheLaps();
}

int CRaceManagerBase::GetDurationStyle()
{
    return static_cast<int>(g_pSettings->RaceDurationStyle.Get());
}

int CRaceManagerBase::GetRoundResultValues(float* pValues)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    // The round comes from the Round setting, not from the engine as in CorrectEntryResult.
    const int nRound = static_cast<int>(g_pSettings->Round.Get());
    // pValues must hold one float per entry; with a null pointer only the count is returned.
    for (int i = 0; i < nCount; ++i)
        if (pValues) pValues[i] = static_cast<float>(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(i, nRound)));
    return nCount;
}
