// Timed practice (race type 1): free practice in numbered periods of
// StintTime seconds, each followed by an intermission of Intermission
// seconds, after which the next period starts by itself.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <cstdint>
#include <string>

class CRaceManagerTimedPractice : public CRaceManagerBase
{
public:
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    double StartRaceClock() override;
    std::string GetStatusText() override;
    void AnnounceEndOfStint() override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    bool SendsLaneRecords() override;
    bool IsPractice() override;
    bool IsResultInLaps() override;
    bool ResetsToFreePractice() override;
    bool KeepsEntryAndResultEnabled() override;
    bool UsesTimeListLayout() override;

    // The number of the current period, from 1.
    int32_t nPeriod = 1;
};
