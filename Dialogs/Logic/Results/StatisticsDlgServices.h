// What the statistics window does for its logic (StatisticsDlgLogic.h): the
// pages it publishes. The do-nothing forms serve a program without windows.
#pragma once

#include "Platform/Processes/ProcessService.h"

class CStatisticsDlgLogic;

class IStatisticsDlgServices
{
public:
    virtual ~IStatisticsDlgServices() = default;
    // The fixed batch of pages of the automatic run and the Auto WEB button.
    virtual void AutoToWeb(CStatisticsDlgLogic& /*dlg*/) {}
    // The current view as a page (As WEB page).
    virtual void ManualSaveToWeb(CStatisticsDlgLogic& /*dlg*/) {}
};
// Never null: the do-nothing form until a service is installed.
class CStatisticsDlgServicesSeam : public CProcessService<CStatisticsDlgServicesSeam, IStatisticsDlgServices>
{
public:
    static constexpr const char* kName = "StatisticsDlgServices";
};
inline IStatisticsDlgServices& StatisticsDlgServices() { return CStatisticsDlgServicesSeam::Get(); }
