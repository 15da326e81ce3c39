// US Nationals: a staged elimination run as a heat race of four rounds. After
// the qualification the field runs the heats; the drivers just below the heat
// qualifiers run a bump heat; the best qualifiers, the heat qualifiers and the
// bump-heat qualifiers run the semi; the best of the semi run the final. Each
// stage is one round. Most of the work happens in the entry dialog: for each
// stage the grid is sorted on the stage before, the rows that do not take
// part are frozen, and the others get heats and lanes.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <string>

class IStagedEntryGrid;

class CRaceManagerUSNationals : public CRaceManagerHeatRace
{
public:
    // The stages (the setting USNationals_Stage): heats, bump heat, semi,
    // final and done; any other value is no stage.
    enum { eStageHeats = 0, eStageBumpHeat = 1, eStageSemi = 2, eStageFinal = 3, eStageDone = 4, eStages = 5 };

    ~CRaceManagerUSNationals() override = default;

    bool HasRaceConfigDialog() override { return true; }
    // The option dialog edits the USNationals_ settings itself.
    void ShowRaceConfigDialog(CRaceSetupValues* pSetup) override;
    // At the first stint of a heat every entry's time raced starts empty.
    // The stage is set to follow the round where it does not.
    void StartOfStint() override;
    // The stage follows the round; the end of the race is the last stage.
    int EndOfStint() override;
    void SetupEntryDialog(IEntryGridModel* pEntry) override;
    // Fills the stage combo and replays every stage up to the current one.
    void InitEntryDialog(IEntryGridModel* pEntry) override;
    // The stage chosen in the combo, with heats and lanes assigned.
    void UpdateEntryDialog(IEntryGridModel* pEntry) override;
    // As the base, but a frozen row takes no place in any heat.
    void AssignHeatsAndLanes(IEntryGridModel* pEntry) override;
    int GetNumberOfRounds() override { return 4; }
    std::string GetStatusText() override;
    int GetResultSortColumn() override;
    // The stage names; "????" for anything else.
    std::string GetResultHeadingForRound(int nIndex) override;
    bool ShowsRoundColumns() override { return false; }
    bool AccumulatesRounds() override { return false; }
    // MaxRound is 4 while this format is the engine's, back to 1 after.
    void OnActivate() override;
    void OnDeactivate() override;

    // Freezes the rows of the grid that do not race in the current stage.
    void SetFreezeStatus(IStagedEntryGrid& grid);
    // Switches the grid to a stage: sort, freeze and (bAssign) heats and lanes.
    void SelectStage(IEntryGridModel& grid, IStagedEntryGrid& stages, int nStage, bool bAssign);
    // The first and last racing row of a stage (unclipped, 0-based) for
    // nDrivers real drivers; false for no stage.
    static bool GetRacingRows(int nStage, int nDrivers, long long& nFirst, long long& nLast);
};
