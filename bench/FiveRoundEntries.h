// The largest entry list of the list benchmarks: 350 entries of five rounds,
// entry i in heat 1 + i / 8 (and on lane 1 + i % 8 when asked), its results
// counting up with i, so a sort by result reverses the list.
#pragma once

#include "CoreCode/Singletons/EntryList.h"

#include <string>

inline void FillFiveRoundEntries(bool bWithLanes)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(*pEntries);
    pEntries->SetCount(CEntryList::eMaxEntries, true);
    for (int i = 0; i < CEntryList::eMaxEntries; ++i) {
        pEntries->SetDriver(i, "Driver " + std::to_string(i));
        pEntries->SetHeat(i, std::to_string(1 + i / 8));
        if (bWithLanes) pEntries->SetLane(i, std::to_string(1 + i % 8));
        for (int nRound = 1; nRound <= 5; ++nRound)
            pEntries->SetRaceResult(i, std::to_string(i * 10 + nRound) + ".5", nRound);
    }
}
