// The simulator editor without its window: the values the lap simulator uses
// when no lap-timer device is connected (random laps, or the replay of one
// race from a history file), read when the dialog opens and written only
// when its opener commits them after OK.
#pragma once

#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <array>
#include <string>

enum : int {
    IDD_SIMEDIT_DLG = 257,
    IDC_SIMEDIT_HELP = 9,
    IDC_SIMEDIT_MIN_TIME_LABEL = 1580,
    IDC_SIMEDIT_MIN_TIME = 1581,
    IDC_SIMEDIT_DELTA_TIME_LABEL = 1582,
    IDC_SIMEDIT_DELTA_TIME = 1583,
    IDC_SIMEDIT_ROLL_LABEL = 1584,
    IDC_SIMEDIT_ROLL = 1585,
    IDC_SIMEDIT_DRIVER_SKEW_LABEL = 1586,
    IDC_SIMEDIT_DRIVER_SKEW = 1587,
    IDC_SIMEDIT_LANE_SKEW_LABEL = 1588,
    IDC_SIMEDIT_LANE_SKEW = 1589,
    IDC_CHECK_REPLAY = 1590,
    IDC_SIMEDIT_REPLAY_LABEL = 1591,
    IDC_SIMEDIT_REPLAY_FILE = 1592,
    IDC_BUTTON_FILE_DLG = 1593,
    IDC_SIMEDIT_RACE_NO_LABEL = 1594,
    IDC_SIMEDIT_RACE_NO = 1595,
};

inline constexpr const char* SIMEDIT_DLG_CAPTION = "Simulator EDIT";
inline constexpr const char* SIMEDIT_HELP_PAGE = "BrexovantHelp/BrexovantHelp_Simulation.htm";
// The five random-lap numbers, in the order of their fields and settings.
enum : int { SIMEDIT_NUMBERS = 5 };
inline constexpr int SIMEDIT_NUMBER_FIELDS[SIMEDIT_NUMBERS] = {IDC_SIMEDIT_MIN_TIME, IDC_SIMEDIT_DELTA_TIME,
                                                             IDC_SIMEDIT_ROLL, IDC_SIMEDIT_DRIVER_SKEW,
                                                             IDC_SIMEDIT_LANE_SKEW};

const structDlgTemplate& SimEditDlgTemplate();

// The values as the dialog's controls show them.
struct structSimEditData
{
    std::array<std::string, SIMEDIT_NUMBERS> arrNumbers;  // MinTime, DeltaTime, Roll, DriverSkew, LaneSkew
    std::string strReplayFile;
    int bReplayActive = 0;
    std::string strRaceNo;
};

class ISimEditDlgView
{
public:
    virtual ~ISimEditDlgView() = default;
    // bSave: the controls into data; else data onto the controls.
    virtual void DataExchange(structSimEditData& data, bool bSave) = 0;
    // 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
    // The open-file dialog in the folder remembered under the key; the
    // chosen path, empty when cancelled.
    virtual std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                                   const std::string& strFilter) = 0;
};

class CSimEditDlgLogic
{
public:
    virtual ~CSimEditDlgLogic() = default;

    // Opening: the values from the settings onto the controls, then the field states.
    void OnInitDialog(ISimEditDlgView& view);
    // With replay on the replay fields are enabled and the numbers disabled;
    // without, the reverse.
    void EnableAndDisableFields(ISimEditDlgView& view);
    void OnBnClickedCheckReplay(ISimEditDlgView& view);
    void OnBnClickedButtonFileDlg(ISimEditDlgView& view);
    void OnHelp();
    // OK: the controls into the members (nothing is written yet).
    void OnOk(ISimEditDlgView& view) { view.DataExchange(m_data, true); }
    // Writes the members to section "Simulation" in one replace of the file.
    void CommitChange();

    const structSimEditData& Data() const { return m_data; }

protected:
    virtual void OpenInBrowser(const std::string& strPath);

private:
    structSimEditData m_data;
};
