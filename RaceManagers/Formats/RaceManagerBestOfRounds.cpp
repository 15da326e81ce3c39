// Best of rounds, ISRA team and Speedway: heat races that differ from the
// plain one only in how rounds count, where lead laps come from and how
// results are sorted.
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Engine/ScoreboardSink.h"
#include "CoreCode/Foundation/Dictionary.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "RaceManagers/RaceSetupValues.h"

#include <algorithm>
#include <cstdlib>

namespace {
std::string VariantsText(int nNumber)
{
    return CDictionary::GetInstance()->Get(nNumber);
}

bool IsBlankText(const std::string& strText)
{
    return strText.find_first_not_of(' ') == std::string::npos;
}

int VariantSetting(long nValue)
{
    return static_cast<int>(std::clamp<long>(nValue, -1000000, 1000000));
}
}  // namespace

// ---- best of rounds

std::string CRaceManagerBestOfRounds::GetStatusText()
{
    return CUtil::FormatC("%d/%d [%d/%d %s-%d]", VariantSetting(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          VariantSetting(g_pSettings->Heat.Get()), GetNumberOfHeats(), VariantsText(39).c_str(),
                          VariantSetting(g_pSettings->Round.Get()));
}

void CRaceManagerBestOfRounds::ResetScoreBoard()
{
    TRACE_ENTER();
    Scoreboard().ResetScoreBoard_2(VariantSetting(g_pSettings->Round.Get()) - 1);
    Scoreboard().InitScoreBoard();
}

int CRaceManagerBestOfRounds::GetResultSortColumn()
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const int nRounds = std::min(GetNumberOfRounds(), static_cast<int>(CEntryList::eRounds));
    for (int nRound = 2; nRound <= nRounds; ++nRound)
        for (int i = 0; i < nCount; ++i)
            if (!IsBlankText(pEntries->GetRaceResult(i, nRound))) return eResultCombined;
    return eResultRaceResult;
}

std::string CRaceManagerBestOfRounds::GetDisplayName(int, const std::string& strDriver)
{
    const int nRound = VariantSetting(g_pSettings->Round.Get());
    if (nRound < 2) return strDriver;
    return CUtil::FormatC("%d:%s", nRound, strDriver.c_str());
}

bool CRaceManagerBestOfRounds::ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption)
{
    TRACE_ENTER();
    if (pSetup && std::atol(pSetup->strRounds.c_str()) == 1) strWarnings += VariantsText(505);
    return CRaceManagerHeatRace::ValidateSetup(pSetup, strWarnings, bOption);
}

int CRaceManagerBestOfRounds::GetRoundResultValues(float* pValues)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const int nRounds = std::min(VariantSetting(g_pSettings->Round.Get()), static_cast<int>(CEntryList::eRounds));
    for (int i = 0; i < nCount && pValues; ++i) {
        float fBest = 0.0f;
        for (int nRound = 1; nRound <= nRounds; ++nRound)
            fBest = std::max(fBest, static_cast<float>(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(i, nRound))));
        pValues[i] = fBest;
    }
    return nCount;
}

// ---- ISRA team

CRaceManagerISRATeamRace::CRaceManagerISRATeamRace()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    bool bQualified = g_pSettings->QualMode.Get() == 4;
    for (int i = 0; i < nCount && bQualified; ++i) bQualified = !IsBlankText(pEntries->GetQualResult(i, 0));
    if (!bQualified) BxMessageBox(VariantsText(326));
    QualifyingResultsToLeadLaps();
}

void CRaceManagerISRATeamRace::AfterRaceReset()
{
    TRACE_ENTER();
    QualifyingResultsToLeadLaps();
}

void CRaceManagerISRATeamRace::QualifyingResultsToLeadLaps()
{
    // The first qualifying result becomes the lead laps of whoever has none.
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    CEntryList::CWriteBatch batch(*pEntries);
    for (int i = 0; i < nCount; ++i)
        if (IsBlankText(pEntries->GetOffsetLaps(i))) pEntries->SetOffsetLaps(i, pEntries->GetQualResult(i, 0));
}

// ---- Speedway

int CRaceManagerSpeedway::GetResultSortColumn()
{
    return GetNumberOfRounds() > 1 ? eResultCombined : eResultRaceResult;
}
