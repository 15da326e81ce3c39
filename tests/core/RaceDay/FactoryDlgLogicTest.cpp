// The test bench's logic without its window: its sequences against
// recording devices (the relays, the sounds, the voice) and the unit test.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/UnitTest.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "DialogViewFakes.h"
#include "Dialogs/Logic/RaceDay/FactoryDlgLogic.h"
#include "RaceDay/RaceDayDlgLogicTest.h"

#include <gtest/gtest.h>

#include <mutex>

namespace FactoryDlgLogicTests {

// Each test gets the race-day fixture, so g_pSettings points at a fresh settings store over a
// private data folder, and prompts are recorded.
class FactoryDlgLogic : public CRaceDayDlgLogicTest
{
};

namespace {
// The relays' device: the mask and every command in order.
class CLoggingRelayDevice : public IPowerRelayDevice
{
public:
    // Reporting a mask lets the relay address single lanes, which is why every power command in
    // the expected log below comes after a mask.
    bool HasPowerMask() override { return true; }
    void SetMask(unsigned char nMask) override { Log(CUtil::FormatC("M%02X", nMask)); }
    void SendPowerOn() override { Log("N"); }
    void SendPowerOff() override { Log("F"); }
    // Always reports the acknowledgement as present, so the test sequence never takes a
    // missing-acknowledgement path.
    double WaitPowerAck(bool& bMissing) override
    {
        bMissing = false;
        return 1.0;
    }
    // Takes the same lock as Log, so a read never interleaves with a command being appended.
    std::string Commands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_str;
    }

private:
    void Log(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Commands are joined by single spaces with none in front: "MFF" and then "F" give "MFF
        // F".
        m_str += (m_str.empty() ? "" : " ") + s;
    }
    std::mutex m_lock;
    std::string m_str;
};

// The test bench with its waits, the announcer's idle wait and the voice recorded.
class CRecordingFactoryLogic : public CFactoryDlgLogic, public IAnnouncerQueue
{
public:
    using CFactoryDlgLogic::CFactoryDlgLogic;
    // Records the status text at the moment a file is queued, which shows whether the file's name
    // was displayed before it was queued.
    void Add(const std::string& s) override { log.push_back("Add(" + s + ") " + m_view.GetText(IDC_FACTORY_STATUS)); }
    void AddSpeech(const std::string& s) override { log.push_back("Speech(" + s + ")"); }
    std::vector<std::string> log;

protected:
    // These overrides make the sequence run at once and put its link, waits, idle waits and speech
    // into one ordered log.
    void EnsureTimingLink() override { log.push_back("Link"); }
    void Wait(int n) override { log.push_back("Wait(" + std::to_string(n) + ")"); }
    void WaitAnnouncerIdle() override { log.push_back("Idle"); }
    void Speak(const std::string& s) override { log.push_back("Speak(" + s + ")"); }
};
}  // namespace

TEST_F(FactoryDlgLogic, FactoryRelayTestPowersEachLaneInTurn)
{
    g_pSettings->IndividualPowerRelay.Set(true);
    CLoggingRelayDevice device;
    // Dropped first so that the relay used in this test is created while the logging device is
    // installed.
    CPowerRelay::DestroyInstance();
    CScopedService<CPowerRelayDeviceSeam> deviceInstalled(&device);
    CRecordingDialogView view;
    CRecordingFactoryLogic logic(view);
    logic.OnBnClickedButtonRelayTest();
    std::string strExpected = "MFF F";
    // All lanes are masked and switched off first, then each lane i gets mask 1 << i, on and off;
    // lane 3, for example, adds " M08 N F".
    for (int i = 0; i < 8; ++i) strExpected += CUtil::FormatC(" M%02X N F", 1 << i);
    EXPECT_EQ(device.Commands(), strExpected);
    // The link first, then 500 ms after each switch.
    ASSERT_EQ(logic.log.size(), 17u);
    EXPECT_EQ(logic.log[0], "Link");
    for (size_t i = 1; i < logic.log.size(); ++i) EXPECT_EQ(logic.log[i], "Wait(500)");
    // All lanes off at the end, the stored state kept.
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerOff);
    CPowerRelay::DestroyInstance();
}

TEST_F(FactoryDlgLogic, FactorySoundVoiceAndUnitTests)
{
    g_pSettings->Language.Set("Deutsch");
    CRecordingDialogView view;
    CRecordingFactoryLogic logic(view);
    logic.InitDialog();
    EXPECT_EQ(view.GetText(IDC_FACTORY_LANGUAGE), "Deutsch");
    CScopedService<CAnnouncerQueueSeam> announcerQueueInstalled(&logic);

    // Each file shown, 100 ms, queued, played to its end, 400 ms.
    logic.OnBnClickedButtonSounds();
    const std::vector<std::string>& files = CFactoryDlgLogic::SoundFiles();
    // The list's size and a few fixed positions pin down its order, including the last entry,
    // which is taken from another folder.
    ASSERT_EQ(files.size(), 82u);
    EXPECT_EQ(files.front(), "Point.wav");
    EXPECT_EQ(files[22], "Winner.wav");
    EXPECT_EQ(files[68], "InvalidTime.wav");
    EXPECT_EQ(files.back(), "..\\Common\\StartBeepGo.wav");
    // Four entries per file: 82 files give 328 entries.
    ASSERT_EQ(logic.log.size(), 4 * files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(logic.log[4 * i], "Wait(100)");
        // The status text equals the file name at the moment Add is called.
        EXPECT_EQ(logic.log[4 * i + 1], "Add(" + files[i] + ") " + files[i]);
        EXPECT_EQ(logic.log[4 * i + 2], "Idle");
        EXPECT_EQ(logic.log[4 * i + 3], "Wait(400)");
    }
    EXPECT_EQ(view.GetText(IDC_FACTORY_STATUS), "...");

    // The voice speaks first, then the three numbers are queued.
    logic.log.clear();
    // Cleared so the voice's Add entries show an empty status and end in a bare space.
    view.texts[IDC_FACTORY_STATUS].clear();
    logic.OnBnClickedButtonvoice();
    EXPECT_EQ(logic.log, (std::vector<std::string>{"Speak(1 2 3 this is a test)", "Add(one.wav) ", "Add(two.wav) ",
                                                   "Add(three.wav) "}));

    logic.OnBnClickedButtonUnitTest();
    ASSERT_EQ(Calls().size(), 1u);
    // Compared with a fresh run of the unit test, so the dialog must show exactly that result
    // after its prefix.
    EXPECT_EQ(Calls()[0].strText, "Result of Unit test: " + CUnitTest().Run());
    EXPECT_EQ(Calls()[0].strText.rfind("Result of Unit test: Test OK\n", 0), 0u);
}

}  // namespace FactoryDlgLogicTests
