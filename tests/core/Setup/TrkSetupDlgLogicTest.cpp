// The track setup dialog's logic: loading the "TrkSetup" settings, the
// checks on OK, storing with its restart-needed flag, the lane colours
// (written at once, put back by Cancel), the lane-count edit and the roll-time
// arrows; with a recording view in place of the window.
#include "Dialogs/Logic/Setup/TrkSetupDlgLogic.h"

#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace TrkSetupDlgLogicTests {

namespace {
// Tests CTrkSetupDlgLogic with a recording view in place of the window and a subclass that fixes
// HasPowerMask and collects help pages. The view records control states, the focused control, the
// colour offered to the custom-colour dialog and the number of colour repaints. Open writes a
// "TrkSetup" section, drops the ini cache, rebuilds g_pSettings and calls OnInitDialog. Check runs
// ValidateData and takes the last prompt as the message, and Stored reads a key back from the file
// after dropping the cache. Table rows call PopulateDialogData first to reload the fields from the
// settings, then edit the logic's public fields directly. The fixture's destructor frees the lane
// colours and the settings, so tests share no state.
class CRecordingView : public ITrkSetupDlgView
{
public:
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetFocusTo(int nId) override { nFocus = nId; }
    std::optional<long> ChooseCustomColour(long nCurrent) override
    {
        // The offered colour is kept for checking, and chosen is returned. chosen is empty unless
        // set, which stands for Cancel in the colour dialog.
        nOfferedColour = nCurrent;
        return chosen;
    }
    void ShowLaneColours() override { ++nColourRepaints; }

    std::map<int, int> states;
    int nFocus = 0;
    std::optional<long> chosen;
    long nOfferedColour = -1;
    int nColourRepaints = 0;
};

class CTestLogic : public CTrkSetupDlgLogic
{
public:
    // Defaults to true, so OnInitDialog leaves the relay control alone unless a test turns this
    // off.
    bool bPowerMask = true;
    std::vector<std::string> opened;

protected:
    bool HasPowerMask() override { return bPowerMask; }
    void OpenInBrowser(const std::string& strPath) override { opened.push_back(strPath); }
};

class TrkSetupDlgLogicTest : public testing::Test, public CFoundationFixture
{
protected:
    ~TrkSetupDlgLogicTest() override
    {
        // The lane colour instance, the settings and the ini cache are all dropped, so the next
        // test reads its own file from scratch.
        CLaneColours::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    // A settings file with these lines in section "TrkSetup"; then the dialog opens.
    void Open(const std::string& strTrkSetup = std::string())
    {
        // The whole file is rewritten, so any key not passed in takes the value read for an absent
        // key.
        WriteBytes(m_context.GetIniFileName(), "[TrkSetup]\r\n" + strTrkSetup);
        // The cache is dropped before the settings are built, otherwise they could see the
        // previous file's values.
        IniForgetCache();
        g_pSettings = new CProgramSettings(m_context.GetIniFileName());
        m_logic.OnInitDialog(m_view);
    }
    std::string Stored(const std::string& strKey)
    {
        IniForgetCache();
        return GetPrivateProfileString("TrkSetup", strKey, "<none>", m_context.GetIniFileName());
    }
    // Runs the checks; the message shown (empty when valid) and the focus.
    std::pair<std::string, int> Check()
    {
        // The prompt recorder and the focus are reset, so only this run's message and focus are
        // reported.
        m_prompt.Clear();
        m_view.nFocus = 0;
        const bool bValid = m_logic.ValidateData(m_view);
        const auto calls = m_prompt.Calls();
        // ValidateData reports valid exactly when no prompt was shown.
        EXPECT_EQ(bValid, calls.empty());
        return {calls.empty() ? std::string() : calls.back().strText, m_view.nFocus};
    }
    std::string Text(int n) { return m_context.GetText(n); }

    CTestLogic m_logic;
    CRecordingView m_view;
};

// The text of a rotation entry that leads to no lane.
const std::string kNA = "(NA)";
}  // namespace

TEST_F(TrkSetupDlgLogicTest, OpeningShowsTheStoredValuesInTheirForms)
{
    Open("RacewayName=Hill Top\r\nTrackLength=31\r\nNumberOfLanes=6\r\nTrackcallRollTime=1.5\r\n"
         "LaneRotation1=0\r\nLaneRotation2=9\r\nLaneRotationHalf3=-1\r\nOnDeckLane2=0\r\nOnDeckLaneB=4\r\n"
         "RemoteTrackCallMode=1\r\nReverseIRSequence=1\r\n");
    EXPECT_EQ(m_logic.m_strRacewayName, "Hill Top");
    EXPECT_EQ(m_logic.m_strTrackLength, "31");
    // Neither key is in the file: the sections show 100 and the start line shows 0.
    EXPECT_EQ(m_logic.m_strSections, "100");
    EXPECT_EQ(m_logic.m_strStartLine, "0");
    EXPECT_EQ(m_logic.m_strLanes, "6");
    // The stored 1.5 is shown with two decimals.
    EXPECT_EQ(m_logic.m_strRollTime, "1.50");
    // LaneRotation1=0 and LaneRotation2=9 both show kNA. Entries 3 to 8 have no key and show the
    // next lane, and entry 8 wraps to "1".
    EXPECT_EQ(m_logic.m_strNormal, (LaneTexts{kNA, kNA, "4", "5", "6", "7", "8", "1"}));
    EXPECT_EQ(m_logic.m_strHalf[2], kNA);
    // LaneRotationHalf3=-1 shows kNA, and half entry 4, with no key, shows "5".
    EXPECT_EQ(m_logic.m_strHalf[3], "5");
    // On-deck 1 has no key and shows "1", and OnDeckLane2=0 shows as "-".
    EXPECT_EQ(m_logic.m_strOnDeck1, "1");
    EXPECT_EQ(m_logic.m_strOnDeck2, "-");
    EXPECT_EQ(m_logic.m_strOnDeckB, "4");
    EXPECT_EQ(m_logic.m_strColourName[0], "Red");
    EXPECT_EQ(m_logic.m_nRemoteTrackCallMode, 1);
    EXPECT_EQ(m_logic.m_nReverseIR, 1);
    // The individual relay shows 1 although the file has no key for it.
    EXPECT_EQ(m_logic.m_nIndividualRelay, 1);
    // With a power mask the relay check stays; without one it is hidden.
    EXPECT_EQ(m_view.states.count(IDC_TRK_INDIVIDUAL_RELAY), 0u);
    // A fresh view, so the states from the first open cannot hide a missing hide call.
    CRecordingView view;
    m_logic.bPowerMask = false;
    m_logic.OnInitDialog(view);
    EXPECT_EQ(view.states[IDC_TRK_INDIVIDUAL_RELAY], CONTROL_HIDDEN);
    // The help buttons open their pages in the program folder.
    m_logic.OnBnClickedHelp();
    m_logic.OnBnClickedHelp2();
    ASSERT_EQ(m_logic.opened.size(), 2u);
    EXPECT_EQ(m_logic.opened[0], m_context.GetProgramPath() + "BrexovantHelp/BrexovantHelp_TrackSetup.htm");
    EXPECT_EQ(m_logic.opened[1], m_context.GetProgramPath() + "BrexovantHelp/BrexovantHelp_Remote.htm");
}

TEST_F(TrkSetupDlgLogicTest, ValidationTable)
{
    Open();
    // The opened values pass. Every row below changes this baseline.
    ASSERT_EQ(Check().first, "");
    // An on-deck message is Text(626) with the field's label text in quotes. The table uses 520
    // for on-deck 1, 549 for on-deck 2, 521 for A and 522 for B.
    const std::string strOnDeck = Text(626) + " '";
    struct structCase
    {
        const char* pszWhat;
        std::function<void(CTrkSetupDlgLogic&)> change;
        std::string strMessage;  // empty: valid
        int nFocus;
    };
    const structCase cases[] = {
        {"length 0", [](auto& m) { m.m_strTrackLength = "0"; }, Text(274), IDC_TRK_LENGTH},
        {"length 201", [](auto& m) { m.m_strTrackLength = "201"; }, Text(274), IDC_TRK_LENGTH},
        {"length text", [](auto& m) { m.m_strTrackLength = "2x"; }, Text(274), IDC_TRK_LENGTH},
        {"length 200", [](auto& m) { m.m_strTrackLength = "200"; }, "", 0},
        {"sections 3", [](auto& m) { m.m_strSections = "3"; }, Text(275), IDC_TRK_SECTIONS},
        {"sections 4", [](auto& m) { m.m_strSections = "4"; m.m_strStartLine = "4"; }, "", 0},
        {"sections 100", [](auto& m) { m.m_strSections = "100"; }, "", 0},
        {"sections 101", [](auto& m) { m.m_strSections = "101"; }, Text(275), IDC_TRK_SECTIONS},
        {"start line 0", [](auto& m) { m.m_strStartLine = "0"; }, "", 0},
        {"start line = sections", [](auto& m) { m.m_strSections = "40"; m.m_strStartLine = "40"; }, "", 0},
        {"start line above", [](auto& m) { m.m_strSections = "40"; m.m_strStartLine = "41"; }, Text(404),
         IDC_TRK_STARTLINE},
        {"lanes 0", [](auto& m) { m.m_strLanes = "0"; }, Text(276), IDC_TRK_LANES},
        {"lanes 9", [](auto& m) { m.m_strLanes = "9"; }, Text(276), IDC_TRK_LANES},
        {"lanes empty", [](auto& m) { m.m_strLanes = ""; }, Text(276), IDC_TRK_LANES},
        {"roll time 10", [](auto& m) { m.m_strRollTime = "10"; }, "", 0},
        {"roll time 0", [](auto& m) { m.m_strRollTime = "0.00"; }, "", 0},
        {"roll time 10.01", [](auto& m) { m.m_strRollTime = "10.01"; }, Text(598), IDC_TRK_ROLLTIME},
        {"roll time -0.5", [](auto& m) { m.m_strRollTime = "-0.5"; }, Text(598), IDC_TRK_ROLLTIME},
        {"roll time text", [](auto& m) { m.m_strRollTime = "1:30"; }, Text(598), IDC_TRK_ROLLTIME},
        // A rotation entry beyond the lanes is refused before anything is looked up.
        {"normal entry 9", [](auto& m) { m.m_strNormal[2] = "9"; }, Text(277), IDC_TRK_NORMAL1 + 2},
        {"normal entry 12", [](auto& m) { m.m_strNormal[7] = "12"; }, Text(277), IDC_TRK_NORMAL1 + 7},
        {"half entry 12", [](auto& m) { m.m_strHalf[0] = "12"; }, Text(277), IDC_TRK_HALF1},
        {"entry above 5 lanes",
         [](auto& m) {
             m.m_strLanes = "5";
             m.OnReducedLanes(EReducedLanes::Full);
             // With five lanes, the full preset sets entry 5; pointing it at lane 6 goes beyond
             // the lanes.
             m.m_strNormal[4] = "6";
         },
         Text(277), IDC_TRK_NORMAL1 + 4},
        {"negative entry", [](auto& m) { m.m_strNormal[1] = "-3"; }, Text(277), IDC_TRK_NORMAL1 + 1},
        {"double assignment", [](auto& m) { m.m_strNormal[3] = "3"; }, Text(277), IDC_TRK_NORMAL1 + 3},
        {"half leads outside the normal one",
         [](auto& m) {
             m.m_strNormal[7] = kNA;
             m.m_strNormal[6] = "1";
             m.m_strHalf[7] = kNA;
             m.m_strHalf[5] = "1";
             // Now half entry 7 leads to lane 8, which the normal rotation leaves out (entry 8 is
             // kNA), so the focus goes to IDC_TRK_HALF1 + 6.
             m.m_strHalf[6] = "8";
         },
         Text(277), IDC_TRK_HALF1 + 6},
        {"no active lane",
         [](auto& m) { m.m_strNormal.fill(kNA); },
         Text(325), 0},
        // One lane: no rotation rule, but on-deck 1 must be 1 with an entry.
        {"one lane", [](auto& m) { m.m_strLanes = "1"; m.m_strNormal.fill(kNA); m.m_strNormal[0] = "1"; }, "", 0},
        {"one lane, entry NA",
         [](auto& m) {
             m.m_strLanes = "1";
             // With all entries kNA and one lane, the failure is reported on on-deck 1, not as the
             // no-active-lane message.
             m.m_strNormal.fill(kNA);
         },
         strOnDeck + Text(520) + "'", IDC_TRK_ONDECK1},
        {"one lane, on-deck 1 at lane 2",
         [](auto& m) {
             m.m_strLanes = "1";
             m.m_strOnDeck1 = "2";
         },
         strOnDeck + Text(520) + "'", IDC_TRK_ONDECK1},
        // Two lanes: A and B are not tested; three: tested although hidden.
        {"two lanes",
         [](auto& m) {
             m.m_strLanes = "2";
             m.m_strNormal = {"2", "1", "x", "x", "x", "x", "x", "x"};
             m.m_strHalf.fill(kNA);
             m.m_strOnDeckA = "7";
             // Entries beyond two lanes hold "x" and are not checked, and A and B at 7 are
             // accepted.
             m.m_strOnDeckB = "7";
         },
         "", 0},
        {"three lanes",
         [](auto& m) {
             m.m_strLanes = "3";
             m.m_strNormal = {"2", "3", "1", "x", "x", "x", "x", "x"};
             // The rotation passes, but the opened on-deck A is checked and refused with three
             // lanes.
             m.m_strHalf.fill(kNA);
         },
         strOnDeck + Text(521) + "'", IDC_TRK_ONDECKA},
        {"on-deck 2 dash", [](auto& m) { m.m_strOnDeck2 = "-"; }, "", 0},
        {"on-deck 2 = 1", [](auto& m) { m.m_strOnDeck2 = "1"; }, strOnDeck + Text(549) + "'", IDC_TRK_ONDECK2},
        {"on-deck 2 other", [](auto& m) { m.m_strOnDeck2 = "5"; }, "", 0},
        {"on-deck 2 unused lane",
         [](auto& m) {
             m.m_strLanes = "5";
             m.OnReducedLanes(EReducedLanes::Low);
             // The Low preset with five lanes leaves lane 3 unused, so on-deck 2 at 3 is refused.
             m.m_strOnDeck2 = "3";
         },
         strOnDeck + Text(549) + "'", IDC_TRK_ONDECK2},
        {"on-deck 1 text", [](auto& m) { m.m_strOnDeck1 = "1a"; }, strOnDeck + Text(520) + "'", IDC_TRK_ONDECK1},
        {"on-deck B = A", [](auto& m) { m.m_strOnDeckB = "1"; }, strOnDeck + Text(522) + "'", IDC_TRK_ONDECKB},
        {"on-deck A above lanes", [](auto& m) { m.m_strOnDeckA = "9"; }, strOnDeck + Text(521) + "'",
         IDC_TRK_ONDECKA},
        // "European up" over three active lanes empties them: no active lane.
        {"european up, three lanes",
         [](auto& m) {
             m.m_strNormal = {"2", "3", "1", kNA, kNA, kNA, kNA, kNA};
             m.OnRotationButton(ERotationButton::EuroUp);
         },
         Text(325), 0},
        // "Half track down" with five lanes leaves lane 1 out: on-deck A (1) fails.
        {"half track down, five lanes",
         [](auto& m) {
             m.m_strLanes = "5";
             m.OnRotationButton(ERotationButton::SimpleUp);
             m.OnRotationButton(ERotationButton::HalfDown);
         },
         strOnDeck + Text(521) + "'", IDC_TRK_ONDECKA},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Each row starts again from the values in the settings, so rows do not build on each
        // other.
        m_logic.PopulateDialogData();
        c.change(m_logic);
        const auto result = Check();
        EXPECT_EQ(result.first, c.strMessage);
        EXPECT_EQ(result.second, c.nFocus);
    }
}

TEST_F(TrkSetupDlgLogicTest, PresetsPassValidationExceptTheFourHalfTrackRows)
{
    Open();
    // Low 6 and 7, Mid 7 and High 6 lead the half-track rotation to a lane
    // the normal one leaves out.
    const std::map<std::pair<int, int>, int> failing = {
        {{static_cast<int>(EReducedLanes::Low), 6}, 2},
        {{static_cast<int>(EReducedLanes::Low), 7}, 2},
        {{static_cast<int>(EReducedLanes::Mid), 7}, 4},
        {{static_cast<int>(EReducedLanes::High), 6}, 5},
    };
    // Presets 0 to 3 over lane counts 4 to 8 give 20 combinations, and only the four in the map
    // fail.
    for (int nPreset = 0; nPreset < 4; ++nPreset) {
        for (int nLanes = 4; nLanes <= 8; ++nLanes) {
            SCOPED_TRACE(std::to_string(nPreset) + "/" + std::to_string(nLanes));
            m_logic.PopulateDialogData();
            m_logic.m_strLanes = std::to_string(nLanes);
            m_logic.OnReducedLanes(static_cast<EReducedLanes>(nPreset));
            const auto result = Check();
            const auto it = failing.find({nPreset, nLanes});
            if (it == failing.end()) {
                EXPECT_EQ(result.first, "");
            } else {
                EXPECT_EQ(result.first, Text(277));
                EXPECT_EQ(result.second, IDC_TRK_HALF1 + it->second - 1);
            }
        }
    }
}

TEST_F(TrkSetupDlgLogicTest, StoringSetsTheRestartFlagOnlyForWhatCannotBeAdopted)
{
    struct structCase
    {
        const char* pszKey;
        std::function<void(CTrkSetupDlgLogic&, ITrkSetupDlgView&)> change;
        const char* pszStored;
        bool bRestart;
    };
    // Only TrackSections, NumberOfLanes, PreferNumbers and the lane colours set the restart flag.
    // In the stored forms, "1.25" becomes "1.250000", while kNA and "-" are both written as 0.
    const structCase cases[] = {
        {"RacewayName", [](auto& m, auto&) { m.m_strRacewayName = "Oak Lane"; }, "Oak Lane", false},
        {"TrackLength", [](auto& m, auto&) { m.m_strTrackLength = "40"; }, "40", false},
        {"StartLinePos", [](auto& m, auto&) { m.m_strStartLine = "12"; }, "12", false},
        {"TrackcallRollTime", [](auto& m, auto&) { m.m_strRollTime = "1.25"; }, "1.250000", false},
        {"DoNotUseRollTime", [](auto& m, auto&) { m.m_nDisableRollTime = 1; }, "1", false},
        {"IndividualPowerRelay", [](auto& m, auto&) { m.m_nIndividualRelay = 0; }, "0", false},
        {"ReversedPowerRelay", [](auto& m, auto&) { m.m_nReversedRelay = 1; }, "1", false},
        {"ReverseIRSequence", [](auto& m, auto&) { m.m_nReverseIR = 1; }, "1", false},
        {"RemoteTrackCallMode", [](auto& m, auto&) { m.OnCbnSelchangeComboRemoteTrackCallMode(1); }, "1", false},
        {"LaneRotation3", [](auto& m, auto&) { m.m_strNormal[2] = kNA; }, "0", false},
        {"LaneRotationHalf8", [](auto& m, auto&) { m.m_strHalf[7] = "5"; }, "5", false},
        {"OnDeckLane2", [](auto& m, auto&) { m.m_strOnDeck2 = "-"; }, "0", false},
        {"OnDeckLaneB", [](auto& m, auto&) { m.m_strOnDeckB = "3"; }, "3", false},
        {"TrackSections", [](auto& m, auto&) { m.m_strSections = "60"; }, "60", true},
        {"NumberOfLanes", [](auto& m, auto&) { m.m_strLanes = "6"; }, "6", true},
        {"PreferNumbers", [](auto& m, auto&) { m.m_nPreferNumbers = 1; }, "1", true},
        {"LaneColor2", [](auto& m, auto& v) { m.LaneColorEditDialog(v, "Blue", 2); }, "Blue", true},
        // A colour chosen and chosen back still counts.
        {"LaneColor1",
         [](auto& m, auto& v) {
             m.LaneColorEditDialog(v, "Pink", 1);
             m.LaneColorEditDialog(v, "White", 1);
         },
         "White", true},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszKey);
        // Everything is rebuilt for each row, so a value stored by the previous row cannot be
        // mistaken for a change.
        CLaneColours::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        // OnDeckLane2 stored as 5 so that "-" is a change.
        Open("OnDeckLane2=5\r\n");
        c.change(m_logic, m_view);
        m_logic.StoreData();
        // The flag reflects the StoreData just made. Reopening and storing again with no edit must
        // clear it.
        EXPECT_EQ(m_logic.IsRestartNeeded(), c.bRestart);
        EXPECT_EQ(Stored(c.pszKey), c.pszStored);
        // Nothing changed: no restart on the next OK.
        m_logic.OnInitDialog(m_view);
        m_logic.StoreData();
        EXPECT_FALSE(m_logic.IsRestartNeeded());
    }
}

TEST_F(TrkSetupDlgLogicTest, OkKeepsAStoredRemoteModeTheListWasNotTouchedFor)
{
    // For every mode, an untouched list keeps the stored value, both in the file and in the
    // settings.
    for (const char* pszMode : {"0", "1", "2"}) {
        CLaneColours::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        Open(std::string("RemoteTrackCallMode=") + pszMode + "\r\n");
        ASSERT_EQ(Check().first, "");
        m_logic.StoreData();
        EXPECT_EQ(Stored("RemoteTrackCallMode"), pszMode);
        EXPECT_EQ(g_pSettings->RemoteTrackCallMode.Get(), std::stol(pszMode));
    }
}

TEST_F(TrkSetupDlgLogicTest, LaneColoursAreWrittenAtOnceAndCancelPutsThemBack)
{
    Open("LaneColor3=Custom\r\nLaneColorRef3=1193046\r\n");
    // The values at open are kept, to compare with what Cancel writes back.
    const std::string strName0 = g_pSettings->LaneColor[0].Get();
    const std::string strRef0 = std::to_string(g_pSettings->LaneColorRef[0].Get());
    ASSERT_EQ(strName0, "Red");
    ASSERT_EQ(strRef0, std::to_string(CLaneColours::ValueOfName("Red")));
    // A named colour: its value comes from the colour service.
    m_logic.LaneColorEditDialog(m_view, "Green", 0);
    // The colour is written to the file at once, before any OK.
    EXPECT_EQ(Stored("LaneColor0"), "Green");
    EXPECT_EQ(Stored("LaneColorRef0"), std::to_string(CLaneColours::ValueOfName("Green")));
    EXPECT_EQ(m_view.nColourRepaints, 1);
    // "(Neutral)" has no colour of its own: the neutral grey.
    m_logic.LaneColorEditDialog(m_view, "(Neutral)", 4);
    EXPECT_EQ(CLaneColours::GetInstance()->GetColour(4), CLaneColours::eGray);
    // Black is shown darker beside a gray lane, and stored so.
    EXPECT_EQ(Stored("LaneColorRef7"), std::to_string(CLaneColours::eDarkBlack));
    // "Custom": the colour dialog offers the lane's colour; Cancel there changes nothing.
    m_logic.LaneColorEditDialog(m_view, "Custom", 1);
    EXPECT_EQ(m_view.nOfferedColour, CLaneColours::ValueOfName("White"));
    EXPECT_EQ(Stored("LaneColor1"), "<none>");
    EXPECT_EQ(CLaneColours::GetInstance()->GetColourName(1), "White");
    EXPECT_EQ(m_view.nColourRepaints, 2);
    // The colour dialog now returns a value, which is stored in decimal next to the name "Custom".
    m_view.chosen = 0x123456;
    m_logic.LaneColorEditDialog(m_view, "Custom", 1);
    EXPECT_EQ(Stored("LaneColor1"), "Custom");
    EXPECT_EQ(Stored("LaneColorRef1"), std::to_string(0x123456));
    // Nothing selected: nothing happens.
    m_logic.LaneColorEditDialog(m_view, "", 2);
    EXPECT_EQ(m_view.nColourRepaints, 3);

    // Cancel writes back what each lane showed at open. Lanes 1 and 4 had no keys in the file and
    // now get White and Blue written; LaneColorRef7 returns to eBlack, and the custom lane 3 keeps
    // its name and reference.
    m_logic.OnCancel();
    EXPECT_EQ(Stored("LaneColor0"), strName0);
    EXPECT_EQ(Stored("LaneColorRef0"), strRef0);
    EXPECT_EQ(Stored("LaneColor1"), "White");
    EXPECT_EQ(Stored("LaneColorRef1"), std::to_string(CLaneColours::ValueOfName("White")));
    EXPECT_EQ(Stored("LaneColor3"), "Custom");
    EXPECT_EQ(Stored("LaneColorRef3"), "1193046");
    EXPECT_EQ(Stored("LaneColor4"), "Blue");
    EXPECT_EQ(Stored("LaneColorRef4"), std::to_string(CLaneColours::ValueOfName("Blue")));
    EXPECT_EQ(Stored("LaneColorRef7"), std::to_string(CLaneColours::eBlack));
}

TEST_F(TrkSetupDlgLogicTest, TypingALaneCountHidesRowsAndAppliesTheFullPreset)
{
    // A stored rotation and OnDeckLane2=4, to see what the lane-count edit keeps or replaces.
    Open("LaneRotation1=3\r\nLaneRotation3=1\r\nLaneRotation2=0\r\nOnDeckLane2=4\r\n");
    const LaneTexts stored = m_logic.m_strNormal;
    // These counts are outside 1 to 8 or not a whole number, so neither the states nor the
    // rotation change.
    for (const char* pszLanes : {"0", "9", "4a", "", "12"}) {
        SCOPED_TRACE(pszLanes);
        m_view.states.clear();
        m_logic.m_strLanes = pszLanes;
        m_logic.OnEnChangeEditMaxLanes(m_view);
        EXPECT_TRUE(m_view.states.empty());
        EXPECT_EQ(m_logic.m_strNormal, stored);
    }
    // For 1 to 3 lanes the rows beyond the count, the half-track group, the presets and on-deck B
    // are hidden. The rotation and on-deck 2 are kept, and the normal row is hidden only for a
    // single lane.
    for (int nLanes = 1; nLanes <= 3; ++nLanes) {
        SCOPED_TRACE(nLanes);
        m_view.states.clear();
        m_logic.m_strLanes = std::to_string(nLanes);
        m_logic.OnEnChangeEditMaxLanes(m_view);
        EXPECT_EQ(m_logic.m_strNormal, stored);
        EXPECT_EQ(m_logic.m_strOnDeck2, "4");
        EXPECT_EQ(m_view.states[IDC_TRK_COLOUR1 + nLanes - 1], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_TRK_COLOUR1 + nLanes], CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_TRK_HALF_GROUP], CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_TRK_HALF1], CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_TRK_REDUCED_FULL], CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_TRK_ONDECKB], CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_TRK_NORMAL1], nLanes == 1 ? CONTROL_HIDDEN : CONTROL_ENABLED);
    }
    // For 4 to 8 lanes the full preset is applied: entry 1 goes to 2, the last entry to 1, half
    // entry 1 to 3, and on-deck 2 is reset to "-". Entries past the count are untouched, so
    // "stays" is overwritten only with eight lanes.
    for (int nLanes = 4; nLanes <= 8; ++nLanes) {
        SCOPED_TRACE(nLanes);
        m_logic.PopulateDialogData();
        m_logic.m_strNormal[7] = "stays";
        m_view.states.clear();
        m_logic.m_strLanes = std::to_string(nLanes);
        m_logic.OnEnChangeEditMaxLanes(m_view);
        EXPECT_EQ(m_logic.m_strNormal[0], "2");
        EXPECT_EQ(m_logic.m_strNormal[static_cast<size_t>(nLanes - 1)], "1");
        EXPECT_EQ(m_logic.m_strHalf[0], "3");
        EXPECT_EQ(m_logic.m_strOnDeck2, "-");
        EXPECT_EQ(m_logic.m_strNormal[7], nLanes == 8 ? "1" : "stays");
        EXPECT_EQ(m_view.states[IDC_TRK_HALF_GROUP], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_TRK_HALF1], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_TRK_SAMPLE1 + nLanes - 1], CONTROL_ENABLED);
        if (nLanes < 8) {
            EXPECT_EQ(m_view.states[IDC_TRK_SAMPLE1 + nLanes], CONTROL_HIDDEN);
        }
    }
}

TEST_F(TrkSetupDlgLogicTest, RollTimeArrowsAndDisableCheck)
{
    Open();
    struct
    {
        const char* pszText;
        int nDelta;
        const char* pszResult;
    } cases[] = {
        {"0.50", -1, "0.60"}, {"0.50", 1, "0.40"}, {"9.95", -1, "10.00"}, {"0.05", 1, "0.00"},
        {"10", -1, "10.00"},  {"0", 1, "0.00"},    {"abc", -1, "0.10"},   {"25", 1, "10.00"},
    };
    for (const auto& c : cases) {
        m_logic.m_strRollTime = c.pszText;
        m_logic.OnDeltaposSpin2(c.nDelta);
        EXPECT_EQ(m_logic.m_strRollTime, c.pszResult) << c.pszText << " " << c.nDelta;
    }
    m_logic.m_nDisableRollTime = 1;
    // The tick disables the roll time edit, its label and the arrows, and unticking enables them
    // again.
    m_logic.OnBnClickedDoNotUseRollTime(m_view);
    EXPECT_EQ(m_view.states[IDC_TRK_ROLLTIME], CONTROL_DISABLED);
    EXPECT_EQ(m_view.states[IDC_TRK_ROLLTIME_LABEL], CONTROL_DISABLED);
    EXPECT_EQ(m_view.states[IDC_TRK_ROLLTIME_UP], CONTROL_DISABLED);
    m_logic.m_nDisableRollTime = 0;
    m_logic.OnBnClickedDoNotUseRollTime(m_view);
    EXPECT_EQ(m_view.states[IDC_TRK_ROLLTIME], CONTROL_ENABLED);
}

}  // namespace TrkSetupDlgLogicTests
