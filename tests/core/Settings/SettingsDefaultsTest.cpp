/*
 * Checks the lane, colour, heat-size and language default helpers against fixed tables, including
 * indexes and names that match no colour.
 */
#include "CoreCode/Settings/SettingsDefaults.h"

#include <gtest/gtest.h>

#include <vector>

namespace SettingsDefaultsTests {

TEST(SettingsDefaults, LaneRotationMovesToTheNextLaneAndWraps)
{
    // Lane n rotates to lane n+1, and the last lane wraps to 1.
    const long expected[kLaneColorCount] = {2, 3, 4, 5, 6, 7, 8, 1};
    for (int i = 0; i < kLaneColorCount; ++i)
        EXPECT_EQ(DefaultLaneRotation(i), expected[i]) << "lane " << i + 1;
}

TEST(SettingsDefaults, LaneColoursAreTheStoredWindowsValues)
{
    struct Case { const char* name; long value; };
    // Decimal forms as they stand in settings files (red in the low byte).
    const Case cases[kLaneColorCount] = {
        {"Red", 6186725},     {"White", 16777215}, {"Green", 9961367},   {"Orange", 5869567},
        {"Blue", 15387768},   {"Yellow", 2686975}, {"Purple", 16740322}, {"Black", 10790052},
    };
    for (int i = 0; i < kLaneColorCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(DefaultLaneColorName(i), cases[i].name);
        EXPECT_EQ(DefaultLaneColorRef(i), cases[i].value);
    }
    // -1 and 8 lie outside the eight colours, and both give an empty name.
    EXPECT_EQ(DefaultLaneColorName(-1), "");
    EXPECT_EQ(DefaultLaneColorName(8), "");
}

TEST(SettingsDefaults, ColourNamesIgnoreCaseAndUnknownNamesAreGray)
{
    struct Case { const char* name; long value; };
    // Matching ignores case but does not trim: "Red " with a trailing space falls to the gray
    // value, as do the empty and the unknown names.
    const std::vector<Case> cases = {
        {"red", 0x5E66E5}, {"BLACK", 0xA4A4A4}, {"gray", 0xC8C8C8}, {"Pink", 0xCECAFF},
        {"Custom", 0xC8C8C8}, {"", 0xC8C8C8}, {"Red ", 0xC8C8C8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaneColorValueByName(c.name), c.value);
    }
}

TEST(SettingsDefaults, HeatSizesFollowTheNumberOfLanes)
{
    // The rows fit seeding = lanes / 2 rounded down and advancing = lanes minus seeding: 7 lanes
    // give 3 and 4, and 1 lane gives 0 and 1.
    struct Case { long lanes, maxDrivers, seeding, advancing; };
    const std::vector<Case> cases = {
        {1, 1, 0, 1}, {2, 2, 1, 1}, {5, 5, 2, 3}, {6, 6, 3, 3}, {7, 7, 3, 4}, {8, 8, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lanes);
        EXPECT_EQ(DefaultMaxDriversPerHeat(c.lanes), c.maxDrivers);
        EXPECT_EQ(DefaultPromotingSeeding(c.lanes), c.seeding);
        EXPECT_EQ(DefaultPromotingAdvancing(c.lanes), c.advancing);
    }
}

TEST(SettingsDefaults, LanguageIsEnglishWithTheTranslatorCredit)
{
    EXPECT_EQ(DefaultLanguage(), "English - Brexovant Team");
}

}  // namespace SettingsDefaultsTests
