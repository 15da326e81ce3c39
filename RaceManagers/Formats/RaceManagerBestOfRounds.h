// Best of rounds: a heat race over several rounds in which each entry's
// best round counts.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <string>

class CRaceManagerBestOfRounds : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerBestOfRounds() override = default;

    std::string GetStatusText() override;
    // Resets the rows of the rounds before this one, then one row per entry.
    void ResetScoreBoard() override;
    int GetResultSortColumn() override;
    std::string GetDisplayName(int nEntry, const std::string& strDriver) override;
    bool ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption) override;
    bool AccumulatesRounds() override { return false; }
    // Each entry's best result over rounds 1 to Round (at least 0).
    int GetRoundResultValues(float* pValues) override;
};
