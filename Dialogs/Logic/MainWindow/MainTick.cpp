#include "Dialogs/Logic/MainWindow/MainTick.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/MainWindowColours.h"

CMainTick::CMainTick(CEngine& engine, IRaceControlView& view, IRaceControlCore& core, IRaceControlServices& services,
                     ITickTimer& timer, const structMainTickFlags& flags)
    : m_bWaitingOnOtherTracks(flags.pWaitingOnOtherTracks ? *flags.pWaitingOnOtherTracks : m_bOwnFlags[0]),
      m_bHeatAndClassButtons(flags.pHeatAndClassButtons ? *flags.pHeatAndClassButtons : m_bOwnFlags[1]),
      m_bRaceLocked(flags.pRaceLocked ? *flags.pRaceLocked : m_bOwnFlags[2]),
      m_bZoneCorrectionBlink(flags.pZoneCorrectionBlink ? *flags.pZoneCorrectionBlink : m_bOwnFlags[3]),
      m_bLaneHighlightSweep(flags.pLaneHighlightSweep ? *flags.pLaneHighlightSweep : m_bOwnFlags[4]),
      m_engine(engine),
      m_view(view),
      m_core(core),
      m_services(services),
      m_timer(timer)
{
}

void CMainTick::ShowRaceState()
{
    m_view.SetText(IDC_RACE_STATE, m_engine.GetRaceStateText());
}

void CMainTick::StartTimer()
{
    TRACE_ENTER();
    if (m_nTimerHandle) return;  // never armed twice
    m_nTimerHandle = m_timer.SetTimer(IDT_MAIN_TICK, MAIN_TICK_MS);
}

bool CMainTick::OnTimer(unsigned nId)
{
    if (nId == 0 || nId != m_nTimerHandle) return false;
    // A window opened while a lap was taken in holds the tick, as a window
    // opened by the tick does.
    if (m_bInLapWake) {
        m_nTimerHandle = m_timer.SetTimer(IDT_MAIN_TICK, MAIN_TICK_MS);
        return true;
    }

    // 1. A long tick must never queue a second one.
    m_timer.KillTimer(m_nTimerHandle);
    m_nTimerHandle = 0;

    // Work other threads handed to the window.
    m_engine.Inbox().Drain();

    // Who drives on each lane, for the simulated laps.
    PublishLanesToSimulation();

    // 2.-4. Lanes, the race format, the lane fields.
    m_core.PollLanes();
    m_core.OnTimerTick();
    bool bChanged = UpdateLaneDisplay();

    // 5. The race clock, redrawn only when its text changes.
    CWatch* pWatch = CWatch::GetInstance();
    const std::string strClock = pWatch->FormatClock();
    if (strClock != m_strLastClock || pWatch->IsLapRaceExpired()) {
        m_strLastClock = strClock;
        m_view.SetText(IDC_RACE_CLOCK, strClock);
        m_view.SetText(IDC_AMPM, pWatch->GetAmPmText());
        bChanged = true;
        // A race must not start while the entry panel is open.
        if (m_engine.bEntryDialogOpen && m_engine.GetRaceState() == eRaceStateIntermission &&
            pWatch->GetRemainingSeconds() <= 1 && !m_services.IsTrackCallActive()) {
            m_services.TrackCallStart(5);
            ShowNonModalMessage(DictionaryText(553));
        }
    }

    // 6. The race-state machine when the clock ran out.
    if (pWatch->IsExpired()) AdvanceRaceStateMachine();

    // 7. Repaint when anything changed (the blinkers run every tick).
    const bool bBlinked = UpdateBlinkers();
    if (bChanged || bBlinked) m_view.UpdateData();

    // 8. The scoreboard's tick.
    m_services.ScoreboardTimerTick();

    // 9. The next tick; passings a burst left behind go at once.
    m_nTimerHandle = m_timer.SetTimer(IDT_MAIN_TICK, MAIN_TICK_MS);
    if (m_engine.LaneHitsQueued()) m_engine.OnLaneHitQueued();
    return true;
}

void CMainTick::OnLapsArrived()
{
    // The wake is taken first, so the next passing asks for another even
    // when this one is left to the tick.
    m_engine.TakeLapWake();
    if (m_nTimerHandle == 0 || m_bInLapWake) return;
    m_bInLapWake = true;
    // The tick's steps 2 and 4 for the lanes' passings, in its order: the
    // lanes polled (one passing each), then each lane's fields and the
    // positions, then the repaint.
    m_core.PollLanes();
    bool bChanged = false;
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) RefreshLaneLap(i, bChanged);
    bChanged = m_view.DisplayPositions(false) || bChanged;
    if (bChanged) m_view.UpdateData();
    m_bInLapWake = false;
    // A burst left more than one passing on a lane: the next goes at once too.
    if (m_engine.LaneHitsQueued()) m_engine.OnLaneHitQueued();
}

CMainTick::CHold::CHold(CMainTick* pTick) : m_pTick(pTick)
{
    // Only a running timer is held (and armed again at the end).
    if (!m_pTick || m_pTick->m_nTimerHandle == 0) {
        m_pTick = nullptr;
        return;
    }
    m_pTick->m_timer.KillTimer(m_pTick->m_nTimerHandle);
    m_pTick->m_nTimerHandle = 0;
}

CMainTick::CHold::~CHold()
{
    if (!m_pTick) return;
    m_pTick->m_nTimerHandle = m_pTick->m_timer.SetTimer(IDT_MAIN_TICK, MAIN_TICK_MS);
    // The passings that came while the window stood go at once.
    if (m_pTick->m_engine.LaneHitsQueued()) m_pTick->m_engine.OnLaneHitQueued();
}

void CMainTick::PublishLanesToSimulation()
{
    CSimulation* pSimulation = CSimulation::GetInstance();
    CEntryList* pEntries = CEntryList::GetInstance();
    for (int i = 0; i < CSimulation::eLanes; ++i) {
        const int nEntry = m_engine.GetLane(i).nEntry;
        pSimulation->PublishLane(i, nEntry, nEntry >= 0 && pEntries->GetDriver(nEntry) == "-");
    }
}

void CMainTick::RefreshLaneLap(int i, bool& bChanged)
{
    CEngine::structLane& lane = m_engine.GetLane(i);
    const structMainLaneIds& ids = MainLaneIds(i);

    // 2. A new lap or distance.
    if (lane.bDistanceChanged) {
        lane.nAuxCounter = static_cast<int32_t>(g_pSettings->GlowTime.Get());
        if (lane.nAuxCounter > 0) m_view.SetBkColor(ids.nLaps, CLR_MAIN_GLOW);
        m_view.SetTextAnimated(ids.nLaps, CUtil::FormatLaps(lane.dStintLaps, false));
        if (m_engine.GetRaceType() != 13) {
            std::string strTotal;
            if (EveryLaneDrivesTheLaps()) {
                if (lane.nFinishPlace > 0) {
                    const std::string strStint = CUtil::FormatRaceTime(lane.dStintRaceTime < 0 ? 0 : lane.dStintRaceTime);
                    if (m_core.UsesPoints())
                        strTotal = CUtil::FormatC("%s\n%s=%1.2f", strStint.c_str(), DictionaryText(332).c_str(), lane.dPoints);
                    else
                        strTotal = strStint + "\n" + CUtil::FormatRaceTime(lane.dTotalRaceTime);
                }
            } else {
                strTotal = CUtil::FormatLaps(lane.dDistance, false);
            }
            m_view.SetTextAnimated(ids.nTotal, strTotal);
        }
        m_view.ShowLapTime(i, lane.dLastLap);
        lane.bDistanceChanged = 0;
        if (m_core.SendsLaneRecords()) m_services.SendLaneRecord(i, false);
        bChanged = true;
    }

    // 4. A new best lap; no time at all shows as "---" with no speed.
    if (lane.bNewBest) {
        std::string strBest;
        if (lane.dBestLap == NO_TIME) {
            strBest = "---";
        } else {
            strBest = CUtil::FormatLapTime(lane.dBestLap);
            m_view.SetBkColor(ids.nBest, CLR_MAIN_GLOW);
            if (g_pSettings->ShowVelocity.Get())
                strBest += "\n" + CSpeedDisplay::GetInstance()->FormatSpeedWithUnit(lane.dBestLap);
        }
        m_view.SetText(ids.nBest, strBest);
        bChanged = true;
        lane.bNewBest = 0;
        m_core.ShowLiveQualResult(lane.nEntry, strBest);
    }

    // 5. Invalid-lap or track-record marks.
    if (lane.bMarksChanged) {
        m_view.DisplayTrackRecords();
        bChanged = true;
        lane.bMarksChanged = 0;
    }
}

void CMainTick::RefreshLane(int i, bool& bChanged)
{
    CEngine::structLane& lane = m_engine.GetLane(i);
    const structMainLaneIds& ids = MainLaneIds(i);

    // 1. The glow of the laps field counts down while the lanes race.
    if (lane.nAuxCounter > 0 && m_services.GetPowerState() == 1) {
        if (--lane.nAuxCounter == 0) {
            m_view.SetBkColor(ids.nLaps, CLR_MAIN_REST);
            m_view.SetBkColor(ids.nBest, CLR_MAIN_TIME);
        }
    }

    // 2, 4 and 5: what a lap changed (also taken in as a lap arrives).
    RefreshLaneLap(i, bChanged);

    // 3. Some formats send the lane's record again every so often.
    if (m_core.ResendsLaneRecordsWhileRacing() && lane.bCounting && m_core.IsPowerOnState() &&
        !m_services.IsTrackCallActive()) {
        if (--lane.nResendCountdown <= 0) m_services.SendLaneRecord(i, false);
    }

    // 6. The simulation buttons follow the lane power.
    if (m_engine.bSimulation && lane.bPowerChanged) {
        lane.bPowerChanged = 0;
        m_view.SetBkColor(ids.nSimulation, lane.bPowered ? CLR_TICK_SIM_ON : CLR_TICK_SIM_OFF);
    }
}

bool CMainTick::UpdateLaneDisplay()
{
    bool bChanged = false;
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) RefreshLane(i, bChanged);

    bChanged = m_view.DisplayPositions(false) || bChanged;

    if (m_engine.bTrackCallChanged) {
        if (m_services.IsTrackCallActive()) {
            m_view.SetTextColor(IDC_EVENT_TITLE, CLR_TICK_YELLOW_FLAG);
            m_view.SetSizing(IDC_EVENT_TITLE, 1, -1);
            m_view.SetText(IDC_EVENT_TITLE, DictionaryText(46));
            m_view.SetText(IDC_PAUSE, DictionaryText(32));
            m_view.TrackTestButtonEnable(true);
            if (m_core.IsPowerOnState()) m_view.CalculateAndShowDistance(false);
            m_engine.bTrackCallChanged = 0;
        } else {
            m_view.TrackTestButtonEnable(false);
            m_view.SetText(IDC_PAUSE, DictionaryText(28));
            m_view.SetTextColor(IDC_EVENT_TITLE, 0);
            m_view.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
            // Cleared before the start below, which may change it again.
            m_engine.bTrackCallChanged = 0;
            const int nState = m_engine.GetRaceState();
            if (m_services.GetLastTrackCallSource() == 0 &&
                (nState == eRaceStateManual || nState == eRaceStateManualAfterQualWarmUp))
                OnButtonStart();
        }
        bChanged = true;
    }
    return bChanged;
}

bool CMainTick::UpdateBlinkers()
{
    bool bChanged = false;
    if (++m_nBlinkTicks > 6) {
        if (m_view.IsControlVisible(IDC_ZONE_CORRECTION)) {
            if (m_bZonePhase)
                m_view.SetText(IDC_ZONE_CORRECTION, DictionaryText(31));
            else if (m_bZoneCorrectionBlink)
                m_view.SetText(IDC_ZONE_CORRECTION, std::string());
        }
        m_bZonePhase = !m_bZonePhase;
        m_nBlinkTicks = 0;
        bChanged = true;
    }

    if (m_bLaneHighlightSweep && ++m_nSweepTicks > 2) {
        const int nLanes = TrackLaneCount();
        if (m_nSweepIndex < nLanes) {
            const structMainLaneIds& ids = MainLaneIds(m_nSweepIndex);
            const COLORREF clr = static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(m_nSweepIndex));
            m_view.SetBkColor(ids.nLapTime, clr);
            m_view.SetBkColor(ids.nLapList, clr);
            m_view.SetTextColor(ids.nLapTime, 0);
            m_view.SetTextColor(ids.nLapList, 0);
        }
        if (++m_nSweepIndex >= nLanes + 6) m_nSweepIndex = 0;
        if (m_nSweepIndex < nLanes) {
            const structMainLaneIds& ids = MainLaneIds(m_nSweepIndex);
            m_view.SetBkColor(ids.nLapTime, CLR_TICK_SWEEP_BACK);
            m_view.SetBkColor(ids.nLapList, CLR_TICK_SWEEP_BACK);
            m_view.SetTextColor(ids.nLapTime, CLR_TICK_SWEEP_TEXT);
            m_view.SetTextColor(ids.nLapList, CLR_TICK_SWEEP_TEXT);
        }
        m_nSweepTicks = 0;
        bChanged = true;
    }
    return bChanged;
}

void CMainTick::ShowNonModalMessage(const std::string& strText)
{
    TRACE_ENTER();
    m_services.ShowNonModalMessage(strText);
}
