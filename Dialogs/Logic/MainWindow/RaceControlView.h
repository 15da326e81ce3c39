// The main window as the 50 ms tick and the race-state machine reach it
// (RaceControlSeams.h): its fields by control id and the display operations
// of the window's logic. Every call is made on the GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>

class IRaceControlView
{
public:
    enum { eHidden = 0, eDisabled = 4, eEnabled = 5 };
    virtual ~IRaceControlView() = default;

    // ---- controls by id
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual bool IsControlVisible(int nId) const = 0;
    virtual void SetText(int nId, const std::string& strText) = 0;
    // The laps and total fields change through the animated setter.
    virtual void SetTextAnimated(int nId, const std::string& strText) { SetText(nId, strText); }
    virtual std::string GetText(int nId) const = 0;
    virtual void SetBkColor(int nId, COLORREF clr) = 0;
    virtual void SetTextColor(int nId, COLORREF clr) = 0;
    // Rows are taken when above 0; fit: 0 height only, -1 the shown text.
    virtual void SetSizing(int nId, int nRows, int nFitChars) = 0;
    // The dialog's data exchange in the display direction (a repaint). The
    // program's window needs none: its controls repaint when they change.
    virtual void UpdateData() {}

    // ---- display operations of the window's logic
    virtual void ShowLapTime(int nLane, double dSeconds) = 0;
    virtual bool DisplayPositions(bool /*bForce*/) { return false; }
    virtual void DisplayTrackRecords() {}
    virtual void CalculateAndShowDistance(bool /*bStore*/) {}
    virtual void ClearPredictionOnMain() {}
    // A stint has started: a hint when no simulated car will pass.
    virtual void HintSimulatedLaps() {}
    virtual void LetRaceManagerDisplayName(const std::string& /*strName*/, int /*nLane*/) {}
    virtual void ShowBestTimeCancelButton(bool /*bShow*/) {}
    virtual void EnableZoneCorrection(bool /*bShow*/) {}
    virtual void TrackTestButtonEnable(bool /*bEnable*/) {}
    virtual void SetupMainDisplay() {}
    virtual void OnButtonStop2(bool /*bShow*/) {}
    // True when a reset was done.
    virtual bool ResetFunction(bool /*bAll*/) { return false; }
    virtual void CompleteSetup(bool /*bResetAll*/, bool /*bClearStint*/) {}
    // The lanes' lap and best times emptied (new drivers on the lanes).
    virtual void ClearLaneTimes() {}
};
