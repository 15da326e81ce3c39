// The ISRA team race: the heat race whose lead laps come from the first
// qualifying results.
#include "RaceManagers/Formats/RaceManagerISRATeamRace.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"

CRaceManagerISRATeamRace::CRaceManagerISRATeamRace()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    bool bQualified = g_pSettings->QualMode.Get() == 4;
    for (int i = 0; i < nCount && bQualified; ++i) bQualified = !CUtil::IsBlank(pEntries->GetQualResult(i, 0));
    if (!bQualified) BxMessageBox(DictionaryText(326));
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
        if (CUtil::IsBlank(pEntries->GetOffsetLaps(i))) pEntries->SetOffsetLaps(i, pEntries->GetQualResult(i, 0));
}
