// The start lights behind their window: the start (flags, jump-start
// detection, arming the lanes), the choice of the start sounds, the steps of
// the light sequence with their delays, the jump-start check and the check
// for a car parked on its sensor. The window draws the three lights from the
// colour array and runs the step timer; everything else happens here.
//
// Threads: the GUI thread; the lap-timer reader sets the lanes' bHitSeen
// while the link's start watch is on.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <functional>

// What the sequence needs of its window.
class IStartDlgView
{
public:
    virtual ~IStartDlgView() = default;
    // Arms the step timer once: OnTimer follows after the milliseconds.
    virtual void SetStepTimer(int nMilliseconds) = 0;
    // The light colours changed.
    virtual void Redraw() = 0;
    // Ends the modal window with its result.
    virtual void EndDialog(int nResult) = 0;
    // Lets the milliseconds pass while the lap timer's frames come in.
    virtual void Wait(int nMilliseconds) = 0;
};

// The size of the lights in a window of the given size (pixels).
struct structStartLightGeometry
{
    double dScale = 1.0;
    double dDiameter = 40.0;
    int nPenWidth = 2;
    int nMargin = 3;
    // Left edge of light i (before the margin).
    int LightX(int i) const;
};

class CStartDlgLogic
{
public:
    enum : int {
        IDD_START_DLG = 200,
        IDT_START_STEP = 1026,
        START_BASE_PERIOD = 600,
        START_LIGHTS = 3,
        START_SOUND_SETS = 6,
    };
    static constexpr COLORREF CLR_LIGHT_OFF = RGB(164, 164, 164);
    static constexpr COLORREF CLR_LIGHT_RED = RGB(255, 0, 0);
    static constexpr COLORREF CLR_LIGHT_YELLOW = RGB(255, 255, 0);
    // Sounds of lights 1, 2 and 3 and of go, per sound set (empty: none).
    static const char* const SOUND_SETS[START_SOUND_SETS][4];

    // The start before the lights (the Start-sound mode read, the lanes'
    // flags and jump-start detection set): false when the lights are not
    // to be shown (mode 4: the lanes are armed already).
    bool PrepareStart(bool bResume);
    // The whole start: PrepareStart, then the window run modally by
    // runModal (which returns its result); an unexpected result is logged.
    void StartDialogGo(bool bResume, const std::function<int(CStartDlgLogic&)>& runModal);
    // The sound set (and, for a restart shown at once, the step) from the mode.
    void SetupSoundSelection();
    // The set a mode gives with the random draw r (0-999); bTrackCall: a
    // track call holds the power; bAtOnce is set for the restart shown at once.
    static int SoundSetFor(int nMode, bool bTrackCall, int r, bool& bAtOnce);

    void OnInitDialog(IStartDlgView& view);
    void OnTimer(IStartDlgView& view);
    void JumpStartDetection();
    void ClearCarParkedOnSensor(IStartDlgView& view);

    static structStartLightGeometry Geometry(int nWidth, int nHeight);

    int GetStep() const { return m_nStep; }
    int GetMode() const { return m_nMode; }
    int GetSoundSet() const { return m_nSoundSet; }
    bool IsJumpStartDetection() const { return m_bJumpStartDetection; }
    COLORREF GetLightColour(int i) const { return m_clrLights[i]; }
    COLORREF LitColour() const { return m_bJumpStartDetection ? CLR_LIGHT_RED : CLR_LIGHT_YELLOW; }

private:
    void SetLight(IStartDlgView& view, int i, COLORREF clr);
    void QueueSound(int nSlot);

    int m_nStep = 0;
    int m_nMode = 0;
    int m_nSoundSet = 0;
    int m_nBasePeriod = 0;
    bool m_bJumpStartDetection = false;
    bool m_bArmLanesAtGo = true;
    COLORREF m_clrLights[START_LIGHTS] = {CLR_LIGHT_OFF, CLR_LIGHT_OFF, CLR_LIGHT_OFF};
};

struct structDlgTemplate;
// The start-light window's template: no controls; the window is moved onto
// the main window's event title before it shows.
const structDlgTemplate& StartDlgTemplate();
