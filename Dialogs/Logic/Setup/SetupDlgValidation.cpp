/*
 * Checks the setup dialog's working copy before it is stored. ValidateSetupFields goes through the
 * fields in a fixed order and stops at the first failure, returning the message, the control to
 * focus and corrected max-round and round texts. A result that passes also carries the change
 * impact from DetermineChangeImpact and whether a reset question is needed. SetupSeconds turns
 * time text into whole seconds for the other setup files as well.
 */
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Formats that run rounds: max round 1 to 16.
bool HasRounds(int nType)
{
    switch (nType) {
    case eRaceTypeQualifying:
    case eRaceTypeHeatRace:
    case eRaceTypeBestOfRounds:
    case eRaceTypeMoveUpHeatRace:
    case eRaceTypeTeamRace:
    case eRaceTypeCrashAndBurn:
    case eRaceTypeQ1Q2Q3: return true;
    default: return false;
    }
}

int LargestMaxRound(int nType)
{
    // Gives 16 for round formats, 4 for US Nationals and 1 for everything else. For example, a bad
    // max round for US Nationals yields a message naming 4.
    if (HasRounds(nType)) return 16;
    return nType == eRaceTypeUSNationals ? 4 : 1;
}

// Takes the check by value and returns it marked as failed, so the corrected round texts already
// in it reach the caller.
structSetupCheck Fail(structSetupCheck check, const std::string& strMessage, int nFocusId)
{
    check.bValid = false;
    check.strMessage = strMessage;
    check.nFocusId = nFocusId;
    return check;
}

// A time text whose seconds lie in the range; the two messages for a text
// that is no time and for one out of range.
bool TimeIn(const std::string& strText, int nMin, int nMax)
{
    const int n = SetupSeconds(strText);
    return n >= nMin && n <= nMax;
}

}  // namespace

int SetupSeconds(const std::string& strText)
{
    const double dValue = CUtil::ConvertCsTimeToNumber(strText);
    if (std::isnan(dValue)) return 0;
    return static_cast<int>(std::clamp(dValue, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string MaxRoundMessage(int nLargest) { return DictionaryText(330) + " " + CUtil::FormatC("%d", nLargest) + "."; }

std::string RoundMessage(int nMaxRound)
{
    // Puts the max round into the first "%d" of the dictionary text. A text without one is
    // returned unchanged.
    std::string strText = DictionaryText(200);
    const size_t nPos = strText.find("%d");
    if (nPos != std::string::npos) strText.replace(nPos, 2, CUtil::FormatC("%d", nMaxRound));
    return strText;
}

// Returns 1 at once for a change of race type, and 1 for a change of any listed race-position
// field. It returns 2 when only the class differs, and 0 otherwise. A changed class together with
// a changed event gives 1.
int DetermineChangeImpact(const CSetupDlgData& d, const CProgramSettings& s)
{
    int nImpact = 0;
    if (s.RaceClass.Get() != d.m_strRaceClass) nImpact = 2;
    if (CUtil::RaceTypeFromEnglish(s.RaceType.Get()) != d.RaceTypeNumber()) return 1;
    if (s.Event.Get() != d.m_strEvent || s.Round.Get() != CUtil::ParseLeadingInt(d.m_strRound) ||
        s.Heat.Get() != CUtil::ParseLeadingInt(d.m_strHeat) || s.Stint.Get() != CUtil::ParseLeadingInt(d.m_strStint) ||
        s.RaceDurationStyle.Get() != d.m_nRaceDurationStyle || s.HalfTrackUsed.Get() != (d.m_bHalfTrackUsed != 0) ||
        s.ChallengeMode.Get() != (d.m_bChallengeMode != 0) || s.QualLane.Get() != CUtil::ParseLeadingInt(d.m_strQualLane) ||
        s.Prediction.Get() != (d.m_bPrediction != 0) || s.PredictionOnMain.Get() != (d.m_bPredictionOnMain != 0))
        nImpact = 1;
    return nImpact;
}

structSetupCheck ValidateSetupFields(const CSetupDlgData& d, const CProgramSettings& s)
{
    structSetupCheck c;
    // The corrected texts start as entered. The caller can read them even from a failed check.
    c.strMaxRound = d.m_strMaxRound;
    c.strRound = d.m_strRound;
    // 1.
    const int nType = d.RaceTypeNumber();
    // Both values are parsed before the digit checks, so the round message can name the max round.
    int M = CUtil::ParseLeadingInt(c.strMaxRound);
    int R = CUtil::ParseLeadingInt(c.strRound);
    // 2-3.
    if (!CInputValidator::IsDigitsOnly(c.strMaxRound))
        return Fail(c, MaxRoundMessage(LargestMaxRound(nType)), IDC_RS_MAXROUND);
    if (!CInputValidator::IsDigitsOnly(c.strRound)) return Fail(c, RoundMessage(M), IDC_RS_ROUND);
    // 4. The format's rules on the two.
    if (HasRounds(nType)) {
        bool bMaxFailed = false;
        // Both values are checked before either failure returns, so both corrections are carried.
        // Max 20 with round 5 gives max "1"; then round 5 is above 1, so round also becomes "1",
        // and the message is the max-round one.
        if (M < 1 || M > 16) {
            c.strMaxRound = "1";
            M = 1;
            bMaxFailed = true;
        }
        bool bRoundFailed = false;
        if (R < 1 || R > M) {
            c.strRound = "1";
            bRoundFailed = true;
        }
        if (bMaxFailed) return Fail(c, MaxRoundMessage(16), IDC_RS_MAXROUND);
        if (bRoundFailed) return Fail(c, RoundMessage(M), IDC_RS_ROUND);
    } else if (nType == eRaceTypeUSNationals) {
        // US Nationals always gets max round "4", with a round allowed from 1 to 4.
        c.strMaxRound = "4";
        if (R < 1 || R > 4) {
            c.strRound = "1";
            return Fail(c, RoundMessage(4), IDC_RS_ROUND);
        }
    } else {
        // Other formats always get round 1 of 1 and never fail here.
        c.strMaxRound = "1";
        c.strRound = "1";
    }
    // 5-6.
    const int nHeat = CUtil::ParseLeadingInt(d.m_strHeat);
    if (!CInputValidator::IsDigitsOnly(d.m_strHeat) || nHeat < 1 || nHeat > 256) return Fail(c, DictionaryText(201), IDC_RS_HEAT);
    const int nStint = CUtil::ParseLeadingInt(d.m_strStint);
    if (!CInputValidator::IsDigitsOnly(d.m_strStint) || nStint < 1 || nStint > 256)
        return Fail(c, DictionaryText(202), IDC_RS_STINT);
    // 7.
    if (d.m_nRaceDurationStyle == 0) {
        // The time style takes 1 second up to 86400. The lap styles take a digits-only count from
        // 1 to 10000.
        if (!CInputValidator::IsTimeText(d.m_strStintTime)) return Fail(c, DictionaryText(203), IDC_RS_STINTTIME);
        if (!TimeIn(d.m_strStintTime, 1, 86400)) return Fail(c, DictionaryText(204), IDC_RS_STINTTIME);
    } else {
        const int nLaps = CUtil::ParseLeadingInt(d.m_strStintTime);
        if (!CInputValidator::IsDigitsOnly(d.m_strStintTime) || nLaps < 1 || nLaps > 10000)
            return Fail(c, DictionaryText(205), IDC_RS_STINTTIME);
    }
    // 8-10. Times with their two messages.
    struct structTime
    {
        const std::string* pText;
        int nMin, nMax, nBadText, nBadRange, nFocus;
    };
    const structTime before[] = {
        {&d.m_strIntermission, 0, 86400, 206, 207, IDC_RS_INTERMISSION},
        {&d.m_strWarmUpTime, 1, 3600, 209, 210, IDC_RS_WARMUP},
        {&d.m_strDriveHomeTime, 0, 3600, 572, 573, IDC_RS_DRIVEHOMETIME},
    };
    for (const structTime& t : before) {
        if (!CInputValidator::IsTimeText(*t.pText)) return Fail(c, DictionaryText(t.nBadText), t.nFocus);
        if (!TimeIn(*t.pText, t.nMin, t.nMax)) return Fail(c, DictionaryText(t.nBadRange), t.nFocus);
    }
    // 11. The three qualification times, hidden or not: first the texts, then the ranges.
    const std::pair<const std::string*, int> qual[] = {
        {&d.m_strQualTime, IDC_RS_QUALTIME}, {&d.m_strQualTime2, IDC_RS_QUALTIME2}, {&d.m_strQualTime3, IDC_RS_QUALTIME3}};
    // All three texts are checked before any range, so a bad text in Q3 is reported ahead of an
    // out-of-range Q1, hidden fields included.
    for (const auto& [pText, nFocus] : qual)
        if (!CInputValidator::IsTimeText(*pText)) return Fail(c, DictionaryText(212), nFocus);
    for (const auto& [pText, nFocus] : qual)
        if (!TimeIn(*pText, 1, 3600)) return Fail(c, DictionaryText(213), nFocus);
    // 12.
    if (!CInputValidator::IsTimeText(d.m_strQualIntermission)) return Fail(c, DictionaryText(574), IDC_RS_QUALINTERMISSION);
    if (!TimeIn(d.m_strQualIntermission, 0, 3600)) return Fail(c, DictionaryText(575), IDC_RS_QUALINTERMISSION);
    // 13. "Any" counts as 0.
    const int nLane = CUtil::ParseLeadingInt(d.m_strQualLane);
    // The lane must lie between 0 and the lane count of the settings passed in.
    if (nLane < 0 || nLane > s.NumberOfLanes.Get()) return Fail(c, DictionaryText(214), IDC_RS_QUALLANE);
    // 14.
    if (!CInputValidator::IsTimeText(d.m_strQualByeRoundPenalty)) return Fail(c, DictionaryText(337), IDC_RS_BYEPENALTY);
    if (!TimeIn(d.m_strQualByeRoundPenalty, 0, 3600)) return Fail(c, DictionaryText(338), IDC_RS_BYEPENALTY);
    // 15. In single precision.
    const float fMinLap = static_cast<float>(CUtil::ConvertCsTimeToNumber(d.m_strMinLapTime));
    // The upper and lower bounds are compared in single precision after conversion.
    if (!CInputValidator::IsNumber(d.m_strMinLapTime) || fMinLap < 0.0f || fMinLap > 60.0f)
        return Fail(c, DictionaryText(216), IDC_RS_MINLAPTIME);
    // 16.
    if (!CInputValidator::IsIdentifier(d.m_strResultSet)) return Fail(c, DictionaryText(667), IDC_RS_RESULTSET);
    // 17.
    c.nChangeImpact = DetermineChangeImpact(d, s);
    // The reset question is asked only for an impact of 1 while a race is in progress.
    c.bAskReset = c.nChangeImpact == 1 && s.RaceInProgress.Get();
    // 18.
    return c;
}
