// Fakes of the views the race formats fill: a column manager whose layouts
// the test gives, a recording entry grid and a recording result page. Both
// views check what a real view would refuse (a column that is not shown, a
// cell outside the grid) and report it as a test failure.
#pragma once

#include "Dialogs/Logic/Common/ColManager.h"
#include "RaceManagers/EntryGridModel.h"
#include "RaceManagers/ResultPageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Shows, for each report type, the logical columns the test lists, in that
// physical order. On the result page the optional columns 3, 7 and 8 are
// shown only when Setup's flags ask for them.
class CFakeColManager : public IColManager
{
public:
    void Setup(int nReportType, int nFlags) override
    {
        setups.emplace_back(nReportType, nFlags);
        m_shown.clear();
        const auto it = layouts.find(nReportType);
        if (it == layouts.end()) return;
        for (int nLogical : it->second) {
            if (nReportType == eReportResultPage && !FlagsShow(nLogical, nFlags)) continue;
            m_shown.push_back(nLogical);
        }
    }
    int GetPhysCol(int nLogical, bool bAllowMissing) override
    {
        if (nLogical < 0 || nLogical >= eLogicalColumns) {
            ADD_FAILURE() << "Invalid argument: logical column " << nLogical;
            return -1;
        }
        const auto it = std::find(m_shown.begin(), m_shown.end(), nLogical);
        if (it != m_shown.end()) return static_cast<int>(it - m_shown.begin());
        if (!bAllowMissing) ADD_FAILURE() << "Col not in use: logical column " << nLogical;
        return -1;
    }
    int GetColumnCount() const { return static_cast<int>(m_shown.size()); }

    std::map<int, std::vector<int>> layouts;    // report type -> logical columns
    std::vector<std::pair<int, int>> setups;   // (report type, flags) of each Setup

private:
    static bool FlagsShow(int nLogical, int nFlags)
    {
        if (nLogical == eResultQualResult) return nFlags & eShowQualResult;
        if (nLogical == eResultRemainingTime) return nFlags & eShowRemainingTime;
        if (nLogical == eResultLeadLaps) return nFlags & eShowLeadLaps;
        return true;
    }
    std::vector<int> m_shown;
};

// One AddColumn call.
struct structAddedColumn
{
    int nLogical;
    std::string strHeading;
    int nFormat;
    int nWidth;
    bool operator==(const structAddedColumn&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const structAddedColumn& c)
{
    return os << "{" << c.nLogical << ", \"" << c.strHeading << "\", " << c.nFormat << ", " << c.nWidth << "}";
}

class CRecordingEntryGrid : public IEntryGridModel
{
public:
    explicit CRecordingEntryGrid(int nRows) : m_nRows(nRows) {}

    void AddTitle(const std::string& strTitle) override { title = strTitle; }
    void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) override
    {
        cols.GetPhysCol(nLogical, false);  // the column must be shown
        columns.push_back({nLogical, strHeading, nFormat, nMinWidth});
    }
    std::string GetPreLoadData(int nRow, int nLogical) override
    {
        const int nPhysical = cols.GetPhysCol(nLogical, true);
        if (nPhysical < 0) return std::string();
        const auto it = cells.find({nRow, nPhysical});
        return it == cells.end() ? std::string() : it->second;
    }
    void SetItem(int nRow, int nPhysical, const std::string& strText) override
    {
        ++nWrites;
        if (nRow < 0 || nRow >= m_nRows || nPhysical < 0 || nPhysical >= cols.GetColumnCount()) {
            ADD_FAILURE() << "SetItem outside the grid: row " << nRow << ", column " << nPhysical;
            return;
        }
        cells[{nRow, nPhysical}] = strText;
    }
    IColManager& GetColManager() override { return cols; }
    std::vector<uint16_t>& GetHeatSizes() override { return heatSizes; }
    std::vector<uint8_t>& GetHeatFlags() override { return heatFlags; }
    int GetRowCount() override { return m_nRows; }
    std::string GetMaxDriversText() override { return strMaxDrivers; }
    void SetControlState(int nControlId, int nCode) override { controlStates.emplace_back(nControlId, nCode); }

    // Test side: cells by logical column.
    void Put(int nRow, int nLogical, const std::string& strText)
    {
        cells[{nRow, cols.GetPhysCol(nLogical, false)}] = strText;
    }
    std::string Cell(int nRow, int nLogical) { return GetPreLoadData(nRow, nLogical); }

    CFakeColManager cols;
    std::string title;
    std::vector<structAddedColumn> columns;
    std::map<std::pair<int, int>, std::string> cells;  // (row, physical column)
    std::vector<uint16_t> heatSizes;
    std::vector<uint8_t> heatFlags;
    std::string strMaxDrivers = "8";
    std::vector<std::pair<int, int>> controlStates;
    int nWrites = 0;

private:
    int m_nRows;
};

class CRecordingResultPage : public IResultPageSink
{
public:
    void AddTitle(const std::string& strTitle) override
    {
        title = strTitle;
        ++nCalls;
    }
    void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) override
    {
        ++nCalls;
        cols.GetPhysCol(nLogical, false);  // the column must be shown
        columns.push_back({nLogical, strHeading, nFormat, nMinWidth});
    }
    void AddItem(int nRow, int nLogical, const std::string& strText) override
    {
        ++nCalls;
        if (nRow < 0) {
            ADD_FAILURE() << "AddItem row " << nRow;
            return;
        }
        if (cols.GetPhysCol(nLogical, true) < 0) return;  // not shown: not stored
        cells[{nRow, nLogical}] = strText;
        nCount = std::max(nCount, nRow + 1);
    }
    int GetCount() override { return nCount; }
    IColManager& GetColManager() override { return cols; }
    bool IsFilled() override { return bFilled; }

    // Test side: a cell by logical column; "(none)" when it was not stored.
    std::string Cell(int nRow, int nLogical) const
    {
        const auto it = cells.find({nRow, nLogical});
        return it == cells.end() ? "(none)" : it->second;
    }

    CFakeColManager cols;
    std::string title;
    std::vector<structAddedColumn> columns;
    std::map<std::pair<int, int>, std::string> cells;  // (row, logical column)
    int nCount = 0;
    int nCalls = 0;
    bool bFilled = false;
};
