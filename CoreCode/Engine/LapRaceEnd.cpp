/*
 * Foresees, under one mutex, the passing that ends a stint by laps. Arm stores each lane's count,
 * Tell refreshes a lane and drops the waiting passings the window took up, and OnPassingQueued
 * appends newer ones. Each of these then calls Foresee, which replays the lane's waiting passings
 * under the lap rule on a copy of its count. EndAt records the deciding passing, disarms and asks
 * the clock to end the run; GetEnd reads that end.
 */
#include "CoreCode/Engine/LapRaceEnd.h"

#include "CoreCode/Singletons/Watch.h"

#include <cmath>

void CLapRaceEnd::Arm(const structArming& arming)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_arming = arming;
    // Styles outside 1 to 3 leave it unarmed, so Tell and OnPassingQueued return at once.
    m_bArmed = arming.nStyle >= 1 && arming.nStyle <= 3;
    // Claims outlive Disarm and end only at Clear or the next Arm.
    m_bClaims = m_bArmed;
    for (int i = 0; i < eLanes; ++i) {
        m_waiting[i].clear();
        m_bLaneOffClaimed[i] = false;
        m_bLaneThrough[i] = false;
    }
    m_end = structStintEnd();
}

void CLapRaceEnd::Disarm()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bArmed = false;
    for (auto& waiting : m_waiting) waiting.clear();
}

void CLapRaceEnd::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bArmed = false;
    m_bClaims = false;
    for (auto& waiting : m_waiting) waiting.clear();
    m_end = structStintEnd();
}

void CLapRaceEnd::Tell(int nLane, const structLaneCount& count, bool bTookPassing)
{
    if (nLane < 0 || nLane >= eLanes) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bArmed) return;
    m_arming.lanes[nLane] = count;
    // The passings the window has taken up are its own now.
    std::deque<structPassing>& waiting = m_waiting[nLane];
    while (!waiting.empty() && static_cast<int32_t>(waiting.front().nSeq - count.nTakenSeq) <= 0) waiting.pop_front();
    Foresee(nLane, bTookPassing);
}

void CLapRaceEnd::OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick, bool bCounting,
                                  bool bRacingPower)
{
    if (nLane < 0 || nLane >= eLanes) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bArmed) return;
    // Told after the window took it up already: its count holds it.
    if (static_cast<int32_t>(nSeq - m_arming.lanes[nLane].nTakenSeq) <= 0) return;
    m_waiting[nLane].push_back(structPassing{nSeq, dTime, nTick, bCounting, bRacingPower});
    Foresee(nLane, false);
}

bool CLapRaceEnd::GetEnd(structStintEnd& end) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_end.bKnown) return false;
    end = m_end;
    return true;
}

bool CLapRaceEnd::ClaimLaneOff(int nLane)
{
    // A lane out of range is always the caller's to switch off.
    if (nLane < 0 || nLane >= eLanes) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    // Before an arming, or after Clear, no claim is kept: every caller switches its lane.
    if (!m_bClaims) return true;
    if (m_bLaneOffClaimed[nLane]) return false;
    m_bLaneOffClaimed[nLane] = true;
    return true;
}

bool CLapRaceEnd::Reached(const structLaneCount& count) const
{
    // Style 1 counts heat laps, styles 2 and 3 stint laps; with target 10, 9.5 laps have not
    // reached it.
    const double dLaps = m_arming.nStyle == 1 ? count.dHeatLaps : count.dStintLaps;
    return dLaps >= static_cast<double>(m_arming.nTarget);
}

void CLapRaceEnd::Foresee(int nLane, bool bTookPassing)
{
    structLaneCount count = m_arming.lanes[nLane];
    const bool bEveryLane = m_arming.nStyle == 3;
    // The window's own count, when the passing it took made the end.
    if (bTookPassing) {
        if (!bEveryLane && Reached(count)) {
            EndAt(count.dTakenTime, count.nTakenTick);
            return;
        }
        if (bEveryLane && count.bThrough && !m_bLaneThrough[nLane] &&
            LaneThrough(nLane, count.dTakenTime, count.nTakenTick))
            return;
    }
    // Reached without a passing (a lap added by hand): the window ends the
    // stint as it sees it.
    if (!bEveryLane && Reached(count)) return;
    // Style 3 stops here once the lane is through, or when the format takes no lane through.
    if (bEveryLane && (count.bThrough || m_bLaneThrough[nLane] || !m_arming.bLanesThrough)) return;
    // The waiting passings, each as the lap processing will take it.
    const structLapRule& rule = m_arming.rule;
    for (const structPassing& p : m_waiting[nLane]) {
        if (!p.bCounting) continue;
        const double dLap = structLapRule::LapTime(p.dTime, count.dPrevious);
        const double dMinimum = rule.Minimum(count.dRollCredit, p.bRacingPower);
        // The roll credit counts only once: it is zeroed after the first counting passing, short
        // or not, though its minimum was taken first.
        if (rule.bRollTime) count.dRollCredit = 0;
        // A short passing neither adds a lap nor moves dPrevious, so the next lap is still
        // measured from the last valid passing.
        if (rule.IsShort(dLap, dMinimum, count.dStintLaps)) continue;
        count.dPrevious = p.dTime;
        if (bEveryLane) {
            // Checked before the lap is added: with target 10 and 9 laps, this passing is the
            // tenth.
            if (count.dStintLaps + 1 >= static_cast<double>(m_arming.nTarget)) {
                LaneThrough(nLane, p.dTime, p.nTick);
                return;
            }
        }
        if (!m_arming.bChallenge) {
            // Without challenge mode the fractions drop before the lap is added: 2.6 laps become
            // 3.
            count.dStintLaps = std::floor(count.dStintLaps);
            count.dHeatLaps = std::floor(count.dHeatLaps);
        }
        count.dStintLaps += 1;
        count.dHeatLaps += 1;
        if (!bEveryLane && Reached(count)) {
            EndAt(p.dTime, p.nTick);
            return;
        }
    }
}

bool CLapRaceEnd::LaneThrough(int nLane, double dTime, uint32_t nTick)
{
    m_bLaneThrough[nLane] = true;
    bool bAllThrough = true;
    for (int i = 0; i < eLanes; ++i) {
        const structLaneCount& lane = m_arming.lanes[i];
        if (lane.bMustFinish && !lane.bThrough && !m_bLaneThrough[i]) bAllThrough = false;
    }
    if (bAllThrough) {
        // The last lane through ends the stint: the whole track goes off,
        // this lane with it, so the window's lap target switches it no more.
        m_bLaneOffClaimed[nLane] = true;
        EndAt(dTime, nTick);
        return true;
    }
    if (!m_bLaneOffClaimed[nLane]) {
        m_bLaneOffClaimed[nLane] = true;
        // Other lanes still drive: only this lane goes off, for the armed run.
        CWatch::GetInstance()->SwitchOffLanes(m_arming.nRun, 1u << nLane);
    }
    return false;
}

void CLapRaceEnd::EndAt(double dTime, uint32_t nTick)
{
    m_end.bKnown = true;
    m_end.nAt = nTick;
    m_end.dDeviceTime = dTime;
    m_end.nDeviceTimeAt = nTick;
    // Disarmed, later Tell and OnPassingQueued return early; m_end stays known until Arm or Clear.
    m_bArmed = false;
    for (auto& waiting : m_waiting) waiting.clear();
    CWatch::GetInstance()->EndLapRace(m_arming.nRun, nTick);
}
