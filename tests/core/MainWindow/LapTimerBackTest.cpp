// A lap timer that comes back is sent the power the race holds: a restart
// (a second boot line), a replug at the same path, and the program setup's
// port search opening it again (then Cancel), each between stints and in a
// running stint. The lap-timer link on a real serial port (a pseudo-terminal
// the test plays as the device, reached through a link that a replug points
// at the new one), the engine's relays and the main tick.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"
#include "EngineTestBed.h"
#include "LapFakes.h"
#include "MainTickFakes.h"
#include "PtyDevice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LapTimerBackTests {

namespace {
enum class EWay { Restart, Replug, SetupSearch };

struct structCase
{
    const char* pszName;
    EWay eWay;
    bool bRunning;  // in a running stint (else between stints)
};

// The setup's controls as plain values (the search fills a few).
class CSetupView : public IPgmSetupDlgView
{
public:
    void DataExchange(structPgmSetupData& data, bool bSave) override
    {
        if (bSave) data = controls;
        else controls = data;
    }
    void SetControlState(int, int) override {}
    void SetText(int, const std::string&) override {}
    void SetListItems(int, const std::vector<std::string>&) override {}
    std::string ChooseFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    void StartKeyCapture() override {}
    void StopKeyCapture() override {}
    void ScheduleCalibrationDone(int) override {}
    void SetFocusTo(int) override {}
    structPgmSetupData controls;
};

class LapTimerBack : public testing::TestWithParam<structCase>
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->BlindTime.Set(0.3);  // sent as >B 01 2c
        m_pEngine->SetRaceType(0);
        ASSERT_TRUE(m_pDevice->IsValid());
        m_pDevice->StartAnswering(kBoot);
        std::filesystem::create_symlink(m_pDevice->SlavePath(), m_strNode);
        g_pSettings->COM_A.Set(m_strNode);
        m_pEngine->OpenTimingLink();
        ASSERT_TRUE(CChronzet::GetInstance()->IsReading());
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine);
        m_services.bRealPower = true;
        m_view.onStop2 = [this] { m_pEngine->PauseLanes(); };
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, *m_pCore, m_services, m_timer);
        m_pTick->StartTimer();
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_bed.DestroyEngine();
    }
    // The history's power lines since it was cleared, without their stamps.
    std::vector<std::string> PowerLines()
    {
        std::vector<std::string> result;
        for (const std::string& s : m_history.log.Lines())
            if (s.rfind("Power", 0) == 0) result.push_back(s.substr(0, s.find(" timestamp=")));
        return result;
    }
    // What the device got since nFrom bytes, once it holds strWanted.
    std::string ReceivedOnceItHolds(CPtyDevice& device, size_t nFrom, const std::string& strWanted)
    {
        WaitUntil([&] { return device.Received().substr(nFrom).find(strWanted) != std::string::npos; }, 5000);
        return device.Received().substr(nFrom);
    }

    static constexpr const char* kBoot = "> ChronzetII - 2.3\n";
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CEngineTestBed m_bed{true};
    CRecordingHistory m_history;
    CScopedService<CHistoryLogSeam> m_historyInstalled{&m_history};
    // No stable names: the port comes back where it was.
    CScopedHook<CChronzetDeviceFolderHook> m_devices{[this] { return m_bed.m_data.Path(); }};
    CScopedHook<CChronzetPortListerHook> m_ports{[this] { return std::vector<std::string>{m_strNode}; }};
    const std::string m_strNode = m_bed.m_data.File("ttyS0");
    std::unique_ptr<CPtyDevice> m_pDevice = std::make_unique<CPtyDevice>();
    CEngine*& m_pEngine = m_bed.m_pEngine;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    CFakeTickView m_view;
    CFakeTickServices m_services;
    CFakeTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

// Lanes 1 and 2 race (mask 03) or the track is off between stints: whichever
// way the lap timer comes back, it is sent the blind time, then the lanes the
// race has off are switched off and the lanes it powers powered, one history
// line for each; the relays' picture is the device's then (between stints
// the track is off by a power-off the device got). A power-off while the lap
// timer is away writes no history line.
TEST_P(LapTimerBack, IsSentThePowerTheRaceHolds)
{
    const structCase& c = GetParam();
    CChronzet* pLink = CChronzet::GetInstance();
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    if (c.bRunning) {
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        ASSERT_EQ(pRelay->GetPoweredLanes(), 0x03);
    }
    m_history.log.Clear();
    CPtyDevice* pDevice = m_pDevice.get();
    std::unique_ptr<CPtyDevice> pReplugged;
    const size_t nFrom = pDevice->Received().size();
    switch (c.eWay) {
    case EWay::Restart: ASSERT_TRUE(pDevice->Send(kBoot)); break;
    case EWay::Replug:
        m_pDevice->CloseMaster();
        ASSERT_TRUE(WaitUntil([&] { return pLink->IsLost(); }, 5000));
        if (!c.bRunning) {
            // A power-off while it is away reaches no device: no history
            // line says it was sent, and the track is no longer taken for off.
            pRelay->PowerOff(0xFF, ePowerOff);
            EXPECT_EQ(PowerLines(), std::vector<std::string>{});
            EXPECT_FALSE(pRelay->IsTrackOff());
        }
        pReplugged = std::make_unique<CPtyDevice>();
        ASSERT_TRUE(pReplugged->IsValid());
        pReplugged->StartAnswering(kBoot);
        std::filesystem::remove(m_strNode);
        std::filesystem::create_symlink(pReplugged->SlavePath(), m_strNode);
        pDevice = pReplugged.get();
        break;
    case EWay::SetupSearch: {
        // The search finds the same device; the setup is then cancelled.
        CPgmSetupDlgLogic logic;
        CSetupView view;
        logic.OnBnClickedButtonSearchHW(view);
        EXPECT_EQ(view.controls.strPort, m_strNode);
        break;
    }
    }
    const size_t nStart = c.eWay == EWay::Replug ? 0 : nFrom;
    const std::string strPower = c.bRunning ? std::string(">M\xfc>F>M\x03>N") : std::string(">M\xff>F");
    const std::string strGot = ReceivedOnceItHolds(*pDevice, nStart, strPower);
    EXPECT_NE(strGot.find(strPower), std::string::npos) << strGot;
    // The blind time before the power, as at the start.
    EXPECT_LT(strGot.find(">B\x01\x2c"), strGot.find(strPower)) << strGot;
    const std::vector<std::string> expected = c.bRunning
                                                  ? std::vector<std::string>{"PowerOff mask=fc", "PowerOn mask=03"}
                                                  : std::vector<std::string>{"PowerOff mask=ff"};
    EXPECT_TRUE(WaitUntil([&] { return PowerLines().size() >= expected.size(); }, 5000));
    EXPECT_EQ(PowerLines(), expected);
    // Nothing more is sent of power.
    EXPECT_EQ(std::count(strGot.begin(), strGot.end(), 'F'), 1) << strGot;
    EXPECT_EQ(pRelay->IsTrackOff(), !c.bRunning);
    EXPECT_TRUE(pLink->IsReading());

    if (!c.bRunning) {
        // The start that follows switches on the race's lanes and nothing else.
        const size_t nBeforeStart = pDevice->Received().size();
        m_pTick->OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        const std::string strStart = ReceivedOnceItHolds(*pDevice, nBeforeStart, ">N");
        EXPECT_EQ(strStart, std::string(">M\x03>N")) << strStart;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LapTimerBack,
                         testing::Values(structCase{"RestartBetweenStints", EWay::Restart, false},
                                         structCase{"RestartInARunningStint", EWay::Restart, true},
                                         structCase{"ReplugBetweenStints", EWay::Replug, false},
                                         structCase{"ReplugInARunningStint", EWay::Replug, true},
                                         structCase{"SetupSearchBetweenStints", EWay::SetupSearch, false},
                                         structCase{"SetupSearchInARunningStint", EWay::SetupSearch, true}),
                         [](const testing::TestParamInfo<structCase>& info) {
                             return std::string(info.param.pszName);
                         });

}  // namespace LapTimerBackTests
