/*
 * Edits the lap simulator's settings through a working copy of texts and flags. OnInitDialog fills
 * the copy from the global settings and shows it. The replay check decides whether the five
 * random-lap numbers or the replay fields can be edited. Each event first reads the controls into
 * the copy, so typed values are not lost, and then writes the copy back. OnOk only reads the
 * controls; the settings change only when the opener calls CommitChange, which parses the numbers
 * and writes everything inside one ini batch.
 */
#include "Dialogs/Logic/Setup/SimEditDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/IniFile.h"

namespace {

// The settings of the five numbers, in field order.
CPersistLong* NumberSetting(size_t i)
{
    // The array is built on every call. i must be below SIMEDIT_NUMBERS: 0 is MinTime and 4 is
    // LaneSkew, the same order as SIMEDIT_NUMBER_FIELDS and arrNumbers.
    CPersistLong* arr[SIMEDIT_NUMBERS] = {&g_pSettings->MinTime, &g_pSettings->DeltaTime, &g_pSettings->Roll,
                                          &g_pSettings->DriverSkew, &g_pSettings->LaneSkew};
    return arr[i];
}


}  // namespace

const structDlgTemplate& SimEditDlgTemplate()
{
    using K = EControlKind;
    // A function-local static built on the first call, so every caller gets the same template by
    // reference. The labels carry literal texts, while OK, Cancel and Help take text ids.
    static const structDlgTemplate s_template{
        230, 162,
        {
            {IDC_SIMEDIT_MIN_TIME_LABEL, K::Label, 10, 12, 100, 9, 0, "Minimum time (ms)", 0},
            {IDC_SIMEDIT_MIN_TIME, K::Edit, 115, 10, 50, 12, 0, "", 0},
            {IDC_SIMEDIT_DELTA_TIME_LABEL, K::Label, 10, 28, 100, 9, 0, "Delta time (ms)", 0},
            {IDC_SIMEDIT_DELTA_TIME, K::Edit, 115, 26, 50, 12, 0, "", 0},
            {IDC_SIMEDIT_ROLL_LABEL, K::Label, 10, 44, 100, 9, 0, "Roll time (ms)", 0},
            {IDC_SIMEDIT_ROLL, K::Edit, 115, 42, 50, 12, 0, "", 0},
            {IDC_SIMEDIT_DRIVER_SKEW_LABEL, K::Label, 10, 60, 100, 9, 0, "Driver skew", 0},
            {IDC_SIMEDIT_DRIVER_SKEW, K::Edit, 115, 58, 50, 12, 0, "", 0},
            {IDC_SIMEDIT_LANE_SKEW_LABEL, K::Label, 10, 76, 100, 9, 0, "Lane skew", 0},
            {IDC_SIMEDIT_LANE_SKEW, K::Edit, 115, 74, 50, 12, 0, "", 0},
            {IDC_SIMEDIT_REPLAY_LABEL, K::Label, 24, 94, 150, 9, 0, "Replay filename", 0},
            {IDC_CHECK_REPLAY, K::CheckBox, 10, 105, 12, 12, 0, "", 0},
            {IDC_SIMEDIT_REPLAY_FILE, K::Edit, 24, 105, 176, 12, 0, "", 0},
            {IDC_BUTTON_FILE_DLG, K::PushButton, 204, 104, 16, 14, 0, "...", 0},
            {IDC_SIMEDIT_RACE_NO_LABEL, K::Label, 24, 124, 100, 9, 0, "Selected Race Number", 0},
            {IDC_SIMEDIT_RACE_NO, K::Edit, 130, 122, 40, 12, 0, "", 0},
            {IDOK, K::ColorButton, 30, 142, 50, 14, TXT_OK, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 90, 142, 50, 14, TXT_CANCEL, nullptr, 0},
            {IDC_SIMEDIT_HELP, K::ColorButton, 150, 142, 50, 14, 4, nullptr, 0},
        }};
    return s_template;
}

void CSimEditDlgLogic::OnInitDialog(ISimEditDlgView& view)
{
    TRACE_ENTER();
    for (size_t i = 0; i < SIMEDIT_NUMBERS; ++i)
        m_data.arrNumbers[i] = CUtil::FormatC("%d", static_cast<int>(NumberSetting(i)->Get()));
    m_data.strReplayFile = g_pSettings->ReplayFile.Get();
    // Held as 0 or 1 in an int because the view exchanges it as a check state.
    m_data.bReplayActive = g_pSettings->ReplayActive.Get() ? 1 : 0;
    m_data.strRaceNo = g_pSettings->RaceNoSelect.Get();
    view.DataExchange(m_data, false);
    // Runs after the exchange, so the enabled fields follow the replay flag just loaded.
    EnableAndDisableFields(view);
}

void CSimEditDlgLogic::EnableAndDisableFields(ISimEditDlgView& view)
{
    // The two groups always get opposite states: replay on enables the file, browse button and
    // race number, and disables the five numbers.
    const int nReplay = m_data.bReplayActive ? CONTROL_ENABLED : CONTROL_DISABLED;
    const int nNumbers = m_data.bReplayActive ? CONTROL_DISABLED : CONTROL_ENABLED;
    view.SetControlState(IDC_SIMEDIT_REPLAY_FILE, nReplay);
    view.SetControlState(IDC_BUTTON_FILE_DLG, nReplay);
    view.SetControlState(IDC_SIMEDIT_RACE_NO, nReplay);
    for (int nId : SIMEDIT_NUMBER_FIELDS) view.SetControlState(nId, nNumbers);
}

void CSimEditDlgLogic::OnBnClickedCheckReplay(ISimEditDlgView& view)
{
    // Reading first stores the check's new state in bReplayActive, which EnableAndDisableFields
    // then uses. The final exchange writes the copy back onto the controls.
    view.DataExchange(m_data, true);
    EnableAndDisableFields(view);
    view.DataExchange(m_data, false);
}

void CSimEditDlgLogic::OnBnClickedButtonFileDlg(ISimEditDlgView& view)
{
    TRACE_ENTER();
    // What was typed so far stays when the file dialog returns.
    view.DataExchange(m_data, true);
    const std::string strPath = view.ChooseFile("SimReplay", AppContext().GetText(184),
                                                "Replay files|*.txt|All Files (*.*)|*.*||");
    // A cancelled file dialog returns an empty path, so the old path stays and no folder is
    // remembered.
    if (!strPath.empty()) {
        m_data.strReplayFile = strPath;
        RememberFileDialogFolder(strPath, "SimReplay");
    }
    // Shows the chosen path, or the unchanged copy after a cancel.
    view.DataExchange(m_data, false);
}

void CSimEditDlgLogic::OnHelp()
{
    TRACE_ENTER();
    OpenInBrowser(AppContext().GetProgramPath() + SIMEDIT_HELP_PAGE);
}

void CSimEditDlgLogic::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}

void CSimEditDlgLogic::CommitChange()
{
    TRACE_ENTER();
    // The batch lives until the function returns, so all the Set calls below reach the file
    // together.
    CIniBatch batch(g_pSettings->GetIniFile());
    // Each text is parsed by ParseLeadingInt and stored in the setting with the same index.
    for (size_t i = 0; i < SIMEDIT_NUMBERS; ++i) NumberSetting(i)->Set(CUtil::ParseLeadingInt(m_data.arrNumbers[i]));
    g_pSettings->ReplayActive.Set(m_data.bReplayActive != 0);
    g_pSettings->ReplayFile.Set(m_data.strReplayFile);
    g_pSettings->RaceNoSelect.Set(m_data.strRaceNo);
}
