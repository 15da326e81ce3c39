// The result dialog's services for its page (ResultDlgServices.h): the web
// page and both diplomas, made by CResultWebPage (ResultWebPages.h). The
// statistics window is not its business (RunStatistics stays the do-nothing
// form); a window that opens it derives from this class.
#pragma once

#include "Dialogs/Logic/Results/ResultDlgServices.h"

class CReportList;
class CResultDlgLogic;

class CResultPageServices : public IResultDlgServices
{
public:
    void PublishWebPage(CResultDlgLogic& dlg, CReportList& list) override;
    void MakeDiploma(CResultDlgLogic& dlg, CReportList& list, int nPosition) override;
    void MakeTrackRecordDiploma(CResultDlgLogic& dlg, CReportList& list, int nLane) override;
};
