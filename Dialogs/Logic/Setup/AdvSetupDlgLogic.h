// The advanced race setup dialog behind its window: the less frequent race
// options (announcements, start, "pling", prediction, velocity, automatic
// print, save and publishing, the stop-and-go penalty). It works on a copy
// of the race setup dialog's working values: nothing is stored here.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"  // IDOK, IDCANCEL
#include "Dialogs/Logic/Common/ControlTable.h"

#include <string>
#include <utility>
#include <vector>

struct CSetupDlgData;

enum : int {
    IDD_ADVSETUP_DLG = 165,
    IDC_ADV_GROUP_RACING = 1800,
    IDC_ADV_GROUP_ANNOUNCING = 1801,
    IDC_ADV_GROUP_PUBLISHING = 1802,
    IDC_ADV_GROUP_COUNTER = 1803,
    IDC_ADV_GROUP_LAPTIMES = 1804,
    IDC_ADV_GROUP_PLING = 1805,
    IDC_ADV_ANNOUNCE_WINNER = 1810,
    IDC_ADV_ANNOUNCE_NAMES = 1811,
    IDC_ADV_PREDICTION = 1812,
    IDC_ADV_PREDICTION_ON_MAIN = 1813,
    IDC_ADV_STINT_BEFORE_HEAT = 1814,
    IDC_ADV_REVERSE_DIRECTION = 1815,
    IDC_ADV_SHOW_VELOCITY = 1816,
    IDC_ADV_AUTO_TRACKCALL = 1817,
    IDC_ADV_ANNOUNCE_RECORDS = 1818,
    IDC_ADV_RECORDS_PRACTISE = 1819,
    IDC_ADV_RECORDS_QUAL = 1820,
    IDC_ADV_10SEC_WARNING = 1821,
    IDC_ADV_10SEC_INTERMISSION = 1822,
    IDC_ADV_AUTOPRINT = 1823,
    IDC_ADV_AUTOSAVE = 1824,
    IDC_ADV_AUTOPUBLISH = 1825,
    IDC_ADV_AUTOPUBLISH_IN_RACE = 1826,
    IDC_ADV_LAPTIMES_QUAL = 1827,
    IDC_ADV_LANE1 = 1830,  // .. 1837: lanes 1 to 8
    IDC_ADV_TOGGLE_ALL = 1838,
    IDC_ADV_SCALE_LABEL = 1840,
    IDC_ADV_SCALE = 1841,
    IDC_ADV_START_LABEL = 1842,
    IDC_ADV_START_OPTIONS = 1843,
    IDC_ADV_PENALTY_LABEL = 1844,
    IDC_ADV_PENALTY = 1845,
    IDC_ADV_RACESTART_LABEL = 1846,
    IDC_ADV_RACESTART = 1847,
    IDC_ADV_FINDFILE = 1848,
    IDC_ADV_PLING_NEVER = 1850,  // .. 1852: never, on fast lap, on every lap
    IDC_ADV_FACEBOOK = 1860,
    IDC_ADV_HELP = 1861,
};

inline constexpr const char* ADVSETUP_DLG_CAPTION = "Advanced setup";
inline constexpr const char* ADVSETUP_PLACEMENT_SECTION = "AdvOptionsDlg";
inline constexpr const char* ADVSETUP_HELP_PAGE = "BrexovantHelp/BrexovantHelp_AdvRaceSetup.htm";
inline constexpr const char* ADVSETUP_SOUND_FILTER = "Sound file|*.wav|All Files (*.*)|*.*||";
inline constexpr const char* ADVSETUP_SOUND_KEY = "Sound";
enum : int { ADVSETUP_DLG_WIDTH = 356, ADVSETUP_DLG_HEIGHT = 262, ADVSETUP_LANES = 8, ADVSETUP_START_MODES = 6 };

const std::vector<structControlDef>& AdvSetupDlgControlTable();

// What the logic needs of its window, by control id.
class IAdvSetupDlgView
{
public:
    virtual ~IAdvSetupDlgView() = default;
    virtual void SetText(int nId, const std::string& strText) = 0;
    virtual std::string GetText(int nId) const = 0;
    virtual void SetCheck(int nId, int nCheck) = 0;
    virtual int GetCheck(int nId) const = 0;
    // 0 hides, 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual void SetListItems(int nId, const std::vector<std::string>& arrItems) = 0;
    // Selects the first entry that begins with the text, ignoring case; none
    // when no entry does.
    virtual void SelectString(int nId, const std::string& strText) = 0;
    virtual void SetButtonFace(int nId, COLORREF clrFace) = 0;
    // The button shows the program's icon nIcon in place of its caption.
    virtual void SetButtonIcon(int nId, int nIcon) = 0;
    virtual void SetToolTip(int nId, const std::string& strText) = 0;
    // The open-file dialog in the key's folder: the chosen path, empty after Cancel.
    virtual std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                                   const std::string& strFilter) = 0;
    // The field being edited finishes its editing.
    virtual void CommitEditing() = 0;
};

class CAdvSetupDlgLogic
{
public:
    // The values from the race setup dialog's working copy; the penalty in
    // duration form, the mask as eight lane checks (bit n: lane n+1).
    void LoadFrom(const CSetupDlgData& data);
    // After OK: the values back; the penalty as whole seconds of its text.
    void StoreTo(CSetupDlgData& data) const;

    // Opening: texts, lane captions and visibility, lists, tooltips, faces,
    // the values, and the dependent controls' states.
    void InitDialog(IAdvSetupDlgView& view);
    // The values to (bSave false) or from the controls.
    void UpdateData(IAdvSetupDlgView& view, bool bSave);

    void OnShowPrediction(IAdvSetupDlgView& view);
    void OnAutoPublish(IAdvSetupDlgView& view);
    void OnShowVelocity(IAdvSetupDlgView& view);
    void OnToggleAll(IAdvSetupDlgView& view);
    void OnStartOptionChanged(int nIndex);
    void OnScaleChanged(const std::string& strText);
    void OnFindFile(IAdvSetupDlgView& view);
    // OK: the field being edited finishes, then the controls are read.
    void OnOK(IAdvSetupDlgView& view);
    static std::string HelpPage();

    // The values as the controls hold them.
    int m_bAnnounceWinner = 0, m_bAnnounceNames = 0, m_bPrediction = 0, m_bPredictionOnMain = 0;
    int m_bStintBeforeHeat = 0, m_bReverseTrackDirection = 0, m_bShowVelocity = 0, m_bAutomaticTrackCall = 0;
    int m_bAnnounceRecords = 0, m_bRecordsDuringPractise = 0, m_bRecordsDuringQual = 0;
    int m_b10SecWarning = 0, m_b10SecWarningIntermission = 0, m_bAutoprint = 0, m_bAutosave = 0;
    int m_bAutoPublish = 0, m_bAutoPublishInRace = 0, m_bAnnounceLapTimesDuringQualify = 0;
    int m_arrLaneChecks[ADVSETUP_LANES] = {};
    std::string m_strScale;
    int m_nStartSound = 0;
    int m_nPlingStatus = 0;
    std::string m_strJumpStartPenalty;
    std::string m_strRaceStartAnnouncement;

private:
    std::vector<std::pair<int, int*>> Checks();
};
