/*
 * Window-system-free arithmetic for resizable dialogs. Each control is registered once as margins
 * against percentage anchors, or as its raw rectangle in scaled mode; on a resize, ArrangeAnchored
 * or ArrangeScaled rebuilds its rectangle, the latter with factors from ComputeScaleFactors.
 * Window placements travel through a store as ten integer keys in the order of g_arrPlacementKeys,
 * or as a six-number profile text. Before a placement is applied, one of the Resolve functions
 * settles its size, then KeepOnMonitor normalises the rectangle, pulls it onto the monitor it
 * overlaps most and reconciles the show command with the current one.
 */
#include "Dialogs/Logic/Common/ResizableLayout.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Platform/Files/IniFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>

// The margin is the control edge minus the anchor's position in the client, so ArrangeAnchored can
// add it back at any later size. Example: client width 400, control left 350 and anchor x 100 give
// a margin of 350 - 400 = -50; a later width of 600 puts the left edge at 550.
structAnchorMargins MakeAnchorMargins(const structRect& rcClient, const structRect& rcControl,
                                      structAnchorPoint tl, structAnchorPoint br)
{
    TRACE_ENTER();
    structAnchorMargins m;
    m.bScaled = tl == SCALE;
    // The scaled flag was already taken from the top-left point alone, so this substitution never
    // affects scaling.
    if (br == NOANCHOR) br = tl;
    // Scaled controls keep their own rectangle in the margin fields, and both anchors become
    // TOP_LEFT, so ArrangeAnchored on such margins would return that rectangle unchanged.
    if (m.bScaled) {
        m.tl = TOP_LEFT;
        m.br = TOP_LEFT;
        m.nMarginLeft = rcControl.left;
        m.nMarginTop = rcControl.top;
        m.nMarginRight = rcControl.right;
        m.nMarginBottom = rcControl.bottom;
        return m;
    }
    int nWidth = rcClient.Width();
    int nHeight = rcClient.Height();
    m.tl = tl;
    m.br = br;
    // Integer division truncates the anchor position: a width of 401 at x 50 gives 200.
    m.nMarginLeft = rcControl.left - nWidth * tl.x / 100;
    m.nMarginTop = rcControl.top - nHeight * tl.y / 100;
    m.nMarginRight = rcControl.right - nWidth * br.x / 100;
    m.nMarginBottom = rcControl.bottom - nHeight * br.y / 100;
    return m;
}

structScaleFactors ComputeScaleFactors(int nWidth, int nHeight, double dRefWidth, double dRefHeight,
                                       int nRefFontHeight)
{
    structScaleFactors f;
    // A zero reference size gives the factor 1 instead of a division by zero. Example: an 800 ×
    // 600 client against a 400 × 400 reference gives sx 2, sy 1.5 and s 1.5, so a reference font
    // height of 12 becomes 18.
    f.sx = dRefWidth != 0.0 ? nWidth / dRefWidth : 1.0;
    f.sy = dRefHeight != 0.0 ? nHeight / dRefHeight : 1.0;
    f.s = std::min(f.sx, f.sy);
    f.nFontHeight = static_cast<int>(nRefFontHeight * f.s);
    return f;
}

structRect ArrangeAnchored(const structAnchorMargins& m, int nWidth, int nHeight)
{
    structRect rc;
    // Same anchor formula as in MakeAnchorMargins, so each edge keeps its registered distance to
    // an anchor that moves with the client size.
    rc.left = nWidth * m.tl.x / 100 + m.nMarginLeft;
    rc.top = nHeight * m.tl.y / 100 + m.nMarginTop;
    rc.right = nWidth * m.br.x / 100 + m.nMarginRight;
    rc.bottom = nHeight * m.br.y / 100 + m.nMarginBottom;
    return rc;
}

structRect ArrangeScaled(const structAnchorMargins& m, const structScaleFactors& f)
{
    structRect rc;
    // Each axis is scaled on its own and truncated toward zero; the smaller factor s only drives
    // the font height.
    rc.left = static_cast<int>(m.nMarginLeft * f.sx);
    rc.top = static_cast<int>(m.nMarginTop * f.sy);
    rc.right = static_cast<int>(m.nMarginRight * f.sx);
    rc.bottom = static_cast<int>(m.nMarginBottom * f.sy);
    return rc;
}

// ------------------------------------------------------------ placement

const char* const g_arrPlacementKeys[10] = {"show", "flags", "minposx", "minposy", "maxposx",
                                            "maxposy", "left", "top", "right", "bottom"};

namespace {
// Index 0..9 maps to the field that g_arrPlacementKeys names at the same index; the pointer
// addresses the caller's placement, so the read and write loops change it in place.
int* PlacementField(structWindowPlacement& p, int nIndex)
{
    int* arrFields[10] = {&p.nShow, &p.nFlags, &p.nMinPosX, &p.nMinPosY, &p.nMaxPosX,
                          &p.nMaxPosY, &p.rcNormal.left, &p.rcNormal.top, &p.rcNormal.right, &p.rcNormal.bottom};
    return arrFields[nIndex];
}

long long OverlapArea(const structRect& a, const structRect& b)
{
    // Widened to long long before subtracting, so distant coordinates cannot overflow int.
    // Touching or disjoint rectangles give a non-positive extent and therefore 0.
    long long w = static_cast<long long>(std::min(a.right, b.right)) - std::max(a.left, b.left);
    long long h = static_cast<long long>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return (w > 0 && h > 0) ? w * h : 0;
}

long long Gap(int nLow1, int nHigh1, int nLow2, int nHigh2)
{
    // Empty space between two spans on one axis, 0 when they overlap or touch. Example: [0,100]
    // and [150,300] give 50.
    if (nHigh1 < nLow2) return static_cast<long long>(nLow2) - nHigh1;
    if (nHigh2 < nLow1) return static_cast<long long>(nLow1) - nHigh2;
    return 0;
}
}  // namespace

structWindowPlacement ReadWindowPlacement(IPlacementStore& store, const std::string& strFile,
                                          const std::string& strSection, const structWindowPlacement& current)
{
    TRACE_ENTER();
    structWindowPlacement p = current;
    // Each key defaults to the current value, so a section lacking some keys leaves those fields
    // as they are now.
    for (int i = 0; i < 10; ++i) {
        int* pField = PlacementField(p, i);
        *pField = store.ReadInt(strFile, strSection, g_arrPlacementKeys[i], *pField);
    }
    return p;
}

void WriteWindowPlacement(IPlacementStore& store, const std::string& strFile, const std::string& strSection,
                          const structWindowPlacement& placement)
{
    TRACE_ENTER();
    structWindowPlacement p = placement;
    CIniBatch batch(strFile);  // the ten keys land in one replace of the file
    for (int i = 0; i < 10; ++i) store.WriteInt(strFile, strSection, g_arrPlacementKeys[i], *PlacementField(p, i));
}

void ResetWindowPlacement(IPlacementStore& store, const std::string& strFile, const std::string& strSection)
{
    TRACE_ENTER();
    CIniBatch batch(strFile);
    store.WriteInt(strFile, strSection, "left", 0);
    store.WriteInt(strFile, strSection, "top", 0);
    store.WriteInt(strFile, strSection, "right", 10);
    store.WriteInt(strFile, strSection, "bottom", 10);
}

bool ParseProfilePlacement(const std::string& strText, structWindowPlacement& placement)
{
    int n[6] = {};
    // If fewer than six numbers convert, the function returns before assigning anything. The
    // minimised and maximised positions are never part of this form.
    if (std::sscanf(strText.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6)
        return false;
    placement.rcNormal = {n[0], n[1], n[2], n[3]};
    placement.nShow = n[4];
    placement.nFlags = n[5];
    return true;
}

std::string FormatProfilePlacement(const structWindowPlacement& placement)
{
    // Six ints with five commas take at most 71 characters, so 96 cannot truncate.
    char szText[96];
    std::snprintf(szText, sizeof szText, "%d,%d,%d,%d,%d,%d", placement.rcNormal.left, placement.rcNormal.top,
                  placement.rcNormal.right, placement.rcNormal.bottom, placement.nShow, placement.nFlags);
    return szText;
}

int NearestMonitor(const structRect& rc, const std::vector<structRect>& arrMonitors)
{
    // First pass: the largest overlap wins; only a strictly larger area replaces the best, so on a
    // tie the earlier monitor stays.
    int nBest = -1;
    long long nBestArea = 0;
    for (size_t i = 0; i < arrMonitors.size(); ++i) {
        long long nArea = OverlapArea(rc, arrMonitors[i]);
        if (nArea > nBestArea) {
            nBestArea = nArea;
            nBest = static_cast<int>(i);
        }
    }
    if (nBest >= 0) return nBest;
    // Reached only when the rectangle overlaps no monitor: the smallest squared edge distance
    // wins, earliest on ties. Example: 30 pixels right of and 40 below a monitor gives 30² + 40² =
    // 2500. With an empty list both loops are skipped and -1 is returned.
    long long nBestDistance = LLONG_MAX;
    for (size_t i = 0; i < arrMonitors.size(); ++i) {
        const structRect& m = arrMonitors[i];
        long long dx = Gap(rc.left, rc.right, m.left, m.right);
        long long dy = Gap(rc.top, rc.bottom, m.top, m.bottom);
        long long nDistance = dx * dx + dy * dy;
        if (nDistance < nBestDistance) {
            nBestDistance = nDistance;
            nBest = static_cast<int>(i);
        }
    }
    return nBest;
}

namespace {
// The steps every restore shares: the rectangle normalised and kept on the
// nearest monitor (dropped for the current placement when it lies on none),
// and the show command from the stored and the current one.
structWindowPlacement KeepOnMonitor(structWindowPlacement p, const structWindowPlacement& current,
                                    const std::vector<structRect>& arrMonitors);
}  // namespace

structWindowPlacement ResolveWindowPlacement(const structWindowPlacement& stored,
                                             const structWindowPlacement& current, const std::string& strSection,
                                             const std::vector<structRect>& arrMonitors)
{
    TRACE_ENTER();
    structWindowPlacement p = stored;
    // A stored size below the template's (a reset placement among them)
    // gives the template placement; the scoreboard keeps any stored size.
    if (strSection != "ScoreBoardDlg" && (p.rcNormal.Width() < current.rcNormal.Width() ||
                                          p.rcNormal.Height() < current.rcNormal.Height()))
        p = current;
    return KeepOnMonitor(p, current, arrMonitors);
}

structWindowPlacement ResolveMainWindowPlacement(const structWindowPlacement& stored,
                                                 const structWindowPlacement& current, int nMinWidth,
                                                 int nMinHeight, const std::vector<structRect>& arrMonitors)
{
    TRACE_ENTER();
    structWindowPlacement p = stored;
    structRect& rc = p.rcNormal;
    // Normalised here as well, so the minimum-size check sees a non-negative width and height.
    // Example: a stored width of 300 with nMinWidth 400 grows rightward to 400.
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
    // Any stored size is kept, but never below the smallest the window may be.
    if (rc.Width() < nMinWidth) rc.right = rc.left + nMinWidth;
    if (rc.Height() < nMinHeight) rc.bottom = rc.top + nMinHeight;
    return KeepOnMonitor(p, current, arrMonitors);
}

namespace {
structWindowPlacement KeepOnMonitor(structWindowPlacement p, const structWindowPlacement& current,
                                    const std::vector<structRect>& arrMonitors)
{
    structRect& rc = p.rcNormal;
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);

    // With no monitors this is -1 and the rectangle stays where it is.
    int nMonitor = NearestMonitor(rc, arrMonitors);
    if (nMonitor >= 0) {
        const structRect& mon = arrMonitors[static_cast<size_t>(nMonitor)];
        // A monitor found only by distance means no overlap; the whole current placement, show
        // command included, replaces the stored one before the show rules run.
        if (OverlapArea(rc, mon) == 0) {
            p = current;
        } else {
            // Moves a span inside [lo, hi], keeping its size where it fits.
            auto moveInside = [](int& a, int& b, int lo, int hi) {
                // Example: on a monitor spanning 0..1920, the span 1800..2000 moves to 1720..1920.
                // A span wider than the monitor ends as exactly lo..hi and loses its extra size.
                if (a < lo) {
                    b += lo - a;
                    a = lo;
                }
                if (b > hi) {
                    a -= b - hi;
                    b = hi;
                }
                if (a < lo) a = lo;
            };
            moveInside(rc.left, rc.right, mon.left, mon.right);
            moveInside(rc.top, rc.bottom, mon.top, mon.bottom);
        }
    }

    // A dialog saved minimised opens restored, unless it is minimised now;
    // one that is maximised now stays maximised.
    bool bStoredMinimised = p.nShow == SW_MINIMIZE || p.nShow == SW_SHOWMINIMIZED;
    bool bCurrentMinimised = current.nShow == SW_MINIMIZE || current.nShow == SW_SHOWMINIMIZED;
    if (bStoredMinimised && !bCurrentMinimised) p.nShow = SW_RESTORE;
    if (p.nShow != SW_SHOWMAXIMIZED && current.nShow == SW_SHOWMAXIMIZED) p.nShow = SW_SHOWMAXIMIZED;
    return p;
}
}  // namespace

// ------------------------------------------------------------ frames

structRect WindowRectOfClient(const structRect& rcClient, const structFrameMargins& frame)
{
    return {rcClient.left - frame.left, rcClient.top - frame.top, rcClient.right + frame.right,
            rcClient.bottom + frame.bottom};
}

// Inverse of WindowRectOfClient: the frame margins are taken off again, so converting one way and
// back returns the starting rectangle.
structRect ClientRectOfWindow(const structRect& rcWindow, const structFrameMargins& frame)
{
    return {rcWindow.left + frame.left, rcWindow.top + frame.top, rcWindow.right - frame.right,
            rcWindow.bottom - frame.bottom};
}
