// The track test's logic: lane buttons and All switch the track power through
// the lane power save (recording relays), the flags outlive the window, the
// arrows keep the minimum lap time within 0 to 60, and OK refuses what is
// not a number in that range.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "Dialogs/Logic/RaceDay/TrackTestDlgLogic.h"
#include "EngineTestBed.h"
#include "RelayFakes.h"

#include <gtest/gtest.h>

namespace TrackTestDlgLogicTests {

namespace {
class TrackTestDlgLogic : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngine = &m_bed.MakeEngine(
            "[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\nIndividualPowerRelay=1\r\n");
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    // The powered lanes as the relays hold them, lane 1 first ("1100").
    std::string Powered()
    {
        std::string s;
        for (int i = 0; i < 4; ++i) s += m_pEngine->GetLane(i).bPowered ? '1' : '0';
        return s;
    }

    CEngineTestBed m_bed{false};
    CEngine* m_pEngine = nullptr;
    CScriptedRelayDevice m_device{true};
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
};
}  // namespace

TEST_F(TrackTestDlgLogic, LaneButtonsAndAllSwitchThePower)
{
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CTrackTestDlgLogic::IsLaneShown(i), i < 4) << i;
    EXPECT_EQ(CTrackTestDlgLogic::LaneCaption(2), " 3");
    {
        CTrackTestDlgLogic dlg(*m_pEngine);
        // Two clicks: on, then off again.
        dlg.OnButtonTrackX(1);
        EXPECT_EQ(Powered(), "0100");
        EXPECT_EQ(dlg.LaneTextColour(1), CLR_TRACKTEST_ON);
        EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerTrackTest);
        dlg.OnButtonTrackX(1);
        EXPECT_EQ(Powered(), "0000");
        EXPECT_EQ(dlg.LaneTextColour(1), CLR_TRACKTEST_OFF);
        // All after single lanes: every lane on, whatever the single flags were.
        dlg.OnButtonTrackX(0);
        dlg.OnButtonTrackX(3);
        EXPECT_EQ(Powered(), "1001");
        dlg.OnButtonTrackX(CTrackTestDlgLogic::eAll);
        EXPECT_EQ(Powered(), "1111");
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(dlg.IsOn(i)) << i;
        // A single lane off, then All: all were on, so every lane goes off.
        dlg.OnButtonTrackX(2);
        EXPECT_EQ(Powered(), "1101");
        dlg.OnButtonTrackX(CTrackTestDlgLogic::eAll);
        EXPECT_EQ(Powered(), "0000");
        for (int i = 0; i <= CTrackTestDlgLogic::eAll; ++i) EXPECT_FALSE(dlg.IsOn(i)) << i;
        dlg.OnButtonTrackX(3);
    }
    // The next opening finds the flags the last one left.
    CTrackTestDlgLogic again(*m_pEngine);
    EXPECT_TRUE(again.IsOn(3));
    EXPECT_EQ(again.LaneTextColour(3), CLR_TRACKTEST_ON);
    EXPECT_FALSE(again.IsOn(0));
    again.OnButtonTrackX(3);
    EXPECT_EQ(Powered(), "0000");
    // Without lane-by-lane relays no lane button is shown.
    g_pSettings->IndividualPowerRelay.Set(false);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(CTrackTestDlgLogic::IsLaneShown(i)) << i;
}

TEST_F(TrackTestDlgLogic, ArrowsClampAndOkRefusesOutOfRange)
{
    CTrackTestDlgLogic dlg(*m_pEngine);
    struct Case
    {
        const char* pszBefore;
        bool bUp;
        const char* pszAfter;
    };
    for (const Case& c : {Case{"1.50", true, "1.60"}, Case{"1.50", false, "1.40"}, Case{"0.05", false, "0.00"},
                          Case{"0", false, "0.00"}, Case{"59.95", true, "60.00"}, Case{"60", true, "60.00"},
                          Case{"75", false, "60.00"}, Case{"x", true, "0.10"}}) {
        SCOPED_TRACE(c.pszBefore);
        dlg.m_strMinLapTime = c.pszBefore;
        dlg.OnArrow(c.bUp);
        EXPECT_EQ(dlg.m_strMinLapTime, c.pszAfter);
    }
    const std::string strInvalid = CDictionary::GetInstance()->Get(TXT_TRACKTEST_INVALID);
    struct OkCase
    {
        const char* psz;
        bool bOk;
    };
    for (const OkCase& c : {OkCase{"1.50", true}, OkCase{"0", true}, OkCase{"60", true}, OkCase{"60.01", false},
                            OkCase{"61", false}, OkCase{"x", false}, OkCase{"-1", false}, OkCase{"1.5.0", false}}) {
        SCOPED_TRACE(c.psz);
        m_bed.m_prompt.Clear();
        dlg.m_strMinLapTime = c.psz;
        EXPECT_EQ(dlg.OnOk(), c.bOk);
        if (c.bOk) {
            EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
        } else {
            ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
            EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, strInvalid);
        }
    }
}

}  // namespace TrackTestDlgLogicTests
