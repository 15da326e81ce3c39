// The window logic's list printer (ListPrinting.h) on the windows: each
// print is a fresh CPrintListCtrl (PrintListCtrl.h) with the settings given.
#pragma once

#include "Dialogs/Logic/Common/ListPrinting.h"

#include <string>

class CPrintListLayout;
class CReportList;

class CQtListPrinting : public IListPrinting
{
public:
    bool Print(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle) override;
    bool PrintDirect(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle,
                     bool bSilent) override;
};
