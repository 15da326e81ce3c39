#include "CoreCode/RaceControl/TrackCall.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceControl/ExternalNotifier.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceModel/RaceFormat.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"

#include <algorithm>

namespace {

int RemoteMode()
{
    return g_pSettings ? static_cast<int>(g_pSettings->RemoteTrackCallMode.Get()) : 2;
}

class CForwarder : public ITrackCallControl
{
public:
    void TrackCallStart(int nSource) override { CTrackCall::GetInstance()->TrackCallStart(nSource); }
    void TrackCallEnd(int nSource) override { CTrackCall::GetInstance()->TrackCallEnd(nSource); }
    bool IsActive() override { return CTrackCall::GetInstance()->IsActive(); }
    void AddPendingLanes(uint8_t nMask) override { CTrackCall::GetInstance()->AddPendingLanes(nMask); }
    void DropPendingLanes(uint8_t nMask) override { CTrackCall::GetInstance()->DropPendingLanes(nMask); }
};
}  // namespace

ITrackCallControl& CTrackCall::Forwarder()
{
    static CForwarder s_forwarder;
    return s_forwarder;
}

bool CTrackCall::IsBounce(int nSource)
{
    // The program's own hold of a lap timer its power-on restarts bounces
    // not: it may come within a second of the program's start or of a call.
    if (nSource == eTrackCallLapTimer) return false;
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    if (nSource != eTrackCallKeyboard && RemoteMode() != 2) {
        m_nLastCallTime = nNow;
        return false;
    }
    if (nNow - m_nLastCallTime < static_cast<uint32_t>(eDebounceMs)) return true;
    m_nLastCallTime = nNow;
    return false;
}

bool CTrackCall::IsActive()
{
    CPowerRelay* pRelay = CPowerRelay::PeekInstance();
    if (!pRelay) return false;
    const int nState = pRelay->GetState();
    return nState == ePowerTrackCallIdle || nState == ePowerTrackCallRace;
}

void CTrackCall::AddPendingLanes(uint8_t nMask)
{
    m_nSavedLanes.fetch_or(nMask);
}

void CTrackCall::DropPendingLanes(uint8_t nMask) { m_nSavedLanes.fetch_and(static_cast<uint8_t>(~nMask)); }

void CTrackCall::TrackCallStart(int nSource)
{
    IGuiThreadCall& gui = GuiThreadCall();
    if (gui.IsGuiThread()) Start(nSource);
    else gui.RunAndWait([this, nSource] { Start(nSource); });
}

void CTrackCall::TrackCallEnd(int nSource)
{
    IGuiThreadCall& gui = GuiThreadCall();
    if (gui.IsGuiThread()) End(nSource);
    else gui.RunAndWait([this, nSource] { End(nSource); });
}

void CTrackCall::Start(int nSource)
{
    TRACE_ENTER();
    IRaceState* pRace = RunningRace();
    if (!pRace) return;
    if (IsBounce(nSource)) return;
    CWatch* pWatch = CWatch::GetInstance();
    // No track call in the run-out; nor at the moment the race time is over,
    // when the clock has switched the power off and the window has not begun
    // the run-out yet (a call then would be taken back by the run-out).
    const int nRaceState = pRace->GetRaceState();
    if (nRaceState == eRaceStateRunOut || (nRaceState == eRaceStateRacing && pWatch->IsExpired())) {
        AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
        return;
    }
    m_bFromRemote = nSource == eTrackCallRemote ? 1 : 0;
    m_nLastSource = nSource;
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    switch (pRelay->GetState()) {
    case ePowerOff:
        m_nSavedLanes = pRelay->GetPoweredLanes();
        pRelay->PowerOff(0xFF, ePowerTrackCallIdle);
        pWatch->Pause(true);
        pRace->MarkTrackCallChanged();
        break;
    case ePowerRacing: {
        if (pWatch->IsTimedRaceRunning() && pWatch->GetRemainingSeconds() <= 2) {
            AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
            return;
        }
        m_nSavedLanes = pRelay->GetPoweredLanes();
        const double t = pRelay->PowerOff(0xFF, ePowerTrackCallRace);
        pWatch->Pause(true);
        AnnouncerQueue().Add("Trackcall.wav");
        const int nLanes = TrackLaneCount();
        for (int i = 0; i < nLanes; ++i) m_bSavedCounting[i] = pRace->GetLane(i).bCounting;
        for (int i = 0; i < nLanes; ++i) {
            structLane& r = pRace->GetLane(i);
            // The lap in progress now holds how long before the power-off the car passed.
            if (r.bLapSeen) r.dLastPassing -= t;
            r.bLapSeen = 0;
            if (r.bCounting) {
                r.dStintRaceTime += t;
                r.dTrackCallTime = t;
            }
        }
        pRace->MarkTrackCallChanged();
        CExternalNotifier::GetInstance()->NotifyStop();
        CExternalNotifier::GetInstance()->NotifyCode4();
        break;
    }
    case ePowerDriveHome:
        // Ends the drive home at once.
        pWatch->Start(0.1, false, pWatch->GetDisplayMode(), false);
        break;
    default:
        break;
    }
}

void CTrackCall::End(int nSource)
{
    TRACE_ENTER();
    IRaceState* pRace = RunningRace();
    if (!pRace) return;
    if (IsBounce(nSource)) return;
    m_bFromRemote = nSource == eTrackCallRemote ? 1 : 0;
    m_nLastSource = nSource;
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    CWatch* pWatch = CWatch::GetInstance();
    switch (pRelay->GetState()) {
    case ePowerTrackCallIdle:
        pRelay->PowerOff(0xFF, ePowerKeepState);
        pRelay->PowerOn(m_nSavedLanes.load(), ePowerOff);
        pWatch->Pause(false);
        pRace->MarkTrackCallChanged();
        break;
    case ePowerTrackCallRace: {
        if (m_bResumeInProgress) {
            // A note for the developer, not an event of the race: the trace, not the history.
            TraceLine("TrackCallEnd ignored - resume already in progress");
            return;
        }
        m_bResumeInProgress = 1;
        CExternalNotifier::GetInstance()->NotifyGo();
        const int nLanes = TrackLaneCount();
        if (IRaceFormat* pFormat = pRace->CurrentFormat()) pFormat->OnTrackCallEnd();
        StartSequence().StartDialogGo(true);
        for (int i = 0; i < nLanes; ++i) pRace->GetLane(i).bCounting = m_bSavedCounting[i];
        // The race restarts at the power-on. The passings before it (of the
        // call, the restart's lights included) are the call's, each taken as
        // it came: those a window held back are taken up now, with the power
        // still off. The first passing after the power-on starts each lane's
        // timing again.
        pRace->TakeQueuedPassings();
        for (int i = 0; i < nLanes; ++i) pRace->GetLane(i).bTimingStarted = 0;
        pRelay->PowerOff(0xFF, ePowerKeepState);
        const double s = pRelay->PowerOn(m_nSavedLanes.load(), ePowerRacing);
        const double p = pWatch->Pause(false) / 1000.0;
        const double dRoll = g_pSettings ? g_pSettings->TrackcallRollTime.Get() : 0.5;
        // A call shorter than the roll time earns nothing (never a negative credit).
        const double c = std::max(0.0, p - dRoll);
        pRace->MarkTrackCallChanged();
        for (int i = 0; i < nLanes; ++i) {
            structLane& r = pRace->GetLane(i);
            if (!r.bLapSeen) r.dLastPassing += s;
            r.bLapSeen = 1;
            if (r.bCounting && !r.bLapTargetReached) {
                r.dStintRaceTime -= s;
                r.dTrackCallTime = 0;
            }
            if (!r.bPassedUnpowered) r.dRollCredit += c;
        }
        m_bResumeInProgress = 0;
        break;
    }
    default:
        break;
    }
}

bool CTrackCall::MustBeResetByRemote()
{
    if (!m_bFromRemote || !IsActive() || RemoteMode() == 2) return false;
    return BxMessageBox(CDictionary::GetInstance()->Get(35), MB_OKCANCEL) == IDOK;
}
