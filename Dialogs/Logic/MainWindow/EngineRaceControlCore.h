// The engine and its current race format as the main tick reaches them:
// lap processing, the start and end of a stint, the lanes' start and the
// race format's operations.
#pragma once

#include "Dialogs/Logic/MainWindow/RaceControlCore.h"

class CEngine;
class IMainWindowSurface;

class CEngineRaceControlCore : public IRaceControlCore
{
public:
    // The surface is what the race format writes to (may be null: the
    // format then writes nowhere).
    explicit CEngineRaceControlCore(CEngine& engine, IMainWindowSurface* pSurface = nullptr);
    void SetSurface(IMainWindowSurface* pSurface) { m_pSurface = pSurface; }

    void PollLanes() override;
    void StartOfStint() override;
    int EndOfStint() override;
    void StartLanes() override;
    // Power state 1 (racing) or 3 (a race track call).
    bool IsPowerOnState() override;
    void CancelBestTime(int nLane) override;

    void OnTimerTick() override;
    void AnnounceEndOfStint() override;
    void AfterEndOfStint() override;
    void ShowLiveQualResult(int nEntry, const std::string& strBestLap) override;
    std::string GetEndOfRaceText() override;
    bool ShowsDistanceAtEnd() override;
    bool SendsLaneRecords() override;
    bool ResendsLaneRecordsWhileRacing() override;
    bool IsHeatRace() override;
    bool KeepsEntryAndResultEnabled() override;
    bool UsesTimeListLayout() override;
    bool IsByeRoundRun() override;
    bool AutoSavesAfterStint() override;
    bool UsesPoints() override;
    bool ResetsToFreePractice() override;

protected:
    CEngine& m_engine;
    IMainWindowSurface* m_pSurface;
};
