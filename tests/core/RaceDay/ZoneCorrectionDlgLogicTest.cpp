// The zone-correction dialog's logic without its window: the split of
// distances into laps and zones, its checks and its reset.
#include "CoreCode/Lanes/LaneColours.h"
#include "DialogViewFakes.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "RaceDay/RaceDayDlgLogicTest.h"

#include <gtest/gtest.h>

namespace ZoneCorrectionDlgLogicTests {

class ZoneCorrectionDlgLogic : public CRaceDayDlgLogicTest
{
};

// The shown cases split the distance into laps and zones: "12.05" with 16 sections gives 12 laps
// and 5 zones, and "7.9" with 10 sections gives 7 and 9.
TEST_F(ZoneCorrectionDlgLogic, ZoneCorrectionSplitsTheDistance)
{
    struct Case { long nSections; const char* pszDistance; const char* pszLaps; const char* pszZones; };
    for (const Case& c : {Case{16, "12.05", "12", "5"}, Case{8, "12.5", "12", "5"}, Case{100, "12.99", "12", "99"},
                          Case{10, "7.9", "7", "9"}, Case{100, "0.00", "0", "0"}}) {
        SCOPED_TRACE(c.pszDistance);
        g_pSettings->TrackSections.Set(c.nSections);
        CZoneCorrectionDlgLogic logic;
        // Lane index 2 is labelled " 3:" and only its controls are shown.
        logic.SetLane(2, "Ann", c.pszDistance);
        CRecordingDialogView view;
        logic.InitDialog(view);
        EXPECT_EQ(view.GetText(ZONE_LAPS_IDS[2]), c.pszLaps);
        EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[2]), c.pszZones);
        EXPECT_EQ(view.GetText(ZONE_DRIVER_IDS[2]), "Ann");
        EXPECT_EQ(view.GetText(ZONE_DISTANCE_IDS[2]), c.pszDistance);
        EXPECT_EQ(view.GetText(ZONE_LABEL_IDS[2]), " 3:");
        EXPECT_EQ(view.backColours[ZONE_LABEL_IDS[2]], static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(2)));
        // The other lanes are hidden.
        for (int i : {0, 1, 3, 7})
            for (int nId : {ZONE_DRIVER_IDS[i], ZONE_LABEL_IDS[i], ZONE_DISTANCE_IDS[i], ZONE_LAPS_IDS[i],
                            ZONE_ZONES_IDS[i]})
                EXPECT_EQ(view.State(nId), CONTROL_HIDDEN) << i;
        // -1 means no state was recorded, so the shown lane's controls were left as they were.
        EXPECT_EQ(view.State(ZONE_LAPS_IDS[2]), -1);
    }
    CZoneCorrectionDlgLogic logic;
    // Built from the dialog's template so the title, headings and button faces can be read back.
    CRecordingDialogView view(ZoneCorrectionDlgTemplate().arrControls);
    logic.InitDialog(view);
    EXPECT_EQ(view.strTitle, "Zone correction");
    EXPECT_EQ(view.texts[IDC_ZONE_HEADING_LAPS], Txt(760));
    EXPECT_EQ(view.texts[IDC_ZONE_HEADING_ZONES], Txt(761));
    EXPECT_EQ(view.texts[IDC_ZONE_RESET], Txt(30));
    EXPECT_EQ(view.faces[IDOK], RGB(204, 255, 204));
    EXPECT_EQ(view.faces[IDCANCEL], RGB(255, 204, 204));
    EXPECT_EQ(view.faces[IDC_ZONE_RESET], RGB(255, 153, 153));
}

TEST_F(ZoneCorrectionDlgLogic, ZoneCorrectionChecksTheZones)
{
    struct Case { long nSections; const char* pszLaps; const char* pszZones; bool bOk; const char* pszDistance; };
    // A zone must lie from 0 to one below the section count: 100 of 100 and -1 are refused and the
    // distance stays "12.50", while an empty zone counts as 0 ("12.00"). The decimals follow the
    // sections: 8 gives "12.7" and 16 gives "3.15".
    const std::vector<Case> cases = {
        {100, "12", "100", false, "12.50"}, {100, "12", "-1", false, "12.50"}, {100, "12", "99", true, "12.99"},
        {100, "12", "", true, "12.00"},     {8, "12", "8", false, "12.50"},    {8, "12", "7", true, "12.7"},
        {16, "3", "15", true, "3.15"},      {16, "3", "16", false, "12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszZones) + " of " + std::to_string(c.nSections));
        m_f.m_prompt.Clear();
        g_pSettings->TrackSections.Set(c.nSections);
        CZoneCorrectionDlgLogic logic;
        logic.SetLane(2, "Ann", "12.50");
        CRecordingDialogView view;
        logic.InitDialog(view);
        view.texts[ZONE_LAPS_IDS[2]] = c.pszLaps;
        view.texts[ZONE_ZONES_IDS[2]] = c.pszZones;
        EXPECT_EQ(logic.OnOk(view), c.bOk);
        EXPECT_EQ(logic.GetDistance(2), c.pszDistance);
        if (c.bOk) {
            EXPECT_TRUE(Calls().empty());
        } else {
            ASSERT_EQ(Calls().size(), 1u);
            // The message names the lane as shown (index 2 is lane 3), followed by the refused
            // entry, for example "3 -> 100".
            EXPECT_EQ(Calls()[0].strText, Txt(762) + "3 -> " + c.pszZones);
            // The low four bits carry the button set, which must be OK alone.
            EXPECT_EQ(Calls()[0].nFlags & 0xF, static_cast<unsigned>(MB_OK));
        }
    }
}

TEST_F(ZoneCorrectionDlgLogic, ZoneCorrectionResetGivesWholeLaps)
{
    g_pSettings->TrackSections.Set(16);
    CZoneCorrectionDlgLogic logic;
    logic.SetLane(0, "Ann", "12.05");
    logic.SetLane(3, "Bob", "9.13");
    CRecordingDialogView view;
    logic.InitDialog(view);
    view.texts[ZONE_LAPS_IDS[3]] = "10";  // typed before Reset, kept
    // Reset empties only the zones; the laps typed before it stay.
    logic.OnBnClickedButtonReset(view);
    EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[0]), "");
    EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[3]), "");
    EXPECT_EQ(view.GetText(ZONE_LAPS_IDS[3]), "10");
    ASSERT_TRUE(logic.OnOk(view));
    EXPECT_EQ(logic.GetDistance(0), "12.00");
    // With the zones empty, OK keeps whole laps: the original 12 and the typed 10.
    EXPECT_EQ(logic.GetDistance(3), "10.00");
}

}  // namespace ZoneCorrectionDlgLogicTests
