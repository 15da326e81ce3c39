// An entry dialog as the main window's entry-list work (EntrylistWork.h)
// runs it: the window supplies it through its factory (EntryDialogFactory.h).
#pragma once

class CEntryDlgLogic;

class IEntryDialog
{
public:
    virtual ~IEntryDialog() = default;
    virtual CEntryDlgLogic& Logic() = 0;
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};
