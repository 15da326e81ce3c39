/*
 * Runs a high-score race, in which the entry list holds the best stored runs and one anonymous run
 * for each lane in use. SetupMainDisplay asks once whether another list may be replaced, notes the
 * track records and truncates the sorted list to eListLength. It then appends a run named after
 * each used lane's colour and sends the whole list to the scoreboard. At the end of the stint,
 * EndOfStint stores each lane's result, sorts and asks for a name for each new run in the top
 * places. It also hands over track records the run set since NoteTrackRecords, whose
 * m_recordsBefore snapshot is shared with PromptNewHighScores. AfterEndOfStint then optionally
 * runs a drive home before the race is left in the manual state.
 */
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/SplashScreen.h"
#include "CoreCode/RaceControl/SplashWindow.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>
#include <optional>

namespace {

// A lane in use: below NumberOfLanes and switched on.
bool IsLaneUsed(int nLane)
{
    return nLane >= 0 && nLane < TrackLaneCount() && CActiveLanes::GetInstance()->IsLaneActive(nLane);
}

bool IsDriveHomeAfterRace()
{
    // EndOfStint and AfterEndOfStint both ask this, so the sound about driving home and the drive
    // home itself follow the same rule.
    return g_pSettings->ChallengeMode.Get() && g_pSettings->DriveHome.Get();
}
}  // namespace

// MayTakeOverList fills the %d with the entry list's count.
const char* const CRaceManagerHighScoreList::kReplaceListQuestion =
    "The high-score list takes the place of the entry list (%d drivers): it keeps the ten best runs and adds "
    "the runs of each race.\n\nReplace the entry list?";

// The anonymous name of a lane's run is the translated colour name in brackets; IsOtherDriver
// recognises a leftover run only by this exact form.
std::string CRaceManagerHighScoreList::RunName(int nLane)
{
    return "(" + CLaneColours::GetInstance()->GetColourNameTranslated(nLane) + ")";
}

// An entry counts as another driver's when it has a name, a round-1 result that is empty or only
// spaces, and a name other than its lane's run name. Any entry with a result is taken as a high
// score.
bool CRaceManagerHighScoreList::IsOtherDriver(int nEntry)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const std::string strDriver = pEntries->GetDriver(nEntry);
    if (strDriver.empty()) return false;
    if (pEntries->GetRaceResult(nEntry, 1).find_first_not_of(' ') != std::string::npos) return false;
    // The lane field is written as the lane number and then the run name, so the leading number is
    // the lane, 1 to 8.
    const int nLane = CUtil::ParseLeadingInt(pEntries->GetLane(nEntry));
    return !(nLane >= 1 && nLane <= 8 && strDriver == RunName(nLane - 1));
}

void CRaceManagerHighScoreList::OnActivate()
{
    // The last session's format took its list over then.
    m_bListConfirmed = !g_pEngine || g_pEngine->IsRestoringRaceType();
}

// The question comes at most once, defaulting to No. The search stops at the first other driver.
// Once confirmed, the flag stays set until OnActivate sets it again.
bool CRaceManagerHighScoreList::MayTakeOverList()
{
    if (m_bListConfirmed) return true;
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    bool bOthers = false;
    for (int i = 0; i < nCount && !bOthers; ++i) bOthers = IsOtherDriver(i);
    if (bOthers && BxMessageBox(CUtil::FormatC(kReplaceListQuestion, nCount), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    m_bListConfirmed = true;
    return true;
}

// Each lane's three record places are kept as "time|name", so that PromptNewHighScores can tell
// records set during this race from those that were already there.
void CRaceManagerHighScoreList::NoteTrackRecords()
{
    ITrackRecordStore& records = TrackRecordStore();
    for (int nLane = 0; nLane < 8; ++nLane)
        for (int nPlace = 0; nPlace < 3; ++nPlace)
            m_recordsBefore[nLane][nPlace] = records.GetTimeText(nLane, nPlace) + "|" + records.GetName(nLane, nPlace);
}

void CRaceManagerHighScoreList::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CEngine& engine = *g_pEngine;
    if (pMain) {
        pMain->SetControlText(IDC_HEAT, engine.GetRaceTypeName());
        pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlEnabled);
        pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlEnabled);
        pMain->SetControlState(IDC_ZONE_CORRECTION, IMainWindowSurface::eControlHidden);
        pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlHidden);
        pMain->SetControlText(IDC_START, DictionaryText(42) + " (s)");
        pMain->SetControlState(IDC_START, IMainWindowSurface::eControlEnabled);
        pMain->SetControlText(IDC_RESET, DictionaryText(30));
    }

    // The ten best stay; one new run per lane in use goes behind them. An
    // entry list of other drivers is replaced only when the director agrees;
    // until then it stays as it is, with nobody on the lanes.
    CEntryList* pEntries = CEntryList::GetInstance();
    if (!MayTakeOverList()) {
        // All engine lanes up to the track-call channel are emptied, but names are cleared only on
        // displayed lanes, below TrackLaneCount.
        for (int nLane = 0; nLane < CEngine::eTrackCallChannel; ++nLane) {
            engine.GetLane(nLane).nEntry = -1;
            engine.GetLane(nLane).nCarId = -1;
            if (pMain && nLane < TrackLaneCount()) pMain->LetRaceManagerDisplayName(std::string(), nLane);
        }
        if (pMain) pMain->SetControlState(IDC_START, IMainWindowSurface::eControlDisabled);
        // The race waits in the manual state with Start disabled, so no run starts on a list that
        // was not taken over.
        engine.SetRaceState(eRaceStateManual);
        if (pMain) pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
        return;
    }
    NoteTrackRecords();
    {
        CEntryList::CWriteBatch batch(*pEntries);
        // After truncation the new runs take the next indices. For example, with ten entries left
        // and lanes 0 and 2 in use, lane 0 gets entry 10 and lane 2 gets entry 11, the same result
        // GetEntryOnLane works out.
        pEntries->SortByRaceResultAndTruncate(eListLength);
        int n = pEntries->GetCount();
        const int nLanes = TrackLaneCount();
        for (int nLane = 0; nLane < CEngine::eTrackCallChannel; ++nLane) {
            CEngine::structLane& lane = engine.GetLane(nLane);
            if (!IsLaneUsed(nLane)) {
                lane.nEntry = -1;
                lane.nCarId = -1;
                if (pMain && nLane < nLanes) pMain->LetRaceManagerDisplayName(std::string(), nLane);
                continue;
            }
            const std::string strName = RunName(nLane);
            lane.nEntry = n;
            lane.nCarId = engine.GetCarNumber(n);
            lane.dTotalRaceTime = 0;
            pEntries->SetDriver(n, strName);
            pEntries->SetLane(n, CUtil::FormatCountOrBlank(nLane + 1) + " " + strName);
            if (pMain) pMain->LetRaceManagerDisplayName(strName, nLane);
            ++n;
        }
    }

    // The whole list to the scoreboard.
    bSendingHighScores = true;
    ResetScoreBoard();
    const int nCount = pEntries->GetCount();
    for (int i = 0; i < nCount; ++i)
        Scoreboard().SendHighScoreRecord(pEntries->GetDriver(i), CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(i, 1)),
                                         CUtil::ParseLeadingInt(pEntries->GetBestLane(i)),
                                         CUtil::ConvertCsTimeToNumber(pEntries->GetBestTime(i)));
    bSendingHighScores = false;

    // A drive home or an intermission keeps its state and clock.
    const int nState = engine.GetRaceState();
    // Any other state stops the race and the clock display and leaves the race waiting in the
    // manual state.
    if (nState != eRaceStateIntermission && nState != eRaceStateLineUp) {
        if (pMain) pMain->OnButtonStop2(false);
        engine.SetRaceState(eRaceStateManual);
        if (pMain) pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
        CWatch* pWatch = CWatch::GetInstance();
        pWatch->StopKeepingDisplay();
    }
}

int CRaceManagerHighScoreList::EndOfStint()
{
    TRACE_ENTER();
    AnnouncerQueue().Add("EndRace.wav");
    // The cheer is queued only after the end-of-race sound has played.
    LapServices().WaitAnnouncerIdle();
    AnnouncerQueue().Add("..\\Common\\Cheer.wav");
    // The flag waves over the main window while the drivers enter their names.
    const std::string strFlag = g_pEngine ? g_pEngine->GetDataPath() + "MultiMedia/WavingFlag.gif" : std::string();
    // The splash is released only after the name prompts, so the flag stays up while names are
    // entered.
    std::unique_ptr<ISplashWindow> pSplash = SplashScreen().ShowSplash(strFlag, 3000, 0.6f, 0.0f);
    AnnouncerQueue().Add(IsDriveHomeAfterRace() ? "DriveToEnd.wav" : "ReturnToStart.wav");

    // Runs must be stored before sorting, and sorting must come before prompting, because the
    // prompt only looks at the top eListLength entries. The return of 1 ends the race after every
    // stint.
    StoreRuns();
    CEntryList::GetInstance()->SortByRaceResult();
    PromptNewHighScores();
    pSplash.reset();
    return 1;
}

// Round 1 gets the finish time when every lane drives the laps, otherwise the distance. Clearing
// the lane's entry and car leaves the lanes free for the next SetupMainDisplay.
void CRaceManagerHighScoreList::StoreRuns()
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CEntryList* pEntries = CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(*pEntries);
    const bool bFinishTime = EveryLaneDrivesTheLaps();
    const long nStintTime = g_pSettings->StintTime.Get();
    const bool bNumbers = g_pSettings->PreferNumbers.Get();
    for (int nLane = 0; nLane < CEngine::eTrackCallChannel; ++nLane) {
        CEngine::structLane& lane = g_pEngine->GetLane(nLane);
        const int nEntry = lane.nEntry;
        if (!CActiveLanes::GetInstance()->IsLaneActive(nLane) || nEntry < 0 || nEntry >= pEntries->GetCount())
            continue;
        if (bFinishTime)
            pEntries->SetRaceResultTime(nEntry, lane.dTotalRaceTime, 1);
        else
            pEntries->SetRaceResultValue(nEntry, lane.dDistance, 1);
        pEntries->SetTimeRacedNumber(nEntry, static_cast<int>(nStintTime + lane.nTimeRaced));
        // An empty best time counts as none, so the first timed lap is always stored.
        if (pEntries->GetBestTime(nEntry).empty() || lane.dBestLap < pEntries->GetBestTimeValue(nEntry)) {
            pEntries->SetBestTime(nEntry, CUtil::FormatLapTime(lane.dBestLap));
            pEntries->SetBestLane(nEntry, bNumbers ? CUtil::FormatC("%d", nLane + 1)
                                                   : CLaneColours::GetInstance()->GetColourLabel(nLane));
        }
        lane.nEntry = -1;
        lane.nCarId = -1;
    }
}

void CRaceManagerHighScoreList::PromptNewHighScores()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = std::min(pEntries->GetCount(), static_cast<int>(eListLength));
    for (int i = 0; i < nCount; ++i) {
        // Only runs from this race still have a time raced, because StoreRuns set it and naming
        // clears it. A cancelled prompt leaves the run under its anonymous name.
        if (pEntries->GetTimeRaced(i).empty()) continue;
        const int nLane = CUtil::ParseLeadingInt(pEntries->GetLane(i));
        const std::string strLane =
            CUtil::FormatC("%s = %d (%s)", DictionaryText(16).c_str(), nLane,
                           CLaneColours::GetInstance()->GetColourNameTranslated(nLane - 1).c_str());
        const std::optional<std::string> name = UserPrompt().PromptHighScoreName(strLane);
        if (!name) continue;
        const std::string strRun = pEntries->GetDriver(i);
        {
            CEntryList::CWriteBatch batch(*pEntries);
            pEntries->SetDriver(i, *name);
            pEntries->SetTimeRaced(i, std::string());
        }
        // The lane's records this run set (under its anonymous name) are his.
        if (nLane < 1 || nLane > 8) continue;
        ITrackRecordStore& records = TrackRecordStore();
        // A place is handed over when it holds the run's name and its "time|name" text was not in
        // the snapshot. A record with the same time and name that was noted before keeps its name.
        for (int nPlace = 0; nPlace < 3; ++nPlace) {
            const std::string strNow = records.GetTimeText(nLane - 1, nPlace) + "|" + strRun;
            if (records.GetName(nLane - 1, nPlace) != strRun) continue;
            bool bOld = false;
            for (const std::string& strBefore : m_recordsBefore[nLane - 1]) bOld = bOld || strBefore == strNow;
            if (!bOld) records.RenameRecord(nLane - 1, nPlace, *name);
        }
    }
}

void CRaceManagerHighScoreList::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CEngine& engine = *g_pEngine;
    CWatch* pWatch = CWatch::GetInstance();
    const int nState = engine.GetRaceState();
    // The first call after the stint starts the drive-home clock and returns. The next call, in
    // the line-up state, ends the drive home.
    if (nState == eRaceStateStintEnded && IsDriveHomeAfterRace()) {
        // The cars drive home while the race is celebrated.
        engine.SetRaceState(eRaceStateLineUp);
        pWatch->Start(static_cast<double>(g_pSettings->DriveHomeTime.Get()), false, CWatch::eDisplayRemaining, false);
        LapServices().WaitAnnouncerIdle();
        CDriveHome::GetInstance()->Begin();
        return;
    }
    if (nState == eRaceStateLineUp) {
        // The drive home is over: its own bell and one more.
        CDriveHome::GetInstance()->End();
        AnnouncerQueue().Add("..\\Common\\Bell.wav");
    }
    engine.SetRaceState(eRaceStateManual);
    pWatch->StopKeepingDisplay();
    if (pMain) {
        pMain->SetControlState(IDC_ZONE_CORRECTION, IMainWindowSurface::eControlHidden);
        pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlEnabled);
        pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlEnabled);
    }
}

// The display put the runs of the lanes in use, in lane order, behind the
// stored scores.
int CRaceManagerHighScoreList::GetEntryOnLane(int nLane, int, int)
{
    // The entry is the list count minus the active lanes, plus the used lanes below this one. For
    // example, with 12 entries and lanes 0 and 2 active, lane 2 gives 11. The result is -1 beyond
    // the list's end.
    if (!IsLaneUsed(nLane)) return -1;
    const int nCount = CEntryList::GetInstance()->GetCount();
    const int nFirst = std::max(0, nCount - CActiveLanes::GetInstance()->CountActiveLanes());
    int nEntry = nFirst;
    for (int i = 0; i < nLane; ++i)
        if (IsLaneUsed(i)) ++nEntry;
    return nEntry < nCount ? nEntry : -1;
}

// EndOfStint queues all of this format's end sounds itself.
void CRaceManagerHighScoreList::AnnounceEndOfStint() {}

// The sort direction follows the current race manager when the engine has one: results in laps
// sort descending, times ascending.
bool CRaceManagerHighScoreList::IsResultSortDescending()
{
    CRaceManagerBase* pCurrent = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    return pCurrent ? pCurrent->IsResultInLaps() : IsResultInLaps();
}

int CRaceManagerHighScoreList::GetResultSortColumn()
{
    return 9;
}

bool CRaceManagerHighScoreList::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    if (bSendingHighScores || !pRecord) return true;
    // A lane out of range is written back as lane 1 before the lane is read.
    if (pRecord->nLane < 1 || pRecord->nLane > 8) pRecord->nLane = 1;
    const int nLane = pRecord->nLane - 1;
    const CEngine::structLane* pLane = g_pEngine ? &g_pEngine->GetLane(nLane) : nullptr;
    // When every lane drives the laps, the score is the lane's finish time, or 0 without an
    // engine.
    if (EveryLaneDrivesTheLaps()) {
        pRecord->dScore = pLane ? pLane->dTotalRaceTime : 0.0;
        return true;
    }
    const bool bPoints = CLinkRole::GetInstance()->IsConvertToPoints();
    double dScore;
    if (g_pSettings->Prediction.Get()) {
        dScore = CPrediction::GetInstance()->CalcDynamic(nLane, false);
        if (bPoints) {
            dScore = CUtil::ApplyResultFactor(dScore);
            pRecord->dHeatPoints = CUtil::ApplyResultFactor(pRecord->dLaps);
            pRecord->dTotalPoints = CUtil::ApplyResultFactor(pRecord->dTotalLaps);
        }
    } else {
        // Without points conversion the carried distance is added to the total laps. With
        // conversion the score is taken from the total laps alone. Without conversion the points
        // fields are zeroed.
        dScore = pRecord->dTotalLaps + (pLane ? pLane->dCarriedDistance : 0.0);
        if (bPoints) {
            dScore = CUtil::ApplyResultFactor(pRecord->dTotalLaps);
            pRecord->dHeatPoints = CUtil::ApplyResultFactor(pRecord->dLaps);
            pRecord->dTotalPoints = CUtil::ApplyResultFactor(pRecord->dTotalLaps);
        } else {
            pRecord->dHeatPoints = pRecord->dTotalPoints = 0;
        }
    }
    pRecord->dScore = dScore;
    return true;
}

bool CRaceManagerHighScoreList::HasLivePositions() { return true; }
bool CRaceManagerHighScoreList::SendsLaneRecords() { return true; }
// Results are distances unless every lane drives the laps, in which case they are finish times.
bool CRaceManagerHighScoreList::IsResultInLaps() { return !EveryLaneDrivesTheLaps(); }
bool CRaceManagerHighScoreList::StoresLastTypeOfRace() { return true; }
bool CRaceManagerHighScoreList::CountsTrackRecords() { return true; }
bool CRaceManagerHighScoreList::UsesTimeListLayout() { return true; }
bool CRaceManagerHighScoreList::SupportsJumpStartDetection() { return true; }
bool CRaceManagerHighScoreList::UsesMonoPrediction() { return true; }
