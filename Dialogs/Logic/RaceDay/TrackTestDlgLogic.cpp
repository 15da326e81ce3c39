/*
 * Keeps the engine's track-test lane flags in step with the lanes' power: each button flips a flag
 * and switches that lane, or all eight relay bits, through CLanePowerSave. The minimum lap time
 * stays text in m_strMinLapTime; the arrows step it, OK only checks it.
 */
#include "Dialogs/Logic/RaceDay/TrackTestDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/LanePowerSave.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <algorithm>
#include <cstdlib>

const structDlgTemplate& TrackTestDlgTemplate()
{
    using K = EControlKind;
    // Built once on first use; the eight lane fields sit 35 apart from x 10, so the eighth ends at
    // 285, inside the 300-wide window.
    static const structDlgTemplate s_template = [] {
        structDlgTemplate t{
            300, 170,
            {
                {IDC_TRACKTEST_INTRO, K::Label, 10, 8, 280, 18, TXT_TRACKTEST_INTRO, nullptr, BXS_MULTILINE},
            }};
        // The lanes' numbers: the window writes those of the lanes it shows.
        for (int i = 0; i < 8; ++i)
            AppendRows(t.arrControls, {{IDC_TRACKTEST_LANE1 + i, K::LargeField, 10 + 35 * i, 32, 30, 30, 0, "", 0}});
        AppendRows(t.arrControls, {
            {IDC_TRACKTEST_ALL, K::PushButton, 10, 68, 280, 15, 0, "All", 0},
            {IDC_TRACKTEST_COUNTER_OFF, K::Label, 10, 90, 280, 10, TXT_TRACKTEST_COUNTER_OFF, nullptr, 0},
            {IDC_TRACKTEST_MINLAP_LABEL, K::Label, 10, 108, 90, 10, TXT_TRACKTEST_MINLAP, nullptr, 0},
            {IDC_TRACKTEST_MINLAP, K::Edit, 100, 106, 50, 13, 0, "", 0},
            {IDC_TRACKTEST_UP, K::PushButton, 152, 106, 14, 13, 0, "\u25B2", 0},
            {IDC_TRACKTEST_DOWN, K::PushButton, 168, 106, 14, 13, 0, "\u25BC", 0},
            {IDC_TRACKTEST_WHEN_DONE, K::Label, 10, 128, 280, 10, TXT_TRACKTEST_WHEN_DONE, nullptr, 0},
            {IDOK, K::ColorButton, 125, 148, 50, 14, TXT_OK, nullptr, BXS_DEFAULT},
        });
        return t;
    }();
    return s_template;
}

bool CTrackTestDlgLogic::IsLaneShown(int nLane)
{
    // Lanes beyond the track's lane count, and every lane when relays are not lane by lane, get no
    // button.
    return nLane >= 0 && nLane < TrackLaneCount() && g_pSettings->IndividualPowerRelay.Get();
}

std::string CTrackTestDlgLogic::LaneCaption(int nLane)
{
    return CUtil::FormatC(" %d", nLane + 1);
}

bool CTrackTestDlgLogic::IsOn(int n) const
{
    // Index 8 reads the All flag itself, not the lanes' flags.
    return n >= 0 && n <= eAll && m_engine.bTrackTestOn[n] != 0;
}

void CTrackTestDlgLogic::OnButtonTrackX(int n)
{
    TRACE_ENTER();
    if (n < 0 || n > eAll) return;
    CLanePowerSave* pSave = CLanePowerSave::GetInstance();
    unsigned char* bOn = m_engine.bTrackTestOn;
    if (n == eAll) {
        // All decides by its own flag, not by the lanes: a single lane button leaves that flag as
        // it was.
        const unsigned char bNew = bOn[eAll] ? 0 : 1;
        const int nLanes = TrackLaneCount();
        for (int i = 0; i < nLanes; ++i) bOn[i] = bNew;
        // The mask 0xFF covers all eight relays even on a track with fewer lanes, while only the
        // shown lanes' flags change.
        if (bNew)
            pSave->PowerOn(0xFF);
        else
            pSave->PowerOff(0xFF);
        bOn[eAll] = bNew;
        return;
    }
    const uint8_t nMask = static_cast<uint8_t>(1u << n);
    if (bOn[n]) {
        pSave->PowerOff(nMask);
        bOn[n] = 0;
    } else {
        pSave->PowerOn(nMask);
        bOn[n] = 1;
    }
}

void CTrackTestDlgLogic::OnArrow(bool bUp)
{
    // A text atof cannot read counts as 0, so down from an empty field gives "0.00"; "59.95" up is
    // 60.05, clamped to "60.00".
    const double dValue = std::atof(m_strMinLapTime.c_str()) + (bUp ? 0.1 : -0.1);
    m_strMinLapTime = CUtil::FormatC("%0.2f", std::clamp(dValue, 0.0, 60.0));
}

bool CTrackTestDlgLogic::OnOk()
{
    TRACE_ENTER();
    const double dValue = std::atof(m_strMinLapTime.c_str());
    // Both limits are inclusive: "60" passes, "60.01" does not.
    if (CInputValidator::IsNumber(m_strMinLapTime) && dValue >= 0 && dValue <= 60) return true;
    BxMessageBox(CDictionary::GetInstance()->Get(TXT_TRACKTEST_INVALID), MB_OK);
    return false;
}
