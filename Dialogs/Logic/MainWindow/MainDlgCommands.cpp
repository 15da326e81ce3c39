/*
 * Runs the main window's commands against the engine, the dialog logic's surface and the
 * race-control services. Hot-key ids are decoded into lane commands: lap corrections, stop-and-go
 * penalties, ending a lane's count, and the keyboard track call. A lap correction or a lane ending
 * first asks a Yes/No question. It is applied only if the stint mark (state, round, heat, stint,
 * race number) is unchanged when the answer comes. A flag kept by a scoped guard lets only one
 * such question stand at a time. Stop-and-go penalties live in the race clock's lane alarms,
 * offset by a fixed slot.
 */
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"

#include <algorithm>

namespace {

// Queued for a lap added and for a cleared stop-and-go; the down sound covers lap removals, lap
// resets and penalties set.
constexpr const char* SOUND_UP = "..\\Common\\KaChing.wav";
constexpr const char* SOUND_DOWN = "..\\Common\\Plung.wav";
// The race clock's alarm slots of the lanes' stop-and-go.
constexpr int STOP_AND_GO_SLOT = 8;

// Sets a flag for as long as it lives.
class CFlagWhile
{
public:
    // Because the destructor clears the flag, every early return and every exception path releases
    // it.
    explicit CFlagWhile(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~CFlagWhile() { m_bFlag = false; }
    CFlagWhile(const CFlagWhile&) = delete;
    CFlagWhile& operator=(const CFlagWhile&) = delete;

private:
    bool& m_bFlag;
};
}  // namespace

CMainDlgCommands::CMainDlgCommands(CBrexovantDlgLogic& logic, CMainTick& tick, IRaceControlServices& services)
    : m_logic(logic), m_engine(logic.Engine()), m_surface(logic.Surface()), m_dlgServices(logic.Services()),
      m_tick(tick), m_services(services)
{
}

void CMainDlgCommands::OnButtonStart()
{
    TRACE_ENTER();
    StartButton(m_logic, m_tick);
}

void CMainDlgCommands::StartButton(CBrexovantDlgLogic& logic, CMainTick& tick)
{
    // 1. The time seller sells time instead of starting.
    if (logic.Engine().GetRaceType() == eRaceTypeTimeSeller) {
        // The hold lives only for the length of the sale dialog, and the tick's own start is
        // skipped.
        const CMainTick::CHold hold(&tick);
        logic.Services().RunTimeSellerDialog();
        return;
    }
    tick.OnButtonStart();
}

// ---------------------------------------------------------------- warm-up

void CMainDlgCommands::OnButtonwarmup(bool bWithSound)
{
    TRACE_ENTER();
    // The state text is written again after WarmUpBegin so that it shows the state the warm-up has
    // just set.
    m_surface.SetText(IDC_RACE_STATE, m_engine.GetRaceStateText());
    int nCode;
    if (m_services.IsWarmUpActive()) {
        m_services.WarmUpEnd();
        m_surface.SetText(IDC_WARMUP, DictionaryText(29));
        m_surface.SetText(IDC_WARMUP_SOUND, DictionaryText(426));
        nCode = CONTROL_ENABLED;
        m_logic.m_bRaceLocked = false;
    } else {
        m_services.WarmUpBegin(bWithSound);
        m_surface.SetText(IDC_WARMUP, DictionaryText(37));
        m_surface.SetText(IDC_WARMUP_SOUND, std::string());
        m_surface.SetText(IDC_RACE_STATE, m_engine.GetRaceStateText());
        nCode = CONTROL_DISABLED;
        m_logic.m_bRaceLocked = true;
    }
    // The same four controls are disabled while the warm-up runs and enabled again when it ends,
    // in step with m_bRaceLocked.
    for (int nId : {IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START}) m_logic.SetControlState(nId, nCode);
}

// ---------------------------------------------------------------- hot keys

void CMainDlgCommands::EnableHotKeys(bool bEnable)
{
    IHotKeyService& keys = HotKeyService();
    if (bEnable) {
        // A key that cannot be taken is left to whoever has it.
        if (!m_dlgServices.SuppressesHotKeys()) {
            // Space, Alt+Space, S and R are skipped entirely when the dialog services suppress
            // them.
            keys.Register(HOTKEY_TRACK_CALL, 0, HOTKEY_SPACE);
            keys.Register(HOTKEY_RELEASE_CALL, HOTKEY_MOD_ALT, HOTKEY_SPACE);
            keys.Register(HOTKEY_START, 0, 'S');
            keys.Register(HOTKEY_RESET, 0, 'R');
        }
        // Lap-up ids run 1 to 8 for Shift+F1 to F8; lap-down ids run 11 to 18 on the same keys
        // with Ctrl.
        for (int i = 0; i < 8; ++i) keys.Register(HOTKEY_LAP_UP + i, HOTKEY_MOD_SHIFT, HOTKEY_F1 + i);
        for (int i = 0; i < 8; ++i) keys.Register(HOTKEY_LAP_DOWN + i, HOTKEY_MOD_CONTROL, HOTKEY_F1 + i);
        // All eight Alt+F keys register under the single id HOTKEY_ALT_F, so every one of them
        // shows the same message.
        for (int i = 0; i < 8; ++i) keys.Register(HOTKEY_ALT_F, HOTKEY_MOD_ALT, HOTKEY_F1 + i);
        // A development build keeps the plain function keys for its debugger.
        if (!m_engine.bDebugLayout)
            for (int i = 0; i < 8; ++i) keys.Register(HOTKEY_LAP_RESET + i, 0, HOTKEY_F1 + i);
        // Ids 31 to 38 end a lane's count with Alt+Shift; ids 41 to 48 below add stop-and-go with
        // Ctrl+Shift.
        for (int i = 0; i < 8; ++i)
            keys.Register(HOTKEY_TERMINATE + i, HOTKEY_MOD_ALT | HOTKEY_MOD_SHIFT, HOTKEY_F1 + i);
        for (int i = 0; i < 8; ++i)
            keys.Register(HOTKEY_STOP_AND_GO + i, HOTKEY_MOD_CONTROL | HOTKEY_MOD_SHIFT, HOTKEY_F1 + i);
        return;
    }
    // Alt+F1 to F8 stay taken, so that they never reach the window's menu.
    for (int nId : {HOTKEY_TRACK_CALL, HOTKEY_RELEASE_CALL, HOTKEY_START, HOTKEY_RESET}) keys.Unregister(nId);
    // HOTKEY_ALT_F is left out of this list, so those keys stay registered.
    for (int nBase : {HOTKEY_LAP_UP, HOTKEY_LAP_DOWN, HOTKEY_LAP_RESET, HOTKEY_TERMINATE, HOTKEY_STOP_AND_GO})
        for (int i = 0; i < 8; ++i) keys.Unregister(nBase + i);
}

int CMainDlgCommands::OnHotKey(int nId)
{
    TRACE_ENTER();
    const int nRaceType = m_engine.GetRaceType();
    // Each range gives the lane as an offset from its base, for example id 13 gives 13 - 11 = lane
    // 2 with delta -1. Every hot-key correction asks for confirmation.
    if (nId >= HOTKEY_LAP_UP && nId < HOTKEY_LAP_UP + 8)
        OnButtonLapChange(nId - HOTKEY_LAP_UP, 1, false);
    else if (nId >= HOTKEY_LAP_DOWN && nId < HOTKEY_LAP_DOWN + 8)
        OnButtonLapChange(nId - HOTKEY_LAP_DOWN, -1, false);
    else if (nId >= HOTKEY_LAP_RESET && nId < HOTKEY_LAP_RESET + 8)
        OnButtonLapChange(nId - HOTKEY_LAP_RESET, 0, false);
    else if (nId >= HOTKEY_TERMINATE && nId < HOTKEY_TERMINATE + 8)
        TerminateCountOnLane(nId - HOTKEY_TERMINATE);
    else if (nId == HOTKEY_ALT_F)
        BxMessageBox(DictionaryText(618));
    else if (nId >= HOTKEY_STOP_AND_GO && nId < HOTKEY_STOP_AND_GO + 8)
        AddStopAndGoOnLane(nId - HOTKEY_STOP_AND_GO);
    else if (nId == HOTKEY_TRACK_CALL)
        KeyboardSpaceToTrackCall();
    else if (nId == HOTKEY_RELEASE_CALL)
        ReleaseTrackcall();
    else if (nId == HOTKEY_START && (nRaceType == 10 || nRaceType == 14))
        OnButtonStart();
    else if (nId == HOTKEY_RESET && nRaceType == 10)
        m_logic.ResetFunction(true);
    else
        return 0;
    return 1;
}

// ---------------------------------------------------------------- lap corrections

CMainDlgCommands::structStintMark CMainDlgCommands::StintMark() const
{
    // The race number comes from the settings, so a new race with otherwise equal counters still
    // counts as a different mark.
    return {m_engine.GetRaceState(), m_engine.GetRound(), m_engine.GetHeat(), m_engine.GetStint(),
            g_pSettings->RaceNumber.Get()};
}

// A question stays open while the race goes on: the stint can end, or the
// next start, before the answer comes. The answer holds only for the stint
// it was asked in; otherwise it is refused as a key in that state would be.
bool CMainDlgCommands::AskInTheSameStint(const std::string& strQuestion, unsigned nFlags)
{
    const structStintMark asked = StintMark();
    if (BxMessageBox(strQuestion, nFlags) != IDYES) return false;
    if (StintMark() == asked) return true;
    // The refusal uses the same text that a correction shows in a state where corrections are not
    // allowed.
    BxMessageBox(DictionaryText(81));
    return false;
}

void CMainDlgCommands::OnButtonLapChange(int nLane, int nDelta, bool bNoConfirmation)
{
    TRACE_ENTER();
    // The lane is bounded by the track's lane count; the flag check below drops a second
    // correction while one is still open.
    if (nLane < 0 || nLane >= TrackLaneCount()) return;
    // One correction at a time: while one's question or refusal stands (the
    // race goes on behind it) another is not taken, so that each refusal
    // shows one box.
    if (m_bCorrectionOpen) return;
    // The flag stays set across the modal question and any refusal box, until this method returns.
    const CFlagWhile open(m_bCorrectionOpen);
    const int nState = m_engine.GetRaceState();
    // Corrections are accepted only while racing, in free practice, during a lane change-over or
    // in the time seller.
    if (nState != eRaceStateRacing && nState != eRaceStateFreePractice && nState != eRaceStateLaneChangeOver &&
        nState != eRaceStateTimeSeller) {
        BxMessageBox(DictionaryText(81));
        return;
    }
    if (!bNoConfirmation) {
        // The question text follows the sign of the delta: +1 uses text 79, -1 uses 137, and 0 (a
        // reset) uses 138.
        const int nWhat = nDelta > 0 ? 79 : nDelta < 0 ? 137 : 138;
        const std::string strQuestion = DictionaryText(78) + std::to_string(nLane + 1) + DictionaryText(nWhat) + "  " + DictionaryText(80);
        // A reset defaults to No; adding or removing a lap defaults to Yes.
        const unsigned nFlags = MB_YESNO | (nDelta == 0 ? static_cast<unsigned>(MB_DEFBUTTON2) : 0u);
        if (!AskInTheSameStint(strQuestion, nFlags)) return;
    }
    OnButtonLapChange2(nLane, nDelta);
}

void CMainDlgCommands::OnButtonLapChange2(int nLane, int nDelta)
{
    TRACE_ENTER();
    // The lane is bounded only by MAIN_DLG_LANES, not by the track count, and nothing here asks a
    // question or checks the race state.
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return;
    AnnouncerQueue().Add(nDelta > 0 ? SOUND_UP : SOUND_DOWN);
    m_engine.UpdateLaneDistance(nLane, nDelta);
    // The history line appends, for example, "[3]=-1" for lane 2 minus one lap.
    m_services.WriteHistoryEvent(DictionaryText(82) + CUtil::FormatC("[%d]=%d", nLane + 1, nDelta), 0);
    const structMainLaneIds& ids = MainLaneIds(nLane);
    // A reset blanks the lap time, lap list and best fields before the laps are shown again.
    if (nDelta == 0)
        for (int nId : {ids.nLapTime, ids.nLapList, ids.nBest}) m_surface.SetText(nId, "---");
    const CEngine::structLane& lane = m_engine.GetLane(nLane);
    m_surface.SetText(ids.nLaps, CUtil::FormatLaps(lane.dStintLaps, false));
    // The total field is left alone in race type 13 and when every lane drives the laps.
    if (m_engine.GetRaceType() != 13 && !EveryLaneDrivesTheLaps())
        m_surface.SetText(ids.nTotal, CUtil::FormatLaps(lane.dDistance, false));
    m_logic.DisplayPositions(true);
    m_services.SendLaneRecord(nLane, false);
}

// ---------------------------------------------------------------- stop-and-go

void CMainDlgCommands::AddStopAndGoOnLane(int nLane)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= TrackLaneCount()) return;
    const long nPenalty = g_pSettings->JumpStartPenalty.Get();
    // The penalty seconds become milliseconds added to what remains, and a negative setting counts
    // as 0. For example, a 10 s penalty with 3000 ms left gives 13000 ms.
    SetStopAndGoOnLane(nLane, GetStopAndGoOnLane(nLane) + static_cast<uint32_t>(std::max(0L, nPenalty) * 1000));
}

uint32_t CMainDlgCommands::GetStopAndGoOnLane(int nLane)
{
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return 0;
    // Each lane's penalty uses alarm slot lane + 8, so lane 0 uses slot 8.
    return CWatch::GetInstance()->GetLaneAlarmRemaining(nLane + STOP_AND_GO_SLOT);
}

void CMainDlgCommands::SetStopAndGoOnLane(int nLane, uint32_t nMilliseconds)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= TrackLaneCount()) return;
    const int nRaceType = m_engine.GetRaceType();
    // Penalties apply only in heat races or race types 10 and 14.
    if (!m_dlgServices.IsHeatRace() && nRaceType != 10 && nRaceType != 14) return;
    const int nState = m_engine.GetRaceState();
    // Penalties apply only while racing or with no race state; in any other state the call does
    // nothing.
    if (nState != eRaceStateRacing && nState != eRaceStateNone) return;
    CEngine::structLane& lane = m_engine.GetLane(nLane);
    // Lane power is switched only when the power state is 1; the lane flags and the alarm change
    // in every case.
    const bool bRacing = m_services.GetPowerState() == 1;
    // A zero time clears the penalty, so the lane counts again and its alarm is removed.
    if (nMilliseconds == 0) {
        lane.bStopAndGo = 0;
        lane.bCounting = 1;
        if (bRacing) m_services.LaneOn(nLane, false);
        CWatch::GetInstance()->ClearLaneAlarm(nLane + STOP_AND_GO_SLOT);
        AnnouncerQueue().Add(SOUND_UP);
    } else {
        lane.bStopAndGo = 1;
        lane.bCounting = 0;
        if (bRacing) m_services.LaneOff(nLane);
        CWatch::GetInstance()->SetLaneAlarm(nLane + STOP_AND_GO_SLOT, nMilliseconds);
        AnnouncerQueue().Add(SOUND_DOWN);
    }
}

// ---------------------------------------------------------------- ending a lane's race

void CMainDlgCommands::TerminateCountOnLane(int nLane)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= TrackLaneCount()) return;
    // Ending a lane's count is allowed only while racing with every lane driving the laps. It
    // shares the one-open-question flag with lap corrections.
    if (!EveryLaneDrivesTheLaps() || m_engine.GetRaceState() != eRaceStateRacing) return;
    if (m_bCorrectionOpen) return;
    const CFlagWhile open(m_bCorrectionOpen);
    const std::string strQuestion = DictionaryText(327) + std::to_string(nLane + 1) + "\n  " + DictionaryText(80);
    if (!AskInTheSameStint(strQuestion, MB_YESNO | MB_DEFBUTTON2)) return;
    CEngine::structLane& lane = m_engine.GetLane(nLane);
    // The lane's finish is written as place 9 with a stint time of 3600 s, and 3600 s is added to
    // its total.
    lane.nFinishPlace = 9;
    lane.dStintRaceTime = 3600.0;
    lane.dTotalRaceTime += 3600.0;
    const structMainLaneIds& ids = MainLaneIds(nLane);
    m_surface.SetText(ids.nTotal, DictionaryText(12));
    m_surface.SetText(ids.nPosition, "-");
    // The lane's power is cut before counting stops, and its record is then sent.
    m_services.LaneOff(nLane);
    lane.bCounting = 0;
    m_services.SendLaneRecord(nLane, false);
}

// ---------------------------------------------------------------- keyboard track call

void CMainDlgCommands::KeyboardSpaceToTrackCall()
{
    TRACE_ENTER();
    if (m_services.MustBeResetByRemote()) return;
    const uint32_t nNow = m_services.GetClockTime();
    // The difference is taken in 64 bits, so a stamp lower than the last one gives a negative
    // interval, which the check below ignores.
    const int64_t nInterval = static_cast<int64_t>(nNow) - static_cast<int64_t>(m_nLastSpace);
    m_nLastSpace = nNow;
    // A held Space repeats after the keyboard's delay, then at its rate.
    const int64_t nDelay = g_pSettings->SpacebarDelay.Get();
    const int64_t nRepeat = g_pSettings->SpacebarRepeat.Get();
    // A press is ignored if it comes within repeat + 25 ms of the last, or within 25 ms either
    // side of the delay. For example, with a delay of 500 and a repeat of 33, gaps under 58 ms and
    // gaps from 476 to 524 ms are ignored.
    if (nInterval < nRepeat + 25 || (nDelay - 25 < nInterval && nInterval < nDelay + 25)) return;
    // Each accepted Space press toggles the track call.
    if (m_services.IsTrackCallActive())
        m_services.TrackCallEnd(eTrackCallKeyboard);
    else
        m_services.TrackCallStart(eTrackCallKeyboard);
}

void CMainDlgCommands::ReleaseTrackcall()
{
    TRACE_ENTER();
    // Alt+Space only ends a track call; it never starts one.
    if (m_services.IsTrackCallActive()) m_services.TrackCallEnd(eTrackCallKeyboard);
}
