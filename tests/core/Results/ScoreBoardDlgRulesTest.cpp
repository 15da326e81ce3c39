// The scoreboard window's rules: column 1's heading and the score mode for
// every race setting, the hidden columns, the saved widths, the font-size
// steps, the list font in the settings file and the heading click directions.
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgRules.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ScoreBoardDlgRulesTests {

namespace {
struct structHeadingCase
{
    int nRaceType, nQualMode, nStyle;
    bool bPoints, bPrediction, bConvert;
    int nScoreText, nScorePad, nScoreMode;
    bool bDelta, bTotalLaps;
};
}  // namespace

TEST(ScoreBoardDlgRules, HeadingsFollowRaceTypeAndModes)
{
    const structHeadingCase cases[] = {
        // practices rank by the best lap whatever else is set
        {0, 1, 3, true, true, true, 23, 0, 0, true, true},
        {3, 0, 0, false, false, false, 23, 0, 0, true, true},
        // qualifying: lap-count modes 1 and 4, else lap time with no total laps
        {4, 1, 0, false, false, false, 193, 0, 4, true, true},
        {15, 4, 0, false, true, false, 193, 0, 4, true, true},
        {4, 0, 0, false, false, false, 23, 0, 0, true, false},
        {15, 2, 3, true, false, false, 23, 0, 0, true, false},
        // style 3: points or finish time
        {5, 0, 3, true, true, true, 332, 0, 2, false, false},
        {5, 0, 3, false, true, false, 331, 0, 1, true, true},
        // prediction, with and without conversion to points
        {6, 0, 0, false, true, true, 765, 0, 3, true, true},
        {6, 0, 1, false, true, false, 93, 0, 4, true, true},
        // plain score, with and without conversion to points
        {7, 0, 0, true, false, true, 764, 0, 3, true, true},
        {16, 1, 2, false, false, false, 85, 10, 4, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "race type " << c.nRaceType << " qual " << c.nQualMode << " style "
                                        << c.nStyle);
        structScoreBoardHeadingInput in;
        in.nRaceType = c.nRaceType;
        in.nQualMode = c.nQualMode;
        in.nRaceDurationStyle = c.nStyle;
        in.bUsesPoints = c.bPoints;
        in.bPrediction = c.bPrediction;
        in.bConvertToPoints = c.bConvert;
        const structScoreBoardHeadings h = ResolveScoreBoardHeadings(in);
        EXPECT_EQ(h.nScoreText, c.nScoreText);
        EXPECT_EQ(h.nScorePad, c.nScorePad);
        EXPECT_EQ(h.nScoreMode, c.nScoreMode);
        EXPECT_EQ(h.bDeltaHeading, c.bDelta);
        EXPECT_EQ(h.bTotalLapsHeading, c.bTotalLaps);
    }
}

TEST(ScoreBoardDlgRules, TrackSourceAndCommentColumnsShowOnlyWhenSet)
{
    structScoreBoardHeadingInput in;
    in.nRaceType = 5;
    // A link role without multi-track coordination hides them.
    in.nRemoteConnectionType = 2;
    EXPECT_FALSE(ResolveScoreBoardHeadings(in).bShowTrackAndSource);
    // Coordinated, but no connection configured.
    in.bMultiTrackLinked = true;
    in.nRemoteConnectionType = 0;
    EXPECT_FALSE(ResolveScoreBoardHeadings(in).bShowTrackAndSource);
    in.nRemoteConnectionType = 1;
    EXPECT_TRUE(ResolveScoreBoardHeadings(in).bShowTrackAndSource);
    EXPECT_FALSE(ResolveScoreBoardHeadings(in).bShowComment);
    in.bCommentsInUse = true;
    EXPECT_TRUE(ResolveScoreBoardHeadings(in).bShowComment);
}

TEST(ScoreBoardDlgRules, WidthFormulasBothWays)
{
    struct
    {
        int nPixels, w, nStored, nBack;
    } cases[] = {
        {100, 7, 143, 100},  // (3 + 1000) / 7 = 143; (1001 + 5) / 10 = 100
        {55, 8, 69, 55},     // (4 + 550) / 8 = 69; (552 + 5) / 10 = 55
        {1, 12, 1, 1},       // (6 + 10) / 12 = 1; (12 + 5) / 10 = 1
        {37, 1, 370, 37},    // w / 2 is 0 for w = 1
        {37, 0, 370, 37},    // a width below 1 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nPixels << " px at w " << c.w);
        EXPECT_EQ(ColCharWidthFromPixels(c.nPixels, c.w), c.nStored);
        EXPECT_EQ(PixelsFromColCharWidth(c.nStored, c.w), c.nBack);
    }
}

class ScoreBoardDlgRulesSettings : public testing::Test, public CFoundationFixture
{
protected:
    ScoreBoardDlgRulesSettings() { g_pSettings = new CProgramSettings(m_context.GetIniFileName()); }
    ~ScoreBoardDlgRulesSettings() override
    {
        delete g_pSettings;
        g_pSettings = nullptr;
    }
};

TEST_F(ScoreBoardDlgRulesSettings, DraggedWidthsAreStoredAndAppliedOnlyWhereTheyMayBe)
{
    // Column 14 and a width of 0 store nothing.
    EXPECT_FALSE(StoreScoreBoardColumnWidth(14, 80, 7));
    EXPECT_FALSE(StoreScoreBoardColumnWidth(3, 0, 7));
    EXPECT_EQ(g_pSettings->ColCharWidth[14].Get(), 0);
    EXPECT_EQ(g_pSettings->ColCharWidth[3].Get(), 0);
    EXPECT_EQ(GetPrivateProfileString("ScoreBoard", "ColCharWidth14", "none", m_context.GetIniFileName()), "none");
    // A drag of column 5 is stored in tenths of a character.
    EXPECT_TRUE(StoreScoreBoardColumnWidth(5, 100, 7));
    EXPECT_EQ(g_pSettings->ColCharWidth[5].Get(), 143);
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoard", "ColCharWidth5", 0, m_context.GetIniFileName()), 143);
    // Applied to a visible column at another font width; a hidden one stays hidden.
    EXPECT_EQ(SavedScoreBoardColumnWidth(5, 40, 9), (9 * 143 + 5) / 10);
    EXPECT_EQ(SavedScoreBoardColumnWidth(5, 0, 9), -1);
    // Nothing saved: the width stays.
    EXPECT_EQ(SavedScoreBoardColumnWidth(4, 40, 9), -1);
    g_pSettings->ColCharWidth[14].Set(50L);
    EXPECT_EQ(SavedScoreBoardColumnWidth(14, 40, 9), -1);
}

TEST(ScoreBoardDlgRules, FontStepsWalkTheTable)
{
    struct
    {
        int h, nPlus, nMinus;
    } cases[] = {
        {-15, -17, -13},  // in the table
        {-7, -8, -7},     // the smallest stays
        {-96, -96, -64},  // the largest stays
        {-16, -17, -15},  // between -15 and -17
        {-10, -11, -9},   // between -9 and -11
        {-200, -96, -96}, // beyond the largest
        {0, -8, -7},      // a positive or zero height
        {-8, -9, -7},
        {-64, -96, -48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(ScoreBoardFontPlus(c.h), c.nPlus);
        EXPECT_EQ(ScoreBoardFontMinus(c.h), c.nMinus);
    }
}

TEST_F(ScoreBoardDlgRulesSettings, ListFontRoundTripsAndQualityIsWrittenNotRead)
{
    const std::string strIni = m_context.GetIniFileName();
    // Nothing stored: the defaults.
    const structScoreBoardFont def = LoadScoreBoardFont(strIni);
    EXPECT_EQ(def.lfHeight, -15);
    EXPECT_EQ(def.lfWeight, 700);
    EXPECT_EQ(def.lfOutPrecision, 3);
    EXPECT_EQ(def.lfClipPrecision, 2);
    EXPECT_EQ(def.lfPitchAndFamily, 34);
    EXPECT_EQ(def.lfFaceName, "Arial");
    EXPECT_EQ(def.nColor, 0u);

    structScoreBoardFont f;
    f.lfHeight = -23;
    f.lfWidth = 4;
    f.lfEscapement = 1;
    f.lfOrientation = 2;
    f.lfWeight = 400;
    f.lfItalic = 1;
    f.lfUnderline = 1;
    f.lfStrikeOut = 1;
    f.lfCharSet = 7;
    f.lfOutPrecision = 5;
    f.lfClipPrecision = 6;
    f.lfQuality = 4;
    f.lfPitchAndFamily = 18;
    f.lfFaceName = "DejaVu Sans Mono";
    f.nColor = 0x00336699;
    ASSERT_TRUE(SaveScoreBoardFont(strIni, f));
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfQuality", -1, strIni), 4);
    const structScoreBoardFont back = LoadScoreBoardFont(strIni);
    EXPECT_EQ(back.lfHeight, -23);
    EXPECT_EQ(back.lfWidth, 4);
    EXPECT_EQ(back.lfEscapement, 1);
    EXPECT_EQ(back.lfOrientation, 2);
    EXPECT_EQ(back.lfWeight, 400);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(back.lfStrikeOut, 1);
    EXPECT_EQ(back.lfCharSet, 7);
    EXPECT_EQ(back.lfOutPrecision, 5);
    EXPECT_EQ(back.lfClipPrecision, 6);
    EXPECT_EQ(back.lfQuality, 0);
    EXPECT_EQ(back.lfPitchAndFamily, 18);
    EXPECT_EQ(back.lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(back.nColor, 0x00336699u);

    // A long face name is cut to 31 characters; keys that are not numbers read 0.
    WritePrivateProfileString("ScoreBoardDlg", "lfFaceName", std::string(40, 'x'), strIni);
    WritePrivateProfileString("ScoreBoardDlg", "lfWeight", "heavy", strIni);
    const structScoreBoardFont cut = LoadScoreBoardFont(strIni);
    EXPECT_EQ(cut.lfFaceName, std::string(31, 'x'));
    EXPECT_EQ(cut.lfWeight, 0);
}

TEST(ScoreBoardDlgRules, HeadingClicksToggleEachColumnAndFlagOneIgnores)
{
    CScoreBoardSortState sort;
    bool bDescending = true;
    ASSERT_TRUE(sort.OnHeaderClicked(7, bDescending));
    EXPECT_FALSE(bDescending);
    ASSERT_TRUE(sort.OnHeaderClicked(7, bDescending));
    EXPECT_TRUE(bDescending);
    // Another column keeps its own direction.
    ASSERT_TRUE(sort.OnHeaderClicked(5, bDescending));
    EXPECT_FALSE(bDescending);
    ASSERT_TRUE(sort.OnHeaderClicked(7, bDescending));
    EXPECT_FALSE(bDescending);
    sort.SetFlags(3, 1);
    EXPECT_FALSE(sort.OnHeaderClicked(3, bDescending));
    EXPECT_FALSE(sort.OnHeaderClicked(15, bDescending));
    EXPECT_FALSE(sort.OnHeaderClicked(-1, bDescending));
}

}  // namespace ScoreBoardDlgRulesTests
