// The track call: a stop of the whole track. Its start switches the lane
// power off and pauses the race clock; its end restarts the race through the
// start lights and credits every lane with the time the power was off, so
// the lap in progress and the stint race time leave the stop out.
//
// Threads: every operation runs on the GUI thread; a start or end asked for
// on another thread is handed to the GUI thread and its caller waits until
// it has run. AddPendingLanes and DropPendingLanes are called by the power
// relays under their lock from any thread.
#pragma once

#include "CoreCode/RaceControl/RaceService.h"
#include "CoreCode/RaceControl/TrackCallControl.h"

#include <atomic>
#include <cstdint>

class CTrackCall : public ITrackCallControl, public CRaceService<CTrackCall>
{
    friend class CRaceService<CTrackCall>;

public:
    enum { eDebounceMs = 1000 };

    // A control that reaches the track call through GetInstance (what the
    // core's wiring installs behind TrackCallControl()).
    static ITrackCallControl& Forwarder();

    CTrackCall(const CTrackCall&) = delete;
    CTrackCall& operator=(const CTrackCall&) = delete;

    // True when the call must be ignored: the keyboard always, and every
    // source when the remote switch works as a push button, within a second
    // of the last call that was not ignored.
    bool IsBounce(int nSource);
    void TrackCallStart(int nSource) override;
    void TrackCallEnd(int nSource) override;
    bool IsActive() override;
    void AddPendingLanes(uint8_t nMask) override;
    void DropPendingLanes(uint8_t nMask) override;
    // Asked before a heat start or a local change of a track call: true when
    // the remote switch owns the call and the user keeps it so.
    bool MustBeResetByRemote();
    // The source of the last start or end that was not ignored (-1 none).
    int GetLastSource() const { return m_nLastSource.load(); }
    uint8_t GetSavedLanes() const { return m_nSavedLanes.load(); }

private:
    CTrackCall() = default;
    void Start(int nSource);
    void End(int nSource);

    uint32_t m_nLastCallTime = 0;
    std::atomic<int> m_nLastSource{-1};
    std::atomic<uint8_t> m_bFromRemote{0};
    std::atomic<uint8_t> m_nSavedLanes{0};
    unsigned char m_bSavedCounting[8] = {};
    unsigned char m_bResumeInProgress = 0;
};
