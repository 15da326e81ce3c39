// The entry dialog's grid as the race formats see it: rows of entries and
// logical columns whose cells hold texts. The Qt entry dialog implements it;
// tests use a fake. Every call is made on the GUI thread.
#pragma once

#include <string>

class IEntryGridModel
{
public:
    virtual ~IEntryGridModel() = default;
    virtual int GetRowCount() = 0;
    virtual std::string GetCellText(int nRow, int nColumn) = 0;
    virtual void SetCellText(int nRow, int nColumn, const std::string& strText) = 0;
    // Shows or hides a logical column and sets its heading.
    virtual void ShowColumn(int nColumn, bool bShow) = 0;
    virtual void SetColumnHeading(int nColumn, const std::string& strHeading) = 0;
    // Shows or hides a control of the dialog (control-state codes 0, 4, 5).
    virtual void SetControlState(int nControlId, int nCode) = 0;
};
