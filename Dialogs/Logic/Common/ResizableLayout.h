// The arithmetic of the resizable dialog base, free of any window system:
// anchors and margins, the re-layout for a new client size (anchored and
// proportional), the minimum track size, and the window placement kept in
// the settings file (ten keys per dialog section, through PlacementStore.h)
// with its clamping onto a monitor that exists.
#pragma once

#include <string>
#include <vector>

class IPlacementStore;

struct structRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const structRect&) const = default;
};

// An anchor: x and y percentages of the client width and height.
struct structAnchorPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const structAnchorPoint&) const = default;
};

inline constexpr structAnchorPoint TOP_LEFT{0, 0};
inline constexpr structAnchorPoint TOP_CENTER{50, 0};
inline constexpr structAnchorPoint TOP_RIGHT{100, 0};
inline constexpr structAnchorPoint MIDDLE_LEFT{0, 50};
inline constexpr structAnchorPoint MIDDLE_CENTER{50, 50};
inline constexpr structAnchorPoint MIDDLE_RIGHT{100, 50};
inline constexpr structAnchorPoint BOTTOM_LEFT{0, 100};
inline constexpr structAnchorPoint BOTTOM_CENTER{50, 100};
inline constexpr structAnchorPoint BOTTOM_RIGHT{100, 100};
inline constexpr structAnchorPoint NOANCHOR{-1, -1};
inline constexpr structAnchorPoint SCALE{-2, -2};

// Where one registered control sits relative to its anchors.
struct structAnchorMargins
{
    bool bScaled = false;
    structAnchorPoint tl;
    structAnchorPoint br;
    int nMarginLeft = 0, nMarginTop = 0;      // scaled: the control's own left and top
    int nMarginRight = 0, nMarginBottom = 0;  // scaled: its own right and bottom
};

// Registration: margins of a control (client coordinates) for its anchors.
// A bottom-right NOANCHOR follows the top-left anchor; a top-left SCALE
// makes the control scale with the dialog.
structAnchorMargins MakeAnchorMargins(const structRect& rcClient, const structRect& rcControl,
                                      structAnchorPoint tl, structAnchorPoint br);

// Factors of the proportional mode for a client of nWidth × nHeight against
// the reference size; the font height follows the smaller factor, truncated.
struct structScaleFactors
{
    double sx = 1.0, sy = 1.0, s = 1.0;
    int nFontHeight = 0;
};
structScaleFactors ComputeScaleFactors(int nWidth, int nHeight, double dRefWidth, double dRefHeight,
                                       int nRefFontHeight);

// New rectangle of a control for the client size (anchored) or factors (scaled).
structRect ArrangeAnchored(const structAnchorMargins& m, int nWidth, int nHeight);
structRect ArrangeScaled(const structAnchorMargins& m, const structScaleFactors& f);

// Smallest window size: a quarter of the window's width and height.
inline int MinTrackSize(int nWindowExtent) { return nWindowExtent / 4; }

// ------------------------------------------------------------ placement
// Show commands of a placement.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};

struct structWindowPlacement
{
    int nShow = SW_SHOWNORMAL;
    int nFlags = 0;
    int nMinPosX = -1, nMinPosY = -1;
    int nMaxPosX = -1, nMaxPosY = -1;
    structRect rcNormal;  // restored window rectangle, screen coordinates
    bool operator==(const structWindowPlacement&) const = default;
};

// The ten keys, in the order they are written.
extern const char* const g_arrPlacementKeys[10];

// Reads the ten keys, each with the current value as its default.
structWindowPlacement ReadWindowPlacement(IPlacementStore& store, const std::string& strFile,
                                          const std::string& strSection, const structWindowPlacement& current);
// Writes the ten keys.
void WriteWindowPlacement(IPlacementStore& store, const std::string& strFile, const std::string& strSection,
                          const structWindowPlacement& placement);
// Writes only left 0, top 0, right 10, bottom 10, so that the next load
// falls back to the template placement.
void ResetWindowPlacement(IPlacementStore& store, const std::string& strFile, const std::string& strSection);

// The profile form of a placement: "left,top,right,bottom,show,flags". A text
// that does not give all six numbers is refused (false, placement unchanged).
bool ParseProfilePlacement(const std::string& strText, structWindowPlacement& placement);
std::string FormatProfilePlacement(const structWindowPlacement& placement);

// The monitor nearest to a rectangle: the one it overlaps most, else the
// closest one. -1 when there is no monitor.
int NearestMonitor(const structRect& rc, const std::vector<structRect>& arrMonitors);

// The placement to apply, from the stored one, the current (template) one,
// the dialog's section name and the monitors that exist. A stored size below
// the template's gives the template placement (not for the scoreboard).
structWindowPlacement ResolveWindowPlacement(const structWindowPlacement& stored,
                                             const structWindowPlacement& current, const std::string& strSection,
                                             const std::vector<structRect>& arrMonitors);
// ------------------------------------------------------------ frames
// The frame a window manager draws around a window's client area. A stored
// placement is the window rectangle with its frame; the window itself is
// placed by its client area.
struct structFrameMargins
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const structFrameMargins&) const = default;
};
structRect WindowRectOfClient(const structRect& rcClient, const structFrameMargins& frame);
structRect ClientRectOfWindow(const structRect& rcWindow, const structFrameMargins& frame);

// The main window's restore: as above, but a stored size smaller than the
// template is kept, down to the window's minimum size.
structWindowPlacement ResolveMainWindowPlacement(const structWindowPlacement& stored,
                                                 const structWindowPlacement& current, int nMinWidth,
                                                 int nMinHeight, const std::vector<structRect>& arrMonitors);
