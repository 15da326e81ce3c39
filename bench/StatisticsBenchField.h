// The statistics at their largest: 350 drivers with a result on each of 8
// lanes, in a temporary data folder for one benchmark.
#pragma once

#include "BenchFolder.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"

#include <string>

class CStatisticsBench
{
public:
    CStatisticsBench()
    {
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->TrackSections.Set(10);
        // Every driver drives every lane once; totals grow stint by stint.
        CStatistics* pStats = CStatistics::GetInstance();
        for (int nStint = 0; nStint < 8; ++nStint) {
            for (int nDriver = 0; nDriver < 350; ++nDriver) {
                const int nLane = (nDriver + nStint) % 8;
                const float fLaps = 9.0f + static_cast<float>((nDriver * 7 + nStint * 3) % 40) / 10.0f;
                const float fBest = 5.0f + static_cast<float>((nDriver * 13 + nLane) % 100) / 100.0f;
                pStats->AddResult("Driver " + std::to_string(nDriver), "Club " + std::to_string(nDriver % 9), nLane,
                                  1 + nDriver / 8, 0.0f, fLaps * static_cast<float>(nStint + 1), 0.0f, fBest,
                                  nDriver % 3 ? std::to_string(5000 + nDriver) : std::string(), 0);
            }
        }
    }
    std::string File() const { return m_folder.Path() + "Stats.txt"; }

private:
    CBenchFolder m_folder;
};
