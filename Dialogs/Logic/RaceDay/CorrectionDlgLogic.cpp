/*
 * Lays out and drives the lap-correction dialog: a template of four groups (add a lap, subtract a
 * lap, clear the counter, stop-and-go) with one field per lane in each, a placement that keeps the
 * dialog off the counters and lane rows, and the logic behind it. InitDialog shows the fields of
 * the track's lanes in lane colours and the stop-and-go group only when the race format and state
 * allow it. Clicks arrive as control ids, are mapped by consecutive id ranges to a lane and handed
 * to the main window's commands; activation switches its hot keys.
 */
#include "Dialogs/Logic/RaceDay/CorrectionDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"

#include <algorithm>

namespace {

enum : int {
    TXT_CORRECTION_TITLE = 484,
    TXT_ADD_A_LAP = 481,
    TXT_SUBTRACT_A_LAP = 482,
    TXT_CLEAR_COUNTER = 483,
    TXT_STOP_AND_GO = 736,
};
}  // namespace

const structDlgTemplate& CorrectionDlgTemplate()
{
    using K = EControlKind;
    static const structDlgTemplate s_template = [] {
        // Four groups side by side, a lane field for each lane in each; the
        // stop-and-go group has the remaining time beside each lane, and is
        // wide enough for its longer caption (the key of Shift+Ctrl+Fx).
        const int nSngWidth = 134;
        // Margins of 7 on both sides, three 80-unit steps for the first three groups and the
        // stop-and-go width: 7 + 240 + 134 + 7 = 388.
        const int nWidth = 7 + 3 * 80 + nSngWidth + 7;
        structDlgTemplate t{nWidth, 250, {}};
        const int arrGroups[4] = {IDC_CORRECTION_GROUP_ADD, IDC_CORRECTION_GROUP_SUBTRACT, IDC_CORRECTION_GROUP_CLEAR,
                                  IDC_CORRECTION_GROUP_SNG};
        const int arrGroupTexts[4] = {TXT_ADD_A_LAP, TXT_SUBTRACT_A_LAP, TXT_CLEAR_COUNTER, TXT_STOP_AND_GO};
        const int arrPictures[4] = {IDC_CORRECTION_PICTURE_ADD, IDC_CORRECTION_PICTURE_SUBTRACT,
                                    IDC_CORRECTION_PICTURE_CLEAR, IDC_CORRECTION_PICTURE_SNG};
        const int arrFirst[4] = {IDC_CORRECTION_PLUS1, IDC_CORRECTION_MINUS1, IDC_CORRECTION_RESET1,
                                 IDC_CORRECTION_SNG1};
        for (int g = 0; g < 4; ++g) {
            // Group lefts are 7, 87, 167 and 247; the last group, 134 wide, ends at 381, leaving
            // the 7-unit right margin.
            const int x = 7 + g * 80;
            const int cxGroup = g == 3 ? nSngWidth : 76;
            AppendRows(t.arrControls, {
                {arrGroups[g], K::GroupBox, x, 4, cxGroup, 206, arrGroupTexts[g], nullptr, 0},
                {arrPictures[g], K::Label, x + cxGroup - 14, 14, 10, 10, 0, "", BXS_CENTER},
            });
            for (int i = 0; i < CORRECTION_LANES; ++i) {
                // Rows step by 22 from 28. A group's lane fields take consecutive ids from its
                // first, which OnClicked's range checks rely on; all start hidden until InitDialog
                // shows the track's lanes.
                const int y = 28 + i * 22;
                // Stop-and-go fields are 30 wide so the time label fits beside them at x + 40,
                // ending at x + 72 inside the 134-wide group.
                const int cx = g == 3 ? 30 : 60;
                AppendRows(t.arrControls, {{arrFirst[g] + i, K::LargeField, x + 8, y, cx, 18, 0, "", BXS_HIDDEN}});
                if (g == 3)
                    AppendRows(t.arrControls, {{CORRECTION_SNG_TIME_IDS[i], K::Label, x + 40, y + 4, 32, 10, 0, "",
                                                BXS_HIDDEN | BXS_RIGHT}});
            }
        }
        // The legend starts at 255, inside the stop-and-go group at 247; OK is centred at (388 -
        // 50) / 2 = 169.
        AppendRows(t.arrControls, {
            {IDC_CORRECTION_LEGEND, K::Label, 7 + 3 * 80 + 8, 214, 90, 10, 0, "1'->x1       2'->x2       3'->x0",
             BXS_HIDDEN},
            {IDOK, K::ColorButton, (nWidth - 50) / 2, 228, 50, 16, TXT_OK, nullptr, BXS_DEFAULT},
        });
        return t;
    }();
    return s_template;
}

namespace {
// Area shared by two rectangles; the max with 0 turns a gap on either axis into zero, so disjoint
// rectangles give 0, never a negative product.
long long Overlap(const structRect& a, const structRect& b)
{
    const long long w = std::max(0, std::min(a.right, b.right) - std::max(a.left, b.left));
    const long long h = std::max(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
    return w * h;
}

// A rectangle of the size at (left, top), moved onto the screen.
structRect OnScreen(const structRect& rcScreen, int nLeft, int nTop, int nWidth, int nHeight)
{
    // Pulls the rectangle inside the right and bottom edges first, then past the left and top: on
    // a screen from 0 to 1000, width 300 at left 800 becomes 700. One larger than the screen ends
    // aligned with its left or top edge.
    nLeft = std::max(rcScreen.left, std::min(nLeft, rcScreen.right - nWidth));
    nTop = std::max(rcScreen.top, std::min(nTop, rcScreen.bottom - nHeight));
    return {nLeft, nTop, nLeft + nWidth, nTop + nHeight};
}
}  // namespace

structRect CorrectionDlgPlacement(const structRect& rcScreen, const structRect& rcRows, const structRect& rcCounters,
                                  int nWidth, int nHeight)
{
    const int nCentreX = (rcRows.left + rcRows.right) / 2 - nWidth / 2;
    const int nCentreY = (rcRows.top + rcRows.bottom) / 2 - nHeight / 2;
    // In order of preference: below the lanes, beside them (right, left),
    // above them, and beside the counters.
    const structRect candidates[] = {
        OnScreen(rcScreen, nCentreX, rcRows.bottom, nWidth, nHeight),
        OnScreen(rcScreen, rcRows.right, nCentreY, nWidth, nHeight),
        OnScreen(rcScreen, rcRows.left - nWidth, nCentreY, nWidth, nHeight),
        OnScreen(rcScreen, nCentreX, rcRows.top - nHeight, nWidth, nHeight),
        OnScreen(rcScreen, rcCounters.right, rcRows.top, nWidth, nHeight),
    };
    // Keeps the candidate with least overlap of the counters, then of the rows; strict comparisons
    // let an earlier candidate win a tie. The first candidate always sets pBest.
    const structRect* pBest = nullptr;
    long long nBestCounters = 0, nBestRows = 0;
    for (const structRect& rc : candidates) {
        const long long nCounters = Overlap(rc, rcCounters), nRows = Overlap(rc, rcRows);
        if (!pBest || nCounters < nBestCounters || (nCounters == nBestCounters && nRows < nBestRows)) {
            pBest = &rc;
            nBestCounters = nCounters;
            nBestRows = nRows;
        }
    }
    return *pBest;
}

CCorrectionDlgLogic::CCorrectionDlgLogic(IDialogView& view, CBrexovantDlgLogic& main, CMainDlgCommands& commands)
    : m_view(view), m_main(main), m_commands(commands)
{
}

bool CCorrectionDlgLogic::IsStopAndGoOffered() const
{
    CEngine& engine = m_main.Engine();
    const int nRaceType = engine.GetRaceType();
    const int nState = engine.GetRaceState();
    // Heat races and race types 10 and 14 take stop-and-go, and only with no race state or while
    // racing.
    const bool bFormat = m_main.Services().IsHeatRace() || nRaceType == 10 || nRaceType == 14;
    return bFormat && (nState == eRaceStateNone || nState == eRaceStateRacing);
}

void CCorrectionDlgLogic::InitDialog()
{
    TRACE_ENTER();
    m_view.SetTitle(DictionaryText(TXT_CORRECTION_TITLE));
    // One code, enabled or hidden, serves the group, its picture, each lane's stop-and-go field
    // and time, and the legend.
    const int nOffered = IsStopAndGoOffered() ? CONTROL_ENABLED : CONTROL_HIDDEN;
    m_view.SetControlState(IDC_CORRECTION_GROUP_SNG, nOffered);
    m_view.SetControlState(IDC_CORRECTION_PICTURE_SNG, nOffered);

    // Lanes beyond the track's keep the template's (hidden) state.
    const int nLanes = std::min<int>(CORRECTION_LANES, static_cast<int>(g_pSettings->NumberOfLanes.Get()));
    // The lane count is capped at CORRECTION_LANES so the id arithmetic and
    // CORRECTION_SNG_TIME_IDS[i] stay in range.
    for (int i = 0; i < nLanes; ++i) {
        for (int nFirst : {IDC_CORRECTION_PLUS1, IDC_CORRECTION_MINUS1, IDC_CORRECTION_RESET1})
            m_view.SetControlState(nFirst + i, CONTROL_ENABLED);
        m_view.SetControlState(IDC_CORRECTION_SNG1 + i, nOffered);
        m_view.SetControlState(CORRECTION_SNG_TIME_IDS[i], nOffered);
        // Lane i counts from 0 for its colour; the field text numbers it from 1.
        const COLORREF clrLane = static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(i));
        for (int nFirst : {IDC_CORRECTION_PLUS1, IDC_CORRECTION_MINUS1, IDC_CORRECTION_RESET1, IDC_CORRECTION_SNG1}) {
            m_view.SetBkColor(nFirst + i, clrLane);
            m_view.SetText(nFirst + i, CUtil::FormatC(" %d", i + 1));
        }
        ShowRemainingStopAndGoTime(i);
    }
    m_view.SetControlState(IDC_CORRECTION_LEGEND, nOffered);
    m_view.SetButtonFace(IDOK, RGB(204, 255, 204));
}

void CCorrectionDlgLogic::OnBnClickedButtonPlus(int nLane) { m_commands.OnButtonLapChange(nLane, 1, true); }

void CCorrectionDlgLogic::OnBnClickedButtonMinus(int nLane) { m_commands.OnButtonLapChange(nLane, -1, true); }

// Reset passes 0 with false, where plus and minus pass 1 and -1 with true.
void CCorrectionDlgLogic::OnBnClickedButtonReset(int nLane) { m_commands.OnButtonLapChange(nLane, 0, false); }

void CCorrectionDlgLogic::OnBnClickedButtonStopAndGo_n(int nLane)
{
    TRACE_ENTER();
    // Toggles the penalty: remaining thousandths above the jump-start penalty times 1000 are
    // cleared, otherwise one more is added. With a penalty of 10, 15000 remaining is cleared and
    // 5000 is added to. Both sides are compared as signed 64-bit values.
    const uint32_t nRemaining = m_commands.GetStopAndGoOnLane(nLane);
    const long nPenalty = g_pSettings->JumpStartPenalty.Get();
    if (static_cast<int64_t>(nRemaining) > static_cast<int64_t>(nPenalty) * 1000)
        m_commands.SetStopAndGoOnLane(nLane, 0);
    else
        m_commands.AddStopAndGoOnLane(nLane);
    ShowRemainingStopAndGoTime(nLane);
}

void CCorrectionDlgLogic::ShowRemainingStopAndGoTime(int nLane)
{
    if (nLane < 0 || nLane >= CORRECTION_LANES) return;
    const uint32_t nRemaining = m_commands.GetStopAndGoOnLane(nLane);
    // Thousandths shown as seconds: 2500 becomes 2.500.
    m_view.SetText(CORRECTION_SNG_TIME_IDS[nLane], CUtil::FormatC("%2.3f", nRemaining / 1000.0));
}

void CCorrectionDlgLogic::OnClicked(int nId)
{
    // Each group's ids run for CORRECTION_LANES from its first; the offset is the lane. Ids
    // outside all four ranges, such as IDOK, are ignored here.
    if (nId >= IDC_CORRECTION_PLUS1 && nId < IDC_CORRECTION_PLUS1 + CORRECTION_LANES)
        OnBnClickedButtonPlus(nId - IDC_CORRECTION_PLUS1);
    else if (nId >= IDC_CORRECTION_MINUS1 && nId < IDC_CORRECTION_MINUS1 + CORRECTION_LANES)
        OnBnClickedButtonMinus(nId - IDC_CORRECTION_MINUS1);
    else if (nId >= IDC_CORRECTION_RESET1 && nId < IDC_CORRECTION_RESET1 + CORRECTION_LANES)
        OnBnClickedButtonReset(nId - IDC_CORRECTION_RESET1);
    else if (nId >= IDC_CORRECTION_SNG1 && nId < IDC_CORRECTION_SNG1 + CORRECTION_LANES)
        OnBnClickedButtonStopAndGo_n(nId - IDC_CORRECTION_SNG1);
}

// Hot keys are on only while the dialog is active and shown.
void CCorrectionDlgLogic::OnActivation(bool bActiveAndShown) { m_commands.EnableHotKeys(bActiveAndShown); }
