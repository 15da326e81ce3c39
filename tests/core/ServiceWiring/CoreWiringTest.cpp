// The core's wiring: it starts the program's services around the engine (the
// simulator, the phone server, the formats, the race state the parts read)
// and ends them all: every thread joined, every service deleted, every seam it
// or the engine installed taken out again.
#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/RegistryReader.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/ExternalNotifier.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/RaceControl/LanePowerSave.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceControl/WarmUp.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/Digital.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "EngineTestBed.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerHost.h"
#include "Network/Phones/PhoneServerPorts.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "ServiceWiring/CoreWiring.h"
#include "ServiceWiring/ShutDownStepHook.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace CoreWiringTests {

namespace {
// The services and hooks installed now, by name.
std::vector<std::string> InstalledServices()
{
    std::vector<std::string> vecNames;
    for (const CProcessServiceEntry* pEntry : CProcessServiceRegistry::Entries())
        if (pEntry->IsInstalled()) vecNames.push_back(pEntry->Name());
    return vecNames;
}

class CoreWiringFixture : public testing::Test
{
protected:
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngine& Make(const std::string& strIni = std::string()) { return m_bed.MakeEngine(strIni); }
    CEngineTestBed m_bed{false};
};
}  // namespace

TEST_F(CoreWiringFixture, StartsAndStopsWithTheSimulatorAndThePhoneServer)
{
    // Any free ports, not the phones' own.
    const structPhoneServerPorts freePorts{0, 0};
    CScopedService<CPhoneServerPortsSeam> freePortsInstalled(&freePorts);
    CEngine& e = Make("[PgmSetup]\r\nCOM_A=(None)\r\nPersonalCommunicationServerActive=1\r\n");
    e.OpenTimingLink();
    EXPECT_TRUE(e.bSimulation);
    CCoreWiring& core = *m_bed.m_pCore;
    ASSERT_NE(core.GetPhoneServer(), nullptr);
    core.StartStopCommunicationServer(false);
    EXPECT_FALSE(g_pSettings->PersonalCommunicationServerActive.Get());
    core.StartStopCommunicationServer(true);
    QueuePhoneLapLine("1\t2\r\n");
    CWatch::GetInstance()->Start(5, false, 4, false);
    CFTPProcessor::GetInstance();
    e.Shutdown();
    m_bed.DestroyEngine();  // every thread joined, every service gone
    EXPECT_EQ(g_pEngine, nullptr);
    EXPECT_EQ(CFTPProcessor::PeekInstance(), nullptr);
    QueuePhoneLapLine("no engine: dropped\r\n");
    // The phone server's address: a dotted IPv4 address.
    const std::string strAddress = CLinkClient::GetLocalAddress();
    EXPECT_EQ(std::count(strAddress.begin(), strAddress.end(), '.'), 3) << strAddress;
}

TEST_F(CoreWiringFixture, ConnectsTheSeamsWhileItLivesAndLeavesNothingBehind)
{
    const std::vector<std::string> vecBefore = InstalledServices();
    CEngine& e = Make("[PgmSetup]\r\nCOM_A=(None)\r\n");
    CCoreWiring& core = *m_bed.m_pCore;
    // The parts read the race through the engine; the phone window and the
    // history reach the phone server through the wiring; the engine makes
    // the program's formats.
    EXPECT_EQ(RunningRace(), static_cast<IRaceState*>(&e));
    EXPECT_EQ(PhoneServerHost(), static_cast<IPhoneServerHost*>(&core));
    EXPECT_EQ(CProgramFormatsHook::Peek(), &ProgramRaceFormats());
    EXPECT_FALSE(CRaceFormatFactoryHook::IsInstalled());
    EXPECT_TRUE(CLapServicesSeam::IsInstalled());
    EXPECT_NE(CHistory::PeekInstance(), nullptr);
    // Threads and services of every kind are running.
    e.OpenTimingLink();
    CWatch::GetInstance()->Start(5, false, 4, false);
    CFTPProcessor::GetInstance();
    m_bed.DestroyEngine();
    EXPECT_EQ(g_pEngine, nullptr);
    EXPECT_EQ(g_pSettings, nullptr);
    EXPECT_EQ(g_pTraceLog, nullptr);
    EXPECT_EQ(RunningRace(), nullptr);
    EXPECT_EQ(PhoneServerHost(), nullptr);
    EXPECT_EQ(CHistory::PeekInstance(), nullptr);
    EXPECT_EQ(CChronzet::PeekInstance(), nullptr);
    EXPECT_EQ(CWatch::PeekInstance(), nullptr);
    EXPECT_EQ(CFTPProcessor::PeekInstance(), nullptr);
    // Every seam as it was before (the test bed's own prompt and runtime stay).
    EXPECT_EQ(InstalledServices(), vecBefore);
}

TEST_F(CoreWiringFixture, EachShutDownStepDeletesItsServiceAndBringsNoneBack)
{
    // An evening's services, every one made, the lap timer on the simulator
    // and the race clock running, the announcer with a text still to say.
    CEngine& e = Make("[PgmSetup]\r\nCOM_A=(None)\r\n");
    e.OpenTimingLink();
    CAnnouncer::GetInstance();
    CLinkClient::GetInstance();
    CLinkServer::GetInstance();
    CUtil::GetInstance();
    CEntryList::GetInstance();
    CExternalProgram::GetInstance();
    CLaneColours::GetInstance();
    CActiveLanes::GetInstance();
    CDigital::GetInstance();
    CMultiTrackConfiguration::GetInstance();
    CPrediction::GetInstance();
    CRegistryReader::GetInstance();
    CLinkOutbox::GetInstance();
    CCheckPoint::GetInstance();
    CStatistics::GetInstance();
    CLaneCountdown::GetInstance();
    CLinkRole::GetInstance();
    CSyncState::GetInstance();
    CInputValidator::GetInstance();
    CChatLog::GetInstance();
    CLinkLog::GetInstance();
    CDistanceMath::GetInstance();
    CFTPProcessor::GetInstance();
    CSpeedDisplay::GetInstance();
    CTrackCall::GetInstance();
    CPowerRelay::GetInstance();
    CSimulation::GetInstance();
    CDriveHome::GetInstance();
    CWarmUp::GetInstance();
    CLanePowerSave::GetInstance();
    CExternalNotifier::GetInstance();
    CWatch::GetInstance()->Start(5, false, 4, false);
    AnnouncerQueue().AddSpeech("Good night");
    for (const CCoreWiring::structShutDownStep& step : CCoreWiring::ShutDownSteps())
        EXPECT_TRUE(step.fnExists()) << step.szService << " was made";

    // After each step its service is gone, and no service a step before it
    // deleted has been made again by what the later ones did on their way
    // out (a step that needs another must come before it).
    std::set<std::string> setDeleted;
    // service (and why its step comes where it does) -> the step after which it was back (and why)
    std::map<std::string, std::string> mapBackAfter;
    const auto named = [](const CCoreWiring::structShutDownStep& step) {
        return std::string(step.szService) + (*step.szWhy ? std::string(" (") + step.szWhy + ")" : std::string());
    };
    CScopedHook<CShutDownStepHook> afterEachStep([&](const char* szService) {
        setDeleted.insert(szService);
        const auto& steps = CCoreWiring::ShutDownSteps();
        const auto itNow = std::find_if(steps.begin(), steps.end(),
                                        [&](const auto& step) { return std::string(step.szService) == szService; });
        for (const CCoreWiring::structShutDownStep& step : steps)
            if (setDeleted.count(step.szService) && step.fnExists())
                mapBackAfter.emplace(named(step), itNow != steps.end() ? named(*itNow) : std::string(szService));
    });
    m_bed.DestroyEngine();
    EXPECT_EQ(setDeleted.size(), CCoreWiring::ShutDownSteps().size());
    EXPECT_EQ(mapBackAfter, (std::map<std::string, std::string>{}));
}

TEST(CoreWiring, StopsAndDeletesServicesMadeWithoutAnEngineTwice)
{
    CFoundationFixture f;
    g_pSettings = new CProgramSettings(f.m_context.GetIniFileName());
    CWatch::GetInstance();
    CHistory::GetInstance();
    for (int i = 0; i < 2; ++i) {
        CCoreWiring::StopServiceThreads();
        CCoreWiring::DestroyServices();
    }
    EXPECT_EQ(CWatch::PeekInstance(), nullptr);
    EXPECT_EQ(CHistory::PeekInstance(), nullptr);
    delete g_pSettings;
    g_pSettings = nullptr;
}

}  // namespace CoreWiringTests
