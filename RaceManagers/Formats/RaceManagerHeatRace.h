// The heat race: the entries are divided into heats; within a heat every
// driver drives one stint on each lane in turn, the lanes rotating after each
// stint; a race may have several rounds, each a pass over all heats. The race
// position (Round, Heat, Stint) lives in the race setup; the format keeps the
// race-over flag and, per rotation mode, the last computed rotation.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <array>
#include <atomic>
#include <cstdint>

class CRaceManagerHeatRace : public CRaceManagerBase
{
public:
    // Positions of a rotation: lanes first, then the waiting places.
    static constexpr int ePositions = 358;

    ~CRaceManagerHeatRace() override = default;

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    // The end of a stint: 1 when the race is over, else 0.
    int EndOfStint() override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    int GetNumberOfRounds() override;
    bool IsLaneInUse(int nLane) override;
    int GetEntryOnLane(int nLane, int nHeat, int nStint) override;
    std::string GetStatusText() override;
    int GetNumberOfStints(int nHeat) override;
    int GetNumberOfHeats() override;
    void AnnounceEndOfStint() override;
    // Resets the scoreboard's rows and builds one row per entry again.
    void ResetScoreBoard() override;
    bool IsResultSortDescending() override;
    int GetResultSortColumn() override;
    bool NeedsZoneCorrection(int nLane) override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    // A record of a linked copy; one whose lane is not 1 to 8 is dropped.
    void AddStatisticsRecord(const std::string& strText1, const std::string& strText2, float fHeatPoints,
                             float fTotalPoints, int nLane, int nHeat, int n5, float fBestLap,
                             const std::string& strText3, int n7) override;
    int GetDriversInHeat(int nHeat) override;
    int GetResetChoices() override;
    bool ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption) override;

    bool HasLivePositions() override { return true; }
    bool SendsLaneRecords() override { return true; }
    bool ResendsLaneRecordsWhileRacing() override { return true; }
    bool IsHeatRace() override { return true; }
    bool IsResultInLaps() override;
    bool StoresLastTypeOfRace() override { return true; }
    bool CountsTrackRecords() override { return true; }
    bool AutoSavesAfterStint() override { return true; }
    bool PublishesResults() override { return true; }
    bool UsesCheckPoints() override { return true; }
    bool SupportsJumpStartDetection() override { return true; }
    // The jump-start release (race clock's alarm caller).
    void OnPreEndAlarm() override;

    // The stint just driven is the last one of the round.
    bool IsLastStintOfRound();
    // The same for a given stint and heat (the stint that ended, once the
    // end of the stint has moved the race on).
    bool IsLastStintOfRound(long nStint, long nHeat);
    // The stint just driven closes the pass: the last stint of the heat, or
    // (stint by stint) the last heat of this stint number.
    bool IsEndOfPass();
    // The highest Lane among the entries of the heat (-1 = current), -1 for none.
    int GetHighestStartingPosition(int nHeat);
    // The three rotations: the entry on the lane (0-7) in that heat and stint.
    int RotateLanes(int nLane, int nHeat, int nStint);
    int RotateLanesOfTrack(int nLane, int nHeat, int nStint);
    int RotateVirtualLanes(int nLane, int nHeat, int nStint);
    // Moves Round, Heat and Stint on after a stint; may end the round (the
    // round-completed message) or the race (the race-over flag).
    void AdvanceRacePosition();
    // The end of a stint; bRerun when it runs again for a heat passed over
    // in stint-by-stint order.
    int FinishStint(bool bRerun);
    // One statistics record per occupied lane.
    void AddStintStatistics();
    bool IsRaceOver() const { return m_bRaceOver; }

protected:
    // The race-over flag: set when the last stint of the last round has ended.
    bool m_bRaceOver = false;
    // The StartSound the start of the stint armed the jump-start alarm with
    // (read on the race clock's alarm caller).
    std::atomic<int> m_nArmedStartSound{0};

private:
    // What a rotation depends on: heat, stint, the change counts of the
    // entry list and of the linked tracks, and every setting it reads.
    struct structRotationKey
    {
        int nHeat = 0, nStint = 0;
        uint64_t nEntryChanges = 0;
        unsigned long nTrackChanges = 0;
        std::array<long, 16> settings{};
        bool operator==(const structRotationKey&) const = default;
    };
    struct structRotationCache
    {
        bool bValid = false;
        structRotationKey key;
        std::array<int, ePositions + 1> position{};  // 1-based; [0] unused
    };
    enum ERotationMode { eSingleTrack = 0, eTrackRotation = 1, eVirtualLanes = 2 };

    static structRotationKey MakeKey(int nHeat, int nStint);
    // The cache of the mode, computed afresh when its key changed.
    const structRotationCache& Rotation(ERotationMode eMode, int nHeat, int nStint);
    void ComputeLaneRotation(structRotationCache& cache, int nHeat, int nStint, bool bThisTrackOnly);
    void ComputeVirtualRotation(structRotationCache& cache, int nHeat, int nStint);
    // Drivers of the heat; only this track's with bThisTrackOnly.
    int CountDriversInHeat(int nHeat, bool bThisTrackOnly);
    int HighestStartingPosition(int nHeat, bool bThisTrackOnly);
    void StartIntermissionClock();
    void PrepareLane(int nLane);

    structRotationCache m_cache[3];
};
