// Defaults of the settings that are not plain constants: the built-in
// language, the lane rotation, the lane colours and the heat sizes that
// follow from the number of lanes. The settings table (SettingsCatalogue.inc)
// calls these while the store builds its items.
#pragma once

#include <string>

// The translator credit of the built-in English language.
inline constexpr const char* kDefaultTranslatorCredit = "Brexovant Team";

// "English - Brexovant Team": the default of the Language setting and the
// name of the built-in language's folder under "Language/".
std::string DefaultLanguage();

// Default lane rotation of the lane at array index nIndex (lane nIndex + 1):
// the next lane, lane 8 wrapping round to lane 1. Serves the full-track and
// the half-track rotation alike.
long DefaultLaneRotation(int nIndex);

// Number of lanes the default colours and rotation cover.
inline constexpr int kLaneColorCount = 8;

// A named lane colour: its name and its Windows RGB value (0x00BBGGRR, red in
// the low byte).
struct structNamedLaneColor
{
    const char* pszName;
    long nValue;
};

// The named lane colours, the eight default lane colours first ("Red" for
// lane 0 up to "Black" for lane 7), then "Gray" and "Pink".
inline constexpr structNamedLaneColor g_namedLaneColors[] = {
    {"Red", 0x5E66E5},    {"White", 0xFFFFFF},  {"Green", 0x97FF97}, {"Orange", 0x598FFF},
    {"Blue", 0xEACC78},   {"Yellow", 0x28FFFF}, {"Purple", 0xFF6FE2}, {"Black", 0xA4A4A4},
    {"Gray", 0xC8C8C8},   {"Pink", 0xCECAFF},
};

// Value of any name that is not in the table.
inline constexpr long kUnknownLaneColor = 0xC8C8C8;

// Value of a named colour, the name compared without regard to case;
// kUnknownLaneColor for any other name ("Custom" included).
long LaneColorValueByName(const std::string& strName);

// Default colour name of lane nLane (0..7); an empty text outside.
std::string DefaultLaneColorName(int nLane);
// Default colour value of lane nLane (0..7): the value of its default name.
long DefaultLaneColorRef(int nLane);

// Defaults computed from the number of lanes: at most one driver per lane in
// a heat; for the move-up heat race, half the lanes (rounded towards zero)
// seeded and the rest advancing.
long DefaultMaxDriversPerHeat(long nLanes);
long DefaultPromotingSeeding(long nLanes);
long DefaultPromotingAdvancing(long nLanes);
