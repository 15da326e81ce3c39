// The race setup dialog's fields: the duration heading and which fields are
// offered, the race type and class chosen, the remembered lists, the spins,
// and the random draw of the qualifying lane.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <memory>

void CSetupDlgLogic::SetDurationHeading()
{
    // The label has one text for the time style 0 and another shared by all three lap styles.
    View().SetItemText(IDC_RS_STINTTIME_LABEL, DictionaryText(m_data.m_nRaceDurationStyle == 0 ? 219 : 220));
}

// The high score list format disables the lap styles 1 and 2. A selected style 1 or 2 moves to
// style 3 when lap races are possible, otherwise to time. The radios themselves change only at the
// next UpdateData(false), which RaceTypeChosen does at its end.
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
    // The second and third qualifying fields are hidden, not just disabled, for every format but
    // Q1Q2Q3.
    const int nCode = m_data.RaceTypeNumber() == eRaceTypeQ1Q2Q3 ? CONTROL_ENABLED : CONTROL_HIDDEN;
    for (int nId : {IDC_RS_Q2_LABEL, IDC_RS_Q3_LABEL, IDC_RS_MAXDRIVERS_LABEL, IDC_RS_QUALTIME2, IDC_RS_QUALTIME3,
                    IDC_RS_QUALMAX2, IDC_RS_QUALMAX3})
        View().SetControlState(nId, nCode);
}

void CSetupDlgLogic::OnDurationRadio(int nStyle)
{
    // Reads the controls first so other unsaved edits are kept when m_data is later written back,
    // then takes the style of the radio pressed.
    UpdateData(true);
    m_data.m_nRaceDurationStyle = nStyle;
    SetDurationHeading();
}

void CSetupDlgLogic::OnBnClickedCheckChallengeMode()
{
    UpdateData(true);
    // The drive-home option is usable only with challenge mode. The call to
    // OnBnClickedCheckDriveHome afterwards makes the drive-home time follow the new state too.
    const int nCode = m_data.m_bChallengeMode ? CONTROL_ENABLED : CONTROL_DISABLED;
    View().SetControlState(IDC_RS_DRIVEHOME_LABEL, nCode);
    View().SetControlState(IDC_RS_DRIVEHOME, nCode);
    UpdateData(false);
    OnBnClickedCheckDriveHome();
}

void CSetupDlgLogic::OnBnClickedCheckDriveHome()
{
    UpdateData(true);
    // The drive-home time is enabled only when both challenge mode and drive home are checked.
    const int nCode = m_data.m_bChallengeMode && m_data.m_bDriveHome ? CONTROL_ENABLED : CONTROL_DISABLED;
    View().SetControlState(IDC_RS_DRIVEHOMETIME_LABEL, nCode);
    View().SetControlState(IDC_RS_DRIVEHOMETIME, nCode);
    UpdateData(false);
}

void CSetupDlgLogic::OnCbnSelchangeComboqualmode()
{
    // The bye penalty is editable only while the qual mode combo shows the text of mode 2.
    const bool bBye = View().GetItemText(IDC_RS_QUALMODE) == CUtil::QualModeToText(2);
    View().SetControlState(IDC_RS_BYEPENALTY, bBye ? CONTROL_ENABLED : CONTROL_DISABLED);
}

void CSetupDlgLogic::OnCbnSelchangeCombo_RaceType() { RaceTypeChosen(false); }

// bKeepMaxRound is true when LoadRaceSetup calls this, so the loaded max round, round, heat and
// stint stay. It is false on a user change of type.
void CSetupDlgLogic::RaceTypeChosen(bool bKeepMaxRound)
{
    TRACE_ENTER();
    // 1.
    UpdateData(true);
    m_data.m_strRaceType = CUtil::TrimLeft(m_data.m_strRaceType, " \t");
    const int nType = m_data.RaceTypeNumber();
    // 2. A temporary manager of the chosen format.
    std::unique_ptr<CRaceManagerBase> pManager(CEngine::CreateRaceManager(nType));
    // The manager can be null. In that case, as with a format without options, the config button
    // is hidden.
    View().SetControlState(IDC_RS_CONFIG,
                           pManager && pManager->HasRaceConfigDialog() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // 3.
    RaceOnLapsAvailability();
    QualifyOptionsAvailability();
    // 4. An edited max round gives way to the stored one; US Nationals has its own.
    if (!bKeepMaxRound) {
        if (nType == eRaceTypeUSNationals && pManager) m_data.m_strMaxRound = IntText(pManager->GetNumberOfRounds());
        else m_data.m_strMaxRound = IntText(m_live.MaxRound.Get());
        // Another format starts at its beginning; the stored one where it stands.
        const bool bStoredType = nType == CUtil::RaceTypeFromEnglish(m_live.RaceType.Get());
        // Returning to the stored type restores its stored round, heat and stint. Any other type
        // starts all three at "1".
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
    // Acts only when the class really changed since the last check. The question is put at most
    // once while m_bAnnounceQuestionAsked stays set, and only for an announcement that names a
    // .wav file. OK clears the announcement.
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
    if (bPlus) m_memory.Add(strText, list);
    else m_memory.Remove(strText, list);
    // After adding or removing the current text, the class or result-set combo is refilled from
    // the stored list, keeping that text in place.
    m_memory.Fill(View().FillTarget(bClass ? IDC_RS_RACECLASS : IDC_RS_RESULTSET), list, strText);
    UpdateData(false);
}

void CSetupDlgLogic::SpinInt(int nEditId, int nDelta, int nMin, int nMax)
{
    UpdateData(true);
    // The delta is subtracted, so a delta of -1 raises the value. At round 16 a delta of -1 gives
    // 17, which is clamped to 16. The second UpdateData(true) takes the new control text into
    // m_data before it is written back.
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
    // Each step moves 0.1 s, for example "1.50" with delta -1 becomes "1.60". The clamp to 0 to 60
    // matches the validation range.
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
    // The source is reseeded from the time when the first delay ends, before any lane is drawn.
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
        // Draws 0 to 9 and redraws anything above the lane count except 0. With 4 lanes the
        // accepted values 0 to 4 are equally likely, and 0 is shown as TXT_ANY.
        r = RandomSource().Next() % 10;
    } while (r != 0 && r > nLanes);
    m_data.m_strQualLane = r == 0 ? DictionaryText(TXT_ANY) : IntText(r);
    // 3.
    ++m_nRandomCounter;
    // The timer is rearmed with the next delay until RANDOM_QUAL_STEPS draws have been made. The
    // button icon alternates on each draw.
    if (m_nRandomCounter < RANDOM_QUAL_STEPS)
        View().StartTimer(RANDOM_QUAL_TIMER, g_arrRandomQualDelays[m_nRandomCounter]);
    // 4.
    View().SetButtonIcon(IDC_RS_RANDOM, m_nRandomCounter % 2 ? ICON_RANDOM_B : ICON_RANDOM_A);
    // 5.
    UpdateData(false);
}
