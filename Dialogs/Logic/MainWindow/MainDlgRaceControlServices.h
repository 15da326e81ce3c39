// The race-control services of the main window (RaceControlServices.h): the
// work after a stint and the race-start announcement are the window logic's
// own; everything else keeps the services' default.
#pragma once

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/RaceControlServices.h"

class CMainDlgRaceControlServices : public IRaceControlServices
{
public:
    explicit CMainDlgRaceControlServices(CBrexovantDlgLogic& logic) : m_logic(logic) {}

    void AutoSave() override { m_logic.AutoSave(); }
    void AutoPrint() override { m_logic.AutoPrint(); }
    void AutoPublish(int nHeat, bool bNotFirstStint) override { m_logic.AutoPublish(nHeat, bNotFirstStint); }
    void PlayRaceStartAnnouncement() override { m_logic.PlayRaceStartAnnouncement(); }

private:
    CBrexovantDlgLogic& m_logic;
};
