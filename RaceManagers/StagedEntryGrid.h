// What a format that runs its race in stages (US Nationals) needs of the
// entry grid beyond IEntryGridModel: rows frozen out of a stage, the sorts of
// a stage, the dialog's stage choice, its assign button and its heat
// distribution. The entry dialog's logic (CEntryDlgLogic) implements it and
// offers it through IEntryGridModel::GetStagedGrid; a grid without stages
// offers none. Every call is made on the GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>
#include <vector>

class IStagedEntryGrid
{
public:
    virtual ~IStagedEntryGrid() = default;

    // ---- the rows
    // The rows with a real driver (ghost drivers not counted).
    virtual int GetNumberOfDriversWithoutGhosts() const = 0;
    // A frozen row sits the stage out: it gets no heat and no lane, and the
    // sort of the rows not frozen leaves it in place.
    virtual bool SetFreeze(int nRow, bool bFreeze) = 0;
    virtual bool IsFrozen(int nRow) const = 0;
    virtual void ResetFreezeOnWholeList() = 0;
    // Sorts the rows up to the last one with a driver on a physical column:
    // all of them, or only those not frozen.
    virtual void SortOnColumn(int nPhysical, bool bDescending) = 0;
    virtual void SortOnNonFrozenColumn(int nPhysical, bool bDescending) = 0;

    // ---- the dialog
    // The heat label: race type, Round, Heat and Stint.
    virtual void SetHeatLabel() = 0;
    // Counts the rows that race (with a driver, not frozen) and looks up
    // their heat distribution.
    virtual void FindHeatDistribution() = 0;
    // What the Assign heat && lanes button does: the format's
    // AssignHeatsAndLanes, then the distribution remembered.
    virtual void OnBnClickedAssignHeatAndLanes() = 0;
    // The stage choice: filled with the stages' names, shown enabled, one
    // selected (-1: none).
    virtual void ShowStageChoice(const std::vector<std::string>& vecNames, int nSelected) = 0;
    // The stage chosen there; -1 for none.
    virtual int GetChosenStage() const = 0;
    // The Assign heat && lanes button shown enabled (bLive) or disabled, in
    // these colours.
    virtual void SetAssignButton(bool bLive, COLORREF clrText, COLORREF clrFace) = 0;
    // Shows disabled what a staged race does not use: Make ghosts, Random
    // heat && lanes, Go qualify, Go heat race and the minimum marshals.
    virtual void DisableUnstagedControls() = 0;
};
