// The main window as the race formats and the engine see it: a surface of
// controls keyed by the window's control ids. The Qt main window implements
// it; tests use a recording fake. Every call is made on the GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>

class IMainWindowSurface
{
public:
    // Codes of SetControlState; any other code does nothing.
    enum EControlState { eControlHidden = 0, eControlDisabled = 4, eControlEnabled = 5 };

    virtual ~IMainWindowSurface() = default;
    // Hides the control (0), shows it disabled (4) or enabled (5).
    virtual void SetControlState(int nControlId, int nCode) = 0;
    // The text of a field or the caption of a button.
    virtual void SetControlText(int nControlId, const std::string& strText) = 0;
    virtual std::string GetControlText(int nControlId) = 0;
    // Text and background colours of a field.
    virtual void SetTextColour(int nControlId, COLORREF nColour) = 0;
    virtual void SetBackColour(int nControlId, COLORREF nColour) = 0;
    // Shows or hides the zone-correction button.
    virtual void EnableZoneCorrection(bool bShow) = 0;
    // Shows or hides the cancel-best-time buttons of the lanes.
    virtual void ShowBestTimeCancelButton(bool bShow) = 0;
    // Rows and fit of a display field (fit: 0 height only, -1 the shown text, N characters).
    virtual void SetFieldSizing(int nControlId, int nRows, int nFitChars) = 0;
    // The lane's name field shows the format's form of the name.
    virtual void LetRaceManagerDisplayName(const std::string& strName, int nLane) = 0;
    // The red flag: pauses the lanes; with show the event title says so.
    virtual void OnButtonStop2(bool bShow) = 0;
    // The sweep over the lanes' next-driver fields between stints (the tick
    // runs it while it is on).
    virtual void SetLaneHighlightSweep(bool /*bOn*/) {}
    // Whether a click on the heat or class field of the title area opens the
    // race setup (the end display of a format sets it).
    virtual void SetHeatAndClassButtons(bool /*bOn*/) {}
    // Whether a race runs that the race setup may not change under it (the
    // race type, rounds and heats then stay as they are); entry list and
    // result follow.
    virtual void SetRaceLocked(bool /*bLocked*/) {}
    // Starts the heat or practice at once, as the race-state machine does
    // when an intermission ends (power off, lanes armed, clock started).
    virtual void GoStart() {}
};
