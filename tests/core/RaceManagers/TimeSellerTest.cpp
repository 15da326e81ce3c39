// The time seller on the engine: the display starts the format at once with
// every lane idle and the clock on the time of day; the sale dialog's logic
// resets the ticked lanes, tops up their countdowns and powers them; the
// format counts each lane down, switches it off at zero and clears its laps
// 243 ticks later. The race clock is stepped by hand; the relays record.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"
#include "EngineTestBed.h"
#include "MainTickFakes.h"
#include "RaceManagers/Formats/RaceManagerTimeSeller.h"
#include "RelayFakes.h"
#include "SurfaceFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace TimeSellerTests {

namespace {
// The main window as the format sees it: its start reaches the tick.
class CSellerSurface : public CRecordingSurface
{
public:
    void GoStart() override
    {
        calls.push_back("GoStart");
        if (fnGoStart) fnGoStart();
    }
    std::function<void()> fnGoStart;
};

std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

class TimeSeller : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngine = &m_bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n");
        CWatch::GetInstance();
        m_pEngine->SetRaceType(eRaceTypeTimeSeller);
        m_pFormat = dynamic_cast<CRaceManagerTimeSeller*>(m_pEngine->GetRaceManager());
        ASSERT_NE(m_pFormat, nullptr);
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine, &m_surface);
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, *m_pCore, m_services, m_timer);
        m_surface.fnGoStart = [this] { m_pTick->GoStart(); };
        m_pTick->StartTimer();
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_pCore.reset();
        m_bed.DestroyEngine();
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    void Step(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // The sale dialog's OK with the lanes (0-7) ticked and the time text.
    bool Sell(std::initializer_list<int> lanes, const std::string& strTime)
    {
        CTimeSellerDlgLogic sale;
        for (int n : lanes) sale.m_bLane[n] = 1;
        sale.m_strTime = strTime;
        return sale.OnOk(*m_pEngine);
    }
    std::string Remaining(int nLane) { return m_surface.GetControlText(MainLaneIds(nLane).nTotal); }
    CEngine::structLane& Lane(int n) { return m_pEngine->GetLane(n); }
    bool Powered(int n) { return Lane(n).bPowered != 0; }

    CEngineTestBed m_bed{true};
    CEngine* m_pEngine = nullptr;
    CRaceManagerTimeSeller* m_pFormat = nullptr;
    CScriptedRelayDevice m_device{true};
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    CSellerSurface m_surface;
    CFakeTickView m_view;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

TEST_F(TimeSeller, DisplayStartsWithEveryLaneIdleAndTheTimeOfDay)
{
    for (int i = 0; i < 8; ++i) Lane(i).bCounting = 1;
    m_pFormat->SetupMainDisplay(&m_surface);
    EXPECT_EQ(m_surface.texts[IDC_START], Text(323));
    EXPECT_EQ(m_surface.State(IDC_START), IMainWindowSurface::eControlEnabled);
    EXPECT_EQ(m_surface.texts[IDC_RESET], Text(30));
    EXPECT_EQ(m_surface.texts[IDC_HEADER_TOTAL], Text(313));
    EXPECT_EQ(m_surface.State(IDC_WARMUP), IMainWindowSurface::eControlDisabled);
    EXPECT_EQ(m_surface.State(IDC_BYE_ROUND), IMainWindowSurface::eControlHidden);
    // The format started at once through the tick, arming no lane.
    EXPECT_EQ(std::count(m_surface.calls.begin(), m_surface.calls.end(), "GoStart"), 1);
    EXPECT_EQ(std::count(m_services.log.begin(), m_services.log.end(), "NotifyGo"), 1);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateTimeSeller);
    EXPECT_EQ(m_surface.texts[IDC_RACE_STATE], m_pEngine->GetRaceStateText());
    EXPECT_EQ(CWatch::GetInstance()->GetDisplayMode(), CWatch::eDisplayWallClock);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(m_pFormat->IsLaneInUse(i));
        EXPECT_EQ(Lane(i).bCounting, 0) << i;
        EXPECT_FALSE(Powered(i)) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Lane(i).nEntry, -1);
        EXPECT_EQ(Lane(i).nCarId, -1);
        EXPECT_NE(std::find(m_surface.calls.begin(), m_surface.calls.end(),
                            CUtil::FormatC("Name %d %s", i, CRaceManagerTimeSeller::LaneName(i).c_str())),
                  m_surface.calls.end());
    }
    // Start in the time seller is the sale, not a race: Start stays enabled.
    EXPECT_EQ(m_view.F(IDC_START).nState, IRaceControlView::eEnabled);
    EXPECT_TRUE(m_pFormat->ResetsToFreePractice());
    EXPECT_FALSE(m_pFormat->CountsTrackRecords());
    EXPECT_FALSE(m_pFormat->SupportsJumpStartDetection());
    EXPECT_EQ(m_pFormat->GetEntryOnLane(2, 1, 1), 2);
}

TEST_F(TimeSeller, LanesAreNamedByColourOrNumber)
{
    struct Case
    {
        bool bPreferNumbers;
        const char* pszColour;
        bool bNumber;
    };
    for (const Case& c : {Case{false, "Blue", false}, Case{true, "Blue", true}, Case{false, "Custom", true},
                          Case{true, "Custom", true}}) {
        SCOPED_TRACE(std::string(c.pszColour) + (c.bPreferNumbers ? " numbers" : ""));
        g_pSettings->PreferNumbers.Set(c.bPreferNumbers);
        CLaneColours::GetInstance()->SetColour(3, c.pszColour, 0x123456);
        m_surface.calls.clear();
        m_pFormat->SetupMainDisplay(&m_surface);
        const std::string strName =
            c.bNumber ? Text(16) + ": 4" : CLaneColours::GetInstance()->GetColourNameTranslated(3);
        EXPECT_EQ(CRaceManagerTimeSeller::LaneName(3), strName);
        EXPECT_NE(std::find(m_surface.calls.begin(), m_surface.calls.end(), "Name 3 " + strName),
                  m_surface.calls.end());
    }
}

TEST_F(TimeSeller, SoldTimeCountsDownAndTheLaneClearsAfter243Ticks)
{
    m_pFormat->SetupMainDisplay(&m_surface);
    Lane(1).dStintLaps = 7;
    Lane(1).dBestLap = 4.5;
    ASSERT_TRUE(Sell({1}, "5:00"));
    // The sale starts the lane afresh, counting and powered.
    EXPECT_EQ(Lane(1).dStintLaps, 0);
    EXPECT_EQ(Lane(1).dBestLap, NO_TIME);
    EXPECT_EQ(Lane(1).bCounting, 1);
    EXPECT_TRUE(Powered(1));
    EXPECT_FALSE(Powered(0));
    Tick();
    EXPECT_EQ(Remaining(1), "05:00");
    EXPECT_EQ(Remaining(0), "00:00");
    Step(1000);
    Tick();
    EXPECT_EQ(Remaining(1), "04:59");
    // The customer drives; at zero the lane stops at once.
    Lane(1).dStintLaps = 42;
    Lane(1).dLastLap = 4.8;
    Lane(1).dBestLap = 4.6;
    Step(299000);
    m_pFormat->OnTimerTick(&m_surface);
    EXPECT_EQ(Remaining(1), "00:00");
    EXPECT_FALSE(Powered(1));
    EXPECT_EQ(Lane(1).bCounting, 0);
    // Its laps stay on display for 242 more ticks, then clear for the next one.
    for (int i = 0; i < 241; ++i) m_pFormat->OnTimerTick(&m_surface);
    EXPECT_EQ(Lane(1).dStintLaps, 42);
    EXPECT_EQ(Lane(1).nTimeSellerTicks, 1);
    Lane(1).bDistanceChanged = Lane(1).bNewBest = 0;
    m_pFormat->OnTimerTick(&m_surface);
    EXPECT_EQ(Lane(1).dStintLaps, 0);
    EXPECT_EQ(Lane(1).dLastLap, NO_TIME);
    EXPECT_EQ(Lane(1).dBestLap, NO_TIME);
    EXPECT_EQ(Lane(1).bDistanceChanged, 1);
    EXPECT_EQ(Lane(1).bNewBest, 1);
    // Once only: the next ticks leave the lane alone.
    Lane(1).dStintLaps = 3;
    for (int i = 0; i < 300; ++i) m_pFormat->OnTimerTick(&m_surface);
    EXPECT_EQ(Lane(1).dStintLaps, 3);
    EXPECT_FALSE(Powered(1));
}

TEST_F(TimeSeller, LanesExpireIndependentlyAndTopUp)
{
    m_pFormat->SetupMainDisplay(&m_surface);
    ASSERT_TRUE(Sell({0}, "1:00"));
    Step(30000);
    ASSERT_TRUE(Sell({2}, "1:00"));
    Step(30000);
    Tick();
    EXPECT_FALSE(Powered(0));
    EXPECT_EQ(Lane(0).bCounting, 0);
    EXPECT_TRUE(Powered(2));
    EXPECT_EQ(Lane(2).bCounting, 1);
    EXPECT_EQ(Remaining(2), "00:30");
    // "5:00" on top of 2:10 left gives 7:10.
    ASSERT_TRUE(Sell({3}, "5:00"));
    Step(170000);
    Tick();
    EXPECT_EQ(Remaining(3), "02:10");
    ASSERT_TRUE(Sell({3}, "5:00"));
    Tick();
    EXPECT_EQ(Remaining(3), "07:10");
    EXPECT_TRUE(Powered(3));
    // "0" switches the lane off and clears its countdown; no expiry follows.
    ASSERT_TRUE(Sell({3}, "0"));
    EXPECT_FALSE(Powered(3));
    EXPECT_EQ(Lane(3).bCounting, 0);
    Tick();
    EXPECT_EQ(Remaining(3), "00:00");
    EXPECT_EQ(Lane(3).nTimeSellerTicks, 0);
}

TEST_F(TimeSeller, UnreadableTimeSellsNothingAndSaysSo)
{
    m_pFormat->SetupMainDisplay(&m_surface);
    Lane(1).dStintLaps = 9;
    for (const char* psz : {"abc", "5 min", "1:2:3:4", "-5", "99999999999999999999", "596:31:24"}) {
        SCOPED_TRACE(psz);
        m_bed.m_prompt.Clear();
        EXPECT_FALSE(Sell({1}, psz));
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        EXPECT_EQ(Lane(1).dStintLaps, 9);
        EXPECT_EQ(Lane(1).bCounting, 0);
        EXPECT_FALSE(Powered(1));
        EXPECT_EQ(CLaneCountdown::GetInstance()->GetRemainingSeconds(1), 0);
    }
    // An empty time closes the dialog and sells nothing.
    m_bed.m_prompt.Clear();
    EXPECT_TRUE(Sell({1}, ""));
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_EQ(Lane(1).dStintLaps, 9);
    EXPECT_FALSE(Powered(1));
}

TEST(TimeSellerDlgLogic, TimeTextIsReadInBase60)
{
    struct Case
    {
        const char* psz;
        bool bRead;
        long nSeconds;
    };
    for (const Case& c : {Case{"5:00", true, 300}, Case{"60:00", true, 3600}, Case{"1:00:00", true, 3600},
                          Case{"90", true, 90}, Case{"0", true, 0}, Case{"::5", true, 5}, Case{"1::30", true, 90},
                          Case{"596:31:23", true, 2147483}, Case{"596:31:24", false, 0}, Case{"2147484", false, 0},
                          Case{"5.5", false, 0}, Case{" 5", false, 0}}) {
        SCOPED_TRACE(c.psz);
        long n = -1;
        EXPECT_EQ(CTimeSellerDlgLogic::ReadSellTime(c.psz, n), c.bRead);
        if (c.bRead) {
            EXPECT_EQ(n, c.nSeconds);
        }
    }
}

}  // namespace TimeSellerTests
