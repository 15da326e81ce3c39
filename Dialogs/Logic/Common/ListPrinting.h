// Printing a report list from the window logic: the print's settings and
// the list go to the list printer of the windows. Until that is installed
// nothing is printed and failure is returned, as with no printer at all.
#pragma once

#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Platform/Processes/ProcessService.h"

#include <string>

class IListPrinting
{
public:
    virtual ~IListPrinting() = default;
    // The interactive road (preview, else the print dialog).
    virtual bool Print(const CPrintListLayout& /*settings*/, CReportList& /*list*/, const std::string& /*strTitle*/)
    {
        return false;
    }
    // The default printer without a dialog when silent, else the print dialog.
    virtual bool PrintDirect(const CPrintListLayout& /*settings*/, CReportList& /*list*/,
                             const std::string& /*strTitle*/, bool /*bSilent*/)
    {
        return false;
    }
};

// The race's texts around a printed list: race class (top left), raceway
// (top right), "Round=1 Heat=2 Stint=1" (bottom left), race type and
// duration (bottom right) and the event as the subtitle.
void SetRaceHeaderTexts(CPrintListLayout& print);

// The process-wide list printer (never null: the do-nothing form until installed).
class CListPrintingSeam : public CProcessService<CListPrintingSeam, IListPrinting>
{
public:
    static constexpr const char* kName = "ListPrinting";
};
inline IListPrinting& ListPrinting() { return CListPrintingSeam::Get(); }
