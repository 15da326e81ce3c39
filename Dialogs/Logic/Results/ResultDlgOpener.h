// Who opens the result dialog for the main window's logic: the result page of
// the current race format and the lap-record page. The do-nothing form opens
// nothing (a program without windows).
#pragma once

#include "Platform/Processes/ProcessService.h"

class IResultDlgOpener
{
public:
    virtual ~IResultDlgOpener() = default;
    virtual void OnButtonResultExecute(int /*nStatisticsHeat*/, bool /*bAutomaticRun*/, bool /*bNoIndex*/) {}
    virtual void OnBnClickedButtonTrackRecordExecute(bool /*bAutomaticRun*/, bool /*bNoIndex*/) {}
};
// Never null: the do-nothing form until an opener is installed.
class CResultDlgOpenerSeam : public CProcessService<CResultDlgOpenerSeam, IResultDlgOpener>
{
public:
    static constexpr const char* kName = "ResultDlgOpener";
};
inline IResultDlgOpener& ResultDlgOpener() { return CResultDlgOpenerSeam::Get(); }
