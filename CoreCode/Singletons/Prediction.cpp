/*
 * Computes each driver's expected final result from the running race's lane state and stores it by
 * entry index. CalcDynamic refreshes the cached race constants through UpdateRaceConstants only
 * when the Round setting changes. It then chooses by the format's duration style: the distance at
 * the end of all rounds, the time for a fixed number of laps, or the lap count. ReCalcMono does
 * the same for one stint, overwrites the cached constants with one-stint values and sets the
 * cached round to 1. AdjustPrediction later rescales a stored time-race value, and SaveNames and
 * RemapByNames are called around the entry dialog so values follow their drivers to new indexes.
 */
#include "CoreCode/Singletons/Prediction.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceModel/RaceFormat.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"

#include <algorithm>
#include <cmath>
#include <mutex>

std::atomic<CPrediction*> CPrediction::s_pInstance{nullptr};

namespace {
std::mutex g_predictionInstanceLock;

// F turns a distance in sections into a lap fraction through CDistanceMath, and G turns a lap
// fraction back into sections. The prediction formulas below run on fractions and convert only the
// result back with G.
double F(double x)
{
    return CDistanceMath::GetInstance()->SectionsToLapFraction(x);
}

double G(double x)
{
    return CDistanceMath::GetInstance()->LapFractionToSections(x);
}

// Q: the driving time so far, the running stint included (its race time is
// negative while it runs: minus its start).
double DrivingTime(const structLane& r)
{
    double Q = r.dTotalRaceTime;
    // Example: total 120 s, a stint that started at race time 300 (so dStintRaceTime is -300),
    // detection time 345: Q = 120 + 345 - 300 = 165 s.
    if (r.dStintRaceTime < 0) Q += r.dDetectionTime + r.dStintRaceTime;
    return Q;
}
// Styles 1 and 2 (lap races): the laps of the heat; no other style exists.
double LapCount(const structLane& r, int nStyle)
{
    if (nStyle == 1 || nStyle == 2) return r.dHeatLaps;
    BX_ASSERT(false, "Undefined duration style");
    return 0;
}
}  // namespace

CPrediction::CPrediction()
{
    // A cached round of 0 makes the first CalcDynamic compute the constants; the elapsed times are
    // already 0 from their initializers.
    Reset();
}

CPrediction* CPrediction::GetInstance()
{
    // The fast path reads without the lock; the second check under the lock keeps two threads from
    // both creating an instance.
    if (CPrediction* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_predictionInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CPrediction);
    return s_pInstance.load();
}

void CPrediction::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_predictionInstanceLock);
    // The pointer is cleared before the delete, so PeekInstance returns null from then on, and a
    // second call deletes null.
    delete s_pInstance.exchange(nullptr);
}

double CPrediction::StartLineOffset()
{
    // The start-line position read as hundredths of a lap.
    const int nPos = RunningRace() ? RunningRace()->GetStartLinePos() : 0;
    // With no running race the offset is F(0).
    return F(nPos / 100.0);
}

int CPrediction::ActiveLaneCount()
{
    int A = CActiveLanes::GetInstance()->CountActiveLanes();
    // With the half-track setting the lane count is halved.
    if (g_pSettings->HalfTrackUsed.Get()) A /= 2;
    return A;
}

void CPrediction::UpdateRaceConstants()
{
    TRACE_ENTER();
    const int nRound = static_cast<int>(g_pSettings->Round.Get());
    // The constants are kept per Round; Reset sets the cached round to 0, which forces a
    // recomputation.
    if (nRound == m_nCachedRound) return;
    m_nCachedRound = nRound;
    IRaceFormat* pFormat = RunningRace()->CurrentFormat();
    if (pFormat->AccumulatesRounds() && pFormat->HasResultsPerRound()) {
        m_nRounds = pFormat->GetNumberOfRounds();
        m_nRemainingRounds = m_nRounds - nRound + 1;
    } else {
        m_nRounds = 1;
        m_nRemainingRounds = 1;
    }
    // S is one driver's driving time in one round: a stint on each active lane. Example: stint 120
    // s, 4 lanes, 4 rounds, Round 2: S = 480, T = 1920, remaining = 3, D = 480 x (4 - 3) = 480.
    const int S = static_cast<int>(g_pSettings->StintTime.Get()) * ActiveLaneCount();
    m_nRaceTotal = m_nRounds * S;
    m_nDoneTime = S * (m_nRounds - m_nRemainingRounds);
}

double CPrediction::CalcDynamic(int nLane, bool bFinal)
{
    TRACE_ENTER();
    IRaceState* pRace = RunningRace();
    if (!pRace) return 0;
    // 1. The lane's driver.
    const structLane& r = pRace->GetLane(nLane);
    const int nEntry = r.nEntry;
    // A lane without a driver returns 0 and stores nothing.
    if (nEntry < 0) return 0;
    IRaceFormat* pFormat = pRace->CurrentFormat();
    // This check comes before the entry index check because ReCalcMono maps an out-of-range entry
    // to index 0.
    if (pFormat->UsesMonoPrediction()) return ReCalcMono(nLane, bFinal);
    if (!IsEntryIndex(nEntry)) return 0;

    // 2. The race constants of this round.
    UpdateRaceConstants();

    // 3. By the format's duration style.
    const double dStintTime = static_cast<double>(g_pSettings->StintTime.Get());
    double dPrediction = 0;
    const int nStyle = pFormat->GetDurationStyle();
    switch (nStyle) {
    case 0: {
        // Time race: the distance at the end of all rounds.
        double E = r.nTimeRaced + m_nDoneTime + dStintTime;
        if (!bFinal) {
            const double dLeft = CWatch::GetInstance()->GetRemainingTime();
            if (dLeft > 0) E = E - (dLeft + 0.04);
        }
        const double L = F(r.dDistance) - F(r.dCarriedDistance);
        // The earlier stored prediction is returned unchanged, and the elapsed time is not
        // updated.
        if (E < 0.5 || L < 0.5) return m_dPredictions[nEntry];  // too little to go by
        const double P = StartLineOffset();
        double m, L2;
        if (g_pSettings->ChallengeMode.Get()) {
            m = static_cast<double>(m_nRounds) * ActiveLaneCount();
            // k counts the stints already completed: E 250 with stint 120 gives k = floor(249.9 /
            // 120) = 2, so L2 = L - 3P, one start-line offset per started stint.
            const double k = std::floor((E - 0.1) / dStintTime);
            L2 = L - (k + 1) * P;
        } else {
            m = m_nRounds;
            // Without challenge mode, P is taken off once per round up to the current one.
            L2 = m_nRounds == 1 ? L - P : L - m_nCachedRound * P;
        }
        // The distance per second of driving is scaled to the whole race T. The m start-line
        // offsets and the carried distance are added back, and the sum is turned back into
        // sections.
        dPrediction = G(m_nRaceTotal * L2 / E + m * P + F(r.dCarriedDistance));
        // AdjustPrediction scales its corrections by this E.
        m_dElapsedTimes[nEntry] = E;
        break;
    }
    case 3: {
        // Every lane drives the laps: the time for all of them.
        const double W = CDistanceMath::GetInstance()->GetFirstLapFraction();
        // The Stint setting's first laps are only W of a lap each, so N counts them as W. Example:
        // W 0.5, 10.5 heat laps, Stint 1: N = 10.
        const double N = r.dHeatLaps + static_cast<double>(g_pSettings->Stint.Get()) * (W - 1);
        if (N <= 0) return m_dPredictions[nEntry];  // no lap yet
        const double M = ActiveLaneCount() * (dStintTime - 1 + W);
        // The time per counted lap is scaled to M laps. Example: 4 lanes, stint 20, W 0.5: M = 78;
        // with a driving time of 100 s the prediction is 780 s.
        dPrediction = DrivingTime(r) * M / N;
        break;
    }
    default:
        dPrediction = LapCount(r, nStyle);
        break;
    }

    // 4. Stored under the entry.
    m_dPredictions[nEntry] = dPrediction;
    return dPrediction;
}

double CPrediction::ReCalcMono(int nLane, bool bFinal)
{
    TRACE_ENTER();
    IRaceState* pRace = RunningRace();
    if (!pRace) return 0;
    const structLane& r = pRace->GetLane(nLane);
    // One stint on one lane.
    const double dStintTime = static_cast<double>(g_pSettings->StintTime.Get());
    // These constants replace the ones UpdateRaceConstants cached.
    m_nCachedRound = 1;
    m_nRounds = 1;
    m_nRemainingRounds = 1;
    m_nRaceTotal = static_cast<int>(g_pSettings->StintTime.Get());
    m_nDoneTime = 0;
    // The runs of the high-score list stand at entries beyond the lanes:
    // each keeps its own place.
    const int nIndex = IsEntryIndex(r.nEntry) ? r.nEntry : 0;

    double dPrediction = 0;
    const int nStyle = static_cast<int>(g_pSettings->RaceDurationStyle.Get());
    switch (nStyle) {
    case 0: {
        double E = dStintTime;
        // Unlike CalcDynamic, no 0.04 s is added to the remaining time here.
        if (!bFinal) E -= CWatch::GetInstance()->GetRemainingTime();
        const double L = F(r.dDistance) - F(r.dCarriedDistance);
        if (E < 0.5 || L < 0.5) return m_dPredictions[nIndex];
        const double P = StartLineOffset();
        // Example: L 10 laps, P 0.25, E 60 s of a 120 s stint, nothing carried: (9.75 / 60) x 120
        // + 0.25 = 19.75 laps, turned back into sections.
        dPrediction = G((L - P) / E * m_nRaceTotal + P + F(r.dCarriedDistance));
        m_dElapsedTimes[nIndex] = E;
        break;
    }
    case 3:
        if (r.dHeatLaps <= 0) return m_dPredictions[nIndex];  // no lap yet
        // The time per lap so far, times the stint's value, which serves here as a lap count.
        dPrediction = DrivingTime(r) * dStintTime / r.dHeatLaps;
        break;
    default:
        dPrediction = LapCount(r, nStyle);
        break;
    }
    m_dPredictions[nIndex] = dPrediction;
    return dPrediction;
}

void CPrediction::AdjustPrediction(int nEntry, double dOld, double dNew)
{
    TRACE_ENTER();
    if (!IsEntryIndex(nEntry)) return;
    const long nStyle = g_pSettings->RaceDurationStyle.Get();
    BX_ASSERT(nStyle <= 3, "Undefined duration style");
    // Only time races (style 0) are adjusted.
    if (nStyle != 0) return;
    const double dElapsed = m_dElapsedTimes[nEntry];
    if (dElapsed > 0) {
        double& dPrediction = m_dPredictions[nEntry];
        // The gain in distance over the elapsed time is extrapolated to T. Example: a correction
        // of +1 lap with E 100 and T 480 raises the prediction by 4.8 laps. An entry with no
        // elapsed time is left alone.
        dPrediction = G(F(dPrediction) + (F(dNew) - F(dOld)) / dElapsed * m_nRaceTotal);
    }
}

double CPrediction::GetPrediction(int nEntry) const
{
    return IsEntryIndex(nEntry) ? m_dPredictions[nEntry] : 0.0;
}

double CPrediction::GetElapsedTime(int nEntry) const
{
    return IsEntryIndex(nEntry) ? m_dElapsedTimes[nEntry] : 0.0;
}

void CPrediction::SaveNames()
{
    TRACE_ENTER();
    CEntryList* pList = CEntryList::GetInstance();
    for (int i = 0; i < eMaxEntries; ++i) m_strDriverNames[i] = pList->GetDriver(i);
}

void CPrediction::RemapByNames()
{
    TRACE_ENTER();
    CEntryList* pList = CEntryList::GetInstance();
    const int nCount = pList->GetCount();
    // Zeroed arrays leave 0 for new drivers and for indexes at or beyond the count. With duplicate
    // names, the first old index that matches wins.
    double dPredictions[eMaxEntries] = {};
    double dElapsed[eMaxEntries] = {};
    for (int i = 0; i < nCount && i < eMaxEntries; ++i) {
        const std::string strDriver = pList->GetDriver(i);
        for (int j = 0; j < eMaxEntries; ++j) {
            if (m_strDriverNames[j] == strDriver) {
                dPredictions[i] = m_dPredictions[j];
                dElapsed[i] = m_dElapsedTimes[j];
                break;
            }
        }
    }
    std::copy(std::begin(dPredictions), std::end(dPredictions), std::begin(m_dPredictions));
    std::copy(std::begin(dElapsed), std::end(dElapsed), std::begin(m_dElapsedTimes));
}

void CPrediction::Reset()
{
    TRACE_ENTER();
    m_nCachedRound = 0;
    // The elapsed times are kept.
    std::fill(std::begin(m_dPredictions), std::end(m_dPredictions), 0.0);
}
