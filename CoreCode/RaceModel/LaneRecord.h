// The engine's per-lane record: one per channel, index 0-7 for lanes 1-8 and
// index 8 for the remote track-call switch.
//
// The record is declared at namespace level so that the lap-timer link can use
// it before the engine exists; the engine adopts it unchanged with
//     class CEngine { public: using structLane = ::structLane; ... };
// so every user may write CEngine::structLane.
#pragma once

#include "CoreCode/Foundation/RaceTime.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

// A field written by one thread and read by another without a lock (the
// link's reader thread sets bHitSeen and clears bSkipNextHit while the GUI
// thread sets them; the race clock's alarm caller releases stop-and-go lanes; the
// reader thread looks up car numbers). It reads and assigns like the plain
// value and copies like one, so records stay copyable.
template <typename T>
class CSharedValue
{
public:
    CSharedValue(T n = 0) noexcept : m_n(n) {}
    CSharedValue(const CSharedValue& other) noexcept : m_n(other.Get()) {}
    CSharedValue& operator=(const CSharedValue& other) noexcept
    {
        m_n.store(other.Get(), std::memory_order_relaxed);
        return *this;
    }
    CSharedValue& operator=(T n) noexcept
    {
        m_n.store(n, std::memory_order_relaxed);
        return *this;
    }
    operator T() const noexcept { return Get(); }
    T Get() const noexcept { return m_n.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_n;
};

using CSharedByte = CSharedValue<unsigned char>;

struct structLane
{
    CSharedByte bCounting = 0;            // the lane takes part in the current stint (also set by the clock thread)
    unsigned char bLapSeen = 0;           // a valid passing was counted since the start
    double dLastPassing = 0;              // device time of the last valid passing
    double dTrackCallTime = 0;            // power-off stamp while a race track call lasts
    double dRollCredit = 0;               // extra minimum lap time for the next powered passing
    unsigned char bPassedUnpowered = 0;   // the last valid passing happened with power state not 1
    CSharedByte bHitSeen = 0;             // passing seen while the link's start watch was on
    CSharedByte bSkipNextHit = 0;         // drop the next passing of this lane
    CSharedByte bStopAndGo = 0;           // the lane serves a stop-and-go penalty (cleared by the clock thread)
    int32_t nTimeSellerTicks = 0;         // time-seller countdown in 50 ms ticks
    CSharedByte bPowered = 0;             // written by the power relays (also on the clock thread)
    CSharedByte bPowerChanged = 0;        // set by every power command that held the lane
    unsigned char bDistanceChanged = 0;   // the lane display must refresh
    unsigned char bNewBest = 0;           // best lap changed
    unsigned char bMarksChanged = 0;      // invalid-lap or track-record mark changed
    int32_t nAuxCounter = 0;
    int32_t nResendCountdown = 0;         // ticks until the scoreboard record is sent again
    double dLastLap = 0;
    double dBestLap = 0;
    double dSecondBestLap = 0;
    double dReferenceLap = 0;             // mean of the 4th-6th fastest of the last nine laps
    double dRecentLaps[9] = {};           // the last nine lap times, newest first
    std::list<std::string> lstTexts;      // recent lap texts of the lane display
    unsigned char bTimingStarted = 0;     // the first valid passing after the start was counted
    unsigned char bTimingStartedBefore = 0;
    unsigned char bNewTrackRecord = 0;
    double dStintLaps = 0;
    double dHeatLaps = 0;
    double dDistance = 0;                 // dHeatLaps + dCarriedDistance (distance encoding)
    double dCarriedDistance = 0;
    double dPoints = 0;
    double dStintPoints = 0;
    double dOffsetPoints = 0;
    unsigned char bLapTargetReached = 0;
    double dStintRaceTime = 0;
    double dTotalRaceTime = 0;
    int32_t nFinishPlace = 0;             // 0 none, -1 pending, 1.. finishing place
    int32_t nEntry = 0;                   // entry-list index (-1 none)
    int32_t nPreviousEntry = 0;           // entry at the stint start (-1 none)
    int32_t nPosition = 0;                // running position (0 none)
    int32_t nTimeRaced = 0;
    CSharedValue<int32_t> nCarId = 0;     // car number (-1 none); read by the link's reader thread
    char cKind = ' ';                     // kind character of the last detection
    double dDetectionTime = 0;            // device time of the last detection
    double dPreviousDetection = 0;        // device time of the last valid passing
    double dDetectionOwnClock = 0;        // the last detection on the device's own clock (since it last started)
    double dClockJoin = -1;  // the last device time before its clock was joined on after a restart (-1 never)
    int32_t nDetectionStamp = 0;          // race-clock running milliseconds of the last detection
    int32_t nPreviousStamp = 0;           // race-clock stamp of the last valid passing
    uint32_t nDetectionTick = 0;          // program time (CWatch::GetTime) the last detection reached the program
    uint32_t nDetectionSeq = 0;           // the lap-timer link's number of the last detection (counted per lane)
};

// Nine records: lanes 1 to 8 and the track-call channel.
inline constexpr int LANE_RECORD_COUNT = 9;
inline constexpr int TRACK_CALL_CHANNEL = 8;
