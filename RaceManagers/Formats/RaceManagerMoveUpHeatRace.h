// Heat races with a twist: each runs as the heat race and changes only a few
// of its operations.
//   best of rounds - several rounds; each entry's best round counts;
//   move-up        - small heats; the best drivers of a heat move up into
//                    the next one, which keeps free lanes for them;
//   Crash & Burn   - a heat race by time broken by automatic track calls;
//   ISRA team      - teams bring their first qualifying result as lead laps;
//   Speedway       - a heat race scored in points.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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

class CRaceManagerMoveUpHeatRace : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerMoveUpHeatRace() override = default;

    bool HasRaceConfigDialog() override { return true; }
    void ShowRaceConfigDialog(CRaceSetupValues* pSetup) override;
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    int EndOfStint() override;
    // Heats of PromotingSeeding drivers (at least 1) while the drivers left
    // exceed both it and the heat size; the rest in one last heat.
    void CalcHeatDistribution(int nDrivers, int nMaxPerHeat, std::vector<uint16_t>& heatSizes,
                              std::vector<uint8_t>& heatFlags) override;
    bool HasResultsPerRound() override { return false; }

    // Undoes the last promotion, then moves the PromotingAdvancing best
    // drivers of heat a into heat b, onto its free lanes.
    void Promote(int nFromHeat, int nToHeat);
    // The drivers moved up at the last promotion.
    const std::vector<std::string>& GetMovedUpDrivers() const { return m_movedDrivers; }
    // A reset of the whole race gives every driver moved up during the race
    // (and still where he was moved) his heat and lane of before.
    void AfterRaceReset() override;

    // One driver moved up during the race, kept in the settings file (section
    // "MoveUp") until the next race begins, so that a restart keeps it.
    struct structPromotion
    {
        std::string strDriver;
        int nFromHeat = 0, nFromLane = 0, nToHeat = 0, nToLane = 0;
    };
    static std::vector<structPromotion> LoadPromotions();
    static void SavePromotions(const std::vector<structPromotion>& promotions);

private:
    void ClearMovedUp();
    // The best entry still in the heat, -1 for none.
    int PickBest(int nHeat);
    // The lowest active lane (1-based) no other entry of the heat than the
    // one moving has; above NumberOfLanes when every lane is taken.
    int FirstFreeLane(int nHeat, int nMoving);

    std::vector<std::string> m_movedDrivers;
    std::vector<uint16_t> m_movedHeats;
    std::vector<uint16_t> m_movedLanes;
};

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
    // The race clock's worker: a pending jump-start release, or the next
    // automatic track call.
    void OnPreEndAlarm() override;
    // The race clock's worker: the pause of the automatic call is over.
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

class CRaceManagerISRATeamRace : public CRaceManagerHeatRace
{
public:
    // Checks that the first qualification was run by most laps with two
    // drivers (a message when not) and gives every entry without lead laps
    // its first qualifying result as lead laps.
    CRaceManagerISRATeamRace();
    ~CRaceManagerISRATeamRace() override = default;

    // A reset of the whole race (also the one that follows the change of race
    // type) empties the lead laps: the first qualifying results come back.
    void AfterRaceReset() override;
    bool SupportsJumpStartDetection() override { return false; }

private:
    // Every entry without lead laps gets its first qualifying result as lead laps.
    static void QualifyingResultsToLeadLaps();
};

class CRaceManagerSpeedway : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerSpeedway() override = default;

    int GetResultSortColumn() override;
    bool IsResultInLaps() override { return true; }
    bool UsesPoints() override { return true; }
};
