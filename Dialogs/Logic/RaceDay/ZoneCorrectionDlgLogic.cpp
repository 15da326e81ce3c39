/*
 * Splits each named lane's distance text into whole laps and zones for editing, and joins them
 * back on OK. SetLane marks the rows to use before InitDialog. ReadFields copies the window's
 * edits into m_lanes before Reset or OK acts, and ShowFields writes m_lanes back, so view and
 * lanes agree after each step. Zones are tenths or hundredths of a lap, by SectionDivisor.
 */
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <cmath>

namespace {

enum : int {
    TXT_LAPS = 760,
    TXT_ZONES = 761,
    TXT_RESET = 30,
    TXT_INVALID_ZONE = 762,
};
}  // namespace

const structDlgTemplate& ZoneCorrectionDlgTemplate()
{
    using K = EControlKind;
    static const structDlgTemplate s_template = [] {
        structDlgTemplate t{
            300, 226,
            {
                {IDC_ZONE_HEADING_LAPS, K::Label, 186, 6, 40, 10, TXT_LAPS, nullptr, BXS_CENTER},
                {IDC_ZONE_HEADING_ZONES, K::Label, 236, 6, 40, 10, TXT_ZONES, nullptr, BXS_CENTER},
            }};
        // One row per lane, 22 apart from y 20: the eighth row sits at 174, clear of the buttons
        // at 202.
        for (int i = 0; i < ZONE_CORRECTION_LANES; ++i) {
            const int y = 20 + i * 22;
            AppendRows(t.arrControls, {
                {ZONE_LABEL_IDS[i], K::LargeField, 7, y, 24, 18, 0, "", 0},
                {ZONE_DRIVER_IDS[i], K::Label, 36, y + 4, 90, 10, 0, "", 0},
                {ZONE_DISTANCE_IDS[i], K::Label, 130, y + 4, 46, 10, 0, "", BXS_RIGHT},
                {ZONE_LAPS_IDS[i], K::Edit, 186, y + 2, 40, 14, 0, "", 0},
                {ZONE_ZONES_IDS[i], K::Edit, 236, y + 2, 40, 14, 0, "", 0},
            });
        }
        AppendRows(t.arrControls, {
            {IDOK, K::ColorButton, 40, 202, 60, 16, TXT_OK, nullptr, BXS_DEFAULT},
            {IDC_ZONE_RESET, K::ColorButton, 120, 202, 60, 16, TXT_RESET, nullptr, 0},
            {IDCANCEL, K::ColorButton, 200, 202, 60, 16, TXT_CANCEL, nullptr, 0},
        });
        return t;
    }();
    return s_template;
}

void CZoneCorrectionDlgLogic::SetLane(int nLane, const std::string& strDriver, const std::string& strDistance)
{
    // Indexes outside 0-7 are ignored; a lane never set stays inactive and its row is hidden.
    if (nLane < 0 || nLane >= ZONE_CORRECTION_LANES) return;
    structLane& lane = m_lanes[nLane];
    lane.bActive = true;
    lane.strDriver = strDriver;
    lane.strDistance = strDistance;
}

int CZoneCorrectionDlgLogic::SectionDivisor()
{
    return CDistanceMath::SectionDivisor(g_pSettings->TrackSections.Get());
}

void CZoneCorrectionDlgLogic::InitDialog(IDialogView& view)
{
    TRACE_ENTER();
    view.SetTitle(ZONE_CORRECTION_DLG_CAPTION);
    view.SetButtonFace(IDOK, RGB(204, 255, 204));
    view.SetButtonFace(IDCANCEL, RGB(255, 204, 204));
    view.SetButtonFace(IDC_ZONE_RESET, RGB(255, 153, 153));
    const int nDivisor = SectionDivisor();
    for (int i = 0; i < ZONE_CORRECTION_LANES; ++i) {
        structLane& lane = m_lanes[i];
        if (!lane.bActive) {
            // An inactive row's five controls are hidden; its laps and zones texts stay empty, and
            // ShowFields still writes them.
            for (int nId : {ZONE_DRIVER_IDS[i], ZONE_LABEL_IDS[i], ZONE_DISTANCE_IDS[i], ZONE_LAPS_IDS[i],
                            ZONE_ZONES_IDS[i]})
                view.SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        view.SetText(ZONE_DRIVER_IDS[i], lane.strDriver);
        view.SetText(ZONE_LABEL_IDS[i], CUtil::FormatC(" %d:", i + 1));
        view.SetBkColor(ZONE_LABEL_IDS[i], static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(i)));
        view.SetText(ZONE_DISTANCE_IDS[i], lane.strDistance);
        const double dDistance = CUtil::ConvertCsTimeToNumber(lane.strDistance);
        double dWhole = 0;
        // With divisor 100, "12.35" gives 12 laps and 0.35 * 100 = 35 zones; lround rather than a
        // cast keeps a fraction held as 34.999 from becoming 34. With divisor 10, "12.3" gives 3
        // zones.
        const double dFraction = std::modf(dDistance, &dWhole);
        lane.strLaps = CUtil::FormatC("%d", static_cast<int>(dWhole));
        lane.strZones = CUtil::FormatC("%d", static_cast<int>(std::lround(dFraction * nDivisor)));
    }
    ShowFields(view);
}

void CZoneCorrectionDlgLogic::ReadFields(const IDialogView& view)
{
    for (int i = 0; i < ZONE_CORRECTION_LANES; ++i) {
        m_lanes[i].strLaps = view.GetText(ZONE_LAPS_IDS[i]);
        m_lanes[i].strZones = view.GetText(ZONE_ZONES_IDS[i]);
    }
}

void CZoneCorrectionDlgLogic::ShowFields(IDialogView& view) const
{
    for (int i = 0; i < ZONE_CORRECTION_LANES; ++i) {
        view.SetText(ZONE_LAPS_IDS[i], m_lanes[i].strLaps);
        view.SetText(ZONE_ZONES_IDS[i], m_lanes[i].strZones);
    }
}

void CZoneCorrectionDlgLogic::OnBnClickedButtonReset(IDialogView& view)
{
    TRACE_ENTER();
    // Reads the edits first so laps the director has typed survive the Reset; only the zones of
    // active lanes are emptied.
    ReadFields(view);
    for (structLane& lane : m_lanes)
        if (lane.bActive) lane.strZones.clear();
    ShowFields(view);
}

bool CZoneCorrectionDlgLogic::OnOk(IDialogView& view)
{
    TRACE_ENTER();
    ReadFields(view);
    const long nSections = g_pSettings->TrackSections.Get();
    // All eight rows are checked before any distance is written, so a refusal leaves every
    // strDistance as it came in.
    for (int i = 0; i < ZONE_CORRECTION_LANES; ++i) {
        const int nZones = CUtil::ParseLeadingInt(m_lanes[i].strZones);
        // A zone count must be at least 0 and below the track's section count: 10 sections accept
        // 0 to 9.
        if (nZones < 0 || nZones >= nSections) {
            // The message ends with the lane number and the typed text: lane 3 with "12" ends in
            // "3 -> 12".
            BxMessageBox(DictionaryText(TXT_INVALID_ZONE) + std::to_string(i + 1) + " -> " + m_lanes[i].strZones, MB_OK);
            return false;
        }
    }
    // Tenths when the divisor is 10, else hundredths, and the format follows: 12 laps and 7 zones
    // write "12.7"; 12 laps and 35 zones in hundredths write "12.35".
    const bool bTenths = SectionDivisor() == 10;
    // Every lane's distance is rewritten, inactive lanes too.
    for (structLane& lane : m_lanes) {
        const double dLaps = CUtil::ConvertCsTimeToNumber(lane.strLaps);
        const int nZones = CUtil::ParseLeadingInt(lane.strZones);
        const double dDistance = dLaps + nZones / (bTenths ? 10.0 : 100.0);
        lane.strDistance = CUtil::FormatC(bTenths ? "%1.1f" : "%1.2f", dDistance);
    }
    return true;
}
