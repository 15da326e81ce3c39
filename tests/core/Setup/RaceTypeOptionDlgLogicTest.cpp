// The race-format option dialogs' logic over a real settings file: the US
// Nationals first-use defaults and what is stored when, the field sizes and
// presets; the Crash & Burn and move-up texts.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "DialogViewFakes.h"
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"
#include "Dialogs/Logic/Setup/USNationalsDlgLogic.h"
#include "EngineTestBed.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace RaceTypeOptionDlgLogicTests {

namespace {

using CTextView = CRecordingDialogView;

// The engine is made before each test and destroyed after it; the tests write sizes through the
// global g_pSettings and read them back from the file with Stored().
class RaceTypeOptionDlgLogic : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }

    // The five sizes as the settings file holds them, and the stage.
    std::vector<long> Stored()
    {
        // A new CProgramSettings over the same file reads what reached the file, not what the live
        // object holds; index 0 is the stage and 1 to 5 are the sizes in the order listed.
        CProgramSettings s(g_pSettings->GetIniFile());
        return {s.USNationals_Stage.Get(),           s.USNationals_QToSemi.Get(),
                s.USNationals_HeatsToSemi.Get(),     s.USNationals_HeatsToBunpHeat.Get(),
                s.USNationals_BumpHeatToSemi.Get(),  s.USNationals_SemiToFinal.Get()};
    }
    // Joins the three computed labels, semi, final and bump, so one comparison checks all of them.
    std::string Labels(const CTextView& v)
    {
        return v.GetText(IDC_USN_SEMI_SIZE) + " / " + v.GetText(IDC_USN_FINAL_SIZE) + " / " +
               v.GetText(IDC_USN_BUMP_SIZE);
    }

    CEngineTestBed m_bed{false};
};

TEST_F(RaceTypeOptionDlgLogic, USNationalsFirstUseStoresDefaultsForTheTrack)
{
    struct Case { long nLanes; std::vector<long> stored; const char* pszLabels; };
    // Every case here follows the lane count n: QToSemi n/2, HeatsToSemi n+1, HeatsToBunpHeat n,
    // BumpHeatToSemi n/2-1, SemiToFinal n, so 5 lanes give 2, 6, 5, 1, 5. The semi label is
    // QToSemi + HeatsToSemi + BumpHeatToSemi (2+6+1 = 9), and final and bump show SemiToFinal and
    // HeatsToBunpHeat.
    const Case cases[] = {
        {8, {0, 4, 9, 8, 3, 8}, "16 / 8 / 8"},
        {5, {0, 2, 6, 5, 1, 5}, "9 / 5 / 5"},
        {1, {0, 0, 2, 1, -1, 1}, "1 / 1 / 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLanes);
        g_pSettings->NumberOfLanes.Set(c.nLanes);
        // A stage of -1 makes the opening count as first use; afterwards the stored stage is 0.
        g_pSettings->USNationals_Stage.Set(-1);
        EXPECT_EQ(Stored()[0], -1);
        CUSNationalsDlgLogic logic;
        CTextView view;
        // Opening alone stores them (a Cancel afterwards stores nothing more).
        logic.InitDialog(view);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Labels(view), c.pszLabels);
        EXPECT_EQ(view.GetText(IDC_USN_QTOSEMI), std::to_string(c.stored[1]));
        EXPECT_EQ(view.strTitle, "US Nationals - Setup");
        EXPECT_EQ(view.faces[IDOK], RGB(153, 255, 153));
        EXPECT_EQ(view.faces[IDCANCEL], RGB(255, 153, 153));
        EXPECT_EQ(view.faces[IDC_USN_HELP], RGB(255, 255, 153));
    }
}

// A stored stage of 2 and a stored QToSemi of 7 survive the opening, so defaults do not overwrite
// sizes that already hold a value.
TEST_F(RaceTypeOptionDlgLogic, USNationalsLaterUseKeepsTheStoredSizes)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->USNationals_Stage.Set(2);
    g_pSettings->USNationals_QToSemi.Set(7);
    CUSNationalsDlgLogic logic;
    CTextView view;
    logic.InitDialog(view);
    EXPECT_EQ(Stored()[0], 2) << "the stage is the format's";
    EXPECT_EQ(Stored()[1], 7);
    EXPECT_EQ(view.GetText(IDC_USN_QTOSEMI), "7");
}

// A reset of the whole race sets the stage to 0 and leaves the sizes as they
// were: sizes that hold no value get this track's first-use defaults, the
// others stay as the director set them.
TEST_F(RaceTypeOptionDlgLogic, USNationalsSizesWithoutAValueGetTheDefaults)
{
    struct Case
    {
        long nStage, nQToSemi;
        std::vector<long> stored;
        const char* pszLabels;
    };
    // Both -1 and -7 count as no value and become 2 (4 lanes / 2). A stored 3 is kept, which makes
    // the semi label 3 + 5 + 1 = 9. The stage, 0 or 2, is left as it was.
    const Case cases[] = {
        {0, -1, {0, 2, 5, 4, 1, 4}, "8 / 4 / 4"},
        {0, 3, {0, 3, 5, 4, 1, 4}, "9 / 4 / 4"},
        {2, -7, {2, 2, 5, 4, 1, 4}, "8 / 4 / 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nQToSemi);
        g_pSettings->NumberOfLanes.Set(4);
        g_pSettings->USNationals_Stage.Set(c.nStage);
        g_pSettings->USNationals_QToSemi.Set(c.nQToSemi);
        // The other four sizes are cleared to -1, so only QToSemi differs between the cases.
        for (CPersistLong* p : {&g_pSettings->USNationals_HeatsToSemi, &g_pSettings->USNationals_HeatsToBunpHeat,
                                &g_pSettings->USNationals_BumpHeatToSemi, &g_pSettings->USNationals_SemiToFinal})
            p->Set(-1);
        CUSNationalsDlgLogic logic;
        CTextView view;
        logic.InitDialog(view);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Labels(view), c.pszLabels);
        EXPECT_EQ(view.GetText(IDC_USN_SEMITOFINAL), "4");
    }
}

TEST_F(RaceTypeOptionDlgLogic, USNationalsCalculateOkAndPresets)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->USNationals_Stage.Set(-1);
    CUSNationalsDlgLogic logic;
    CTextView view;
    logic.InitDialog(view);
    // A typed value shows in the sizes once the field is left; nothing stored yet.
    view.texts[IDC_USN_QTOSEMI] = "5";
    // QToSemi 5 with the 8-lane defaults 9 and 3 gives a semi label of 5 + 9 + 3 = 17, while the
    // file still holds the default 4 written by InitDialog.
    logic.CalculateSetup(view, false);
    EXPECT_EQ(Labels(view), "17 / 8 / 8");
    EXPECT_EQ(Stored()[1], 4);
    // Texts without digits count as 0; leading integers only.
    view.texts[IDC_USN_HEATSTOSEMI] = "x";
    view.texts[IDC_USN_SEMITOFINAL] = "6 drivers";
    // "x" reads as 0 and "6 drivers" as 6, so semi is 5 + 0 + 3 = 8 and final is 6.
    logic.CalculateSetup(view, false);
    EXPECT_EQ(Labels(view), "8 / 6 / 8");
    logic.OnOK(view);
    // OK writes stage 0 and the five parsed values, including the 0 taken from "x".
    EXPECT_EQ(Stored(), (std::vector<long>{0, 5, 0, 8, 3, 6}));

    // The presets give the sizes of a 4-, 6- and 8-lane track.
    struct Case { int nButton; std::vector<std::string> texts; const char* pszLabels; };
    // Each preset fills all five edits, and the semi label follows the same sum: for six lanes 3 +
    // 7 + 2 = 12.
    const Case cases[] = {
        {IDC_USN_4LANE, {"2", "5", "4", "1", "4"}, "8 / 4 / 4"},
        {IDC_USN_6LANE, {"3", "7", "6", "2", "6"}, "12 / 6 / 6"},
        {IDC_USN_8LANE, {"4", "9", "8", "3", "8"}, "16 / 8 / 8"},
    };
    const int edits[5] = {IDC_USN_QTOSEMI, IDC_USN_HEATSTOSEMI, IDC_USN_HEATSTOBUMP, IDC_USN_BUMPTOSEMI,
                          IDC_USN_SEMITOFINAL};
    for (const Case& c : cases) {
        logic.OnPreset(view, c.nButton);
        std::vector<std::string> shown;
        for (int nId : edits) shown.push_back(view.GetText(nId));
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(Labels(view), c.pszLabels);
    }
    EXPECT_EQ(Stored(), (std::vector<long>{0, 5, 0, 8, 3, 6})) << "a preset is stored only by OK";
}

TEST_F(RaceTypeOptionDlgLogic, TwoTextDialogsShowAndReturnTheTextsUnchecked)
{
    struct Case {
        CRaceTypeTextsDlgLogic::EFormat eFormat;
        int nFormat;
        std::vector<int> labels;
        std::vector<std::pair<int, int>> tips;
        int nFocus;
    };
    using F = CRaceTypeTextsDlgLogic::EFormat;
    // 11 and 7 are the race-type numbers whose names give the titles; the label and tooltip
    // numbers are dictionary entries.
    const Case cases[] = {
        {F::CrashAndBurn, 11, {623, 624, 625}, {{IDC_RTO_FIRST, 621}, {IDC_RTO_SECOND, 622}}, 0},
        {F::MoveUp, 7, {475, 476, 110, 190, 479}, {{IDC_RTO_FIRST, 477}, {IDC_RTO_SECOND, 478}}, IDC_RTO_FIRST},
    };
    for (const Case& c : cases) {
        CRaceTypeTextsDlgLogic logic(c.eFormat);
        logic.m_strFirst = "3";
        logic.m_strSecond = "30";
        CTextView view(logic.Template().arrControls);
        logic.InitDialog(view);
        EXPECT_EQ(view.strTitle, CUtil::RaceTypeToText(c.nFormat));
        EXPECT_EQ(view.GetText(IDC_RTO_FIRST), "3");
        EXPECT_EQ(view.GetText(IDC_RTO_SECOND), "30");
        for (int nText : c.labels) {
            bool bShown = false;
            // A label passes when any control shows its dictionary text; the control that holds it
            // is not checked.
            for (const auto& [nId, s] : view.texts) bShown |= s == CDictionary::GetInstance()->Get(nText);
            EXPECT_TRUE(bShown) << nText;
        }
        std::vector<std::pair<int, std::string>> tips;
        for (const auto& [nId, nText] : c.tips) tips.emplace_back(nId, CDictionary::GetInstance()->Get(nText));
        EXPECT_EQ(logic.Tooltips(), tips);
        // Crash & Burn names no initial focus (0), while move-up starts in the first edit.
        EXPECT_EQ(logic.InitialFocus(), c.nFocus);
        EXPECT_EQ(view.faces[IDOK], RGB(153, 255, 153));
        // A duration of 0 and a text without digits are taken as typed.
        view.texts[IDC_RTO_FIRST] = "abc";
        view.texts[IDC_RTO_SECOND] = "0";
        // OnOK copies both edit texts into the members as they stand, with no parsing or range
        // check.
        logic.OnOK(view);
        EXPECT_EQ(logic.m_strFirst, "abc");
        EXPECT_EQ(logic.m_strSecond, "0");
        EXPECT_NE(logic.HelpPage().find("BrexovantHelp/BrexovantHelp_RaceFormats.htm"), std::string::npos);
    }
}

}  // namespace

}  // namespace RaceTypeOptionDlgLogicTests
