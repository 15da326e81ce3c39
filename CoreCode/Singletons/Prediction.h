// The estimate of every driver's final result while a heat race or the
// high-score list runs: in a race over time the distance (laps.sections) he
// will have covered at the end of all rounds, in a race where every lane
// drives a number of laps the time he will need, in the lap races his lap
// count. Stored by entry index; the entry dialog's reordering carries the
// values over by driver name.
//
// GUI thread only.
#pragma once

#include <atomic>
#include <string>

class CPrediction
{
public:
    enum { eMaxEntries = 350 };

    static CPrediction* GetInstance();
    static CPrediction* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();  // by the core's wiring at shut-down
    virtual ~CPrediction() = default;
    CPrediction(const CPrediction&) = delete;
    CPrediction& operator=(const CPrediction&) = delete;

    // Computes, stores under the lane's entry and returns the prediction of
    // the driver on the lane (0-7); 0 when the lane has no entry. Final takes
    // the stint as complete (the clock's remaining time is not subtracted).
    double CalcDynamic(int nLane, bool bFinal);
    // The single-lane form (the format's UsesMonoPrediction).
    double ReCalcMono(int nLane, bool bFinal);
    // Shifts an entry's stored prediction after a correction of its result.
    void AdjustPrediction(int nEntry, double dOld, double dNew);
    double GetPrediction(int nEntry) const;
    // The entry list's driver names, before the entry dialog opens.
    void SaveNames();
    // After the entry dialog: every prediction and elapsed time moves to the
    // new index of the driver with the same name (0 for a new driver).
    void RemapByNames();
    // The race constants are computed again and every prediction is 0; the
    // elapsed times stay.
    void Reset();

    // The driving time on which the entry's last time-race prediction rested.
    double GetElapsedTime(int nEntry) const;

private:
    CPrediction();
    // The race constants of the current round (n, remaining, S, T, D).
    void UpdateRaceConstants();
    // The start-line offset P, in laps.
    static double StartLineOffset();
    static int ActiveLaneCount();
    // An index of the stored values.
    static bool IsEntryIndex(int nEntry) { return nEntry >= 0 && nEntry < eMaxEntries; }

    static std::atomic<CPrediction*> s_pInstance;

    int m_nCachedRound = 0;       // the Round the constants below belong to; 0 forces a recomputation
    int m_nRaceTotal = 0;         // T: the whole race's driving time of one driver (s)
    int m_nDoneTime = 0;          // D: the driving time of the rounds before the current one (s)
    int m_nRounds = 0;            // n
    int m_nRemainingRounds = 0;   // n - Round + 1
    std::string m_strDriverNames[eMaxEntries];
    double m_dPredictions[eMaxEntries] = {};
    double m_dElapsedTimes[eMaxEntries] = {};
};
