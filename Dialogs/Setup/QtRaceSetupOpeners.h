// The program's openers of the race setup dialog (RaceSetupOpeners.h) on
// the windows: the file dialog of the race-setup files, the track, program,
// advanced and web-publishing setup dialogs, the service test bench and the
// phone-server window.
#pragma once

#include "Dialogs/Logic/Setup/RaceSetupOpeners.h"

#include <string>

class CQtRaceSetupOpeners : public CDefaultRaceSetupOpeners
{
public:
    std::string ChooseSetupFile(void* pParent, bool bSave) override;
    bool RunTrackSetup(void* pParent) override;
    bool RunProgramSetup(void* pParent) override;
    bool RaisePhoneServerWindow() override;
    void CreatePhoneServerWindow() override;
    // The service test bench (CFactoryDlg), modal over the race setup.
    void RunFactoryDialog(void* pParent) override;
    bool RunWebPublish(void* pParent) override;
    // The advanced setup (CAdvSetupDlg) over the copy; true after OK.
    bool RunAdvancedSetup(void* pParent, CSetupDlgData& data) override;
};
