// Crash & Burn: a heat race by time broken by automatic track calls.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <atomic>

class CRaceManagerCrashAndBurn : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerCrashAndBurn() override = default;

    bool HasRaceConfigDialog() override { return true; }
    void ShowRaceConfigDialog(CRaceSetupValues* pSetup) override;
    // The heat race's start, then the first automatic track call armed.
    void StartOfStint() override;
    // A track call ended by hand: no pause alarm is left to end it again.
    void OnTrackCallEnd() override;
    // The race clock's alarm caller: a pending jump-start release, or the next
    // automatic track call.
    void OnPreEndAlarm() override;
    // The race clock's alarm caller: the pause of the automatic call is over.
    void OnTrackCallAlarm() override;

    int GetInterval() const { return m_nInterval.load(); }
    int GetNextDue() const { return m_nNextDue.load(); }

private:
    // Seconds between the automatic calls, and the remaining stint time at
    // which the next one is due (both set as the stint starts).
    std::atomic<int> m_nInterval{0};
    std::atomic<int> m_nNextDue{0};
    // Set while the pre-end alarm still carries the heat race's jump-start
    // release, which comes before the first call.
    std::atomic<int> m_nReleasePending{0};
    // CrashAndBurnDuration in seconds, taken as the stint starts.
    std::atomic<int> m_nDuration{0};
};
