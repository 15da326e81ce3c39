// A race day end to end through the main window's logic, its tick and its
// commands, without a window: the lap-timer simulator behind the engine, the
// window's own race-control view and services, the hot keys as the key table
// finds them, and the reset dialog's answer given by the test. A test sets
// up its race (settings, entries, race type) after the engine is built and
// then opens the main window's logic; a director's helpers drive the races.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControlServices.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainDlgFakes.h"
#include "MainTickFakes.h"
#include "Platform/Devices/HotKeyService.h"
#include "Platform/Devices/HotKeyTable.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The window's services over the engine and its format; the reset dialog
// answers what the test set and records what it was offered.
class CResetAnswerServices : public CMainDlgServices
{
public:
    int RunResetDialog(int nChoices, int& nSlot) override
    {
        arrOffered.push_back(nChoices);
        nSlot = 0;
        // What happens while the dialog stands (the main tick held).
        if (fnWhileResetStands) fnWhileResetStands();
        return nAnswer;
    }
    // The checkpoint chooser: the test answers (none given: cancelled).
    bool RunCheckPointDialog(int nToldSlot, int& nSlot) override
    {
        nChooserToldSlot = nToldSlot;
        return fnChooseCheckPoint && fnChooseCheckPoint(nSlot);
    }
    void Pause100ms() override {}
    // The zone-correction dialog: the test edits the lanes and answers.
    bool RunZoneCorrectionDialog(CZoneCorrectionDlgLogic& logic) override
    {
        ++nZoneDialogs;
        return fnZone ? fnZone(logic) : false;
    }
    bool RunTrackTestDialog(std::string& strMinLapTime) override
    {
        arrMinLapIn.push_back(strMinLapTime);
        strMinLapTime = strMinLapOut;
        return true;
    }
    void RunTimeSellerDialog() override
    {
        if (fnSellTime) fnSellTime();
    }
    void PublishResultPage(int nHeat, bool bNotFirstStint) override
    {
        arrPublished.push_back(bNotFirstStint ? nHeat : -1);
    }
    void OpenUserStats() override { arrPublished.push_back(100); }
    void OpenInBrowser(const std::string& strPath) override { arrBrowsed.push_back(strPath); }
    int nAnswer = 0;
    std::vector<int> arrOffered;
    std::function<void()> fnWhileResetStands;
    std::function<bool(int&)> fnChooseCheckPoint;
    // The slot the chooser was told the start-up's box named.
    int nChooserToldSlot = 0;
    int nZoneDialogs = 0;
    std::function<bool(CZoneCorrectionDlgLogic&)> fnZone;
    std::vector<std::string> arrMinLapIn;
    std::string strMinLapOut;
    std::function<void()> fnSellTime;
    std::vector<int> arrPublished;
    std::vector<std::string> arrBrowsed;
};

class CMainDlgRaceHarness : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
    }
    // The main window's logic over the engine, on the lap-timer simulator,
    // with the race format's main display shown.
    void OpenMainWindow()
    {
        m_simulatorTransport.emplace([](const std::string&) -> std::shared_ptr<CHardwareAccess> {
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
        m_pCommands->EnableHotKeys(true);
        m_pTick->StartTimer();
        m_pLogic->SetupMainDisplay();
    }
    void TearDown() override
    {
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
    void CloseMainWindow()
    {
        m_pCommands.reset();
        m_pTick.reset();
        m_pRaceServices.reset();
        m_pView.reset();
        m_pCore.reset();
        m_pLogic.reset();
        if (m_pEngine) m_pEngine->m_pScoreboard = nullptr;
    }
    // The program ends and starts again over the same data folder.
    void RestartProgram()
    {
        CloseMainWindow();
        m_bed.DestroyEngine();
        m_bed.MakeEngine();
        CWatch::GetInstance();
        OpenMainWindow();
    }
    void Tick() { ASSERT_TRUE(m_pTick->OnTimer(m_pTick->GetTimerHandle())); }
    // The race clock moves on; what its worker hands to the GUI thread
    // meanwhile (a track call started by the format) runs here, as the
    // window's event loop would run it.
    void Step(uint32_t nMs) { StepClockPumpingGuiCalls(*m_bed.m_pClock, *m_pEngine, nMs); }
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
        return WaitUntil(
            [&] {
                Tick();
                return m_pEngine->GetLane(nLane).dStintLaps != dLaps;
            },
            2000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    std::string Laps(int nLane) { return m_surface[MainLaneIds(nLane).nLaps].strText; }
    bool StartEnabled() { return m_surface[IDC_START].bVisible && m_surface[IDC_START].bEnabled; }

    // ---- the director

    // Every lane that counts passes once now; ticks until the engine took
    // every passing.
    void PassCountingLanes()
    {
        const int nLanes = static_cast<int>(g_pSettings->NumberOfLanes.Get());
        std::vector<double> before(static_cast<size_t>(nLanes));
        std::vector<int> lanes;
        for (int i = 0; i < nLanes; ++i) {
            before[static_cast<size_t>(i)] = m_pEngine->GetLane(i).dStintLaps;
            if (!m_pEngine->GetLane(i).bCounting) continue;
            lanes.push_back(i);
            CChronzet::GetInstance()->SimulateLaneNow(i);
        }
        auto AllTaken = [&] {
            return std::all_of(lanes.begin(), lanes.end(), [&](int i) {
                return m_pEngine->GetLane(i).dStintLaps != before[static_cast<size_t>(i)];
            });
        };
        WaitUntil(AllTaken, 5000, [this] {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_TRUE(AllTaken());
    }
    // The stint now racing: every counting lane drives a lap every two
    // seconds while the race time lasts (at most nLaps laps), then the time
    // runs out and the run-out ends.
    void DriveStint(int nLaps)
    {
        CWatch* pWatch = CWatch::GetInstance();
        for (int n = 0; n < nLaps && pWatch->GetRemainingTime() > 2.5; ++n) {
            Step(2000);
            PassCountingLanes();
        }
        RunOut();
    }
    // The race time runs out (racing -> run-out), the run-out ends (-> the
    // stint is over) and the stint is ended on the next tick.
    void RunOut()
    {
        RunOutTheStint(*m_pEngine, [this](uint32_t n) { Step(n); }, [this] { Tick(); });
    }
    // Drives stints as a director does (Start while the window offers it,
    // intermissions waited out, message windows dismissed) until fnOver
    // answers true or nMaxStints stints have been driven; fnRacing, when
    // given, sees each stint as it starts. Returns the stints driven.
    int DriveRace(const std::function<bool()>& fnOver, int nMaxStints, int nLapsPerStint = 2,
                  const std::function<void()>& fnRacing = nullptr)
    {
        int nStints = 0;
        for (int nGuard = 0; nGuard < 50 * (nMaxStints + 1) && nStints < nMaxStints && !fnOver(); ++nGuard) {
            m_bed.m_prompt.CloseMessageWindows();
            Tick();
            const int nState = m_pEngine->GetRaceState();
            if (nState == eRaceStateRacing) {
                if (fnRacing) fnRacing();
                DriveStint(nLapsPerStint);
                ++nStints;
                continue;
            }
            if (StartEnabled() && (nState == eRaceStateNone || nState == eRaceStateManual ||
                                   nState == eRaceStateManualAfterQualWarmUp)) {
                m_pCommands->OnButtonStart();
                continue;
            }
            Step(1000);
        }
        return nStints;
    }

    // The lap-timer simulator on every port once the main window opens; it
    // outlives the engine.
    std::optional<CScopedHook<CChronzetTransportFactoryHook>> m_simulatorTransport;
    CEngineTestBed m_bed{true};
    CEngine*& m_pEngine = m_bed.m_pEngine;
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    CRecordingScoreboard m_scoreboard;
    CFakeSurface m_surface;
    CResetAnswerServices m_services;
    CFakeTickTimer m_timer;
    CHotKeyTable m_keys;
    CScopedService<CHotKeyServiceSeam> m_hotKeyServiceInstalled{&m_keys};
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    std::unique_ptr<CMainDlgRaceControlView> m_pView;
    std::unique_ptr<CMainDlgRaceControlServices> m_pRaceServices;
    std::unique_ptr<CMainTick> m_pTick;
    std::unique_ptr<CMainDlgCommands> m_pCommands;
};
