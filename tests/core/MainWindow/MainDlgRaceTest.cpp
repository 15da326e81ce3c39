// A heat race end to end through the main window's logic, its tick and its
// commands, without a window: the lap-timer simulator behind the engine, the
// window's own race-control view and services, the hot keys as the key table
// finds them, and the reset dialog's answer given by the test.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/RaceTime.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "EngineTestBed.h"
#include "FullDisk.h"
#include "HeatRaceHarness.h"
#include "LapFakes.h"
#include "MainDlgFakes.h"
#include "MainDlgRaceHarness.h"
#include "MainTickFakes.h"
#include "Platform/Devices/HotKeyService.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include "CoreCode/Singletons/Watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace MainDlgRaceTests {

namespace {
bool Has(CCallLog& log, const std::string& s)
{
    const std::vector<std::string> lines = log.Lines();
    return std::find(lines.begin(), lines.end(), s) != lines.end();
}

// A prompt that notes the track power while a message box is open.
class CPowerNotingPrompt : public CRecordingPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override
    {
        nStateDuringBox = CPowerRelay::GetInstance()->GetState();
        for (int i = 0; i < 4; ++i) arrPoweredDuringBox.push_back(g_pEngine->GetLane(i).bPowered != 0);
        return CRecordingPrompt::MessageBox(strText, strCaption, nFlags);
    }
    int nStateDuringBox = -1;
    std::vector<bool> arrPoweredDuringBox;
};

// A prompt whose first box stays open while the race goes on (what the
// window's event loop runs meanwhile), then is answered.
class CRaceGoesOnPrompt : public CRecordingPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override
    {
        if (std::function<void()> fn = std::exchange(fnWhileOpen, nullptr)) fn();
        return CRecordingPrompt::MessageBox(strText, strCaption, nFlags);
    }
    std::function<void()> fnWhileOpen;
};

class MainDlgRace : public CMainDlgRaceHarness
{
protected:
    void SetUp() override
    {
        CMainDlgRaceHarness::SetUp();
        // The race stands at its second heat (the first was raced).
        SetUpFourLaneHeatRace(*m_pEngine);
        AddHeatEntries(1, 4);
        AddHeatEntries(2, 4);
        g_pSettings->Heat.Set(2);
        g_pSettings->RaceInProgress.Set(true);
        OpenMainWindow();
    }
    // Start; the lane passes n times 4 s apart; the time runs out, then the
    // run-out, and the stint ends.
    void DriveStint(int nLane, int nPasses)
    {
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        Tick();
        for (int n = 0; n < nPasses; ++n) {
            Step(4000);
            ASSERT_TRUE(Pass(nLane));
        }
        RunOut();
    }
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

// A correction's question stands while the race goes on, and the lap keys
// may be pressed meanwhile: they are not taken while it stands, so the Yes
// given after the flag is refused with one box, and nothing else shows.
TEST_F(MainDlgRace, ACorrectionStandingTakesNoOtherAndItsLateYesShowsOneBox)
{
    g_pSettings->StintTime.Set(60);
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    Tick();
    Step(4000);
    ASSERT_TRUE(Pass(0));
    std::string strLaps;
    CRaceGoesOnPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    prompt.fnWhileOpen = [&] {
        Step(54000);
        RunOut();
        ASSERT_NE(m_pEngine->GetRaceState(), eRaceStateRacing);
        strLaps = Laps(0);
        EXPECT_EQ(Press(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
        EXPECT_EQ(Press(HOTKEY_MOD_CONTROL, HOTKEY_F1 + 1), 1);
        prompt.QueueAnswer(IDYES);
    };
    EXPECT_EQ(Press(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.Calls()[1].strText, CDictionary::GetInstance()->Get(81));
    EXPECT_EQ(Laps(0), strLaps);
    // Once it is answered, the keys are taken again (and refused after the flag).
    EXPECT_EQ(Press(HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);
    ASSERT_EQ(prompt.Count(), 3u);
    EXPECT_EQ(prompt.Calls()[2].strText, CDictionary::GetInstance()->Get(81));
}

// Shift+F1 a second before the flag: while the question stands the stint
// ends (its result written, the race moved on), and with the next stint
// started too. The Yes that comes afterwards is refused with text 81 and
// changes nothing, so that the lane field, the result, the carried total and
// the history agree; the same for Alt+Shift+F1 in a race to all laps.
TEST_F(MainDlgRace, ACorrectionAnsweredAfterTheFlagChangesNothing)
{
    struct structCase
    {
        const char* pszName;
        bool bTerminate;    // Alt+Shift+F1 (race to all laps) in place of Shift+F1
        bool bNextStarted;  // the next stint started before the answer
    };
    for (const structCase c : {structCase{"stint over", false, false}, structCase{"next stint racing", false, true},
                               structCase{"all laps: stint over", true, false}}) {
        SCOPED_TRACE(c.pszName);
        g_pSettings->RaceDurationStyle.Set(c.bTerminate ? 3 : 0);
        g_pSettings->StintTime.Set(c.bTerminate ? 3 : 60);
        m_pLogic->ResetFunction(true);
        g_pSettings->Heat.Set(2);
        m_pLogic->SetupMainDisplay();
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        Tick();
        Step(4000);
        ASSERT_TRUE(Pass(0));
        const int nEntry = m_pEngine->GetLane(0).nEntry;
        ASSERT_GE(nEntry, 0);

        CRaceGoesOnPrompt prompt;
        CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
        std::string strResult, strLaps;
        double dLaps = 0;
        prompt.fnWhileOpen = [&] {
            if (c.bTerminate) {
                // Every lane reaches the three laps; the stint ends.
                for (int n = 0; n < 3; ++n) {
                    Step(2000);
                    PassCountingLanes();
                }
                for (int n = 0; n < 100 && m_pEngine->GetRaceState() != eRaceStateManual; ++n) {
                    Step(100);
                    Tick();
                }
            } else {
                Step(54000);
                RunOut();
            }
            ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
            ASSERT_EQ(g_pSettings->Stint.Get(), 2);
            if (c.bNextStarted) {
                m_pCommands->OnButtonStart();
                ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
            }
            strResult = CEntryList::GetInstance()->GetRaceResult(nEntry, 1);
            dLaps = m_pEngine->GetLane(0).dStintLaps;
            strLaps = Laps(0);
            prompt.QueueAnswer(IDYES);
        };
        m_history.log.Clear();
        EXPECT_EQ(Press(c.bTerminate ? HOTKEY_MOD_ALT | HOTKEY_MOD_SHIFT : HOTKEY_MOD_SHIFT, HOTKEY_F1), 1);

        ASSERT_EQ(prompt.Count(), 2u);
        EXPECT_EQ(prompt.Calls()[1].strText, CDictionary::GetInstance()->Get(81));
        EXPECT_EQ(CEntryList::GetInstance()->GetRaceResult(nEntry, 1), strResult);
        EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, dLaps);
        EXPECT_EQ(Laps(0), strLaps);
        EXPECT_NE(m_pEngine->GetLane(0).nFinishPlace, 9);
        EXPECT_FALSE(Has(m_history.log, "Manual: Track[1]=1 @0.000"));
        if (m_pEngine->GetRaceState() == eRaceStateRacing) RunOut();
    }
}

TEST_F(MainDlgRace, ZoneCorrection)
{
    g_pSettings->ChallengeMode.Set(true);
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nRound = m_pEngine->GetRound();
    // Lane 3's entry still has its carried result as race result; lane 2's
    // has raced on since.
    CEngine::structLane& lane3 = m_pEngine->GetLane(2);
    CEngine::structLane& lane2 = m_pEngine->GetLane(1);
    const int nEntry3 = lane3.nPreviousEntry;
    const int nEntry2 = lane2.nPreviousEntry;
    ASSERT_GE(nEntry3, 0);
    ASSERT_GE(nEntry2, 0);
    pEntries->SetRaceResultValue(nEntry3, 12.05, nRound);
    pEntries->SetOffsetLaps(nEntry3, pEntries->GetRaceResult(nEntry3, nRound));
    pEntries->SetRaceResultValue(nEntry2, 20.00, nRound);
    pEntries->SetOffsetLaps(nEntry2, "5.00");
    lane3.dStintLaps = 12.05;
    lane2.dStintLaps = 15.00;
    lane2.dCarriedDistance = 5.00;
    const long nLatest = g_pSettings->CheckPointLatest.Get();
    m_pLogic->m_bZoneCorrectionBlink = true;

    // OK without a change: no checkpoint, nothing published.
    std::vector<std::string> arrOffered;
    m_services.fnZone = [&](CZoneCorrectionDlgLogic& dlg) {
        for (int i = 0; i < 8; ++i)
            if (dlg.IsActive(i)) arrOffered.push_back(dlg.GetLane(i).strDriver + "=" + dlg.GetDistance(i));
        return true;
    };
    // The stint that ended is the heat's last.
    m_pEngine->SetStint(m_pEngine->GetRaceManager()->GetNumberOfStints(2));
    g_pSettings->AutoPublishInRace.Set(true);
    m_pCommands->OnBnClickedButtonZoneCorrection();
    EXPECT_FALSE(m_pLogic->m_bZoneCorrectionBlink);
    EXPECT_EQ(arrOffered.size(), 4u);
    EXPECT_EQ(CUtil::ConvertCsTimeToNumber(arrOffered[2].substr(arrOffered[2].find('=') + 1)), 12.05);
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), nLatest);
    EXPECT_TRUE(m_services.arrPublished.empty());
    EXPECT_DOUBLE_EQ(lane3.dStintLaps, 12.05);

    // Lane 3 from 12.05 to 12.50, lane 2 from 15.00 to 15.10.
    m_services.fnZone = [&](CZoneCorrectionDlgLogic& dlg) {
        dlg.SetLane(2, dlg.GetLane(2).strDriver, "12.50");
        dlg.SetLane(1, dlg.GetLane(1).strDriver, "15.10");
        return true;
    };
    m_history.log.Clear();
    m_pCommands->OnBnClickedButtonZoneCorrection();
    EXPECT_TRUE(Has(m_history.log, "ZoneCor: Lane=3 From=12.05 To=12.50 Driver=" + m_pEngine->GetDriverName(nEntry3) +
                             " @0.000"));
    EXPECT_DOUBLE_EQ(lane3.dStintLaps, 12.50);
    EXPECT_NEAR(lane3.dDistance, 12.50, 1e-9);
    // The carried result was the race result: the correction is carried too.
    EXPECT_NEAR(lane3.dCarriedDistance, 12.50, 1e-9);
    EXPECT_NEAR(lane3.dHeatLaps, 12.50, 1e-9);
    EXPECT_NEAR(CUtil::ConvertCsTimeToNumber(pEntries->GetOffsetLaps(nEntry3)), 12.50, 1e-9);
    // Lane 2's race result moved on: OffsetLaps and the carried distance stay.
    EXPECT_NEAR(lane2.dDistance, 20.10, 1e-9);
    EXPECT_NEAR(lane2.dCarriedDistance, 5.00, 1e-9);
    EXPECT_NEAR(lane2.dHeatLaps, 15.10, 1e-9);
    EXPECT_EQ(pEntries->GetOffsetLaps(nEntry2), "5.00");
    EXPECT_EQ(Laps(2), CUtil::FormatLaps(12.50, false));
    // A checkpoint, then the heat's page before the race's, then the statistics.
    EXPECT_NE(g_pSettings->CheckPointLatest.Get(), nLatest);
    EXPECT_EQ(m_services.arrPublished, (std::vector<int>{2, 0, 100}));

    // Cancel changes nothing.
    m_services.fnZone = [](CZoneCorrectionDlgLogic& dlg) {
        dlg.SetLane(2, dlg.GetLane(2).strDriver, "1.00");
        return false;
    };
    m_pCommands->OnBnClickedButtonZoneCorrection();
    EXPECT_DOUBLE_EQ(lane3.dStintLaps, 12.50);
    // A lane without an entry is not corrected.
    lane3.nPreviousEntry = -1;
    EXPECT_FALSE(m_pCommands->SingleZoneCorrection(2, 12.50, 13.00));
    EXPECT_DOUBLE_EQ(lane3.dStintLaps, 12.50);
}

TEST_F(MainDlgRace, TrackTestPowersEveryLaneUntilTheMessageCloses)
{
    CPowerNotingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    const int nStateBefore = pRelay->GetState();
    // Without lane-by-lane relays: every lane on while the message is open.
    g_pSettings->IndividualPowerRelay.Set(false);
    m_pCommands->OnBnClickedButtonTrackTest();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Calls()[0].strText, CDictionary::GetInstance()->Get(70));
    EXPECT_EQ(prompt.nStateDuringBox, ePowerTrackTest);
    EXPECT_EQ(prompt.arrPoweredDuringBox, std::vector<bool>(4, true));
    EXPECT_EQ(pRelay->GetState(), nStateBefore);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m_pEngine->GetLane(i).bPowered) << i;
    EXPECT_TRUE(m_services.arrMinLapIn.empty());

    // With them and a timer that switches single lanes: the dialog.
    ASSERT_TRUE(CChronzet::GetInstance()->HasPowerMask());
    g_pSettings->IndividualPowerRelay.Set(true);
    g_pSettings->MinLapTime.Set(1.5);
    m_services.strMinLapOut = "2.25";
    m_pCommands->OnBnClickedButtonTrackTest();
    EXPECT_EQ(m_services.arrMinLapIn, std::vector<std::string>{"1.50"});
    EXPECT_DOUBLE_EQ(g_pSettings->MinLapTime.Get(), 2.25);
    EXPECT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(pRelay->GetState(), nStateBefore);
}

TEST_F(MainDlgRace, RaceHistoryPageStaysInsideTheWebMirror)
{
    const std::string strData = m_pEngine->GetDataPath();
    std::filesystem::create_directories(strData + "MultiMedia/Factory");
    // The publisher makes the web mirror at start-up.
    std::filesystem::create_directories(CPublish::GetLocalWebMirrorPath());
    std::ofstream(strData + "MultiMedia/Factory/BrexovantResultLink.htm") << "<html>factory</html>";
    g_pSettings->ResultSet.Set("Club");
    m_pCommands->OnBnClickedButtonRaceHistory();
    const std::string strPage = CPublish::GetLocalWebMirrorPath() + "BrexovantResultLinkClub.htm";
    EXPECT_EQ(m_services.arrBrowsed, std::vector<std::string>{strPage});
    std::ifstream in(strPage);
    std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strText, "<html>factory</html>");
    // A page already there is kept.
    std::ofstream(strPage) << "own";
    m_pCommands->OnBnClickedButtonRaceHistory();
    std::ifstream again(strPage);
    std::string strAgain((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strAgain, "own");
    // A result set that leaves the folder is refused: nothing copied or opened.
    for (const char* psz : {"../x", "a/b", "a\\b"}) {
        SCOPED_TRACE(psz);
        m_services.arrBrowsed.clear();
        g_pSettings->ResultSet.Set(psz);
        m_pCommands->OnBnClickedButtonRaceHistory();
        EXPECT_TRUE(m_services.arrBrowsed.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(strData + "BrexovantResultLink.htm"));
    EXPECT_FALSE(std::filesystem::exists(strData + "WebMirror/BrexovantResultLink../x.htm"));
    // Help: the program folder's main help page.
    m_services.arrBrowsed.clear();
    m_pCommands->OnBnClickedButtonhelp();
    EXPECT_EQ(m_services.arrBrowsed,
              std::vector<std::string>{m_pEngine->GetProgramPath() + "BrexovantHelp/BrexovantHelp_Main.htm"});
}

TEST_F(MainDlgRace, SimulationButtons)
{
    CSimulation* pSim = CSimulation::GetInstance();
    ASSERT_FALSE(pSim->bSimRunning.load());
    m_pCommands->OnBnClickedButtonSimTest();
    EXPECT_TRUE(pSim->bSimRunning.load());
    EXPECT_EQ(m_surface[IDC_SIM_ON].strText, "Sim\nOff");
    m_pCommands->OnBnClickedButtonSimTest();
    EXPECT_FALSE(pSim->bSimRunning.load());
    EXPECT_FALSE(pSim->IsFeederRunning());
    EXPECT_EQ(m_surface[IDC_SIM_ON].strText, "Sim\nOn");
    // A reset presses Sim On through the window's action.
    int nPressed = 0;
    m_services.SetSimulationButton([&] { ++nPressed; });
    m_services.SimulationButton();
    EXPECT_EQ(nPressed, 1);
    m_services.SetSimulationButton(nullptr);
    // A lane button is one passing of that lane through the simulator.
    m_pCommands->OnButtonStart();
    Tick();
    Step(4000);
    const double dLaps = m_pEngine->GetLane(1).dStintLaps;
    m_pCommands->OnButtonSim(1);
    WaitUntil([&] { return m_pEngine->GetLane(1).dStintLaps != dLaps; }, 2000,
              [this] {
                  Tick();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              });
    EXPECT_EQ(m_pEngine->GetLane(1).dStintLaps, dLaps + 1);
}

// The Track button is the simulated track-call switch: it starts off, so the
// first press sends power off (a track call), the next power on, and so on.
TEST_F(MainDlgRace, TrackButtonFlipsTheSimulatedTrackCallSwitch)
{
    auto press = [&]() -> char {
        m_pCommands->OnBnClickedButtonSimTrack();
        if (!WaitUntil([] { return CChronzet::GetInstance()->PopLaneEvent(CEngine::eTrackCallChannel); }, 2000,
                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
            return 0;
        return m_pEngine->GetLane(CEngine::eTrackCallChannel).cKind;
    };
    EXPECT_EQ(press(), 'A');
    EXPECT_EQ(press(), 'D');
    EXPECT_EQ(press(), 'A');
    // Nothing else reached the switch's channel.
    EXPECT_FALSE(CChronzet::GetInstance()->PopLaneEvent(CEngine::eTrackCallChannel));
}

namespace {
// What the zone-correction dialog offers on each of the four lanes: the
// driver and the distance shown, empty for a lane not offered.
std::vector<std::string> Offered(const CZoneCorrectionDlgLogic& dlg)
{
    std::vector<std::string> arrLanes(4);
    for (int i = 0; i < 4; ++i)
        if (dlg.IsActive(i)) arrLanes[i] = dlg.GetLane(i).strDriver + "=" + dlg.GetDistance(i);
    return arrLanes;
}
}  // namespace

// The end of heat 1 has moved the race on to heat 2, whose three drivers
// leave lane 4 empty: the dialog offers the drivers who drove the stint that
// ended, the corrections reach them, and the heat that ended is published.
TEST_F(MainDlgRace, ZoneCorrectionAfterTheLastStintOfAHeat)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetHeat(7, std::string());  // D8 leaves heat 2
    // Heat 1 at its last stint: each driver has driven three stints of 60 s.
    for (int e = 0; e < 4; ++e) {
        pEntries->SetTimeRacedNumber(e, 180);
        pEntries->SetRaceResultValue(e, 30 + e, 1);
    }
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(4);
    g_pSettings->AutoPublishInRace.Set(true);
    m_pLogic->SetupMainDisplay();
    ASSERT_EQ(m_pEngine->GetDriverOnLane(3), "D1");
    DriveStint(3, 2);
    ASSERT_EQ(g_pSettings->Heat.Get(), 2);
    ASSERT_EQ(g_pSettings->Stint.Get(), 1);
    EXPECT_TRUE(m_surface[IDC_ZONE_CORRECTION].bVisible);
    // Two laps and the part of a lap the car covered until the power went off.
    const double dDriven = m_pEngine->GetLane(3).dStintLaps;
    ASSERT_GT(dDriven, 2);

    std::vector<std::string> arrOffered;
    m_services.fnZone = [&](CZoneCorrectionDlgLogic& dlg) {
        arrOffered = Offered(dlg);
        if (dlg.IsActive(3)) dlg.SetLane(3, dlg.GetLane(3).strDriver, "2.50");
        return true;
    };
    m_services.arrPublished.clear();
    m_history.log.Clear();
    m_pCommands->OnBnClickedButtonZoneCorrection();
    const std::string strNone = CUtil::FormatLaps(0, true);
    EXPECT_EQ(arrOffered, (std::vector<std::string>{"D2=" + strNone, "D3=" + strNone, "D4=" + strNone,
                                                    "D1=" + CUtil::FormatLaps(dDriven, true)}));
    // D1's stint onto his 30 laps, corrected to 2.50: 32.50.
    EXPECT_NEAR(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(0, 1)), 32.50, 1e-9);
    EXPECT_TRUE(Has(m_history.log, "ZoneCor: Lane=4 From=" + CUtil::FormatLaps(dDriven, true) + " To=" +
                                       CUtil::FormatLaps(2.5, true) + " Driver=D1 @0.000"));
    // Heat 1's page, then the race's, then the statistics.
    EXPECT_EQ(m_services.arrPublished, (std::vector<int>{1, 0, 100}));
}

// In lap-count qualification the last run's driver can be corrected once
// the qualification is over, like every driver before him.
TEST_F(MainDlgRace, ZoneCorrectionOfTheLastQualifyingRun)
{
    g_pSettings->QualMode.Set(1);
    g_pSettings->QualLane.Set(1);
    g_pSettings->QualIntermission.Set(0);
    m_pEngine->SetRaceType(eRaceTypeQualifying);
    // Every driver but D1 has run: his run is the last.
    CEntryList* pEntries = CEntryList::GetInstance();
    for (int e = 1; e < pEntries->GetCount(); ++e) pEntries->SetQualResult(e, CUtil::FormatLaps(10 + e, true), 0);
    m_pLogic->SetupMainDisplay();
    DriveStint(0, 3);
    const double dDriven = m_pEngine->GetLane(0).dStintLaps;
    ASSERT_EQ(pEntries->GetQualResult(0, 0), CUtil::FormatLaps(dDriven, true));
    EXPECT_TRUE(m_surface[IDC_ZONE_CORRECTION].bVisible);

    std::vector<std::string> arrOffered;
    m_services.fnZone = [&](CZoneCorrectionDlgLogic& dlg) {
        arrOffered = Offered(dlg);
        if (dlg.IsActive(0)) dlg.SetLane(0, dlg.GetLane(0).strDriver, "3.50");
        return true;
    };
    m_pCommands->OnBnClickedButtonZoneCorrection();
    EXPECT_EQ(arrOffered, (std::vector<std::string>{"D1=" + CUtil::FormatLaps(dDriven, true), "", "", ""}));
    EXPECT_EQ(pEntries->GetQualResult(0, 0), CUtil::FormatLaps(3.5, false));
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

// A qualifying run on every lane at once: the pole line shows the run's best
// lap, also when another lane sets a slower best of its own afterwards.
TEST_F(MainDlgRace, AnyLaneQualifyingPoleShowsTheRunsBest)
{
    g_pSettings->QualMode.Set(0);
    g_pSettings->QualLane.Set(0);
    g_pSettings->QualIntermission.Set(0);
    g_pSettings->QualTime.Set(60);
    m_pEngine->SetRaceType(eRaceTypeQualifying);
    m_pLogic->SetupMainDisplay();
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    Tick();
    const int nEntry = m_pEngine->GetLane(0).nEntry;
    ASSERT_GE(nEntry, 0);
    ASSERT_EQ(m_pEngine->GetLane(1).nEntry, nEntry);
    Step(6000);
    ASSERT_TRUE(Pass(0));
    ASSERT_TRUE(Pass(1));
    Step(3000);
    ASSERT_TRUE(Pass(0));  // the run's best, 3 s on lane 1
    Step(2000);
    ASSERT_TRUE(Pass(1));  // lane 2's own best, 5 s
    ASSERT_TRUE(IsTimePresent(m_pEngine->GetLane(1).dBestLap));
    EXPECT_EQ(m_surface[IDC_MESSAGE].strText,
              CDictionary::GetInstance()->Get(47) +
                  CUtil::FormatC(" %5.3f - %s", m_pEngine->GetLane(0).dBestLap,
                                 CEntryList::GetInstance()->GetDriver(nEntry).c_str()));
    EXPECT_LT(m_pEngine->GetLane(0).dBestLap, m_pEngine->GetLane(1).dBestLap);
    RunOut();
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

// The result printed after a stint names that stint, though the race has
// moved on to the next one.
TEST_F(MainDlgRace, APrintedResultNamesTheStintItShows)
{
    DriveStint(0, 2);
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateManual);
    ASSERT_FALSE(g_pSettings->Heat.Get() == 2 && g_pSettings->Stint.Get() == 1);  // the race moved on
    CResultDlgLogic page;
    CPrintListLayout print;
    page.SetupPrint(print, 16);
    const CDictionary* pDict = CDictionary::GetInstance();
    EXPECT_EQ(print.GetCornerText(2), pDict->Get(197) + "=1 " + pDict->Get(190) + "=2 " + pDict->Get(191) + "=1");
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

// The first start of a new race leaves the checkpoints of the race before
// behind: a resume never goes back to them.
TEST_F(MainDlgRace, TheFirstStartOfANewRaceLeavesTheOldCheckpointsBehind)
{
    DriveStint(0, 2);
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    ASSERT_FALSE(pCheckPoint->DescribeResume(0).empty());
    g_pSettings->Round.Set(1);
    g_pSettings->Heat.Set(1);
    g_pSettings->Stint.Set(1);
    m_pLogic->SetupMainDisplay();
    m_pCommands->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(pCheckPoint->DescribeResume(0), std::string());
    // The new race's first checkpoint cannot be saved (a full disk): the
    // window does not promise a checkpoint of the race before.
    m_bed.m_prompt.Clear();
    {
        CFullDisk disk(CUtil::FormatC("CheckPointStats_%02d.txt",
                                      CCheckPoint::NextSlot(static_cast<int>(g_pSettings->CheckPointLatest.Get()))),
                       0);
        RunOut();
    }
    std::vector<std::string> told;
    for (const structPromptCall& call : m_bed.m_prompt.Calls())
        if (call.strText.rfind("The checkpoint could not be saved", 0) == 0) told.push_back(call.strText);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("there is no checkpoint of this race to go back to"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("goes back to the checkpoint"), std::string::npos) << told[0];
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

// The time seller holds the race setup (and the entry list and result) only
// while sold time runs: once it has run out the setup may change the format.
TEST_F(MainDlgRace, TheTimeSellerHoldsTheRaceSetupOnlyWhileTimeRuns)
{
    m_pEngine->SetRaceType(eRaceTypeTimeSeller);
    m_pLogic->SetupMainDisplay();
    m_services.fnSellTime = [] { CLaneCountdown::GetInstance()->SetSeconds(1, 5); };
    m_pCommands->OnButtonStart();
    Tick();
    EXPECT_TRUE(m_pLogic->m_bRaceLocked);
    EXPECT_FALSE(m_surface[IDC_ENTRY].bEnabled);
    Step(6000);
    Tick();
    EXPECT_FALSE(m_pLogic->m_bRaceLocked);
    EXPECT_TRUE(m_surface[IDC_ENTRY].bEnabled);
    EXPECT_TRUE(m_surface[IDC_RESULT].bEnabled);
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

namespace {
// The start lights' window run step by step at once.
class CStepThroughStartLights : public IStartSequence, public IStartDlgView
{
public:
    bool CanShowLights() override { return true; }
    void StartDialogGo(bool bResume) override
    {
        CStartDlgLogic logic;
        logic.StartDialogGo(bResume, [this](CStartDlgLogic& l) {
            m_nResult = 0;
            l.OnInitDialog(*this);
            for (int n = 0; n < 50 && m_nResult == 0; ++n) l.OnTimer(*this);
            return m_nResult;
        });
    }
    void SetStepTimer(int) override {}
    void Redraw() override {}
    void EndDialog(int nResult) override { m_nResult = nResult; }
    void Wait(int) override {}

private:
    int m_nResult = 0;
};
}  // namespace

// With the start lights the power comes on at go, and a car's first passing
// after it counts one lap from the power-on, as with the direct start (no
// lights), also in a driver's first stint.
TEST_F(MainDlgRace, TheFirstPassingAfterTheStartLightsCountsALap)
{
    CStepThroughStartLights lights;
    CScopedService<CStartSequenceSeam> lightsInstalled(&lights);
    for (const int nMode : {0, 1, 4}) {
        SCOPED_TRACE(nMode);
        g_pSettings->StartSound.Set(nMode);
        m_pLogic->ResetFunction(true);
        m_pLogic->SetupMainDisplay();
        m_pCommands->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        Tick();
        Step(4000);
        EXPECT_TRUE(Pass(0));
        EXPECT_EQ(m_pEngine->GetLane(0).dStintLaps, 1.0);
        RunOut();
    }
}

}  // namespace MainDlgRaceTests

namespace MainDlgRaceTests {

// One power-off, one history line: the program's start switches the whole
// track off once (also when the time seller, which starts at once, is the
// race type); a change of the race type with the track off switches nothing,
// and one with lanes powered (a sold lane, free practice) switches them off
// once.
TEST_F(MainDlgRace, OnePowerOffHasOneHistoryLine)
{
    m_pLogic->SetTick(m_pTick.get());
    auto PowerOffs = [this] {
        const std::vector<std::string> lines = m_history.log.Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& s) { return s.rfind("PowerOff", 0) == 0; });
    };
    auto ChangeRaceType = [this](int nType) {
        m_history.log.Clear();
        g_pSettings->RaceType.Set(CUtil::RaceTypeToEnglish(nType));
        m_pLogic->ApplyRaceSetup(1);
    };
    g_pSettings->RaceInProgress.Set(false);
    m_pEngine->SetRaceType(eRaceTypeTimeSeller);
    m_history.log.Clear();
    m_pLogic->InitDialog();
    EXPECT_EQ(PowerOffs(), 1);
    ChangeRaceType(eRaceTypeHeatRace);
    EXPECT_EQ(PowerOffs(), 0);
    ChangeRaceType(eRaceTypeTimeSeller);
    EXPECT_EQ(PowerOffs(), 0);
    CTimeSellerDlgLogic sale;
    sale.m_bLane[0] = 1;
    sale.m_strTime = "5:00";
    ASSERT_TRUE(sale.OnOk(*m_pEngine));
    ASSERT_NE(m_pEngine->GetLane(0).bPowered, 0);
    ChangeRaceType(eRaceTypeHeatRace);
    EXPECT_EQ(PowerOffs(), 1);
    EXPECT_EQ(m_pEngine->GetLane(0).bPowered, 0);
    ChangeRaceType(eRaceTypeFreePractice);
    EXPECT_EQ(PowerOffs(), 0);
    ASSERT_NE(m_pEngine->GetLane(0).bPowered, 0);
    ChangeRaceType(eRaceTypeTimeSeller);
    EXPECT_EQ(PowerOffs(), 1);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0);
    m_pLogic->SetTick(nullptr);
}

}  // namespace MainDlgRaceTests
