// Rows a list window can show in place of its report list's own
// (ReportList.h), read from a large table kept elsewhere only as they are
// shown (the history viewer's file); the list keeps the columns.
#pragma once

#include <string>

class IReportRowSource
{
public:
    virtual ~IReportRowSource() = default;
    virtual int GetRowCount() const = 0;
    virtual std::string GetCellText(int nRow, int nColumn) const = 0;
};
