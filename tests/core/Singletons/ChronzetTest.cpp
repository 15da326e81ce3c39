// The lap-timer link against the scripted transport (the test plays the
// device), the simulator and a real pseudo-terminal.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/ChronzetExitHook.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ScriptedTransport.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/Devices/SerialPort.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "PtyDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <linux/capability.h>
#include <optional>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ChronzetTests {

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;


class CRecordingHost : public IChronzetHost, public IAnnouncerQueue, public IHistoryLog
{
public:
    bool OnDeviceFeaturesKnown() override { return bDigital; }
    int FindLaneForCar(int nCar) override
    {
        for (int i = 0; i < 8; ++i)
            if (cars[i] == nCar) return i;
        return -1;
    }
    void SetSimulation(bool bOn) override { nSimulation = bOn ? 1 : 0; }
    void WriteEvent(const std::string& strText, double dTime) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        events.push_back(strText);
        (void)dTime;
    }
    void Add(const std::string& strItem) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        announced.push_back(strItem);
    }
    void AddSpeech(const std::string& strText) override { Add("say " + strText); }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return events;
    }
    std::vector<std::string> Announced()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return announced;
    }

    std::atomic<bool> bDigital{false};
    int cars[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<int> nSimulation{-1};

private:
    std::mutex m_lock;
    std::vector<std::string> events, announced;
};

std::atomic<int> g_nExitCode{-1};
void RecordExit(int nCode)
{
    g_nExitCode = nCode;
}

class ChronzetLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pStore = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        g_pSettings = m_pStore.get();
        // The race clock stands still: 5777 ms since its creation, 777 of
        // them running.
        CWatch* pWatch = CWatch::GetInstance();
        m_pTimer->Step(5000);
        pWatch->Pause(false);
        m_pTimer->Step(777);
        g_nExitCode = -1;
        m_transport.emplace([this](const std::string& strPort) -> std::shared_ptr<CHardwareAccess> {
            std::lock_guard<std::mutex> lock(m_lock);
            m_tried.push_back(strPort);
            if (strPort == CChronzet::SIMULATOR_PORT) return nullptr;  // the real simulator
            if (!m_strGoodPort.empty() && strPort != m_strGoodPort) {
                auto p = std::make_shared<CScriptedTransport>();
                p->bFailOpen = true;
                return p;
            }
            return m_pDevice;
        });
        g_pSettings->COM_A.Set("ttyUSB0");
    }
    void TearDown() override
    {
        delete m_pLink;
        CDictionary::DestroyInstance();
        g_pSettings = nullptr;
        CWatch::DestroyInstance();
    }

    CChronzet& Link()
    {
        if (!m_pLink) m_pLink = CChronzet::GetInstance();
        return *m_pLink;
    }

    // A fresh device for the next connect.
    CScriptedTransport& NewDevice(const std::string& strBoot)
    {
        m_pDevice = std::make_shared<CScriptedTransport>();
        m_pDevice->strBootReply = strBoot;
        return *m_pDevice;
    }

    // Every command queued so far has been written once this returns: a
    // marker mask goes through the same queue.
    std::string WrittenAfterMarker(CScriptedTransport& device)
    {
        const std::string strMarker = ">M\xA5";
        Link().SetMask(0xA5);
        std::string s;
        WaitUntil(
            [&] {
                s = device.Written();
                return s.ends_with(strMarker);
            },
            2000, [] { std::this_thread::sleep_for(milliseconds(1)); });
        EXPECT_TRUE(s.ends_with(strMarker)) << s;
        return s.ends_with(strMarker) ? s.substr(0, s.size() - 3) : s;
    }

    bool WaitPop(int nChannel, int nMilliseconds = 2000)
    {
        return WaitUntil([&] { return Link().PopLaneEvent(nChannel); }, nMilliseconds,
                         [] { std::this_thread::sleep_for(milliseconds(1)); });
    }

    // Nothing more arrives on any channel: a marker report on channel 8
    // (which is never dropped) is the next thing out.
    bool NothingQueuedBefore(CScriptedTransport& device)
    {
        device.FeedReport('A', 99);
        bool bMarker = WaitPop(8) && m_lanes[8].dDetectionTime == 99.0 / 10000.0;
        for (int i = 0; i < 9; ++i)
            if (Link().PopLaneEvent(i)) return false;
        return bMarker;
    }

    // The real serial port on a pseudo-terminal played as a 2.3 device.
    bool OpenOnPseudoTerminal(CPtyDevice& device)
    {
        m_transport.reset();
        if (!device.IsValid()) return false;
        device.StartAnswering("> ChronzetII - 2.3\n");
        g_pSettings->COM_A.Set(device.SlavePath());
        const bool bOpened = Link().Open(m_lanes, true);
        EXPECT_EQ(device.NotOpenedBy(), "") << CChronzet::FailureLines(Link().ConnectFailures());
        return bOpened;
    }

    std::vector<std::string> Tried()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_tried;
    }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pStore;
    CRecordingHost m_host;
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_host};
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_host};
    CScopedService<CChronzetHostSeam> m_chronzetHostInstalled{&m_host};
    structLane m_lanes[LANE_RECORD_COUNT];
    std::shared_ptr<CScriptedTransport> m_pDevice = std::make_shared<CScriptedTransport>();
    std::string m_strGoodPort;
    std::mutex m_lock;
    std::vector<std::string> m_tried;
    CChronzet* m_pLink = nullptr;
    CManualMillisecondTimer* m_pTimer = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[this] {
        auto p = std::make_unique<CManualMillisecondTimer>();
        m_pTimer = p.get();
        return p;
    }};
    CScopedHook<CChronzetExitHook> m_exit{RecordExit};
    // The scripted device (or none, for the real serial port).
    std::optional<CScopedHook<CChronzetTransportFactoryHook>> m_transport;
};
}  // namespace

TEST_F(ChronzetLink, VersionTable)
{
    struct Case {
        const char* boot;
        bool bConnects;
        bool bVersion2, bDecoder, bMask, bLapRaces, bHigh;
        long nTicks;
    };
    const std::vector<Case> cases = {
        {"> ChronzetII - 2.4\n", true, true, false, true, true, true, 10000},
        {"> ChronzetII - 2.3\n", true, true, false, true, true, false, 1000},
        {"> ChronzetII - 1.5\n", true, false, false, true, true, false, 1000},
        {"> ChronzetII - 1.4\n", true, false, false, true, false, false, 1000},
        {"> ChronzetII - 1.3\n", true, false, false, false, false, false, 1000},
        {"> ChronzetII - 3.0\n", true, true, true, true, true, false, 1000},
        {"> ChronzetII - 4.0\n", true, true, true, true, true, true, 10000},
        {"......> ChronzetII - 2.4-SIM\n", true, true, false, true, true, true, 10000},
        {"> Chronzet - 2.4\n", false, false, false, false, false, false, 0},
        {"> ChronzetII - 2\n", false, false, false, false, false, false, 0},  // no minor version
    };
    g_pSettings->Decoding.Set("SSD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boot);
        g_pSettings->TicksPerSec_A.Set(1234);
        g_pSettings->ShowTimeWith4Decimals.Set(true);
        CScriptedTransport& device = NewDevice(c.boot);
        ASSERT_EQ(Link().Connect("ttyUSB0"), c.bConnects);
        if (!c.bConnects) {
            EXPECT_FALSE(device.IsOpen());
            continue;
        }
        EXPECT_EQ(Link().IsVersion2(), c.bVersion2);
        EXPECT_EQ(Link().SupportsDecoderModes(), c.bDecoder);
        EXPECT_EQ(Link().HasPowerMask(), c.bMask);
        EXPECT_EQ(Link().SupportsLapRaces(), c.bLapRaces);
        EXPECT_EQ(Link().HasHighResolution(), c.bHigh);
        EXPECT_EQ(g_pSettings->TicksPerSec_A.Get(), c.nTicks);
        EXPECT_EQ(g_pSettings->ShowTimeWith4Decimals.Get(), c.bHigh);  // cleared for low resolution only
        std::string expected = ">R";
        if (c.bHigh) expected += ">Z";
        if (c.bDecoder) expected += ">J\x12";
        EXPECT_EQ(WrittenAfterMarker(device), expected);
    }
    EXPECT_EQ(m_host.nSimulation.load(), 0);
}

TEST_F(ChronzetLink, ReportsReachTheirQueues)
{
    ASSERT_TRUE(Link().Open(m_lanes, false));
    CScriptedTransport& device = *m_pDevice;
    struct Case {
        const char* name;
        std::string bytes;
        int channel;
        char kind;
        double time;
    };
    const std::vector<Case> cases = {
        {"lane 1", ">1" + CScriptedTransport::Count(12345), 0, '1', 12345 / 10000.0},
        {"lane 8", ">8" + CScriptedTransport::Count(7), 7, '8', 7 / 10000.0},
        {"noise before the report", std::string("xx\n\x01") + ">3" + CScriptedTransport::Count(1), 2, '3', 1 / 10000.0},
        {"status report", std::string(">?\x3E") + ">2" + CScriptedTransport::Count(2), 1, '2', 2 / 10000.0},
        {"16 ignored bytes hold a '>'", ">W" + std::string(16, '>') + ">4" + CScriptedTransport::Count(4), 3, '4',
         4 / 10000.0},
        {"unknown kind: its four bytes are dropped", ">x>1>1" + std::string(">5") + CScriptedTransport::Count(5), 4,
         '5', 5 / 10000.0},
        {"track call start", ">A" + CScriptedTransport::Count(50000), 8, 'A', 5.0},
        {"track call end", ">D" + CScriptedTransport::Count(60000), 8, 'D', 6.0},
        {"top bit set reads unsigned", ">6" + CScriptedTransport::Count(0x80000000u), 5, '6', 2147483648.0 / 10000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.Feed(c.bytes);
        ASSERT_TRUE(WaitPop(c.channel));
        EXPECT_EQ(m_lanes[c.channel].cKind, c.kind);
        EXPECT_EQ(m_lanes[c.channel].dDetectionTime, c.time);
        EXPECT_EQ(m_lanes[c.channel].nDetectionStamp, 777);
        EXPECT_TRUE(NothingQueuedBefore(device));
    }
    EXPECT_EQ(Link().GetStatusByte(), 0x3E);
    // The dropped report of unknown kind left its mark in the trace ring.
    EXPECT_NE(g_pTraceLog->GetFullTrace().find("CChronzet::DropUnknownReport"), std::string::npos);
    // Queues keep their order.
    device.Feed(">1" + CScriptedTransport::Count(10) + ">1" + CScriptedTransport::Count(20));
    ASSERT_TRUE(WaitPop(0));
    EXPECT_EQ(m_lanes[0].dDetectionTime, 0.001);
    ASSERT_TRUE(WaitPop(0));
    EXPECT_EQ(m_lanes[0].dDetectionTime, 0.002);
}

TEST_F(ChronzetLink, TrackCallModeOneSwapsAAndD)
{
    g_pSettings->RemoteTrackCallMode.Set(1);
    ASSERT_TRUE(Link().Open(m_lanes, false));
    m_pDevice->FeedReport('A', 1);
    ASSERT_TRUE(WaitPop(8));
    EXPECT_EQ(m_lanes[8].cKind, 'D');
    m_pDevice->FeedReport('D', 1);
    ASSERT_TRUE(WaitPop(8));
    EXPECT_EQ(m_lanes[8].cKind, 'A');
    g_pSettings->RemoteTrackCallMode.Set(0);
    m_pDevice->FeedReport('A', 1);
    ASSERT_TRUE(WaitPop(8));
    EXPECT_EQ(m_lanes[8].cKind, 'A');
}

TEST_F(ChronzetLink, ReversedLaneOrderUsesTheFlagsOfTheReportedLane)
{
    g_pSettings->ReverseIRSequence.Set(true);
    g_pSettings->NumberOfLanes.Set(8);
    ASSERT_TRUE(Link().Open(m_lanes, false));
    EXPECT_EQ(Link().GetLaneMap(0), 7);
    EXPECT_EQ(Link().GetLaneMap(7), 0);
    EXPECT_EQ(Link().GetLaneMap(8), 8);

    m_lanes[0].bSkipNextHit = 1;  // lane 1's flag drops the first report
    m_pDevice->FeedReport('1', 100);
    m_pDevice->FeedReport('1', 200);
    ASSERT_TRUE(WaitPop(7));  // lands on lane 8
    EXPECT_EQ(m_lanes[7].dDetectionTime, 0.02);
    EXPECT_EQ(m_lanes[0].bSkipNextHit, 0);
    EXPECT_TRUE(NothingQueuedBefore(*m_pDevice));

    // The start watch marks lane 1 as hit and queues nothing.
    m_lanes[0].bSkipNextHit = 1;
    Link().bStartWatch = 1;
    m_pDevice->FeedReport('1', 300);
    EXPECT_TRUE(NothingQueuedBefore(*m_pDevice));
    EXPECT_EQ(m_lanes[0].bHitSeen, 1);
    EXPECT_EQ(m_lanes[0].bSkipNextHit, 0);
    EXPECT_EQ(m_lanes[7].bHitSeen, 0);
    Link().bStartWatch = 0;

    // Counting off: lane reports are dropped, track-call reports are not.
    Link().bCountLaps = 0;
    m_pDevice->FeedReport('2', 300);
    EXPECT_TRUE(NothingQueuedBefore(*m_pDevice));
    Link().bCountLaps = 1;
}

TEST_F(ChronzetLink, DigitalCarsFindTheirLanes)
{
    m_host.bDigital = true;
    m_host.cars[2] = 0;   // car 1 on lane 3
    m_host.cars[5] = 9;   // car 10 ('b') on lane 6
    ASSERT_TRUE(Link().Open(m_lanes, false));
    m_pDevice->FeedReport('1', 10);
    ASSERT_TRUE(WaitPop(2));
    EXPECT_EQ(m_lanes[2].cKind, '1');
    m_pDevice->FeedReport('b', 20);
    ASSERT_TRUE(WaitPop(5));
    EXPECT_EQ(m_lanes[5].cKind, 'b');
    m_pDevice->FeedReport('2', 30);  // car 2 is on no lane
    m_pDevice->FeedReport('a', 30);  // car 9 neither
    EXPECT_TRUE(NothingQueuedBefore(*m_pDevice));
    Link().SetDigitalSystem(false);  // Decoding changed to an analog mode
    m_pDevice->FeedReport('b', 40);  // car reports outside a digital system
    EXPECT_TRUE(NothingQueuedBefore(*m_pDevice));
}

TEST_F(ChronzetLink, BootLineOfSixtyFourCharactersTimesOut)
{
    std::string strLine = "ChronzetII - 2.4" + std::string(48, 'x');
    ASSERT_EQ(strLine.size(), 64u);
    NewDevice("> " + strLine + "\n");
    auto t0 = Clock::now();
    EXPECT_FALSE(Link().Connect("ttyUSB0"));
    auto elapsed = Clock::now() - t0;
    EXPECT_GE(elapsed, milliseconds(950));
    EXPECT_LT(elapsed, milliseconds(5000));
    EXPECT_EQ(Link().GetBootText(), strLine);  // the text keeps what was read
    EXPECT_FALSE(m_pDevice->IsOpen());
    EXPECT_FALSE(Link().IsReading());

    // The command thread was restarted: the next connect works.
    NewDevice("> ChronzetII - 2.3\n");
    EXPECT_TRUE(Link().Connect("ttyUSB0"));
    EXPECT_EQ(WrittenAfterMarker(*m_pDevice), ">R");
}

TEST_F(ChronzetLink, SecondBootLineIsAnUnexpectedReset)
{
    ASSERT_TRUE(Link().Open(m_lanes, false));
    Link().SetMask(0x0F);
    std::string before = WrittenAfterMarker(*m_pDevice);
    EXPECT_EQ(before, ">R>Z>M\x0F");
    m_f.m_prompt.Clear();
    m_pDevice->Feed("> ChronzetII - 2.4\n");
    // The remembered mask is the marker's; both it and 'Z' are sent again.
    ASSERT_TRUE(m_pDevice->WaitWritten(before.size() + 3 + 5, 10000));
    EXPECT_EQ(m_pDevice->Written().substr(before.size() + 3), std::string(">M\xA5>Z"));
    EXPECT_EQ(m_host.Events(), std::vector<std::string>{"Unexpected Chronzet reset"});
    EXPECT_EQ(m_host.Announced(), std::vector<std::string>{"..\\Common\\Buzzer.wav"});
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "Unexpected Chronzet reset");
    EXPECT_TRUE(calls[0].bNonModal);
}

TEST_F(ChronzetLink, BlindTimeSendsTheLowSixteenBits)
{
    NewDevice("> ChronzetII - 2.3\n");
    ASSERT_TRUE(Link().Open(m_lanes, false));
    Link().SetBlindTime(70000);  // 0x11170
    Link().SetBlindTime(500);
    EXPECT_EQ(WrittenAfterMarker(*m_pDevice), std::string(">R>B\x11\x70>B\x01\xF4"));
}

TEST_F(ChronzetLink, PowerAcknowledge)
{
    m_pDevice->nAckTicks = 12345;
    ASSERT_TRUE(Link().Open(m_lanes, false));
    Link().SendPowerOn();
    EXPECT_EQ(Link().WaitPowerAck(), 1.2345);
    m_pDevice->nAckTicks = 20000;
    Link().SendPowerOff();
    EXPECT_EQ(Link().WaitPowerAck(), 2.0);
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
    EXPECT_EQ(WrittenAfterMarker(*m_pDevice), ">R>Z>N>F");

    // No acknowledge: the message and 0 after about a second.
    m_pDevice->bAnswerPower = false;
    Link().SendPowerOn();
    auto t0 = Clock::now();
    EXPECT_EQ(Link().WaitPowerAck(), 0.0);
    auto elapsed = Clock::now() - t0;
    EXPECT_GE(elapsed, milliseconds(950));
    EXPECT_LT(elapsed, milliseconds(3000));
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText.rfind("Failure to receive PowerOn/PowerOff acknowledge from Chronzet.\n\n", 0), 0u);
    EXPECT_FALSE(calls[0].bNonModal);
    // The handshake is free again: the next power command does not wait.
    m_pDevice->bAnswerPower = true;
    t0 = Clock::now();
    Link().SendPowerOff();
    EXPECT_EQ(Link().WaitPowerAck(), 2.0);
    EXPECT_LT(Clock::now() - t0, milliseconds(900));
}

TEST_F(ChronzetLink, PortSearchOrder)
{
    // The names of the machine's own devices (the scripted transport opens none).
    CScopedEnv machineDevices("BREXOVANT_DEVICE_ROOT", "");
    g_pSettings->COM_A.Set("COM3");
    CScopedHook<CChronzetPortListerHook> portLister(
        [] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"}; });
    m_strGoodPort = "/dev/ttyACM0";
    ASSERT_TRUE(Link().Open(m_lanes, false));
    EXPECT_EQ(Tried(), (std::vector<std::string>{"COM3", "/dev/ttyUSB0", "/dev/ttyACM0"}));
    EXPECT_EQ(g_pSettings->COM_A.Get(), "/dev/ttyACM0");
    EXPECT_EQ(m_pDevice->GetOpenedPort(), "/dev/ttyACM0");
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);

    // The ports offered to choose from: those present, then the simulator.
    EXPECT_EQ(CChronzet::PortChoices(),
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0", CChronzet::SIMULATOR_PORT}));
    struct { const char* pszPort; const char* pszShown; } names[] = {
        {"COM3", "COM3 (/dev/ttyS2)"}, {"ttyUSB1", "ttyUSB1 (/dev/ttyUSB1)"},
        {"/dev/ttyACM0", "/dev/ttyACM0"}, {"(None)", "(None)"}};
    for (const auto& n : names) EXPECT_EQ(CChronzet::PortDescription(n.pszPort), n.pszShown);

    EXPECT_EQ(CChronzet::PortPath("COM3"), "/dev/ttyS2");
    EXPECT_EQ(CChronzet::PortPath("ttyUSB1"), "/dev/ttyUSB1");
    EXPECT_EQ(CChronzet::PortPath("/dev/serial/by-id/x"), "/dev/serial/by-id/x");
    EXPECT_EQ(CChronzet::PortPath("COM0"), "/dev/COM0");
}

// The ports are named and searched under the root $BREXOVANT_DEVICE_ROOT
// names (the tests' own, in place of the machine's): a search finds the lap
// timer there, behind a ttyUSB name whose sys/ entry says a device is there,
// and passes over a phantom ttyS port.
TEST_F(ChronzetLink, PortsAreNamedAndSearchedUnderTheDeviceRoot)
{
    m_transport.reset();  // the real serial port
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    device.StartAnswering("> ChronzetII - 2.3\n");
    CTempDir root;
    CScopedEnv rooted("BREXOVANT_DEVICE_ROOT", root.Path());
    std::filesystem::create_directories(root.File("dev"));
    std::filesystem::create_directories(root.File("sys/class/tty/ttyUSB0/device"));
    std::filesystem::create_directories(root.File("sys/class/tty/ttyS0/device"));  // its UART type unknown
    std::filesystem::create_symlink(device.SlavePath(), root.File("dev/ttyUSB0"));
    WriteBytes(root.File("dev/ttyS0"), "");
    const std::string strUsb = root.File("dev/ttyUSB0");

    EXPECT_EQ(CChronzet::PortPath("COM1"), root.File("dev/ttyS0"));
    EXPECT_EQ(CChronzet::PortPath("ttyUSB0"), strUsb);
    EXPECT_EQ(CChronzet::PortChoices(), (std::vector<std::string>{strUsb, CChronzet::SIMULATOR_PORT}));
    g_pSettings->COM_A.Set("COM2");  // not there: searched
    ASSERT_TRUE(Link().Open(m_lanes, false));
    EXPECT_EQ(g_pSettings->COM_A.Get(), strUsb);
    EXPECT_EQ(device.NotOpenedBy(), "");
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
    Link().Close();
}

TEST_F(ChronzetLink, QuietOpenNeitherSearchesNorAsks)
{
    m_strGoodPort = "/dev/ttyACM0";
    CScopedHook<CChronzetPortListerHook> portLister([] { return std::vector<std::string>{"/dev/ttyACM0"}; });
    EXPECT_FALSE(Link().Open(m_lanes, true));
    EXPECT_EQ(Tried(), std::vector<std::string>{"ttyUSB0"});
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
}

TEST_F(ChronzetLink, ComLockAndSimulationAnswers)
{
    struct Case {
        const char* name;
        bool bComLock;
        int nAnswer;
        bool bResult;
        int nExit;
        std::vector<std::string> tried;
        const char* pszQuestion;  // names the port of the setting and the ports searched
    };
    const std::vector<Case> cases = {
        {"locked port, OK: the simulator", true, IDOK, true, -1, {"COM1", "(None)"},
         "The Chronzet-II device is connected to serial port COM1 (/dev/ttyS0)\n\n"
         "Unable to OPEN serial communication.\nEnter SIMULATION mode ?"},
        {"searched ports, OK: the simulator", false, IDOK, true, -1, {"COM1", "/dev/ttyUSB0", "(None)"},
         "The Chronzet-II device is connected to serial port COM1 (/dev/ttyS0)\nAlso tried: /dev/ttyUSB0\n\n"
         "Unable to OPEN serial communication.\nEnter SIMULATION mode ?"},
        {"locked port, Cancel: the program ends with 8", true, IDCANCEL, false, 8, {"COM1"},
         "The Chronzet-II device is connected to serial port COM1 (/dev/ttyS0)\n\n"
         "Unable to OPEN serial communication.\nEnter SIMULATION mode ?"},
    };
    CScopedHook<CChronzetPortListerHook> portLister([] { return std::vector<std::string>{"/dev/ttyUSB0"}; });
    // The names of the machine's own devices (the scripted transport opens none).
    CScopedEnv machineDevices("BREXOVANT_DEVICE_ROOT", "");
    m_strGoodPort = "nothing answers";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_tried.clear();
        }
        g_nExitCode = -1;
        m_f.m_prompt.Clear();
        m_host.nSimulation = -1;
        g_pSettings->COM_A.Set("COM1");
        g_pSettings->ComLock.Set(c.bComLock);
        m_f.m_prompt.QueueAnswer(c.nAnswer);
        EXPECT_EQ(Link().Open(m_lanes, false), c.bResult);
        EXPECT_EQ(g_nExitCode.load(), c.nExit);
        EXPECT_EQ(Tried(), c.tried);
        auto calls = m_f.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].strText, c.pszQuestion);
        EXPECT_EQ(calls[0].nFlags & MB_TYPEMASK, static_cast<unsigned>(MB_OKCANCEL));
        if (c.bResult) {
            // The real simulator answered: version 2.4, high resolution.
            EXPECT_EQ(Link().GetBootText(), "ChronzetII - 2.4-SIM");
            EXPECT_EQ(g_pSettings->TicksPerSec_A.Get(), 10000);
            EXPECT_EQ(m_host.nSimulation.load(), 1);
            // No port answered: none is remembered, in the store or its file.
            EXPECT_EQ(g_pSettings->COM_A.Get(), "COM1");
            const std::string strFile = ReadBytes(m_f.m_dir.File("Brexovant.ini"));
            EXPECT_NE(strFile.find("COM_A=COM1"), std::string::npos) << strFile;
            EXPECT_EQ(strFile.find("ttyUSB0"), std::string::npos) << strFile;
        }
        Link().Close();
    }
}

TEST_F(ChronzetLink, SimulatorEndToEnd)
{
    g_pSettings->COM_A.Set(CChronzet::SIMULATOR_PORT);
    ASSERT_TRUE(Link().Open(m_lanes, false));
    Link().SimulateLaneAt(2, 1);  // stamped now, whatever the milliseconds
    ASSERT_TRUE(WaitPop(2));
    EXPECT_EQ(m_lanes[2].cKind, '3');
    Link().SimulatePower(true);
    ASSERT_TRUE(WaitPop(8));
    EXPECT_EQ(m_lanes[8].cKind, 'D');
    Link().SendPowerOn();
    EXPECT_EQ(Link().WaitPowerAck(), 5.777);  // 5777 ms x 10 ticks at 10000 per second
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
}

TEST_F(ChronzetLink, LostPortInTheMiddleOfAReport)
{
    ASSERT_TRUE(Link().Open(m_lanes, false));
    ASSERT_TRUE(Link().IsReading());
    m_pDevice->Feed(std::string(">1\x00\x00", 4));
    ASSERT_TRUE(m_pDevice->WaitDrained(2000));
    m_pDevice->bFailOpen = true;  // and it does not come back
    m_pDevice->Lose();
    WaitUntil([&] { return !Link().IsReading(); });
    EXPECT_FALSE(Link().IsReading());
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(Link().PopLaneEvent(i));
    EXPECT_TRUE(WaitUntil([&] { return m_f.m_prompt.Count() == 1; }));
    Link().Close();  // after a lost port, close still works
    EXPECT_FALSE(Link().IsLost());
}

// The device goes away in the middle of a race and comes back: told at
// once, once, opened again, what it forgot sent again; power commands in
// between wait for no acknowledge and stack no boxes.
TEST_F(ChronzetLink, ALostPortIsToldOnceAndOpenedAgainWhenItComesBack)
{
    ASSERT_TRUE(Link().Open(m_lanes, false));
    Link().SetBlindTime(500);
    Link().SetMask(0x0F);
    WrittenAfterMarker(*m_pDevice);
    m_pDevice->bFailOpen = true;
    m_pDevice->Lose();
    // (The port of the setting, "ttyUSB0", under the tests' device folder.)
    const std::string strOn = "The lap timer on " + CChronzet::PortPath("ttyUSB0");
    const std::string strGone = strOn + " is gone";
    ASSERT_TRUE(WaitUntil([&] { return m_host.Events().size() == 1; }));
    EXPECT_EQ(m_host.Events(), std::vector<std::string>{strGone});
    ASSERT_TRUE(WaitUntil([&] { return Link().IsLost(); }));
    for (int i = 0; i < 4; ++i) {
        const auto t0 = Clock::now();
        Link().SendPowerOff();
        bool bMissing = true;
        EXPECT_EQ(Link().WaitPowerAck(bMissing), 0.0);
        EXPECT_FALSE(bMissing);
        EXPECT_LT(Clock::now() - t0, milliseconds(900));
    }
    std::this_thread::sleep_for(milliseconds(600));  // the port is looked for in the meantime
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText.rfind(strGone + "\n", 0), 0u) << calls[0].strText;
    EXPECT_TRUE(calls[0].bNonModal);
    EXPECT_EQ(m_host.Events().size(), 1u);

    // Back: opened again, asked for its boot line, and then sent the mask,
    // the resolution and the blind time it forgot.
    const size_t nWritten = m_pDevice->Written().size();
    m_pDevice->bFailOpen = false;
    ASSERT_TRUE(WaitUntil([&] { return Link().IsReading(); }));
    EXPECT_FALSE(Link().IsLost());
    ASSERT_TRUE(m_pDevice->WaitWritten(nWritten + 2 + 3 + 2 + 4, 10000));
    EXPECT_EQ(m_pDevice->Written().substr(nWritten), std::string(">R>M\xA5>Z>B\x01\xF4", 11));
    WaitUntil([&] { return m_host.Events().size() >= 2; }, 5000);
    EXPECT_EQ(m_host.Events(), (std::vector<std::string>{strGone, strOn + " is back"}));
    m_pDevice->FeedReport('2', 12345);
    ASSERT_TRUE(WaitPop(1));
    EXPECT_EQ(m_lanes[1].dDetectionTime, 1.2345);
    // Its boot line was no unexpected reset; the gone box still stands and
    // the back box with it.
    calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].strText.rfind(strOn + " is back\n", 0), 0u) << calls[1].strText;
    EXPECT_EQ(m_f.m_prompt.OpenBoxes(), 2u);

    // Gone again while its box stands: the history says so, no second box.
    m_pDevice->bFailOpen = true;
    m_pDevice->Lose();
    ASSERT_TRUE(WaitUntil([&] { return m_host.Events().size() == 3; }));
    EXPECT_EQ(m_host.Events().back(), strGone);
    EXPECT_EQ(m_f.m_prompt.Calls().size(), 2u);
    Link().Close();  // ends the wait for the port at once
    EXPECT_FALSE(Link().IsReading());
}

// ---------------------------------------------------------------- real pseudo-terminal

TEST_F(ChronzetLink, PseudoTerminalDecodesAwkwardTickCounts)
{
    CPtyDevice device;
    ASSERT_TRUE(OpenOnPseudoTerminal(device));
    EXPECT_EQ(g_pSettings->TicksPerSec_A.Get(), 1000);

    const uint32_t counts[] = {0x3E0D0A11u, 0x13030AFFu, 0xFF3E3E3Eu, 0x0D0A0D0Au, 0x11131103u, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t n : counts) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(device.Send(CPtyDevice::Report('4', n)));
        ASSERT_TRUE(WaitPop(3));
        EXPECT_EQ(m_lanes[3].dDetectionTime, static_cast<double>(n) / 1000.0);
    }
    EXPECT_EQ(m_lanes[3].dDetectionTime, 4294967.295);
    ASSERT_TRUE(device.Send(CPtyDevice::Report('6', 2147483648u)));
    ASSERT_TRUE(WaitPop(5));
    EXPECT_EQ(m_lanes[5].dDetectionTime, 2147483.648);

    // The device side goes away: told in one box.
    device.CloseMaster();
    WaitUntil([&] { return !Link().IsReading(); });
    EXPECT_FALSE(Link().IsReading());
    EXPECT_TRUE(WaitUntil([&] { return m_f.m_prompt.Count() == 1; }));
}

// A pseudo-terminal whose other side closes mid-race, reached by a stable
// name as /dev/serial/by-id/ gives one: told at once with its cause, and
// opened again by that name once a device answers behind it again.
TEST_F(ChronzetLink, APseudoTerminalWhoseOtherSideClosesIsToldAndOpenedAgainByItsStableName)
{
    std::unique_ptr<CPtyDevice> pDevice = std::make_unique<CPtyDevice>();
    ASSERT_TRUE(pDevice->IsValid());
    const std::string strById = m_f.m_dir.File("serial/by-id/");
    std::filesystem::create_directories(strById);
    const std::string strLink = strById + "usb-FTDI_FT232R_A1-if00-port0";
    std::filesystem::create_symlink(pDevice->SlavePath(), strLink);
    m_transport.reset();
    pDevice->StartAnswering("> ChronzetII - 2.3\n");
    g_pSettings->COM_A.Set(strLink);
    ASSERT_TRUE(Link().Open(m_lanes, true));
    Link().SetBlindTime(300);
    ASSERT_TRUE(pDevice->Send(CPtyDevice::Report('1', 1000)));
    ASSERT_TRUE(WaitPop(0));

    // Pulled out.
    pDevice.reset();
    ASSERT_TRUE(WaitUntil([&] { return !m_host.Events().empty(); }));
    // (The system tells the reader the end of the file, or EIO.)
    const std::string strGone = m_host.Events().at(0);
    EXPECT_TRUE(strGone == "The lap timer on " + strLink + " is gone: end of file" ||
                strGone == "The lap timer on " + strLink + " is gone: " + std::strerror(EIO))
        << strGone;
    EXPECT_EQ(m_host.Events().size(), 1u);
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText.rfind(strGone + "\n", 0), 0u) << calls[0].strText;
    EXPECT_FALSE(Link().IsReading());
    std::filesystem::remove(strLink);  // as the system takes the name away

    // Plugged in again: another node, the same stable name.
    CPtyDevice again;
    ASSERT_TRUE(again.IsValid());
    again.StartAnswering("> ChronzetII - 2.3\n");
    std::filesystem::create_symlink(again.SlavePath(), strLink);
    ASSERT_TRUE(WaitUntil([&] { return Link().IsReading(); }));
    ASSERT_TRUE(WaitUntil([&] { return again.Received().find(">B\x01\x2C") != std::string::npos; }))
        << again.Received();
    EXPECT_EQ(again.Received().rfind(">R", 0), 0u);
    WaitUntil([&] { return m_host.Events().size() >= 2; }, 5000);
    EXPECT_EQ(m_host.Events(), (std::vector<std::string>{strGone, "The lap timer on " + strLink + " is back"}));
    ASSERT_TRUE(again.Send(CPtyDevice::Report('3', 100)));
    ASSERT_TRUE(WaitPop(2));
    // Its clock started again with its power: 0.1 s on its own clock, the
    // time joined on from its last report (1 s) by the program's clock,
    // which stood still meanwhile.
    EXPECT_EQ(m_lanes[2].dDetectionOwnClock, 0.1);
    EXPECT_EQ(m_lanes[2].dDetectionTime, 1.0);
    EXPECT_EQ(m_lanes[2].dClockJoin, 1.0);
    EXPECT_EQ(m_f.m_prompt.Count(), 2u);
}

// Where a lost port is looked for, with files standing for the device nodes
// and links for the port and its stable name: the port itself only while
// both it and its stable name still lead to the node it was opened at.
TEST(ChronzetReturnPaths, ThePortItselfOnlyWhileItAndItsStableNameLeadToItsNode)
{
    namespace fs = std::filesystem;
    CTempDir dir;
    WriteBytes(dir.File("ttyUSB0"), "");
    WriteBytes(dir.File("ttyUSB1"), "");
    const std::string strPort = dir.File("port"), strStable = dir.File("by-id-lap-timer");
    const std::string strNode = fs::canonical(dir.File("ttyUSB0")).string();
    struct structCase
    {
        const char* pszName;
        const char* pszPortTo;    // where the port leads now (empty: gone)
        const char* pszStableTo;  // where the stable name leads now (empty: gone)
        bool bHadStableName;
        std::vector<std::string> expected;
    };
    const structCase cases[] = {
        {"both still lead to its node", "ttyUSB0", "ttyUSB0", true, {strPort}},
        {"another device took the port", "ttyUSB1", "ttyUSB0", true, {strStable}},
        {"plugged in again at another node", "ttyUSB0", "ttyUSB1", true, {strStable}},
        {"its stable name is gone", "ttyUSB1", "", true, {}},
        {"it had no stable name", "ttyUSB1", "", false, {strPort}},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        fs::remove(strPort);
        fs::remove(strStable);
        if (*c.pszPortTo) fs::create_symlink(dir.File(c.pszPortTo), strPort);
        if (*c.pszStableTo) fs::create_symlink(dir.File(c.pszStableTo), strStable);
        const std::vector<std::string> stable =
            c.bHadStableName ? std::vector<std::string>{strStable} : std::vector<std::string>{};
        EXPECT_EQ(CChronzet::ReturnPathsNow(strPort, strNode, stable), c.expected);
    }
}

// A lap timer opened by its node (a stand-in for /dev/ttyUSB0), whose stable
// name (as /dev/serial/by-id/ gives) led to it. Pulled out, another device
// takes the node: it is not opened, nor told as the lap timer. The lap timer
// plugged in again gets another node, and its stable name leads there: it is
// opened by that name.
TEST_F(ChronzetLink, ALostPortIsOpenedAgainByItsStableNameNotAtANodeAnotherDeviceTook)
{
    CScopedHook<CChronzetDeviceFolderHook> devices([this] { return m_f.m_dir.Path(); });
    std::unique_ptr<CPtyDevice> pDevice = std::make_unique<CPtyDevice>();
    ASSERT_TRUE(pDevice->IsValid());
    const std::string strNode = m_f.m_dir.File("ttyUSB0"), strOtherNode = m_f.m_dir.File("ttyUSB1");
    const std::string strById = m_f.m_dir.File("serial/by-id/");
    std::filesystem::create_directories(strById);
    const std::string strStable = strById + "usb-FTDI_FT232R_A1-if00-port0";
    std::filesystem::create_symlink(pDevice->SlavePath(), strNode);
    std::filesystem::create_symlink(strNode, strStable);
    m_transport.reset();
    pDevice->StartAnswering("> ChronzetII - 2.3\n");
    g_pSettings->COM_A.Set(strNode);
    ASSERT_TRUE(Link().Open(m_lanes, true));

    // Pulled out: the system takes its stable name away.
    pDevice.reset();
    ASSERT_TRUE(WaitUntil([&] { return !m_host.Events().empty(); }));
    std::filesystem::remove(strStable);
    const std::string strGone = m_host.Events().at(0);

    // Another device gets the node.
    CPtyDevice other;
    ASSERT_TRUE(other.IsValid());
    other.StartAnswering("> ChronzetII - 2.3\n");
    std::filesystem::remove(strNode);
    std::filesystem::create_symlink(other.SlavePath(), strNode);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the node is looked at four times
    EXPECT_FALSE(Link().IsReading());
    EXPECT_EQ(m_host.Events(), std::vector<std::string>{strGone});
    EXPECT_EQ(other.Received(), "");

    // The lap timer, plugged in again at another node.
    CPtyDevice again;
    ASSERT_TRUE(again.IsValid());
    again.StartAnswering("> ChronzetII - 2.3\n");
    std::filesystem::create_symlink(again.SlavePath(), strOtherNode);
    std::filesystem::create_symlink(strOtherNode, strStable);
    ASSERT_TRUE(WaitUntil([&] { return Link().IsReading(); }));
    // The link reads again and then tells that it is back.
    WaitUntil([&] { return m_host.Events().size() >= 2; });
    const std::vector<std::string> events = m_host.Events();
    ASSERT_EQ(events.size(), 2u);
    // (Whatever case the line begins with.)
    EXPECT_EQ(events[1].substr(1), "he lap timer on " + strNode + " is back as " + strStable);
    ASSERT_TRUE(WaitUntil([&] { return again.Received().rfind(">R", 0) == 0; }, 3000)) << again.Received();
    ASSERT_TRUE(again.Send(CPtyDevice::Report('3', 2500)));
    ASSERT_TRUE(WaitPop(2));
    EXPECT_EQ(other.Received(), "");
}

// A lap timer at a port with no stable name (a stand-in for /dev/ttyS0),
// lost; a silent device, then one that answers as something else, take its
// node: each is asked for its boot line and nothing else, not told as the lap
// timer, and let go again, the power and lane commands of the race sent
// meanwhile reach neither, and that no lap timer answered is told once, as
// the first open tells it. The lap timer answering at the node is taken back.
// The blind time is on its way as the device goes: whichever of the reader
// and that write finds the loss, it is told once (no box of the write).
TEST_F(ChronzetLink, ALostPortIsTheLapTimerAgainOnlyOnceItAnswersAsOne)
{
    CScopedHook<CChronzetDeviceFolderHook> devices([this] { return m_f.m_dir.Path(); });
    auto pDevice = std::make_unique<CPtyDevice>();
    ASSERT_TRUE(pDevice->IsValid());
    const std::string strNode = m_f.m_dir.File("ttyS0");
    std::filesystem::create_symlink(pDevice->SlavePath(), strNode);
    m_transport.reset();
    pDevice->StartAnswering("> ChronzetII - 2.3\n");
    g_pSettings->COM_A.Set(strNode);
    ASSERT_TRUE(Link().Open(m_lanes, true));
    Link().SetBlindTime(300);

    pDevice.reset();
    ASSERT_TRUE(WaitUntil([&] { return !m_host.Events().empty(); }, 3000));
    const std::string strGone = m_host.Events().at(0);
    const std::string strNoAnswer = strNode + ": opened, but no Chronzet answered.";
    // Only the question, asked again and again: ">R" repeated.
    auto OnlyAsked = [](const std::string& strReceived) {
        if (strReceived.empty() || strReceived.size() % 2 != 0) return false;
        for (size_t i = 0; i < strReceived.size(); i += 2)
            if (strReceived.compare(i, 2, ">R") != 0) return false;
        return true;
    };
    struct structCase
    {
        const char* pszName;
        const char* pszAnswer;  // to '>' 'R'; power commands are acknowledged
    };
    for (const structCase& c : {structCase{"a silent device", ""},
                                structCase{"a device that answers something else", "> GPS-7 NMEA 0183\n"}}) {
        SCOPED_TRACE(c.pszName);
        CPtyDevice other;
        ASSERT_TRUE(other.IsValid());
        other.StartAnswering(c.pszAnswer);
        std::filesystem::remove(strNode);
        std::filesystem::create_symlink(other.SlavePath(), strNode);
        // The race goes on meanwhile: a start's power and mask, each time
        // until the device was asked again.
        for (int i = 0; i < 3; ++i) {
            Link().SendPowerOff();
            Link().WaitPowerAck();
            EXPECT_FALSE(Link().PowerCommandSent());
            Link().SetMask(0x0F);
            Link().SendPowerOn();
            Link().WaitPowerAck();
            const size_t nAsked = other.Received().size();
            ASSERT_TRUE(WaitUntil([&] { return other.Received().size() > nAsked; }, 5000));
        }
        // The watch goes on asking: a question may be half way over the
        // pseudo-terminal. What was received is judged at a whole question.
        std::string strReceived;
        WaitUntil([&] {
            strReceived = other.Received();
            return strReceived.size() % 2 == 0;
        });
        EXPECT_TRUE(OnlyAsked(strReceived)) << strReceived;
        EXPECT_FALSE(Link().IsReading());
        EXPECT_TRUE(Link().IsLost());
        EXPECT_EQ(m_host.Events(), (std::vector<std::string>{strGone, strNoAnswer}));
        std::filesystem::remove(strNode);
    }
    // Told once each: gone, no answer.
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].strText.rfind(strGone + "\n", 0), 0u) << calls[0].strText;
    EXPECT_EQ(calls[1].strText.rfind(strNoAnswer + "\n", 0), 0u) << calls[1].strText;

    // The lap timer at its node again.
    CPtyDevice again;
    ASSERT_TRUE(again.IsValid());
    again.StartAnswering("> ChronzetII - 2.3\n");
    std::filesystem::create_symlink(again.SlavePath(), strNode);
    ASSERT_TRUE(WaitUntil([&] { return Link().IsReading(); }, 5000));
    // The link reads again and then tells that it is back.
    WaitUntil([&] { return m_host.Events().size() >= 3; }, 5000);
    EXPECT_EQ(m_host.Events(),
              (std::vector<std::string>{strGone, strNoAnswer, "The lap timer on " + strNode + " is back"}));
    ASSERT_TRUE(WaitUntil([&] { return again.Received().find(">B\x01\x2C") != std::string::npos; }, 3000))
        << again.Received();
    EXPECT_EQ(again.Received().rfind(">R", 0), 0u);
    Link().SendPowerOn();
    EXPECT_GT(Link().WaitPowerAck(), 0.0);
    ASSERT_TRUE(again.Send(CPtyDevice::Report('3', 2500)));
    ASSERT_TRUE(WaitPop(2));
    EXPECT_EQ(m_lanes[2].dDetectionTime, 2.5);
    EXPECT_EQ(m_f.m_prompt.Count(), 3u);
}

// A close while a device found at the lost port is being asked for its boot
// line ends the question: nothing of it is told (the history, the trace and
// the boxes say only that the lap timer went).
TEST_F(ChronzetLink, ACloseDuringTheReopensQuestionTellsNothingOfIt)
{
    CScopedHook<CChronzetDeviceFolderHook> devices([this] { return m_f.m_dir.Path(); });
    auto pDevice = std::make_unique<CPtyDevice>();
    ASSERT_TRUE(pDevice->IsValid());
    const std::string strNode = m_f.m_dir.File("ttyS0");
    std::filesystem::create_symlink(pDevice->SlavePath(), strNode);
    m_transport.reset();
    pDevice->StartAnswering("> ChronzetII - 2.3\n");
    g_pSettings->COM_A.Set(strNode);
    ASSERT_TRUE(Link().Open(m_lanes, true));
    pDevice.reset();
    ASSERT_TRUE(WaitUntil([&] { return !m_host.Events().empty(); }, 3000));
    const std::vector<std::string> gone = m_host.Events();
    // A silent device takes the node; the close comes once it was asked.
    CPtyDevice silent;
    ASSERT_TRUE(silent.IsValid());
    silent.StartAnswering("");
    std::filesystem::remove(strNode);
    std::filesystem::create_symlink(silent.SlavePath(), strNode);
    ASSERT_TRUE(WaitUntil([&] { return silent.Received() == ">R"; }, 5000)) << silent.Received();
    Link().Close();
    EXPECT_EQ(m_host.Events(), gone);
    EXPECT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_FALSE(Link().IsReading());
}

TEST_F(ChronzetLink, ADeviceThatKeepsRestartingLeavesOneResetBoxOpen)
{
    CPtyDevice device;
    ASSERT_TRUE(OpenOnPseudoTerminal(device));
    auto waitEvents = [this](size_t nCount) {
        WaitUntil([&] { return m_host.Events().size() >= nCount; }, 10000);
        return m_host.Events().size();
    };
    std::string strBoots;
    for (int i = 0; i < 200; ++i) strBoots += "> ChronzetII - 2.3\n";
    ASSERT_TRUE(device.Send(strBoots));
    // Every restart is logged and handled; one box tells of them.
    EXPECT_EQ(waitEvents(200), 200u);
    EXPECT_EQ(m_f.m_prompt.OpenBoxes(), 1u);
    EXPECT_EQ(m_f.m_prompt.Count(), 1u);
    // Once the box is closed, the next restart shows one again.
    m_f.m_prompt.CloseBoxes();
    ASSERT_TRUE(device.Send("> ChronzetII - 2.3\n"));
    EXPECT_EQ(waitEvents(201), 201u);
    // (The history is told before the box is shown.)
    EXPECT_TRUE(WaitUntil([&] { return m_f.m_prompt.OpenBoxes() == 1u; }));
    auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].strText, "Unexpected Chronzet reset");
    EXPECT_TRUE(calls[1].bNonModal);
}

// ---------------------------------------------------------------- why the port cannot be opened

namespace {
// Root without the rights to pass over file modes, on the calling thread
// only (the thread that opens the port): the kernel then checks the node's
// owner, group and mode as for an ordinary user. Run as a user, nothing
// needs lowering.
class CWithoutFileModeOverride
{
public:
    CWithoutFileModeOverride()
    {
        if (::geteuid() != 0) {
            m_bOrdinary = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_bLowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~CWithoutFileModeOverride()
    {
        if (m_bLowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    CWithoutFileModeOverride(const CWithoutFileModeOverride&) = delete;
    CWithoutFileModeOverride& operator=(const CWithoutFileModeOverride&) = delete;
    bool Holds() const { return m_bOrdinary || m_bLowered; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_bOrdinary = false;
    bool m_bLowered = false;
};

const char kQuestion[] = "Unable to OPEN serial communication.\nEnter SIMULATION mode ?";
}  // namespace

// Permission, another holder, a missing port: the start-up question (and
// standard error) says which, on the real serial port of a pseudo-terminal.
TEST_F(ChronzetLink, TheOpenQuestionSaysWhyThePortCannotBeOpened)
{
    m_transport.reset();  // the real serial port
    CPtyDevice device;    // plays no device: nothing answers
    ASSERT_TRUE(device.IsValid());
    const std::string strPty = device.SlavePath();
    const std::string strMissing = m_f.m_dir.File("ttyUSB7");
    CScopedHook<CChronzetPortListerHook> portLister([&] { return std::vector<std::string>{strPty}; });

    struct structAsked
    {
        std::string strBox;
        std::string strStderr;  // the lines of the link
    };
    // Opens at start-up with the port (and the search, unless locked); the
    // answer OK takes the simulator.
    auto ask = [&](const std::string& strPort, bool bComLock) {
        m_f.m_prompt.Clear();
        g_pSettings->COM_A.Set(strPort);
        g_pSettings->ComLock.Set(bComLock);
        m_f.m_prompt.QueueAnswer(IDOK);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Link().Open(m_lanes, false));
        const std::string strErr = testing::internal::GetCapturedStderr();
        Link().Close();
        structAsked asked;
        auto calls = m_f.m_prompt.Calls();
        EXPECT_EQ(calls.size(), 1u);
        if (!calls.empty()) asked.strBox = calls[0].strText;
        std::istringstream lines(strErr);
        for (std::string strLine; std::getline(lines, strLine);)
            if (strLine.find("Lap timer: ") != std::string::npos) asked.strStderr += strLine + "\n";
        return asked;
    };
    const std::string strHeader = "The Chronzet-II device is connected to serial port ";

    {
        SCOPED_TRACE("missing: the ports present are listed");
        structAsked asked = ask(strMissing, true);
        EXPECT_EQ(asked.strBox, strHeader + strMissing + "\n\n" + strMissing +
                                    ": no such port.\nSerial ports present: " + strPty + ".\n\n" + kQuestion);
        EXPECT_EQ(asked.strStderr,
                  "Brexovant: Lap timer: " + strMissing + ": no such port. Serial ports present: " + strPty + ".\n");
    }
    for (bool bLocks : {true, false}) {
        SCOPED_TRACE(bLocks ? "held by another program that locks" : "held in exclusive mode, without a lock");
        CSerialPort holder;
        int nPlain = -1;
        if (bLocks) {
            ASSERT_EQ(holder.Open(strPty), CSerialPort::eOpened);
        } else {
            nPlain = ::open(strPty.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(nPlain, 0);
            ASSERT_EQ(::ioctl(nPlain, TIOCEXCL), 0);
        }
        structAsked asked = ask(strPty, true);
        if (nPlain >= 0) {
            ::ioctl(nPlain, TIOCNXCL);  // (a pseudo-terminal would keep the mode)
            ::close(nPlain);
        }
        EXPECT_EQ(asked.strBox, strHeader + strPty + "\n\n" + strPty + ": in use by another program.\n\n" + kQuestion);
        EXPECT_EQ(asked.strStderr, "Brexovant: Lap timer: " + strPty + ": in use by another program.\n");
    }
    {
        SCOPED_TRACE("not permitted: root:dialout 0660 for a user outside the group");
        struct stat st {};
        ASSERT_EQ(::stat(strPty.c_str(), &st), 0);
        const group* pDialout = ::getgrnam("dialout");
        const gid_t nGroup = pDialout ? pDialout->gr_gid : 65534;
        if (::geteuid() == 0) {
            // Owned by another user, so that root, left without its rights
            // over file modes, is neither the owner nor in the group.
            ASSERT_EQ(::chown(strPty.c_str(), 65534, nGroup), 0);
            ASSERT_EQ(::chmod(strPty.c_str(), 0660), 0);
        } else {
            ASSERT_EQ(::chmod(strPty.c_str(), 0060), 0);  // the owner may not
        }
        std::string strGroup;
        bool bGroupMayOpen = false;
        ASSERT_TRUE(CSerialPort::NodeGroup(strPty, strGroup, bGroupMayOpen));
        structAsked asked;
        {
            CWithoutFileModeOverride ordinary;
            ASSERT_TRUE(ordinary.Holds());
            asked = ask(strPty, true);
        }
        ASSERT_EQ(::chown(strPty.c_str(), st.st_uid, st.st_gid), 0);
        ASSERT_EQ(::chmod(strPty.c_str(), st.st_mode & 07777), 0);
        const std::string strReason = strPty + ": permission denied; the port belongs to group " + strGroup + ".";
        const std::string strMend =
            "To join group " + strGroup + ": sudo usermod -aG " + strGroup + " $USER, then log out and log in again.";
        EXPECT_EQ(asked.strBox, strHeader + strPty + "\n\n" + strReason + "\n" + strMend + "\n\n" + kQuestion);
        EXPECT_EQ(asked.strStderr, "Brexovant: Lap timer: " + strReason + " " + strMend + "\n");
        if (::geteuid() == 0 && pDialout) {
            EXPECT_EQ(strGroup, "dialout");
        }
    }
    {
        SCOPED_TRACE("searched: each port with its own reason");
        structAsked asked = ask(strMissing, false);
        EXPECT_EQ(asked.strBox, strHeader + strMissing + "\nAlso tried: " + strPty + "\n\n" + strMissing +
                                    ": no such port.\n" + strPty + ": opened, but no Chronzet answered.\n" +
                                    "Serial ports present: " + strPty + ".\n\n" + kQuestion);
        EXPECT_EQ(asked.strStderr, "Brexovant: Lap timer: " + strMissing + ": no such port. Serial ports present: " +
                                       strPty + ".\nBrexovant: Lap timer: " + strPty +
                                       ": opened, but no Chronzet answered.\n");
    }
    // None of it changed the port of the setting.
    EXPECT_EQ(g_pSettings->COM_A.Get(), strMissing);
}

// A group is offered only when joining it mends the open: never root's,
// never one the user is in already.
TEST(ChronzetFailureMend, NamesAGroupOnlyWhenJoiningItMends)
{
    using F = CChronzet::structConnectFailure;
    const std::string strJoin = "To join group dialout: sudo usermod -aG dialout $USER, then log out and log in again.";
    const struct
    {
        const char* pszGroup;
        bool bGroupMayOpen;
        CSerialPort::EMembership eMembership;
        std::string strMend;
    } cases[] = {
        {"dialout", true, CSerialPort::eNotMember, strJoin},
        {"dialout", false, CSerialPort::eNotMember, ""},
        {"dialout", true, CSerialPort::eMember, ""},
        {"dialout", true, CSerialPort::eMemberFromNextLogIn, "To use group dialout: log out and log in again."},
        {"root", true, CSerialPort::eNotMember, ""},
        {"0", true, CSerialPort::eNotMember, ""},
        {"", true, CSerialPort::eNotMember, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszGroup) + (c.bGroupMayOpen ? " rw " : " - ") + std::to_string(c.eMembership));
        F failure;
        failure.strPort = "/dev/ttyUSB0";
        failure.eCause = F::eNotPermitted;
        failure.strGroup = c.pszGroup;
        failure.bGroupMayOpen = c.bGroupMayOpen;
        failure.eMembership = c.eMembership;
        EXPECT_EQ(CChronzet::FailureMend(failure), c.strMend);
    }
    // This program's own groups count as its user's; a group nobody is in does not.
    const group* pOwn = ::getgrgid(::getegid());
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(CSerialPort::GroupMembership(pOwn->gr_name), CSerialPort::eMember);
    EXPECT_EQ(CSerialPort::GroupMembership(std::to_string(::getegid())), CSerialPort::eMember);
    EXPECT_EQ(CSerialPort::GroupMembership("no-such-group-here"), CSerialPort::eNotMember);
}

}  // namespace ChronzetTests
