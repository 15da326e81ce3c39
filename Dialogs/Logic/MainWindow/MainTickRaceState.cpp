// The race-state machine of the main window, the start of a heat or stint,
// the end of a stint as the window sees it, and the Start, Pause and Reset
// commands.
#include "Dialogs/Logic/MainWindow/MainTick.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/MainWindow/MainWindowColours.h"

#include <algorithm>

void CMainTick::AdvanceRaceStateMachine()
{
    TRACE_ENTER();
    m_view.SetTextColor(IDC_RACE_CLOCK, 0);
    m_view.SetTextColor(IDC_RACE_STATE, 0);
    CWatch* pWatch = CWatch::GetInstance();
    CLinkRole* pRole = CLinkRole::GetInstance();

    // While the director's pause stands, the next stint does not start by
    // itself: the start waits for the resume.
    const int nState = m_engine.GetRaceState();
    if (m_services.IsTrackCallActive() &&
        (nState == eRaceStateIntermission || nState == eRaceStateWaitStartGrant || nState == eRaceStateStartNextStint))
        return;

    switch (nState) {
    case eRaceStateRacing: StartRunOut(*pWatch); break;
    case eRaceStateRunOut:
        if (RunOutWaitsForPassings()) return;
        EndRunOut(*pRole);
        break;
    case eRaceStateWaitOtherTracks: EndWaitOtherTracks(*pRole); break;
    case eRaceStateStintEnded: AfterStintEnded(); break;
    case eRaceStateLineUp: EndLineUp(); break;
    case eRaceStateIntermission: EndIntermission(*pRole); break;
    case eRaceStateWaitStartGrant: EndWaitStartGrant(*pRole); break;
    case eRaceStateStartNextStint: GoStart(); break;
    case eRaceStateWarmUp: EndWarmUp(*pWatch); break;
    case eRaceStateLaneChange: StartLaneChangeOver(*pWatch); break;
    default: break;
    }
    // A clock the end of the stint started (the intermission) holds while the
    // director's pause stands; the resume lets it run on.
    if (m_services.IsTrackCallActive() && pWatch->IsRunning() && !pWatch->IsPaused()) pWatch->Pause(true);
}

void CMainTick::StartRunOut(CWatch& watch)
{
    // The race time is over: power off, then a two-second run-out. Start
    // waits for the end of the stint (the format's display offers it again).
    // The run-out counts from the moment the race time ran out, however late
    // this tick comes (a dialog held it): what is left of it, or a moment.
    // A race by laps ends at its winning passing, on the clock's worker like a
    // race by time; one the window ends by its own count (a lap added by
    // hand) ends as the window sees it: before its power-off, which the
    // run-out is measured against.
    uint32_t nEndAt = watch.GetRunEndTime();
    if (nEndAt == CWatch::eUnset) nEndAt = watch.GetTime();
    m_view.OnButtonStop2(false);
    m_bRunOutWaiting = false;
    const double dRunOut = m_engine.TakeUpStintEnd(nEndAt);
    m_view.SetControlState(IDC_START, IRaceControlView::eDisabled);
    m_engine.SetRaceState(eRaceStateRunOut);
    ShowRaceState();
    m_view.SetTextColor(IDC_RACE_CLOCK, CLR_TICK_RUN_OUT);
    m_view.SetTextColor(IDC_RACE_STATE, CLR_TICK_RUN_OUT);
    watch.Start(std::max(dRunOut, 0.001), false, CWatch::eDisplayRemaining, false);
    m_view.ShowBestTimeCancelButton(false);
    m_core.AnnounceEndOfStint();
}

bool CMainTick::RunOutWaitsForPassings()
{
    // The bound is a passing's own time: what the device sent before it
    // counts however late it is read. The run-out ends once the bound has
    // passed on the program's clock and a report stamped then has had the
    // time to reach the port; then the results wait for what is at the port
    // or half read, at most kMostRunOutWaitMs (a device that keeps sending
    // holds no end).
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    if (m_engine.RunOutBoundAhead(nNow)) return true;
    if (!m_bRunOutWaiting) {
        m_bRunOutWaiting = true;
        m_nRunOutWaitFrom = nNow;
    }
    if (static_cast<uint32_t>(nNow - m_nRunOutWaitFrom) < kMostRunOutWaitMs && m_engine.PassingsMayBeOnTheirWay())
        return true;
    m_bRunOutWaiting = false;
    return false;
}

void CMainTick::EndRunOut(CLinkRole& role)
{
    m_engine.m_nStartTime = m_services.GetCalendarTime();
    // The passings still waiting (the tick takes one a lane) are taken now,
    // each counted or not by its own time, before the lanes stop counting.
    m_engine.TakeQueuedPassings();
    for (int i = 0; i < 8; ++i) m_engine.GetLane(i).bCounting = 0;
    if (m_core.ShowsDistanceAtEnd()) m_view.CalculateAndShowDistance(true);
    m_view.DisplayPositions(true);
    if (m_core.SendsLaneRecords()) {
        const int nLanes = TrackLaneCount();
        for (int i = 0; i < nLanes; ++i)
            if (m_engine.GetLane(i).dStintLaps > 1.0) m_services.SendLaneRecord(i, true);
    }
    m_services.NotifyStop();
    m_services.NotifyCode4();
    if (role.IsVirtualLanes()) {
        CSyncState::GetInstance()->SetReady();
        m_engine.SetRaceState(eRaceStateWaitOtherTracks);
        m_bWaitingOnOtherTracks = true;
        m_view.SetTextColor(IDC_EVENT_TITLE, CLR_TICK_WAIT_AFTER);
        m_view.SetText(IDC_EVENT_TITLE, DictionaryText(34));
    } else {
        // The stint ends on the next tick.
        m_engine.SetRaceState(eRaceStateStintEnded);
    }
}

void CMainTick::EndWaitOtherTracks(CLinkRole& role)
{
    if (role.IsVirtualLanes() && !CSyncState::GetInstance()->IsGranted()) return;
    m_bWaitingOnOtherTracks = false;
    m_view.SetTextColor(IDC_EVENT_TITLE, 0);
    m_view.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    m_engine.SetRaceState(eRaceStateStintEnded);
    AfterStintEnded();
}

void CMainTick::AfterStintEnded()
{
    m_core.AfterEndOfStint();
    ShowRaceState();
    EndOfStint();
    m_bHeatAndClassButtons = true;
    m_bRaceLocked = false;
    m_view.SetControlState(IDC_RACE_SETUP, IRaceControlView::eEnabled);
    m_view.SetControlState(IDC_ENTRY, IRaceControlView::eEnabled);
    m_view.SetControlState(IDC_RESULT, IRaceControlView::eEnabled);
}

void CMainTick::EndLineUp()
{
    m_view.SetTextColor(IDC_RACE_CLOCK, 0);
    m_view.SetTextColor(IDC_RACE_STATE, 0);
    m_core.AfterEndOfStint();
    ShowRaceState();
    m_view.SetControlState(IDC_WARMUP, IRaceControlView::eEnabled);
    m_view.SetControlState(IDC_WARMUP_SOUND, IRaceControlView::eEnabled);
}

void CMainTick::EndIntermission(CLinkRole& role)
{
    if (role.IsSyncedStart() && g_pSettings->RemoteConnectionType.Get() > 0) {
        CSyncState::GetInstance()->SetReady();
        m_engine.SetRaceState(eRaceStateWaitStartGrant);
        m_bWaitingOnOtherTracks = true;
        m_view.SetTextColor(IDC_EVENT_TITLE, CLR_TICK_WAIT_BEFORE);
        m_view.SetText(IDC_EVENT_TITLE, DictionaryText(34));
    } else {
        m_engine.SetRaceState(eRaceStateStartNextStint);
    }
    EndWaitStartGrant(role);
}

void CMainTick::EndWaitStartGrant(CLinkRole& role)
{
    if (role.IsSyncedStart() && g_pSettings->RemoteConnectionType.Get() > 0 && !CSyncState::GetInstance()->IsGranted())
        return;
    m_bWaitingOnOtherTracks = false;
    m_view.SetTextColor(IDC_EVENT_TITLE, 0);
    m_view.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    m_engine.SetRaceState(eRaceStateStartNextStint);
    GoStart();
}

void CMainTick::EndWarmUp(CWatch& watch)
{
    if (m_services.IsWarmUpActive()) m_services.WarmUpEnd();
    m_view.OnButtonStop2(false);
    const int nType = m_engine.GetRaceType();
    m_engine.SetRaceState(nType == 4 || nType == 15 ? eRaceStateManualAfterQualWarmUp : eRaceStateManual);
    ShowRaceState();
    watch.StopKeepingDisplay();
    m_view.SetText(IDC_WARMUP, DictionaryText(29));
    m_view.SetText(IDC_WARMUP_SOUND, DictionaryText(426));
    m_bRaceLocked = false;
    for (int nId : {IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START})
        m_view.SetControlState(nId, IRaceControlView::eEnabled);
}

void CMainTick::StartLaneChangeOver(CWatch& watch)
{
    m_engine.SetRaceState(eRaceStateLaneChangeOver);
    const long nStintTime = g_pSettings->StintTime.Get();
    if (g_pSettings->RaceDurationStyle.Get() == 0) {
        watch.Start(static_cast<double>(nStintTime), false, CWatch::eDisplayRemaining, false);
        if (g_pSettings->Key10SecWarning.Get()) watch.SetWarnings(static_cast<int>(nStintTime), true, false);
    } else {
        watch.Start(static_cast<double>(nStintTime), true, CWatch::eDisplayElapsed, false);
    }
    ShowRaceState();
    GoStart();
}

void CMainTick::SetLaneHeaders()
{
    if (m_core.UsesTimeListLayout()) {
        m_view.SetText(IDC_HEADER_TOTAL, DictionaryText(21));
        m_view.SetText(IDC_HEADER_LAPTIME, std::string());
        return;
    }
    m_view.SetText(IDC_HEADER_LAPTIME, DictionaryText(21));
    int nTotal = 20;
    if (m_engine.GetRaceType() == 13)
        nTotal = 313;
    else if (EveryLaneDrivesTheLaps())
        nTotal = 292;
    m_view.SetText(IDC_HEADER_TOTAL, DictionaryText(nTotal));
}

void CMainTick::GoStart()
{
    TRACE_ENTER();
    // 1. The remote switch owns the track call.
    if (m_services.MustBeResetByRemote()) return;

    // 2. Power off everywhere before the lanes are armed (unless it is off:
    // one power-off, one history line).
    m_services.NotifyGo();
    m_engine.m_nStartTime = m_services.GetCalendarTime();
    if (!m_services.IsTrackOff()) m_services.PowerOff(0xFF, 0);

    // 3. History.
    if (m_core.IsHeatRace())
        m_services.WriteHistoryEvent(CUtil::FormatC("**START** Round=%d Heat=%d Stint=%d", g_pSettings->Round.Get(),
                                                    g_pSettings->Heat.Get(), g_pSettings->Stint.Get()),
                                     0);

    // 4.-6. Title and buttons.
    m_view.SetSizing(IDC_EVENT_TITLE, 1, -1);
    m_view.SetTextColor(IDC_EVENT_TITLE, 0);
    m_view.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    m_view.SetText(IDC_PAUSE, DictionaryText(28));
    const int nType = m_engine.GetRaceType();
    m_view.SetControlState(IDC_START, nType == 13 ? IRaceControlView::eEnabled : IRaceControlView::eDisabled);
    m_view.SetControlState(IDC_WARMUP, IRaceControlView::eDisabled);
    m_view.SetControlState(IDC_WARMUP_SOUND, IRaceControlView::eDisabled);
    m_view.EnableZoneCorrection(false);
    m_view.ShowBestTimeCancelButton(true);
    if (!m_core.KeepsEntryAndResultEnabled()) {
        m_bHeatAndClassButtons = false;
        m_bRaceLocked = true;
        m_view.SetControlState(IDC_ENTRY, IRaceControlView::eDisabled);
        m_view.SetControlState(IDC_RESULT, IRaceControlView::eDisabled);
    }

    // 7.-8. Announcement, simulated lap timers.
    const long nHeat = g_pSettings->Heat.Get(), nStint = g_pSettings->Stint.Get();
    if (nHeat == 1 && nStint == 1 && m_core.IsHeatRace()) m_services.PlayRaceStartAnnouncement();
    if (g_pSettings->ChallengeMode.Get() || nStint == 1 || EveryLaneDrivesTheLaps())
        m_services.SetSimRestart();

    // 9. Arm the lanes.
    m_core.StartLanes();
    ShowRaceState();
    StartOfStint();
    m_view.HintSimulatedLaps();

    // 10.-11. Headers and lane fields.
    SetLaneHeaders();
    m_bLaneHighlightSweep = false;
    const bool bTimeList = m_core.UsesTimeListLayout();
    const long nStyle = g_pSettings->RaceDurationStyle.Get();
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        const CEngine::structLane& lane = m_engine.GetLane(i);
        const structMainLaneIds& ids = MainLaneIds(i);
        m_view.SetText(ids.nLaps, CUtil::FormatLaps(lane.dStintLaps, false));
        if (nType != 13) {
            if (nStyle == 3)
                m_view.SetText(ids.nTotal, lane.nFinishPlace > 0 ? CUtil::FormatRaceTime(lane.dStintRaceTime) : std::string());
            else
                m_view.SetText(ids.nTotal, CUtil::FormatLaps(lane.dDistance, false));
        }
        m_view.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapTime, 0);
        m_view.SetText(ids.nLapTime, "---");
        m_view.SetSizing(ids.nLapTime, 1, -1);
        m_view.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapList, 0);
        m_view.SetText(ids.nLapList, "---");
        if (CActiveLanes::GetInstance()->IsLaneActive(i)) {
            if (bTimeList) {
                m_view.SetControlState(ids.nTotal, IRaceControlView::eHidden);
                m_view.SetControlState(ids.nLapTime, IRaceControlView::eHidden);
                m_view.SetControlState(ids.nLapList, IRaceControlView::eEnabled);
            } else {
                m_view.SetControlState(ids.nLapList, IRaceControlView::eHidden);
                m_view.SetControlState(ids.nTotal, IRaceControlView::eEnabled);
                m_view.SetControlState(ids.nLapTime, IRaceControlView::eEnabled);
            }
        }
        if (m_core.IsByeRoundRun() && lane.nEntry >= 0)
            m_view.SetText(ids.nBest, m_services.GetEntryBestTime(lane.nEntry));
        else
            m_view.SetText(ids.nBest, "---");
    }

    // 12.
    m_view.EnableZoneCorrection(false);
    m_view.UpdateData();
}

void CMainTick::StartOfStint()
{
    TRACE_ENTER();
    m_bLaneHighlightSweep = false;
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        m_view.SetText(ids.nPosition, std::string());
        m_engine.GetLane(i).nAuxCounter = 0;
        m_view.SetBkColor(ids.nLaps, CLR_MAIN_REST);
        m_view.SetBkColor(ids.nBest, CLR_MAIN_TIME);
        m_view.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapTime, 0);
        m_view.SetSizing(ids.nLapTime, 1, -1);
        m_view.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapList, 0);
    }
    m_core.StartOfStint();
    if (m_core.IsHeatRace()) {
        for (int i = 0; i < nLanes; ++i) m_view.LetRaceManagerDisplayName(m_engine.GetDriverOnLane(i), i);
        m_view.DisplayTrackRecords();
        m_view.ClearPredictionOnMain();
    }
}

void CMainTick::EndOfStint()
{
    TRACE_ENTER();
    if (m_core.AutoSavesAfterStint()) {
        if (g_pSettings->Autosave.Get()) m_services.AutoSave();
        if (g_pSettings->Autoprint.Get()) m_services.AutoPrint();
    }
    const long nRound = g_pSettings->Round.Get();
    const int nResult = m_core.EndOfStint();
    if (g_pSettings->AutoPublishInRace.Get()) m_services.AutoPublish(m_engine.GetHeat(), m_engine.GetStint() != 1);
    switch (nResult) {
    case 1:
        m_services.AutoPublish(0, false);
        m_view.SetTextColor(IDC_EVENT_TITLE, CLR_TICK_END_OF_RACE);
        m_view.SetText(IDC_EVENT_TITLE, m_core.GetEndOfRaceText());
        m_view.SetupMainDisplay();
        break;
    case 2:
        m_view.CompleteSetup(false, true);
        m_view.SetupMainDisplay();
        break;
    default:
        if (g_pSettings->Round.Get() != nRound) {
            m_services.AutoPublish(0, false);
            // A new US Nationals stage: its heats and lanes at once, so that
            // the lanes show its drivers, without the times of the stage
            // before.
            if (AssignStageHeats(m_engine, false)) {
                m_view.CompleteSetup(false, true);
                m_view.ClearLaneTimes();
            }
        }
        m_view.SetupMainDisplay();
        break;
    }
}

void CMainTick::OnButtonStart()
{
    TRACE_ENTER();
    // Step 1 (the time seller's sale dialog) comes before: CMainDlgCommands::StartButton.
    if (m_services.MustBeResetByRemote()) return;
    // The stint whose power just went off ends first (its results written,
    // the next stint up): a Start in its run-out would run it again.
    const int nState = m_engine.GetRaceState();
    if (nState == eRaceStateRunOut || nState == eRaceStateStintEnded || nState == eRaceStateWaitOtherTracks) return;
    // A US Nationals stage starts with its own drivers: heats not assigned
    // for it are assigned first.
    if (g_pSettings->Heat.Get() == 1 && g_pSettings->Stint.Get() == 1 && AssignStageHeats(m_engine, true))
        m_view.CompleteSetup(false, true);
    if (m_services.GetPowerState() != 0) m_services.PowerOff(0xFF, 0);
    BroadcastRemoteStart();
    CWatch* pWatch = CWatch::GetInstance();
    if (CLinkRole::GetInstance()->IsSyncedStart() && !m_bWaitingOnOtherTracks) {
        // One second, then the race-state machine synchronises and starts.
        m_engine.SetRaceState(eRaceStateIntermission);
        pWatch->Start(1.0, false, pWatch->GetDisplayMode(), false);
        return;
    }
    m_bWaitingOnOtherTracks = false;
    pWatch->StopKeepingDisplay();
    pWatch->SetWarnings(0, false, true);
    GoStart();
}

void CMainTick::OnButtonPause()
{
    TRACE_ENTER();
    if (m_services.MustBeResetByRemote()) return;
    if (m_services.IsTrackCallActive())
        m_services.TrackCallEnd(3);
    else
        m_services.TrackCallStart(3);
}

void CMainTick::OnButtonResetAll()
{
    TRACE_ENTER();
    if (!m_view.ResetFunction(false)) return;
    if (m_core.ResetsToFreePractice()) m_engine.SetRaceType(0);
    m_bLaneHighlightSweep = false;
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        m_view.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapTime, 0);
        m_view.SetSizing(ids.nLapTime, 1, -1);
        m_view.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
        m_view.SetTextColor(ids.nLapList, 0);
        m_view.SetText(ids.nPosition, std::string());
        m_engine.GetLane(i).nAuxCounter = 0;
        m_view.SetBkColor(ids.nLaps, CLR_MAIN_REST);
    }
    SetLaneHeaders();
    m_view.SetBkColor(IDC_RACE_HISTORY, CLR_MAIN_REST);
    m_view.SetTextColor(IDC_RACE_CLOCK, 0);
    m_view.SetTextColor(IDC_RACE_STATE, 0);
    m_view.SetupMainDisplay();
}
