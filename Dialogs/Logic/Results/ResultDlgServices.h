// The parts of the program the result dialog (ResultDlgLogic.h) hands work
// to: the statistics window, the HTML result page and diplomas. The
// do-nothing form does nothing.
#pragma once

#include "Platform/Processes/ProcessService.h"

class CReportList;
class CResultDlgLogic;

class IResultDlgServices
{
public:
    virtual ~IResultDlgServices() = default;
    // The statistics window with the dialog's run values.
    virtual void RunStatistics(bool /*bAutomaticRun*/, bool /*bNoIndex*/, int /*nStatisticsHeat*/) {}
    // Publishes the page as shown (rows in the list's order).
    virtual void PublishWebPage(CResultDlgLogic& /*dlg*/, CReportList& /*list*/) {}
    // The diploma of a position (result page) or of a lane (lap-record page).
    virtual void MakeDiploma(CResultDlgLogic& /*dlg*/, CReportList& /*list*/, int /*nPosition*/) {}
    virtual void MakeTrackRecordDiploma(CResultDlgLogic& /*dlg*/, CReportList& /*list*/, int /*nLane*/) {}
};
// Never null: the do-nothing form until a service is installed.
class CResultDlgServicesSeam : public CProcessService<CResultDlgServicesSeam, IResultDlgServices>
{
public:
    static constexpr const char* kName = "ResultDlgServices";
};
inline IResultDlgServices& ResultDlgServices() { return CResultDlgServicesSeam::Get(); }
