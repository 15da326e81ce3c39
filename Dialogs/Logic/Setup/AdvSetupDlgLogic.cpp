/*
 * Holds the advanced setup page's values apart from its widgets and moves them between the setup
 * data and an IAdvSetupDlgView. A control table, built once, describes every control's kind, place
 * and text. LoadFrom copies values in from CSetupDlgData, and InitDialog fills the lists, tooltips
 * and button faces before pushing the values to the view. Each handler reads the view back into
 * the fields, adjusts the controls that depend on them and writes the values out again. OnOK reads
 * the view once more, and StoreTo writes the fields back, turning the penalty text into seconds
 * and the lane checks into a bit mask.
 */
#include "Dialogs/Logic/Setup/AdvSetupDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include <cmath>

namespace {

// Control states.
constexpr int kHidden = 0, kDisabled = 4, kEnabled = 5;

// The model scales of the velocity display.
const std::vector<std::string> kScales = {"1:1", "1:24", "1:32", "1:43", "1:87"};

// Faces of the OK, Cancel and Help buttons, applied in InitDialog.
constexpr COLORREF kOkFace = RGB(153, 255, 153);
constexpr COLORREF kCancelFace = RGB(255, 153, 153);
constexpr COLORREF kHelpFace = RGB(255, 255, 153);

// Control ids with their tooltip texts.
constexpr std::pair<int, int> kToolTips[] = {
    {IDC_ADV_ANNOUNCE_WINNER, 387},    {IDC_ADV_ANNOUNCE_NAMES, 388},     {IDC_ADV_PREDICTION, 390},
    {IDC_ADV_PREDICTION_ON_MAIN, 565}, {IDC_ADV_STINT_BEFORE_HEAT, 391},  {IDC_ADV_REVERSE_DIRECTION, 706},
    {IDC_ADV_SHOW_VELOCITY, 675},      {IDC_ADV_START_OPTIONS, 516},      {IDC_ADV_PENALTY, 737},
    {IDC_ADV_SCALE, 676},              {IDC_ADV_RACESTART, 767},          {IDC_ADV_AUTO_TRACKCALL, 392},
    {IDC_ADV_ANNOUNCE_RECORDS, 393},   {IDC_ADV_RECORDS_PRACTISE, 394},   {IDC_ADV_RECORDS_QUAL, 535},
    {IDC_ADV_10SEC_WARNING, 395},      {IDC_ADV_10SEC_INTERMISSION, 396}, {IDC_ADV_AUTOPRINT, 397},
    {IDC_ADV_AUTOSAVE, 531},           {IDC_ADV_AUTOPUBLISH, 398},        {IDC_ADV_AUTOPUBLISH_IN_RACE, 560},
    {IDC_ADV_PLING_NEVER, 452},        {IDC_ADV_PLING_NEVER + 1, 453},    {IDC_ADV_PLING_NEVER + 2, 454},
    {IDC_ADV_LAPTIMES_QUAL, 510},      {IDC_ADV_TOGGLE_ALL, 663},
    {IDC_ADV_FACEBOOK, 614},  // its icon alone names nothing
};
}  // namespace

// The table is a function-local static filled by the lambda on the first call, so every caller
// shares one copy. The lane check boxes are appended after the fixed rows.
const std::vector<structControlDef>& AdvSetupDlgControlTable()
{
    using K = EControlKind;
    static const std::vector<structControlDef> s_table = [] {
        std::vector<structControlDef> t = {
            {IDC_ADV_GROUP_RACING, K::GroupBox, 4, 4, 166, 150, 769, nullptr, 0},
            {IDC_ADV_PREDICTION, K::CheckBox, 10, 16, 150, 10, 73, nullptr, 0},
            {IDC_ADV_PREDICTION_ON_MAIN, K::CheckBox, 22, 28, 138, 10, 564, nullptr, 0},
            {IDC_ADV_STINT_BEFORE_HEAT, K::CheckBox, 10, 40, 150, 10, 133, nullptr, 0},
            {IDC_ADV_REVERSE_DIRECTION, K::CheckBox, 10, 52, 150, 10, 705, nullptr, 0},
            {IDC_ADV_AUTO_TRACKCALL, K::CheckBox, 10, 64, 150, 10, 119, nullptr, 0},
            {IDC_ADV_SHOW_VELOCITY, K::CheckBox, 10, 76, 150, 10, 677, nullptr, 0},
            {IDC_ADV_SCALE_LABEL, K::Label, 22, 90, 40, 10, 678, nullptr, 0},
            {IDC_ADV_SCALE, K::ComboBox, 66, 88, 60, 60, 0, nullptr, 0},
            {IDC_ADV_START_LABEL, K::Label, 10, 104, 150, 10, 613, nullptr, 0},
            {IDC_ADV_START_OPTIONS, K::ComboBox, 10, 114, 150, 80, 0, nullptr, 0},
            {IDC_ADV_PENALTY_LABEL, K::Label, 10, 134, 120, 10, 736, nullptr, 0},
            {IDC_ADV_PENALTY, K::Edit, 132, 132, 32, 13, 0, "", 0},
            {IDC_ADV_GROUP_PUBLISHING, K::GroupBox, 4, 158, 166, 60, 770, nullptr, 0},
            {IDC_ADV_AUTOPRINT, K::CheckBox, 10, 170, 150, 10, 365, nullptr, 0},
            {IDC_ADV_AUTOSAVE, K::CheckBox, 10, 182, 150, 10, 532, nullptr, 0},
            {IDC_ADV_AUTOPUBLISH, K::CheckBox, 10, 194, 150, 10, 385, nullptr, 0},
            {IDC_ADV_AUTOPUBLISH_IN_RACE, K::CheckBox, 22, 206, 138, 10, 559, nullptr, 0},
            {IDC_ADV_GROUP_ANNOUNCING, K::GroupBox, 174, 4, 178, 150, 771, nullptr, 0},
            {IDC_ADV_ANNOUNCE_WINNER, K::CheckBox, 180, 16, 150, 10, 118, nullptr, 0},
            {IDC_ADV_ANNOUNCE_NAMES, K::CheckBox, 180, 28, 150, 10, 121, nullptr, 0},
            {IDC_ADV_ANNOUNCE_RECORDS, K::CheckBox, 180, 40, 150, 10, 122, nullptr, 0},
            {IDC_ADV_10SEC_WARNING, K::CheckBox, 180, 52, 150, 10, 311, nullptr, 0},
            {IDC_ADV_10SEC_INTERMISSION, K::CheckBox, 180, 64, 150, 10, 305, nullptr, 0},
            {IDC_ADV_GROUP_LAPTIMES, K::GroupBox, 178, 76, 170, 48, 120, nullptr, 0},
            {IDC_ADV_LAPTIMES_QUAL, K::CheckBox, 184, 87, 100, 10, 511, nullptr, 0},
            {IDC_ADV_TOGGLE_ALL, K::PushButton, 296, 85, 48, 13, 662, nullptr, 0},
            {IDC_ADV_RACESTART_LABEL, K::Label, 180, 128, 150, 10, 766, nullptr, 0},
            {IDC_ADV_RACESTART, K::Edit, 180, 138, 142, 13, 0, "", 0},
            {IDC_ADV_FINDFILE, K::PushButton, 324, 138, 22, 13, 0, "...", 0},
            {IDC_ADV_GROUP_COUNTER, K::GroupBox, 174, 158, 178, 80, 114, nullptr, 0},
            {IDC_ADV_RECORDS_PRACTISE, K::CheckBox, 180, 170, 150, 10, 94, nullptr, 0},
            {IDC_ADV_RECORDS_QUAL, K::CheckBox, 180, 182, 150, 10, 534, nullptr, 0},
            {IDC_ADV_GROUP_PLING, K::GroupBox, 178, 194, 170, 42, 124, nullptr, 0},
            {IDC_ADV_PLING_NEVER, K::RadioButton, 184, 204, 140, 10, 125, nullptr, 0},
            {IDC_ADV_PLING_NEVER + 1, K::RadioButton, 184, 214, 140, 10, 126, nullptr, 0},
            {IDC_ADV_PLING_NEVER + 2, K::RadioButton, 184, 224, 140, 10, 127, nullptr, 0},
            {IDC_ADV_FACEBOOK, K::PushButton, 4, 242, 60, 16, 0, "Facebook", 0},
            {IDOK, K::ColorButton, 162, 242, 56, 16, 43, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 224, 242, 56, 16, 12, nullptr, 0},
            {IDC_ADV_HELP, K::ColorButton, 292, 242, 56, 16, 4, nullptr, 0},
        };
        // Digit captions stay on the lanes only when numbers are preferred; InitDialog otherwise
        // overwrites them with colour names.
        static const char* const s_laneNames[ADVSETUP_LANES] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        for (int i = 0; i < ADVSETUP_LANES; ++i) {
            // Lanes sit in two rows of four, 41 apart across and 11 apart down, inside the
            // lap-times group box. For example, i = 5 (lane 6) lands at x = 184 + 1*41 = 225 and y
            // = 100 + 1*11 = 111.
            const int x = 184 + (i % 4) * 41;
            const int y = 100 + (i / 4) * 11;
            AppendRows(t, {{IDC_ADV_LANE1 + i, K::CheckBox, x, y, 40, 10, 0, s_laneNames[i], 0}});
        }
        return t;
    }();
    return s_table;
}

// Pairs each check box id with the int field it mirrors, so UpdateData moves all of them in one
// loop. The pointers point into this object and are rebuilt on each call. The lane checks come
// last.
std::vector<std::pair<int, int*>> CAdvSetupDlgLogic::Checks()
{
    std::vector<std::pair<int, int*>> v = {
        {IDC_ADV_ANNOUNCE_WINNER, &m_bAnnounceWinner},
        {IDC_ADV_ANNOUNCE_NAMES, &m_bAnnounceNames},
        {IDC_ADV_PREDICTION, &m_bPrediction},
        {IDC_ADV_PREDICTION_ON_MAIN, &m_bPredictionOnMain},
        {IDC_ADV_STINT_BEFORE_HEAT, &m_bStintBeforeHeat},
        {IDC_ADV_REVERSE_DIRECTION, &m_bReverseTrackDirection},
        {IDC_ADV_SHOW_VELOCITY, &m_bShowVelocity},
        {IDC_ADV_AUTO_TRACKCALL, &m_bAutomaticTrackCall},
        {IDC_ADV_ANNOUNCE_RECORDS, &m_bAnnounceRecords},
        {IDC_ADV_RECORDS_PRACTISE, &m_bRecordsDuringPractise},
        {IDC_ADV_RECORDS_QUAL, &m_bRecordsDuringQual},
        {IDC_ADV_10SEC_WARNING, &m_b10SecWarning},
        {IDC_ADV_10SEC_INTERMISSION, &m_b10SecWarningIntermission},
        {IDC_ADV_AUTOPRINT, &m_bAutoprint},
        {IDC_ADV_AUTOSAVE, &m_bAutosave},
        {IDC_ADV_AUTOPUBLISH, &m_bAutoPublish},
        {IDC_ADV_AUTOPUBLISH_IN_RACE, &m_bAutoPublishInRace},
        {IDC_ADV_LAPTIMES_QUAL, &m_bAnnounceLapTimesDuringQualify},
    };
    for (int i = 0; i < ADVSETUP_LANES; ++i) v.emplace_back(IDC_ADV_LANE1 + i, &m_arrLaneChecks[i]);
    return v;
}

void CAdvSetupDlgLogic::LoadFrom(const CSetupDlgData& d)
{
    m_bAnnounceWinner = d.m_bAnnounceWinner;
    m_bAnnounceNames = d.m_bAnnounceNames;
    m_bPrediction = d.m_bPrediction;
    m_bPredictionOnMain = d.m_bPredictionOnMain;
    m_bStintBeforeHeat = d.m_bStintBeforeHeat;
    m_bReverseTrackDirection = d.m_bReverseTrackDirection;
    m_bShowVelocity = d.m_bShowVelocity;
    m_bAutomaticTrackCall = d.m_bAutomaticTrackCall;
    m_bAnnounceRecords = d.m_bAnnounceRecords;
    m_bRecordsDuringPractise = d.m_bRecordsDuringPractise;
    m_bRecordsDuringQual = d.m_bRecordsDuringQual;
    m_b10SecWarning = d.m_b10SecWarning;
    m_b10SecWarningIntermission = d.m_b10SecWarningIntermission;
    m_bAutoprint = d.m_bAutoprint;
    m_bAutosave = d.m_bAutosave;
    m_bAutoPublish = d.m_bAutoPublish;
    m_bAutoPublishInRace = d.m_bAutoPublishInRace;
    m_bAnnounceLapTimesDuringQualify = d.m_bAnnounceLapTimesDuringQualify;
    m_strScale = d.m_strScale;
    m_nStartSound = d.m_nStartSound;
    m_nPlingStatus = d.m_nPlingStatus;
    m_strRaceStartAnnouncement = d.m_strRaceStartAnnouncement;
    // 2. The penalty in duration form; bit n of the mask is lane n+1.
    m_strJumpStartPenalty = CUtil::FormatDuration(d.m_nJumpStartPenalty);
    // For example, mask 5 (binary 101) checks lanes 1 and 3 and clears the rest.
    for (int i = 0; i < ADVSETUP_LANES; ++i) m_arrLaneChecks[i] = (d.m_nAnnounceLapTimesMask >> i) & 1;
}

void CAdvSetupDlgLogic::StoreTo(CSetupDlgData& d) const
{
    d.m_bAnnounceWinner = m_bAnnounceWinner;
    d.m_bAnnounceNames = m_bAnnounceNames;
    d.m_bPrediction = m_bPrediction;
    d.m_bPredictionOnMain = m_bPredictionOnMain;
    d.m_bStintBeforeHeat = m_bStintBeforeHeat;
    d.m_bReverseTrackDirection = m_bReverseTrackDirection;
    d.m_bShowVelocity = m_bShowVelocity;
    d.m_bAutomaticTrackCall = m_bAutomaticTrackCall;
    d.m_bAnnounceRecords = m_bAnnounceRecords;
    d.m_bRecordsDuringPractise = m_bRecordsDuringPractise;
    d.m_bRecordsDuringQual = m_bRecordsDuringQual;
    d.m_b10SecWarning = m_b10SecWarning;
    d.m_b10SecWarningIntermission = m_b10SecWarningIntermission;
    d.m_bAutoprint = m_bAutoprint;
    d.m_bAutosave = m_bAutosave;
    d.m_bAutoPublish = m_bAutoPublish;
    d.m_bAutoPublishInRace = m_bAutoPublishInRace;
    d.m_bAnnounceLapTimesDuringQualify = m_bAnnounceLapTimesDuringQualify;
    d.m_strScale = m_strScale;
    d.m_nStartSound = m_nStartSound;
    d.m_nPlingStatus = m_nPlingStatus;
    d.m_strRaceStartAnnouncement = m_strRaceStartAnnouncement;
    // 4. Whole seconds of the penalty text (no digits: 0); the mask rebuilt.
    const double dSeconds = CUtil::ConvertCsTimeToNumber(m_strJumpStartPenalty);
    // The bound keeps the cast inside int range, and the cast truncates toward zero, so 2.9
    // becomes 2 and -2.9 becomes -2. NaN, infinity and huge values all store 0.
    d.m_nJumpStartPenalty = std::isfinite(dSeconds) && std::fabs(dSeconds) < 1e9 ? static_cast<int>(dSeconds) : 0;
    int nMask = 0;
    for (int i = 0; i < ADVSETUP_LANES; ++i)
        if (m_arrLaneChecks[i] != 0) nMask |= 1 << i;
    d.m_nAnnounceLapTimesMask = nMask;
}

void CAdvSetupDlgLogic::InitDialog(IAdvSetupDlgView& view)
{
    TRACE_ENTER();
    // 2. The dictionary texts come with the control table; the social page's icon.
    view.SetButtonIcon(IDC_ADV_FACEBOOK, ICON_FACEBOOK);
    // 3. The lanes of the track, by colour unless numbers are preferred.
    const long nLanes = g_pSettings->NumberOfLanes.Get();
    const bool bNumbers = g_pSettings->PreferNumbers.Get() != 0;
    // Lanes beyond the track's lane count are hidden rather than removed, so their values still
    // pass through UpdateData and StoreTo.
    for (int i = 0; i < ADVSETUP_LANES; ++i) {
        if (i < nLanes) {
            if (!bNumbers) view.SetText(IDC_ADV_LANE1 + i, CLaneColours::GetInstance()->GetColourNameTranslated(i));
        } else view.SetControlState(IDC_ADV_LANE1 + i, kHidden);
    }
    // 4. The start options by index, then the received one.
    std::vector<std::string> arrModes;
    for (int i = 0; i < ADVSETUP_START_MODES; ++i) arrModes.push_back(CUtil::StartModeToText(i));
    view.SetListItems(IDC_ADV_START_OPTIONS, arrModes);
    // A start sound outside the list leaves nothing selected and the stored index unchanged.
    if (m_nStartSound >= 0 && m_nStartSound < ADVSETUP_START_MODES)
        view.SelectString(IDC_ADV_START_OPTIONS, arrModes[static_cast<size_t>(m_nStartSound)]);
    // 5.
    view.SetListItems(IDC_ADV_SCALE, kScales);
    // The scale is matched by its text, not by an index, because the value is kept as the string
    // itself.
    view.SelectString(IDC_ADV_SCALE, m_strScale);
    // 7. Tooltips.
    for (const auto& [nId, nText] : kToolTips) view.SetToolTip(nId, DictionaryText(nText));
    for (int i = 0; i < ADVSETUP_LANES; ++i) view.SetToolTip(IDC_ADV_LANE1 + i, DictionaryText(455));
    // 8. Faces.
    view.SetButtonFace(IDOK, kOkFace);
    view.SetButtonFace(IDCANCEL, kCancelFace);
    view.SetButtonFace(IDC_ADV_HELP, kHelpFace);
    // 9. The values, then the dependent controls.
    UpdateData(view, false);
    OnShowPrediction(view);
    OnAutoPublish(view);
    OnShowVelocity(view);
}

// With bSave true, the view's state is read into the fields; with false, the fields are written to
// the view. Scale and start option are not moved here, since their change handlers store them
// directly.
void CAdvSetupDlgLogic::UpdateData(IAdvSetupDlgView& view, bool bSave)
{
    for (auto& [nId, pValue] : Checks()) {
        if (bSave) *pValue = view.GetCheck(nId) ? 1 : 0;
        else view.SetCheck(nId, *pValue ? 1 : 0);
    }
    if (bSave) {
        // If several radios were checked the last one wins. If none is checked, m_nPlingStatus
        // keeps its old value.
        for (int i = 0; i < 3; ++i)
            if (view.GetCheck(IDC_ADV_PLING_NEVER + i)) m_nPlingStatus = i;
        m_strJumpStartPenalty = view.GetText(IDC_ADV_PENALTY);
        m_strRaceStartAnnouncement = view.GetText(IDC_ADV_RACESTART);
    } else {
        // A status outside 0..2 leaves all three radios cleared.
        for (int i = 0; i < 3; ++i) view.SetCheck(IDC_ADV_PLING_NEVER + i, m_nPlingStatus == i ? 1 : 0);
        view.SetText(IDC_ADV_PENALTY, m_strJumpStartPenalty);
        view.SetText(IDC_ADV_RACESTART, m_strRaceStartAnnouncement);
    }
}

// The read, adjust, write sequence is the same in the three dependent handlers: the check box's
// new state is taken from the view, and the controls that depend on it are enabled (5) or disabled
// (4).
void CAdvSetupDlgLogic::OnShowPrediction(IAdvSetupDlgView& view)
{
    UpdateData(view, true);
    view.SetControlState(IDC_ADV_PREDICTION_ON_MAIN, m_bPrediction ? kEnabled : kDisabled);
    UpdateData(view, false);
}

void CAdvSetupDlgLogic::OnAutoPublish(IAdvSetupDlgView& view)
{
    UpdateData(view, true);
    view.SetControlState(IDC_ADV_AUTOPUBLISH_IN_RACE, m_bAutoPublish ? kEnabled : kDisabled);
    UpdateData(view, false);
}

void CAdvSetupDlgLogic::OnShowVelocity(IAdvSetupDlgView& view)
{
    UpdateData(view, true);
    view.SetControlState(IDC_ADV_SCALE_LABEL, m_bShowVelocity ? kEnabled : kDisabled);
    view.SetControlState(IDC_ADV_SCALE, m_bShowVelocity ? kEnabled : kDisabled);
    UpdateData(view, false);
}

void CAdvSetupDlgLogic::OnToggleAll(IAdvSetupDlgView& view)
{
    // The view is read first, so lane 1's state as shown on screen decides the new value for all
    // lanes.
    UpdateData(view, true);
    // Every lane, shown or not, takes the opposite of lane 1.
    const int nNew = m_arrLaneChecks[0] ? 0 : 1;
    for (int& nCheck : m_arrLaneChecks) nCheck = nNew;
    UpdateData(view, false);
}

void CAdvSetupDlgLogic::OnStartOptionChanged(int nIndex)
{
    // A negative index, meaning no selection, leaves the stored start mode untouched.
    if (nIndex >= 0) m_nStartSound = nIndex;
}

void CAdvSetupDlgLogic::OnScaleChanged(const std::string& strText) { m_strScale = strText; }

void CAdvSetupDlgLogic::OnFindFile(IAdvSetupDlgView& view)
{
    // The view is read before the chooser opens, so the write-back afterwards does not lose edits
    // made in the other controls.
    UpdateData(view, true);
    const std::string strPath = view.ChooseFile(ADVSETUP_SOUND_KEY, DictionaryText(768), ADVSETUP_SOUND_FILTER);
    // An empty path leaves the announcement as it was and the view unrefreshed.
    if (strPath.empty()) return;
    m_strRaceStartAnnouncement = strPath;
    UpdateData(view, false);
}

void CAdvSetupDlgLogic::OnOK(IAdvSetupDlgView& view)
{
    TRACE_ENTER();
    // Editing in progress is committed first, so that the read takes the final texts. The fields
    // are filled here; StoreTo moves them into the setup data.
    view.CommitEditing();
    UpdateData(view, true);
}

// The page name is appended directly to the program path; no separator is added here.
std::string CAdvSetupDlgLogic::HelpPage() { return AppContext().GetProgramPath() + ADVSETUP_HELP_PAGE; }
