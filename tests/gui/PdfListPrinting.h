// The list printer of the window tests: prints straight to a PDF file, the
// list printer's own road for files, and notes what it was handed.
#pragma once

#include "Dialogs/Common/PrintListCtrl.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/Common/ReportList.h"

#include <string>
#include <vector>

class CPdfPrinting : public IListPrinting
{
public:
    bool Print(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle) override
    {
        CPrintListCtrl print;
        static_cast<CPrintListLayout&>(print) = settings;
        print.UsePdfFile(strPath);
        strPrintedTitle = strTitle;
        nRows = list.GetItemCount();
        arrHeadings.clear();
        for (int c = 0; c < list.GetColumnCount(); ++c) arrHeadings.push_back(list.GetColumn(c).strHeading);
        return print.PrintDirect(&list, strTitle, true);
    }
    std::string strPath, strPrintedTitle;
    int nRows = -1;
    std::vector<std::string> arrHeadings;
};
