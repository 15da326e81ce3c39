// A heat race end to end through the main window's logic, its tick and its
// commands, without a window: the lap-timer simulator behind the engine, the
// window's own race-control view and services, the hot keys as the key table
// finds them, and the reset dialog's answer given by the test.
#include "Chronzet.h"
#include "ChronzetSimulator.h"
#include "Engine.h"
#include "EngineRaceControl.h"
#include "EngineTestBed.h"
#include "EntryList.h"
#include "HeatRaceHarness.h"
#include "HotKeyService.h"
#include "LapFakes.h"
#include "MainDlgCommands.h"
#include "MainDlgFakes.h"
#include "MainDlgRaceControl.h"
#include "MainTickFakes.h"
#include "PowerRelay.h"
#include "ProgramSettings.h"
#include "RaceType.h"
#include "SurfaceFakes.h"
#include "TrackCall.h"
#include "UserPrompt.h"
#include "Watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
bool Has(CCallLog& log, const std::string& s)
{
    const std::vector<std::string> lines = log.Lines();
    return std::find(lines.begin(), lines.end(), s) != lines.end();
}

// The window's services over the engine and its format; the reset dialog
// answers what the test set and records what it was offered.
class CResetAnswerServices : public CMainDlgServices
{
public:
    int RunResetDialog(int nChoices, int& nSlot) override
    {
        arrOffered.push_back(nChoices);
        nSlot = 0;
        return nAnswer;
    }
    void Pause100ms() override {}
    int nAnswer = 0;
    std::vector<int> arrOffered;
};

class MainDlgRace : public testing::Test
{
protected:
    void SetUp() override
    {
        SetAnnouncerQueue(&m_announcer);
        SetHistoryLog(&m_history);
        m_bed.MakeEngine();
        CWatch::GetInstance();
        // The race stands at its second heat (the first was raced).
        SetUpFourLaneHeatRace(*m_pEngine);
        AddHeatEntries(1, 4);
        AddHeatEntries(2, 4);
        g_pSettings->Heat.Set(2);
        g_pSettings->RaceInProgress.Set(true);
        CChronzet::SetTransportFactory([](const std::string&) -> std::shared_ptr<CHardwareAccess> {
            return std::make_shared<CChronzetSimulator>();
        });
        m_pEngine->OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        m_pEngine->m_pScoreboard = &m_scoreboard;

        m_pLogic = std::make_unique<CBrexovantDlgLogic>(m_surface, *m_pEngine, m_services);
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine, m_pLogic.get());
        m_pView = std::make_unique<CMainDlgRaceControlView>(*m_pLogic);
        m_pRaceServices = std::make_unique<CMainDlgRaceControlServices>(*m_pLogic);
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, *m_pView, *m_pCore, *m_pRaceServices, m_timer,
                                              m_pView->Flags());
        m_pCommands = std::make_unique<CMainDlgCommands>(*m_pLogic, *m_pTick, *m_pRaceServices);
        SetHotKeyService(&m_keys);
        m_pCommands->EnableHotKeys(true);
        m_pTick->StartTimer();
        m_pLogic->SetupMainDisplay();
    }
    void TearDown() override
    {
        SetHotKeyService(nullptr);
        m_pCommands.reset();
        m_pTick.reset();
        m_pRaceServices.reset();
        m_pView.reset();
        m_pCore.reset();
        m_pLogic.reset();
        m_pEngine->m_pScoreboard = nullptr;
        m_bed.DestroyEngine();
        CChronzet::SetTransportFactory(nullptr);
        SetHistoryLog(nullptr);
        SetAnnouncerQueue(nullptr);
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    void Step(uint32_t nMs)
    {
        m_bed.m_pClock->Step(nMs);
        ASSERT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }
    // A key pressed in the main window: 1 when a command took it.
    int Press(unsigned nModifiers, int nKey)
    {
        const int nId = m_keys.Find(nModifiers, nKey);
        EXPECT_NE(nId, 0);
        return m_pCommands->OnHotKey(nId);
    }
    // One passing of the lane now; ticks until the engine took it. True
    // when it was counted.
    bool Pass(int nLane)
    {
        const double dLaps = m_pEngine->GetLane(nLane).dStintLaps;
        CChronzet::GetInstance()->SimulateLaneNow(nLane);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            Tick();
            if (m_pEngine->GetLane(nLane).dStintLaps != dLaps) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string Laps(int nLane) { return m_surface[MainLaneIds(nLane).nLaps].strText; }

    CEngineTestBed m_bed{true};
    std::unique_ptr<CEngine>& m_pEngine = m_bed.m_pEngine;
    CRecordingAnnouncer m_announcer;
    CRecordingHistory m_history;
    CRecordingScoreboard m_scoreboard;
    CFakeSurface m_surface;
    CResetAnswerServices m_services;
    CFakeTickTimer m_timer;
    CHotKeyTable m_keys;
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    std::unique_ptr<CMainDlgRaceControlView> m_pView;
    std::unique_ptr<CMainDlgRaceControlServices> m_pRaceServices;
    std::unique_ptr<CMainTick> m_pTick;
    std::unique_ptr<CMainDlgCommands> m_pCommands;
};
}  // namespace

TEST_F(MainDlgRace, StartSpaceLapKeyAndHeatReset)
{
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    // Start.
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(pRelay->GetState(), ePowerRacing);
    EXPECT_EQ(m_pEngine->GetDriverOnLane(0), "D5");
    Tick();
    Step(4000);
    ASSERT_TRUE(Pass(0));
    ASSERT_TRUE(Pass(1));
    EXPECT_EQ(Laps(0), "  1");

    // Space stops the race: power held off, the clock paused, no laps.
    Step(1500);
    EXPECT_EQ(Press(0, HOTKEY_SPACE), 1);
    EXPECT_EQ(pRelay->GetState(), ePowerTrackCallRace);
    EXPECT_TRUE(CTrackCall::GetInstance()->IsActive());
    const double dRemaining = CWatch::GetInstance()->GetRemainingTime();
    Step(3000);
    EXPECT_DOUBLE_EQ(CWatch::GetInstance()->GetRemainingTime(), dRemaining);
    Tick();
    // Space again resumes it.
    EXPECT_EQ(Press(0, HOTKEY_SPACE), 1);
    EXPECT_EQ(pRelay->GetState(), ePowerRacing);
    EXPECT_FALSE(CTrackCall::GetInstance()->IsActive());
    Step(2000);
    EXPECT_LT(CWatch::GetInstance()->GetRemainingTime(), dRemaining);
    Tick();
    Step(2000);
    ASSERT_TRUE(Pass(0));
    EXPECT_EQ(Laps(0), "  2");

    // Shift+F1, answered Yes, adds a lap to lane 1.
    m_bed.m_prompt.QueueAnswer(IDYES);
    m_scoreboard.calls.clear();
    EXPECT_EQ(Press(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
    EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 3);
    EXPECT_EQ(Laps(0), "  3");
    EXPECT_TRUE(Has(m_history.log, "Manual: Track[1]=1 @0.000"));
    EXPECT_TRUE(Has(m_announcer.log, "..\\Common\\KaChing.wav"));
    EXPECT_EQ(m_scoreboard.calls, std::vector<std::string>{"Lane 0"});
    Tick();

    // Reset with the heat choice: the heat starts again, the race goes on.
    m_services.nAnswer = 2;
    m_scoreboard.calls.clear();
    m_pTick->OnButtonResetAll();
    // In the second heat's first stint the heat race offers all and the heat.
    EXPECT_EQ(m_services.arrOffered, std::vector<int>{1 | 2});
    // The heat race shows its drivers again and waits for Start.
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    EXPECT_EQ(pRelay->GetState(), ePowerOff);
    EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
    EXPECT_EQ(g_pSettings->Heat.Get(), 2);
    EXPECT_EQ(g_pSettings->Stint.Get(), 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_pEngine->GetLane(i).dStintLaps, 0);
        EXPECT_EQ(m_pEngine->GetLane(i).dHeatLaps, 0);
        EXPECT_EQ(Laps(i), "");
    }
    EXPECT_EQ(m_scoreboard.calls, (std::vector<std::string>{"Lane 0", "Lane 1", "Lane 2", "Lane 3"}));
    EXPECT_EQ(m_surface[IDC_START].bEnabled, true);
    Tick();
    // The heat starts again from Start.
    m_pCommands->OnButtonStart();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
}
