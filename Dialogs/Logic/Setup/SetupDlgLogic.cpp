// The race setup dialog's template (its control table, tooltips and the
// control states while a race runs), the logic made and ended, what it reads
// of the running program, and the opening steps with the lists they fill.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Program/ProgramClose.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"
#include "RaceManagers/RaceManagerBase.h"

namespace {

using K = EControlKind;
// Short name for the multiline style that the bottom button rows use, whose boxes are 28 to 30
// units high.
constexpr unsigned ML = BXS_MULTILINE;

}  // namespace

// The size comes from RANDOM_QUAL_STEPS: fewer initialisers would leave the last entries 0, and
// more would not compile.
const int g_arrRandomQualDelays[RANDOM_QUAL_STEPS] = {50, 75, 100, 125, 150, 175, 210, 250, 320};

// Each row gives id, kind, x, y, width, height, dictionary text id (0 when a literal text or none
// is used), literal text and style. OnInitDialog gives every row with a non-zero text id its
// caption from this table, so a new control gets its caption by adding a row here. Each spin is a
// pair of 9-by-6 push buttons stacked 6 units apart beside its edit, the up arrow on top.
const std::vector<structControlDef>& SetupDlgControlTable()
{
    // Race group on the left, qualification and counter options on the
    // right, the buttons in two rows below.
    static const std::vector<structControlDef> table = {
        {IDC_RS_GROUP_RACE, K::GroupBox, 7, 4, 250, 200, 25, nullptr, 0},
        {IDC_RS_RACETYPE_LABEL, K::Label, 14, 19, 85, 8, 98, nullptr, 0},
        {IDC_RS_RACETYPE, K::ExtendedComboBox, 100, 17, 100, 150, 0, nullptr, 0},
        {IDC_RS_CONFIG, K::ColorButton, 204, 16, 46, 14, 473, nullptr, 0},
        {IDC_RS_RACECLASS_LABEL, K::Label, 14, 35, 85, 8, 99, nullptr, 0},
        {IDC_RS_RACECLASS, K::ComboBox, 100, 33, 100, 150, 0, nullptr, 0},
        {IDC_RS_CLASS_MPLUS, K::PushButton, 204, 33, 22, 12, 0, "M+", 0},
        {IDC_RS_CLASS_MMINUS, K::PushButton, 228, 33, 22, 12, 0, "M-", 0},
        {IDC_RS_RESULTSET_LABEL, K::Label, 14, 51, 85, 8, 666, nullptr, 0},
        {IDC_RS_RESULTSET, K::ComboBox, 100, 49, 100, 150, 0, nullptr, 0},
        {IDC_RS_RESULTSET_MPLUS, K::PushButton, 204, 49, 22, 12, 0, "M+", 0},
        {IDC_RS_RESULTSET_MMINUS, K::PushButton, 228, 49, 22, 12, 0, "M-", 0},
        {IDC_RS_EVENT_LABEL, K::Label, 14, 67, 85, 8, 100, nullptr, 0},
        {IDC_RS_EVENT, K::Edit, 100, 65, 150, 12, 0, nullptr, 0},
        {IDC_RS_ROUND_LABEL, K::Label, 14, 83, 85, 8, 101, nullptr, 0},
        {IDC_RS_ROUND, K::Edit, 100, 81, 22, 12, 0, nullptr, 0},
        {IDC_RS_ROUND_SPIN, K::PushButton, 122, 81, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_ROUND_SPIN_DOWN, K::PushButton, 122, 87, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_MAXROUND_LABEL, K::Label, 132, 83, 10, 8, 0, "  /", 0},
        {IDC_RS_MAXROUND, K::Edit, 142, 81, 22, 12, 0, nullptr, 0},
        {IDC_RS_MAXROUND_SPIN, K::PushButton, 164, 81, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_MAXROUND_SPIN_DOWN, K::PushButton, 164, 87, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_HEAT_LABEL, K::Label, 14, 99, 85, 8, 102, nullptr, 0},
        {IDC_RS_HEAT, K::Edit, 100, 97, 22, 12, 0, nullptr, 0},
        {IDC_RS_HEAT_SPIN, K::PushButton, 122, 97, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_HEAT_SPIN_DOWN, K::PushButton, 122, 103, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_STINT_LABEL, K::Label, 14, 115, 85, 8, 103, nullptr, 0},
        {IDC_RS_STINT, K::Edit, 100, 113, 22, 12, 0, nullptr, 0},
        {IDC_RS_STINT_SPIN, K::PushButton, 122, 113, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_STINT_SPIN_DOWN, K::PushButton, 122, 119, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_STINTTIME_LABEL, K::Label, 14, 131, 85, 8, 219, nullptr, 0},
        {IDC_RS_STINTTIME, K::Edit, 100, 129, 38, 12, 0, nullptr, 0},
        {IDC_RS_INTERMISSION_LABEL, K::Label, 14, 147, 85, 8, 106, nullptr, 0},
        {IDC_RS_INTERMISSION, K::Edit, 100, 145, 38, 12, 0, nullptr, 0},
        {IDC_RS_WARMUP_LABEL, K::Label, 14, 163, 85, 8, 107, nullptr, 0},
        {IDC_RS_WARMUP, K::Edit, 100, 161, 38, 12, 0, nullptr, 0},
        {IDC_RS_DRIVEHOMETIME_LABEL, K::Label, 14, 179, 85, 8, 570, nullptr, 0},
        {IDC_RS_DRIVEHOMETIME, K::Edit, 100, 177, 38, 12, 0, nullptr, 0},
        {IDC_RS_RADIO_TIME, K::RadioButton, 140, 97, 112, 10, 104, nullptr, 0},
        {IDC_RS_RADIO_LAPS_TOTAL, K::RadioButton, 140, 109, 112, 10, 523, nullptr, 0},
        {IDC_RS_RADIO_LAPS_FIRST, K::RadioButton, 140, 121, 112, 10, 105, nullptr, 0},
        {IDC_RS_RADIO_LAPS_ALL, K::RadioButton, 140, 133, 112, 10, 324, nullptr, 0},
        {IDC_RS_HALFTRACK, K::CheckBox, 140, 149, 10, 10, 0, nullptr, 0},
        {IDC_RS_HALFTRACK_LABEL, K::Label, 152, 150, 98, 8, 349, nullptr, 0},
        {IDC_RS_CHALLENGE, K::CheckBox, 140, 163, 10, 10, 0, nullptr, 0},
        {IDC_RS_CHALLENGE_LABEL, K::Label, 152, 164, 98, 8, 109, nullptr, 0},
        {IDC_RS_DRIVEHOME, K::CheckBox, 140, 177, 10, 10, 0, nullptr, 0},
        {IDC_RS_DRIVEHOME_LABEL, K::Label, 152, 178, 98, 8, 566, nullptr, 0},
        {IDC_RS_GROUP_QUAL, K::GroupBox, 263, 4, 162, 152, 110, nullptr, 0},
        {IDC_RS_QUALTIME_LABEL, K::Label, 270, 19, 90, 8, 111, nullptr, 0},
        {IDC_RS_QUALTIME, K::Edit, 372, 17, 44, 12, 0, nullptr, 0},
        {IDC_RS_Q2_LABEL, K::Label, 270, 35, 12, 8, 0, "Q2", 0},
        {IDC_RS_QUALTIME2, K::Edit, 284, 33, 40, 12, 0, nullptr, 0},
        {IDC_RS_Q3_LABEL, K::Label, 330, 35, 12, 8, 0, "Q3", 0},
        {IDC_RS_QUALTIME3, K::Edit, 344, 33, 40, 12, 0, nullptr, 0},
        {IDC_RS_MAXDRIVERS_LABEL, K::Label, 270, 51, 60, 8, 0, "Max drivers", 0},
        {IDC_RS_QUALMAX2, K::Edit, 332, 49, 24, 12, 0, nullptr, 0},
        {IDC_RS_QUALMAX3, K::Edit, 360, 49, 24, 12, 0, nullptr, 0},
        {IDC_RS_QUALINTERMISSION_LABEL, K::Label, 270, 67, 100, 8, 106, nullptr, 0},
        {IDC_RS_QUALINTERMISSION, K::Edit, 372, 65, 44, 12, 0, nullptr, 0},
        {IDC_RS_QUALLANE_LABEL, K::Label, 270, 83, 70, 8, 112, nullptr, 0},
        {IDC_RS_QUALLANE, K::ComboBox, 342, 81, 40, 120, 0, nullptr, 0},
        {IDC_RS_RANDOM, K::PushButton, 386, 79, 32, 16, 0, "Random", 0},
        {IDC_RS_QUALMODE_LABEL, K::Label, 270, 101, 60, 8, 113, nullptr, 0},
        {IDC_RS_QUALMODE, K::ComboBox, 332, 99, 84, 120, 0, nullptr, 0},
        {IDC_RS_BYEPENALTY_LABEL, K::Label, 270, 119, 90, 8, 336, nullptr, 0},
        {IDC_RS_BYEPENALTY, K::Edit, 372, 117, 44, 12, 0, nullptr, 0},
        {IDC_RS_GROUP_COUNTER, K::GroupBox, 263, 160, 162, 44, 114, nullptr, 0},
        {IDC_RS_MINLAPTIME_LABEL, K::Label, 270, 177, 90, 8, 116, nullptr, 0},
        {IDC_RS_MINLAPTIME, K::Edit, 372, 175, 34, 12, 0, nullptr, 0},
        {IDC_RS_MINLAPTIME_SPIN, K::PushButton, 406, 175, 9, 6, 0, "\u25B4", 0},
        {IDC_RS_MINLAPTIME_SPIN_DOWN, K::PushButton, 406, 181, 9, 6, 0, "\u25BE", 0},
        {IDC_RS_PROGRAMSETUP, K::ColorButton, 7, 210, 58, 28, 128, nullptr, ML},
        {IDC_RS_TRACKSETUP, K::ColorButton, 67, 210, 58, 28, 129, nullptr, ML},
        {IDC_RS_WEBSETUP, K::ColorButton, 127, 210, 58, 28, 211, nullptr, ML},
        {IDC_RS_ADVANCED, K::ColorButton, 187, 210, 58, 28, 309, nullptr, ML},
        {IDC_RS_LOAD, K::ColorButton, 247, 210, 58, 28, 131, nullptr, ML},
        {IDC_RS_SAVE, K::ColorButton, 307, 210, 58, 28, 132, nullptr, ML},
        {IDC_RS_REMOTESETUP, K::ColorButton, 367, 210, 58, 28, 633, nullptr, ML},
        {IDC_RS_QRSCANNER, K::ColorButton, 7, 243, 56, 30, 731, nullptr, ML},
        {IDC_RS_PHONESERVER, K::ColorButton, 67, 243, 56, 30, 814, nullptr, ML},
        {IDC_RS_ERRORREPORT, K::ColorButton, 127, 243, 56, 30, 796, nullptr, ML},
        {IDC_RS_FACTORY, K::PushButton, 187, 243, 46, 30, 0, "Factory mode", ML},
        {IDC_RS_FACEBOOK, K::PushButton, 237, 243, 24, 30, 0, "", 0},
        {IDC_RS_HELP, K::ColorButton, 265, 243, 46, 30, 4, nullptr, 0},
        {IDC_RS_CANCEL, K::ColorButton, 315, 243, 52, 30, 12, nullptr, 0},
        {IDC_RS_OK, K::ColorButton, 371, 243, 54, 30, 43, nullptr, BXS_DEFAULT},
    };
    // Built once on the first call and returned by reference, so the reference stays valid until
    // the program exits.
    return table;
}

// Pairs of control id and dictionary text id, looked up when OnInitDialog sets the tooltips, so
// the tips follow the current language. Several controls share a text: the three qualification
// times use 445, and both M+ buttons use 643.
const std::vector<std::pair<int, int>>& SetupDlgTooltips()
{
    static const std::vector<std::pair<int, int>> tips = {
        {IDC_RS_RACETYPE, 430},          {IDC_RS_RACECLASS, 431},       {IDC_RS_RESULTSET, 665},
        {IDC_RS_CONFIG, 474},            {IDC_RS_EVENT, 432},           {IDC_RS_ROUND, 433},
        {IDC_RS_MAXROUND, 434},          {IDC_RS_HEAT, 435},            {IDC_RS_STINT, 436},
        {IDC_RS_STINTTIME, 437},         {IDC_RS_INTERMISSION, 438},    {IDC_RS_WARMUP, 439},
        {IDC_RS_DRIVEHOMETIME, 571},     {IDC_RS_RADIO_TIME, 440},      {IDC_RS_RADIO_LAPS_FIRST, 441},
        {IDC_RS_RADIO_LAPS_ALL, 442},    {IDC_RS_RADIO_LAPS_TOTAL, 524}, {IDC_RS_HALFTRACK, 444},
        {IDC_RS_CHALLENGE, 443},         {IDC_RS_DRIVEHOME, 567},       {IDC_RS_QUALTIME, 445},
        {IDC_RS_QUALTIME2, 445},         {IDC_RS_QUALTIME3, 445},       {IDC_RS_QUALINTERMISSION, 576},
        {IDC_RS_QUALLANE, 446},          {IDC_RS_RANDOM, 379},          {IDC_RS_QUALMODE, 447},
        {IDC_RS_BYEPENALTY, 448},        {IDC_RS_MINLAPTIME, 449},      {IDC_RS_CLASS_MPLUS, 643},
        {IDC_RS_RESULTSET_MPLUS, 643},   {IDC_RS_CLASS_MMINUS, 644},    {IDC_RS_RESULTSET_MMINUS, 644},
        {IDC_RS_QUALMAX2, 782},          {IDC_RS_QUALMAX3, 783},
        {IDC_RS_FACEBOOK, 614},  // an icon button: the tooltip names it
    };
    return tips;
}

// Applied only while a race runs. The event name, intermission, warm-up, drive-home time, minimum
// lap time, Advanced, Save, OK and Cancel are enabled. The race type, class, result set, rounds,
// heats, stints, duration choices, qualification settings and the setup and Load buttons are
// disabled. Controls not listed keep the state that earlier steps gave them.
const std::vector<std::pair<int, int>>& SetupDlgRestrictedStates()
{
    static const std::vector<std::pair<int, int>> states = {
        {IDC_RS_OK, CONTROL_ENABLED},
        {IDC_RS_CANCEL, CONTROL_ENABLED},
        {IDC_RS_MINLAPTIME, CONTROL_ENABLED},
        {IDC_RS_MINLAPTIME_SPIN, CONTROL_ENABLED},
        {IDC_RS_EVENT, CONTROL_ENABLED},
        {IDC_RS_ADVANCED, CONTROL_ENABLED},
        {IDC_RS_INTERMISSION, CONTROL_ENABLED},
        {IDC_RS_WARMUP, CONTROL_ENABLED},
        {IDC_RS_DRIVEHOMETIME, CONTROL_ENABLED},
        {IDC_RS_SAVE, CONTROL_ENABLED},
        {IDC_RS_RACETYPE, CONTROL_DISABLED},
        {IDC_RS_CONFIG, CONTROL_DISABLED},
        {IDC_RS_RACECLASS, CONTROL_DISABLED},
        {IDC_RS_RESULTSET, CONTROL_DISABLED},
        {IDC_RS_ROUND, CONTROL_DISABLED},
        {IDC_RS_ROUND_SPIN, CONTROL_DISABLED},
        {IDC_RS_MAXROUND, CONTROL_DISABLED},
        {IDC_RS_MAXROUND_SPIN, CONTROL_DISABLED},
        {IDC_RS_HEAT, CONTROL_DISABLED},
        {IDC_RS_HEAT_SPIN, CONTROL_DISABLED},
        {IDC_RS_STINT, CONTROL_DISABLED},
        {IDC_RS_STINT_SPIN, CONTROL_DISABLED},
        {IDC_RS_STINTTIME, CONTROL_DISABLED},
        {IDC_RS_RADIO_TIME, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_TOTAL, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_FIRST, CONTROL_DISABLED},
        {IDC_RS_RADIO_LAPS_ALL, CONTROL_DISABLED},
        {IDC_RS_CHALLENGE, CONTROL_DISABLED},
        {IDC_RS_HALFTRACK, CONTROL_DISABLED},
        {IDC_RS_QUALTIME, CONTROL_DISABLED},
        {IDC_RS_QUALTIME2, CONTROL_DISABLED},
        {IDC_RS_QUALTIME3, CONTROL_DISABLED},
        {IDC_RS_QUALINTERMISSION, CONTROL_DISABLED},
        {IDC_RS_QUALLANE, CONTROL_DISABLED},
        {IDC_RS_RANDOM, CONTROL_DISABLED},
        {IDC_RS_QUALMODE, CONTROL_DISABLED},
        {IDC_RS_BYEPENALTY, CONTROL_DISABLED},
        {IDC_RS_PROGRAMSETUP, CONTROL_DISABLED},
        {IDC_RS_TRACKSETUP, CONTROL_DISABLED},
        {IDC_RS_WEBSETUP, CONTROL_DISABLED},
        {IDC_RS_REMOTESETUP, CONTROL_DISABLED},
        {IDC_RS_LOAD, CONTROL_DISABLED},
    };
    return states;
}

// ---- the logic

CSetupDlgLogic::CSetupDlgLogic(CProgramSettings& live, IRaceSetupOpeners* pOpeners)
    : m_live(live), m_pOpeners(pOpeners ? pOpeners : &m_nullOpeners)
{
}

CSetupDlgLogic::~CSetupDlgLogic()
{
    // The validator is made again on its next use.
    CInputValidator::DestroyInstance();
}

// A null argument falls back to the member do-nothing openers, as in the constructor, so
// m_pOpeners is never null and callers need no check.
void CSetupDlgLogic::SetOpeners(IRaceSetupOpeners* pOpeners) { m_pOpeners = pOpeners ? pOpeners : &m_nullOpeners; }

// With no engine the timer is taken as capable, so lap races then depend only on the relay
// setting.
bool CSetupDlgLogic::TimerSupportsLapRaces() { return g_pEngine ? g_pEngine->TimerSupportsLapRaces() : true; }

bool CSetupDlgLogic::HasPowerMask()
{
    // A null from PeekInstance counts as no power mask.
    CChronzet* pTimer = CChronzet::PeekInstance();
    return pTimer && pTimer->HasPowerMask();
}

// False when no engine exists.
bool CSetupDlgLogic::IsDebugLayout() { return g_pEngine && g_pEngine->bDebugLayout; }

bool CSetupDlgLogic::CurrentHasRaceConfigDialog()
{
    // No engine or no current race manager counts as no config dialog, so the Config button is
    // hidden.
    CRaceManagerBase* pCurrent = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    return pCurrent && pCurrent->HasRaceConfigDialog();
}

// Counts the lanes currently active, which can differ from NumberOfLanes; OnInitDialog uses this
// count for the half-track option.
int CSetupDlgLogic::CountActiveLanes() { return CActiveLanes::GetInstance()->CountActiveLanes(); }

bool CSetupDlgLogic::IsLinkActive() { return CLinkRole::GetInstance()->IsLinkActive(); }

uint32_t CSetupDlgLogic::GetTime() { return CWatch::GetInstance()->GetTime(); }

void CSetupDlgLogic::EndProcessForRestart(int nExitCode)
{
    // The exit code is passed through unchanged to the program-close path.
    ProgramClose().CloseProgram(nExitCode);
}

// The configured lane count from the live settings; with 4 lanes, FillQualLists gives Any, 1, 2,
// 3, 4.
int CSetupDlgLogic::NumberOfLanes() const { return m_live.NumberOfLanes.Get(); }

// Both are required: the individual power relay setting and timer support. With no engine, only
// the relay setting decides.
bool CSetupDlgLogic::LapRacesPossible() { return m_live.IndividualPowerRelay.Get() && TimerSupportsLapRaces(); }

// Plain decimal text, for example 3 gives "3".
std::string CSetupDlgLogic::IntText(int n) { return CUtil::FormatC("%d", n); }

// Rebuilds the race-type list as four headed groups. The heading rows are added with the flag true
// and the format rows with false. The selection is found by text, so m_strRaceType must already
// hold the name that RaceTypeToText gives for the format.
void CSetupDlgLogic::FillRaceTypeList()
{
    ISetupDlgView& v = View();
    // Cleared first so that a repeated call does not duplicate entries.
    v.ResetList(IDC_RS_RACETYPE);
    // A dictionary heading text id followed by the format numbers listed under it.
    struct structGroup
    {
        int nHeading;
        std::vector<int> formats;
    };
    // Format 13 is offered only when the timer has a power mask and individual relays are on;
    // otherwise the last group is 10, 11, 12, 14.
    const bool bTimeSeller = HasPowerMask() && m_live.IndividualPowerRelay.Get();
    // 13 is pushed before 14, so the last group stays in numeric order either way.
    std::vector<int> other = {10, 11, 12};
    if (bTimeSeller) other.push_back(13);
    other.push_back(14);
    // The group order fixes the list order: 0 to 3, then 4 and 15, then 5 to 9 and 16, then the
    // rest.
    const structGroup groups[] = {
        {732, {0, 1, 2, 3}},
        {733, {4, 15}},
        {734, {5, 6, 7, 8, 9, 16}},
        {735, other},
    };
    for (const structGroup& g : groups) {
        v.AddListItem(IDC_RS_RACETYPE, DictionaryText(g.nHeading), true);
        for (int nType : g.formats) v.AddListItem(IDC_RS_RACETYPE, CUtil::RaceTypeToText(nType), false);
    }
    // Selection runs after all items are added, since it searches the current entries.
    v.SelectListString(IDC_RS_RACETYPE, m_data.m_strRaceType);
}

void CSetupDlgLogic::FillQualLists()
{
    ISetupDlgView& v = View();
    // Index 0 is the Any entry, so lane n sits at index n.
    v.ResetList(IDC_RS_QUALLANE);
    v.AddListItem(IDC_RS_QUALLANE, DictionaryText(TXT_ANY), false);
    for (int i = 1; i <= NumberOfLanes(); ++i) v.AddListItem(IDC_RS_QUALLANE, IntText(i), false);
    v.ResetList(IDC_RS_QUALMODE);
    // Five qualification modes, 0 to 4, in number order; only the mode list gets a selection here,
    // the lane list none.
    for (int i = 0; i <= 4; ++i) v.AddListItem(IDC_RS_QUALMODE, CUtil::QualModeToText(i), false);
    v.SelectListString(IDC_RS_QUALMODE, m_data.m_strQualMode);
}

void CSetupDlgLogic::FillRememberedLists()
{
    // Fill gets the combo's fill target, the remembered list from the live settings and the
    // current value from m_data.
    CPersistComboMemoryList classes(m_live.RaceClassList);
    m_memory.Fill(View().FillTarget(IDC_RS_RACECLASS), classes, m_data.m_strRaceClass);
    // Keeps the class as shown at opening; the result set gets no such snapshot.
    m_strClassSnapshot = m_data.m_strRaceClass;
    CPersistComboMemoryList sets(m_live.ResultSetList);
    m_memory.Fill(View().FillTarget(IDC_RS_RESULTSET), sets, m_data.m_strResultSet);
}

void CSetupDlgLogic::OnInitDialog()
{
    TRACE_ENTER();
    ISetupDlgView& v = View();
    // 2.
    m_nChangeImpact = 0;
    // Both per-opening flags are reset, so a reopened dialog starts with no change impact recorded
    // and the announce question not yet asked.
    m_bAnnounceQuestionAsked = false;
    // 3. Lap races on all lanes need individual relays and a capable timer.
    if (!LapRacesPossible()) {
        // A stored duration style 3 is rewritten to 2 in the live settings themselves, before
        // PopulateDialogData reads them, so the change does not depend on OK.
        if (m_live.RaceDurationStyle.Get() == 3) m_live.RaceDurationStyle.Set(2);
        v.SetControlState(IDC_RS_RADIO_LAPS_ALL, CONTROL_DISABLED);
    }
    // 4.
    PopulateDialogData(m_live);
    // The caption loop below skips the stint-time label, so that label keeps the text set here.
    SetDurationHeading();
    // 5. Captions, images, the remote button's face.
    for (const structControlDef& row : SetupDlgControlTable())
        if (row.nTextId && row.nId != IDC_RS_STINTTIME_LABEL) v.SetItemText(row.nId, DictionaryText(row.nTextId));
    // The Facebook button's literal text is empty, so its icon and tooltip 614 are all it shows.
    v.SetButtonIcon(IDC_RS_RANDOM, ICON_RANDOM_A);
    v.SetButtonIcon(IDC_RS_FACEBOOK, ICON_FACEBOOK);
    // The remote-setup face is set even when step 15 then disables that button.
    v.SetButtonFace(IDC_RS_REMOTESETUP, RGB(204, 229, 255));
    // 6-9. The lists.
    FillQualLists();
    // All three fills read m_data, so PopulateDialogData must have run before them.
    FillRememberedLists();
    FillRaceTypeList();
    // 10.
    v.SetControlState(IDC_RS_BYEPENALTY, m_live.QualMode.Get() == 2 ? CONTROL_ENABLED : CONTROL_DISABLED);
    // 11.
    RaceOnLapsAvailability();
    // These run before the running-race restrictions of step 17, which override any state they set
    // for the controls that list names.
    QualifyOptionsAvailability();
    // 12.
    if (CountActiveLanes() <= 2) {
        // With two or fewer active lanes, the half-track box and its label are disabled; with
        // three or more their state is left as it was.
        v.SetControlState(IDC_RS_HALFTRACK, CONTROL_DISABLED);
        v.SetControlState(IDC_RS_HALFTRACK_LABEL, CONTROL_DISABLED);
    }
    // 13.
    v.SetControlState(IDC_RS_FACTORY, IsDebugLayout() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // Factory is shown only in the debug layout; Config is hidden when the current race manager
    // offers no config dialog.
    v.SetControlState(IDC_RS_CONFIG, CurrentHasRaceConfigDialog() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // 14.
    OnBnClickedCheckChallengeMode();
    // 15.
    v.SetControlState(IDC_RS_REMOTESETUP, IsLinkActive() ? CONTROL_ENABLED : CONTROL_DISABLED);
    // 16.
    v.SetButtonFace(IDC_RS_OK, RGB(204, 255, 204));
    v.SetButtonFace(IDC_RS_CANCEL, RGB(255, 204, 204));
    v.SetButtonFace(IDC_RS_HELP, RGB(255, 255, 204));
    // 17.
    if (m_bRaceRunning)
        for (const auto& [nId, nCode] : SetupDlgRestrictedStates()) v.SetControlState(nId, nCode);
    // 18.
    for (const auto& [nId, nText] : SetupDlgTooltips()) v.SetTooltip(nId, DictionaryText(nText));
    // 19.
    v.LoadPlacement();
    // The data goes onto the controls only after every list has its items and the placement is
    // restored.
    UpdateData(false);
    // What the controls show now is the setup as it stands; a restart keeps
    // any change made to it after this.
    {
        // Reading the controls straight back gives the setup in the form the controls return it,
        // and that copy is kept as m_dataAtOpening. m_data is then put back to the copy made
        // before the read, so the read-back leaves the working data unchanged.
        const CSetupDlgData shown = m_data;
        UpdateData(true);
        m_dataAtOpening = m_data;
        m_data = shown;
    }
    // 20. A received setup is applied by its own step (remote setup).
    OnRemoteSetupAtOpening();
}
