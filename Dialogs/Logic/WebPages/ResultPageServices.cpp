/*
 * Each service builds a temporary CResultWebPage over the dialog and its list and forwards one
 * call to it; nothing is kept between calls.
 */
#include "Dialogs/Logic/WebPages/ResultPageServices.h"

#include "Dialogs/Logic/WebPages/ResultWebPages.h"

void CResultPageServices::PublishWebPage(CResultDlgLogic& dlg, CReportList& list)
{
    CResultWebPage(dlg, list).OnBnClickedWeb();
}

void CResultPageServices::MakeDiploma(CResultDlgLogic& dlg, CReportList& list, int nPosition)
{
    CResultWebPage(dlg, list).MakeDiploma(nPosition);
}

void CResultPageServices::MakeTrackRecordDiploma(CResultDlgLogic& dlg, CReportList& list, int nLane)
{
    CResultWebPage(dlg, list).MakeTrackRecordDiploma(nLane);
}
