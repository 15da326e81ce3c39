// The main window's logic as the 50 ms tick and the race-state machine see
// it: the controls through the window's surface, the display operations
// through the logic, the shared flags kept by the logic.
#pragma once

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/MainWindow/RaceControlView.h"

#include <string>

// Implements the race-control view by forwarding each call. Control state and the display
// operations go to the logic. Plain text, colour and sizing calls on controls go straight to the
// logic's surface. Return values of the forwarded calls are passed back unchanged.
class CMainDlgRaceControlView : public IRaceControlView
{
public:
    // The surface reference is taken once, here, from logic.Surface(). Both members are
    // references, so the logic and its surface must outlive this view.
    explicit CMainDlgRaceControlView(CBrexovantDlgLogic& logic) : m_logic(logic), m_surface(logic.Surface()) {}

    // The flags of the logic that the tick shares.
    structMainTickFlags Flags();

    // This is the only control-level call routed through the logic rather than the surface, so any
    // handling the logic adds to control states also applies here.
    void SetControlState(int nId, int nCode) override { m_logic.SetControlState(nId, nCode); }
    bool IsControlVisible(int nId) const override { return m_surface.IsControlVisible(nId); }
    void SetText(int nId, const std::string& strText) override { m_surface.SetText(nId, strText); }
    std::string GetText(int nId) const override { return m_surface.GetText(nId); }
    // The surface's default SetTextAnimated falls back to SetText, so a surface without animation
    // still shows the new text.
    void SetTextAnimated(int nId, const std::string& strText) override { m_surface.SetTextAnimated(nId, strText); }
    void SetBkColor(int nId, COLORREF clr) override { m_surface.SetBkColor(nId, clr); }
    void SetTextColor(int nId, COLORREF clr) override { m_surface.SetTextColor(nId, clr); }
    void SetSizing(int nId, int nRows, int nFitChars) override { m_surface.SetSizing(nId, nRows, nFitChars); }

    void ShowLapTime(int nLane, double dSeconds) override { m_logic.ShowLapTime(nLane, dSeconds); }
    // The logic's result is returned as is; this view adds no state of its own.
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
    // Same pass-through for the logic's answer to the reset.
    bool ResetFunction(bool bAll) override { return m_logic.ResetFunction(bAll); }
    void CompleteSetup(bool bResetAll, bool bClearStint) override { m_logic.CompleteSetup(bResetAll, bClearStint); }
    void ClearLaneTimes() override { m_logic.ClearLaneTimes(); }

private:
    // Held by reference; this view owns neither the logic nor the surface.
    CBrexovantDlgLogic& m_logic;
    IMainDlgSurface& m_surface;
};
