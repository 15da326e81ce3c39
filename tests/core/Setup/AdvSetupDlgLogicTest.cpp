// The advanced setup dialog's logic over a recording view: the lane checks
// of the track, "Toggle all", the penalty and the mask exchanged with the
// race setup dialog's working copy, the dependent controls and the lists.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/AdvSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "EngineTestBed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace AdvSetupDlgLogicTests {

namespace {

// The controls as values; lists select as the window does (first entry
// beginning with the text, ignoring case).
class CFakeAdvView : public IAdvSetupDlgView
{
public:
    // Each setter records into a map keyed by control id; the getters return an empty string or 0
    // for a control never set, and tests use count() to tell an untouched control from one set to
    // that value.
    void SetText(int nId, const std::string& s) override { texts[nId] = s; }
    std::string GetText(int nId) const override
    {
        auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetCheck(int nId, int n) override { checks[nId] = n; }
    int GetCheck(int nId) const override
    {
        auto it = checks.find(nId);
        return it == checks.end() ? 0 : it->second;
    }
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetListItems(int nId, const std::vector<std::string>& items) override { lists[nId] = items; }
    // Finds the first item whose lowercase form starts with the lowercase text, so "1:2" would
    // select "1:24"; -1 is recorded first and stays when nothing matches.
    void SelectString(int nId, const std::string& s) override
    {
        auto lower = [](std::string t) {
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
            return t;
        };
        selected[nId] = -1;
        const auto& items = lists[nId];
        for (size_t i = 0; i < items.size(); ++i)
            if (lower(items[i]).rfind(lower(s), 0) == 0) {
                selected[nId] = static_cast<int>(i);
                return;
            }
    }
    void SetButtonFace(int nId, COLORREF clr) override { faces[nId] = clr; }
    void SetButtonIcon(int nId, int nIcon) override { icons[nId] = nIcon; }
    void SetToolTip(int nId, const std::string& s) override { tips[nId] = s; }
    // The key, title and filter are joined with '|' so a test can check the whole request in one
    // string; whatever chosen holds is returned, and an empty chosen acts as a cancelled dialog.
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override
    {
        asked = strKey + "|" + strTitle + "|" + strFilter;
        return chosen;
    }
    // Only the penalty field can be pending, which lets a test check that OnOK commits typing
    // before it reads that field.
    void CommitEditing() override
    {
        // A field being edited finishes: what was typed reaches the control.
        if (!pending.empty()) texts[IDC_ADV_PENALTY] = pending;
        pending.clear();
    }

    std::map<int, std::string> texts, tips;
    std::map<int, int> checks, states, selected, icons;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, COLORREF> faces;
    // pending holds penalty text typed but not yet committed; asked records the last file request
    // and chosen its answer.
    std::string chosen, asked, pending;
};

class AdvSetupDlgLogic : public testing::Test
{
protected:
    // The test bed's engine provides g_pSettings, which the tests change before building the
    // logic.
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngineTestBed m_bed{false};
};

TEST_F(AdvSetupDlgLogic, LaneChecksFollowTheTrack)
{
    g_pSettings->NumberOfLanes.Set(4);
    for (bool bNumbers : {false, true}) {
        g_pSettings->PreferNumbers.Set(bNumbers);
        CAdvSetupDlgLogic logic;
        CFakeAdvView view;
        logic.InitDialog(view);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const int nId = IDC_ADV_LANE1 + i;
            // A lane with no recorded state counts as 5, so the first four lanes pass whether or
            // not InitDialog sets their state; lanes 5 to 8 must be set to 0.
            EXPECT_EQ(view.states.count(nId) ? view.states[nId] : 5, i < 4 ? 5 : 0);
            if (i < 4 && !bNumbers) EXPECT_EQ(view.texts[nId], CLaneColours::GetInstance()->GetColourNameTranslated(i));
            else EXPECT_EQ(view.texts.count(nId), 0u) << "the table's number stays";
        }
        EXPECT_EQ(view.tips[IDC_ADV_LANE1], CDictionary::GetInstance()->Get(455));
        EXPECT_EQ(view.faces[IDOK], RGB(153, 255, 153));
        EXPECT_EQ(view.faces[IDCANCEL], RGB(255, 153, 153));
        EXPECT_EQ(view.faces[IDC_ADV_HELP], RGB(255, 255, 153));
        EXPECT_EQ(view.icons[IDC_ADV_FACEBOOK], ICON_FACEBOOK);
    }
}

TEST_F(AdvSetupDlgLogic, ToggleAllTakesTheOppositeOfLaneOneOnEveryLane)
{
    g_pSettings->NumberOfLanes.Set(4);
    CSetupDlgData data;
    // The mask holds one bit per lane, bit i for lane i+1, so 0x41 turns on lane 1 and lane 7.
    data.m_nAnnounceLapTimesMask = 0x01 | 0x40;  // lane 1 and the hidden lane 7
    CAdvSetupDlgLogic logic;
    logic.LoadFrom(data);
    CFakeAdvView view;
    logic.InitDialog(view);
    // Lane 1 is on, so toggling turns all eight lanes off, including the lanes beyond the track's
    // four.
    logic.OnToggleAll(view);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view.GetCheck(IDC_ADV_LANE1 + i), 0) << i;
    // Lane 3's tick has no effect on the next toggle: only lane 1 decides, and it is off, so every
    // lane turns on.
    view.checks[IDC_ADV_LANE1 + 2] = 1;
    logic.OnToggleAll(view);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view.GetCheck(IDC_ADV_LANE1 + i), 1) << i;
    logic.OnOK(view);
    logic.StoreTo(data);
    // All eight checks on give 0xFF.
    EXPECT_EQ(data.m_nAnnounceLapTimesMask, 0xFF);
}

TEST_F(AdvSetupDlgLogic, MaskRoundTripsEveryPattern)
{
    for (int nMask = 0; nMask < 256; ++nMask) {
        CSetupDlgData data;
        data.m_nAnnounceLapTimesMask = nMask;
        CAdvSetupDlgLogic logic;
        logic.LoadFrom(data);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(logic.m_arrLaneChecks[i], (nMask >> i) & 1);
        // Setting -1 before StoreTo ensures the stored mask comes from the checks and is not the
        // value left over from LoadFrom.
        data.m_nAnnounceLapTimesMask = -1;
        logic.StoreTo(data);
        ASSERT_EQ(data.m_nAnnounceLapTimesMask, nMask);
    }
}

TEST_F(AdvSetupDlgLogic, PenaltyInDurationFormAndBackToWholeSeconds)
{
    CSetupDlgData data;
    data.m_nJumpStartPenalty = 10;
    CAdvSetupDlgLogic logic;
    logic.LoadFrom(data);
    CFakeAdvView view;
    logic.InitDialog(view);
    // The penalty is held in whole seconds and shown in the duration form, so 10 shows as
    // FormatDuration(10).
    EXPECT_EQ(view.GetText(IDC_ADV_PENALTY), CUtil::FormatDuration(10));
    // Typed and not yet finished when OK is pressed: OK finishes it first.
    view.pending = "1:30";
    logic.OnOK(view);
    logic.StoreTo(data);
    // "1:30" reads back as 1*60 + 30 = 90 seconds.
    EXPECT_EQ(data.m_nJumpStartPenalty, 90);
    CAdvSetupDlgLogic again;
    again.LoadFrom(data);
    CFakeAdvView view2;
    again.InitDialog(view2);
    // 90 seconds shows again as "1:30", so the two forms convert both ways.
    EXPECT_EQ(view2.GetText(IDC_ADV_PENALTY), "1:30");
    // Not checked: a text without digits is 0.
    view2.texts[IDC_ADV_PENALTY] = "soon";
    again.OnOK(view2);
    again.StoreTo(data);
    EXPECT_EQ(data.m_nJumpStartPenalty, 0);
}

TEST_F(AdvSetupDlgLogic, DisabledControlsKeepAndReturnTheirValues)
{
    CSetupDlgData data;
    data.m_bShowVelocity = 0;
    data.m_strScale = "1:32";
    data.m_bAutoPublish = 0;
    data.m_bAutoPublishInRace = 1;
    data.m_bPrediction = 1;
    data.m_bPredictionOnMain = 1;
    CAdvSetupDlgLogic logic;
    logic.LoadFrom(data);
    CFakeAdvView view;
    logic.InitDialog(view);
    // With velocity off, the scale and its label take state 4, and so does auto-publish in race
    // while auto-publish is off; the prediction partner takes 5 while prediction is on.
    EXPECT_EQ(view.states[IDC_ADV_SCALE], 4);
    EXPECT_EQ(view.states[IDC_ADV_SCALE_LABEL], 4);
    EXPECT_EQ(view.states[IDC_ADV_AUTOPUBLISH_IN_RACE], 4);
    EXPECT_EQ(view.states[IDC_ADV_PREDICTION_ON_MAIN], 5);
    // "1:32" is entry 2 of the scale list, so a control in state 4 is still filled with its loaded
    // value.
    EXPECT_EQ(view.selected[IDC_ADV_SCALE], 2);
    // Ticking velocity enables the scale; unticking prediction greys its partner.
    view.checks[IDC_ADV_SHOW_VELOCITY] = 1;
    logic.OnShowVelocity(view);
    EXPECT_EQ(view.states[IDC_ADV_SCALE], 5);
    view.checks[IDC_ADV_SHOW_VELOCITY] = 0;
    logic.OnShowVelocity(view);
    view.checks[IDC_ADV_PREDICTION] = 0;
    logic.OnShowPrediction(view);
    EXPECT_EQ(view.states[IDC_ADV_PREDICTION_ON_MAIN], 4);
    logic.OnOK(view);
    CSetupDlgData out;
    logic.StoreTo(out);
    EXPECT_EQ(out.m_strScale, "1:32");
    EXPECT_EQ(out.m_bAutoPublishInRace, 1);
    EXPECT_EQ(out.m_bPredictionOnMain, 1);
    // StoreTo returns the loaded values of the greyed controls unchanged, and velocity is 0 again
    // after being ticked and unticked.
    EXPECT_EQ(out.m_bShowVelocity, 0);
}

TEST_F(AdvSetupDlgLogic, ListsChosenValuesAndTheSoundFile)
{
    CSetupDlgData data;
    data.m_strScale = "1:24";
    data.m_nStartSound = 5;
    data.m_nPlingStatus = 2;
    data.m_strRaceStartAnnouncement = "Heat race, class A";
    CAdvSetupDlgLogic logic;
    logic.LoadFrom(data);
    CFakeAdvView view;
    logic.InitDialog(view);
    // The six start options are the texts of start modes 0..5, so start sound 5 selects the last
    // entry.
    ASSERT_EQ(view.lists[IDC_ADV_START_OPTIONS].size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(view.lists[IDC_ADV_START_OPTIONS][size_t(i)], CUtil::StartModeToText(i));
    EXPECT_EQ(view.lists[IDC_ADV_SCALE], (std::vector<std::string>{"1:1", "1:24", "1:32", "1:43", "1:87"}));
    EXPECT_EQ(view.selected[IDC_ADV_START_OPTIONS], 5);
    EXPECT_EQ(view.selected[IDC_ADV_SCALE], 1);
    // Pling status 2 ticks the third radio counted from IDC_ADV_PLING_NEVER, and the first stays
    // clear.
    EXPECT_EQ(view.GetCheck(IDC_ADV_PLING_NEVER + 2), 1);
    EXPECT_EQ(view.GetCheck(IDC_ADV_PLING_NEVER), 0);
    // The lists' choices, a pling radio and a chosen .wav file.
    logic.OnScaleChanged("1:43");
    logic.OnStartOptionChanged(3);
    view.checks[IDC_ADV_PLING_NEVER + 2] = 0;
    view.checks[IDC_ADV_PLING_NEVER + 1] = 1;
    view.chosen = "/home/club/sounds/start.wav";
    logic.OnFindFile(view);
    // The request carries the key "Sound", the dictionary's title text and a .wav filter.
    EXPECT_EQ(view.asked, std::string("Sound|") + CDictionary::GetInstance()->Get(768) +
                              "|Sound file|*.wav|All Files (*.*)|*.*||");
    EXPECT_EQ(view.GetText(IDC_ADV_RACESTART), "/home/club/sounds/start.wav");
    // A cancelled file dialog changes nothing.
    view.chosen.clear();
    logic.OnFindFile(view);
    // An empty answer leaves the previously chosen path in the field.
    EXPECT_EQ(view.GetText(IDC_ADV_RACESTART), "/home/club/sounds/start.wav");
    logic.OnOK(view);
    logic.StoreTo(data);
    EXPECT_EQ(data.m_strScale, "1:43");
    EXPECT_EQ(data.m_nStartSound, 3);
    // The second radio ticked gives pling status 1.
    EXPECT_EQ(data.m_nPlingStatus, 1);
    EXPECT_EQ(data.m_strRaceStartAnnouncement, "/home/club/sounds/start.wav");
    // Opened again before the race setup's OK: the changed scale shows.
    CAdvSetupDlgLogic again;
    again.LoadFrom(data);
    CFakeAdvView view2;
    again.InitDialog(view2);
    // "1:43" is entry 3 of the scale list: a reopened dialog shows the value stored into data, not
    // the original "1:24".
    EXPECT_EQ(view2.selected[IDC_ADV_SCALE], 3);
    EXPECT_EQ(view2.selected[IDC_ADV_START_OPTIONS], 3);
    // A scale that matches no entry selects none and stays.
    data.m_strScale = "1:18";
    CAdvSetupDlgLogic odd;
    odd.LoadFrom(data);
    CFakeAdvView view3;
    odd.InitDialog(view3);
    // No entry starts with "1:18", so nothing is selected, and StoreTo below returns the loaded
    // text unchanged.
    EXPECT_EQ(view3.selected[IDC_ADV_SCALE], -1);
    odd.OnOK(view3);
    odd.StoreTo(data);
    EXPECT_EQ(data.m_strScale, "1:18");
}

}  // namespace

}  // namespace AdvSetupDlgLogicTests
