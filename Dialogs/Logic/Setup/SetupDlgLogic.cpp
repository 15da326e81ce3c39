#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Program/ProgramClose.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"
#include "Dialogs/Logic/Common/UserErrorReport.h"
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/IniReadOnly.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

std::string IntText(int n) { return CUtil::FormatC("%d", n); }

const int TXT_ANY = 245;

using K = EControlKind;
constexpr unsigned ML = BXS_MULTILINE;

}  // namespace

const int g_arrRandomQualDelays[RANDOM_QUAL_STEPS] = {50, 75, 100, 125, 150, 175, 210, 250, 320};

const std::vector<structControlDef>& SetupDlgControlTable()
{
    // Race group on the left, qualification and counter options on the
    // right, the buttons in two rows below.
    static const std::vector<structControlDef> table = {
        {IDC_RS_GROUP_RACE, K::GroupBox, 7, 4, 250, 200, 25, nullptr, 0},
        {IDC_RS_RACETYPE_LABEL, K::Label, 14, 19, 85, 8, 98, nullptr, 0},
        {IDC_RS_RACETYPE, K::ExtendedComboBox, 100, 17, 100, 150, 0, nullptr, 0},
        {IDC_RS_CONFIG, K::ColorButton, 204, 16, 46, 14, 473, nullptr, 0},
        {IDC_RS_RACECLASS_LABEL, K::Label, 14, 35, 85, 8, 99, nullptr, 0},
        {IDC_RS_RACECLASS, K::ComboBox, 100, 33, 100, 150, 0, nullptr, 0},
        {IDC_RS_CLASS_MPLUS, K::PushButton, 204, 33, 22, 12, 0, "M+", 0},
        {IDC_RS_CLASS_MMINUS, K::PushButton, 228, 33, 22, 12, 0, "M-", 0},
        {IDC_RS_RESULTSET_LABEL, K::Label, 14, 51, 85, 8, 666, nullptr, 0},
        {IDC_RS_RESULTSET, K::ComboBox, 100, 49, 100, 150, 0, nullptr, 0},
        {IDC_RS_RESULTSET_MPLUS, K::PushButton, 204, 49, 22, 12, 0, "M+", 0},
        {IDC_RS_RESULTSET_MMINUS, K::PushButton, 228, 49, 22, 12, 0, "M-", 0},
        {IDC_RS_EVENT_LABEL, K::Label, 14, 67, 85, 8, 100, nullptr, 0},
        {IDC_RS_EVENT, K::Edit, 100, 65, 150, 12, 0, nullptr, 0},
        {IDC_RS_ROUND_LABEL, K::Label, 14, 83, 85, 8, 101, nullptr, 0},
        {IDC_RS_ROUND, K::Edit, 100, 81, 22, 12, 0, nullptr, 0},
        {IDC_RS_ROUND_SPIN, K::PushButton, 122, 81, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_ROUND_SPIN_DOWN, K::PushButton, 122, 87, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_MAXROUND_LABEL, K::Label, 132, 83, 10, 8, 0, "  /", 0},
        {IDC_RS_MAXROUND, K::Edit, 142, 81, 22, 12, 0, nullptr, 0},
        {IDC_RS_MAXROUND_SPIN, K::PushButton, 164, 81, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_MAXROUND_SPIN_DOWN, K::PushButton, 164, 87, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_HEAT_LABEL, K::Label, 14, 99, 85, 8, 102, nullptr, 0},
        {IDC_RS_HEAT, K::Edit, 100, 97, 22, 12, 0, nullptr, 0},
        {IDC_RS_HEAT_SPIN, K::PushButton, 122, 97, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_HEAT_SPIN_DOWN, K::PushButton, 122, 103, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_STINT_LABEL, K::Label, 14, 115, 85, 8, 103, nullptr, 0},
        {IDC_RS_STINT, K::Edit, 100, 113, 22, 12, 0, nullptr, 0},
        {IDC_RS_STINT_SPIN, K::PushButton, 122, 113, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_STINT_SPIN_DOWN, K::PushButton, 122, 119, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_STINTTIME_LABEL, K::Label, 14, 131, 85, 8, 219, nullptr, 0},
        {IDC_RS_STINTTIME, K::Edit, 100, 129, 38, 12, 0, nullptr, 0},
        {IDC_RS_INTERMISSION_LABEL, K::Label, 14, 147, 85, 8, 106, nullptr, 0},
        {IDC_RS_INTERMISSION, K::Edit, 100, 145, 38, 12, 0, nullptr, 0},
        {IDC_RS_WARMUP_LABEL, K::Label, 14, 163, 85, 8, 107, nullptr, 0},
        {IDC_RS_WARMUP, K::Edit, 100, 161, 38, 12, 0, nullptr, 0},
        {IDC_RS_DRIVEHOMETIME_LABEL, K::Label, 14, 179, 85, 8, 570, nullptr, 0},
        {IDC_RS_DRIVEHOMETIME, K::Edit, 100, 177, 38, 12, 0, nullptr, 0},
        {IDC_RS_RADIO_TIME, K::RadioButton, 140, 97, 112, 10, 104, nullptr, 0},
        {IDC_RS_RADIO_LAPS_TOTAL, K::RadioButton, 140, 109, 112, 10, 523, nullptr, 0},
        {IDC_RS_RADIO_LAPS_FIRST, K::RadioButton, 140, 121, 112, 10, 105, nullptr, 0},
        {IDC_RS_RADIO_LAPS_ALL, K::RadioButton, 140, 133, 112, 10, 324, nullptr, 0},
        {IDC_RS_HALFTRACK, K::CheckBox, 140, 149, 10, 10, 0, nullptr, 0},
        {IDC_RS_HALFTRACK_LABEL, K::Label, 152, 150, 98, 8, 349, nullptr, 0},
        {IDC_RS_CHALLENGE, K::CheckBox, 140, 163, 10, 10, 0, nullptr, 0},
        {IDC_RS_CHALLENGE_LABEL, K::Label, 152, 164, 98, 8, 109, nullptr, 0},
        {IDC_RS_DRIVEHOME, K::CheckBox, 140, 177, 10, 10, 0, nullptr, 0},
        {IDC_RS_DRIVEHOME_LABEL, K::Label, 152, 178, 98, 8, 566, nullptr, 0},
        {IDC_RS_GROUP_QUAL, K::GroupBox, 263, 4, 162, 152, 110, nullptr, 0},
        {IDC_RS_QUALTIME_LABEL, K::Label, 270, 19, 90, 8, 111, nullptr, 0},
        {IDC_RS_QUALTIME, K::Edit, 372, 17, 44, 12, 0, nullptr, 0},
        {IDC_RS_Q2_LABEL, K::Label, 270, 35, 12, 8, 0, "Q2", 0},
        {IDC_RS_QUALTIME2, K::Edit, 284, 33, 40, 12, 0, nullptr, 0},
        {IDC_RS_Q3_LABEL, K::Label, 330, 35, 12, 8, 0, "Q3", 0},
        {IDC_RS_QUALTIME3, K::Edit, 344, 33, 40, 12, 0, nullptr, 0},
        {IDC_RS_MAXDRIVERS_LABEL, K::Label, 270, 51, 60, 8, 0, "Max drivers", 0},
        {IDC_RS_QUALMAX2, K::Edit, 332, 49, 24, 12, 0, nullptr, 0},
        {IDC_RS_QUALMAX3, K::Edit, 360, 49, 24, 12, 0, nullptr, 0},
        {IDC_RS_QUALINTERMISSION_LABEL, K::Label, 270, 67, 100, 8, 106, nullptr, 0},
        {IDC_RS_QUALINTERMISSION, K::Edit, 372, 65, 44, 12, 0, nullptr, 0},
        {IDC_RS_QUALLANE_LABEL, K::Label, 270, 83, 70, 8, 112, nullptr, 0},
        {IDC_RS_QUALLANE, K::ComboBox, 342, 81, 40, 120, 0, nullptr, 0},
        {IDC_RS_RANDOM, K::PushButton, 386, 79, 32, 16, 0, "Random", 0},
        {IDC_RS_QUALMODE_LABEL, K::Label, 270, 101, 60, 8, 113, nullptr, 0},
        {IDC_RS_QUALMODE, K::ComboBox, 332, 99, 84, 120, 0, nullptr, 0},
        {IDC_RS_BYEPENALTY_LABEL, K::Label, 270, 119, 90, 8, 336, nullptr, 0},
        {IDC_RS_BYEPENALTY, K::Edit, 372, 117, 44, 12, 0, nullptr, 0},
        {IDC_RS_GROUP_COUNTER, K::GroupBox, 263, 160, 162, 44, 114, nullptr, 0},
        {IDC_RS_MINLAPTIME_LABEL, K::Label, 270, 177, 90, 8, 116, nullptr, 0},
        {IDC_RS_MINLAPTIME, K::Edit, 372, 175, 34, 12, 0, nullptr, 0},
        {IDC_RS_MINLAPTIME_SPIN, K::PushButton, 406, 175, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_MINLAPTIME_SPIN_DOWN, K::PushButton, 406, 181, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_PROGRAMSETUP, K::ColorButton, 7, 210, 58, 28, 128, nullptr, ML},
        {IDC_RS_TRACKSETUP, K::ColorButton, 67, 210, 58, 28, 129, nullptr, ML},
        {IDC_RS_WEBSETUP, K::ColorButton, 127, 210, 58, 28, 211, nullptr, ML},
        {IDC_RS_ADVANCED, K::ColorButton, 187, 210, 58, 28, 309, nullptr, ML},
        {IDC_RS_LOAD, K::ColorButton, 247, 210, 58, 28, 131, nullptr, ML},
        {IDC_RS_SAVE, K::ColorButton, 307, 210, 58, 28, 132, nullptr, ML},
        {IDC_RS_REMOTESETUP, K::ColorButton, 367, 210, 58, 28, 633, nullptr, ML},
        {IDC_RS_QRSCANNER, K::ColorButton, 7, 243, 56, 30, 731, nullptr, ML},
        {IDC_RS_PHONESERVER, K::ColorButton, 67, 243, 56, 30, 814, nullptr, ML},
        {IDC_RS_ERRORREPORT, K::ColorButton, 127, 243, 56, 30, 796, nullptr, ML},
        {IDC_RS_FACTORY, K::PushButton, 187, 243, 46, 30, 0, "Factory mode", ML},
        {IDC_RS_FACEBOOK, K::PushButton, 237, 243, 24, 30, 0, "", 0},
        {IDC_RS_HELP, K::ColorButton, 265, 243, 46, 30, 4, nullptr, 0},
        {IDC_RS_CANCEL, K::ColorButton, 315, 243, 52, 30, 12, nullptr, 0},
        {IDC_RS_OK, K::ColorButton, 371, 243, 54, 30, 43, nullptr, BXS_DEFAULT},
    };
    return table;
}

const std::vector<std::pair<int, int>>& SetupDlgTooltips()
{
    static const std::vector<std::pair<int, int>> tips = {
        {IDC_RS_RACETYPE, 430},          {IDC_RS_RACECLASS, 431},       {IDC_RS_RESULTSET, 665},
        {IDC_RS_CONFIG, 474},            {IDC_RS_EVENT, 432},           {IDC_RS_ROUND, 433},
        {IDC_RS_MAXROUND, 434},          {IDC_RS_HEAT, 435},            {IDC_RS_STINT, 436},
        {IDC_RS_STINTTIME, 437},         {IDC_RS_INTERMISSION, 438},    {IDC_RS_WARMUP, 439},
        {IDC_RS_DRIVEHOMETIME, 571},     {IDC_RS_RADIO_TIME, 440},      {IDC_RS_RADIO_LAPS_FIRST, 441},
        {IDC_RS_RADIO_LAPS_ALL, 442},    {IDC_RS_RADIO_LAPS_TOTAL, 524}, {IDC_RS_HALFTRACK, 444},
        {IDC_RS_CHALLENGE, 443},         {IDC_RS_DRIVEHOME, 567},       {IDC_RS_QUALTIME, 445},
        {IDC_RS_QUALTIME2, 445},         {IDC_RS_QUALTIME3, 445},       {IDC_RS_QUALINTERMISSION, 576},
        {IDC_RS_QUALLANE, 446},          {IDC_RS_RANDOM, 379},          {IDC_RS_QUALMODE, 447},
        {IDC_RS_BYEPENALTY, 448},        {IDC_RS_MINLAPTIME, 449},      {IDC_RS_CLASS_MPLUS, 643},
        {IDC_RS_RESULTSET_MPLUS, 643},   {IDC_RS_CLASS_MMINUS, 644},    {IDC_RS_RESULTSET_MMINUS, 644},
        {IDC_RS_QUALMAX2, 782},          {IDC_RS_QUALMAX3, 783},
        {IDC_RS_FACEBOOK, 614},  // an icon button: the tooltip names it
    };
    return tips;
}

const std::vector<std::pair<int, int>>& SetupDlgRestrictedStates()
{
    static const std::vector<std::pair<int, int>> states = {
        {IDC_RS_OK, CONTROL_ENABLED},
        {IDC_RS_CANCEL, CONTROL_ENABLED},
        {IDC_RS_MINLAPTIME, CONTROL_ENABLED},
        {IDC_RS_MINLAPTIME_SPIN, CONTROL_ENABLED},
        {IDC_RS_EVENT, CONTROL_ENABLED},
        {IDC_RS_ADVANCED, CONTROL_ENABLED},
        {IDC_RS_INTERMISSION, CONTROL_ENABLED},
        {IDC_RS_WARMUP, CONTROL_ENABLED},
        {IDC_RS_DRIVEHOMETIME, CONTROL_ENABLED},
        {IDC_RS_SAVE, CONTROL_ENABLED},
        {IDC_RS_RACETYPE, CONTROL_DISABLED},
        {IDC_RS_CONFIG, CONTROL_DISABLED},
        {IDC_RS_RACECLASS, CONTROL_DISABLED},
        {IDC_RS_RESULTSET, CONTROL_DISABLED},
        {IDC_RS_ROUND, CONTROL_DISABLED},
        {IDC_RS_ROUND_SPIN, CONTROL_DISABLED},
        {IDC_RS_MAXROUND, CONTROL_DISABLED},
        {IDC_RS_MAXROUND_SPIN, CONTROL_DISABLED},
        {IDC_RS_HEAT, CONTROL_DISABLED},
        {IDC_RS_HEAT_SPIN, CONTROL_DISABLED},
        {IDC_RS_STINT, CONTROL_DISABLED},
        {IDC_RS_STINT_SPIN, CONTROL_DISABLED},
        {IDC_RS_STINTTIME, CONTROL_DISABLED},
        {IDC_RS_RADIO_TIME, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_TOTAL, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_FIRST, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_ALL, CONTROL_DISABLED},
        {IDC_RS_CHALLENGE, CONTROL_DISABLED},
        {IDC_RS_HALFTRACK, CONTROL_DISABLED},
        {IDC_RS_QUALTIME, CONTROL_DISABLED},
        {IDC_RS_QUALTIME2, CONTROL_DISABLED},
        {IDC_RS_QUALTIME3, CONTROL_DISABLED},
        {IDC_RS_QUALINTERMISSION, CONTROL_DISABLED},
        {IDC_RS_QUALLANE, CONTROL_DISABLED},
        {IDC_RS_RANDOM, CONTROL_DISABLED},
        {IDC_RS_QUALMODE, CONTROL_DISABLED},
        {IDC_RS_BYEPENALTY, CONTROL_DISABLED},
        {IDC_RS_PROGRAMSETUP, CONTROL_DISABLED},
        {IDC_RS_TRACKSETUP, CONTROL_DISABLED},
        {IDC_RS_WEBSETUP, CONTROL_DISABLED},
        {IDC_RS_REMOTESETUP, CONTROL_DISABLED},
        {IDC_RS_LOAD, CONTROL_DISABLED},
    };
    return states;
}

// ---- the working copy

CRaceSetupValues& CSetupDlgData::ForFormats()
{
    bChallengeMode = m_bChallengeMode == 1;
    bHalfTrack = m_bHalfTrackUsed == 1;
    bRaceByLaps = m_nRaceDurationStyle != 0;
    bBigRotation = m_bStintBeforeHeat == 1;
    strIntermission = IntText(SetupSeconds(m_strIntermission));
    strStintTime = IntText(SetupSeconds(m_strStintTime));
    strRounds = m_strMaxRound;
    strPromotingSeeding = m_strPromotingSeeding;
    strPromotingAdvancing = m_strPromotingAdvancing;
    strCrashAndBurnNumbersPerStint = m_strCrashAndBurnNumbersPerStint;
    strCrashAndBurnDuration = m_strCrashAndBurnDuration;
    return *this;
}

void CSetupDlgData::TakeFromFormats()
{
    m_strPromotingSeeding = strPromotingSeeding;
    m_strPromotingAdvancing = strPromotingAdvancing;
    m_strCrashAndBurnNumbersPerStint = strCrashAndBurnNumbersPerStint;
    m_strCrashAndBurnDuration = strCrashAndBurnDuration;
}

int CSetupDlgData::RaceTypeNumber() const { return CUtil::RaceTypeFromText(CUtil::TrimLeft(m_strRaceType, " \t")); }

// ---- the logic

CSetupDlgLogic::CSetupDlgLogic(CProgramSettings& live, IRaceSetupOpeners* pOpeners)
    : m_live(live), m_pOpeners(pOpeners ? pOpeners : &m_nullOpeners)
{
}

CSetupDlgLogic::~CSetupDlgLogic()
{
    // The validator is made again on its next use.
    CInputValidator::DestroyInstance();
}

void CSetupDlgLogic::SetOpeners(IRaceSetupOpeners* pOpeners) { m_pOpeners = pOpeners ? pOpeners : &m_nullOpeners; }

bool CSetupDlgLogic::TimerSupportsLapRaces() { return g_pEngine ? g_pEngine->TimerSupportsLapRaces() : true; }

bool CSetupDlgLogic::HasPowerMask()
{
    CChronzet* pTimer = CChronzet::PeekInstance();
    return pTimer && pTimer->HasPowerMask();
}

bool CSetupDlgLogic::IsDebugLayout() { return g_pEngine && g_pEngine->bDebugLayout; }

bool CSetupDlgLogic::CurrentHasRaceConfigDialog()
{
    CRaceManagerBase* pCurrent = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    return pCurrent && pCurrent->HasRaceConfigDialog();
}

int CSetupDlgLogic::CountActiveLanes() { return CActiveLanes::GetInstance()->CountActiveLanes(); }

bool CSetupDlgLogic::IsLinkActive() { return CLinkRole::GetInstance()->IsLinkActive(); }

uint32_t CSetupDlgLogic::GetTime() { return CWatch::GetInstance()->GetTime(); }

void CSetupDlgLogic::EndProcessForRestart(int nExitCode)
{
    ProgramClose().CloseProgram(nExitCode);
}

int CSetupDlgLogic::NumberOfLanes() const { return m_live.NumberOfLanes.Get(); }

bool CSetupDlgLogic::LapRacesPossible() { return m_live.IndividualPowerRelay.Get() && TimerSupportsLapRaces(); }

void CSetupDlgLogic::PopulateDialogData(const CProgramSettings& s)
{
    TRACE_ENTER();
    CSetupDlgData& d = m_data;
    d.m_strRaceType = CUtil::RaceTypeToText(CUtil::RaceTypeFromEnglish(s.RaceType.Get()));
    d.m_strRaceClass = s.RaceClass.Get();
    d.m_strResultSet = s.ResultSet.Get();
    d.m_strEvent = s.Event.Get();
    d.m_strRound = IntText(s.Round.Get());
    d.m_strMaxRound = IntText(s.MaxRound.Get());
    d.m_strHeat = IntText(s.Heat.Get());
    d.m_strStint = IntText(s.Stint.Get());
    d.m_nRaceDurationStyle = s.RaceDurationStyle.Get();
    d.m_strStintTime = d.m_nRaceDurationStyle == 0 ? CUtil::FormatDuration(s.StintTime.Get()) : IntText(s.StintTime.Get());
    d.m_strIntermission = CUtil::FormatDuration(s.Intermission.Get());
    d.m_strWarmUpTime = CUtil::FormatDuration(s.WarmUpTime.Get());
    d.m_strDriveHomeTime = CUtil::FormatDuration(s.DriveHomeTime.Get());
    d.m_bHalfTrackUsed = s.HalfTrackUsed.Get();
    d.m_bChallengeMode = s.ChallengeMode.Get();
    d.m_bDriveHome = s.DriveHome.Get();
    d.m_strMinLapTime = CUtil::FormatC("%0.2f", s.MinLapTime.Get());
    d.m_strQualTime = CUtil::FormatDuration(s.QualTime.Get());
    d.m_strQualTime2 = CUtil::FormatDuration(s.QualTime2.Get());
    d.m_strQualTime3 = CUtil::FormatDuration(s.QualTime3.Get());
    // -1 stands for "as many as the track takes" (the live track settings).
    const int nLanes = NumberOfLanes();
    d.m_strQualMax2 = IntText(s.QualMax2.Get() == -1 ? 2 * nLanes : s.QualMax2.Get());
    d.m_strQualMax3 = IntText(s.QualMax3.Get() == -1 ? nLanes : s.QualMax3.Get());
    d.m_strQualIntermission = CUtil::FormatDuration(s.QualIntermission.Get());
    d.m_strQualLane = s.QualLane.Get() == 0 ? DictionaryText(TXT_ANY) : IntText(s.QualLane.Get());
    d.m_strQualMode = CUtil::QualModeToText(s.QualMode.Get());
    d.m_strQualByeRoundPenalty = CUtil::FormatDuration(s.QualByeRoundPenalty.Get());
    d.m_strQualStage = CUtil::FormatC("Q%d", s.QualStage.Get());

    d.m_bAnnounceWinner = s.AnnounceWinner.Get();
    d.m_bAnnounceNames = s.AnnounceNames.Get();
    d.m_bPrediction = s.Prediction.Get();
    d.m_bPredictionOnMain = s.PredictionOnMain.Get();
    d.m_bStintBeforeHeat = s.StintBeforeHeat.Get();
    d.m_bReverseTrackDirection = s.ReverseTrackDirection.Get();
    d.m_bShowVelocity = s.ShowVelocity.Get();
    d.m_bAutomaticTrackCall = s.AutomaticTrackCall.Get();
    d.m_bAnnounceRecords = s.AnnounceRecords.Get();
    d.m_bRecordsDuringPractise = s.RecordsDuringPractise.Get();
    d.m_bRecordsDuringQual = s.RecordsDuringQual.Get();
    d.m_b10SecWarning = s.Key10SecWarning.Get();
    d.m_b10SecWarningIntermission = s.Key10SecWarningIntermission.Get();
    d.m_bAutoprint = s.Autoprint.Get();
    d.m_bAutosave = s.Autosave.Get();
    d.m_bAutoPublish = s.AutoPublish.Get();
    d.m_bAutoPublishInRace = s.AutoPublishInRace.Get();
    d.m_bAnnounceLapTimesDuringQualify = s.AnnounceLapTimesDuringQualify.Get();
    d.m_nStartSound = s.StartSound.Get();
    d.m_nJumpStartPenalty = s.JumpStartPenalty.Get();
    d.m_nPlingStatus = s.PlingStatus.Get();
    d.m_nAnnounceLapTimesMask = s.AnnounceLapTimesMask.Get();
    d.m_strScale = s.Scale.Get();
    d.m_strRaceStartAnnouncement = s.RaceStartAnnouncement.Get();

    d.m_strPromotingSeeding = IntText(s.PromotingSeeding.Get());
    d.m_strPromotingAdvancing = IntText(s.PromotingAdvancing.Get());
    d.m_strCrashAndBurnNumbersPerStint = IntText(s.CrashAndBurnNumbersPerStint.Get());
    d.m_strCrashAndBurnDuration = IntText(s.CrashAndBurnDuration.Get());
    if (m_pView) UpdateData(false);
}

void CSetupDlgLogic::PopulatePersisteDataFromDialogData(CProgramSettings& s)
{
    TRACE_ENTER();
    const CSetupDlgData& d = m_data;
    {
        // One replace of the file for all the writes.
        CIniBatch batch(s.GetIniFile());
        s.RaceType.Set(CUtil::RaceTypeToEnglish(d.RaceTypeNumber()));
        s.RaceClass.Set(d.m_strRaceClass);
        s.ResultSet.Set(d.m_strResultSet);
        s.Event.Set(d.m_strEvent);
        s.Round.Set(CUtil::ParseLeadingInt(d.m_strRound));
        s.MaxRound.Set(CUtil::ParseLeadingInt(d.m_strMaxRound));
        s.Heat.Set(CUtil::ParseLeadingInt(d.m_strHeat));
        s.Stint.Set(CUtil::ParseLeadingInt(d.m_strStint));
        s.StintTime.Set(SetupSeconds(d.m_strStintTime));
        s.Intermission.Set(SetupSeconds(d.m_strIntermission));
        s.WarmUpTime.Set(SetupSeconds(d.m_strWarmUpTime));
        s.DriveHomeTime.Set(SetupSeconds(d.m_strDriveHomeTime));
        s.RaceDurationStyle.Set(d.m_nRaceDurationStyle);
        s.HalfTrackUsed.Set(d.m_bHalfTrackUsed == 1);
        s.ChallengeMode.Set(d.m_bChallengeMode == 1);
        s.DriveHome.Set(d.m_bDriveHome == 1);
        s.MinLapTime.Set(CUtil::ConvertCsTimeToNumber(d.m_strMinLapTime));
        s.QualTime.Set(SetupSeconds(d.m_strQualTime));
        s.QualTime2.Set(SetupSeconds(d.m_strQualTime2));
        s.QualTime3.Set(SetupSeconds(d.m_strQualTime3));
        s.QualMax2.Set(CUtil::ParseLeadingInt(d.m_strQualMax2));
        s.QualMax3.Set(CUtil::ParseLeadingInt(d.m_strQualMax3));
        s.QualIntermission.Set(SetupSeconds(d.m_strQualIntermission));
        s.QualLane.Set(CUtil::ParseLeadingInt(d.m_strQualLane));
        s.QualMode.Set(CUtil::QualModeFromText(d.m_strQualMode));
        s.QualByeRoundPenalty.Set(SetupSeconds(d.m_strQualByeRoundPenalty));
        s.QualStage.Set(d.m_strQualStage.size() > 1 ? CUtil::ParseLeadingInt(d.m_strQualStage.substr(1)) : 0);

        s.AnnounceWinner.Set(d.m_bAnnounceWinner == 1);
        s.AnnounceNames.Set(d.m_bAnnounceNames == 1);
        s.Prediction.Set(d.m_bPrediction == 1);
        s.PredictionOnMain.Set(d.m_bPredictionOnMain == 1);
        s.StintBeforeHeat.Set(d.m_bStintBeforeHeat == 1);
        s.ReverseTrackDirection.Set(d.m_bReverseTrackDirection == 1);
        s.ShowVelocity.Set(d.m_bShowVelocity == 1);
        s.AutomaticTrackCall.Set(d.m_bAutomaticTrackCall == 1);
        s.AnnounceRecords.Set(d.m_bAnnounceRecords == 1);
        s.RecordsDuringPractise.Set(d.m_bRecordsDuringPractise == 1);
        s.RecordsDuringQual.Set(d.m_bRecordsDuringQual == 1);
        s.Key10SecWarning.Set(d.m_b10SecWarning == 1);
        s.Key10SecWarningIntermission.Set(d.m_b10SecWarningIntermission == 1);
        s.Autoprint.Set(d.m_bAutoprint == 1);
        s.Autosave.Set(d.m_bAutosave == 1);
        s.AutoPublish.Set(d.m_bAutoPublish == 1);
        s.AutoPublishInRace.Set(d.m_bAutoPublishInRace == 1);
        s.AnnounceLapTimesDuringQualify.Set(d.m_bAnnounceLapTimesDuringQualify == 1);
        s.StartSound.Set(d.m_nStartSound);
        s.JumpStartPenalty.Set(d.m_nJumpStartPenalty);
        s.PlingStatus.Set(d.m_nPlingStatus);
        s.AnnounceLapTimesMask.Set(d.m_nAnnounceLapTimesMask);
        s.Scale.Set(d.m_strScale);
        s.RaceStartAnnouncement.Set(d.m_strRaceStartAnnouncement);

        s.PromotingSeeding.Set(CUtil::ParseLeadingInt(d.m_strPromotingSeeding));
        s.PromotingAdvancing.Set(CUtil::ParseLeadingInt(d.m_strPromotingAdvancing));
        s.CrashAndBurnNumbersPerStint.Set(CUtil::ParseLeadingInt(d.m_strCrashAndBurnNumbersPerStint));
        s.CrashAndBurnDuration.Set(CUtil::ParseLeadingInt(d.m_strCrashAndBurnDuration));
    }
    s.Flush();
}

void CSetupDlgLogic::UpdateData(bool bSave)
{
    ISetupDlgView& v = View();
    CSetupDlgData& d = m_data;
    struct structText
    {
        int nId;
        std::string* pText;
    };
    const structText texts[] = {
        {IDC_RS_RACECLASS, &d.m_strRaceClass},
        {IDC_RS_RESULTSET, &d.m_strResultSet},
        {IDC_RS_EVENT, &d.m_strEvent},
        {IDC_RS_ROUND, &d.m_strRound},
        {IDC_RS_MAXROUND, &d.m_strMaxRound},
        {IDC_RS_HEAT, &d.m_strHeat},
        {IDC_RS_STINT, &d.m_strStint},
        {IDC_RS_STINTTIME, &d.m_strStintTime},
        {IDC_RS_INTERMISSION, &d.m_strIntermission},
        {IDC_RS_WARMUP, &d.m_strWarmUpTime},
        {IDC_RS_DRIVEHOMETIME, &d.m_strDriveHomeTime},
        {IDC_RS_MINLAPTIME, &d.m_strMinLapTime},
        {IDC_RS_QUALTIME, &d.m_strQualTime},
        {IDC_RS_QUALTIME2, &d.m_strQualTime2},
        {IDC_RS_QUALTIME3, &d.m_strQualTime3},
        {IDC_RS_QUALMAX2, &d.m_strQualMax2},
        {IDC_RS_QUALMAX3, &d.m_strQualMax3},
        {IDC_RS_QUALINTERMISSION, &d.m_strQualIntermission},
        {IDC_RS_BYEPENALTY, &d.m_strQualByeRoundPenalty},
        {IDC_RS_QUALLANE, &d.m_strQualLane},  // a list with free edit
    };
    const std::pair<int, int*> checks[] = {
        {IDC_RS_HALFTRACK, &d.m_bHalfTrackUsed},
        {IDC_RS_CHALLENGE, &d.m_bChallengeMode},
        {IDC_RS_DRIVEHOME, &d.m_bDriveHome},
    };
    const int radios[] = {IDC_RS_RADIO_TIME, IDC_RS_RADIO_LAPS_TOTAL, IDC_RS_RADIO_LAPS_FIRST, IDC_RS_RADIO_LAPS_ALL};
    const std::pair<int, std::string*> lists[] = {
        {IDC_RS_RACETYPE, &d.m_strRaceType},
        {IDC_RS_QUALMODE, &d.m_strQualMode},
    };
    if (bSave) {
        for (const structText& t : texts) *t.pText = v.GetItemText(t.nId);
        for (const auto& [nId, pFlag] : checks) *pFlag = v.IsChecked(nId) ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            if (v.IsChecked(radios[i])) d.m_nRaceDurationStyle = i;
        for (const auto& [nId, pText] : lists) *pText = v.GetItemText(nId);
    } else {
        for (const structText& t : texts) v.SetItemText(t.nId, *t.pText);
        for (const auto& [nId, pFlag] : checks) v.SetCheck(nId, *pFlag != 0);
        for (int i = 0; i < 4; ++i) v.SetCheck(radios[i], d.m_nRaceDurationStyle == i);
        for (const auto& [nId, pText] : lists) v.SelectListString(nId, *pText);
    }
}

void CSetupDlgLogic::FillRaceTypeList()
{
    ISetupDlgView& v = View();
    v.ResetList(IDC_RS_RACETYPE);
    struct structGroup
    {
        int nHeading;
        std::vector<int> formats;
    };
    const bool bTimeSeller = HasPowerMask() && m_live.IndividualPowerRelay.Get();
    std::vector<int> other = {10, 11, 12};
    if (bTimeSeller) other.push_back(13);
    other.push_back(14);
    const structGroup groups[] = {
        {732, {0, 1, 2, 3}},
        {733, {4, 15}},
        {734, {5, 6, 7, 8, 9, 16}},
        {735, other},
    };
    for (const structGroup& g : groups) {
        v.AddListItem(IDC_RS_RACETYPE, DictionaryText(g.nHeading), true);
        for (int nType : g.formats) v.AddListItem(IDC_RS_RACETYPE, CUtil::RaceTypeToText(nType), false);
    }
    v.SelectListString(IDC_RS_RACETYPE, m_data.m_strRaceType);
}

void CSetupDlgLogic::FillQualLists()
{
    ISetupDlgView& v = View();
    v.ResetList(IDC_RS_QUALLANE);
    v.AddListItem(IDC_RS_QUALLANE, DictionaryText(TXT_ANY), false);
    for (int i = 1; i <= NumberOfLanes(); ++i) v.AddListItem(IDC_RS_QUALLANE, IntText(i), false);
    v.ResetList(IDC_RS_QUALMODE);
    for (int i = 0; i <= 4; ++i) v.AddListItem(IDC_RS_QUALMODE, CUtil::QualModeToText(i), false);
    v.SelectListString(IDC_RS_QUALMODE, m_data.m_strQualMode);
}

void CSetupDlgLogic::FillRememberedLists()
{
    CPersistComboMemoryList classes(m_live.RaceClassList);
    m_memory.Fill(View().FillTarget(IDC_RS_RACECLASS), classes, m_data.m_strRaceClass);
    m_strClassSnapshot = m_data.m_strRaceClass;
    CPersistComboMemoryList sets(m_live.ResultSetList);
    m_memory.Fill(View().FillTarget(IDC_RS_RESULTSET), sets, m_data.m_strResultSet);
}

void CSetupDlgLogic::OnInitDialog()
{
    TRACE_ENTER();
    ISetupDlgView& v = View();
    // 2.
    m_nChangeImpact = 0;
    m_bAnnounceQuestionAsked = false;
    // 3. Lap races on all lanes need individual relays and a capable timer.
    if (!LapRacesPossible()) {
        if (m_live.RaceDurationStyle.Get() == 3) m_live.RaceDurationStyle.Set(2);
        v.SetControlState(IDC_RS_RADIO_LAPS_ALL, CONTROL_DISABLED);
    }
    // 4.
    PopulateDialogData(m_live);
    SetDurationHeading();
    // 5. Captions, images, the remote button's face.
    for (const structControlDef& row : SetupDlgControlTable())
        if (row.nTextId && row.nId != IDC_RS_STINTTIME_LABEL) v.SetItemText(row.nId, DictionaryText(row.nTextId));
    v.SetButtonIcon(IDC_RS_RANDOM, ICON_RANDOM_A);
    v.SetButtonIcon(IDC_RS_FACEBOOK, ICON_FACEBOOK);
    v.SetButtonFace(IDC_RS_REMOTESETUP, RGB(204, 229, 255));
    // 6-9. The lists.
    FillQualLists();
    FillRememberedLists();
    FillRaceTypeList();
    // 10.
    v.SetControlState(IDC_RS_BYEPENALTY, m_live.QualMode.Get() == 2 ? CONTROL_ENABLED : CONTROL_DISABLED);
    // 11.
    RaceOnLapsAvailability();
    QualifyOptionsAvailability();
    // 12.
    if (CountActiveLanes() <= 2) {
        v.SetControlState(IDC_RS_HALFTRACK, CONTROL_DISABLED);
        v.SetControlState(IDC_RS_HALFTRACK_LABEL, CONTROL_DISABLED);
    }
    // 13.
    v.SetControlState(IDC_RS_FACTORY, IsDebugLayout() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    v.SetControlState(IDC_RS_CONFIG, CurrentHasRaceConfigDialog() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // 14.
    OnBnClickedCheckChallengeMode();
    // 15.
    v.SetControlState(IDC_RS_REMOTESETUP, IsLinkActive() ? CONTROL_ENABLED : CONTROL_DISABLED);
    // 16.
    v.SetButtonFace(IDC_RS_OK, RGB(204, 255, 204));
    v.SetButtonFace(IDC_RS_CANCEL, RGB(255, 204, 204));
    v.SetButtonFace(IDC_RS_HELP, RGB(255, 255, 204));
    // 17.
    if (m_bRaceRunning)
        for (const auto& [nId, nCode] : SetupDlgRestrictedStates()) v.SetControlState(nId, nCode);
    // 18.
    for (const auto& [nId, nText] : SetupDlgTooltips()) v.SetTooltip(nId, DictionaryText(nText));
    // 19.
    v.LoadPlacement();
    UpdateData(false);
    // What the controls show now is the setup as it stands; a restart keeps
    // any change made to it after this.
    {
        const CSetupDlgData shown = m_data;
        UpdateData(true);
        m_dataAtOpening = m_data;
        m_data = shown;
    }
    // 20. A received setup is applied by its own step (remote setup).
    OnRemoteSetupAtOpening();
}

void CSetupDlgLogic::OnRemoteSetupAtOpening()
{
    if (!m_bRemoteSetup) return;
    TRACE_ENTER();
    const std::string strPath = AppContext().GetDataPath() + "_TempRaceSetup.ini";
    // Nothing that could not be written is loaded or confirmed.
    if (!WriteTextFile(strPath, m_strRemoteSetupText, true)) {
        BxNonModalMessage(DictionaryText(242) + "\n" + strPath + "\n\n" + RECEIVED_SETUP_NOT_APPLIED);
        View().EndDialog(IDCANCEL);
        return;
    }
    std::string strBadKey;
    const bool bLoaded = LoadRaceSetup(strPath, &strBadKey, true);
    std::error_code ec;
    std::filesystem::remove(strPath, ec);
    if (!bLoaded) {
        BxNonModalMessage(std::string(RECEIVED_SETUP_NOT_APPLIED) + "\n" +
                          (strBadKey.empty() ? std::string(NOT_A_RACE_SETUP) : INVALID_SETUP_VALUE + strBadKey));
        View().EndDialog(IDCANCEL);
        return;
    }
    OnBnClickedOkWithOption(1);
}

// ---- race-setup files

namespace {
// The keys of a setup from outside that select stages, texts and lanes or
// reach fatal checks, with their ranges.
struct structKeyRange
{
    const char* pszKey;
    int nMin, nMax;
};
const structKeyRange g_arrSetupRanges[] = {
    {"RaceDurationStyle", 0, 3}, {"QualMode", 0, 4},   {"QualStage", 1, 3},
    {"StartSound", 0, 5},        {"PlingStatus", 0, 2}, {"AnnounceLapTimesMask", 0, 255},
};

// The value as the file holds it (the store may already have replaced a
// value it does not accept): its leading integer, the default when absent.
long long FileValue(CProgramSettings& settings, const char* pszKey, const std::string& strFile)
{
    CPersistBase* pItem = settings.FindItem(pszKey);
    return pItem ? std::strtoll(pItem->GetProfileText(strFile).c_str(), nullptr, 10) : 0;
}
}  // namespace

void CSetupDlgLogic::SaveRaceSetup(const std::string& strPath)
{
    TRACE_ENTER();
    if (m_pView) UpdateData(true);
    const std::string strTemp = AppContext().GetDataPath() + "SaveTemp.ini";
    {
        CProgramSettings temp(strTemp);
        PopulatePersisteDataFromDialogData(temp);
        temp.SaveRaceSetup(strPath);
        CProgramSettings::FlushFile(strPath);
    }
    std::error_code ec;
    std::filesystem::remove(strTemp, ec);
}

bool CSetupDlgLogic::LoadRaceSetup(const std::string& strPath, std::string* pBadKey, bool bReceived)
{
    TRACE_ENTER();
    if (pBadKey) pBadKey->clear();
    {
        // Loading reads the file and never writes to it: what the settings
        // object would write back while it is built is dropped.
        CIniReadOnly readOnly(strPath);
        if (IniGetFault(strPath).bNoSettings) return false;
        CProgramSettings file(strPath);
        // A file is outside input: values that select stages, texts and lanes
        // are checked before the working copy takes anything.
        for (const structKeyRange& range : g_arrSetupRanges) {
            const long long nValue = FileValue(file, range.pszKey, strPath);
            if (nValue < range.nMin || nValue > range.nMax) {
                if (pBadKey) *pBadKey = range.pszKey;
                return false;
            }
        }
        PopulateDialogData(file);
    }
    // A received announcement file is looked for in our own sound folder.
    std::string& strAnnouncement = m_data.m_strRaceStartAnnouncement;
    if (bReceived && strAnnouncement.find(".wav") != std::string::npos)
        strAnnouncement = AppContext().GetDataPath() + "Sound/" + PlainFileName(strAnnouncement);
    if (m_pView) {
        OnCbnSelchangeComboqualmode();
        RaceTypeChosen(true);
        OnBnClickedCheckChallengeMode();
        UpdateData(false);
    }
    return true;
}

std::string CSetupDlgLogic::GetCurrentRaceSetupAsString()
{
    TRACE_ENTER();
    const std::string strPath = AppContext().GetDataPath() + "_TempRaceSetup2.ini";
    std::error_code ec;
    std::filesystem::remove(strPath, ec);
    SaveRaceSetup(strPath);
    std::string strText = ReadWholeTextFile(strPath);
    std::filesystem::remove(strPath, ec);
    return strText;
}

void CSetupDlgLogic::OnBnClickedSave()
{
    const std::string strPath = Openers().ChooseSetupFile(View().ParentWindow(), true);
    if (strPath.empty()) return;
    RememberFileDialogFolder(strPath, "Setups");
    SaveRaceSetup(strPath);
}

void CSetupDlgLogic::OnBnClickedLoad()
{
    const std::string strPath = Openers().ChooseSetupFile(View().ParentWindow(), false);
    if (strPath.empty()) return;
    RememberFileDialogFolder(strPath, "Setups");
    std::string strBadKey;
    if (!LoadRaceSetup(strPath, &strBadKey))
        BxMessageBox((strBadKey.empty() ? std::string(NOT_A_RACE_SETUP) : INVALID_SETUP_VALUE + strBadKey) + "\n" +
                         strPath,
                     MB_OK);
}

void CSetupDlgLogic::OnBnClickedRemoteSetup()
{
    TRACE_ENTER();
    const std::string strText = GetCurrentRaceSetupAsString();
    if (!CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_RACE_SETUP_DATA, strText))
        BxMessageBox(REMOTE_SETUP_TOO_LARGE, MB_OK);
}

void CSetupDlgLogic::SetDurationHeading()
{
    View().SetItemText(IDC_RS_STINTTIME_LABEL, DictionaryText(m_data.m_nRaceDurationStyle == 0 ? 219 : 220));
}

void CSetupDlgLogic::RaceOnLapsAvailability()
{
    ISetupDlgView& v = View();
    if (m_data.RaceTypeNumber() == eRaceTypeHighScoreList) {
        v.SetControlState(IDC_RS_RADIO_LAPS_TOTAL, CONTROL_DISABLED);
        v.SetControlState(IDC_RS_RADIO_LAPS_FIRST, CONTROL_DISABLED);
        if (m_data.m_nRaceDurationStyle == 1 || m_data.m_nRaceDurationStyle == 2) {
            m_data.m_nRaceDurationStyle = LapRacesPossible() ? 3 : 0;
            SetDurationHeading();
        }
    } else {
        v.SetControlState(IDC_RS_RADIO_LAPS_TOTAL, CONTROL_ENABLED);
        v.SetControlState(IDC_RS_RADIO_LAPS_FIRST, CONTROL_ENABLED);
    }
}

void CSetupDlgLogic::QualifyOptionsAvailability()
{
    const int nCode = m_data.RaceTypeNumber() == eRaceTypeQ1Q2Q3 ? CONTROL_ENABLED : CONTROL_HIDDEN;
    for (int nId : {IDC_RS_Q2_LABEL, IDC_RS_Q3_LABEL, IDC_RS_MAXDRIVERS_LABEL, IDC_RS_QUALTIME2, IDC_RS_QUALTIME3,
                    IDC_RS_QUALMAX2, IDC_RS_QUALMAX3})
        View().SetControlState(nId, nCode);
}

void CSetupDlgLogic::OnDurationRadio(int nStyle)
{
    UpdateData(true);
    m_data.m_nRaceDurationStyle = nStyle;
    SetDurationHeading();
}

void CSetupDlgLogic::OnBnClickedCheckChallengeMode()
{
    UpdateData(true);
    const int nCode = m_data.m_bChallengeMode ? CONTROL_ENABLED : CONTROL_DISABLED;
    View().SetControlState(IDC_RS_DRIVEHOME_LABEL, nCode);
    View().SetControlState(IDC_RS_DRIVEHOME, nCode);
    UpdateData(false);
    OnBnClickedCheckDriveHome();
}

void CSetupDlgLogic::OnBnClickedCheckDriveHome()
{
    UpdateData(true);
    const int nCode = m_data.m_bChallengeMode && m_data.m_bDriveHome ? CONTROL_ENABLED : CONTROL_DISABLED;
    View().SetControlState(IDC_RS_DRIVEHOMETIME_LABEL, nCode);
    View().SetControlState(IDC_RS_DRIVEHOMETIME, nCode);
    UpdateData(false);
}

void CSetupDlgLogic::OnCbnSelchangeComboqualmode()
{
    const bool bBye = View().GetItemText(IDC_RS_QUALMODE) == CUtil::QualModeToText(2);
    View().SetControlState(IDC_RS_BYEPENALTY, bBye ? CONTROL_ENABLED : CONTROL_DISABLED);
}

void CSetupDlgLogic::OnCbnSelchangeCombo_RaceType() { RaceTypeChosen(false); }

void CSetupDlgLogic::RaceTypeChosen(bool bKeepMaxRound)
{
    TRACE_ENTER();
    // 1.
    UpdateData(true);
    m_data.m_strRaceType = CUtil::TrimLeft(m_data.m_strRaceType, " \t");
    const int nType = m_data.RaceTypeNumber();
    // 2. A temporary manager of the chosen format.
    std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(nType));
    View().SetControlState(IDC_RS_CONFIG, pManager && pManager->HasRaceConfigDialog() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // 3.
    RaceOnLapsAvailability();
    QualifyOptionsAvailability();
    // 4. An edited max round gives way to the stored one; US Nationals has its own.
    if (!bKeepMaxRound) {
        if (nType == eRaceTypeUSNationals && pManager)
            m_data.m_strMaxRound = IntText(pManager->GetNumberOfRounds());
        else
            m_data.m_strMaxRound = IntText(m_live.MaxRound.Get());
        // Another format starts at its beginning; the stored one where it stands.
        const bool bStoredType = nType == CUtil::RaceTypeFromEnglish(m_live.RaceType.Get());
        m_data.m_strRound = bStoredType ? IntText(m_live.Round.Get()) : "1";
        m_data.m_strHeat = bStoredType ? IntText(m_live.Heat.Get()) : "1";
        m_data.m_strStint = bStoredType ? IntText(m_live.Stint.Get()) : "1";
    }
    // 5.
    pManager.reset();
    UpdateData(false);
}

void CSetupDlgLogic::OnCbnSelchangeComboRaceclass()
{
    UpdateData(true);
    m_data.m_strRaceClass = View().GetItemText(IDC_RS_RACECLASS);
    TestForRaceClassAnnounceRemoval();
    UpdateData(false);
}

void CSetupDlgLogic::OnCbnEditchangeComboRaceclass()
{
    UpdateData(true);
    TestForRaceClassAnnounceRemoval();
}

void CSetupDlgLogic::TestForRaceClassAnnounceRemoval()
{
    if (m_data.m_strRaceClass == m_strClassSnapshot) return;
    m_strClassSnapshot = m_data.m_strRaceClass;
    const std::string& strAnnouncement = m_data.m_strRaceStartAnnouncement;
    if (strAnnouncement.empty() || strAnnouncement.find(".wav") == std::string::npos || m_bAnnounceQuestionAsked)
        return;
    m_bAnnounceQuestionAsked = true;
    if (BxMessageBox(DictionaryText(772), MB_OKCANCEL) == IDOK) m_data.m_strRaceStartAnnouncement.clear();
}

void CSetupDlgLogic::OnMemory(bool bPlus, bool bClass)
{
    UpdateData(true);
    CPersistComboMemoryList list(bClass ? m_live.RaceClassList : m_live.ResultSetList);
    const std::string strText = bClass ? m_data.m_strRaceClass : m_data.m_strResultSet;
    if (bPlus)
        m_memory.Add(strText, list);
    else
        m_memory.Remove(strText, list);
    m_memory.Fill(View().FillTarget(bClass ? IDC_RS_RACECLASS : IDC_RS_RESULTSET), list, strText);
    UpdateData(false);
}

void CSetupDlgLogic::SpinInt(int nEditId, int nDelta, int nMin, int nMax)
{
    UpdateData(true);
    const int nValue = std::clamp(CUtil::ParseLeadingInt(View().GetItemText(nEditId)) - nDelta, nMin, nMax);
    View().SetItemText(nEditId, IntText(nValue));
    UpdateData(true);
    UpdateData(false);
}

void CSetupDlgLogic::OnSpinMaxRound(int nDelta) { SpinInt(IDC_RS_MAXROUND, nDelta, 1, 16); }
void CSetupDlgLogic::OnSpinRoundNumber(int nDelta) { SpinInt(IDC_RS_ROUND, nDelta, 1, 16); }
void CSetupDlgLogic::OnSpinHeatNumber(int nDelta) { SpinInt(IDC_RS_HEAT, nDelta, 1, 256); }
void CSetupDlgLogic::OnSpinStintNumber(int nDelta) { SpinInt(IDC_RS_STINT, nDelta, 1, 256); }

void CSetupDlgLogic::OnSpinMinLapTime(int nDelta)
{
    UpdateData(true);
    float fValue = static_cast<float>(CUtil::ConvertCsTimeToNumber(m_data.m_strMinLapTime));
    fValue -= 0.1f * static_cast<float>(nDelta);
    fValue = std::clamp(fValue, 0.0f, 60.0f);
    m_data.m_strMinLapTime = CUtil::FormatC("%0.2f", static_cast<double>(fValue));
    UpdateData(false);
}

void CSetupDlgLogic::OnBnClickedButtonrandomqual()
{
    m_nRandomCounter = 0;
    View().StartTimer(RANDOM_QUAL_TIMER, RANDOM_QUAL_FIRST_DELAY);
}

void CSetupDlgLogic::OnTimer(int nTimerId)
{
    if (nTimerId != RANDOM_QUAL_TIMER) return;
    View().KillTimer(RANDOM_QUAL_TIMER);
    RandomSource().Seed(GetTime());
    AnimateRandomQual();
}

void CSetupDlgLogic::AnimateRandomQual()
{
    // 1.
    UpdateData(true);
    // 2. "Any" and every lane equally likely.
    const int nLanes = NumberOfLanes();
    int r = 0;
    do {
        r = RandomSource().Next() % 10;
    } while (r != 0 && r > nLanes);
    m_data.m_strQualLane = r == 0 ? DictionaryText(TXT_ANY) : IntText(r);
    // 3.
    ++m_nRandomCounter;
    if (m_nRandomCounter < RANDOM_QUAL_STEPS)
        View().StartTimer(RANDOM_QUAL_TIMER, g_arrRandomQualDelays[m_nRandomCounter]);
    // 4.
    View().SetButtonIcon(IDC_RS_RANDOM, m_nRandomCounter % 2 ? ICON_RANDOM_B : ICON_RANDOM_A);
    // 5.
    UpdateData(false);
}

void CSetupDlgLogic::OnBnClickedButton_RaceConfig()
{
    UpdateData(true);
    std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(m_data.RaceTypeNumber()));
    if (!pManager) return;
    pManager->ShowRaceConfigDialog(&m_data.ForFormats());
    m_data.TakeFromFormats();
    pManager.reset();
    UpdateData(false);
}

void CSetupDlgLogic::OnBnClickedAdvanced()
{
    UpdateData(true);
    CSetupDlgData copy = m_data;
    if (Openers().RunAdvancedSetup(View().ParentWindow(), copy)) m_data = copy;
    UpdateData(false);
}

void CSetupDlgLogic::RestartIfNeeded(bool bRestart)
{
    if (!bRestart) return;
    TRACE_ENTER();
    m_bRestartPending = true;
    UpdateData(true);
    if (!HoldsChanges()) {
        m_nChangeImpact = 0;
    } else if (!Commit(0)) {
        BxMessageBox(RACE_SETUP_KEPT_BEFORE_RESTART, MB_OK);
        return;
    }
    RestartNow();
}

void CSetupDlgLogic::RestartNow()
{
    TRACE_ENTER();
    View().KillTimer(RANDOM_QUAL_TIMER);
    // A committed change of the race itself resets the race, as after OK: the
    // restarted program does not offer the old race back.
    if (m_nChangeImpact == 1) m_live.RaceInProgress.Set(false);
    BxMessageBox(DictionaryText(199), MB_OK);
    m_bClosingForRestart = true;
    EndProcessForRestart(RESTART_EXIT_CODE);
}

bool CSetupDlgLogic::HoldsChanges()
{
    CSetupDlgData now = m_data, atOpening = m_dataAtOpening;
    now.ForFormats();
    atOpening.ForFormats();
    return !(now == atOpening);
}

void CSetupDlgLogic::OnTrackSetup() { RestartIfNeeded(Openers().RunTrackSetup(View().ParentWindow())); }
void CSetupDlgLogic::OnProgramSetup() { RestartIfNeeded(Openers().RunProgramSetup(View().ParentWindow())); }

void CSetupDlgLogic::OnBnClickedWebsetup()
{
    if (Openers().RunWebPublish(View().ParentWindow()))
        Openers().PublishAfterWebSettings(m_live.FTPHomePath.Get(), "ZeruRudado.htm");
}

void CSetupDlgLogic::OnBnClickedFactory() { Openers().RunFactoryDialog(View().ParentWindow()); }
void CSetupDlgLogic::OnBnClickedQRScanner() { Openers().StartQrHelper(); }

void CSetupDlgLogic::OnBnClickedPersonalCommunicationServer()
{
    // One window at a time: a later press brings it to the top.
    if (!Openers().RaisePhoneServerWindow()) Openers().CreatePhoneServerWindow();
}

void CSetupDlgLogic::OnBnClickedGenerateErrorReport() { GenerateUserErrorReport(); }

void CSetupDlgLogic::OnBnClickedHelp()
{
    Openers().OpenInBrowser(AppContext().GetProgramPath() + RACE_SETUP_HELP_PAGE);
}

void CSetupDlgLogic::OnBnClickedFacebook() { Openers().OpenFacebookPage(); }

void CSetupDlgLogic::OnBnClickedCancel()
{
    if (m_bClosingForRestart) {
        // The program closes: the dialog goes without a word.
        View().KillTimer(RANDOM_QUAL_TIMER);
        View().EndDialog(IDCANCEL);
        return;
    }
    if (m_bRestartPending) {
        // The director was told: Cancel leaves the changes and closes.
        m_nChangeImpact = 0;
        RestartNow();
        return;
    }
    View().KillTimer(RANDOM_QUAL_TIMER);
    View().EndDialog(IDCANCEL);
}

bool CSetupDlgLogic::ValidateAllFields()
{
    TRACE_ENTER();
    const structSetupCheck check = ValidateSetupFields(m_data, m_live);
    m_data.m_strMaxRound = check.strMaxRound;
    m_data.m_strRound = check.strRound;
    m_nChangeImpact = check.nChangeImpact;
    if (!check.bValid) {
        BxMessageBox(check.strMessage, MB_OK);
        View().SetFocusTo(check.nFocusId);
        return false;
    }
    if (check.bAskReset && BxMessageBox(DictionaryText(711), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
        m_nChangeImpact = 0;
        return false;
    }
    return true;
}

void CSetupDlgLogic::OnBnClickedOkWithOption(int nOption)
{
    TRACE_ENTER();
    if (m_bClosingForRestart) {
        OnBnClickedCancel();
        return;
    }
    // 1.
    UpdateData(true);
    if (!Commit(nOption)) return;
    if (m_bRestartPending) {
        RestartNow();
        return;
    }
    View().KillTimer(RANDOM_QUAL_TIMER);
    View().EndDialog(IDOK);
}

bool CSetupDlgLogic::Commit(int nOption)
{
    TRACE_ENTER();
    // 2.
    if (!ValidateAllFields()) {
        UpdateData(false);
        return false;
    }
    // 3-5. The chosen format checks the setup on a temporary manager.
    m_data.m_strRaceType = CUtil::TrimLeft(m_data.m_strRaceType, " \t");
    bool bAccepted = true;
    {
        std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(m_data.RaceTypeNumber()));
        std::string strWarnings;
        if (pManager) bAccepted = pManager->ValidateSetup(&m_data.ForFormats(), strWarnings, nOption != 0);
    }
    if (!bAccepted) return false;
    // 6.
    PopulatePersisteDataFromDialogData(m_live);
    View().SavePlacement();
    return true;
}
