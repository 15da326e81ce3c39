// The race setup dialog's working copy: brought up to date for the race
// formats and taken back from them, taken from the settings store and written
// to it, and exchanged with the controls.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"
#include "Platform/Files/IniFile.h"

// ---- the working copy

CRaceSetupValues& CSetupDlgData::ForFormats()
{
    // Fills the object's own CRaceSetupValues part (the members without the m_ prefix) from the
    // dialog fields and hands it out as that base, for a format's options dialog to read and
    // change. An int checkbox flag becomes true only when it is exactly 1. Any duration style
    // other than 0 (time) counts as racing by laps. The intermission and stint time are turned
    // into whole seconds through SetupSeconds and written as decimal text, so text that gives NaN
    // goes out as "0".
    bChallengeMode = m_bChallengeMode == 1;
    bHalfTrack = m_bHalfTrackUsed == 1;
    bRaceByLaps = m_nRaceDurationStyle != 0;
    bBigRotation = m_bStintBeforeHeat == 1;
    strIntermission = CUtil::FormatC("%d", SetupSeconds(m_strIntermission));
    strStintTime = CUtil::FormatC("%d", SetupSeconds(m_strStintTime));
    strRounds = m_strMaxRound;
    strPromotingSeeding = m_strPromotingSeeding;
    strPromotingAdvancing = m_strPromotingAdvancing;
    strCrashAndBurnNumbersPerStint = m_strCrashAndBurnNumbersPerStint;
    strCrashAndBurnDuration = m_strCrashAndBurnDuration;
    return *this;
}

// Copies back only the four promotion and crash-and-burn values. Whatever a format dialog does to
// the other values set by ForFormats never reaches the working copy. It must run after that dialog
// returns and before UpdateData(false) shows the values.
void CSetupDlgData::TakeFromFormats()
{
    m_strPromotingSeeding = strPromotingSeeding;
    m_strPromotingAdvancing = strPromotingAdvancing;
    m_strCrashAndBurnNumbersPerStint = strCrashAndBurnNumbersPerStint;
    m_strCrashAndBurnDuration = strCrashAndBurnDuration;
}

// The race type is held as the combo's text. Leading spaces and tabs are dropped before the text
// is mapped to a number, so an indented entry maps the same as an unindented one.
int CSetupDlgData::RaceTypeNumber() const { return CUtil::RaceTypeFromText(CUtil::TrimLeft(m_strRaceType, " \t")); }

// Turns every stored setting into the dialog's text form: integers as decimal text, durations
// through FormatDuration, flags as they are. The controls are refreshed at the end only when a
// view is attached. When a file is loaded with no dialog shown, only the working copy changes.
void CSetupDlgLogic::PopulateDialogData(const CProgramSettings& s)
{
    TRACE_ENTER();
    CSetupDlgData& d = m_data;
    // The store keeps the English name. It goes through the type number to reach the text the
    // combo lists, and PopulatePersisteDataFromDialogData reverses this with RaceTypeToEnglish.
    d.m_strRaceType = CUtil::RaceTypeToText(CUtil::RaceTypeFromEnglish(s.RaceType.Get()));
    d.m_strRaceClass = s.RaceClass.Get();
    d.m_strResultSet = s.ResultSet.Get();
    d.m_strEvent = s.Event.Get();
    d.m_strRound = IntText(s.Round.Get());
    d.m_strMaxRound = IntText(s.MaxRound.Get());
    d.m_strHeat = IntText(s.Heat.Get());
    d.m_strStint = IntText(s.Stint.Get());
    d.m_nRaceDurationStyle = s.RaceDurationStyle.Get();
    // The one stored StintTime is a duration for style 0 and a plain count for the lap styles 1 to
    // 3. This line depends on the style read just above and must stay after it.
    d.m_strStintTime =
        d.m_nRaceDurationStyle == 0 ? CUtil::FormatDuration(s.StintTime.Get()) : IntText(s.StintTime.Get());
    d.m_strIntermission = CUtil::FormatDuration(s.Intermission.Get());
    d.m_strWarmUpTime = CUtil::FormatDuration(s.WarmUpTime.Get());
    d.m_strDriveHomeTime = CUtil::FormatDuration(s.DriveHomeTime.Get());
    d.m_bHalfTrackUsed = s.HalfTrackUsed.Get();
    d.m_bChallengeMode = s.ChallengeMode.Get();
    d.m_bDriveHome = s.DriveHome.Get();
    // Always two decimals, for example 1.5 shows as "1.50". OnSpinMinLapTime writes the same
    // format.
    d.m_strMinLapTime = CUtil::FormatC("%0.2f", s.MinLapTime.Get());
    d.m_strQualTime = CUtil::FormatDuration(s.QualTime.Get());
    d.m_strQualTime2 = CUtil::FormatDuration(s.QualTime2.Get());
    d.m_strQualTime3 = CUtil::FormatDuration(s.QualTime3.Get());
    // -1 stands for "as many as the track takes" (the live track settings).
    const int nLanes = NumberOfLanes();
    // With 4 lanes, a stored -1 shows as 8 for Q2 and 4 for Q3. Saving then writes that concrete
    // number back, not -1.
    d.m_strQualMax2 = IntText(s.QualMax2.Get() == -1 ? 2 * nLanes : s.QualMax2.Get());
    d.m_strQualMax3 = IntText(s.QualMax3.Get() == -1 ? nLanes : s.QualMax3.Get());
    d.m_strQualIntermission = CUtil::FormatDuration(s.QualIntermission.Get());
    // Lane 0 means no fixed lane and is shown as the TXT_ANY text rather than "0".
    d.m_strQualLane = s.QualLane.Get() == 0 ? DictionaryText(TXT_ANY) : IntText(s.QualLane.Get());
    d.m_strQualMode = CUtil::QualModeToText(s.QualMode.Get());
    d.m_strQualByeRoundPenalty = CUtil::FormatDuration(s.QualByeRoundPenalty.Get());
    // The stage is shown with a "Q" prefix, for example 2 becomes "Q2". Saving drops the first
    // character before parsing.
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

// Writes each working-copy value into the given settings object inside one CIniBatch scope, then
// flushes. The same code fills the live settings and the temporary object SaveRaceSetup builds a
// setup file from. A checkbox int is stored as true only when it is exactly 1, and times go
// through SetupSeconds.
void CSetupDlgLogic::PopulatePersisteDataFromDialogData(CProgramSettings& s)
{
    TRACE_ENTER();
    const CSetupDlgData& d = m_data;
    {
        // One replace of the file for all the writes.
        CIniBatch batch(s.GetIniFile());
        // RaceTypeNumber trims leading blanks, and the type is stored as its English name, the
        // form PopulateDialogData reads back.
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
        // "Q2" gives substr "2", which stores 2. A text of one character or an empty text stores
        // 0.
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
    // Runs after the batch scope has closed, so the grouped writes have been handed to the file
    // before the flush.
    s.Flush();
}

// Moves values between the working copy and the controls through tables that pair a control id
// with a member pointer. With bSave true the controls are read into m_data; with false m_data is
// written into the controls. Handlers usually save first, change m_data, then call with false, so
// edits in other fields survive. A view must be attached.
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
    // The index into this array is the duration style number: 0 time, 1 laps total, 2 laps first,
    // 3 laps all. The stored m_nRaceDurationStyle depends on this order.
    const int radios[] = {IDC_RS_RADIO_TIME, IDC_RS_RADIO_LAPS_TOTAL, IDC_RS_RADIO_LAPS_FIRST, IDC_RS_RADIO_LAPS_ALL};
    const std::pair<int, std::string*> lists[] = {
        {IDC_RS_RACETYPE, &d.m_strRaceType},
        {IDC_RS_QUALMODE, &d.m_strQualMode},
    };
    if (bSave) {
        for (const structText& t : texts) *t.pText = v.GetItemText(t.nId);
        for (const auto& [nId, pFlag] : checks) *pFlag = v.IsChecked(nId) ? 1 : 0;
        // If no radio is checked, the style keeps its previous value. If several are checked, the
        // last in the array wins.
        for (int i = 0; i < 4; ++i)
            if (v.IsChecked(radios[i])) d.m_nRaceDurationStyle = i;
        for (const auto& [nId, pText] : lists) *pText = v.GetItemText(nId);
    } else {
        for (const structText& t : texts) v.SetItemText(t.nId, *t.pText);
        for (const auto& [nId, pFlag] : checks) v.SetCheck(nId, *pFlag != 0);
        for (int i = 0; i < 4; ++i) v.SetCheck(radios[i], d.m_nRaceDurationStyle == i);
        // The two combos are set by selecting a matching list string, not by writing edit text.
        for (const auto& [nId, pText] : lists) v.SelectListString(nId, *pText);
    }
}
