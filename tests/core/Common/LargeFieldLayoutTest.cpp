#include "Dialogs/Logic/Common/LargeFieldLayout.h"

#include <gtest/gtest.h>

namespace LargeFieldLayoutTests {

namespace {
// A measuring font: cell height 20, every character 10 wide except "*" (7),
// the digits (11), "i" (4) and "W" (18).
structCharMetrics Metrics()
{
    structCharMetrics m;
    m.arrWidths.fill(10);
    m.arrWidths['*'] = 7;
    for (char c = '0'; c <= '9'; ++c) m.arrWidths[static_cast<size_t>(c)] = 11;
    m.arrWidths['i'] = 4;
    m.arrWidths['W'] = 18;
    m.arrWidths['e'] = 9;
    m.nCellHeight = 20;
    return m;
}

structLargeFieldSizing Sizing(int w, int h, int rows, bool bSub = false, int nFit = 0)
{
    structLargeFieldSizing s;
    s.nWidth = w;
    s.nHeight = h;
    s.nRows = rows;
    s.bSmallerSubLines = bSub;
    s.nFitChars = nFit;
    return s;
}
}  // namespace

TEST(LargeFieldLayout, FontHeightFromRowsAndSubLines)
{
    struct Case {
        const char* name;
        structLargeFieldSizing sizing;
        std::string strText;
        int nFont;
        std::vector<structLargeFieldLine> lines;
    };
    const std::vector<Case> cases = {
        {"2 rows in a 90 pixel field", Sizing(300, 90, 2), "12\nAnna", 45, {{"12", 0, 45}, {"Anna", 45, 45}}},
        {"2 rows with smaller sub-lines in 70 pixels", Sizing(300, 70, 2, true), "Anna\n1:02.345", 40,
         {{"Anna", 0, 40}, {"1:02.345", 40, 30}}},
        {"three lines, sub-lines all at 3/4", Sizing(300, 100, 3, true), "a\nb\nc", 40,
         {{"a", 0, 40}, {"b", 40, 30}, {"c", 80, 30}}},
        {"one row takes the whole height", Sizing(300, 57, 1), "7", 57, {{"7", 0, 57}}},
        {"rows below 1 count as 1", Sizing(300, 50, 0), "x", 50, {{"x", 0, 50}}},
        {"empty text is one empty line", Sizing(300, 40, 1), "", 40, {{"", 0, 40}}},
    };
    const structCharMetrics m = Metrics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int nFont = LargeFieldFontHeight(c.sizing, c.strText, m);
        EXPECT_EQ(nFont, c.nFont);
        auto lines = LargeFieldLines(c.strText, nFont, 0, c.sizing.bSmallerSubLines);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].strText, c.lines[i].strText);
            EXPECT_EQ(lines[i].nY, c.lines[i].nY);
            EXPECT_EQ(lines[i].nFontHeight, c.lines[i].nFontHeight);
        }
    }
    EXPECT_EQ(LargeFieldTextX(90), 5);
}

TEST(LargeFieldLayout, FittingToTheWidth)
{
    const structCharMetrics m = Metrics();
    // Fit -1: a long name shrinks until its widest line fits; a short one keeps the row height.
    // "Alexander Wi" = 11 × 10 + 4 ... measured: A l e x a n d e r ' ' W i
    std::string strLong = "Alexandra Winterbottom";
    int nLong = LargeFieldFontHeight(Sizing(200, 90, 1, false, -1), strLong, m);
    int nWidest = LargeFieldWidestLine(strLong, false, m);
    // The room is the width less a margin of H / 16 on either side.
    EXPECT_EQ(LargeFieldTextRoom(200, 90), 190);
    EXPECT_EQ(nLong, 20 * 190 / (nWidest + 4));
    EXPECT_LT(nLong, 90);
    EXPECT_LE(LargeFieldTextX(90) + nLong * nWidest / 20, 200 - LargeFieldTextX(90));
    EXPECT_EQ(LargeFieldFontHeight(Sizing(200, 90, 1, false, -1), "Al", m), 90);

    // Fit N: the same height whatever the text's length.
    int nOne = LargeFieldFontHeight(Sizing(100, 90, 1, false, 4), "7", m);
    int nFour = LargeFieldFontHeight(Sizing(100, 90, 1, false, 4), "1234", m);
    int nTen = LargeFieldFontHeight(Sizing(100, 90, 1, false, 4), "1234567890", m);
    EXPECT_EQ(nOne, nFour);
    EXPECT_EQ(nOne, nTen);
    // N characters are measured as N digits (not as the narrow "*"), so N
    // characters of a time fit the room.
    EXPECT_EQ(nOne, 20 * 90 / (4 * 11 + 4));
    EXPECT_LE(nOne * LargeFieldWidestLine("12.3", false, m) / 20, LargeFieldTextRoom(100, 90));

    // Nothing to fit, or no width: 1000, so the rows decide.
    EXPECT_EQ(LargeFieldFitHeight(Sizing(100, 90, 1, false, -1), "", m), 1000);
    EXPECT_EQ(LargeFieldFitHeight(Sizing(0, 90, 1, false, 3), "abc", m), 1000);
    EXPECT_EQ(LargeFieldFitHeight(Sizing(100, 90, 1, false, 0), "abc", m), 1000);
}

TEST(LargeFieldLayout, WidestLineRules)
{
    const structCharMetrics m = Metrics();
    struct Case {
        const char* name;
        std::string strText;
        bool bSub;
        int nWidest;
    };
    const std::vector<Case> cases = {
        {"plain", "Wii", false, 26},
        {"widest of several lines", "ab\nWWW\nc", false, 54},
        {"sub-lines count three quarters", "ab\nWWW", true, 40},
        {"characters beyond ASCII count as e, once each", "J\xc3\xbcrgen", false, 10 + 9 + 10 + 10 + 9 + 10},
        {"control characters count as e", "a\tb", false, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LargeFieldWidestLine(c.strText, c.bSub, m), c.nWidest);
    }
}

TEST(LargeFieldLayout, AnimationFrames)
{
    const int M = 45;
    int nCounter = LARGE_FIELD_ANIMATION_STEPS;
    std::string strShown = "12";
    std::string strNext = "13";
    std::vector<int> arrOffsets;
    int nStarts = 0;
    int nStops = 0;
    int nPaints = 0;
    while (nCounter > 0) {
        structLargeFieldFrame f = LargeFieldAnimationStep(nCounter, strShown, strNext, M);
        ++nPaints;
        nStarts += f.bStartTimer;
        nStops += f.bStopTimer;
        if (f.nCounter > 0) {
            EXPECT_EQ(f.strDrawn, "12\n13");
            arrOffsets.push_back(f.nY0);
        } else {
            EXPECT_EQ(f.strDrawn, "13");
            EXPECT_EQ(f.nY0, 0);
        }
        nCounter = f.nCounter;
        strShown = f.strShown;
        strNext = f.strNext;
    }
    EXPECT_EQ(nPaints, 10);
    EXPECT_EQ(nStarts, 1);
    EXPECT_EQ(nStops, 1);
    EXPECT_EQ(strShown, "13");
    EXPECT_EQ(arrOffsets, (std::vector<int>{-4, -9, -13, -18, -22, -27, -31, -36, -40}));

    // Idle: nothing moves.
    structLargeFieldFrame idle = LargeFieldAnimationStep(0, "5", "", M);
    EXPECT_EQ(idle.strDrawn, "5");
    EXPECT_FALSE(idle.bStartTimer || idle.bStopTimer);
    EXPECT_EQ(idle.nCounter, 0);
}

TEST(LargeFieldLayout, EmSizeForCellHeight)
{
    // Liberation Sans: ascent 0.905 + descent 0.212 of an em.
    EXPECT_EQ(EmPixelSizeForCellHeight(45, 1.117), 40);
    EXPECT_EQ(EmPixelSizeForCellHeight(1117, 1.117), 1000);
    EXPECT_EQ(EmPixelSizeForCellHeight(0, 1.117), 1);
    EXPECT_EQ(EmPixelSizeForCellHeight(30, 0.0), 30);
}

// The last guard of the paint: the font shrinks until the measured text
// fits the room, and never grows.
TEST(LargeFieldLayout, ShrinkToRoom)
{
    struct Case {
        const char* name;
        int nFont, nRoom;
        std::function<int(int)> measure;
        int nExpected;
    };
    const std::vector<Case> cases = {
        {"already fits", 40, 150, [](int h) { return 3 * h; }, 40},
        {"exactly fits", 50, 150, [](int h) { return 3 * h; }, 50},
        {"in proportion", 100, 150, [](int h) { return 3 * h; }, 50},
        {"steps down past a fixed overhang", 100, 150, [](int h) { return 3 * h + 10; }, 46},
        {"no room at all", 30, 0, [](int h) { return h; }, 1},
        {"empty text", 30, 10, [](int) { return 0; }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int nFont = LargeFieldShrinkToRoom(c.nFont, c.nRoom, c.measure);
        EXPECT_EQ(nFont, c.nExpected);
        if (c.nRoom > 0) {
            EXPECT_LE(c.measure(nFont), c.nRoom);
        }
    }
}

// Vertical centring centres the whole block of lines: a two-row banner keeps
// its second line inside the field (centring the first line alone pushed the
// second out at the bottom); one line is centred as always.
TEST(LargeFieldLayout, CentringKeepsEveryLineInside)
{
    struct Case {
        const char* name;
        int nHeight, nFontHeight, nLines, nOffset;
    };
    const Case cases[] = {
        {"one line", 60, 20, 1, 20},
        {"one line filling the field", 45, 45, 1, 0},
        {"two rows of a two-row field", 90, 45, 2, 0},
        {"two lines smaller than their rows", 100, 30, 2, 20},
        {"more lines than fit start at the top", 60, 40, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int nOffset = LargeFieldCentreOffset(c.nHeight, c.nFontHeight, c.nLines);
        EXPECT_EQ(nOffset, c.nOffset);
        if (c.nLines * c.nFontHeight <= c.nHeight) {
            const std::vector<structLargeFieldLine> lines =
                LargeFieldLines(c.nLines == 1 ? "A" : "A\nB", c.nFontHeight, nOffset, false);
            EXPECT_LE(lines.back().nY + c.nFontHeight, c.nHeight) << "the last line stays inside";
            EXPECT_EQ(lines.front().nY, c.nHeight - (lines.back().nY + c.nFontHeight)) << "as much room above as below";
        }
    }
    EXPECT_EQ(LargeFieldLineCount(""), 1);
    EXPECT_EQ(LargeFieldLineCount("*** RESTART ***\nCars should start"), 2);
}

}  // namespace LargeFieldLayoutTests
