// The entry dialog's grid as the race formats see it. The format lays out the
// columns (title, column manager, one column per shown logical column) and
// writes heats, lanes and tracks into the cells. The Qt entry dialog
// implements it; tests use a recording fake. Every call is made on the GUI
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IColManager;
class IStagedEntryGrid;

class IEntryGridModel
{
public:
    virtual ~IEntryGridModel() = default;
    // The window title.
    virtual void AddTitle(const std::string& strTitle) = 0;
    // Adds a column the column manager shows: its heading is padded with
    // blanks to nMinWidth characters; nFormat bit 0 keeps a heading click
    // from sorting it, bit 1 sorts it as numbers.
    virtual void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) = 0;
    // The text of a cell by logical column; "" when the column is not shown.
    virtual std::string GetPreLoadData(int nRow, int nLogical) = 0;
    // Sets the text of a cell by physical column, in the grid and its store.
    virtual void SetItem(int nRow, int nPhysical, const std::string& strText) = 0;
    virtual IColManager& GetColManager() = 0;
    // The heat distribution: one size and one flag per heat (flag 1: the heat
    // gets no heat number or lane).
    virtual std::vector<uint16_t>& GetHeatSizes() = 0;
    virtual std::vector<uint8_t>& GetHeatFlags() = 0;
    // The number of rows of the grid.
    virtual int GetRowCount() = 0;
    // The text of the "max drivers per heat" field.
    virtual std::string GetMaxDriversText() = 0;
    // Shows or hides a control of the dialog (control-state codes 0, 4, 5).
    virtual void SetControlState(int nControlId, int nCode) = 0;
    // What a staged format (US Nationals) needs of the grid beyond this
    // (StagedEntryGrid.h); null when the grid offers none.
    virtual IStagedEntryGrid* GetStagedGrid() { return nullptr; }
};
