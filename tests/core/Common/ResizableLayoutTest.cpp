/*
 * Checks the arithmetic behind resizable dialogs. It covers anchored and proportional placement of
 * controls in a resized client area, the minimum track size, and writing a window placement as
 * keys in a store and reading it back. It then resolves a stored placement onto the monitors
 * present and converts between window and client rectangles with a learned frame. The map store
 * fake records key order, while one test goes through the real settings file. Most tests are case
 * tables labelled with SCOPED_TRACE.
 */
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"
#include "PlacementFakes.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ResizableLayoutTests {

namespace {
// Shorthand for a rectangle given as left, top, right, bottom.
structRect R(int l, int t, int r, int b) { return structRect{l, t, r, b}; }

// Only the show state and normal rectangle are set; the other fields keep their defaults, which
// the settings-file test shows as flags 0 and positions -1.
structWindowPlacement Placement(structRect rc, int nShow = SW_SHOWNORMAL)
{
    structWindowPlacement p;
    p.nShow = nShow;
    p.rcNormal = rc;
    return p;
}
}  // namespace

// A 400 × 300 client grown to 600 × 500 (and shrunk to 200 × 150).
TEST(ResizableLayout, AnchoredControlsFollowTheirAnchors)
{
    struct Case {
        const char* name;
        structAnchorPoint tl, br;
        structRect rcControl;
        int w, h;
        structRect rcExpected;
    };
    const structRect rcClient = R(0, 0, 400, 300);
    // Each edge keeps its distance to its anchor point, a fraction of the client size. TOP_LEFT
    // with BOTTOM_RIGHT stretches a right edge at 390 to 590 when 400 grows to 600. With NOANCHOR
    // second, the control keeps its size and moves with the first anchor. In the odd case the
    // centre moves to 333 × 50 / 100 = 166, so left 150 becomes 166 - 50 = 116. Dividing first
    // would give 150.
    const std::vector<Case> cases = {
        {"list grows with the dialog", TOP_LEFT, BOTTOM_RIGHT, R(10, 20, 390, 250), 600, 500, R(10, 20, 590, 450)},
        {"list shrinks with the dialog", TOP_LEFT, BOTTOM_RIGHT, R(10, 20, 390, 250), 200, 150, R(10, 20, 190, 100)},
        {"OK keeps size and distance to the bottom", BOTTOM_LEFT, NOANCHOR, R(10, 270, 85, 292), 600, 500,
         R(10, 470, 85, 492)},
        {"top-left control stays put", TOP_LEFT, NOANCHOR, R(5, 5, 50, 25), 600, 500, R(5, 5, 50, 25)},
        {"bottom-right button moves with the corner", BOTTOM_RIGHT, NOANCHOR, R(300, 270, 390, 292), 600, 500,
         R(500, 470, 590, 492)},
        {"centred control keeps its size in the middle", MIDDLE_CENTER, NOANCHOR, R(150, 100, 250, 200), 600,
         500, R(250, 200, 350, 300)},
        {"odd size: integer arithmetic, product first", TOP_CENTER, TOP_CENTER, R(150, 0, 250, 20), 333, 300,
         R(116, 0, 216, 20)},
        {"half-width field grows by half", TOP_LEFT, TOP_CENTER, R(0, 0, 190, 20), 600, 300, R(0, 0, 290, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Anchor pairs never scale, and arranging at the original 400 × 300 gives back the
        // original rectangle.
        structAnchorMargins m = MakeAnchorMargins(rcClient, c.rcControl, c.tl, c.br);
        EXPECT_FALSE(m.bScaled);
        EXPECT_EQ(ArrangeAnchored(m, 400, 300), c.rcControl);
        EXPECT_EQ(ArrangeAnchored(m, c.w, c.h), c.rcExpected);
    }
}

TEST(ResizableLayout, ProportionalModeHalvesRectanglesAndFonts)
{
    // SCALE as first anchor turns on proportional mode and leaves TOP_LEFT stored as the anchor.
    structAnchorMargins m = MakeAnchorMargins(R(0, 0, 400, 300), R(40, 30, 240, 130), SCALE, NOANCHOR);
    EXPECT_TRUE(m.bScaled);
    EXPECT_EQ(m.tl, TOP_LEFT);

    // The factors are new size over old size per axis: 200 / 400 and 150 / 300 are both 0.5,
    // halving the rectangle and the 14-pixel font.
    structScaleFactors half = ComputeScaleFactors(200, 150, 400.0, 300.0, 14);
    EXPECT_EQ(ArrangeScaled(m, half), R(20, 15, 120, 65));
    EXPECT_EQ(half.nFontHeight, 7);

    // The font follows the smaller factor; rectangles follow each axis.
    structScaleFactors wide = ComputeScaleFactors(800, 150, 400.0, 300.0, 14);
    EXPECT_EQ(ArrangeScaled(m, wide), R(80, 15, 480, 65));
    EXPECT_EQ(wide.nFontHeight, 7);

    // Truncation toward zero, also for negative (em-sized) heights.
    structScaleFactors third = ComputeScaleFactors(133, 100, 400.0, 300.0, -11);
    EXPECT_EQ(third.nFontHeight, -3);
    EXPECT_EQ(ArrangeScaled(m, third).left, 13);
}

TEST(ResizableLayout, MinimumTrackSizeIsAQuarter)
{
    // A quarter by integer division: 483 / 4 = 120 and 3 / 4 = 0.
    EXPECT_EQ(MinTrackSize(640), 160);
    EXPECT_EQ(MinTrackSize(483), 120);
    EXPECT_EQ(MinTrackSize(3), 0);
}

TEST(ResizableLayout, PlacementIsWrittenAsTenKeysAndReadBack)
{
    CMapPlacementStore store;
    structWindowPlacement p = Placement(R(100, 120, 700, 620), SW_SHOWMAXIMIZED);
    p.nFlags = 2;
    p.nMinPosX = -32000;
    WriteWindowPlacement(store, "/d/Brexovant.ini", "HistoryDlg", p);
    // Keys come in a fixed order: show, flags, the four minimised and maximised positions, then
    // the rectangle.
    EXPECT_EQ(store.m_order, (std::vector<std::string>{"show", "flags", "minposx", "minposy", "maxposx", "maxposy",
                                                       "left", "top", "right", "bottom"}));
    EXPECT_EQ(ReadWindowPlacement(store, "/d/Brexovant.ini", "HistoryDlg", Placement(R(0, 0, 10, 10))), p);

    // Missing keys read as the current value.
    structWindowPlacement current = Placement(R(1, 2, 3, 4));
    // A section never written leaves every field at the placement passed in.
    EXPECT_EQ(ReadWindowPlacement(store, "/d/Brexovant.ini", "EntryDlg", current), current);
}

TEST(ResizableLayout, StoredPlacementIsResolvedOntoAMonitor)
{
    const std::vector<structRect> oneScreen = {R(0, 0, 1920, 1080)};
    const std::vector<structRect> twoScreens = {R(0, 0, 1920, 1080), R(1920, 0, 3840, 1080)};
    const structWindowPlacement current = Placement(R(200, 100, 800, 500));
    struct Case {
        const char* name;
        std::string strSection;
        structWindowPlacement stored;
        structWindowPlacement current;
        std::vector<structRect> monitors;
        structRect rcExpected;
        int nShowExpected;
    };
    // EntryDlg treats a rectangle smaller than its 600 × 400 template in either direction,
    // including the 10 × 10 reset mark, as unusable and opens at the template. ScoreBoardDlg keeps
    // smaller sizes and normalises reversed edges. A window partly off its monitor is shifted in,
    // one larger is cut to it, and one on no monitor gets the template. Minimised opens as
    // SW_RESTORE; maximised, now or stored, stays maximised.
    const std::vector<Case> cases = {
        {"stored placement inside the screen is kept", "EntryDlg", Placement(R(50, 60, 850, 760)), current,
         oneScreen, R(50, 60, 850, 760), SW_SHOWNORMAL},
        {"reset placement (10 by 10) opens at the template", "EntryDlg", Placement(R(0, 0, 10, 10)), current,
         oneScreen, R(200, 100, 800, 500), SW_SHOWNORMAL},
        {"smaller in one direction only also gives the template", "EntryDlg", Placement(R(0, 0, 900, 300)),
         current, oneScreen, R(200, 100, 800, 500), SW_SHOWNORMAL},
        {"scoreboard keeps a stored size below its template", "ScoreBoardDlg", Placement(R(10, 10, 110, 60)),
         current, oneScreen, R(10, 10, 110, 60), SW_SHOWNORMAL},
        {"partly off to the right is shifted left", "EntryDlg", Placement(R(1500, 100, 2100, 500)), current,
         oneScreen, R(1320, 100, 1920, 500), SW_SHOWNORMAL},
        {"partly off to the top-left is shifted down and right", "EntryDlg", Placement(R(-100, -50, 600, 450)),
         current, oneScreen, R(0, 0, 700, 500), SW_SHOWNORMAL},
        {"larger than the monitor is cut to it", "EntryDlg", Placement(R(-10, -10, 2000, 1200)), current,
         oneScreen, R(0, 0, 1920, 1080), SW_SHOWNORMAL},
        {"reversed scoreboard rectangle is normalised", "ScoreBoardDlg", Placement(R(850, 760, 50, 60)), current, oneScreen,
         R(50, 60, 850, 760), SW_SHOWNORMAL},
        {"on a second monitor that is gone: off every screen, template placement", "EntryDlg",
         Placement(R(2100, 100, 2900, 700)), current, oneScreen, R(200, 100, 800, 500), SW_SHOWNORMAL},
        {"on a second monitor that is present: kept", "EntryDlg", Placement(R(2100, 100, 2900, 700)), current,
         twoScreens, R(2100, 100, 2900, 700), SW_SHOWNORMAL},
        {"straddling two monitors: moved inside the nearest", "EntryDlg", Placement(R(1800, 100, 2600, 700)),
         current, twoScreens, R(1920, 100, 2720, 700), SW_SHOWNORMAL},
        {"saved minimised opens restored", "EntryDlg", Placement(R(50, 60, 850, 760), SW_MINIMIZE), current,
         oneScreen, R(50, 60, 850, 760), SW_RESTORE},
        {"saved minimised (shown form) opens restored", "EntryDlg",
         Placement(R(50, 60, 850, 760), SW_SHOWMINIMIZED), current, oneScreen, R(50, 60, 850, 760), SW_RESTORE},
        {"currently maximised stays maximised", "EntryDlg", Placement(R(50, 60, 850, 760)),
         Placement(R(200, 100, 800, 500), SW_SHOWMAXIMIZED), oneScreen, R(50, 60, 850, 760), SW_SHOWMAXIMIZED},
        {"saved maximised stays maximised", "EntryDlg", Placement(R(50, 60, 850, 760), SW_SHOWMAXIMIZED), current,
         oneScreen, R(50, 60, 850, 760), SW_SHOWMAXIMIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section name selects the per-dialog size rule; the monitor list is the set of screen
        // rectangles to fit onto.
        structWindowPlacement p = ResolveWindowPlacement(c.stored, c.current, c.strSection, c.monitors);
        EXPECT_EQ(p.rcNormal, c.rcExpected);
        EXPECT_EQ(p.nShow, c.nShowExpected);
    }
}

// The main window keeps a stored size below its template, down to its
// minimum size; the monitor and show rules are those of every dialog.
TEST(ResizableLayout, MainWindowKeepsASmallerStoredSize)
{
    const std::vector<structRect> oneScreen = {R(0, 0, 1920, 1080)};
    const structWindowPlacement current = Placement(R(200, 100, 1000, 700));  // the template, 800 by 600
    const structWindowPlacement maximised = Placement(R(200, 100, 1000, 700), SW_SHOWMAXIMIZED);
    struct Case {
        const char* name;
        structWindowPlacement stored;
        structWindowPlacement current;
        structRect rcExpected;
        int nShowExpected;
    };
    // Sizes below the 800 × 600 template are kept down to the 200 × 150 minimum, so 10 × 10
    // becomes 200 × 150 at the same top-left. Unlike the dialogs, a window off every screen takes
    // the current rectangle. A saved minimised state opens maximised when the window is maximised
    // now.
    const std::vector<Case> cases = {
        {"smaller than the template: kept", Placement(R(40, 50, 640, 450)), current, R(40, 50, 640, 450),
         SW_SHOWNORMAL},
        {"smaller in one direction: kept", Placement(R(40, 50, 1040, 350)), current, R(40, 50, 1040, 350),
         SW_SHOWNORMAL},
        {"exactly the minimum: kept", Placement(R(40, 50, 240, 200)), current, R(40, 50, 240, 200), SW_SHOWNORMAL},
        {"below the minimum: the minimum", Placement(R(0, 0, 10, 10)), current, R(0, 0, 200, 150), SW_SHOWNORMAL},
        {"reversed: normalised", Placement(R(640, 450, 40, 50)), current, R(40, 50, 640, 450), SW_SHOWNORMAL},
        {"partly off the screen: shifted onto it", Placement(R(1700, 900, 2300, 1300)), current,
         R(1320, 680, 1920, 1080), SW_SHOWNORMAL},
        {"off every screen: stays where it is", Placement(R(3000, 100, 3600, 500)), current, current.rcNormal,
         SW_SHOWNORMAL},
        {"saved minimised opens restored", Placement(R(40, 50, 640, 450), SW_MINIMIZE), current,
         R(40, 50, 640, 450), SW_RESTORE},
        {"saved minimised while maximised now: maximised", Placement(R(40, 50, 640, 450), SW_MINIMIZE), maximised,
         R(40, 50, 640, 450), SW_SHOWMAXIMIZED},
        {"saved maximised stays maximised", Placement(R(40, 50, 640, 450), SW_SHOWMAXIMIZED), current,
         R(40, 50, 640, 450), SW_SHOWMAXIMIZED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const structWindowPlacement p = ResolveMainWindowPlacement(c.stored, c.current, 200, 150, oneScreen);
        EXPECT_EQ(p.rcNormal, c.rcExpected);
        EXPECT_EQ(p.nShow, c.nShowExpected);
    }
}

TEST(ResizableLayout, ResetWritesOnlyTheRectangle)
{
    CMapPlacementStore store;
    // Reset writes only the four rectangle keys, as 0, 0, 10, 10. That is the mark
    // ResolveWindowPlacement turns back into the current template rectangle.
    ResetWindowPlacement(store, "f", "BrexovantDlg");
    EXPECT_EQ(store.m_order, (std::vector<std::string>{"left", "top", "right", "bottom"}));
    structWindowPlacement current = Placement(R(200, 100, 800, 500));
    structWindowPlacement stored = ReadWindowPlacement(store, "f", "BrexovantDlg", current);
    EXPECT_EQ(stored.rcNormal, R(0, 0, 10, 10));
    EXPECT_EQ(ResolveWindowPlacement(stored, current, "BrexovantDlg", {R(0, 0, 1920, 1080)}).rcNormal,
              current.rcNormal);
}

TEST(ResizableLayout, NearestMonitor)
{
    const std::vector<structRect> monitors = {R(0, 0, 1000, 800), R(1000, 0, 2000, 800), R(0, 800, 1000, 1600)};
    // 900..1300 overlaps monitor 0 by 100 and monitor 1 by 300. Rectangles touching no monitor go
    // to the closest one, 100 pixels away in both later cases. An empty list gives -1.
    EXPECT_EQ(NearestMonitor(R(900, 0, 1300, 100), monitors), 1);  // most overlap
    EXPECT_EQ(NearestMonitor(R(2100, 100, 2300, 200), monitors), 1);
    EXPECT_EQ(NearestMonitor(R(100, 1700, 300, 1800), monitors), 2);
    EXPECT_EQ(NearestMonitor(R(0, 0, 10, 10), {}), -1);
}

TEST(ResizableLayout, PlacementKeptInTheSettingsFile)
{
    CFoundationFixture fixture;
    IniForgetCache();
    const std::string strIni = fixture.m_dir.File("Brexovant.ini");
    WriteBytes(strIni, "[PgmSetup]\r\nLanguage=English\r\n");
    structWindowPlacement p = Placement(R(100, 120, 700, 620), SW_SHOWMAXIMIZED);
    WriteWindowPlacement(PlacementStore(), strIni, "EntryDlg", p);
    IniForgetCache();
    // The new section is appended after the existing one with CRLF lines; SW_SHOWMAXIMIZED is
    // written as 3 and the untouched positions as -1.
    EXPECT_EQ(ReadBytes(strIni), "[PgmSetup]\r\nLanguage=English\r\n[EntryDlg]\r\nshow=3\r\nflags=0\r\n"
                                 "minposx=-1\r\nminposy=-1\r\nmaxposx=-1\r\nmaxposy=-1\r\nleft=100\r\ntop=120\r\n"
                                 "right=700\r\nbottom=620\r\n");
    EXPECT_EQ(ReadWindowPlacement(PlacementStore(), strIni, "EntryDlg", Placement(R(0, 0, 1, 1))), p);

    // After a reset, right reads 10 while show keeps the 3 written before, since reset leaves the
    // other keys as they were.
    ResetWindowPlacement(PlacementStore(), strIni, "EntryDlg");
    EXPECT_EQ(GetPrivateProfileInt("EntryDlg", "right", 0, strIni), 10);
    EXPECT_EQ(GetPrivateProfileInt("EntryDlg", "show", 0, strIni), 3);
}

TEST(ResizableLayout, ProfileFormNeedsAllSixNumbers)
{
    structWindowPlacement p = Placement(R(1, 2, 3, 4));
    // The profile form is left, top, right, bottom, show and a sixth number.
    EXPECT_TRUE(ParseProfilePlacement("10,20,610,420,3,0", p));
    EXPECT_EQ(p.rcNormal, R(10, 20, 610, 420));
    EXPECT_EQ(p.nShow, 3);
    EXPECT_EQ(FormatProfilePlacement(p), "10,20,610,420,3,0");
    structWindowPlacement q = Placement(R(1, 2, 3, 4));
    // Fewer than six fields, an empty string or non-numeric fields fail and leave the placement
    // untouched.
    EXPECT_FALSE(ParseProfilePlacement("10,20,610,420,3", q));
    EXPECT_FALSE(ParseProfilePlacement("", q));
    EXPECT_FALSE(ParseProfilePlacement("a,b,c,d,e,f", q));
    EXPECT_EQ(q, Placement(R(1, 2, 3, 4)));
}

// The frame to reckon with: the window's own once known, else the last
// framed window's, else none.
TEST(ResizableLayout, FrameIsTheOwnElseTheLastLearned)
{
    const structFrameMargins openbox{1, 20, 1, 5}, other{4, 30, 4, 4}, none{};
    CFrameReckoning reckoning;
    // For returns the window's own frame when it is framed. Otherwise it returns the last learned
    // frame, or the empty one before any Learn and after Forget.
    EXPECT_EQ(reckoning.For(false, none), none);
    EXPECT_EQ(reckoning.For(true, openbox), openbox);
    reckoning.Learn(openbox);
    EXPECT_EQ(reckoning.For(false, none), openbox);
    EXPECT_EQ(reckoning.For(true, other), other);
    reckoning.Forget();
    EXPECT_FALSE(reckoning.HasLearned());
    EXPECT_EQ(reckoning.For(false, none), none);
}

// A dialog saved at one window rectangle and opened twenty times, in a program
// whose first window is not framed yet when it is placed: each opening reckons
// the client area with the frame known then, a window placed with a stand-in
// is placed again with its own frame, and each OK saves the window rectangle
// with the own frame. The rectangle and the client size never move.
TEST(ResizableLayout, StoredAndRestoredPlacementDescribeTheSameRectangle)
{
    // Margins left 1, top 20, right 1, bottom 5: the client 316, 191, 964, 608 grows to the window
    // 315, 171, 965, 613 and back.
    const structFrameMargins frame{1, 20, 1, 5};
    const structRect rcSaved = R(315, 171, 965, 613);
    const structRect rcClient = R(316, 191, 964, 608);
    EXPECT_EQ(WindowRectOfClient(rcClient, frame), rcSaved);
    EXPECT_EQ(ClientRectOfWindow(rcSaved, frame), rcClient);

    CFrameReckoning reckoning;
    structRect rcStored = rcSaved;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // The first opening has learned nothing and uses the empty frame, placing the client as
        // the whole stored rectangle; later openings use the learned frame directly.
        const structFrameMargins used = reckoning.For(false, {});
        structRect rcPlaced = ClientRectOfWindow(rcStored, used);
        // Framed: the own frame is learned and corrects a stand-in.
        reckoning.Learn(frame);
        // Re-placing with the own frame when a different one was used brings the client back to
        // 316, 191 instead of 315, 171.
        if (!(used == frame)) rcPlaced = ClientRectOfWindow(rcStored, frame);
        EXPECT_EQ(rcPlaced, rcClient);
        rcStored = WindowRectOfClient(rcPlaced, reckoning.For(true, frame));
        EXPECT_EQ(rcStored, rcSaved);
    }
    // What grew every opening: the client placed as the whole window and the
    // frame added again when saved.
    EXPECT_EQ(WindowRectOfClient(ClientRectOfWindow(rcSaved, {}), frame), R(314, 151, 966, 618));
}

}  // namespace ResizableLayoutTests
