// The track test without its window: the race director switches single
// lanes, or all lanes, on and off to test cars and track between races, and
// adjusts the minimum lap time. The lanes' flags live in the engine and
// outlive the window; the lane buttons show them when the window opens.
// The caller saves the lanes' power situation before and restores it after
// (CLanePowerSave), and stores the minimum lap time after OK.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>

class CEngine;

enum : int {
    IDD_TRACKTEST_DLG = 214,
    IDC_TRACKTEST_LANE1 = 1106,  // lanes 1-8: 1106-1113
    IDC_TRACKTEST_ALL = 1226,
    IDC_TRACKTEST_MINLAP = 1227,
    IDC_TRACKTEST_UP = 1312,     // the arrows beside the minimum lap time
    IDC_TRACKTEST_DOWN = 1313,
    IDC_TRACKTEST_INTRO = 1379,
    IDC_TRACKTEST_COUNTER_OFF = 1378,
    IDC_TRACKTEST_WHEN_DONE = 1380,
    IDC_TRACKTEST_MINLAP_LABEL = 1179,
};

// Dictionary texts of the dialog.
enum : int {
    TXT_TRACKTEST_TITLE = 33,
    TXT_TRACKTEST_INTRO = 517,
    TXT_TRACKTEST_COUNTER_OFF = 518,
    TXT_TRACKTEST_WHEN_DONE = 519,
    TXT_TRACKTEST_MINLAP = 116,
    TXT_TRACKTEST_INVALID = 216,
};

constexpr COLORREF CLR_TRACKTEST_OK_FACE = RGB(204, 255, 204);
// The text colour of a lane the track test has switched on.
constexpr COLORREF CLR_TRACKTEST_ON = RGB(240, 230, 140);
constexpr COLORREF CLR_TRACKTEST_OFF = RGB(0, 0, 0);

const structDlgTemplate& TrackTestDlgTemplate();

class CTrackTestDlgLogic
{
public:
    // Index of the all-lanes flag.
    static constexpr int eAll = 8;

    explicit CTrackTestDlgLogic(CEngine& engine) : m_engine(engine) {}

    // The minimum lap time field (in and out).
    std::string m_strMinLapTime;

    // A lane's button is shown below NumberOfLanes with lane-by-lane relays.
    static bool IsLaneShown(int nLane);
    // " 3" for lane index 2.
    static std::string LaneCaption(int nLane);
    bool IsOn(int n) const;
    COLORREF LaneTextColour(int nLane) const { return IsOn(nLane) ? CLR_TRACKTEST_ON : CLR_TRACKTEST_OFF; }

    // A lane button (0-7) or All (8): switches the power of that lane, or of
    // every lane, on when off and off when on.
    void OnButtonTrackX(int n);
    // The arrows: up adds 0.1 s, down takes 0.1 s, kept within 0 to 60 and
    // written with two decimals.
    void OnArrow(bool bUp);
    // OK: false (after the message) when the minimum lap time is not a number
    // between 0 and 60.
    bool OnOk();

private:
    CEngine& m_engine;
};
