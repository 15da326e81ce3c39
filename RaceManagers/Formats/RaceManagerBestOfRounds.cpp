// Best of rounds: the heat race in which each entry's best round counts.
#include "RaceManagers/Formats/RaceManagerBestOfRounds.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/LogicalColumns.h"
#include "RaceManagers/RaceSetupValues.h"

#include <algorithm>
#include <cstdlib>

std::string CRaceManagerBestOfRounds::GetStatusText()
{
    // Stint, heat and round each pass through PositionSetting before they are shown; the stint
    // count is asked for the current heat (-1), and dictionary text 39 stands before the round
    // number.
    return CUtil::FormatC("%d/%d [%d/%d %s-%d]", PositionSetting(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          PositionSetting(g_pSettings->Heat.Get()), GetNumberOfHeats(), DictionaryText(39).c_str(),
                          PositionSetting(g_pSettings->Round.Get()));
}

void CRaceManagerBestOfRounds::ResetScoreBoard()
{
    TRACE_ENTER();
    Scoreboard().ResetScoreBoard_2(PositionSetting(g_pSettings->Round.Get()) - 1);
    Scoreboard().InitScoreBoard();
}

int CRaceManagerBestOfRounds::GetResultSortColumn()
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    // The count is cut to the rounds the entry list stores, so GetRaceResult is never asked for a
    // round past CEntryList::eRounds.
    const int nRounds = std::min(GetNumberOfRounds(), static_cast<int>(CEntryList::eRounds));
    // The scan starts at round 2: one non-blank result in any later round, for any entry, switches
    // to the combined column. Results in round 1 only, or none at all, keep the race result
    // column.
    for (int nRound = 2; nRound <= nRounds; ++nRound)
        for (int i = 0; i < nCount; ++i)
            if (!CUtil::IsBlank(pEntries->GetRaceResult(i, nRound))) return eResultCombined;
    return eResultRaceResult;
}

std::string CRaceManagerBestOfRounds::GetDisplayName(int, const std::string& strDriver)
{
    const int nRound = PositionSetting(g_pSettings->Round.Get());
    // Round 1 (or less) leaves the name as it is. From round 2 on the round is put in front, e.g.
    // round 3 and "Driver" give "3:Driver".
    if (nRound < 2) return strDriver;
    return CUtil::FormatC("%d:%s", nRound, strDriver.c_str());
}

bool CRaceManagerBestOfRounds::ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption)
{
    TRACE_ENTER();
    // Only a rounds text that atol reads as exactly 1 warns; text that is not a number reads as 0
    // and gives no warning. The heat race's checks run after this in every case and add their own
    // warnings.
    if (pSetup && std::atol(pSetup->strRounds.c_str()) == 1) strWarnings += DictionaryText(505);
    return CRaceManagerHeatRace::ValidateSetup(pSetup, strWarnings, bOption);
}

int CRaceManagerBestOfRounds::GetRoundResultValues(float* pValues)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    // Only the rounds up to the current Round count, cut to the rounds the entry list stores.
    const int nRounds = std::min(PositionSetting(g_pSettings->Round.Get()), static_cast<int>(CEntryList::eRounds));
    // A null pValues writes nothing, but the entry count is still returned.
    for (int i = 0; i < nCount && pValues; ++i) {
        // The best starts at 0, so an entry whose converted results are all 0 or below gets 0.
        // With converted results 120 and 95, the value is 120: the highest counts.
        float fBest = 0.0f;
        for (int nRound = 1; nRound <= nRounds; ++nRound)
            fBest = std::max(fBest, static_cast<float>(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(i, nRound))));
        pValues[i] = fBest;
    }
    return nCount;
}
