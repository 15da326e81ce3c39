// The column manager of a list view: which logical columns a view shows and
// at which physical position (counted from 0, left to right). Code that fills
// such a view names logical columns only and asks this object for the
// position. Each view that has columns (entry grid, result page, statistics
// grid) holds one; the race formats reach it through the view.
#pragma once

#include "RaceManagers/LogicalColumns.h"

// The column manager itself: a report type and one physical column (or -1)
// per logical column. A fresh one shows nothing.
class CColManager : public IColManager
{
public:
    CColManager();
    // Asks the current race format for its rounds and walks the report
    // type's column order, numbering the shown columns from 0 without gaps.
    void Setup(int nReportType, int nFlags) override;
    int GetPhysCol(int nLogical, bool bAllowMissing) override;
    int GetReportType() const { return m_nReportType; }

private:
    int m_nReportType = eReportNone;
    int m_arrMap[eLogicalColumns];
};
