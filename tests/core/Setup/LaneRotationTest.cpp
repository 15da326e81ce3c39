// The lane rotation buttons and the reduced-lane presets of the track setup,
// over the eight next-lane texts of a rotation.
#include "Dialogs/Logic/Setup/LaneRotation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace LaneRotationTests {

namespace {
// Passed as the inactive-lane text to every call, so an entry holding exactly this text marks a
// lane that takes no part in a rotation.
const std::string kNA = "(NA)";

// "2 3 4 1" as the entries of lanes 1..4; "0" in the list means left empty.
std::vector<std::string> Expected(const std::string& strList)
{
    std::vector<std::string> out;
    std::istringstream in(strList);
    std::string strWord;
    while (in >> strWord) out.push_back(strWord == "0" ? std::string() : strWord);
    return out;
}

std::vector<std::string> Head(const LaneTexts& entries, int n)
{
    // Copies the first n entries; n must not exceed the eight lanes.
    return std::vector<std::string>(entries.begin(), entries.begin() + n);
}

// Lane i leads to lane i+1 and lane 8 back to lane 1, so every entry starts out active.
LaneTexts AllActive() { return {"2", "3", "4", "5", "6", "7", "8", "1"}; }

// The next lane of each lane as a cycle starting at lane nStart: 2 -> 3 -> ... -> 2.
std::vector<int> Cycle(const LaneTexts& entries, int nStart)
{
    std::vector<int> cycle = {nStart};
    // Entries hold 1-based lane numbers, hence the n - 1 index; the cap of ten ends the walk when
    // a rotation never returns to nStart.
    for (int n = LeadingInteger(entries[static_cast<size_t>(nStart - 1)]); n != nStart && cycle.size() < 10;
         n = LeadingInteger(entries[static_cast<size_t>(n - 1)]))
        cycle.push_back(n);
    // nStart is appended even when the cap stopped the loop, so a broken cycle still ends in a
    // vector that fails the comparison.
    cycle.push_back(nStart);
    return cycle;
}
}  // namespace

TEST(LaneRotation, EveryButtonWithAllLanesActive)
{
    struct structRow
    {
        ERotationButton eButton;
        const char* pszName;
        // Indexed by lane count minus four, so results[0] is the four-lane rotation.
        const char* results[5];  // 4 .. 8 lanes
    };
    const structRow rows[] = {
        {ERotationButton::SimpleUp, "Simple up",
         {"2 3 4 1", "2 3 4 5 1", "2 3 4 5 6 1", "2 3 4 5 6 7 1", "2 3 4 5 6 7 8 1"}},
        {ERotationButton::SimpleDown, "Simple down",
         {"4 1 2 3", "5 1 2 3 4", "6 1 2 3 4 5", "7 1 2 3 4 5 6", "8 1 2 3 4 5 6 7"}},
        {ERotationButton::EuroUp, "European up",
         {"3 1 4 2", "3 1 5 2 4", "3 1 5 2 6 4", "3 1 5 2 7 4 6", "3 1 5 2 7 4 8 6"}},
        {ERotationButton::EuroDown, "European down",
         {"2 4 1 3", "2 4 1 5 3", "2 4 1 6 3 5", "2 4 1 6 3 7 5", "2 4 1 6 3 8 5 7"}},
        {ERotationButton::HalfUp, "Half track up",
         {"3 4 1 2", "3 4 1 2 0", "3 4 5 6 1 2", "3 4 5 6 1 2 0", "3 4 5 6 7 8 1 2"}},
        {ERotationButton::HalfDown, "Half track down",
         {"3 4 1 2", "0 4 5 2 3", "5 6 1 2 3 4", "0 6 7 2 3 4 5", "7 8 1 2 3 4 5 6"}},
        {ERotationButton::HalfUpAndDown, "Half track up/down",
         {"3 4 1 2", "3 4 1 2 0", "3 6 5 2 1 4", "3 6 5 2 1 4 0", "3 8 5 2 7 4 1 6"}},
        {ERotationButton::HalfDownAndUp, "Half track down/up",
         {"3 4 1 2", "3 4 1 2 0", "5 4 1 6 3 2", "5 4 1 6 3 2 0", "7 4 1 6 3 8 5 2"}},
    };
    for (const structRow& row : rows) {
        for (int nLanes = 4; nLanes <= 8; ++nLanes) {
            // Names the button and lane count in any failure message from this pass.
            SCOPED_TRACE(std::string(row.pszName) + ", lanes " + std::to_string(nLanes));
            LaneTexts entries = AllActive();
            // Lanes above the count keep what they hold.
            for (int i = nLanes; i < 8; ++i) entries[static_cast<size_t>(i)] = "x" + std::to_string(i);
            structRotationWork work;
            ApplyRotationButton(row.eButton, entries, std::to_string(nLanes), kNA, work);
            // For example, European up over 5 lanes expects lane 1 to lead to 3, lane 2 to 1 and
            // lane 3 to 5; the half-track buttons leave one lane empty when the count is odd.
            EXPECT_EQ(Head(entries, nLanes), Expected(row.results[nLanes - 4]));
            for (int i = nLanes; i < 8; ++i) EXPECT_EQ(entries[static_cast<size_t>(i)], "x" + std::to_string(i));
        }
    }
}

TEST(LaneRotation, InactiveLanesOneAndEightAreSkipped)
{
    auto Run = [](ERotationButton eButton) {
        LaneTexts entries = AllActive();
        // Lanes 1 and 8 are made inactive, and Run checks that they still hold "(NA)" after the
        // button.
        entries[0] = kNA;
        entries[7] = kNA;
        structRotationWork work;
        ApplyRotationButton(eButton, entries, "8", kNA, work);
        EXPECT_EQ(entries[0], kNA);
        EXPECT_EQ(entries[7], kNA);
        return entries;
    };
    // The walk starts at lane 2 because lane 1 is inactive; only the order of the six active lanes
    // is checked.
    EXPECT_EQ(Cycle(Run(ERotationButton::SimpleUp), 2), (std::vector<int>{2, 3, 4, 5, 6, 7, 2}));
    EXPECT_EQ(Cycle(Run(ERotationButton::EuroUp), 2), (std::vector<int>{2, 4, 6, 7, 5, 3, 2}));
    const LaneTexts half = Run(ERotationButton::HalfUp);
    // Half track up splits the six active lanes into two cycles of three, one over 2, 4, 6 and one
    // over 3, 5, 7.
    EXPECT_EQ(Cycle(half, 2), (std::vector<int>{2, 4, 6, 2}));
    EXPECT_EQ(Cycle(half, 3), (std::vector<int>{3, 5, 7, 3}));
    const LaneTexts upDown = Run(ERotationButton::HalfUpAndDown);
    EXPECT_EQ(Cycle(upDown, 2), (std::vector<int>{2, 4, 6, 2}));
    // The second cycle of the up/down button runs in reverse, 7 to 5 to 3.
    EXPECT_EQ(Cycle(upDown, 7), (std::vector<int>{7, 5, 3, 7}));
}

TEST(LaneRotation, PreparationAndStepsOverTypedAndInactiveEntries)
{
    // Typed text counts as active; "(NA)" does not; the lanes text is clamped.
    LaneTexts entries = {"abc", kNA, "3", kNA, "", "1", "7", "8"};
    structRotationWork work;
    PrepareRotation(entries, "6", kNA, work);
    EXPECT_EQ(work.nLaneCount, 6);
    EXPECT_EQ(work.nFirst, 0);
    EXPECT_EQ(work.nLast, 5);
    EXPECT_EQ(work.nActive, 4);
    // Preparation empties the active entries inside the count and keeps the rest as they were.
    EXPECT_EQ(entries, (LaneTexts{"", kNA, "", kNA, "", "", "7", "8"}));
    // Up from the first: lane index 1 is skipped; the last turns the direction.
    work.bUpwards = true;
    // Index 1 is inactive, so the upward step from 0 lands on 2.
    EXPECT_EQ(StepToNextLane(entries, 0, kNA, work), 2);
    EXPECT_FALSE(work.bEndReached);
    // Index 5 is the last active lane: reaching it sets bEndReached and turns the direction
    // downward.
    EXPECT_EQ(StepToNextLane(entries, 4, kNA, work), 5);
    EXPECT_TRUE(work.bEndReached);
    EXPECT_FALSE(work.bUpwards);
    // Downward steps skip inactive indices 3 and 1; reaching index 0 sets bEndReached again and
    // turns the direction back up.
    EXPECT_EQ(StepToNextLane(entries, 5, kNA, work), 4);
    EXPECT_EQ(StepToNextLane(entries, 4, kNA, work), 2);
    EXPECT_EQ(StepToNextLane(entries, 2, kNA, work), 0);
    EXPECT_TRUE(work.bEndReached);
    EXPECT_TRUE(work.bUpwards);

    // A lane count that is zero, negative, empty or not a number is clamped to 1.
    for (const char* pszLanes : {"0", "-3", "", "x"}) {
        LaneTexts one = AllActive();
        PrepareRotation(one, pszLanes, kNA, work);
        EXPECT_EQ(work.nLaneCount, 1) << pszLanes;
    }
    // A count too large for an int is clamped to the eight lanes rather than failing.
    PrepareRotation(entries, "99999999999999", kNA, work);
    EXPECT_EQ(work.nLaneCount, 8);
}

TEST(LaneRotation, ButtonsThatCannotApplyLeaveThePreparedEntries)
{
    // No active lane: nothing changes.
    LaneTexts none;
    none.fill(kNA);
    structRotationWork work;
    // Casting 0..7 covers the eight buttons, which relies on them being the enumerators 0 to 7.
    for (int b = 0; b < 8; ++b) {
        LaneTexts entries = none;
        ApplyRotationButton(static_cast<ERotationButton>(b), entries, "8", kNA, work);
        EXPECT_EQ(entries, none);
    }
    // Three active lanes: the simple buttons rotate them, the others leave them empty.
    for (int b = 0; b < 8; ++b) {
        const auto eButton = static_cast<ERotationButton>(b);
        LaneTexts entries = {"2", "3", "1", kNA, kNA, kNA, kNA, kNA};
        // With three active lanes only the simple buttons rotate them; the other six leave the
        // three entries empty.
        ApplyRotationButton(eButton, entries, "8", kNA, work);
        const std::vector<std::string> head = Head(entries, 3);
        if (eButton == ERotationButton::SimpleUp) EXPECT_EQ(head, Expected("2 3 1"));
        else if (eButton == ERotationButton::SimpleDown) EXPECT_EQ(head, Expected("3 1 2"));
        else EXPECT_EQ(head, Expected("0 0 0")) << b;
        EXPECT_EQ(entries[3], kNA);
    }
    // One active lane leads to itself.
    LaneTexts single = {kNA, kNA, "x", kNA, kNA, kNA, kNA, kNA};
    // A single active lane, lane 3, is given itself as its next lane.
    ApplyRotationButton(ERotationButton::SimpleUp, single, "8", kNA, work);
    EXPECT_EQ(single[2], "3");
}

TEST(LaneRotation, PresetsSetBothRotationsAndOnDeckLanes)
{
    struct structRow
    {
        EReducedLanes ePreset;
        int nLanes;
        const char* pszNormal;
        const char* pszHalf;
        const char* psz12;
        const char* pszAB;
    };
    // "-" is "(NA)" in a rotation and none for on-deck lane 2.
    const structRow rows[] = {
        {EReducedLanes::Full, 4, "2 3 4 1", "3 4 1 2", "1 -", "1 2"},
        {EReducedLanes::Full, 5, "2 3 4 5 1", "3 4 1 2 -", "1 -", "1 2"},
        {EReducedLanes::Full, 6, "2 3 4 5 6 1", "3 4 5 6 1 2", "1 -", "1 2"},
        {EReducedLanes::Full, 7, "2 3 4 5 6 7 1", "3 4 5 6 1 2 -", "1 -", "1 2"},
        {EReducedLanes::Full, 8, "2 3 4 5 6 7 8 1", "3 4 5 6 7 8 1 2", "1 -", "1 2"},
        {EReducedLanes::Low, 4, "2 1 - -", "1 2 - -", "1 -", "1 2"},
        {EReducedLanes::Low, 5, "2 1 - - -", "1 2 - - -", "1 -", "1 2"},
        {EReducedLanes::Low, 6, "2 3 1 - - -", "3 4 1 2 - -", "1 -", "1 2"},
        {EReducedLanes::Low, 7, "2 3 1 - - - -", "3 4 1 2 - - -", "1 -", "1 2"},
        {EReducedLanes::Low, 8, "2 3 4 1 - - - -", "3 4 1 2 - - - -", "1 -", "1 2"},
        {EReducedLanes::Mid, 4, "- 3 2 -", "- 2 3 -", "2 -", "2 3"},
        {EReducedLanes::Mid, 5, "- 3 4 2 -", "- 2 3 - -", "2 -", "2 3"},
        {EReducedLanes::Mid, 6, "- 3 4 5 2 -", "- 4 5 2 3 -", "2 -", "2 3"},
        {EReducedLanes::Mid, 7, "- - 4 5 3 - -", "- 4 5 2 3 - -", "3 -", "2 3"},
        {EReducedLanes::Mid, 8, "- - 4 5 6 3 - -", "- - 5 6 3 4 - -", "3 -", "3 4"},
        {EReducedLanes::High, 4, "- - 4 3", "- - 3 4", "3 -", "3 4"},
        {EReducedLanes::High, 5, "- - 4 5 3", "- - - 4 5", "3 -", "4 5"},
        {EReducedLanes::High, 6, "- - - 5 6 4", "- - 5 6 3 4", "4 -", "3 4"},
        {EReducedLanes::High, 7, "- - - 5 6 7 4", "- - - 6 7 4 5", "4 -", "4 5"},
        {EReducedLanes::High, 8, "- - - - 6 7 8 5", "- - - - 7 8 5 6", "5 -", "5 6"},
    };
    auto Rotation = [](const char* psz) {
        std::vector<std::string> out = Expected(psz);
        for (std::string& s : out)
            if (s == "-") s = kNA;
        return out;
    };
    for (const structRow& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.ePreset)) + "/" + std::to_string(row.nLanes));
        LaneTexts normal;
        LaneTexts half;
        // Filling with "?" shows that lanes beyond the count and every on-deck field are either
        // written or left untouched.
        normal.fill("?");
        half.fill("?");
        structOnDeckTexts onDeck{"?", "?", "?", "?"};
        // ASSERT ends this test at the first refused setup, because the checks below would only
        // repeat that failure.
        ASSERT_TRUE(FastLaneRotationSetup(ReducedLanePreset(row.ePreset), normal, half, onDeck,
                                          std::to_string(row.nLanes), kNA));
        EXPECT_EQ(Head(normal, row.nLanes), Rotation(row.pszNormal));
        EXPECT_EQ(Head(half, row.nLanes), Rotation(row.pszHalf));
        // On-deck lanes 1 and 2 are joined with a space, so Mid over 8 lanes compares "3 -".
        EXPECT_EQ(onDeck.str1 + " " + onDeck.str2, row.psz12);
        EXPECT_EQ(onDeck.strA + " " + onDeck.strB, row.pszAB);
        for (int i = row.nLanes; i < 8; ++i) {
            EXPECT_EQ(normal[static_cast<size_t>(i)], "?");
            EXPECT_EQ(half[static_cast<size_t>(i)], "?");
        }
    }
    // A lane count outside 4..8 changes nothing.
    for (const char* pszLanes : {"3", "9", "", "x", "0"}) {
        LaneTexts normal = AllActive();
        LaneTexts half = AllActive();
        structOnDeckTexts onDeck{"1", "-", "1", "2"};
        EXPECT_FALSE(FastLaneRotationSetup(ReducedLanePreset(EReducedLanes::Full), normal, half, onDeck, pszLanes,
                                           kNA));
        EXPECT_EQ(normal, AllActive());
        EXPECT_EQ(onDeck.str2, "-");
    }
}

}  // namespace LaneRotationTests
