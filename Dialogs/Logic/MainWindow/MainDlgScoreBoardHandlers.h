// The main window as the scoreboard's dispatch reaches it
// (ScoreBoardDlgLogic.h): the race commands of the tick, the window's fields
// and its track records; a received race setup and a received entry list go
// to the window's handlers (none: dropped).
#pragma once

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

#include <functional>
#include <string>

class CMainDlgScoreBoardHandlers : public IScoreBoardMainDlg
{
public:
    CMainDlgScoreBoardHandlers(CBrexovantDlgLogic& logic, CMainTick& tick, CMainDlgServices& services)
        : m_logic(logic), m_tick(tick), m_services(services)
    {
    }

    void OnRemoteRaceSetup(const std::string& strText) override
    {
        if (m_fnRemoteRaceSetup) m_fnRemoteRaceSetup(strText);
    }
    std::function<void(const std::string&)> m_fnRemoteRaceSetup;
    void OnRemoteEntrylist(const std::string& strText) override
    {
        if (m_fnRemoteEntrylist) m_fnRemoteEntrylist(strText);
    }
    std::function<void(const std::string&)> m_fnRemoteEntrylist;
    // A linked copy's start request runs as the Start button does.
    void OnButtonStart() override { CMainDlgCommands::StartButton(m_logic, m_tick); }
    void OnButtonResetAll() override { m_tick.OnButtonResetAll(); }
    IMainDlgSurface* GetSurface() override { return &m_logic.Surface(); }
    structMainTrackRecord GetFirstTrackRecord(int nLane) override { return m_services.GetFirstTrackRecord(nLane); }

private:
    CBrexovantDlgLogic& m_logic;
    CMainTick& m_tick;
    CMainDlgServices& m_services;
};
