// The track power relays: the one place through which the program switches
// lane power. The relays sit in the lap-timer device, which takes a power-on
// and a power-off command and, on devices that support it, a lane mask that
// selects the lanes a power command acts on. CPowerRelay keeps which lanes are
// powered, the power state that tells why the power is as it is, the moment of
// the last power-off, and writes every switch into the history log.
//
// Threads: the GUI thread and the race clock's worker and alarm caller call
// in; one lock is held for a whole switch of the race, the wait of up to a
// second for the device's acknowledge included. The power match (the lap
// timer answering again) holds it only to send, never across a wait.
// Nothing is ever shown while the lock is held: a missing acknowledge is
// reported by a non-modal message, handed to the GUI thread once the lock is
// released, so the other threads never wait on a window.
#pragma once

#include "CoreCode/RaceModel/LaneRecord.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"
#include "Platform/Processes/ProcessService.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

enum EPowerState {
    ePowerOff = 0,             // off, idle
    ePowerRacing = 1,          // lanes powered for racing (also the warm-up)
    ePowerTrackCallIdle = 2,   // held off by a track call begun with the power off
    ePowerTrackCallRace = 3,   // held off by a track call begun during a race
    ePowerDriveHome = 4,       // all lanes powered, laps not counted
    ePowerTrackTest = 5,       // track test (lane power save)
    ePowerKeepState = 6,       // not a state: a switch that keeps the stored one
};

// The nine lane records the relays write and read: the engine's unless a
// test installed its own.
class CPowerRelayLanesSeam : public CProcessService<CPowerRelayLanesSeam, structLane, void>
{
public:
    static constexpr const char* kName = "PowerRelayLanes";
};

class CPowerRelay : public IPowerRelaySwitch
{
public:
    // Creates the relays on first use and installs them as the process-wide
    // power switch (the race clock's).
    static CPowerRelay* GetInstance();
    static CPowerRelay* PeekInstance() { return s_pInstance.load(std::memory_order_acquire); }
    static void DestroyInstance();

    ~CPowerRelay() override;
    CPowerRelay(const CPowerRelay&) = delete;
    CPowerRelay& operator=(const CPowerRelay&) = delete;

    int GetState() const { return m_nState.load(); }
    // Each returns the device time of the acknowledge (0 when none came).
    double PowerOn(uint8_t nMask, int nState);
    double PowerOff(uint8_t nMask, int nState) override;
    double AllActiveLanesOn() override;
    double OccupiedLanesOn();
    // Powers one lane (deferred to the end of a track call holding the power
    // when bDefer); the device time of the acknowledge, 0 when none came or
    // the lane waits.
    double LaneOn(int nLane, bool bDefer);
    void LaneOff(int nLane) override;

    // Read by the engine's distance estimate and the power-saving services
    // (which also store the powered lanes back).
    double GetPowerOffTime() const { return m_dPowerOffTime.load(); }
    uint32_t GetPowerOffClock() const { return m_nPowerOffClock.load(); }
    uint8_t GetPoweredLanes() const { return m_nPoweredLanes.load(); }
    void SetPoweredLanes(uint8_t nMask) { m_nPoweredLanes.store(nMask); }
    uint8_t GetRelayMask() const { return m_nRelayMask.load(); }
    bool IsPowerOnFlag() const { return m_bPowerOn.load() != 0; }
    // The last PowerOff, whichever lanes it held: the program's time
    // (CWatch::GetTime) it was sent and the device time of its acknowledge
    // (0: none came). False before the first.
    // pAckAt: the program's time its acknowledge was known (the device's
    // time of it lies at or before then).
    bool GetLastPowerOff(uint32_t& nSentAt, double& dTime, uint32_t* pAckAt = nullptr) const;
    // The whole track is off, idle, by a power-off these relays sent, and
    // nothing was powered since: a power-off now would switch nothing (a
    // caller that only wants the track off need not ask again).
    bool IsTrackOff() const { return m_nSwitchedOff.load() == 0xFF && m_nState.load() == ePowerOff; }
    // The lap timer answers again (restarted, back at its port, opened anew):
    // what its relays hold is not known. The lanes the race has off are
    // switched off and the lanes it powers are powered, the masks sent
    // whatever the relays last sent; from then on the relays' picture is the
    // device's. The power state, the powered lanes and the last power-off
    // stay (they are the race's). Never on the lap-timer reader's thread,
    // which brings the acknowledges. The race's own switches never wait
    // behind it. bAllOff: every lane is switched off on the device, whatever
    // the race holds (a device its power-on restarts).
    void MatchDevice(bool bAllOff = false);

private:
    CPowerRelay();
    IPowerRelayDevice& Device();
    structLane* Lanes();
    void SetRelayMask(uint8_t nMask);
    // Tells of a missing acknowledge once the relay lock is released, on the
    // GUI thread, never blocking the thread that switched; one box at a
    // time, so that a device that keeps missing it stacks none.
    void ReportMissingAck(bool bAckMissing);
    // Sends the power command to the lanes of the relay mask and writes its
    // history line when it reached the device; bSent false when it was
    // dropped (the lap timer gone): no line then, and the relays' picture of
    // the device is no longer known.
    double Apply(bool bOn, bool& bAckMissing, bool* pSent = nullptr);
    // Apply's parts: the command sent to the lanes of the relay mask (one
    // of a match gives way to the race's next), and its history line once
    // it was acknowledged or missed (dTime), or dropped (bSent false).
    void Send(bool bOn, bool bGivesWay);
    double Settle(bool bOn, uint8_t nMask, double dTime, bool bSent);
    // One command of a match, unless the race switched since nRaceSwitches:
    // sent under the relay lock, its acknowledge waited for without it.
    // False when the race switched before it or while it waited.
    bool MatchStep(bool bOn, uint8_t nMask, uint32_t nRaceSwitches, bool& bAckMissing, bool& bSent);
    double LanesOnInState1(uint8_t nMask, bool& bAckMissing);
    // Powers, in state 1, the lanes below NumberOfLanes whose record passes the test.
    double LanesOnWhere(const std::function<bool(const structLane&)>& isPowered);

    static std::atomic<CPowerRelay*> s_pInstance;

    std::recursive_mutex m_lock;
    std::atomic<uint8_t> m_nRelayMask{0xFF};
    std::atomic<uint8_t> m_bPowerOn{0};
    std::atomic<double> m_dPowerOffTime{0.0};
    std::atomic<uint32_t> m_nPowerOffClock{0};
    std::atomic<uint8_t> m_nPoweredLanes{0};
    std::atomic<int> m_nState{ePowerOff};
    // The relay mask the device holds is not known (lost, or answering again).
    std::atomic<bool> m_bMaskUnknown{false};
    // The lanes whose last switch was a power-off the relays sent; a power-on
    // of any lane forgets them all (without lane relays it powers every lane).
    std::atomic<uint8_t> m_nSwitchedOff{0};
    // The last PowerOff (GetLastPowerOff), under its own lock: the relay lock
    // is held across a wait for the device.
    mutable std::mutex m_lastOffLock;
    bool m_bLastOff = false;
    uint32_t m_nLastOffSentAt = 0;
    uint32_t m_nLastOffAckAt = 0;
    double m_dLastOffTime = 0;
    // Counts the race's switches, that a match sees one made while it waited.
    std::atomic<uint32_t> m_nRaceSwitches{0};
    // The missing-acknowledge box is open; shared with the box's close
    // notice, which may come after the relays are gone.
    std::shared_ptr<std::atomic<bool>> m_pAckBoxOpen = std::make_shared<std::atomic<bool>>(false);
};
