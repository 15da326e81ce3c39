// The result dialog's page as the race formats fill it: a heading row and
// rows of cell texts, each row with an optional HTML row tag. The Qt result
// dialog implements it; tests use a recording fake. GUI thread only.
#pragma once

#include <string>
#include <vector>

class IResultPageSink
{
public:
    virtual ~IResultPageSink() = default;
    virtual void SetTitle(const std::string& strTitle) = 0;
    virtual void SetHeadings(const std::vector<std::string>& vecHeadings) = 0;
    virtual void AddRow(const std::vector<std::string>& vecCells, const std::string& strHtmlRowTag) = 0;
    virtual int GetRowCount() = 0;
};
