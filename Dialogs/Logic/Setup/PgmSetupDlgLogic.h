// The program setup dialog without its window: the settings of the
// installation rather than of a race (lap-timer port and its search, decoder,
// language, clock and unit preferences, main screen layout, the space-bar
// calibration, the seven external programs), its template, and whether OK
// changed a value the running program cannot adopt (restart needed).
#pragma once

#include "CoreCode/Singletons/Chronzet.h"
#include "Dialogs/Logic/Common/ControlTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct structLane;

enum : int {
    IDD_PGMSETUP_DLG = 152,
    IDC_PGM_HELP = 9,
    IDC_PGM_GROUP_INFO = 1700,
    IDC_PGM_VERSION = 1701,
    IDC_PGM_BASE_FOLDER = 1702,
    IDC_PGM_CONTACT = 1703,
    IDC_PGM_GROUP_CONNECT = 1704,
    IDC_PGM_PORT_LABEL = 1705,
    IDC_COMBO_PORT = 1706,
    IDC_BUTTON_SEARCH_HW = 1707,
    IDC_PGM_BOOT_LABEL = 1708,
    IDC_PGM_BOOT_TEXT = 1709,
    IDC_PGM_DECODING_LABEL = 1710,
    IDC_COMBO_DECODING = 1711,
    IDC_CHECK_COM_LOCK = 1712,
    IDC_PGM_GROUP_OTHER = 1713,
    IDC_PGM_LANGUAGE_LABEL = 1714,
    IDC_EDIT_LANGUAGE = 1715,
    IDC_BUTTON_CHANGE_LANGUAGE = 1716,
    IDC_PGM_LANGUAGE_HINT = 1717,
    IDC_CHECK_12HOUR_CLOCK = 1718,
    IDC_CHECK_4DECIMALS = 1719,
    IDC_CHECK_US_MEASURES = 1720,
    IDC_PGM_LAYOUT_LABEL = 1721,
    IDC_COMBO_LAYOUT = 1722,
    IDC_BUTTON_SPACEBAR_CALIBRATION = 1723,
    IDC_SPACEBAR_INFO = 1724,
    IDC_PGM_GROUP_PROGRAMS = 1725,
    // One row per external program: label, path, "Search", "...".
    IDC_PGM_PROGRAM_LABEL = 1730,
    IDC_PGM_PROGRAM_EDIT = 1740,
    IDC_PGM_PROGRAM_SEARCH = 1750,
    IDC_PGM_PROGRAM_PICK = 1760,
};

enum : int {
    TXT_PGM_RESTART = 199,
    TXT_PGM_SPACEBAR_PRESS = 584,
    TXT_PGM_SPACEBAR_RELEASE = 585,
    TXT_PGM_SPACEBAR_TOOLTIP = 583,
    TXT_PGM_LAYOUT_CLASSIC = 577,
    TXT_PGM_LAYOUT_FILL = 578,
    TXT_PGM_LANGUAGE_TITLE = 306,
    TXT_PGM_SELECT = 548,
};

// The external programs, in the order of their rows.
enum : int { PGM_PROGRAM_COUNT = 7 };

inline constexpr const char* PGMSETUP_DLG_CAPTION = "Brexovant - Program Setup.";
// Where the window placement is kept.
inline constexpr const char* PGMSETUP_PLACEMENT_SECTION = "PgmSetupDlg";
inline constexpr const char* PGMSETUP_HELP_PAGE = "BrexovantHelp/BrexovantHelp_ProgramSetup.htm";
// The text the lap timer's boot line begins with.
inline constexpr const char* PGMSETUP_BOOT_MARK = "Chronzet";
// The ports the search tries at most.
inline constexpr size_t PGMSETUP_SEARCH_PORTS = 19;
// The wait between "release" and the calibration's result line.
inline constexpr int PGMSETUP_CALIBRATION_DONE_MS = 700;

// The template (client area in dialog units, every control with an id).
enum : int { PGMSETUP_DLG_WIDTH = 420, PGMSETUP_DLG_HEIGHT = 300 };
const std::vector<structControlDef>& PgmSetupDlgControlTable();

// The values the dialog edits, as its controls show them.
struct structPgmSetupData
{
    std::string strPort;
    std::string strLanguage;
    std::string strBootText;
    int b12HourClock = 0;
    int bFourDecimals = 0;
    int bComLock = 0;
    int bUSMeasures = 0;
    std::string strDecoding;
    std::string strLayout;
    std::array<std::string, PGM_PROGRAM_COUNT> arrPrograms;
};

// The space-bar calibration in progress. It outlives the dialog: a
// calibration left after one or two events goes on counting from there.
struct structSpacebarCalibration
{
    int nEvents = 0;
    uint32_t nPrevious = 0;
    int nIntervals[3] = {0, 0, 0};
};
structSpacebarCalibration& SpacebarCalibration();

// What the logic shows and asks of its window.
class IPgmSetupDlgView
{
public:
    virtual ~IPgmSetupDlgView() = default;
    // bSave: the controls into data; else data onto the controls. A list
    // without a selection leaves its text in data as it is.
    virtual void DataExchange(structPgmSetupData& data, bool bSave) = 0;
    // 0 hides, 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual void SetText(int nId, const std::string& strText) = 0;
    virtual void SetListItems(int nId, const std::vector<std::string>& arrItems) = 0;
    // The open-file dialog, started in the folder remembered under the key;
    // the chosen path, empty when cancelled.
    virtual std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                                   const std::string& strFilter) = 0;
    // The calibration: every press of Space (auto-repeats included) goes to
    // Spacebar until StopKeyCapture or the dialog closes.
    virtual void StartKeyCapture() = 0;
    virtual void StopKeyCapture() = 0;
    // Calls FinishCalibration after nMilliseconds without blocking.
    virtual void ScheduleCalibrationDone(int nMilliseconds) = 0;
    virtual void SetFocusTo(int nId) = 0;
};

class CPgmSetupDlgLogic
{
public:
    virtual ~CPgmSetupDlgLogic() = default;

    // Opening: members from the settings and the link, lists, states, then
    // the members onto the controls.
    void OnInitDialog(IPgmSetupDlgView& view);
    void PopulateDialogData();
    // Stores every value in one replace of the settings file and flushes it;
    // sets the restart-needed flag.
    void AcceptDialogData();
    // OK: the controls are read and stored.
    void OnOk(IPgmSetupDlgView& view);
    void OnHelp();

    // The lap-timer search over the candidate ports. Finding none leaves the
    // port setting as it was and says so (NothingFoundText).
    void OnBnClickedButtonSearchHW(IPgmSetupDlgView& view);
    // "- No Chronzet found -" and the ports tried, one a line, then why those
    // that would not open failed and what mends it.
    static std::string NothingFoundText(const std::vector<std::string>& arrTried,
                                        const std::vector<CChronzet::structConnectFailure>& arrFailures = {});
    // The lap timer the search left open is sent the power the race holds.
    static void MatchLapTimerPower();
    void OnBnClickedButtonChangeLanguage(IPgmSetupDlgView& view);
    // The external programs: "Search" asks the program's finder, "..." a file dialog.
    void OnBnClickedButtonSearchProgram(IPgmSetupDlgView& view, int nProgram);
    void OnBnClickedButtonPickProgram(IPgmSetupDlgView& view, int nProgram);

    // The space-bar calibration: the button, one event (a press or an
    // auto-repeat, stamped in milliseconds), and the result line after the wait.
    void OnBnClickedButtonSpacebarCalibration(IPgmSetupDlgView& view);
    void Spacebar(IPgmSetupDlgView& view, uint32_t nNow);
    void FinishCalibration(IPgmSetupDlgView& view);

    bool IsRestartNeeded() const { return m_bRestartNeeded; }
    const structPgmSetupData& Data() const { return m_data; }
    const std::string& PortAtOpening() const { return m_strPortAtOpening; }

    // The boot text names the lap timer: its first eight characters are "Chronzet".
    static bool BootTextMatches(const std::string& strBootText);
    // The language of a dictionary file: the name of the folder that holds it.
    static std::string LanguageFromPath(const std::string& strPath);
    // The layout entry for a stored layout: the first for '1', the second for
    // '2', else the first entry that begins with the text; -1 for none.
    static int LayoutIndex(const std::string& strStored, const std::vector<std::string>& arrItems);
    // The decoder texts the device allows, in list order (empty: no decoder modes).
    static std::vector<std::string> DecoderTexts();
    static int ProgramLabelText(int nProgram);

protected:
    virtual std::string FindProgram(int nProgram);
    virtual void OpenInBrowser(const std::string& strPath);
    // The lane records the lap-timer link fills (the engine's).
    virtual structLane* LaneRecords();

private:
    void ShowDecoderList(IPgmSetupDlgView& view);

    bool m_bRestartNeeded = false;
    std::string m_strPortAtOpening;
    structPgmSetupData m_data;
};
