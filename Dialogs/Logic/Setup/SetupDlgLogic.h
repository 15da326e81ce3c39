// The race setup dialog without its window: the control table of its
// template, the working copy of the 55 race keys of section "Options", the
// opening steps, the handlers and the availability rules. The Qt window
// (CSetupDlg) shows what the logic tells its view and hands every user
// action to it; the buttons that lead to other dialogs go through the
// opener seam IRaceSetupOpeners.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ComboMemory.h"
#include "Dialogs/Logic/Common/ControlTable.h"
#include "Dialogs/Logic/Setup/RaceSetupOpeners.h"
#include "RaceManagers/RaceSetupValues.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CProgramSettings;
class CRaceManagerBase;

enum : int {
    IDD_RACE_SETUP = 129,
    IDC_RS_GROUP_RACE = 1300,
    IDC_RS_RACETYPE_LABEL,
    IDC_RS_RACETYPE,
    IDC_RS_CONFIG,
    IDC_RS_RACECLASS_LABEL,
    IDC_RS_RACECLASS,
    IDC_RS_CLASS_MPLUS,
    IDC_RS_CLASS_MMINUS,
    IDC_RS_RESULTSET_LABEL,
    IDC_RS_RESULTSET,
    IDC_RS_RESULTSET_MPLUS,
    IDC_RS_RESULTSET_MMINUS,
    IDC_RS_EVENT_LABEL,
    IDC_RS_EVENT,
    IDC_RS_ROUND_LABEL,
    IDC_RS_ROUND,
    IDC_RS_ROUND_SPIN,        // spin controls: the up arrow, the down arrow at +1
    IDC_RS_ROUND_SPIN_DOWN,
    IDC_RS_MAXROUND_LABEL,
    IDC_RS_MAXROUND,
    IDC_RS_MAXROUND_SPIN,
    IDC_RS_MAXROUND_SPIN_DOWN,
    IDC_RS_HEAT_LABEL,
    IDC_RS_HEAT,
    IDC_RS_HEAT_SPIN,
    IDC_RS_HEAT_SPIN_DOWN,
    IDC_RS_STINT_LABEL,
    IDC_RS_STINT,
    IDC_RS_STINT_SPIN,
    IDC_RS_STINT_SPIN_DOWN,
    IDC_RS_STINTTIME_LABEL,
    IDC_RS_STINTTIME,
    IDC_RS_INTERMISSION_LABEL,
    IDC_RS_INTERMISSION,
    IDC_RS_WARMUP_LABEL,
    IDC_RS_WARMUP,
    IDC_RS_DRIVEHOMETIME_LABEL,
    IDC_RS_DRIVEHOMETIME,
    IDC_RS_RADIO_TIME,
    IDC_RS_RADIO_LAPS_TOTAL,
    IDC_RS_RADIO_LAPS_FIRST,
    IDC_RS_RADIO_LAPS_ALL,
    IDC_RS_HALFTRACK,
    IDC_RS_HALFTRACK_LABEL,
    IDC_RS_CHALLENGE,
    IDC_RS_CHALLENGE_LABEL,
    IDC_RS_DRIVEHOME,
    IDC_RS_DRIVEHOME_LABEL,
    IDC_RS_GROUP_QUAL,
    IDC_RS_QUALTIME_LABEL,
    IDC_RS_QUALTIME,
    IDC_RS_Q2_LABEL,
    IDC_RS_QUALTIME2,
    IDC_RS_Q3_LABEL,
    IDC_RS_QUALTIME3,
    IDC_RS_MAXDRIVERS_LABEL,
    IDC_RS_QUALMAX2,
    IDC_RS_QUALMAX3,
    IDC_RS_QUALINTERMISSION_LABEL,
    IDC_RS_QUALINTERMISSION,
    IDC_RS_QUALLANE_LABEL,
    IDC_RS_QUALLANE,
    IDC_RS_RANDOM,
    IDC_RS_QUALMODE_LABEL,
    IDC_RS_QUALMODE,
    IDC_RS_BYEPENALTY_LABEL,
    IDC_RS_BYEPENALTY,
    IDC_RS_GROUP_COUNTER,
    IDC_RS_MINLAPTIME_LABEL,
    IDC_RS_MINLAPTIME,
    IDC_RS_MINLAPTIME_SPIN,
    IDC_RS_MINLAPTIME_SPIN_DOWN,
    IDC_RS_PROGRAMSETUP,
    IDC_RS_TRACKSETUP,
    IDC_RS_WEBSETUP,
    IDC_RS_ADVANCED,
    IDC_RS_LOAD,
    IDC_RS_SAVE,
    IDC_RS_REMOTESETUP,
    IDC_RS_QRSCANNER,
    IDC_RS_PHONESERVER,
    IDC_RS_ERRORREPORT,
    IDC_RS_FACTORY,
    IDC_RS_FACEBOOK,
    IDC_RS_HELP,
    IDC_RS_CANCEL,
    IDC_RS_OK,
};

// The random lane draw's window timer and its icons.
enum : int { RANDOM_QUAL_TIMER = 1027, ICON_RANDOM_A = 181, ICON_RANDOM_B = 183, ICON_FACEBOOK = 225 };
// The random draw's nine steps and the delays before steps 2 to 9 (ms).
enum : int { RANDOM_QUAL_STEPS = 9, RANDOM_QUAL_FIRST_DELAY = 50 };
extern const int g_arrRandomQualDelays[RANDOM_QUAL_STEPS];

inline constexpr const char* RACE_SETUP_CAPTION = "Brexovant - Race setup";
inline constexpr const char* RACE_SETUP_PLACEMENT = "OptionsDlg";
inline constexpr const char* RACE_SETUP_HELP_PAGE = "BrexovantHelp/BrexovantHelp_RaceSetup.htm";
// Messages of the race-setup files and the remote setup.
inline constexpr const char* INVALID_SETUP_VALUE = "The race setup holds a value out of range for the key ";
inline constexpr const char* NOT_A_RACE_SETUP =
    "The file holds no race setup Brexovant can read (bytes that are no text, or no line it understands). "
    "Nothing was loaded.";
inline constexpr const char* RECEIVED_SETUP_NOT_APPLIED =
    "The race setup received from the linked copy could not be applied.";
inline constexpr const char* REMOTE_SETUP_TOO_LARGE =
    "The race setup is too large to be sent to the linked copies.";
// The program's exit code when a setup change needs a restart.
enum : int { RESTART_EXIT_CODE = 8 };
// Told when a restart is due and the race setup's changes fail their checks.
inline constexpr const char* RACE_SETUP_KEPT_BEFORE_RESTART =
    "The program must restart, and the race setup holds changes that are not saved yet.\n"
    "Correct them and press OK to keep them, or Cancel to leave them.\n"
    "The program closes after either.";

// The control table of template 129 (dialog units) and its client size.
const std::vector<structControlDef>& SetupDlgControlTable();
enum : int { RACE_SETUP_WIDTH = 432, RACE_SETUP_HEIGHT = 278 };
// Every control's tooltip: control id and dictionary number.
const std::vector<std::pair<int, int>>& SetupDlgTooltips();
// The control states of the restricted mode (a race is running).
const std::vector<std::pair<int, int>>& SetupDlgRestrictedStates();

// The working copy: the 55 race keys of section "Options" as the dialog
// holds them. The base holds what the race formats read and write; it is
// brought up to date from the working values before a format sees it
// (ForFormats) and its four format texts are taken back afterwards.
struct CSetupDlgData : CRaceSetupValues
{
    // The keys of the dialog's own controls, in the order they are written.
    std::string m_strRaceType;  // translated name
    std::string m_strRaceClass;
    std::string m_strResultSet;
    std::string m_strEvent;
    std::string m_strRound;
    std::string m_strMaxRound;
    std::string m_strHeat;
    std::string m_strStint;
    std::string m_strStintTime;  // duration form for style 0, else a lap count
    std::string m_strIntermission;
    std::string m_strWarmUpTime;
    std::string m_strDriveHomeTime;
    int m_nRaceDurationStyle = 0;
    int m_bHalfTrackUsed = 0;
    int m_bChallengeMode = 0;
    int m_bDriveHome = 0;
    std::string m_strMinLapTime;
    std::string m_strQualTime;
    std::string m_strQualTime2;
    std::string m_strQualTime3;
    std::string m_strQualMax2;
    std::string m_strQualMax3;
    std::string m_strQualIntermission;
    std::string m_strQualLane;  // "Any" (text 245) or "%d"
    std::string m_strQualMode;  // CUtil::QualModeToText
    std::string m_strQualByeRoundPenalty;
    std::string m_strQualStage;  // "Q%d"

    // The advanced dialog's values.
    int m_bAnnounceWinner = 0;
    int m_bAnnounceNames = 0;
    int m_bPrediction = 0;
    int m_bPredictionOnMain = 0;
    int m_bStintBeforeHeat = 0;
    int m_bReverseTrackDirection = 0;
    int m_bShowVelocity = 0;
    int m_bAutomaticTrackCall = 0;
    int m_bAnnounceRecords = 0;
    int m_bRecordsDuringPractise = 0;
    int m_bRecordsDuringQual = 0;
    int m_b10SecWarning = 0;
    int m_b10SecWarningIntermission = 0;
    int m_bAutoprint = 0;
    int m_bAutosave = 0;
    int m_bAutoPublish = 0;
    int m_bAutoPublishInRace = 0;
    int m_bAnnounceLapTimesDuringQualify = 0;
    int m_nStartSound = 0;
    int m_nJumpStartPenalty = 0;
    int m_nPlingStatus = 0;
    int m_nAnnounceLapTimesMask = 0;
    std::string m_strScale;
    std::string m_strRaceStartAnnouncement;

    // The format dialogs' values ("%d" texts).
    std::string m_strPromotingSeeding;
    std::string m_strPromotingAdvancing;
    std::string m_strCrashAndBurnNumbersPerStint;
    std::string m_strCrashAndBurnDuration;

    bool operator==(const CSetupDlgData&) const = default;

    // The base brought up to date from the working values.
    CRaceSetupValues& ForFormats();
    // The format texts a format's options dialog changed, taken back.
    void TakeFromFormats();
    // The chosen format's number (leading blanks of the race type skipped).
    int RaceTypeNumber() const;
};

// What the logic shows and reads of the window's controls.
class ISetupDlgView
{
public:
    virtual ~ISetupDlgView() = default;
    // 0 hides, 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual bool IsControlEnabled(int nId) const = 0;
    virtual bool IsControlVisible(int nId) const = 0;
    // Edits, labels, buttons, and the text of a list (its selected entry) or
    // of a box with free edit.
    virtual void SetItemText(int nId, const std::string& strText) = 0;
    virtual std::string GetItemText(int nId) const = 0;
    virtual bool IsChecked(int nId) const = 0;
    virtual void SetCheck(int nId, bool bChecked) = 0;
    // Lists: emptied, filled (a heading cannot be chosen), and the first entry
    // that begins with the text (ignoring case) selected; -1 when none.
    virtual void ResetList(int nId) = 0;
    virtual void AddListItem(int nId, const std::string& strText, bool bHeading) = 0;
    virtual int SelectListString(int nId, const std::string& strText) = 0;
    // The box with its remembered list, as CComboMemory fills it.
    virtual IComboFillTarget& FillTarget(int nId) = 0;
    virtual void SetButtonIcon(int nId, int nIcon) = 0;
    virtual void SetButtonFace(int nId, COLORREF clrFace) = 0;
    virtual void SetTooltip(int nId, const std::string& strText) = 0;
    virtual void SetFocusTo(int nId) = 0;
    // A single-shot timer; OnTimer(nTimerId) follows.
    virtual void StartTimer(int nTimerId, int nMs) = 0;
    virtual void KillTimer(int nTimerId) = 0;
    virtual void LoadPlacement() = 0;
    virtual void SavePlacement() = 0;
    // Ends the modal run with IDOK or IDCANCEL.
    virtual void EndDialog(int nResult) = 0;
    // The parent handed to the dialogs opened from here.
    virtual void* ParentWindow() { return nullptr; }
};

class CSetupDlgLogic
{
public:
    // The live settings store; null openers: the do-nothing form.
    explicit CSetupDlgLogic(CProgramSettings& live, IRaceSetupOpeners* pOpeners = nullptr);
    // Deletes the input-validator singleton.
    virtual ~CSetupDlgLogic();
    CSetupDlgLogic(const CSetupDlgLogic&) = delete;
    CSetupDlgLogic& operator=(const CSetupDlgLogic&) = delete;

    void SetView(ISetupDlgView* pView) { m_pView = pView; }
    void SetOpeners(IRaceSetupOpeners* pOpeners);

    // Inputs set by the opener, and the output read after OK.
    bool m_bRaceRunning = false;
    bool m_bRemoteSetup = false;
    std::string m_strRemoteSetupText;
    int m_nChangeImpact = 0;

    CSetupDlgData m_data;

    // Opening steps 2 to 20 (the window registers its controls first).
    void OnInitDialog();

    // Working copy and settings.
    void PopulateDialogData(const CProgramSettings& settings);
    void PopulatePersisteDataFromDialogData(CProgramSettings& settings);
    // Controls into the working copy (true) or the working copy into the controls.
    void UpdateData(bool bSaveAndValidate);

    // Handlers.
    void OnCbnSelchangeCombo_RaceType();
    void OnCbnSelchangeComboRaceclass();
    void OnCbnEditchangeComboRaceclass();
    void OnCbnSelchangeComboqualmode();
    void OnBnClickedRadioTime() { OnDurationRadio(0); }
    void OnBnClickedRadioLapsTotal() { OnDurationRadio(1); }
    void OnBnClickedRadioLapsFirst() { OnDurationRadio(2); }
    void OnBnClickedRadioLapsAll() { OnDurationRadio(3); }
    void OnBnClickedCheckChallengeMode();
    void OnBnClickedCheckDriveHome();
    // nDelta as a spin notification gives it: -1 for the up arrow.
    void OnSpinMaxRound(int nDelta);
    void OnSpinRoundNumber(int nDelta);
    void OnSpinHeatNumber(int nDelta);
    void OnSpinStintNumber(int nDelta);
    void OnSpinMinLapTime(int nDelta);
    void OnBnClickedMemoryPlusRaceClass() { OnMemory(true, true); }
    void OnBnClickedMemoryMinusRaceClass() { OnMemory(false, true); }
    void OnBnClickedMemoryPlusResultSet() { OnMemory(true, false); }
    void OnBnClickedMemoryMinusResultSet() { OnMemory(false, false); }
    void OnBnClickedButtonrandomqual();
    void OnTimer(int nTimerId);
    void OnBnClickedButton_RaceConfig();
    void OnBnClickedAdvanced();
    void OnTrackSetup();
    void OnProgramSetup();
    void OnBnClickedWebsetup();
    void OnBnClickedFactory();
    void OnBnClickedQRScanner();
    void OnBnClickedPersonalCommunicationServer();
    void OnBnClickedGenerateErrorReport();
    void OnBnClickedHelp();
    void OnBnClickedFacebook();
    void OnBnClickedCancel();
    void OnBnClickedOk() { OnBnClickedOkWithOption(0); }
    void OnBnClickedOkWithOption(int nOption);
    // True while a restart is due and waits for the race setup's OK or Cancel.
    bool IsRestartPending() const { return m_bRestartPending; }
    // The field checks before the commit; true when every field is valid.
    virtual bool ValidateAllFields();

    // Race-setup files: the working copy to a file (through "SaveTemp.ini");
    // a file into the working copy and the controls, reading it and never
    // writing to it (false and nothing taken when a value is out of its
    // range, its key named in *pBadKey, or when the file could not be read
    // or holds no settings at all, *pBadKey then empty); the text of the
    // current setup's file.
    void SaveRaceSetup(const std::string& strPath);
    bool LoadRaceSetup(const std::string& strPath, std::string* pBadKey = nullptr, bool bReceived = false);
    // Why a file was not loaded: the key out of range, the file that could
    // not be read (no permission, a folder, a FIFO: also refused, its
    // defaults never taken for its values), or no race setup in it.
    static std::string NotLoadedText(const std::string& strPath, const std::string& strBadKey);
    std::string GetCurrentRaceSetupAsString();
    void OnBnClickedSave();
    void OnBnClickedLoad();
    void OnBnClickedRemoteSetup();

    // Internal operations (public for the window and the tests).
    void SetDurationHeading();
    void RaceOnLapsAvailability();
    void QualifyOptionsAvailability();
    void TestForRaceClassAnnounceRemoval();
    void AnimateRandomQual();
    // Race type choice; bKeepMaxRound leaves the max round as it is (a loaded setup).
    void RaceTypeChosen(bool bKeepMaxRound);

    int GetRandomDrawCounter() const { return m_nRandomCounter; }
    bool WasAnnounceQuestionAsked() const { return m_bAnnounceQuestionAsked; }
    const std::string& GetClassSnapshot() const { return m_strClassSnapshot; }

protected:
    // What the logic reads of the running program (tests replace them).
    virtual bool TimerSupportsLapRaces();
    virtual bool HasPowerMask();
    virtual bool IsDebugLayout();
    virtual bool CurrentHasRaceConfigDialog();
    virtual int CountActiveLanes();
    virtual bool IsLinkActive();
    virtual uint32_t GetTime();
    // Closes the program after the restart message (ProgramClose(): the
    // usual shut-down, then the exit code); the dialog is closed with it.
    virtual void EndProcessForRestart(int nExitCode);
    // Opening step 20: a received setup applied and confirmed at once.
    virtual void OnRemoteSetupAtOpening();

    ISetupDlgView& View() { return *m_pView; }
    CProgramSettings& Live() { return m_live; }
    IRaceSetupOpeners& Openers() { return *m_pOpeners; }

private:
    void OnDurationRadio(int nStyle);
    void OnMemory(bool bPlus, bool bClass);
    void SpinInt(int nEditId, int nDelta, int nMin, int nMax);
    // A restart keeps what the race setup holds: its changes are committed as
    // OK commits them, after the same checks; when the checks refuse them the
    // dialog stays open and its OK or Cancel ends the program.
    void RestartIfNeeded(bool bRestart);
    void RestartNow();
    // The controls differ from what the dialog showed when it opened.
    bool HoldsChanges();
    // The commit of OK after the checks: false when a check refused it.
    bool Commit(int nOption);
    bool LapRacesPossible();
    int NumberOfLanes() const;
    // A number as the fields show it ("%d"), and the qualifying lane list's
    // "Any" (its dictionary text).
    static std::string IntText(int n);
    static constexpr int TXT_ANY = 245;
    void FillRaceTypeList();
    void FillQualLists();
    void FillRememberedLists();

    CProgramSettings& m_live;
    CNullRaceSetupOpeners m_nullOpeners;
    IRaceSetupOpeners* m_pOpeners;
    ISetupDlgView* m_pView = nullptr;
    CComboMemory m_memory;
    std::string m_strClassSnapshot;
    bool m_bAnnounceQuestionAsked = false;
    int m_nRandomCounter = 0;
    // The working copy as the controls showed it at opening.
    CSetupDlgData m_dataAtOpening;
    bool m_bRestartPending = false;
    // The restart was asked for: the program is closing, and so is this dialog.
    bool m_bClosingForRestart = false;
};
