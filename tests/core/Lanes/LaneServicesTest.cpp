/*
 * Unit tests for the lane services: section-based distance arithmetic, lane colours with their
 * black and dark-black rule and write-through to the settings, active-lane and on-deck searches,
 * speed texts, the offered digital modes and the race setup values read from settings. The static
 * helpers (AddOn, AdjustBlack, FindOnDeckLane, Speed) are checked with tables of cases. The
 * singleton services are driven through g_pSettings inside a CLaneFixture. CDigital is destroyed
 * and recreated after a host flag changes, because its offered modes are fixed when the instance
 * is made.
 */
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "LaneTestFixture.h"
#include "RaceManagers/RaceSetupValues.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <vector>

namespace LaneServicesTests {

namespace {
// Link runtime whose server always reports running, so the on-deck lookup sees a live link while
// the coordination mode selects virtual lanes.
class CRunningLink : public CNullLinkRuntime
{
public:
    bool IsServerRunning() override { return true; }
};
}  // namespace

TEST(DistanceMath, SectionArithmetic)
{
    // Selects which CDistanceMath helper a case calls; b is ignored by the two conversions.
    enum EOp { eAdd, eSubtract, eToSections, eToFraction };
    struct Case { const char* name; long sections; EOp op; double a, b, expected; };
    // Distances are laps plus a decimal part that counts sections, not a lap fraction: with 4
    // sections, 2.3 means two laps and three sections. A sum carries when the sections reach the
    // track's count: 2.3 + 1.2 gives 3 + 2 = 5 sections, which is one lap and one section, so 4.1.
    // A difference borrows a lap: 3.1 - 1.3 gives 1 + 4 - 3 = 2 sections and 3 - 1 - 1 = 1 lap, so
    // 1.2.
    const std::vector<Case> cases = {
        {"10 sections: 1.9 + 0.1 carries into a lap", 10, eAdd, 1.9, 0.1, 2.0},
        {"10 sections: 1.4 + 0.3 stays in the lap", 10, eAdd, 1.4, 0.3, 1.7},
        {"4 sections: 2.3 + 1.2", 4, eAdd, 2.3, 1.2, 4.1},
        {"4 sections: 2.1 + 1.1 no carry", 4, eAdd, 2.1, 1.1, 3.2},
        {"4 sections: 3.1 - 1.3 borrows a lap", 4, eSubtract, 3.1, 1.3, 1.2},
        {"4 sections: 3.3 - 1.1", 4, eSubtract, 3.3, 1.1, 2.2},
        {"8 sections: 0.7 + 0.7", 8, eAdd, 0.7, 0.7, 1.6},
        {"100 sections: 1.99 + 0.01", 100, eAdd, 1.99, 0.01, 2.0},
        {"100 sections: 3.75 + 0.50", 100, eAdd, 3.75, 0.50, 4.25},
        {"100 sections: 5.10 - 2.30", 100, eSubtract, 5.10, 2.30, 2.8},
        {"100 sections: 5.30 - 2.30", 100, eSubtract, 5.30, 2.30, 3.0},
        {"4 sections: half a lap is 2 sections", 4, eToSections, 2.5, 0, 2.2},
        {"4 sections: 2 sections are half a lap", 4, eToFraction, 2.2, 0, 2.5},
        {"100 sections: sections are the fraction", 100, eToSections, 7.25, 0, 7.25},
        {"no sections: the fraction stays", 0, eToFraction, 3.4, 0, 3.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double d = 0;
        switch (c.op) {
        case eAdd: d = CDistanceMath::AddOn(c.a, c.b, c.sections); break;
        case eSubtract: d = CDistanceMath::SubtractOn(c.a, c.b, c.sections); break;
        // LapFractionToSectionsOn turns a true lap fraction into the section form: .5 of 4
        // sections is 2 sections, so 2.5 becomes 2.2. With 100 sections the two forms coincide,
        // and with 0 sections the value is left as it is.
        case eToSections: d = CDistanceMath::LapFractionToSectionsOn(c.a, c.sections); break;
        case eToFraction: d = CDistanceMath::SectionsToLapFractionOn(c.a, c.sections); break;
        }
        // A tolerance is needed because results such as 4.1 have no exact binary double.
        EXPECT_NEAR(d, c.expected, 1e-9);
    }
    // SectionDivisor is the scale of the section digits: tracks of up to 10 sections use tenths,
    // so 11 sections already needs hundredths.
    EXPECT_EQ(CDistanceMath::SectionDivisor(10), 10);
    EXPECT_EQ(CDistanceMath::SectionDivisor(11), 100);
    // LastSectionFraction is the decimal part of the highest section, (sections - 1) / divisor:
    // 3/10 for 4 sections and 99/100 for 100.
    EXPECT_DOUBLE_EQ(CDistanceMath::LastSectionFraction(4), 0.3);
    EXPECT_DOUBLE_EQ(CDistanceMath::LastSectionFraction(100), 0.99);
    // IsWholeLapValue allows a small rounding slack: 3.004 counts as a whole lap, 3.006 does not.
    EXPECT_TRUE(CDistanceMath::IsWholeLapValue(3.0));
    EXPECT_TRUE(CDistanceMath::IsWholeLapValue(3.004));
    EXPECT_FALSE(CDistanceMath::IsWholeLapValue(3.006));
}

TEST(DistanceMath, FirstLapFractionFromSettings)
{
    CLaneFixture f;
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    // With 100 sections and the start line at section 25, the first lap is 75 of 100 sections,
    // 0.75. Reversing the direction leaves 25 sections, 0.25, and with no sections the fraction is
    // 0.
    g_pSettings->TrackSections.Set(100);
    g_pSettings->StartLinePos.Set(25);
    EXPECT_DOUBLE_EQ(pMath->GetFirstLapFraction(), 0.75);
    g_pSettings->ReverseTrackDirection.Set(true);
    EXPECT_DOUBLE_EQ(pMath->GetFirstLapFraction(), 0.25);
    g_pSettings->TrackSections.Set(0);
    EXPECT_DOUBLE_EQ(pMath->GetFirstLapFraction(), 0.0);

    // The instance methods take TrackSections from the settings, so with 4 sections they match the
    // static cases. The conversions undo each other: 1.75 becomes 1 lap and 3 sections, 1.3, and
    // then 1.75 again.
    g_pSettings->TrackSections.Set(4);
    EXPECT_NEAR(pMath->Add(2.3, 1.2), 4.1, 1e-9);
    EXPECT_NEAR(pMath->Subtract(3.1, 1.3), 1.2, 1e-9);
    EXPECT_NEAR(pMath->SectionsToLapFraction(pMath->LapFractionToSections(1.75)), 1.75, 1e-9);
}

TEST(LaneColours, BlackAdjustment)
{
    using C = CLaneColours;
    // Each case holds the eight lane colour values before and after AdjustBlack.
    struct Case { const char* name; long in[8]; long out[8]; };
    // The cases show the rule: if any lane is gray, plain black lanes become dark black; if none
    // is gray, dark black lanes become plain black. Every other value is left as it is.
    const std::vector<Case> cases = {
        {"gray present: black darkened", {0x5E66E5, C::eGray, 0, 0, 0, 0, 0, C::eBlack},
         {0x5E66E5, C::eGray, 0, 0, 0, 0, 0, C::eDarkBlack}},
        {"no gray: dark black brightened", {C::eDarkBlack, 1, 2, 3, 4, 5, 6, C::eDarkBlack},
         {C::eBlack, 1, 2, 3, 4, 5, 6, C::eBlack}},
        {"gray and dark black stay", {C::eGray, C::eDarkBlack, 0, 0, 0, 0, 0, 0},
         {C::eGray, C::eDarkBlack, 0, 0, 0, 0, 0, 0}},
        {"neither", {1, 2, 3, 4, 5, 6, 7, C::eBlack}, {1, 2, 3, 4, 5, 6, 7, C::eBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AdjustBlack rewrites the array it is given, so each case works on a copy of its input.
        long values[8];
        for (int i = 0; i < 8; ++i) values[i] = c.in[i];
        CLaneColours::AdjustBlack(values);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], c.out[i]) << "lane " << i;
    }
}

TEST(LaneColours, NamesValuesAndWriteThrough)
{
    CLaneFixture f;
    // Lane 3 gray, lane 8 black (lane 8 keeps its default "Black").
    g_pSettings->LaneColor[2].Set("Gray");
    // Lane 3 is made gray in the settings before the first GetInstance, and lane 8 already reads
    // as dark black, so the service applies the settings and the black rule when it is created.
    CLaneColours* pColours = CLaneColours::GetInstance();
    EXPECT_EQ(pColours->GetColour(0), 0x5E66E5);
    EXPECT_EQ(pColours->GetColour(2), CLaneColours::eGray);
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eDarkBlack);

    // Lane 3 to blue: black is plain black again, on screen and in the file.
    EXPECT_TRUE(pColours->SetColour(2, "Blue", 0));
    // Once no lane is gray, SetColour reruns the black rule and lane 8 is plain black again. Both
    // the name and the value go straight into LaneColor and LaneColorRef.
    EXPECT_EQ(pColours->GetColour(2), 0xEACC78);
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eBlack);
    EXPECT_EQ(g_pSettings->LaneColor[2].Get(), "Blue");
    EXPECT_EQ(g_pSettings->LaneColorRef[2].Get(), 0xEACC78);
    EXPECT_EQ(g_pSettings->LaneColorRef[7].Get(), CLaneColours::eBlack);
    // SetColour returns true only when the lane's colour actually changes, so repeating "Blue"
    // returns false.
    EXPECT_FALSE(pColours->SetColour(2, "Blue", 0x123456));  // the value counts only for "Custom"

    // Names are looked up without regard to case, but "custom" is no custom colour.
    EXPECT_TRUE(pColours->SetColour(4, "yELLOW", 0));
    EXPECT_EQ(pColours->GetColour(4), 0x28FFFF);
    // Lower-case "custom" is an unknown name. It gets the gray value and keeps its own text as the
    // label. Because lane 2 now counts as gray, lane 8 turns dark black again.
    EXPECT_TRUE(pColours->SetColour(1, "custom", 0x123456));
    EXPECT_EQ(pColours->GetColour(1), CLaneColours::eGray);
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eDarkBlack);  // gray again
    EXPECT_EQ(pColours->GetColourLabel(1), "custom");

    // A custom colour keeps its own value and is labelled "***".
    EXPECT_TRUE(pColours->SetColour(3, "Custom", 0x112233));
    EXPECT_EQ(pColours->GetColour(3), 0x112233);
    EXPECT_EQ(pColours->GetColourLabel(3), "***");
    EXPECT_EQ(pColours->GetColourNameTranslated(3), "Custom");
    // Setting the same custom value again is no change and returns false. A new value is a change,
    // and it is written to LaneColorRef.
    EXPECT_FALSE(pColours->SetColour(3, "Custom", 0x112233));
    EXPECT_TRUE(pColours->SetColour(3, "Custom", 0x332211));
    EXPECT_EQ(g_pSettings->LaneColorRef[3].Get(), 0x332211);

    // Lanes outside 0..7.
    EXPECT_EQ(pColours->GetColourName(8), "Gray");
    EXPECT_EQ(pColours->GetColour(-1), CLaneColours::eGray);
    EXPECT_EQ(pColours->GetColourNameTranslated(8), "Gray");
    EXPECT_FALSE(pColours->SetColour(8, "Red", 0));
    EXPECT_FALSE(pColours->SetColour(-1, "Red", 0));

    // Names and labels in the user's language.
    EXPECT_EQ(pColours->GetColourNameTranslated(0), "Red");
    pColours->SetColour(0, "White", 0);
    EXPECT_EQ(pColours->GetColourLabel(0), "White");
    // GetColourLabel goes through the dictionary's translated text table, while GetColourName
    // keeps the name from the settings. The entry is cleared and the dictionary destroyed
    // afterwards, so later tests see no translation.
    CDictionary::GetInstance();
    TranslatedTextTable[151] = "Weiss";
    EXPECT_EQ(pColours->GetColourLabel(0), "Weiss");
    EXPECT_EQ(pColours->GetColourName(0), "White");
    TranslatedTextTable[151].clear();
    CDictionary::DestroyInstance();

    // After a restart the colours come back from the settings.
    f.Restart();
    pColours = CLaneColours::GetInstance();
    EXPECT_EQ(pColours->GetColourName(3), "Custom");
    EXPECT_EQ(pColours->GetColour(3), 0x332211);
    EXPECT_EQ(pColours->GetColour(1), CLaneColours::eGray);
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eDarkBlack);
    EXPECT_FALSE(pColours->IsChanged());
}

TEST(LaneColours, RevertGoesBackToTheLastCommit)
{
    CLaneFixture f;
    CLaneColours* pColours = CLaneColours::GetInstance();
    // CommitChanges sets the point that RevertChanges returns to, and IsChanged reports edits made
    // since then.
    pColours->SetColour(0, "Custom", 0x010203);
    pColours->CommitChanges();
    EXPECT_FALSE(pColours->IsChanged());
    pColours->SetColour(0, "Pink", 0);
    pColours->SetColour(5, "Gray", 0);
    EXPECT_TRUE(pColours->IsChanged());
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eDarkBlack);
    // RevertChanges restores the committed names and values and reapplies the black rule. It also
    // writes them back into the settings: lane 6 is "Yellow" again in LaneColor and lane 8 plain
    // black in LaneColorRef.
    pColours->RevertChanges();
    EXPECT_EQ(pColours->GetColourName(0), "Custom");
    EXPECT_EQ(pColours->GetColour(0), 0x010203);
    EXPECT_EQ(pColours->GetColourName(5), "Yellow");
    EXPECT_EQ(pColours->GetColour(7), CLaneColours::eBlack);
    EXPECT_EQ(g_pSettings->LaneColorRef[7].Get(), CLaneColours::eBlack);
    EXPECT_EQ(g_pSettings->LaneColor[5].Get(), "Yellow");
}

TEST(ActiveLanes, OnDeckSearch)
{
    // rotation has one entry per lane, 0 meaning the lane is out. set is the 1-based on-deck lane
    // and lanes is the number of lanes on the track.
    struct Case { const char* name; long set; long rotation[8]; long lanes; long expected; };
    // FindOnDeckLane keeps set when its lane is active; otherwise it searches upward and wraps to
    // lane 1, looking only at lanes 1..lanes. For example, set 3 with lanes 3 and 4 out gives 5.
    // With every lane out it returns 0 instead of looping, and a set of 0 or below comes back
    // unchanged.
    const std::vector<Case> cases = {
        {"active lane stays", 3, {2, 3, 4, 5, 6, 1, 0, 0}, 6, 3},
        {"lanes 3 and 4 out: 5", 3, {2, 5, 0, 0, 6, 1, 0, 0}, 6, 5},
        {"lanes 3 to 6 out: wraps to 1", 3, {2, 1, 0, 0, 0, 0, 0, 0}, 6, 1},
        {"wraps past the last lane", 6, {2, 3, 4, 5, 6, 0, 0, 0}, 6, 1},
        {"lanes beyond the track are not searched", 5, {0, 0, 0, 4, 0, 0, 0, 8}, 6, 4},
        {"all lanes out: none, and no hang", 2, {0, 0, 0, 0, 0, 0, 0, 0}, 8, 0},
        {"all lanes out, set beyond the track", 12, {0, 0, 0, 0, 0, 0, 0, 0}, 8, 0},
        {"no on-deck lane", 0, {2, 3, 4, 5, 6, 1, 0, 0}, 6, 0},
        {"negative stays", -1, {2, 3, 4, 5, 6, 1, 0, 0}, 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CActiveLanes::FindOnDeckLane(c.set, c.rotation, c.lanes), c.expected);
    }
}

TEST(ActiveLanes, FromSettingsAndLink)
{
    CLaneFixture f;
    CActiveLanes* pLanes = CActiveLanes::GetInstance();
    // Rotation entries of 0 or below count as out, so entries 2 and 3 leave 4 of 6 lanes active.
    // Both on-deck settings, 3 and 4, land on those lanes and move up to 5. An index past the
    // track is not active, and a negative one has rotation 0.
    g_pSettings->NumberOfLanes.Set(6);
    g_pSettings->LaneRotation[2].Set(0);
    g_pSettings->LaneRotation[3].Set(-1);
    g_pSettings->OnDeckLane.Set(3);
    g_pSettings->OnDeckLane2.Set(4);
    EXPECT_EQ(pLanes->CountActiveLanes(), 4);
    EXPECT_TRUE(pLanes->IsLaneInactive(2));
    EXPECT_TRUE(pLanes->IsLaneActive(4));
    EXPECT_FALSE(pLanes->IsLaneActive(8));
    EXPECT_EQ(pLanes->GetLaneRotation(-1), 0);
    EXPECT_EQ(pLanes->GetOnDeckLane(), 5);
    EXPECT_EQ(pLanes->GetOnDeckLane2(), 5);

    // Half track: its own rotation and on-deck keys.
    g_pSettings->HalfTrackUsed.Set(true);
    g_pSettings->LaneRotationHalf[0].Set(0);
    g_pSettings->OnDeckLaneA.Set(1);
    g_pSettings->OnDeckLaneB.Set(3);
    EXPECT_EQ(pLanes->CountActiveLanes(), 5);
    EXPECT_EQ(pLanes->GetOnDeckLane(), 2);
    EXPECT_EQ(pLanes->GetOnDeckLane2(), 3);

    // Virtual lanes over a running link: the first track starts on lane 1,
    // the last on its last lane, the others have no on-deck lane.
    CRunningLink link;
    CScopedService<CLinkRuntimeSeam> linkRuntimeInstalled(&link);
    // Mode 3 with the link running uses virtual lanes over tracks A, B and C, whose third argument
    // is the record's origin. Track 1 gets first on-deck lane 1 and track 2 gets none. Track 3's
    // second on-deck lane is 6, equal to this copy's NumberOfLanes setting.
    g_pSettings->CoordinationMode.Set(3);
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    pTracks->UpdateFromText("TrackNumber=1 NumberOfLanes=6 TrackName=\"A\"", 0);
    pTracks->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"B\"", 3);
    pTracks->UpdateFromText("TrackNumber=3 NumberOfLanes=4 TrackName=\"C\"", 4);
    struct Case { long track; long deck1; long deck2; };
    for (const Case& c : std::vector<Case>{{1, 1, 0}, {2, 0, 0}, {3, 0, 6}}) {
        SCOPED_TRACE(c.track);
        g_pSettings->RemoteTrackNumber.Set(c.track);
        EXPECT_EQ(pLanes->GetOnDeckLane(), c.deck1);
        EXPECT_EQ(pLanes->GetOnDeckLane2(), c.deck2);
    }
    g_pSettings->CoordinationMode.Set(2);  // track rotation: the lanes of the settings again
    EXPECT_EQ(pLanes->GetOnDeckLane(), 2);
    // Destroying these singletons keeps this test's track list and link role out of later tests.
    CMultiTrackConfiguration::DestroyInstance();
    CLinkRole::DestroyInstance();
}

TEST(SpeedDisplay, Speeds)
{
    // Lap time is in seconds, and the scale is "1:N". Expected speeds are length / lap * 3.6,
    // times N: 25 / 5 * 3.6 = 18, times 32 = 576. With us set, the same figure is divided by 5.28.
    struct Case { const char* name; double lap; long length; bool us; const char* scale; double speed; };
    const std::vector<Case> cases = {
        {"25 m in 5 s", 5.0, 25, false, "1:1", 18.0},
        {"scaled 1:32", 5.0, 25, false, "1:32", 576.0},
        {"feet and mph", 5.0, 25, true, "1:1", 25.0 / 5.0 * 3.6 / 5.28},
        {"no lap time", 0.0, 25, false, "1:32", 0.0},
        {"negative", -1.0, 25, false, "1:1", 0.0},
        {"no-time value (single precision)", static_cast<double>(99.999f), 25, false, "1:1", 0.0},
        {"99.999 in double is below it", 99.999, 25, false, "1:1", 25 / 99.999 * 3.6},
        {"just below no time", 99.998, 25, false, "1:1", 25 / 99.998 * 3.6},
        {"scale text too short", 5.0, 25, false, "1", 18.0},
        {"scale below 1 ignored", 5.0, 25, false, "1:0,5", 18.0},
    };
    // Lap times of 0 or below give speed 0, as does the single-precision no-time value widened to
    // double. The double 99.999 lies just below that value and still yields a speed. A scale text
    // shorter than "1:N", or a factor below 1, leaves the speed unscaled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CSpeedDisplay::Speed(c.lap, c.length, c.us, c.scale), c.speed, 1e-9);
    }
    // FormatFixed3 always writes exactly three decimals.
    EXPECT_EQ(CSpeedDisplay::FormatFixed3(576.0), "576.000");
    EXPECT_EQ(CSpeedDisplay::FormatFixed3(1.5), "1.500");
    EXPECT_EQ(CSpeedDisplay::FormatFixed3(0.25), "0.250");
}

TEST(SpeedDisplay, AnySpeedIsWrittenWhole)
{
    // A record time from an edited records file can be a tiny fraction of a
    // second: its speed has every digit, never a cut or stale buffer.
    for (double dSpeed : {1e20, 1.1574e64, 1.7976931348623157e308}) {
        SCOPED_TRACE(dSpeed);
        // Each value must come out as plain digits ending in ".000", with no exponent, and must
        // parse back to the same double; this includes the largest finite double.
        const std::string strText = CSpeedDisplay::FormatFixed3(dSpeed);
        ASSERT_GT(strText.size(), 4u);
        EXPECT_EQ(strText.substr(strText.size() - 4), ".000");
        EXPECT_EQ(strText.find_first_not_of("0123456789"), strText.size() - 4);
        EXPECT_EQ(std::strtod(strText.c_str(), nullptr), dSpeed);
    }
}

TEST(SpeedDisplay, TextsFromSettings)
{
    CLaneFixture f;
    // FormatSpeed takes TrackLength and Scale from the settings. With no lap time the number is
    // empty, but FormatSpeedWithUnit still appends the blank and unit. US measures switch the unit
    // to MPH: 25 / 5 * 3.6 / 5.28 is about 3.409.
    CSpeedDisplay* pSpeed = CSpeedDisplay::GetInstance();
    g_pSettings->TrackLength.Set(25);
    g_pSettings->Scale.Set("1:32");
    EXPECT_EQ(pSpeed->FormatSpeed(5.0), "576.000");
    EXPECT_EQ(pSpeed->FormatSpeedWithUnit(5.0), "576.000 Km/h");
    EXPECT_EQ(pSpeed->FormatSpeed(0), "");
    EXPECT_EQ(pSpeed->FormatSpeedWithUnit(0), " Km/h");
    EXPECT_EQ(pSpeed->FormatSpeedWithUnit(static_cast<double>(99.999f)), " Km/h");
    g_pSettings->USMessures.Set(true);
    g_pSettings->Scale.Set("1:1");
    EXPECT_EQ(pSpeed->GetUnitText(), "MPH");
    EXPECT_EQ(pSpeed->FormatSpeed(5.0), "3.409");
}

TEST(Digital, OfferedModesFollowTheDevice)
{
    CLaneFixture f;
    // With the default host, neither decoder modes nor SSD are offered. Only the instance made
    // after DestroyInstance sees the host's bDecoderModes and offers all five modes.
    CDigital* pDigital = CDigital::GetInstance();
    EXPECT_EQ(pDigital->bDecoderModes, 0);
    EXPECT_EQ(pDigital->bSSD, 0);
    CDigital::DestroyInstance();
    f.m_host.bDecoderModes = true;
    pDigital = CDigital::GetInstance();
    EXPECT_EQ(pDigital->bAnalogInverted + pDigital->bDecoderModes + pDigital->bCarreraDigital + pDigital->bSSD +
                  pDigital->bMAGRacing,
              5);
    // IsDigitalDecoding is true for the three digital system names and false for both analog ones.
    EXPECT_TRUE(CDigital::IsDigitalDecoding("SSD"));
    EXPECT_TRUE(CDigital::IsDigitalDecoding("Carrera Digital"));
    EXPECT_TRUE(CDigital::IsDigitalDecoding("MAG-Racing"));
    EXPECT_FALSE(CDigital::IsDigitalDecoding("Analog Inverted"));
    EXPECT_FALSE(CDigital::IsDigitalDecoding("Analog"));
}

TEST(RaceSetupValues, FromTheRaceOptions)
{
    CLaneFixture f;
    g_pSettings->NumberOfLanes.Set(6);
    // FromSettings copies the race options into flags and text fields. The defaults give racing by
    // time, intermission 60, one round, and crash and burn values of 3 and 30.
    CRaceSetupValues values = CRaceSetupValues::FromSettings(*g_pSettings);
    EXPECT_FALSE(values.bRaceByLaps);
    EXPECT_EQ(values.strIntermission, "60");
    EXPECT_EQ(values.strRounds, "1");
    EXPECT_EQ(values.strCrashAndBurnNumbersPerStint, "3");
    EXPECT_EQ(values.strCrashAndBurnDuration, "30");
    // After these options all four checked flags are true, and the numeric options come back as
    // decimal text.
    g_pSettings->ChallengeMode.Set(true);
    g_pSettings->HalfTrackUsed.Set(true);
    g_pSettings->StintBeforeHeat.Set(true);
    g_pSettings->RaceDurationStyle.Set(3);
    g_pSettings->StintTime.Set(900);
    g_pSettings->PromotingSeeding.Set(2);
    g_pSettings->PromotingAdvancing.Set(4);
    values = CRaceSetupValues::FromSettings(*g_pSettings);
    EXPECT_TRUE(values.bChallengeMode && values.bHalfTrack && values.bBigRotation && values.bRaceByLaps);
    EXPECT_EQ(values.strStintTime, "900");
    EXPECT_EQ(values.strPromotingSeeding, "2");
    EXPECT_EQ(values.strPromotingAdvancing, "4");
    // operator== compares field by field: a copy is equal, and changing one field makes it
    // unequal.
    CRaceSetupValues copy = values;
    EXPECT_EQ(copy, values);
    copy.strRounds = "3";
    EXPECT_FALSE(copy == values);
}

}  // namespace LaneServicesTests
