// The largest heat race of the stint-end benchmarks: 350 entries in heats of
// 8, and 8 statistics records of every entry.
#pragma once

#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"

#include <string>

// bKeepAFullList: an entry list that already holds 350 entries is kept as it
// is (a benchmark run again on the same list); else it is written anew.
inline void FillLargestHeatRace(bool bKeepAFullList)
{
    CEntryList* pList = CEntryList::GetInstance();
    if (!bKeepAFullList || pList->GetCount() != CEntryList::eMaxEntries) {
        CEntryList::CWriteBatch batch(*pList);
        pList->SetCount(CEntryList::eMaxEntries, true);
        for (int i = 0; i < CEntryList::eMaxEntries; ++i) {
            pList->SetDriver(i, "Driver " + std::to_string(i));
            pList->SetComment(i, "Club " + std::to_string(i % 9));
            pList->SetHeatNumber(i, 1 + i / 8);
            pList->SetLaneNumber(i, 1 + i % 8);
        }
    }
    CStatistics* pStats = CStatistics::GetInstance();
    pStats->Clear();
    for (int nStint = 0; nStint < 8; ++nStint)
        for (int nDriver = 0; nDriver < CEntryList::eMaxEntries; ++nDriver)
            pStats->AddResult("Driver " + std::to_string(nDriver), "Club", (nDriver + nStint) % 8, 1 + nDriver / 8,
                              0.0f, 10.0f * static_cast<float>(nStint + 1), 0.0f, 5.0f + (nDriver % 100) / 100.0f, "",
                              0);
}
