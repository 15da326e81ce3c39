// The main window's logic as the 50 ms tick and the race-state machine see
// it: the controls through the window's surface, the display operations
// through the logic, the shared flags kept by the logic.
#pragma once

#include <functional>
#include <string>

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

class CMainDlgRaceControlView : public IRaceControlView
{
public:
    explicit CMainDlgRaceControlView(CBrexovantDlgLogic& logic) : m_logic(logic), m_surface(logic.Surface()) {}

    // The flags of the logic that the tick shares.
    structMainTickFlags Flags();

    void SetControlState(int nId, int nCode) override { m_logic.SetControlState(nId, nCode); }
    bool IsControlVisible(int nId) const override { return m_surface.IsControlVisible(nId); }
    void SetText(int nId, const std::string& strText) override { m_surface.SetText(nId, strText); }
    std::string GetText(int nId) const override { return m_surface.GetText(nId); }
    void SetTextAnimated(int nId, const std::string& strText) override { m_surface.SetTextAnimated(nId, strText); }
    void SetBkColor(int nId, COLORREF clr) override { m_surface.SetBkColor(nId, clr); }
    void SetTextColor(int nId, COLORREF clr) override { m_surface.SetTextColor(nId, clr); }
    void SetSizing(int nId, int nRows, int nFitChars) override { m_surface.SetSizing(nId, nRows, nFitChars); }

    void ShowLapTime(int nLane, double dSeconds) override { m_logic.ShowLapTime(nLane, dSeconds); }
    bool DisplayPositions(bool bForce) override { return m_logic.DisplayPositions(bForce); }
    void DisplayTrackRecords() override { m_logic.DisplayTrackRecords(); }
    void CalculateAndShowDistance(bool bStore) override { m_logic.CalculateAndShowDistance(bStore); }
    void ClearPredictionOnMain() override { m_logic.ClearPredictionOnMain(); }
    void HintSimulatedLaps() override { m_logic.HintSimulatedLaps(); }
    void LetRaceManagerDisplayName(const std::string& strName, int nLane) override
    {
        m_logic.LetRaceManagerDisplayName(strName, nLane);
    }
    void ShowBestTimeCancelButton(bool bShow) override { m_logic.ShowBestTimeCancelButton(bShow); }
    void EnableZoneCorrection(bool bShow) override { m_logic.EnableZoneCorrection(bShow); }
    void TrackTestButtonEnable(bool bEnable) override { m_logic.TrackTestButtonEnable(bEnable); }
    void SetupMainDisplay() override { m_logic.SetupMainDisplay(); }
    void OnButtonStop2(bool bShow) override { m_logic.OnButtonStop2(bShow); }
    bool ResetFunction(bool bAll) override { return m_logic.ResetFunction(bAll); }
    void CompleteSetup(bool bResetAll, bool bClearStint) override { m_logic.CompleteSetup(bResetAll, bClearStint); }
    void ClearLaneTimes() override { m_logic.ClearLaneTimes(); }

private:
    CBrexovantDlgLogic& m_logic;
    IMainDlgSurface& m_surface;
};

// The race-control services of the main window: the work after a stint and
// the race-start announcement are the window's own.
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

// The main window as the scoreboard's dispatch reaches it: the race commands
// of the tick, the window's fields and its track records; a received race
// setup and a received entry list go to the window's handlers (none: dropped).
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
