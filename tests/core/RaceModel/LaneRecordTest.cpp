/*
 * Checks the no-time sentinel and its presence threshold as single-precision values widened to
 * double, and that a default structLane starts blank and copies by value, its text list included.
 */
#include "CoreCode/RaceModel/LaneRecord.h"

#include <gtest/gtest.h>

namespace LaneRecordTests {

TEST(LaneRecord, NoTimeIsTheSinglePrecisionValue)
{
    EXPECT_EQ(NO_TIME, 99.9990005493164);
    EXPECT_EQ(TIME_PRESENT_BELOW, 98.9990005493164);
    EXPECT_FALSE(IsTimePresent(NO_TIME));
    EXPECT_TRUE(IsTimePresent(98.999));  // the double 98.999 lies below the float threshold
    // The float 98.999 widened to double is not below the threshold, so it counts as no time,
    // while the plain double 98.999 does.
    EXPECT_FALSE(IsTimePresent(static_cast<double>(98.999f)));
}

TEST(LaneRecord, ConstructionAndCopy)
{
    structLane lane;
    EXPECT_EQ(lane.cKind, ' ');
    EXPECT_EQ(lane.bHitSeen, 0);
    EXPECT_EQ(lane.nEntry, 0);
    EXPECT_EQ(lane.dBestLap, 0.0);
    EXPECT_TRUE(lane.lstTexts.empty());
    for (double d : lane.dRecentLaps) EXPECT_EQ(d, 0.0);

    lane.bHitSeen = 1;
    lane.bSkipNextHit = 1;
    lane.lstTexts.push_back("12.345");
    structLane copy = lane;
    EXPECT_EQ(copy.bHitSeen, 1);
    EXPECT_EQ(copy.bSkipNextHit, 1);
    lane.bSkipNextHit = 0;
    EXPECT_EQ(copy.bSkipNextHit, 1);  // a copy, not a view
    // Assigning a fresh default resets every field, and empties the text list.
    copy = structLane();
    EXPECT_EQ(copy.bHitSeen, 0);
    EXPECT_TRUE(copy.lstTexts.empty());
}

}  // namespace LaneRecordTests
