#include "CoreCode/Timing/PowerRelay.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"

std::atomic<CPowerRelay*> CPowerRelay::s_pInstance{nullptr};

namespace {
std::mutex g_powerRelayInstanceLock;
}  // namespace

CPowerRelay* CPowerRelay::GetInstance()
{
    CPowerRelay* p = s_pInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> lock(g_powerRelayInstanceLock);
    p = s_pInstance.load(std::memory_order_acquire);
    if (!p) {
        p = new CPowerRelay();
        s_pInstance.store(p, std::memory_order_release);
        CPowerRelaySwitchSeam::Install(p);
    }
    return p;
}

void CPowerRelay::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_powerRelayInstanceLock);
    delete s_pInstance.load(std::memory_order_acquire);
}

CPowerRelay::CPowerRelay()
{
    TRACE_ENTER();
    // The device starts with every lane selected, whatever the setting says.
    if (Device().HasPowerMask()) Device().SetMask(0xFF);
}

CPowerRelay::~CPowerRelay()
{
    TRACE_ENTER();
    CPowerRelaySwitchSeam::Remove(this);
    CPowerRelay* pThis = this;
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

IPowerRelayDevice& CPowerRelay::Device()
{
    return CPowerRelayDeviceSeam::Get();
}

structLane* CPowerRelay::Lanes()
{
    if (structLane* p = CPowerRelayLanesSeam::Peek()) return p;
    return RunningRace() ? RunningRace()->LaneRecords() : nullptr;
}

void CPowerRelay::ReportMissingAck(bool bAckMissing)
{
    if (!bAckMissing || m_pAckBoxOpen->exchange(true)) return;
    BxNonModalMessageUntilClosed(CChronzet::AckMissingText(), [pOpen = m_pAckBoxOpen] { pOpen->store(false); });
}

void CPowerRelay::SetRelayMask(uint8_t nMask)
{
    if (nMask == m_nRelayMask.load() && !m_bMaskUnknown.load()) return;
    m_bMaskUnknown.store(false);
    m_nRelayMask.store(nMask);
    if (Device().HasPowerMask() && g_pSettings && g_pSettings->IndividualPowerRelay.Get()) Device().SetMask(nMask);
}

void CPowerRelay::Send(bool bOn, bool bGivesWay)
{
    // Relays wired the other way round take the opposite command.
    const bool bReversed = g_pSettings && g_pSettings->ReversedPowerRelay.Get();
    Device().SendPowerGivingWay(bOn != bReversed, bGivesWay);

    const uint8_t nMask = m_nRelayMask.load();
    if (structLane* pLanes = Lanes()) {
        for (int i = 0; i < 8; ++i) {
            if (!(nMask & (1u << i))) continue;
            pLanes[i].bPowered = bOn ? 1 : 0;
            pLanes[i].bPowerChanged = 1;
        }
    }
}

double CPowerRelay::Settle(bool bOn, uint8_t nMask, double dTime, bool bSent)
{
    if (!bSent) {
        // No device got it: the history says nothing was switched, and what
        // the device holds is made what the race holds once it answers again.
        TraceLine(CUtil::FormatC(bOn ? "PowerOn mask=%02x not sent: the lap timer is gone"
                                     : "PowerOff mask=%02x not sent: the lap timer is gone",
                                 static_cast<unsigned>(nMask)));
        m_nSwitchedOff.store(0);
        m_bMaskUnknown.store(true);
        return 0.0;
    }
    HistoryLog().WriteEvent(CUtil::FormatC(bOn ? "PowerOn mask=%02x timestamp=%.3f" : "PowerOff mask=%02x timestamp=%.3f",
                                           static_cast<unsigned>(nMask), dTime),
                            dTime);
    return dTime;
}

double CPowerRelay::Apply(bool bOn, bool& bAckMissing, bool* pSent)
{
    TRACE_ENTER();
    // A switch of the race: a power match waiting meanwhile starts over.
    m_nRaceSwitches.fetch_add(1);
    const uint8_t nMask = m_nRelayMask.load();
    Send(bOn, false);
    bool bMissing = false;
    const double dTime = Device().WaitPowerAck(bMissing);
    if (bMissing) bAckMissing = true;
    const bool bSent = Device().PowerCommandSent();
    if (pSent) *pSent = bSent;
    return Settle(bOn, nMask, dTime, bSent);
}

double CPowerRelay::PowerOn(uint8_t nMask, int nState)
{
    TRACE_ENTER();
    bool bAckMissing = false;
    double dTime;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (nMask != 0 || (g_pSettings && g_pSettings->IndividualPowerRelay.Get())) {
            SetRelayMask(nMask);
            dTime = Apply(true, bAckMissing);
        } else {
            // Without lane-by-lane relays a power-on of no lane switches the track off.
            SetRelayMask(0);
            dTime = Apply(false, bAckMissing);
        }
        m_nPoweredLanes.store(static_cast<uint8_t>(m_nPoweredLanes.load() | nMask));
        m_nSwitchedOff.store(0);
        m_bPowerOn.store(1);
        m_dPowerOffTime.store(0.0);
        m_nPowerOffClock.store(0);
        if (nState != ePowerKeepState) m_nState.store(nState);
    }
    ReportMissingAck(bAckMissing);
    return dTime;
}

double CPowerRelay::PowerOff(uint8_t nMask, int nState)
{
    TRACE_ENTER();
    bool bAckMissing = false;
    double dTime;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const uint8_t nPoweredBefore = m_nPoweredLanes.load();
        const uint32_t nSentAt = CWatch::GetInstance()->GetTime();
        SetRelayMask(nMask);
        bool bSent = true;
        dTime = Apply(false, bAckMissing, &bSent);
        if (bSent) m_nSwitchedOff.store(static_cast<uint8_t>(m_nSwitchedOff.load() | nMask));
        {
            std::lock_guard<std::mutex> lastOff(m_lastOffLock);
            m_bLastOff = true;
            m_nLastOffSentAt = nSentAt;
            m_dLastOffTime = dTime;
            // Not before its acknowledge was read: the device's time of it
            // lies at or before this moment of the program's clock.
            m_nLastOffAckAt = CWatch::GetInstance()->GetTime();
        }
        m_bPowerOn.store(0);
        if (nPoweredBefore != 0) {
            m_dPowerOffTime.store(dTime);
            m_nPowerOffClock.store(CWatch::GetInstance()->GetRunningTime());
        }
        m_nPoweredLanes.store(static_cast<uint8_t>(nPoweredBefore & ~nMask));
        if (nState != ePowerKeepState) m_nState.store(nState);
    }
    ReportMissingAck(bAckMissing);
    return dTime;
}

bool CPowerRelay::GetLastPowerOff(uint32_t& nSentAt, double& dTime, uint32_t* pAckAt) const
{
    std::lock_guard<std::mutex> lock(m_lastOffLock);
    nSentAt = m_nLastOffSentAt;
    dTime = m_dLastOffTime;
    if (pAckAt) *pAckAt = m_nLastOffAckAt;
    return m_bLastOff;
}

double CPowerRelay::LanesOnInState1(uint8_t nMask, bool& bAckMissing)
{
    SetRelayMask(nMask);
    m_nState.store(ePowerRacing);
    m_nSwitchedOff.store(0);
    const double dTime = Apply(true, bAckMissing);
    m_nPoweredLanes.store(static_cast<uint8_t>(m_nPoweredLanes.load() | nMask));
    m_bPowerOn.store(1);
    return dTime;
}

double CPowerRelay::LanesOnWhere(const std::function<bool(const structLane&)>& isPowered)
{
    bool bAckMissing = false;
    double dTime;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        uint8_t nMask = 0;
        if (structLane* pLanes = Lanes()) {
            const int nLanes = TrackLaneCount();
            for (int i = 0; i < nLanes; ++i)
                if (isPowered(pLanes[i])) nMask = static_cast<uint8_t>(nMask | (1u << i));
        }
        dTime = LanesOnInState1(nMask, bAckMissing);
    }
    ReportMissingAck(bAckMissing);
    return dTime;
}

double CPowerRelay::AllActiveLanesOn()
{
    TRACE_ENTER();
    return LanesOnWhere([](const structLane& r) { return r.bCounting && !r.bStopAndGo; });
}

double CPowerRelay::OccupiedLanesOn()
{
    TRACE_ENTER();
    return LanesOnWhere([](const structLane& r) { return r.nEntry != -1; });
}

double CPowerRelay::LaneOn(int nLane, bool bDefer)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    const uint8_t nMask = static_cast<uint8_t>(1u << nLane);
    bool bAckMissing = false;
    double dTime = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (bDefer && !m_bPowerOn.load()) {
            // The power is held off: the lane is powered when the track call ends.
            TrackCallControl().AddPendingLanes(nMask);
        } else {
            SetRelayMask(nMask);
            m_nSwitchedOff.store(0);
            dTime = Apply(true, bAckMissing);
            m_nPoweredLanes.store(static_cast<uint8_t>(m_nPoweredLanes.load() | nMask));
        }
    }
    ReportMissingAck(bAckMissing);
    return dTime;
}

void CPowerRelay::LaneOff(int nLane)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < 8, "nLane out of bounds");
    const uint8_t nMask = static_cast<uint8_t>(1u << nLane);
    bool bAckMissing = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        SetRelayMask(nMask);
        bool bSent = true;
        Apply(false, bAckMissing, &bSent);
        if (bSent) m_nSwitchedOff.store(static_cast<uint8_t>(m_nSwitchedOff.load() | nMask));
        m_nPoweredLanes.store(static_cast<uint8_t>(m_nPoweredLanes.load() & ~nMask));
        // While a track call holds the power, the lane switched off stays off
        // when the call ends (a time-seller lane whose time ran out meanwhile).
        const int nState = m_nState.load();
        if (nState == ePowerTrackCallIdle || nState == ePowerTrackCallRace) TrackCallControl().DropPendingLanes(nMask);
    }
    ReportMissingAck(bAckMissing);
}

bool CPowerRelay::MatchStep(bool bOn, uint8_t nMask, uint32_t nRaceSwitches, bool& bAckMissing, bool& bSent)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_nRaceSwitches.load() != nRaceSwitches) return false;
        SetRelayMask(nMask);
        Send(bOn, true);
    }
    bool bMissing = false;
    const double dTime = Device().WaitPowerAck(bMissing);
    bSent = Device().PowerCommandSent();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Settle(bOn, nMask, dTime, bSent);
    if (m_nRaceSwitches.load() != nRaceSwitches) return false;
    if (bMissing) bAckMissing = true;
    return true;
}

void CPowerRelay::MatchDevice(bool bAllOff)
{
    TRACE_ENTER();
    bool bAckMissing = false;
    const bool bIndividual = !g_pSettings || g_pSettings->IndividualPowerRelay.Get();
    // The race's own switches never wait behind a match: the match holds the
    // relay lock only to send a command and waits for its acknowledge
    // without it, a wait the race's next command cuts short. A race that
    // switched meanwhile has the match start over with what it holds now.
    for (;;) {
        uint32_t nRaceSwitches = 0;
        uint8_t nPowered = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            nRaceSwitches = m_nRaceSwitches.load();
            nPowered = bAllOff ? 0 : m_nPoweredLanes.load();
            // Whatever the relays sent last, the device may hold another mask.
            m_bMaskUnknown.store(true);
            m_nSwitchedOff.store(0);
        }
        uint8_t nSwitchedOff = 0;
        bool bSent = false;
        // The lanes the race has off (without lane relays: the track, when
        // no lane is powered).
        if (nPowered == 0 || bIndividual) {
            const uint8_t nOff = nPowered == 0 ? 0xFF : static_cast<uint8_t>(~nPowered);
            if (!MatchStep(false, nOff, nRaceSwitches, bAckMissing, bSent)) continue;
            if (bSent) nSwitchedOff = nOff;
        }
        // The lanes it powers.
        if (nPowered != 0) {
            if (!MatchStep(true, nPowered, nRaceSwitches, bAckMissing, bSent)) continue;
            if (!bIndividual) nSwitchedOff = 0;  // one relay: the power-on powered every lane
        }
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_nRaceSwitches.load() != nRaceSwitches) continue;
        m_nSwitchedOff.store(nSwitchedOff);
        break;
    }
    ReportMissingAck(bAckMissing);
}
