/*
 * Builds lane rotations as texts. A button first empties the entries of the lanes in use, which
 * are those not holding the "(NA)" text, up to the clamped lane count. It then fills each of them
 * with the lane number its driver moves to. Simple buttons link the active lanes in a ring;
 * European and half-track buttons walk the active lanes with StepToNextLane, which skips "(NA)"
 * lanes and turns at the first and last active lane, writing one entry per step.
 * structRotationWork carries the direction, the end flag and the active-lane bounds between steps,
 * so PrepareRotation must run before any walk.
 */
#include "Dialogs/Logic/Setup/LaneRotation.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

#include <vector>

int LeadingInteger(const std::string& strText) { return CUtil::ParseLeadingInt(strText); }

namespace {
constexpr int kRotationLanes = 8;

int ClampedLaneCount(const std::string& strLanes)
{
    const int n = LeadingInteger(strLanes);
    // Clamped so the loops over entries stay inside the eight-element array: "0", "" or "-3" give
    // 1, and "12" gives 8.
    return n < 1 ? 1 : n > kRotationLanes ? kRotationLanes : n;
}

// entry(x) := y: lane index y shown as its lane number.
void SetEntry(LaneTexts& entries, int nIndex, int nTarget)
{
    // Indexes outside 0..7 are ignored, so a walk ending off the array writes nothing; the stored
    // text is one-based, so index 2 with target 4 stores "5".
    if (nIndex < 0 || nIndex >= kRotationLanes) return;
    entries[static_cast<size_t>(nIndex)] = CUtil::FormatC("%d", nTarget + 1);
}

// The next lane number of a preset as shown: "%d", or the "(NA)" text / "-" for 0.
std::string PresetText(int nValue, const std::string& strNone)
{
    return nValue == 0 ? strNone : CUtil::FormatC("%d", nValue);
}
}  // namespace

void PrepareRotation(LaneTexts& entries, const std::string& strLanes, const std::string& strNA,
                     structRotationWork& work)
{
    work.nLaneCount = ClampedLaneCount(strLanes);
    // -1 means no active lane found yet; the first non-"(NA)" entry replaces it, while nLast ends
    // at the highest such index, or stays 0 when there is none.
    work.nFirst = -1;
    work.nLast = 0;
    work.nActive = 0;
    for (int i = 0; i < work.nLaneCount; ++i) {
        std::string& strEntry = entries[static_cast<size_t>(i)];
        // Only the "(NA)" text makes a lane inactive; any other entry, whether a number or empty,
        // counts as active and is cleared.
        if (strEntry == strNA) continue;
        ++work.nActive;
        strEntry.clear();
        work.nLast = i;
        if (work.nFirst == -1) work.nFirst = i;
    }
}

int StepToNextLane(const LaneTexts& entries, int nCur, const std::string& strNA, structRotationWork& work)
{
    // Cleared on every call, so the flag only tells about this step.
    work.bEndReached = false;
    for (;;) {
        const int nIdx = work.bUpwards ? nCur + 1 : nCur - 1;
        // The buttons' starting points keep every step between the first and
        // the last active lane; a step beyond the lanes turns back here.
        if (nIdx < 0 || nIdx >= work.nLaneCount || nIdx == work.nFirst || nIdx == work.nLast) {
            work.bEndReached = true;
            work.bUpwards = !work.bUpwards;
            // Landing on the first or last active lane returns that lane; only a step off the
            // array returns nCur unchanged. Example: four active lanes 0..3, stepping upwards from
            // 2, reaches index 3, which is nLast, so 3 is returned, the flag is set and the
            // direction is now down.
            return nIdx < 0 || nIdx >= work.nLaneCount ? nCur : nIdx;
        }
        // Entries written earlier in the same walk also differ from "(NA)", so they still count as
        // active; "(NA)" lanes are passed over by moving nCur onto them and looping.
        if (entries[static_cast<size_t>(nIdx)] != strNA) return nIdx;
        nCur = nIdx;
    }
}

bool IsHalfTrackButton(ERotationButton eButton)
{
    return eButton == ERotationButton::HalfUp || eButton == ERotationButton::HalfDown ||
           eButton == ERotationButton::HalfUpAndDown || eButton == ERotationButton::HalfDownAndUp;
}

namespace {
void SimpleRotation(LaneTexts& entries, const std::string& strNA, const structRotationWork& work, bool bUp)
{
    std::vector<int> active;
    for (int i = 0; i < work.nLaneCount; ++i)
        if (entries[static_cast<size_t>(i)] != strNA) active.push_back(i);
    const size_t n = active.size();
    // Each active lane takes the next (up) or previous (down) active lane, wrapping round. With
    // lanes 1, 2 and 4 active, up gives 1→2, 2→4, 4→1 and down gives 1→4, 2→1, 4→2; a single
    // active lane points to itself.
    for (size_t k = 0; k < n; ++k) SetEntry(entries, active[k], active[bUp ? (k + 1) % n : (k + n - 1) % n]);
}

void EuropeanRotation(LaneTexts& entries, const std::string& strNA, structRotationWork& work, bool bUp)
{
    // Both directions walk upwards from the first active lane. EuroDown starts with the end flag
    // set, which skips the first single step, so its first entry moves one lane where EuroUp's
    // moves two.
    work.bUpwards = true;
    work.bEndReached = !bUp;
    int nCur = work.nFirst;
    int nTarget = work.nFirst;
    // Each round assigns one entry; a full cycle needs one per active lane.
    for (int nRound = 0; nRound < 4 * kRotationLanes; ++nRound) {
        // Until an end is reached, a round takes two steps and writes where the second lands; a
        // step landing on an end writes at once and lets the walk turn. EuroUp over four lanes
        // gives 1→3, 3→4, 4→2, 2→1, and EuroDown gives 1→2, 2→4, 4→3, 3→1.
        if (!work.bEndReached) {
            nCur = StepToNextLane(entries, nCur, strNA, work);
            if (work.bEndReached) {
                SetEntry(entries, nTarget, nCur);
                nTarget = nCur;
                // Back at the first active lane the ring is closed and the walk stops.
                if (nCur == work.nFirst) return;
                work.bEndReached = false;
                continue;
            }
        }
        nCur = StepToNextLane(entries, nCur, strNA, work);
        SetEntry(entries, nTarget, nCur);
        nTarget = nCur;
        if (nCur == work.nFirst) return;
    }
}

// Two steps from nFrom in the given direction; nFrom's entry names the lane
// reached, which is returned.
int AssignTwoSteps(LaneTexts& entries, int nFrom, bool bUp, const std::string& strNA, structRotationWork& work)
{
    // The direction is set afresh on each call, so a turn taken during the two steps does not
    // carry over to the next call.
    work.bUpwards = bUp;
    const int nTo = StepToNextLane(entries, StepToNextLane(entries, nFrom, strNA, work), strNA, work);
    SetEntry(entries, nFrom, nTo);
    return nTo;
}

void HalfTrackRotation(ERotationButton eButton, LaneTexts& entries, const std::string& strNA,
                       structRotationWork& work)
{
    const int nFirst = work.nFirst;
    const int nLast = work.nLast;
    // With four or more active lanes nRepeat is at least 1; six lanes give two two-step moves per
    // chain, and then each chain's last lane is pointed back to its start.
    const int nRepeat = work.nActive / 2 - 1;
    const bool bOdd = work.nActive % 2 != 0;
    auto Step = [&](int nCur, bool bUp) {
        work.bUpwards = bUp;
        return StepToNextLane(entries, nCur, strNA, work);
    };
    switch (eButton) {
    // Two upward chains, one starting at the first active lane and one at the next; with lanes
    // 1..6 this gives 1→3→5→1 and 2→4→6→2.
    case ERotationButton::HalfUp: {
        int a = nFirst;
        const int b = Step(nFirst, true);
        int c = b;
        for (int i = 0; i < nRepeat; ++i) {
            a = AssignTwoSteps(entries, a, true, strNA, work);
            c = AssignTwoSteps(entries, c, true, strNA, work);
        }
        SetEntry(entries, a, nFirst);
        SetEntry(entries, c, b);
        break;
    }
    // The same two chains built downwards from the last active lane and the one below it; with
    // four lanes this gives 4→2→4 and 3→1→3.
    case ERotationButton::HalfDown: {
        int a = nLast;
        const int b = Step(nLast, false);
        int c = b;
        for (int i = 0; i < nRepeat; ++i) {
            c = AssignTwoSteps(entries, c, false, strNA, work);
            a = AssignTwoSteps(entries, a, false, strNA, work);
        }
        SetEntry(entries, c, b);
        SetEntry(entries, a, nLast);
        break;
    }
    case ERotationButton::HalfUpAndDown:
    // One chain climbs and the other descends. Up/down with four lanes gives 1→3→1 and 4→2→4;
    // down/up starts one lane in from each end, giving 2→4→2 and 3→1→3. An odd count moves the
    // descending chain's start one lane further down.
    case ERotationButton::HalfDownAndUp: {
        int a = 0;
        int d = 0;
        if (eButton == ERotationButton::HalfUpAndDown) {
            a = nFirst;
            d = bOdd ? Step(nLast, false) : nLast;
        } else {
            a = Step(nFirst, true);
            const int x = bOdd ? Step(nLast, false) : nLast;
            d = Step(x, false);
        }
        const int a0 = eButton == ERotationButton::HalfUpAndDown ? nFirst : a;
        const int d0 = d;
        for (int i = 0; i < nRepeat; ++i) {
            a = AssignTwoSteps(entries, a, true, strNA, work);
            d = AssignTwoSteps(entries, d, false, strNA, work);
        }
        SetEntry(entries, a, a0);
        SetEntry(entries, d, d0);
        break;
    }
    default: break;
    }
}
}  // namespace

void ApplyRotationButton(ERotationButton eButton, LaneTexts& entries, const std::string& strLanes,
                         const std::string& strNA, structRotationWork& work)
{
    TRACE_ENTER();
    PrepareRotation(entries, strLanes, strNA, work);
    if (work.nActive == 0) return;
    // Reset here so the direction and flag left by a previous button do not affect this one.
    work.bUpwards = true;
    work.bEndReached = false;
    switch (eButton) {
    case ERotationButton::SimpleUp: SimpleRotation(entries, strNA, work, true); return;
    case ERotationButton::SimpleDown: SimpleRotation(entries, strNA, work, false); return;
    default: break;
    }
    if (work.nActive < 4) return;
    if (eButton == ERotationButton::EuroUp || eButton == ERotationButton::EuroDown)
        EuropeanRotation(entries, strNA, work, eButton == ERotationButton::EuroUp);
    else
        HalfTrackRotation(eButton, entries, strNA, work);
}

const structReducedLanePreset& ReducedLanePreset(EReducedLanes ePreset)
{
    static const structReducedLanePreset s_full{
        {{2, 3, 4, 1}, {2, 3, 4, 5, 1}, {2, 3, 4, 5, 6, 1}, {2, 3, 4, 5, 6, 7, 1}, {2, 3, 4, 5, 6, 7, 8, 1}},
        {{3, 4, 1, 2}, {3, 4, 1, 2, 0}, {3, 4, 5, 6, 1, 2}, {3, 4, 5, 6, 1, 2, 0}, {3, 4, 5, 6, 7, 8, 1, 2}},
        {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
        {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}};
    static const structReducedLanePreset s_low{
        {{2, 1, 0, 0}, {2, 1, 0, 0, 0}, {2, 3, 1, 0, 0, 0}, {2, 3, 1, 0, 0, 0, 0}, {2, 3, 4, 1, 0, 0, 0, 0}},
        {{1, 2, 0, 0}, {1, 2, 0, 0, 0}, {3, 4, 1, 2, 0, 0}, {3, 4, 1, 2, 0, 0, 0}, {3, 4, 1, 2, 0, 0, 0, 0}},
        {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
        {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}};
    static const structReducedLanePreset s_mid{
        {{0, 3, 2, 0}, {0, 3, 4, 2, 0}, {0, 3, 4, 5, 2, 0}, {0, 0, 4, 5, 3, 0, 0}, {0, 0, 4, 5, 6, 3, 0, 0}},
        {{0, 2, 3, 0}, {0, 2, 3, 0, 0}, {0, 4, 5, 2, 3, 0}, {0, 4, 5, 2, 3, 0, 0}, {0, 0, 5, 6, 3, 4, 0, 0}},
        {{2, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 0}},
        {{2, 3}, {2, 3}, {2, 3}, {2, 3}, {3, 4}}};
    static const structReducedLanePreset s_high{
        {{0, 0, 4, 3}, {0, 0, 4, 5, 3}, {0, 0, 0, 5, 6, 4}, {0, 0, 0, 5, 6, 7, 4}, {0, 0, 0, 0, 6, 7, 8, 5}},
        {{0, 0, 3, 4}, {0, 0, 0, 4, 5}, {0, 0, 5, 6, 3, 4}, {0, 0, 0, 6, 7, 4, 5}, {0, 0, 0, 0, 7, 8, 5, 6}},
        {{3, 0}, {3, 0}, {4, 0}, {4, 0}, {5, 0}},
        {{3, 4}, {4, 5}, {3, 4}, {4, 5}, {5, 6}}};
    // The tables are function-local statics built once; Full, and any value outside the three
    // named here, returns the full table.
    switch (ePreset) {
    case EReducedLanes::Low: return s_low;
    case EReducedLanes::Mid: return s_mid;
    case EReducedLanes::High: return s_high;
    case EReducedLanes::Full: break;
    }
    return s_full;
}

bool FastLaneRotationSetup(const structReducedLanePreset& preset, LaneTexts& normal, LaneTexts& half,
                           structOnDeckTexts& onDeck, const std::string& strLanes, const std::string& strNA)
{
    TRACE_ENTER();
    // Not clamped: the raw leading integer decides, so "3" or "9" changes nothing and returns
    // false.
    const int n = LeadingInteger(strLanes);
    if (n < 4 || n > kRotationLanes) return false;
    // Four lanes use row 0 and eight lanes use row 4.
    const size_t nRow = static_cast<size_t>(n - 4);
    // Only lanes 1..n are written, and a 0 in the table becomes the "(NA)" text.
    for (int i = 0; i < n; ++i) {
        normal[static_cast<size_t>(i)] = PresetText(preset.normal[nRow][i], strNA);
        half[static_cast<size_t>(i)] = PresetText(preset.half[nRow][i], strNA);
    }
    // The on-deck fields show "-" in place of a 0.
    onDeck.str1 = PresetText(preset.onDeck12[nRow][0], "-");
    onDeck.str2 = PresetText(preset.onDeck12[nRow][1], "-");
    onDeck.strA = PresetText(preset.onDeckAB[nRow][0], "-");
    onDeck.strB = PresetText(preset.onDeckAB[nRow][1], "-");
    return true;
}
