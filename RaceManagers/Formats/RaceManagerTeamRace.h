// The team race: a heat race by time in which every driver belongs to a team
// (written in the entry's Comment). Beside the heat race the format keeps
// running team totals from its drivers' scoreboard records, posts one
// scoreboard row per team, adds team rows to the result page and shows each
// lane's driver with the team.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CRaceManagerTeamRace : public CRaceManagerHeatRace
{
public:
    // What one driver has brought to the team; laps and score are distances.
    struct teamCountStruct
    {
        std::string strDriver;  // at most 39 bytes
        std::string strTeam;    // at most 19 bytes
        double dLaps = 0.0;
        double dScore = 0.0;
    };

    CRaceManagerTeamRace();
    ~CRaceManagerTeamRace() override;

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    void AddTeamRowsToResult(IResultPageSink* pResult) override;
    // "driver /  team"; an empty name stays empty.
    std::string GetDisplayName(int nEntry, const std::string& strDriver) override;
    // The driver's score as in the heat race, and the team's row beside it.
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    // A race by laps is refused.
    bool ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption) override;

    void ClearTeams();
    // One record per entry with both a driver and a team, then CountTeams.
    void BuildTeams();
    // The team names, their sizes and the largest size from the team counts.
    void CountTeams();
    void UpdateTeamCount(const std::string& strDriver, const std::string& strTeam, double dLaps, double dScore);
    // {laps, score} of the team; the score as if the team had as many
    // members as the largest one, each driving its members' average.
    std::pair<double, double> GetTeamTotals(const std::string& strTeam);
    // False, after a message, when a driver has no team.
    bool CheckTeams();

    std::vector<std::string> GetTeamNames();
    std::vector<int32_t> GetTeamSizes();
    int32_t GetLargestTeamSize();

private:
    void PostStartingTeamRows();

    std::mutex m_lock;  // guards every member below
    std::vector<std::unique_ptr<teamCountStruct>> m_teamCounts;
    std::vector<std::string> m_teamNames;
    std::vector<int32_t> m_teamSizes;
    int32_t m_nLargestTeam = 0;
};
