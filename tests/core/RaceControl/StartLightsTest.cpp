// The start lights' sequence behind their window, on an engine over a private
// data folder: a fake window whose step timer and waits move a fake clock, a
// scripted random source, a recording announcer, power relays on a recording
// device and a fake lap-timer reader that applies the reader's frame rule.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"
#include "EngineTestBed.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace StartLightsTests {

namespace {
struct structStamped
{
    int nTime;
    std::string strWhat;
    bool operator==(const structStamped& o) const { return nTime == o.nTime && strWhat == o.strWhat; }
};
std::ostream& operator<<(std::ostream& os, const structStamped& s) { return os << s.nTime << " " << s.strWhat; }

class CRelayDevice : public IPowerRelayDevice
{
public:
    bool HasPowerMask() override { return true; }
    void SetMask(unsigned char n) override { strLog += "M" + std::to_string(n) + " "; }
    void SendPowerOn() override { strLog += "N "; }
    void SendPowerOff() override { strLog += "F "; }
    double WaitPowerAck(bool& bMissing) override
    {
        bMissing = false;
        return 1.0;
    }
    std::string strLog;
};

// The start window: its step timer and its waits move the clock; the lap
// timer's frames scheduled in a wait arrive as the reader treats them.
class CFakeStartWindow : public IStartDlgView
{
public:
    void SetStepTimer(int nMs) override { nTimer = nMs; }
    void Redraw() override { ++nRedraws; }
    void EndDialog(int nResult) override { result = nResult; }
    void Wait(int nMs) override
    {
        ++nWaits;
        const int nEnd = nTime + nMs;
        for (auto it = frames.begin(); it != frames.end();) {
            if (it->first > nEnd) break;
            Frame(it->second);
            it = frames.erase(it);
        }
        nTime = nEnd;
    }
    // The reader's rule: nothing while laps are not counted; under the start
    // watch a frame only marks its lane; else a skipped passing or a lap.
    void Frame(int nLane)
    {
        CChronzet* pLink = CChronzet::GetInstance();
        if (!pLink->bCountLaps.load()) return;
        structLane& r = g_pEngine->m_lanes[nLane];
        if (pLink->bStartWatch.load()) {
            r.bHitSeen = 1;
            r.bSkipNextHit = 0;
            return;
        }
        if (r.bSkipNextHit) {
            r.bSkipNextHit = 0;
            return;
        }
        ++nLapsQueued;
    }
    // Runs the window until it ends; before each step, pfnBefore(step, time).
    int Run(CStartDlgLogic& logic, const std::function<void(int, int)>& fnBefore = nullptr)
    {
        logic.OnInitDialog(*this);
        for (int n = 0; n < 50 && !result; ++n) {
            if (!nTimer) return -1;
            nTime += *nTimer;
            nTimer.reset();
            if (fnBefore) fnBefore(logic.GetStep(), nTime);
            logic.OnTimer(*this);
        }
        return result.value_or(-1);
    }

    int nTime = 0;
    std::optional<int> nTimer;
    std::optional<int> result;
    int nRedraws = 0;
    int nWaits = 0;
    int nLapsQueued = 0;
    std::multimap<int, int> frames;  // time -> lane
};

class CStampedAnnouncer : public IAnnouncerQueue
{
public:
    void Add(const std::string& strItem) override { items.push_back({pWindow ? pWindow->nTime : -1, strItem}); }
    void AddSpeech(const std::string& strText) override { Add("(spoken) " + strText); }
    CFakeStartWindow* pWindow = nullptr;
    std::vector<structStamped> items;
};

class CEvents : public IHistoryLog
{
public:
    void WriteEvent(const std::string& strText, double) override { lines.push_back(strText); }
    std::vector<std::string> lines;
};

// Lanes 0 to 3 in use; jump-start detection as the test says.
class CStartManager : public CRaceManagerBase
{
public:
    bool IsLaneInUse(int nLane) override { return nLane >= 0 && nLane < 4; }
    bool SupportsJumpStartDetection() override { return s_bJumpStart; }
    static inline bool s_bJumpStart = true;
};

class CHeldTrackCall : public CNullTrackCallControl
{
public:
    bool IsActive() override { return true; }
};

class StartLights : public testing::Test
{
protected:
    void SetUp() override
    {
        CStartManager::s_bJumpStart = true;
        m_announcer.pWindow = &m_window;
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(4);
        Engine().SetRaceType(eRaceTypeHeatRace);
        CChronzet::GetInstance();
        m_random.SetValues({500});
        m_events.lines.clear();
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    CEngine& Engine() { return *m_bed.m_pEngine; }
    structLane& Lane(int i) { return Engine().m_lanes[i]; }
    std::vector<structStamped> Sounds() { return m_announcer.items; }

    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CStartManager(); }};
    CEngineTestBed m_bed{false};
    CRelayDevice m_device;
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    CStampedAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CScriptedRandomSource m_random;
    CScopedService<CRandomSourceSeam> m_randomSourceInstalled{&m_random};
    CEvents m_events;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_events};
    CFakeStartWindow m_window;
};
}  // namespace

TEST_F(StartLights, SoundSetByModeAndDraw)
{
    // Columns: r = 0, 299, 300, 349, 350.
    const int rs[] = {0, 299, 300, 349, 350};
    const int expected[6][5] = {
        {4, 4, 3, 3, 0},  // 0 voice count-down with a random ending
        {1, 1, 1, 1, 1},  // 1 beeps
        {2, 2, 2, 2, 2},  // 2 silence
        {4, 4, 3, 3, 0},  // 3 without a track call
        {4, 4, 3, 3, 0},  // 4 (no lights at all, the set unused)
        {0, 0, 0, 0, 0},  // 5 jump-start detection
    };
    for (int nMode = 0; nMode < 6; ++nMode) {
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(testing::Message() << "mode " << nMode << " r " << rs[j]);
            bool bAtOnce = true;
            EXPECT_EQ(CStartDlgLogic::SoundSetFor(nMode, false, rs[j], bAtOnce), expected[nMode][j]);
            EXPECT_FALSE(bAtOnce);
            // Only mode 3 changes during a track call.
            EXPECT_EQ(CStartDlgLogic::SoundSetFor(nMode, true, rs[j], bAtOnce), nMode == 3 ? 5 : expected[nMode][j]);
            EXPECT_EQ(bAtOnce, nMode == 3);
        }
    }
}

TEST_F(StartLights, ModeZeroTimings)
{
    struct structCase
    {
        int nStepDraw;  // the draw of step 0
        int nFirstLight;
    };
    for (const structCase& c : {structCase{500, 410}, structCase{299, 610}}) {
        SCOPED_TRACE(c.nStepDraw);
        m_announcer.items.clear();
        m_window = CFakeStartWindow();
        g_pSettings->StartSound.Set(0);
        m_random.SetValues({500, c.nStepDraw, 999});
        CStartDlgLogic logic;
        std::vector<structStamped> lights;
        int nEnd = -1;
        logic.StartDialogGo(false, [&](CStartDlgLogic& l) {
            const int nResult = m_window.Run(l, [&](int, int) {
                for (int i = 0; i < 3; ++i)
                    if (l.GetLightColour(i) != CStartDlgLogic::CLR_LIGHT_OFF &&
                        std::none_of(lights.begin(), lights.end(),
                                     [&](const structStamped& s) { return s.strWhat == std::to_string(i); }))
                        lights.push_back({m_window.nTime, std::to_string(i)});
            });
            nEnd = m_window.nTime;
            return nResult;
        });
        EXPECT_EQ(logic.GetSoundSet(), 0);
        const int t1 = c.nFirstLight;
        std::vector<structStamped> expected;
        if (c.nStepDraw < 300) expected.push_back({10, "HereWeGo.wav"});
        expected.push_back({t1, "Start3.wav"});
        expected.push_back({t1 + 600, "Start2.wav"});
        expected.push_back({t1 + 1200, "Start1.wav"});
        expected.push_back({t1 + 1800, "StartGo.wav"});
        EXPECT_EQ(Sounds(), expected);
        // Each light is seen lit at the step after the one that lit it (300 ms on).
        EXPECT_EQ(lights, (std::vector<structStamped>{{t1 + 300, "0"}, {t1 + 900, "1"}, {t1 + 1500, "2"}}));
        EXPECT_EQ(logic.GetLightColour(0), CStartDlgLogic::CLR_LIGHT_YELLOW);
        EXPECT_EQ(nEnd, t1 + 1900);
        EXPECT_TRUE(m_events.lines.empty());
        // At go the lanes in use count, laps are counted, nothing was switched.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Lane(i).bCounting, i < 4 ? 1 : 0);
        EXPECT_EQ(CChronzet::GetInstance()->bCountLaps.load(), 1);
        EXPECT_EQ(m_device.strLog, "");
    }
}

TEST_F(StartLights, RestartDuringATrackCallInModeThreeShowsEveryLightAtOnce)
{
    CHeldTrackCall held;
    CScopedService<CTrackCallControlSeam> trackCallControlInstalled(&held);
    g_pSettings->StartSound.Set(3);
    CStartDlgLogic logic;
    int nResult = 0;
    logic.StartDialogGo(true, [&](CStartDlgLogic& l) {
        EXPECT_EQ(l.GetSoundSet(), 5);
        EXPECT_EQ(l.GetStep(), 9);
        nResult = m_window.Run(l);
        return nResult;
    });
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(Sounds(), (std::vector<structStamped>{{10, "StartReadyGo.wav"}}));
    EXPECT_EQ(m_window.nTime, 110);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logic.GetLightColour(i), CStartDlgLogic::CLR_LIGHT_YELLOW);
}

TEST_F(StartLights, ModeFourArmsTheLanesWithoutAWindow)
{
    g_pSettings->StartSound.Set(4);
    for (int i = 0; i < 8; ++i) Lane(i).bHitSeen = 1;
    CChronzet::GetInstance()->bCountLaps = 0;
    CStartDlgLogic logic;
    logic.StartDialogGo(false, [](CStartDlgLogic&) {
        ADD_FAILURE() << "no window in mode 4";
        return 1;
    });
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Lane(i).bCounting, i < 4 ? 1 : 0);
        EXPECT_EQ(Lane(i).bHitSeen, 0);
    }
    EXPECT_EQ(CChronzet::GetInstance()->bCountLaps.load(), 1);
    EXPECT_TRUE(Sounds().empty());
}

// The window's odd result is the developer's business: the trace gets it,
// the race history does not.
TEST_F(StartLights, UnexpectedWindowResultIsTracedNotWrittenToTheHistory)
{
    CStartDlgLogic logic;
    testing::internal::CaptureStderr();
    logic.StartDialogGo(false, [](CStartDlgLogic&) { return 2; });
    const std::string strTrace = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m_events.lines.empty());
    EXPECT_NE(strTrace.find("StartDlg: Unexpected returncode from StartDlg::DoModal()=2"), std::string::npos);
}

TEST_F(StartLights, JumpStartDetectionTakesOutTheEarlyCar)
{
    g_pSettings->StartSound.Set(5);
    g_pSettings->Stint.Set(1);
    CStartDlgLogic logic;
    bool bSawPowerAtFirstLight = false;
    logic.StartDialogGo(false, [&](CStartDlgLogic& l) {
        EXPECT_TRUE(l.IsJumpStartDetection());
        return m_window.Run(l, [&](int nStep, int) {
            if (nStep == 2) bSawPowerAtFirstLight = CPowerRelay::GetInstance()->GetPoweredLanes() == 0x0F;
            // Lane 2's car moves off between the lights.
            if (nStep == 4) Lane(2).bHitSeen = 1;
        });
    });
    EXPECT_EQ(logic.LitColour(), CStartDlgLogic::CLR_LIGHT_RED);
    EXPECT_EQ(logic.GetLightColour(2), CStartDlgLogic::CLR_LIGHT_RED);
    EXPECT_TRUE(bSawPowerAtFirstLight);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0x0B);
    EXPECT_EQ(Lane(2).bCounting, 0);
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Lane(i).bCounting, 1);
        EXPECT_EQ(Lane(i).bSkipNextHit, 1);
    }
    EXPECT_EQ(CChronzet::GetInstance()->bStartWatch.load(), 0);
    EXPECT_EQ(CChronzet::GetInstance()->bCountLaps.load(), 1);
    // No parked car: the check ended after its first 100 ms.
    EXPECT_EQ(m_window.nWaits, 1);
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);

    // Without detection (a later stint, no challenge) the lights are yellow.
    g_pSettings->Stint.Set(2);
    CStartDlgLogic later;
    EXPECT_TRUE(later.PrepareStart(false));
    EXPECT_FALSE(later.IsJumpStartDetection());
    EXPECT_EQ(later.LitColour(), CStartDlgLogic::CLR_LIGHT_YELLOW);
    // A format without the check: none either.
    CStartManager::s_bJumpStart = false;
    g_pSettings->Stint.Set(1);
    CStartDlgLogic without;
    without.PrepareStart(false);
    EXPECT_FALSE(without.IsJumpStartDetection());
}

TEST_F(StartLights, ParkedCarIsShownAndItsFirstPassingStillSkipped)
{
    g_pSettings->StartSound.Set(5);
    g_pSettings->Stint.Set(1);
    m_random.SetValues({500});
    // Lane 3's car stands on the sensor at the first light (at 410 ms).
    m_window.frames.insert({450, 3});
    CStartDlgLogic logic;
    logic.StartDialogGo(false, [&](CStartDlgLogic& l) { return m_window.Run(l); });
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_EQ(m_bed.m_prompt.Calls()[0].strText, "Car parked on sensor.");
    EXPECT_EQ(m_window.nLapsQueued, 0);
    // Once 100 ms pass without a frame the start goes on.
    EXPECT_EQ(m_window.nWaits, 2);
    EXPECT_EQ(Lane(3).bHitSeen, 0);
    EXPECT_EQ(Lane(3).bCounting, 1);
    EXPECT_EQ(Lane(3).bSkipNextHit, 1);
    // The car's first passing after go is not a lap; the next one is.
    m_window.Frame(3);
    EXPECT_EQ(m_window.nLapsQueued, 0);
    m_window.Frame(3);
    EXPECT_EQ(m_window.nLapsQueued, 1);
}

TEST_F(StartLights, ResumedStartLeavesTheLanesFlagsAlone)
{
    g_pSettings->StartSound.Set(0);
    for (int i = 0; i < 4; ++i) {
        Lane(i).bSkipNextHit = 1;
        Lane(i).bStopAndGo = i == 1 ? 1 : 0;
        Lane(i).bHitSeen = i == 2 ? 1 : 0;
    }
    CStartDlgLogic logic;
    logic.StartDialogGo(true, [&](CStartDlgLogic& l) { return m_window.Run(l); });
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Lane(i).bSkipNextHit, 1);
        EXPECT_EQ(Lane(i).bStopAndGo, i == 1 ? 1 : 0);
        EXPECT_EQ(Lane(i).bHitSeen, i == 2 ? 1 : 0);
        EXPECT_EQ(Lane(i).bCounting, 1);
    }
}

TEST_F(StartLights, LightGeometryScalesWithTheWindow)
{
    const structStartLightGeometry g = CStartDlgLogic::Geometry(574, 87);
    EXPECT_DOUBLE_EQ(g.dScale, 2.0);
    EXPECT_DOUBLE_EQ(g.dDiameter, 54.0);
    EXPECT_EQ(g.nPenWidth, 4);
    EXPECT_EQ(g.LightX(0), 0);
    EXPECT_EQ(g.LightX(2), 162);
    EXPECT_EQ(CStartDlgLogic::Geometry(100, 10).nPenWidth, 1);
}

}  // namespace StartLightsTests
