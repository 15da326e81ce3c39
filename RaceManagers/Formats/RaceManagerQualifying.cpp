// The qualification: the running order, the start and end of a run, the bye
// and second runs, the main display for the next driver and the pole line.
#include "RaceManagers/Formats/RaceManagerQualifying.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {
// The lap-list field before a run, and the name of the driver after next.
constexpr COLORREF kIdleFieldColour = 0xABCEB5;
constexpr COLORREF kAfterNextColour = 0x95FFFF;

// SearchDriver looks for pending bye or second runs only in modes 2 and 3; ByeRound writes bye
// times for mode 2 and second-run times for mode 3.
bool IsTimeMultiRound()
{
    const long nMode = g_pSettings->QualMode.Get();
    return nMode == 2 || nMode == 3;
}

// A number of a stored result; a missing one is no time.
double PartValue(const std::string& strPart)
{
    // Stored results may start with padding (" 0.01", "%6.3f"), so leading spaces are trimmed
    // before the empty check.
    const std::string strValue = CUtil::TrimLeft(strPart, " ");
    if (strValue.empty()) return NO_TIME;
    return CUtil::ConvertCsTimeToNumber(strValue);
}

// The format the engine runs, as a qualification (this one when it runs another).
CRaceManagerQualifying& CurrentQualifying(CRaceManagerQualifying& self)
{
    // The dynamic_cast yields null when there is no engine or its format is not a qualification;
    // then the caller's own object is used.
    CRaceManagerBase* p = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    auto* pQual = dynamic_cast<CRaceManagerQualifying*>(p);
    return pQual ? *pQual : self;
}
}  // namespace

bool CRaceManagerQualifying::IsLapMode()
{
    const long nMode = g_pSettings->QualMode.Get();
    // Modes 1 and 4 count laps; mode 4 also gets a half-time pre-end alarm in PrepareLanes.
    return nMode == 1 || nMode == 4;
}

int CRaceManagerQualifying::QualLane()
{
    const long nLane = g_pSettings->QualLane.Get();
    // 0 means every active lane (see IsLaneInUse and ShowNextDriver); 1 up to the lane count names
    // one lane, 1-based.
    if (nLane >= 0 && nLane <= TrackLaneCount()) return static_cast<int>(nLane);
    // A value from a setup file or a linked copy that names no lane of this
    // track: the qualification runs on lane 1 (reported once per value).
    static std::atomic<long> s_nReported{0};
    // exchange stores the bad value and returns the previous one, so a repeat of the same value
    // stays silent. Since 0 is always valid, the first bad value is always reported.
    if (s_nReported.exchange(nLane) != nLane)
        TraceLine(CUtil::FormatC("QualLane %ld is not a lane of this track; lane 1 is used", nLane));
    // This is lane 1 in the 1-based setting, not 0 (all lanes).
    return 1;
}

// n skips that many candidates. For example, with entries 0-4, a result on 4 and no driver on 2,
// n=0 returns 3 and n=1 returns 1. If nothing is found, bByeRun keeps its previous value.
int CRaceManagerQualifying::SearchDriver(int n, int nStage, int nLimit, bool& bByeRun)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    // 1. Who has not run yet, from the last entry up.
    for (int i = std::min(nLimit, nCount) - 1; i >= 0; --i) {
        if (pEntries->GetDriver(i).empty() || !pEntries->GetQualResult(i, nStage).empty()) continue;
        if (n-- <= 0) {
            bByeRun = false;
            return i;
        }
    }
    // 2. Then the bye and second runs still pending.
    if (!IsTimeMultiRound()) return -1;
    for (int i = nCount - 1; i >= 0; --i) {
        if (pEntries->GetDriver(i).empty() || pEntries->GetQualByeTime(i).empty()) continue;
        if (n-- <= 0) {
            bByeRun = true;
            return i;
        }
    }
    return -1;
}

int CRaceManagerQualifying::FindNextDriver(int n)
{
    // Stage 0 is the single-stage result column; the out-parameter updates m_bByeRoundRun, which
    // IsByeRoundRun reports.
    return SearchDriver(n, 0, CEntryList::GetInstance()->GetCount(), m_bByeRoundRun);
}

long CRaceManagerQualifying::StageRunTime()
{
    // The run length of every run; Q1Q2Q3 returns its own per stage, and a bye run replaces it in
    // StartRaceClock.
    return g_pSettings->QualTime.Get();
}

float CRaceManagerQualifying::QualValue(int nEntry, int nStage, int nLiveEntry, const std::string& strLiveResult)
{
    // The running entry is valued from the live text passed in, not from its stored result.
    if (nEntry == nLiveEntry) return static_cast<float>(CUtil::ConvertCsTimeToNumber(strLiveResult));
    return static_cast<float>(g_pEngine ? g_pEngine->GetQualificationTime(nEntry, nStage)
                                        : CUtil::ConvertCsTimeToNumber(
                                              CEntryList::GetInstance()->GetQualResult(nEntry, nStage)));
}

int CRaceManagerQualifying::FindPoleEntry(int nLiveEntry, const std::string& strLiveResult)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    // Entries beyond eMaxEntries never hold the pole.
    const int nCount = std::min(pEntries->GetCount(), CEntryList::eMaxEntries);
    // Laps are judged by the running format, so the most wins; otherwise the lowest time wins.
    const bool bMost = CurrentQualifying(*this).IsResultInLaps();
    const int nStage = PoleStage();
    int nPole = -1;
    float fPole = 0;
    for (int i = 0; i < nCount; ++i) {
        const bool bLive = i == nLiveEntry;
        if (!bLive && pEntries->GetQualResult(i, nStage).empty()) continue;
        // A running entry without a live result is skipped even if a stored result exists.
        if (bLive && strLiveResult.empty()) continue;
        const float fValue = QualValue(i, nStage, nLiveEntry, strLiveResult);
        // A run without a timed lap (no time, or "---" live) or without a
        // lap holds no pole.
        if (!(fValue > 0) || (!bMost && !IsTimePresent(fValue))) continue;
        // The first qualifying value is taken, and a later one replaces it only if strictly
        // better, so ties keep the earlier entry.
        if (nPole < 0 || (bMost ? fValue > fPole : fValue < fPole)) {
            nPole = i;
            fPole = fValue;
        }
    }
    return nPole;
}

void CRaceManagerQualifying::ShowPole(IMainWindowSurface* pMain, int nLiveEntry, const std::string& strLiveResult)
{
    if (!pMain) return;
    const int nPole = FindPoleEntry(nLiveEntry, strLiveResult);
    if (nPole < 0) {
        pMain->SetControlText(IDC_MESSAGE, std::string());
        pMain->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlHidden);
        return;
    }
    // Lap mode shows two decimals; times show three or four by setting, for example 5.4321 with
    // three becomes " 5.432 - name".
    const char* pszFormat = IsLapMode()                                  ? " %04.2f - %s"
                            : g_pSettings->ShowTimeWith4Decimals.Get() ? " %5.4f - %s"
                                                                       : " %5.3f - %s";
    // The value is recomputed with the same live arguments, so it matches the one that chose the
    // pole.
    const double dValue = QualValue(nPole, PoleStage(), nLiveEntry, strLiveResult);
    const std::string strDriver = CEntryList::GetInstance()->GetDriver(nPole);
    pMain->SetControlText(IDC_MESSAGE, DictionaryText(47) + CUtil::FormatC(pszFormat, dValue, strDriver.c_str()));
    pMain->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlEnabled);
}

void CRaceManagerQualifying::ShowEndDisplay(IMainWindowSurface* pMain, const std::string& strHeat)
{
    // Requires a non-null g_pEngine, which both SetupMainDisplay implementations check before
    // calling.
    CEngine& engine = *g_pEngine;
    if (pMain) {
        pMain->SetControlText(IDC_HEAT, strHeat);
        pMain->OnButtonStop2(false);
    }
    engine.SetRaceState(eRaceStateNone);
    CWatch::GetInstance()->StopKeepingDisplay();
    // The race state and the clock change even without a window.
    if (!pMain) return;
    pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
    pMain->SetHeatAndClassButtons(true);
    pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlDisabled);
    pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlDisabled);
    pMain->SetControlState(IDC_RACE_SETUP, IMainWindowSurface::eControlEnabled);
    pMain->SetControlState(IDC_ENTRY, IMainWindowSurface::eControlEnabled);
    pMain->SetControlState(IDC_RESULT, IMainWindowSurface::eControlEnabled);
    pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlHidden);
    const int nLanes = TrackLaneCount();
    // Each lane's lap-time field goes back to the idle colour, one line, black text and no text.
    for (int k = 0; k < nLanes; ++k) {
        const int nField = MainLaneIds(k).nLapTime;
        pMain->LetRaceManagerDisplayName(std::string(), k);
        pMain->SetBackColour(nField, kIdleFieldColour);
        pMain->SetTextColour(nField, 0);
        pMain->SetFieldSizing(nField, 1, -1);
        pMain->SetControlText(nField, std::string());
    }
}

void CRaceManagerQualifying::ShowNextDriver(IMainWindowSurface* pMain, const std::string& strHeat)
{
    CEngine& engine = *g_pEngine;
    CEntryList* pEntries = CEntryList::GetInstance();
    if (pMain) {
        pMain->SetControlText(IDC_HEAT, strHeat);
        pMain->SetControlState(IDC_WARMUP, IMainWindowSurface::eControlEnabled);
        pMain->SetControlState(IDC_WARMUP_SOUND, IMainWindowSurface::eControlEnabled);
        pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlEnabled);
    }
    // Without a qualification intermission the race waits in the manual-after-warm-up state with
    // the clock stopped; with one, the state AfterEndOfStint set is kept.
    if (g_pSettings->QualIntermission.Get() <= 0) {
        if (pMain) pMain->OnButtonStop2(false);
        engine.SetRaceState(eRaceStateManualAfterQualWarmUp);
        if (pMain) pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
        CWatch::GetInstance()->StopKeepingDisplay();
    }
    // The next driver on the qualifying lane(s), the one after him beside it.
    const int nQualLane = QualLane();
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) {
        CEngine::structLane& r = engine.GetLane(k);
        const int nField = MainLaneIds(k).nLapList;
        // All lanes are cleared first, so lanes not used for this run keep entry -1.
        r.nEntry = r.nCarId = -1;
        if (pMain) {
            pMain->LetRaceManagerDisplayName(std::string(), k);
            pMain->SetBackColour(nField, kIdleFieldColour);
            pMain->SetControlText(nField, std::string());
        }
        // With one qualifying lane only that lane is filled; with QualLane 0 every active lane
        // gets the same driver.
        if ((nQualLane > 0 && k != nQualLane - 1) || !CActiveLanes::GetInstance()->IsLaneActive(k)) continue;
        // FindRunner(1) is the driver after next, shown in the lap-list field; FindRunner(0) is
        // the one who runs.
        const int nAfter = FindRunner(1);
        const int e = FindRunner(0);
        r.nEntry = e;
        r.nCarId = engine.GetCarNumber(e);
        // With nobody left, the lane keeps entry -1 and the engine's car number for -1.
        if (!pMain || e < 0) continue;
        pMain->LetRaceManagerDisplayName(pEntries->GetDriver(e), k);
        if (nAfter < 0) continue;
        int nLines = 1;
        // SplitCaption sets nLines, and the field is sized to that many lines.
        const std::string strAfter = CEngine::SplitCaption(pEntries->GetDriver(nAfter), 12, nLines);
        pMain->SetFieldSizing(nField, nLines, -1);
        pMain->SetControlText(nField, strAfter);
        pMain->SetBackColour(nField, kAfterNextColour);
        pMain->SetTextColour(nField, 0);
    }
}

void CRaceManagerQualifying::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CEngine& engine = *g_pEngine;
    // Stage 0 over the whole list; Q1Q2Q3 replaces this set-up with its own.
    const int nNext = FindNextDriver(0);
    // 1. Nobody left to run: the qualification is over. 2. Else the next driver.
    if (nNext < 0)
        ShowEndDisplay(pMain, DictionaryText(45));
    else
        ShowNextDriver(pMain, CUtil::FormatC("%d/%d %s", nNext + 1, CEntryList::GetInstance()->GetCount(),
                                             engine.GetRaceTypeName().c_str()));

    // 3. Both alike.
    if (pMain) {
        pMain->SetControlText(IDC_HEADER_TOTAL, DictionaryText(41));
        ShowPole(pMain);
        pMain->SetControlText(IDC_START, DictionaryText(42));
        // Nobody left to run: no run to start.
        pMain->SetControlState(IDC_START, nNext < 0 ? IMainWindowSurface::eControlDisabled
                                                    : IMainWindowSurface::eControlEnabled);
        pMain->SetControlText(IDC_RESET, DictionaryText(30));
    }
    // The scoreboard starts afresh at every set-up, with or without a window.
    Scoreboard().InitScoreBoard();
}

void CRaceManagerQualifying::StartOfStint()
{
    TRACE_ENTER();
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    CEntryList* pEntries = CEntryList::GetInstance();

    // 1. The first run of the qualification is a new race.
    bool bAnyResult = false;
    // The loop stops at the first stored result; with none at all, the race number goes up once.
    for (int i = 0; i < pEntries->GetCount() && !bAnyResult; ++i) bAnyResult = !pEntries->GetQualResult(i, 0).empty();
    if (!bAnyResult) {
        pEngine->IncrementRaceNumber();
        pEngine->bRecordThisHeat = 0;
    }

    // Shared with Q1Q2Q3's StartOfStint, which raises the race number elsewhere.
    PrepareLanes();
}

void CRaceManagerQualifying::PrepareLanes()
{
    // Requires a non-null g_pEngine; both StartOfStint implementations check it before calling.
    CEngine* pEngine = g_pEngine;
    CProgramSettings& settings = *g_pSettings;
    CEntryList* pEntries = CEntryList::GetInstance();

    // 2.-3. The race position, and the driver change at half time.
    pEngine->SetStint(static_cast<int>(settings.Stint.Get()));
    pEngine->SetHeat(static_cast<int>(settings.Heat.Get()));
    pEngine->SetRound(static_cast<int>(settings.Round.Get()));
    // QualTime is halved by integer division (181 gives 90); OnPreEndAlarm makes the driver-change
    // call when the alarm fires.
    if (settings.QualMode.Get() == 4) CWatch::GetInstance()->SetPreEndAlarm(static_cast<int>(settings.QualTime.Get() / 2));

    // 4. The lanes start afresh; a bye or second run starts from the first run's laps.
    CEntryList::CWriteBatch batch(*pEntries);
    const bool bByeRun = IsByeRoundRun();
    const int nStage = ResultStage();
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) {
        CEngine::structLane& r = pEngine->GetLane(k);
        // The lane's entry is recorded as the previous one before its run data is reset.
        r.nPreviousEntry = r.nEntry;
        r.nCarId = pEngine->GetCarNumber(r.nEntry);
        const bool bEntry = r.nEntry >= 0 && r.nEntry < pEntries->GetCount();
        r.dBestLap = r.dSecondBestLap = NO_TIME;
        // A first run starts with no stored best time or lane. A bye or second run reloads best
        // and second best from "best (second)"; a lap result has no '(' and leaves the second best
        // as NO_TIME.
        if (bEntry && !bByeRun) {
            pEntries->SetBestTime(r.nEntry, std::string());
            pEntries->SetBestLane(r.nEntry, std::string());
        } else if (bEntry) {
            const std::string strStored = pEntries->GetQualResult(r.nEntry, nStage);
            const size_t nOpen = strStored.find('(');
            r.dBestLap = PartValue(strStored.substr(0, nOpen));
            if (nOpen != std::string::npos) r.dSecondBestLap = PartValue(strStored.substr(nOpen + 1));
        }
        r.dCarriedDistance = r.dOffsetPoints = r.dHeatLaps = r.dTotalRaceTime = 0;
        // This is always 0, since the carried distance was just zeroed.
        r.dDistance = r.dCarriedDistance;
        r.nTimeRaced = 0;
        r.dReferenceLap = NO_TIME;
        r.dPoints = r.dStintPoints = 0;
        std::fill(std::begin(r.dRecentLaps), std::end(r.dRecentLaps), NO_TIME);
        r.bNewTrackRecord = 0;
    }
}

int CRaceManagerQualifying::CountingLane()
{
    const int nQualLane = QualLane();
    // A fixed qualifying lane always counts (0-based here).
    if (nQualLane > 0) return nQualLane - 1;
    CEngine& engine = *g_pEngine;
    const int nLanes = TrackLaneCount();
    int nCounting = 0;
    // Most stint laps wins; ties keep the lower lane, and with no laps lane 0 counts.
    if (IsLapMode()) {
        double dMost = 0;
        for (int k = 0; k < nLanes; ++k) {
            if (engine.GetLane(k).dStintLaps > dMost) {
                dMost = engine.GetLane(k).dStintLaps;
                nCounting = k;
            }
        }
        return nCounting;
    }
    // The search starts from NO_TIME, so a lane wins only with a smaller best; with none, lane 0
    // counts.
    double dBest = NO_TIME;
    for (int k = 0; k < nLanes; ++k) {
        if (engine.GetLane(k).dBestLap < dBest) {
            dBest = engine.GetLane(k).dBestLap;
            nCounting = k;
        }
    }
    // The second best of the run: the other lanes' best laps count too.
    double dSecond = engine.GetLane(nCounting).dSecondBestLap;
    for (int k = 0; k < nLanes; ++k)
        if (k != nCounting) dSecond = std::min(dSecond, engine.GetLane(k).dBestLap);
    engine.GetLane(nCounting).dSecondBestLap = dSecond;
    return nCounting;
}

void CRaceManagerQualifying::StoreResult(int e, int nLane, int nStage)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const CEngine::structLane& r = g_pEngine->GetLane(nLane);
    if (IsLapMode()) {
        const double dLaps = r.dStintLaps;
        // Lap counts are announced only strictly between 0 and 20.
        if (dLaps > 0 && dLaps < 20.0) {
            AnnouncerQueue().Add("Distance.wav");
            LapServices().AnnounceNumber(static_cast<float>(dLaps), 2);
        }
        pEntries->SetQualResult(e, CUtil::FormatLaps(static_cast<float>(dLaps), true), nStage);
        pEntries->SetBestTime(e, CUtil::FormatLapTime(r.dBestLap));
        return;
    }
    const bool b4 = g_pSettings->ShowTimeWith4Decimals.Get();
    const double dBest = r.dBestLap;
    // A best is announced only strictly between 0 and 98.999, and only with the setting on.
    if (dBest > 0 && dBest < 98.999 && g_pSettings->AnnounceLapTimesDuringQualify.Get()) {
        AnnouncerQueue().Add("BestTime.wav");
        LapServices().AnnounceNumber(static_cast<float>(dBest), b4 ? 4 : 3);
    }
    // The result is stored as "best (second)", which PrepareLanes parses back for a bye run, for
    // example " 5.432 ( 5.501)".
    pEntries->SetQualResult(e, CUtil::FormatC(b4 ? "%7.4f (%7.4f)" : "%6.3f (%6.3f)", dBest, r.dSecondBestLap),
                            nStage);
    pEntries->SetBestTime(e, CUtil::FormatLapTime(dBest));
    // The lane is labelled by its 1-based number or by its colour label.
    pEntries->SetBestLane(e, g_pSettings->PreferNumbers.Get() ? std::to_string(nLane + 1)
                                                              : CLaneColours::GetInstance()->GetColourLabel(nLane));
}

bool CRaceManagerQualifying::StoreRunAndTakeNext(int& nNext)
{
    if (!g_pEngine) return false;
    CEngine& engine = *g_pEngine;
    CEntryList* pEntries = CEntryList::GetInstance();

    // 1.-2. The lane that counts, and who just ran.
    const int nLane = CountingLane();
    // The runner is taken before the write; once his result or bye time changes, FindRunner(0)
    // below yields the next one.
    const int e = FindRunner(0);
    if (e < 0) return false;

    // 3.-5. His result; a pending bye or second run.
    const bool bByeRun = IsByeRoundRun();
    {
        CEntryList::CWriteBatch batch(*pEntries);
        StoreResult(e, nLane, ResultStage());
        // A first run in mode 3 leaves the full QualTime as a pending second run, and finishing
        // that run clears it.
        if (!bByeRun && g_pSettings->QualMode.Get() == 3)
            pEntries->SetQualByeTime(e, std::to_string(g_pSettings->QualTime.Get()));
        if (bByeRun) pEntries->SetQualByeTime(e, std::string());
    }

    // 6. The next driver onto the qualifying lane(s).
    nNext = FindRunner(0);
    const int nCar = engine.GetCarNumber(nNext);
    const int nQualLane = QualLane();
    const int nLanes = TrackLaneCount();
    for (int k = 0; k < nLanes; ++k) {
        // nNext may be -1, which then marks the used lanes as empty.
        const bool bUsed = nQualLane == 0 ? CActiveLanes::GetInstance()->IsLaneActive(k) : k == nQualLane - 1;
        if (!bUsed) continue;
        engine.GetLane(k).nEntry = nNext;
        engine.GetLane(k).nCarId = nCar;
    }

    // 7.
    if (nNext >= 0 && g_pSettings->AnnounceNames.Get()) {
        const std::string strDriver = pEntries->GetDriver(nNext);
        if (!strDriver.empty()) {
            AnnouncerQueue().AddSpeech("Next driver");
            AnnouncerQueue().AddSpeech(strDriver);
        }
    }
    return true;
}

int CRaceManagerQualifying::EndOfStint()
{
    TRACE_ENTER();
    int nNext = -1;
    if (!StoreRunAndTakeNext(nNext)) return 0;
    // 8. Nobody left: the qualification is over.
    return nNext < 0 ? 1 : 0;
}

void CRaceManagerQualifying::AfterEndOfStint(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // Zone correction is offered only for lap results.
    if (pMain) pMain->EnableZoneCorrection(IsLapMode());
    if (!g_pEngine) return;
    const long nIntermission = g_pSettings->QualIntermission.Get();
    // A positive intermission counts down without switching power; otherwise the race state is
    // manual and the clock stops.
    if (nIntermission > 0) {
        g_pEngine->SetRaceState(eRaceStateIntermission);
        CWatch* pWatch = CWatch::GetInstance();
        pWatch->Start(static_cast<double>(nIntermission), false, CWatch::eDisplayRemaining, false);
        if (g_pSettings->Key10SecWarningIntermission.Get())
            pWatch->SetWarnings(static_cast<int>(nIntermission), true, true);
        return;
    }
    g_pEngine->SetRaceState(eRaceStateManual);
    CWatch::GetInstance()->StopKeepingDisplay();
}

bool CRaceManagerQualifying::IsLaneInUse(int nLane)
{
    const int nQualLane = QualLane();
    // nLane is 0-based, while the setting is 1-based.
    if (nQualLane == 0) return CActiveLanes::GetInstance()->IsLaneActive(nLane);
    return nLane == nQualLane - 1;
}

double CRaceManagerQualifying::StartRaceClock()
{
    TRACE_ENTER();
    const int e = FindRunner(0);
    // Nobody left to run (a start the window no longer offers, such as a
    // linked copy's): no lane is armed, so none is powered or counts laps.
    if (e < 0 && g_pEngine)
        for (int i = 0; i < 8; ++i) g_pEngine->GetLane(i).bCounting = 0;
    double dDuration = static_cast<double>(StageRunTime());
    // A bye or second run lasts its stored bye time in seconds; an empty one parses as 0.
    if (IsByeRoundRun() && e >= 0)
        dDuration = static_cast<double>(std::strtol(CEntryList::GetInstance()->GetQualByeTime(e).c_str(), nullptr, 10));
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateRacing);
    return CWatch::GetInstance()->Start(dDuration, false, CWatch::eDisplayRemaining, true);
}

int CRaceManagerQualifying::GetEntryOnLane(int, int, int)
{
    // Every lane and heat gets the same runner, since one driver runs at a time.
    return FindRunner(0);
}

int CRaceManagerQualifying::GetNumberOfStints(int)
{
    return CEntryList::GetInstance()->GetCount();
}

void CRaceManagerQualifying::ResetScoreBoard()
{
    TRACE_ENTER();
    CRaceManagerBase::ResetScoreBoard();
    Scoreboard().InitScoreBoard();
}

bool CRaceManagerQualifying::IsResultSortDescending()
{
    // Lap results sort most-first.
    return IsLapMode();
}

void CRaceManagerQualifying::ByeRound(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // The engine's running format is used, so a Q1Q2Q3 run uses its own runner, stage and bye
    // flag.
    CRaceManagerQualifying& self = CurrentQualifying(*this);
    CEntryList* pEntries = CEntryList::GetInstance();
    CProgramSettings& settings = *g_pSettings;

    // 1. Who is skipped, and whether his run is under way.
    long t = settings.QualTime.Get();
    const int e = self.FindRunner(0);
    if (e < 0) return;
    const bool bByeRun = self.IsByeRoundRun();
    const int nStage = self.ResultStage();
    const int nPower = LapServices().GetPowerState();
    const bool bRacing = nPower == 1 || nPower == 3;
    // Read before any write, so mode 3 can toggle on the previous state.
    const bool bHadByeTime = pEntries->GetQualByeTime(e).empty() == false;
    const long nMode = settings.QualMode.Get();

    CEntryList::CWriteBatch batch(*pEntries);
    if (bRacing) {
        // 2. The run ends one second from now, as any run ends.
        t = CWatch::GetInstance()->GetRemainingSeconds();
        CWatch::GetInstance()->Start(1.0, false, CWatch::eDisplayRemaining, false);
    } else {
        // 3. Skipped before his run.
        if (IsLapMode())
            pEntries->SetQualResult(e, " 0.01", nStage);
        else if (!bByeRun) {
            pEntries->SetQualResult(e, "99.999", nStage);
            pEntries->SetBestTime(e, "99.999");
        } else
            pEntries->SetQualByeTime(e, std::string());
    }

    // 4. A bye run of the time left less the penalty. A bye run skipped
    // before it starts is over: it gets no further bye run.
    if (nMode == 2 && !(bByeRun && !bRacing)) {
        const long nPenalty = settings.QualByeRoundPenalty.Get();
        pEntries->SetQualByeTime(e, t > nPenalty ? std::to_string(t - nPenalty) : std::string());
        AnnouncerQueue().Add("Next.wav");
    }
    // 5. The second run switched on or off.
    if (nMode == 3 && !bRacing)
        pEntries->SetQualByeTime(e, bHadByeTime ? std::string() : std::to_string(settings.QualTime.Get()));
    // The next driver on show, once his pending runs are known.
    if (!bRacing) self.SetupMainDisplay(pMain);
}

bool CRaceManagerQualifying::NeedsZoneCorrection(int)
{
    return IsLapMode();
}

bool CRaceManagerQualifying::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    if (!pRecord) return true;
    if (IsLapMode()) {
        // Lap mode ranks rows by total laps; time mode zeroes the laps and ranks by best lap.
        pRecord->dScore = pRecord->dTotalLaps;
    } else {
        pRecord->dTotalLaps = 0;
        pRecord->dScore = pRecord->dBestLap;
    }
    return true;
}

std::string CRaceManagerQualifying::GetQualResultText(int nEntry)
{
    return CEntryList::GetInstance()->GetQualResult(nEntry, ResultStage());
}

void CRaceManagerQualifying::ShowLiveQualResult(IMainWindowSurface* pMain, int nEntry, const std::string& strBestLap)
{
    if (IsLapMode()) return;
    // On every lane at once the run's best is the best of its lanes, not
    // the lane that set a best last.
    if (g_pSettings->QualLane.Get() <= 0 && g_pEngine && nEntry >= 0) {
        double dRunBest = NO_TIME;
        const int nLanes = TrackLaneCount();
        for (int i = 0; i < nLanes; ++i) {
            const CEngine::structLane& lane = g_pEngine->GetLane(i);
            // Only lanes carrying this entry and holding a time count toward the run's best.
            if (lane.nEntry == nEntry && IsTimePresent(lane.dBestLap)) dRunBest = std::min(dRunBest, lane.dBestLap);
        }
        if (IsTimePresent(dRunBest)) {
            ShowPole(pMain, nEntry, CUtil::FormatLapTime(dRunBest));
            return;
        }
    }
    // With one lane, or no lane time yet, the caller's best lap is used.
    ShowPole(pMain, nEntry, strBestLap);
}

double CRaceManagerQualifying::CorrectEntryResult(int nEntry, double, double dNew, bool*)
{
    // The old value is ignored; the new one is stored in lap format for the current stage and
    // returned.
    CEntryList::GetInstance()->SetQualResult(nEntry, CUtil::FormatLaps(dNew, false), ResultStage());
    return dNew;
}

bool CRaceManagerQualifying::AnnouncesLapTimes()
{
    return g_pSettings->AnnounceLapTimesDuringQualify.Get() && !IsLapMode();
}

bool CRaceManagerQualifying::IsResultInLaps()
{
    return IsLapMode();
}

void CRaceManagerQualifying::OnPreEndAlarm()
{
    // Half time in a two-driver run: the track call for the driver change,
    // never after the run's end (an alarm handled late, behind a release's
    // beeps).
    CWatch* pWatch = CWatch::GetInstance();
    // The empty action only tests whether the alarm's run is still going; if it has ended, nothing
    // is called or announced.
    if (!pWatch->DoWhileRunGoesOn(pWatch->GetAlarmRun(), [] {})) return;
    LapServices().TrackCallStart(eTrackCallRaceFormat);
    AnnouncerQueue().Add("Next.wav");
}
