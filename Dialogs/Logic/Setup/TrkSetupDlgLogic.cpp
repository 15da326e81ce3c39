/*
 * Holds the track setup dialog's state as member texts and flags and moves it between the global
 * settings and the view. PopulateDialogData loads the members. Changing the lane count hides the
 * unused lane rows and the half-track controls, and the rotation and reduced-lane buttons rewrite
 * the rotation texts through shared helpers. ValidateData checks the fields in a fixed order and
 * stops at the first failure with a message and a focus. StoreData writes everything in one ini
 * batch and flags a restart for some changes. Lane colours are edited directly on the CLaneColours
 * singleton: committed when the dialog opens, reverted on Cancel.
 */
#include "Dialogs/Logic/Setup/TrkSetupDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "Platform/Files/IniFile.h"

namespace {
constexpr size_t kTrkSetupLanes = TRKSETUP_LANES;

// One label per lane row, used by both the normal and the half-track rotation columns.
const char* const kRowLabels[kTrkSetupLanes] = {"1 ==>", "2 ==>", "3 ==>", "4 ==>", "5 ==>", "6 ==>", "7 ==>", "8 ==>"};

bool IsDigitsOnly(const std::string& strText) { return CInputValidator::IsDigitsOnly(strText); }

// A rotation entry's lane number (0: not used).
int EntryOf(const LaneTexts& rotation, int nLane)
{
    // A lane outside 1 to the lane maximum counts as not used, the same as an entry that reads as
    // 0.
    if (nLane < 1 || nLane > static_cast<int>(kTrkSetupLanes)) return 0;
    return LeadingInteger(rotation[static_cast<size_t>(nLane - 1)]);
}

std::string RotationText(long nValue)
{
    // 1 to the lane maximum is shown as its number, for example 3 as "3". Anything else, including
    // 0, shows the N/A text.
    return nValue >= 1 && nValue <= static_cast<long>(kTrkSetupLanes) ? CUtil::FormatC("%ld", nValue)
                                                             : AppContext().GetText(TXT_TRK_NA);
}
}  // namespace

const structDlgTemplate& TrkSetupDlgTemplate()
{
    using K = EControlKind;
    // Built once by the lambda: the fixed controls first, then one row per lane, then the rotation
    // buttons, the on-deck lists and OK, Help and Cancel.
    static const structDlgTemplate s_template = [] {
        structDlgTemplate t{
            474, 324,
            {
                // The track.
                {IDC_TRK_INTRO, K::Label, 7, 7, 278, 10, 263, nullptr, 0},
                {IDC_TRK_INTRO2, K::Label, 7, 18, 278, 10, 264, nullptr, 0},
                {IDC_TRK_NAME_LABEL, K::Label, 7, 34, 110, 10, 265, nullptr, 0},
                {IDC_TRK_NAME, K::Edit, 120, 32, 150, 13, 0, "", 0},
                {IDC_TRK_LENGTH_LABEL, K::Label, 7, 50, 110, 10, TXT_TRK_LENGTH_METERS, nullptr, 0},
                {IDC_TRK_LENGTH, K::Edit, 120, 48, 30, 13, 0, "", BXS_NUMBER},
                {IDC_TRK_SECTIONS_LABEL, K::Label, 7, 66, 110, 10, 267, nullptr, 0},
                {IDC_TRK_SECTIONS, K::Edit, 120, 64, 30, 13, 0, "", BXS_NUMBER},
                {IDC_TRK_STARTLINE_LABEL, K::Label, 156, 66, 80, 10, 403, nullptr, 0},
                {IDC_TRK_STARTLINE, K::Edit, 240, 64, 30, 13, 0, "", BXS_NUMBER},
                {IDC_TRK_LANES_LABEL, K::Label, 7, 82, 110, 10, 268, nullptr, 0},
                {IDC_TRK_LANES, K::Edit, 120, 80, 30, 13, 0, "", BXS_NUMBER},
                {IDC_TRK_PREFER_NUMBERS, K::CheckBox, 7, 98, 270, 10, 271, nullptr, 0},
                {IDC_TRK_INDIVIDUAL_RELAY, K::CheckBox, 7, 110, 270, 10, 273, nullptr, 0},
                {IDC_TRK_REVERSED_RELAY, K::CheckBox, 7, 122, 270, 10, 333, nullptr, 0},
                {IDC_TRK_REVERSE_IR, K::CheckBox, 7, 134, 270, 10, 812, nullptr, 0},
                // Remote track call and roll time.
                {IDC_TRK_REMOTE_GROUP, K::GroupBox, 290, 5, 177, 32, 348, nullptr, 0},
                {IDC_TRK_REMOTE_MODE, K::ComboBox, 298, 17, 100, 60, 0, nullptr, 0},
                {IDC_TRK_HELP_REMOTE, K::ColorButton, 404, 17, 16, 13, 0, "?", 0},
                {IDC_TRK_ROLLTIME_GROUP, K::GroupBox, 290, 40, 177, 68, 603, nullptr, 0},
                {IDC_TRK_ROLLTIME_LABEL, K::Label, 298, 55, 72, 10, 597, nullptr, 0},
                {IDC_TRK_ROLLTIME, K::Edit, 372, 53, 34, 13, 0, "", BXS_RIGHT},
                {IDC_TRK_ROLLTIME_UP, K::PushButton, 407, 53, 10, 7, 0, "", 0},
                {IDC_TRK_ROLLTIME_DOWN, K::PushButton, 407, 60, 10, 6, 0, "", 0},
                {IDC_TRK_DISABLE_ROLLTIME, K::CheckBox, 422, 54, 42, 10, 601, nullptr, 0},
                {IDC_TRK_ROLLTIME_NOTE, K::Label, 298, 72, 165, 30, 604, nullptr, BXS_MULTILINE},
                // Reduced lane presets.
                {IDC_TRK_REDUCED_GROUP, K::GroupBox, 290, 111, 177, 36, 669, nullptr, 0},
                {IDC_TRK_REDUCED_FULL, K::PushButton, 298, 125, 38, 14, 670, nullptr, 0},
                {IDC_TRK_REDUCED_LOW, K::PushButton, 340, 125, 38, 14, 671, nullptr, 0},
                {IDC_TRK_REDUCED_MID, K::PushButton, 382, 125, 38, 14, 672, nullptr, 0},
                {IDC_TRK_REDUCED_HIGH, K::PushButton, 424, 125, 38, 14, 673, nullptr, 0},
                // The lanes: colour, normal rotation, half-track rotation.
                {IDC_TRK_COLOUR_GROUP, K::GroupBox, 7, 152, 120, 144, 269, nullptr, 0},
                {IDC_TRK_NORMAL_GROUP, K::GroupBox, 132, 152, 165, 144, 270, nullptr, 0},
                {IDC_TRK_HALF_GROUP, K::GroupBox, 302, 152, 165, 144, 353, nullptr, 0},
            }};
        for (int i = 0; i < static_cast<int>(kTrkSetupLanes); ++i) {
            // Rows are 16 units apart starting at 165, so lane 1 sits at 165 and lane 8 at 277.
            // Each control id is its base plus i, and DisableNotUsedLanes relies on the same
            // offsets.
            const int y = 165 + 16 * i;
            AppendRows(t.arrControls, {
                {IDC_TRK_SAMPLE1 + i, K::LargeField, 13, y, 22, 13, 0, "", BXS_BOLD | BXS_VCENTER},
                {IDC_TRK_COLOUR1 + i, K::ComboBox, 39, y, 82, 100, 0, nullptr, 0},
                {IDC_TRK_NORMAL_LABEL1 + i, K::Label, 138, y + 2, 26, 10, 0, kRowLabels[i], 0},
                {IDC_TRK_NORMAL1 + i, K::ComboBox, 166, y, 42, 100, 0, nullptr, 0},
                {IDC_TRK_HALF_LABEL1 + i, K::Label, 308, y + 2, 26, 10, 0, kRowLabels[i], 0},
                {IDC_TRK_HALF1 + i, K::ComboBox, 336, y, 42, 100, 0, nullptr, 0},
            });
        }
        AppendRows(t.arrControls, {
            {IDC_TRK_ROTATE_UP, K::PushButton, 214, 165, 76, 14, 341, nullptr, 0},
            {IDC_TRK_ROTATE_DOWN, K::PushButton, 214, 181, 76, 14, 342, nullptr, 0},
            {IDC_TRK_ROTATE_EURO_UP, K::PushButton, 214, 197, 76, 14, 343, nullptr, 0},
            {IDC_TRK_ROTATE_EURO_DOWN, K::PushButton, 214, 213, 76, 14, 344, nullptr, 0},
            {IDC_TRK_ONDECK1_LABEL, K::Label, 214, 240, 56, 10, TXT_TRK_ONDECK1, nullptr, 0},
            {IDC_TRK_ONDECK1, K::ComboBox, 270, 238, 24, 100, 0, nullptr, 0},
            {IDC_TRK_ONDECK2_LABEL, K::Label, 214, 258, 56, 10, TXT_TRK_ONDECK2, nullptr, 0},
            {IDC_TRK_ONDECK2, K::ComboBox, 270, 256, 24, 100, 0, nullptr, 0},
            {IDC_TRK_ROTATE_HALF_UP, K::PushButton, 384, 165, 76, 14, 345, nullptr, 0},
            {IDC_TRK_ROTATE_HALF_DOWN, K::PushButton, 384, 181, 76, 14, 346, nullptr, 0},
            {IDC_TRK_ROTATE_HALF_UPDOWN, K::PushButton, 384, 197, 76, 14, 354, nullptr, 0},
            {IDC_TRK_ROTATE_HALF_DOWNUP, K::PushButton, 384, 213, 76, 14, 533, nullptr, 0},
            {IDC_TRK_ONDECKA_LABEL, K::Label, 384, 240, 56, 10, TXT_TRK_ONDECKA, nullptr, 0},
            {IDC_TRK_ONDECKA, K::ComboBox, 440, 238, 24, 100, 0, nullptr, 0},
            {IDC_TRK_ONDECKB_LABEL, K::Label, 384, 258, 56, 10, TXT_TRK_ONDECKB, nullptr, 0},
            {IDC_TRK_ONDECKB, K::ComboBox, 440, 256, 24, 100, 0, nullptr, 0},
            // The buttons.
            {IDOK, K::ColorButton, 132, 304, 60, 14, TXT_OK, nullptr, BXS_DEFAULT},
            {IDC_TRK_HELP, K::ColorButton, 207, 304, 60, 14, 4, nullptr, 0},
            {IDCANCEL, K::ColorButton, 282, 304, 60, 14, TXT_CANCEL, nullptr, 0},
        });
        return t;
    }();
    return s_template;
}

std::string CTrkSetupDlgLogic::NA() { return AppContext().GetText(TXT_TRK_NA); }

void CTrkSetupDlgLogic::OnInitDialog(ITrkSetupDlgView& view)
{
    TRACE_ENTER();
    // Called before any colour edit here. OnCancel's RevertChanges and StoreData's IsChanged then
    // concern the edits made in this dialog.
    CLaneColours::GetInstance()->CommitChanges();
    PopulateDialogData();
    // Without a per-lane power mask the individual relay check is hidden;
    // the setting keeps its value.
    if (!HasPowerMask()) view.SetControlState(IDC_TRK_INDIVIDUAL_RELAY, CONTROL_HIDDEN);
}

void CTrkSetupDlgLogic::PopulateDialogData()
{
    TRACE_ENTER();
    CProgramSettings& s = *g_pSettings;
    m_strRacewayName = s.RacewayName.Get();
    // Numeric settings are shown as decimal text and read back with LeadingInteger in StoreData.
    m_strTrackLength = CUtil::FormatC("%d", static_cast<int>(s.TrackLength.Get()));
    m_strSections = CUtil::FormatC("%d", static_cast<int>(s.TrackSections.Get()));
    m_strStartLine = CUtil::FormatC("%d", static_cast<int>(s.StartLinePos.Get()));
    m_strLanes = CUtil::FormatC("%d", static_cast<int>(s.NumberOfLanes.Get()));
    m_nPreferNumbers = s.PreferNumbers.Get() ? 1 : 0;
    m_nIndividualRelay = s.IndividualPowerRelay.Get() ? 1 : 0;
    m_nReversedRelay = s.ReversedPowerRelay.Get() ? 1 : 0;
    m_nReverseIR = s.ReverseIRSequence.Get() ? 1 : 0;
    // The stored mode, so that an OK without touching the list keeps it.
    m_nRemoteTrackCallMode = static_cast<int>(s.RemoteTrackCallMode.Get());
    // Two decimals, for example 1.5 is shown as "1.50".
    m_strRollTime = CUtil::FormatC("%0.2f", s.TrackcallRollTime.Get());
    m_nDisableRollTime = s.DoNotUseRollTime.Get() ? 1 : 0;
    CLaneColours* pColours = CLaneColours::GetInstance();
    for (size_t i = 0; i < kTrkSetupLanes; ++i) {
        m_strColourName[i] = pColours->GetColourNameTranslated(static_cast<int>(i));
        m_strNormal[i] = RotationText(s.LaneRotation[i].Get());
        m_strHalf[i] = RotationText(s.LaneRotationHalf[i].Get());
    }
    m_strOnDeck1 = CUtil::FormatC("%d", static_cast<int>(s.OnDeckLane.Get()));
    const long nOnDeck2 = s.OnDeckLane2.Get();
    // A second on-deck lane of 0 is shown as "-", which ValidateData takes as no second lane.
    m_strOnDeck2 = nOnDeck2 == 0 ? std::string("-") : CUtil::FormatC("%ld", nOnDeck2);
    m_strOnDeckA = CUtil::FormatC("%d", static_cast<int>(s.OnDeckLaneA.Get()));
    m_strOnDeckB = CUtil::FormatC("%d", static_cast<int>(s.OnDeckLaneB.Get()));
}

void CTrkSetupDlgLogic::DisableNotUsedLanes(ITrkSetupDlgView& view, int nLanes)
{
    TRACE_ENTER();
    for (int n = 1; n <= static_cast<int>(kTrkSetupLanes); ++n) {
        // Rows above the lane count are hidden, for example 4 lanes hides rows 5 to 8.
        const int nCode = n <= nLanes ? CONTROL_ENABLED : CONTROL_HIDDEN;
        const int i = n - 1;
        for (int nId : {IDC_TRK_SAMPLE1 + i, IDC_TRK_COLOUR1 + i, IDC_TRK_NORMAL1 + i, IDC_TRK_HALF1 + i,
                        IDC_TRK_NORMAL_LABEL1 + i, IDC_TRK_HALF_LABEL1 + i})
            view.SetControlState(nId, nCode);
    }
    // With one lane there is nothing to rotate, so row 1 of the normal rotation is hidden as well.
    // This matches ValidateData, which checks the normal rotation only from 2 lanes.
    if (nLanes == 1) {
        view.SetControlState(IDC_TRK_NORMAL1, CONTROL_HIDDEN);
        view.SetControlState(IDC_TRK_NORMAL_LABEL1, CONTROL_HIDDEN);
    }
    // The half-track rotation, its on-deck lists and the reduced-lane presets are shown only from
    // 4 lanes.
    const int nHalfCode = nLanes < 4 ? CONTROL_HIDDEN : CONTROL_ENABLED;
    for (int nId : {IDC_TRK_HALF_GROUP, IDC_TRK_ROTATE_HALF_UP, IDC_TRK_ROTATE_HALF_DOWN, IDC_TRK_ROTATE_HALF_UPDOWN,
                    IDC_TRK_ROTATE_HALF_DOWNUP, IDC_TRK_ONDECKA_LABEL, IDC_TRK_ONDECKA, IDC_TRK_ONDECKB_LABEL,
                    IDC_TRK_ONDECKB, IDC_TRK_REDUCED_GROUP, IDC_TRK_REDUCED_FULL, IDC_TRK_REDUCED_LOW,
                    IDC_TRK_REDUCED_MID, IDC_TRK_REDUCED_HIGH})
        view.SetControlState(nId, nHalfCode);
    // Overrides the first loop for the first three half rows. With 3 lanes, rows 1 to 3 were
    // enabled above and are hidden here; rows 4 and up are already hidden.
    for (int i = 0; i < 3; ++i) {
        view.SetControlState(IDC_TRK_HALF1 + i, nHalfCode);
        view.SetControlState(IDC_TRK_HALF_LABEL1 + i, nHalfCode);
    }
}

void CTrkSetupDlgLogic::OnEnChangeEditMaxLanes(ITrkSetupDlgView& view)
{
    TRACE_ENTER();
    // Works on m_strLanes as the view last stored it. Non-digit text or a count outside 1 to the
    // lane maximum leaves the layout unchanged.
    if (!IsDigitsOnly(m_strLanes)) return;
    const int nLanes = LeadingInteger(m_strLanes);
    if (nLanes < 1 || nLanes > static_cast<int>(kTrkSetupLanes)) return;
    DisableNotUsedLanes(view, nLanes);
    // Each accepted lane count resets the rotations and on-deck lanes to the full-lane preset for
    // that count.
    OnReducedLanes(EReducedLanes::Full);
}

void CTrkSetupDlgLogic::OnDeltaposSpin2(int nDelta)
{
    // A positive delta lowers the time, for example "1.50" with delta 1 gives 1.40. The result is
    // clamped to 0 to 10, the range ValidateData accepts.
    double dValue = ConvertCsTimeToNumber(m_strRollTime) - 0.1 * nDelta;
    if (dValue < 0.0) dValue = 0.0;
    if (dValue > 10.0) dValue = 10.0;
    m_strRollTime = CUtil::FormatC("%0.2f", dValue);
}

void CTrkSetupDlgLogic::OnBnClickedDoNotUseRollTime(ITrkSetupDlgView& view)
{
    // A set check disables the roll-time label, field and both spin buttons.
    const int nCode = m_nDisableRollTime ? CONTROL_DISABLED : CONTROL_ENABLED;
    for (int nId : {IDC_TRK_ROLLTIME_LABEL, IDC_TRK_ROLLTIME, IDC_TRK_ROLLTIME_UP, IDC_TRK_ROLLTIME_DOWN})
        view.SetControlState(nId, nCode);
}

void CTrkSetupDlgLogic::OnCbnSelchangeComboRemoteTrackCallMode(int nIndex)
{
    // A negative index (no selection) keeps the current mode.
    if (nIndex >= 0) m_nRemoteTrackCallMode = nIndex;
}

void CTrkSetupDlgLogic::LaneColorEditDialog(ITrkSetupDlgView& view, const std::string& strSelected, int nLane)
{
    TRACE_ENTER();
    // nLane is 0-based here, unlike the 1-based lanes of EntryOf. An empty selection or a lane
    // outside 0 to 7 does nothing.
    if (strSelected.empty() || nLane < 0 || nLane >= static_cast<int>(kTrkSetupLanes)) return;
    CDictionary* pDictionary = CDictionary::PeekInstance();
    // The shown name is turned back into English when a dictionary exists. That form is compared
    // with "Custom" and passed to SetColour.
    const std::string strName = pDictionary ? pDictionary->ToEnglish(strSelected) : strSelected;
    CLaneColours* pColours = CLaneColours::GetInstance();
    if (strName != "Custom") {
        pColours->SetColour(nLane, strName, 0);
    } else {
        // The picker starts from the lane's current colour. A cancel (no value) leaves the colour
        // unchanged and returns without refreshing the view.
        const std::optional<long> chosen = view.ChooseCustomColour(pColours->GetColour(nLane));
        if (!chosen) return;
        pColours->SetColour(nLane, "Custom", *chosen);
    }
    view.ShowLaneColours();
}

void CTrkSetupDlgLogic::OnRotationButton(ERotationButton eButton)
{
    // Half-track buttons work on the half rotation texts and the others on the normal ones. All of
    // them share the m_work state.
    ApplyRotationButton(eButton, IsHalfTrackButton(eButton) ? m_strHalf : m_strNormal, m_strLanes, NA(), m_work);
}

void CTrkSetupDlgLogic::OnReducedLanes(EReducedLanes ePreset)
{
    structOnDeckTexts onDeck{m_strOnDeck1, m_strOnDeck2, m_strOnDeckA, m_strOnDeckB};
    // The on-deck texts are copied into a struct and copied back only when the preset is applied;
    // on failure the members stay as they were.
    if (!FastLaneRotationSetup(ReducedLanePreset(ePreset), m_strNormal, m_strHalf, onDeck, m_strLanes, NA())) return;
    m_strOnDeck1 = onDeck.str1;
    m_strOnDeck2 = onDeck.str2;
    m_strOnDeckA = onDeck.strA;
    m_strOnDeckB = onDeck.strB;
}

// These four wrappers pass the same m_work state as OnRotationButton, together with the chosen
// rotation texts and the N/A text.
void CTrkSetupDlgLogic::PrepareNewRotation() { PrepareRotation(m_strNormal, m_strLanes, NA(), m_work); }
void CTrkSetupDlgLogic::PrepareNewRotationHalf() { PrepareRotation(m_strHalf, m_strLanes, NA(), m_work); }
int CTrkSetupDlgLogic::GetNextLane(int nLane) { return StepToNextLane(m_strNormal, nLane, NA(), m_work); }
int CTrkSetupDlgLogic::GetNextLaneHalf(int nLane) { return StepToNextLane(m_strHalf, nLane, NA(), m_work); }

void CTrkSetupDlgLogic::OnBnClickedHelp() { OpenInBrowser(AppContext().GetProgramPath() + TRKSETUP_HELP_PAGE); }
void CTrkSetupDlgLogic::OnBnClickedHelp2()
{
    OpenInBrowser(AppContext().GetProgramPath() + TRKSETUP_REMOTE_HELP_PAGE);
}

void CTrkSetupDlgLogic::OnCancel()
{
    TRACE_ENTER();
    // Undoes the lane colour edits made on the singleton while the dialog was open.
    CLaneColours::GetInstance()->RevertChanges();
}

void CTrkSetupDlgLogic::Reject(ITrkSetupDlgView& view, const std::string& strText, int nFocusId)
{
    BxMessageBox(strText, MB_OK);
    // A focus id of 0 leaves the focus where it is, as for the no-active-lane message.
    if (nFocusId != 0) view.SetFocusTo(nFocusId);
}

bool CTrkSetupDlgLogic::ValidateRotation(ITrkSetupDlgView& view, const LaneTexts& entries, int nFirstListId)
{
    // For each used lane n, the entry v must be 0 (not used) or a lane from 1 to the lane count
    // that is used in the normal rotation and not yet named. With 4 lanes, 2,3,4,1 passes; 2,2,…
    // fails at lane 2, and the focus goes to the second list.
    const int nLanes = LeadingInteger(m_strLanes);
    bool named[kTrkSetupLanes + 1] = {};
    bool bAnyActive = false;
    for (int n = 1; n <= nLanes && n <= static_cast<int>(kTrkSetupLanes); ++n) {
        const int v = EntryOf(entries, n);
        // The range first: nothing is looked up for a lane outside it.
        bool bValid = v >= 0 && v <= nLanes && v <= static_cast<int>(kTrkSetupLanes);
        if (bValid && v >= 1) {
            // A rotation leads only to lanes that take part in the normal one.
            bValid = EntryOf(m_strNormal, v) != 0 && !named[v];
            // Reached only when v is at least 1 and within the range, so the index stays inside
            // named.
            named[v] = true;
            bAnyActive = true;
        }
        if (!bValid) {
            Reject(view, AppContext().GetText(TXT_TRK_INVALID_ROTATION), nFirstListId + n - 1);
            return false;
        }
    }
    // Every entry being 0 leaves no lane racing, so that is rejected as well.
    if (!bAnyActive) {
        Reject(view, AppContext().GetText(TXT_TRK_NO_ACTIVE_LANE), 0);
        return false;
    }
    return true;
}

bool CTrkSetupDlgLogic::IsValidOnDeck(const std::string& strText, const LaneTexts& rotation, int nOther) const
{
    // A valid on-deck lane is digits only, lies between 1 and the lane count, is used in the given
    // rotation and differs from nOther. An nOther of 0 means no other lane to compare with; for
    // example 3 and 3 fails.
    if (!IsDigitsOnly(strText)) return false;
    const int nLane = LeadingInteger(strText);
    if (nLane < 1 || nLane > LeadingInteger(m_strLanes)) return false;
    if (EntryOf(rotation, nLane) == 0) return false;
    return nOther == 0 || nLane != nOther;
}

bool CTrkSetupDlgLogic::ValidateData(ITrkSetupDlgView& view)
{
    TRACE_ENTER();
    IAppContext& ctx = AppContext();
    auto InRange = [](const std::string& strText, int nLow, int nHigh) {
        if (!IsDigitsOnly(strText)) return false;
        const int n = LeadingInteger(strText);
        return n >= nLow && n <= nHigh;
    };
    // The order matters: the start line's upper limit comes from the sections checked before it,
    // and the rotations need the lane count checked before them.
    if (!InRange(m_strTrackLength, 1, 200)) {
        Reject(view, ctx.GetText(TXT_TRK_INVALID_LENGTH), IDC_TRK_LENGTH);
        return false;
    }
    if (!InRange(m_strSections, 4, 100)) {
        Reject(view, ctx.GetText(TXT_TRK_INVALID_SECTIONS), IDC_TRK_SECTIONS);
        return false;
    }
    // The start line may be 0 up to the number of sections, for example 0 to 20 for 20 sections.
    if (!InRange(m_strStartLine, 0, LeadingInteger(m_strSections))) {
        Reject(view, ctx.GetText(TXT_TRK_INVALID_STARTLINE), IDC_TRK_STARTLINE);
        return false;
    }
    if (!InRange(m_strLanes, 1, static_cast<int>(kTrkSetupLanes))) {
        Reject(view, ctx.GetText(TXT_TRK_INVALID_LANES), IDC_TRK_LANES);
        return false;
    }
    const float fRollTime = static_cast<float>(ConvertCsTimeToNumber(m_strRollTime));
    // The text must be a number and lie between 0 and 10. The value is converted before the check
    // but used only when both hold.
    if (!CInputValidator::IsNumber(m_strRollTime) || fRollTime < 0.0f || fRollTime > 10.0f) {
        Reject(view, ctx.GetText(TXT_TRK_INVALID_ROLLTIME), IDC_TRK_ROLLTIME);
        return false;
    }
    const int nLanes = LeadingInteger(m_strLanes);
    // The normal rotation is checked from 2 lanes and the half one from 4, the same counts at
    // which their controls are shown.
    if (nLanes > 1 && !ValidateRotation(view, m_strNormal, IDC_TRK_NORMAL1)) return false;
    if (nLanes > 3 && !ValidateRotation(view, m_strHalf, IDC_TRK_HALF1)) return false;
    auto InvalidValue = [&ctx](int nLabel) {
        return ctx.GetText(TXT_TRK_INVALID_VALUE) + " '" + ctx.GetText(nLabel) + "'";
    };
    if (!IsValidOnDeck(m_strOnDeck1, m_strNormal, 0)) {
        Reject(view, InvalidValue(TXT_TRK_ONDECK1), IDC_TRK_ONDECK1);
        return false;
    }
    // "-" means no second on-deck lane; any other value must differ from the first.
    if (m_strOnDeck2 != "-" && !IsValidOnDeck(m_strOnDeck2, m_strNormal, LeadingInteger(m_strOnDeck1))) {
        Reject(view, InvalidValue(TXT_TRK_ONDECK2), IDC_TRK_ONDECK2);
        return false;
    }
    // On-deck lanes A and B are checked from 3 lanes up, against the half-track rotation.
    if (nLanes > 2) {
        if (!IsValidOnDeck(m_strOnDeckA, m_strHalf, 0)) {
            Reject(view, InvalidValue(TXT_TRK_ONDECKA), IDC_TRK_ONDECKA);
            return false;
        }
        if (!IsValidOnDeck(m_strOnDeckB, m_strHalf, LeadingInteger(m_strOnDeckA))) {
            Reject(view, InvalidValue(TXT_TRK_ONDECKB), IDC_TRK_ONDECKB);
            return false;
        }
    }
    return true;
}

void CTrkSetupDlgLogic::StoreData()
{
    TRACE_ENTER();
    CProgramSettings& s = *g_pSettings;
    // Reset first. It becomes true when the Set of sections, lane count or number preference
    // returns true, or when the colours report a change.
    m_bRestartNeeded = false;
    {
        // One replace of the settings file for all of them.
        CIniBatch batch(s.GetIniFile());
        s.RacewayName.Set(m_strRacewayName);
        s.TrackLength.Set(LeadingInteger(m_strTrackLength));
        if (s.TrackSections.Set(LeadingInteger(m_strSections))) m_bRestartNeeded = true;
        s.StartLinePos.Set(LeadingInteger(m_strStartLine));
        if (s.NumberOfLanes.Set(LeadingInteger(m_strLanes))) m_bRestartNeeded = true;
        s.TrackcallRollTime.Set(ConvertCsTimeToNumber(m_strRollTime));
        s.DoNotUseRollTime.Set(m_nDisableRollTime != 0);
        if (CLaneColours::GetInstance()->IsChanged()) m_bRestartNeeded = true;
        for (size_t i = 0; i < kTrkSetupLanes; ++i) {
            s.LaneRotation[i].Set(LeadingInteger(m_strNormal[i]));
            s.LaneRotationHalf[i].Set(LeadingInteger(m_strHalf[i]));
        }
        if (s.PreferNumbers.Set(m_nPreferNumbers != 0)) m_bRestartNeeded = true;
        s.IndividualPowerRelay.Set(m_nIndividualRelay != 0);
        s.ReversedPowerRelay.Set(m_nReversedRelay != 0);
        s.ReverseIRSequence.Set(m_nReverseIR != 0);
        s.RemoteTrackCallMode.Set(m_nRemoteTrackCallMode);
        s.OnDeckLane.Set(LeadingInteger(m_strOnDeck1));
        s.OnDeckLane2.Set(LeadingInteger(m_strOnDeck2));
        s.OnDeckLaneA.Set(LeadingInteger(m_strOnDeckA));
        s.OnDeckLaneB.Set(LeadingInteger(m_strOnDeckB));
    }
    // Called after the batch's scope has closed.
    s.Flush();
}

bool CTrkSetupDlgLogic::HasPowerMask()
{
    CChronzet* pChronzet = CChronzet::PeekInstance();
    // Without a Chronzet instance there is no power mask, so OnInitDialog hides the individual
    // relay check.
    return pChronzet && pChronzet->HasPowerMask();
}

void CTrkSetupDlgLogic::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}
