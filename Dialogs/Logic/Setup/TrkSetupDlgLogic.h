// The track setup dialog without its window: the template (151), the
// dialog's members, loading them from the "TrkSetup" settings, the checks
// made on OK, storing, which rows show for the lane count, the lane colour
// choice, the roll-time arrows and the rotation buttons and presets.
//
// The window (CTrkSetupDlg) reads its controls into the members before each
// action and writes the members back afterwards; the logic talks to the
// window only through ITrkSetupDlgView.
#pragma once

#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Logic/Setup/LaneRotation.h"

#include <optional>
#include <string>

enum : int {
    IDD_TRKSETUP_DLG = 151,
    IDC_TRK_HELP = 1600,
    IDC_TRK_HELP_REMOTE,
    IDC_TRK_INTRO,
    IDC_TRK_INTRO2,
    IDC_TRK_NAME_LABEL,
    IDC_TRK_NAME,
    IDC_TRK_LENGTH_LABEL,
    IDC_TRK_LENGTH,
    IDC_TRK_SECTIONS_LABEL,
    IDC_TRK_SECTIONS,
    IDC_TRK_STARTLINE_LABEL,
    IDC_TRK_STARTLINE,
    IDC_TRK_LANES_LABEL,
    IDC_TRK_LANES,
    IDC_TRK_PREFER_NUMBERS,
    IDC_TRK_INDIVIDUAL_RELAY,
    IDC_TRK_REVERSED_RELAY,
    IDC_TRK_REVERSE_IR,
    IDC_TRK_REMOTE_GROUP,
    IDC_TRK_REMOTE_MODE,
    IDC_TRK_ROLLTIME_GROUP,
    IDC_TRK_ROLLTIME_LABEL,
    IDC_TRK_ROLLTIME,
    IDC_TRK_ROLLTIME_UP,
    IDC_TRK_ROLLTIME_DOWN,
    IDC_TRK_DISABLE_ROLLTIME,
    IDC_TRK_ROLLTIME_NOTE,
    IDC_TRK_COLOUR_GROUP,
    IDC_TRK_NORMAL_GROUP,
    IDC_TRK_HALF_GROUP,
    IDC_TRK_REDUCED_GROUP,
    IDC_TRK_ROTATE_UP,
    IDC_TRK_ROTATE_DOWN,
    IDC_TRK_ROTATE_EURO_UP,
    IDC_TRK_ROTATE_EURO_DOWN,
    IDC_TRK_ROTATE_HALF_UP,
    IDC_TRK_ROTATE_HALF_DOWN,
    IDC_TRK_ROTATE_HALF_UPDOWN,
    IDC_TRK_ROTATE_HALF_DOWNUP,
    IDC_TRK_REDUCED_FULL,
    IDC_TRK_REDUCED_LOW,
    IDC_TRK_REDUCED_MID,
    IDC_TRK_REDUCED_HIGH,
    IDC_TRK_ONDECK1_LABEL,
    IDC_TRK_ONDECK1,
    IDC_TRK_ONDECK2_LABEL,
    IDC_TRK_ONDECK2,
    IDC_TRK_ONDECKA_LABEL,
    IDC_TRK_ONDECKA,
    IDC_TRK_ONDECKB_LABEL,
    IDC_TRK_ONDECKB,
    // Per lane, eight consecutive ids each (lane 1 first).
    IDC_TRK_SAMPLE1 = 1700,
    IDC_TRK_COLOUR1 = 1710,
    IDC_TRK_NORMAL_LABEL1 = 1720,
    IDC_TRK_NORMAL1 = 1730,
    IDC_TRK_HALF_LABEL1 = 1740,
    IDC_TRK_HALF1 = 1750,
};

enum : int {
    TXT_TRK_NA = 198,
    TXT_TRK_INVALID_LENGTH = 274,
    TXT_TRK_INVALID_SECTIONS = 275,
    TXT_TRK_INVALID_LANES = 276,
    TXT_TRK_INVALID_ROTATION = 277,
    TXT_TRK_NO_ACTIVE_LANE = 325,
    TXT_TRK_INVALID_STARTLINE = 404,
    TXT_TRK_INVALID_ROLLTIME = 598,
    TXT_TRK_INVALID_VALUE = 626,
    TXT_TRK_ONDECK1 = 520,
    TXT_TRK_ONDECK2 = 549,
    TXT_TRK_ONDECKA = 521,
    TXT_TRK_ONDECKB = 522,
    TXT_TRK_LENGTH_METERS = 266,
    TXT_TRK_LENGTH_FEET = 679,
    TXT_TRK_ROLLTIME_TIP = 596,
    TXT_TRK_DISABLE_TIP = 602,
};

inline constexpr const char* TRKSETUP_DLG_CAPTION = "Brexovant - Track setup";
inline constexpr const char* TRKSETUP_PLACEMENT_SECTION = "TrkSetupDlg";
inline constexpr const char* TRKSETUP_HELP_PAGE = "BrexovantHelp/BrexovantHelp_TrackSetup.htm";
inline constexpr const char* TRKSETUP_REMOTE_HELP_PAGE = "BrexovantHelp/BrexovantHelp_Remote.htm";
inline constexpr int TRKSETUP_LANES = 8;

const structDlgTemplate& TrkSetupDlgTemplate();

// The colour-list entries of every lane, as dictionary numbers, in the
// order the lists show them; the last one is "Custom".
inline constexpr int TRKSETUP_COLOUR_TEXTS[] = {71, 152, 151, 154, 155, 150, 149, 156, 153, 148, 157, 615};

// What the logic asks of the window.
class ITrkSetupDlgView
{
public:
    virtual ~ITrkSetupDlgView() = default;
    // 0 hides, 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
    // Gives the control the keyboard focus.
    virtual void SetFocusTo(int nId) = 0;
    // The colour dialog, preset with the lane's colour; nothing on Cancel.
    virtual std::optional<long> ChooseCustomColour(long nCurrent) = 0;
    // Every lane sample takes its lane's colour; the colour lists repaint.
    virtual void ShowLaneColours() = 0;
};

class CTrkSetupDlgLogic
{
public:
    CTrkSetupDlgLogic() = default;
    virtual ~CTrkSetupDlgLogic() = default;

    // ---- opening: the colour snapshot for Cancel, the members from the
    // settings, the power-relay check. The window then fills its lists and
    // shows the rows for the lane count (DisableNotUsedLanes).
    void OnInitDialog(ITrkSetupDlgView& view);
    void PopulateDialogData();
    void DisableNotUsedLanes(ITrkSetupDlgView& view, int nLanes);

    // ---- actions (the window reads its controls before, writes them after)
    // The lanes text changed.
    void OnEnChangeEditMaxLanes(ITrkSetupDlgView& view);
    // One arrow of the roll-time spin: -1 up (adds 0.1 s), +1 down.
    void OnDeltaposSpin2(int nDelta);
    // The "Disable" check: the roll-time controls follow it.
    void OnBnClickedDoNotUseRollTime(ITrkSetupDlgView& view);
    void OnCbnSelchangeComboRemoteTrackCallMode(int nIndex);
    // A selection in lane nLane's (0..7) colour list; empty: nothing selected.
    void LaneColorEditDialog(ITrkSetupDlgView& view, const std::string& strSelected, int nLane);
    void OnRotationButton(ERotationButton eButton);
    void OnReducedLanes(EReducedLanes ePreset);
    void OnBnClickedHelp();
    void OnBnClickedHelp2();

    // Cancel: the lane colours go back to the snapshot of the opening.
    void OnCancel();

    // OK runs both: the first invalid field's message (a box) and focus,
    // false then; else the members are stored.
    bool ValidateData(ITrkSetupDlgView& view);
    void StoreData();

    bool IsRestartNeeded() const { return m_bRestartNeeded; }

    // The preparation and step of each rotation over the dialog's texts.
    void PrepareNewRotation();
    void PrepareNewRotationHalf();
    int GetNextLane(int nLane);
    int GetNextLaneHalf(int nLane);
    const structRotationWork& RotationWork() const { return m_work; }

    // ---- the dialog's members, in order
    bool m_bRestartNeeded = false;
    std::string m_strRacewayName;
    std::string m_strSections;
    std::string m_strLanes;
    std::string m_strOnDeck1;
    std::string m_strOnDeck2;
    std::string m_strOnDeckA;
    std::string m_strOnDeckB;
    LaneTexts m_strColourName;
    LaneTexts m_strNormal;
    LaneTexts m_strHalf;
    std::string m_strTrackLength;
    std::string m_strRollTime;
    std::string m_strStartLine;
    int m_nDisableRollTime = 0;
    int m_nPreferNumbers = 0;
    int m_nIndividualRelay = 0;
    int m_nReversedRelay = 0;
    int m_nReverseIR = 0;
    structRotationWork m_work;
    int m_nRemoteTrackCallMode = 2;

protected:
    virtual bool HasPowerMask();
    virtual void OpenInBrowser(const std::string& strPath);

private:
    static std::string NA();
    void Reject(ITrkSetupDlgView& view, const std::string& strText, int nFocusId);
    // R1 and R2 over one rotation's entries; true when valid.
    bool ValidateRotation(ITrkSetupDlgView& view, const LaneTexts& entries, int nFirstListId);
    // An on-deck field: digits only, 1..lanes, the lane's entry in the
    // rotation not 0, and not equal to nOther (0: no such rule).
    bool IsValidOnDeck(const std::string& strText, const LaneTexts& rotation, int nOther) const;
};
