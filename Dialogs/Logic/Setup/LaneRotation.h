// Lane rotations of the track setup: for every lane, the lane its driver
// moves to next. Two rotations are kept, the normal one and the half-track
// one; each is eight texts (lanes 1..8): the next lane's number, the "(NA)"
// text of a lane not used in that rotation, or, while a button works, empty.
//
// Everything here works on those texts only (and on the lanes text the
// dialog shows): the eight rotation buttons, which build a rotation over the
// lanes in use, and the four reduced-lane presets, which set both rotations
// and the four on-deck lanes for four to eight lanes. Entries of lanes above
// the lane count are never touched.
#pragma once

#include <array>
#include <string>

using LaneTexts = std::array<std::string, 8>;

// The leading integer of a text typed into a field: leading blanks, an
// optional sign, digits; no digits give 0; beyond the int range the nearest
// limit (CUtil::ParseLeadingInt under the name the rotation's users know).
int LeadingInteger(const std::string& strText);

// The working state of one button's work.
struct structRotationWork
{
    bool bUpwards = true;      // step direction: towards higher lane numbers
    bool bEndReached = false;  // the last step reached the first or last active lane
    int nFirst = -1;           // first active lane index, -1 when none
    int nLast = 0;             // last active lane index
    int nActive = 0;           // number of active lanes
    int nLaneCount = 0;        // lanes text's leading integer, clamped to 1..8
};

// Preparation step: every lane up to the lane count whose entry is not the
// "(NA)" text is active and has its entry emptied.
void PrepareRotation(LaneTexts& entries, const std::string& strLanes, const std::string& strNA,
                     structRotationWork& work);
// One step from lane index nCur to the next active lane index in the
// current direction; at the first or last active lane the direction turns
// and the end-reached flag is set.
int StepToNextLane(const LaneTexts& entries, int nCur, const std::string& strNA, structRotationWork& work);

enum class ERotationButton {
    SimpleUp,        // "Simple up" (normal rotation)
    SimpleDown,      // "Simple down"
    EuroUp,          // "European up"
    EuroDown,        // "European down"
    HalfUp,          // "Half track up" (half-track rotation)
    HalfDown,        // "Half track down"
    HalfUpAndDown,   // "Half track up/down"
    HalfDownAndUp,   // "Half track down/up"
};
// True for the buttons of the half-track rotation.
bool IsHalfTrackButton(ERotationButton eButton);

// Runs one button over the entries of its rotation: the preparation step,
// then the new rotation over the active lanes. With no active lane, or with
// fewer than four for the European and half-track buttons, the entries stay
// as the preparation left them.
void ApplyRotationButton(ERotationButton eButton, LaneTexts& entries, const std::string& strLanes,
                         const std::string& strNA, structRotationWork& work);

// The fixed data of one reduced-lane preset, for 4 to 8 lanes (row lanes - 4):
// next lane of lanes 1..n in both rotations (0: not used), on-deck lanes
// 1 and 2, and A and B (0: none).
struct structReducedLanePreset
{
    int normal[5][8];
    int half[5][8];
    int onDeck12[5][2];
    int onDeckAB[5][2];
};
enum class EReducedLanes { Full, Low, Mid, High };
const structReducedLanePreset& ReducedLanePreset(EReducedLanes ePreset);

// The four on-deck texts: lane 1, lane 2, lane A, lane B.
struct structOnDeckTexts
{
    std::string str1;
    std::string str2;
    std::string strA;
    std::string strB;
};

// Applies a preset for the lane count of the lanes text; false (nothing
// changed) when that count is not 4..8.
bool FastLaneRotationSetup(const structReducedLanePreset& preset, LaneTexts& normal, LaneTexts& half,
                           structOnDeckTexts& onDeck, const std::string& strLanes, const std::string& strNA);
