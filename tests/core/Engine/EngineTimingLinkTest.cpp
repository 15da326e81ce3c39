// The engine and its lap-timer link together: a device on a real
// pseudo-terminal, the simulator, and the shut-down of an engine whose race
// clock is still running.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/Digital.h"
#include "EngineTestBed.h"
#include "PtyDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace EngineTimingLinkTests {

namespace {
using std::chrono::milliseconds;

std::string DeviceIni(const std::string& strPort, const std::string& strMore = std::string())
{
    return "[PgmSetup]\r\nCOM_A=" + strPort + "\r\nComLock=1\r\n" + strMore;
}

bool WaitPop(int nChannel, int nMilliseconds = 3000)
{
    return WaitUntil([&] { return CChronzet::GetInstance()->PopLaneEvent(nChannel); }, nMilliseconds,
                     [] { std::this_thread::sleep_for(milliseconds(1)); });
}
}  // namespace

TEST(EngineTimingLink, ACarReportRightBehindTheBootLineLandsOnTheCarsLane)
{
    // A 3.x device decodes SSD cars and reports car 1 the moment it has
    // booted; car 1 drives on lane 3. Every run is a fresh program start.
    for (int nRun = 0; nRun < 20; ++nRun) {
        SCOPED_TRACE(nRun);
        CEngineTestBed bed(false);
        CPtyDevice device;
        ASSERT_TRUE(device.IsValid());
        device.StartAnswering("> ChronzetII - 3.0\n" + CPtyDevice::Report('1', 4242));
        CEngine& e = bed.MakeEngine(DeviceIni(device.SlavePath(), "Decoding=SSD\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n"));
        e.m_lanes[2].nCarId = 0;
        e.OpenTimingLink();
        ASSERT_NE(CDigital::PeekInstance(), nullptr);
        EXPECT_EQ(CDigital::PeekInstance()->bSSD, 1);  // the device's features were known at its creation
        EXPECT_TRUE(CChronzet::GetInstance()->IsDigitalSystem());
        ASSERT_TRUE(WaitPop(2));
        EXPECT_EQ(e.m_lanes[2].cKind, '1');
        EXPECT_EQ(e.m_lanes[2].dDetectionTime, 4.242);
        for (int nLane : {0, 1, 3}) EXPECT_FALSE(CChronzet::GetInstance()->PopLaneEvent(nLane)) << nLane;
        EXPECT_EQ(bed.m_prompt.Count(), 0u);
    }
}

TEST(EngineTimingLink, DecodingChangedToAnalogTakesCarNumbersAsLanes)
{
    CEngineTestBed bed(false);
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    device.StartAnswering("> ChronzetII - 3.0\n");
    CEngine& e = bed.MakeEngine(DeviceIni(device.SlavePath(), "Decoding=Carrera Digital\r\n"));
    EXPECT_FALSE(e.IsDigitalSystem());  // nothing is known of the device before the link opens
    e.m_lanes[5].nCarId = 1;
    e.OpenTimingLink();
    ASSERT_TRUE(device.Send(CPtyDevice::Report('2', 10)));
    ASSERT_TRUE(WaitPop(5));
    g_pSettings->Decoding.Set("Analog");
    e.UpdateDigitalSystem();
    EXPECT_FALSE(CChronzet::GetInstance()->IsDigitalSystem());
    ASSERT_TRUE(device.Send(CPtyDevice::Report('2', 20)));
    ASSERT_TRUE(WaitPop(1));
    EXPECT_EQ(e.m_lanes[1].dDetectionTime, 0.02);
}

TEST(EngineTimingLink, TheBlindTimeIsSentInWholeMillisecondsRounded)
{
    const struct {
        const char* pszSeconds;
        unsigned nMilliseconds;
    } cases[] = {{"2.01", 2010}, {"1.13", 1130}, {"0.5", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszSeconds);
        CEngineTestBed bed(false);
        CPtyDevice device;
        ASSERT_TRUE(device.IsValid());
        device.StartAnswering("> ChronzetII - 2.3\n");
        CEngine& e = bed.MakeEngine(DeviceIni(device.SlavePath(), std::string("[Options]\r\nBlindTime=") + c.pszSeconds + "\r\n"));
        e.OpenTimingLink();
        const std::string strBlind = {'>', 'B', static_cast<char>(c.nMilliseconds >> 8), static_cast<char>(c.nMilliseconds & 0xFF)};
        WaitUntil([&] { return device.Received().find(strBlind) != std::string::npos; });
        EXPECT_NE(device.Received().find(strBlind), std::string::npos);
    }
}

TEST(EngineTimingLink, ShutdownStopsTheRaceClockBeforeAnyServiceGoes)
{
    CEngineTestBed bed(true);
    CEngine& e = bed.MakeEngine(DeviceIni(CChronzet::SIMULATOR_PORT));
    e.OpenTimingLink();
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(1.0, false, CWatch::eDisplayRemaining, true);
    ASSERT_NE(bed.m_pClock, nullptr);
    bed.m_pClock->Step(10);
    e.Shutdown();
    // The clock stands still from now on: the end of the race never comes,
    // so nothing switches power through a link that is going away.
    EXPECT_FALSE(bed.m_pClock->IsStarted());
    bed.m_pClock->Step(2000);
    EXPECT_TRUE(pWatch->WaitForAlarmsHandled(2000));
    EXPECT_EQ(pWatch->GetAlarm(CWatch::eEndAlarm), 1000u);
    EXPECT_FALSE(pWatch->IsExpired());
    bed.DestroyEngine();
    EXPECT_EQ(bed.m_prompt.Count(), 0u);
}

TEST(EngineTimingLink, AnEngineTornDownWhileItsRaceEndsShutsDownCleanly)
{
    // The end of the race falls at a different moment of the teardown in
    // every run; the clock's worker then switches power off through the link.
    for (int nRun = 0; nRun < 50; ++nRun) {
        SCOPED_TRACE(nRun);
        CEngineTestBed bed(false);
        CEngine& e = bed.MakeEngine(DeviceIni(CChronzet::SIMULATOR_PORT));
        e.OpenTimingLink();
        CWatch::GetInstance()->Start(0.001 * (1 + nRun), false, CWatch::eDisplayRemaining, true);
        bed.DestroyEngine();
        EXPECT_EQ(CWatch::PeekInstance(), nullptr);
        EXPECT_EQ(CChronzet::PeekInstance(), nullptr);
        // Every power command was acknowledged: the link outlived the worker.
        EXPECT_EQ(bed.m_prompt.Count(), 0u);
    }
}

}  // namespace EngineTimingLinkTests
