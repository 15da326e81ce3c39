// The track power relays against a recording device: commands, masks, power
// states, the power-off stamps, the lane records and the history lines.
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace PowerRelayTests {

namespace {
// Plays the lap-timer device: keeps every command as text ("M0f", "N", "F")
// and answers each power command with the next scripted time stamp
// (negative: no acknowledge).
class CRecordingDevice : public IPowerRelayDevice
{
public:
    // When a case sets this false, the relay sends no mask commands at all, including the "Mff "
    // at creation.
    bool HasPowerMask() override { return bPowerMask; }
    void SetMask(unsigned char nMask) override
    {
        char sz[8];
        // Two lowercase hex digits, so mask 15 logs "M0f "; the trailing blank separates the
        // commands in the log.
        std::snprintf(sz, sizeof sz, "M%02x ", nMask);
        Log(sz);
    }
    void SendPowerOn() override { Log("N "); }
    void SendPowerOff() override { Log("F "); }
    // Takes the next scripted stamp, or 1.0 once the script is empty, which is why the table
    // expects timestamp=1.000. A negative entry sets bMissing and returns 0.0. It locks because
    // the last test switches from a second thread.
    double WaitPowerAck(bool& bMissing) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        double d = 1.0;
        if (!acks.empty()) {
            d = acks.front();
            acks.pop_front();
        }
        bMissing = d < 0;
        return bMissing ? 0.0 : d;
    }
    // Returns a copy taken under the lock, so the caller can compare it while other threads keep
    // logging.
    std::string Commands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_strLog;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strLog.clear();
    }

    bool bPowerMask = true;
    std::deque<double> acks;

private:
    void Log(const char* psz)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strLog += psz;
    }
    std::mutex m_lock;
    std::string m_strLog;
};

// Keeps each history line with its stamp in two parallel vectors, where index i of one matches
// index i of the other.
class CRecordingHistory : public IHistoryLog
{
public:
    void WriteEvent(const std::string& strText, double dTime) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.push_back(strText);
        times.push_back(dTime);
    }
    std::mutex m_lock;
    std::vector<std::string> lines;
    std::vector<double> times;
};

class CRecordingTrackCall : public CNullTrackCallControl
{
public:
    // ORs in the mask of each deferred lane; the table resets nPending before each case.
    void AddPendingLanes(uint8_t nMask) override { nPending |= nMask; }
    uint8_t nPending = 0;
};

class PowerRelay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each fixture gets its own settings file in the fixture's folder, reached through the
        // global that the relay code reads.
        m_pStore = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        g_pSettings = m_pStore.get();
        // Every lane record starts with nEntry -1 before a test sets its own.
        for (structLane& r : m_lanes) r.nEntry = -1;
    }
    // The relay stamps its power-offs by the program's clock, which it makes
    // when it first needs it: the clock's threads end before the fixture's
    // trace log does.
    void TearDown() override
    {
        CPowerRelay::DestroyInstance();
        CWatch::DestroyInstance();
        g_pSettings = nullptr;
    }
    CPowerRelay& Relay() { return *CPowerRelay::GetInstance(); }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pStore;
    CRecordingDevice m_device;
    CRecordingHistory m_history;
    // Each service is declared after the recorder it installs, so it is installed after that
    // recorder is built and removed before it is destroyed.
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    CRecordingTrackCall m_trackCall;
    CScopedService<CTrackCallControlSeam> m_trackCallControlInstalled{&m_trackCall};
    structLane m_lanes[LANE_RECORD_COUNT];
    CScopedService<CPowerRelayDeviceSeam> m_deviceInstalled{&m_device};
    // The relay works on this fixture's array of LANE_RECORD_COUNT records, which the tests read
    // directly as m_lanes[i].
    CScopedService<CPowerRelayLanesSeam> m_lanesInstalled{m_lanes};
};

struct structRelayCase
{
    const char* pszName;
    bool bIndividual, bReversed, bPowerMask;
    // Runs on the relay after its creation, so the creation commands are checked separately and
    // are left out of pszCommands.
    std::function<void(CPowerRelay&)> run;  // after creation
    const char* pszCommands;                // sent by run (creation not included)
    int nState;
    std::vector<std::string> history;       // lines written by run
};
}  // namespace

TEST_F(PowerRelay, SwitchTable)
{
    const std::vector<structRelayCase> cases = {
        {"mask 0 without individual relays switches the track off", false, false, true,
         [](CPowerRelay& r) { r.PowerOn(0, 1); }, "F ", 1, {"PowerOff mask=00 timestamp=1.000"}},
        {"... and with reversed relays sends the power-on command", false, true, true,
         [](CPowerRelay& r) { r.PowerOn(0, 1); }, "N ", 1, {"PowerOff mask=00 timestamp=1.000"}},
        {"mask 0 with individual relays sends the mask, then power on", true, false, true,
         [](CPowerRelay& r) { r.PowerOn(0, 1); }, "M00 N ", 1, {"PowerOn mask=00 timestamp=1.000"}},
        {"a device without lane mask gets no mask", true, false, false,
         [](CPowerRelay& r) { r.PowerOn(0, 1); }, "N ", 1, {"PowerOn mask=00 timestamp=1.000"}},
        {"reversed relays exchange both commands", true, true, true,
         [](CPowerRelay& r) { r.PowerOn(0x0F, 1); r.PowerOff(0x0F, 0); }, "M0f F N ", 0,
         {"PowerOn mask=0f timestamp=1.000", "PowerOff mask=0f timestamp=1.000"}},
        {"the same mask twice is sent once", true, false, true,
         [](CPowerRelay& r) { r.PowerOn(0x0F, 1); r.PowerOn(0x0F, 1); }, "M0f N N ", 1,
         {"PowerOn mask=0f timestamp=1.000", "PowerOn mask=0f timestamp=1.000"}},
        {"without individual relays the mask is kept but never sent", false, false, true,
         [](CPowerRelay& r) { r.PowerOn(0x0F, 1); }, "N ", 1, {"PowerOn mask=0f timestamp=1.000"}},
        {"state 6 keeps the stored state", true, false, true,
         [](CPowerRelay& r) { r.PowerOff(0xFF, 3); r.PowerOff(0xFF, 6); r.PowerOn(0x01, 6); }, "F F M01 N ", 3,
         {"PowerOff mask=ff timestamp=1.000", "PowerOff mask=ff timestamp=1.000", "PowerOn mask=01 timestamp=1.000"}},
        {"a deferred lane while the power is off goes to the track call", true, false, true,
         [](CPowerRelay& r) { r.LaneOn(3, true); }, "", 0, {}},
        {"a deferred lane while the power is on is powered at once", true, false, true,
         [](CPowerRelay& r) { r.PowerOn(0x01, 1); r.LaneOn(3, true); }, "M01 N M08 N ", 1,
         {"PowerOn mask=01 timestamp=1.000", "PowerOn mask=08 timestamp=1.000"}},
        {"lane on and off never change the state", true, false, true,
         [](CPowerRelay& r) { r.LaneOn(2, false); r.LaneOff(2); }, "M04 N F ", 0,
         {"PowerOn mask=04 timestamp=1.000", "PowerOff mask=04 timestamp=1.000"}},
    };
    // Each case sets the relay settings and device, then destroys the relay, so the next Relay()
    // call recreates it under that case's setup with a fresh state.
    for (const structRelayCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_pSettings->IndividualPowerRelay.Set(c.bIndividual);
        g_pSettings->ReversedPowerRelay.Set(c.bReversed);
        m_device.bPowerMask = c.bPowerMask;
        m_device.Clear();
        m_history.lines.clear();
        m_trackCall.nPending = 0;
        CPowerRelay::DestroyInstance();
        // Creation selects every lane on a device with a lane mask, whatever the setting.
        Relay();
        // "Mff " is the full mask 0xFF, sent only when the device has a lane mask.
        EXPECT_EQ(m_device.Commands(), c.bPowerMask ? "Mff " : "");
        m_device.Clear();
        c.run(Relay());
        EXPECT_EQ(m_device.Commands(), c.pszCommands);
        EXPECT_EQ(Relay().GetState(), c.nState);
        EXPECT_EQ(m_history.lines, c.history);
    }
    // The deferred lane of the table's power-off case.
    CPowerRelay::DestroyInstance();
    m_trackCall.nPending = 0;
    Relay().LaneOn(3, true);
    EXPECT_EQ(m_trackCall.nPending, 0x08);
    EXPECT_EQ(Relay().GetPoweredLanes(), 0);
}

TEST_F(PowerRelay, PoweredLanesAndPowerOffStamps)
{
    // The stamps are used in order: 12.5 for the power-on, then 14.25, 20.0 and 21.0 for the three
    // power-offs.
    m_device.acks = {12.5, 14.25, 20.0, 21.0};
    EXPECT_EQ(Relay().PowerOn(0x0F, 1), 12.5);  // lanes 1 to 4
    EXPECT_EQ(m_history.lines.back(), "PowerOn mask=0f timestamp=12.500");
    EXPECT_EQ(m_history.times.back(), 12.5);
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x0F);
    EXPECT_TRUE(Relay().IsPowerOnFlag());
    // Bit i of the mask maps to lane record i, so mask 0x0F marks records 0 to 3 as powered and
    // changed, and leaves 4 to 7 untouched.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_lanes[i].bPowered, i < 4 ? 1 : 0);
        EXPECT_EQ(m_lanes[i].bPowerChanged, i < 4 ? 1 : 0);
    }

    // Mask 0x03 leaves 0x0F & ~0x03 = 0x0C powered. Even so, the power-on flag drops, and state 6
    // keeps the state 1 stored by the power-on.
    EXPECT_EQ(Relay().PowerOff(0x03, 6), 14.25);
    EXPECT_EQ(Relay().GetPowerOffTime(), 14.25);
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x0C);
    EXPECT_FALSE(Relay().IsPowerOnFlag());
    EXPECT_EQ(Relay().GetState(), 1);
    EXPECT_EQ(Relay().PowerOff(0xFF, 0), 20.0);
    EXPECT_EQ(Relay().GetPowerOffTime(), 20.0);
    // Saved here so the next call can show that a power-off with nothing powered keeps the same
    // clock.
    const uint32_t nClock = Relay().GetPowerOffClock();
    // Nothing powered any more: the stamps of the last real power-off stay.
    EXPECT_EQ(Relay().PowerOff(0xFF, 0), 21.0);
    EXPECT_EQ(Relay().GetPowerOffTime(), 20.0);
    EXPECT_EQ(Relay().GetPowerOffClock(), nClock);
    EXPECT_EQ(m_history.lines.back(), "PowerOff mask=ff timestamp=21.000");
    // A power-on clears them.
    Relay().PowerOn(0x01, 1);
    EXPECT_EQ(Relay().GetPowerOffTime(), 0.0);
    EXPECT_EQ(Relay().GetPowerOffClock(), 0u);
}

TEST_F(PowerRelay, ActiveAndOccupiedLanes)
{
    // With four lanes on the track, records 4 and beyond fall outside it, which excludes record 5
    // although it counts.
    g_pSettings->NumberOfLanes.Set(4);
    m_lanes[0].bCounting = 1;
    m_lanes[1].bCounting = 1;
    m_lanes[1].bStopAndGo = 1;  // serves a penalty: stays off
    m_lanes[2].bCounting = 0;
    m_lanes[3].bCounting = 1;
    m_lanes[5].bCounting = 1;  // beyond the lanes of the track
    m_lanes[2].nEntry = 7;
    m_lanes[6].nEntry = 3;
    // 2.0 and 3.0 go to the setup switches, so the power-off time is 3.0 and nothing is powered.
    // 4.0 and 5.0 go to the two calls under test.
    m_device.acks = {2.0, 3.0, 4.0, 5.0};
    Relay().PowerOn(0x80, 1);
    Relay().PowerOff(0xFF, 0);
    m_device.Clear();

    EXPECT_EQ(Relay().AllActiveLanesOn(), 4.0);
    // Only records 0 and 3 are counting, inside the track, and not serving a stop-and-go, which
    // gives mask 0x09.
    EXPECT_EQ(m_device.Commands(), "M09 N ");
    EXPECT_EQ(Relay().GetState(), 1);
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x09);
    EXPECT_EQ(Relay().GetPowerOffTime(), 3.0);  // left as it was

    m_device.Clear();
    EXPECT_EQ(Relay().OccupiedLanesOn(), 5.0);
    // Record 2 has an entry and lies on the track, while record 6 lies beyond it, so the mask is
    // 0x04 and the powered lanes become 0x09 | 0x04 = 0x0D.
    EXPECT_EQ(m_device.Commands(), "M04 N ");
    EXPECT_EQ(Relay().GetPoweredLanes(), 0x0D);
    EXPECT_EQ(m_history.lines.back(), "PowerOn mask=04 timestamp=5.000");
}

// A missing acknowledge is reported without a window held under the relay
// lock: the message is non-modal and comes when another thread can already
// switch again.
TEST_F(PowerRelay, MissingAcknowledgeIsReportedAfterTheLockIsReleased)
{
    // While the message is posted, this starts another thread that switches lane 5 off and waits
    // up to five seconds for it. If the relay still held its lock, that thread would block and the
    // flag would stay false.
    class CProbePrompt : public CRecordingPrompt
    {
    public:
        void NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                        std::function<void()> onClosed) override
        {
            auto other = std::async(std::launch::async, [] { CPowerRelay::GetInstance()->LaneOff(5); });
            bOtherThreadSwitched = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            CRecordingPrompt::NonModalMessageUntilClosed(strText, strCaption, std::move(onClosed));
        }
        bool bOtherThreadSwitched = false;
    } prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    // -1.0 makes the power-on miss its acknowledge and return 0.0. The probe's LaneOff(5) then
    // takes 2.0, which gives the "PowerOff mask=20" line (bit 5).
    m_device.acks = {-1.0, 2.0};
    EXPECT_EQ(Relay().PowerOn(0xFF, 1), 0.0);

    auto calls = prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].bNonModal);
    EXPECT_EQ(calls[0].strText.rfind("Failure to receive PowerOn/PowerOff acknowledge from Chronzet.\n\n", 0), 0u);
    EXPECT_TRUE(prompt.bOtherThreadSwitched);
    // The switch is still recorded, with time stamp 0.
    ASSERT_EQ(m_history.lines.size(), 2u);
    EXPECT_EQ(m_history.lines[0], "PowerOn mask=ff timestamp=0.000");
    EXPECT_EQ(m_history.lines[1], "PowerOff mask=20 timestamp=2.000");
    EXPECT_EQ(Relay().GetState(), 1);

    // While its box stands, more missing acknowledges stack no boxes; once
    // it is closed, the next one shows one again.
    m_device.acks = {-1.0, -1.0, -1.0};
    Relay().PowerOff(0xFF, 0);
    Relay().PowerOn(0x0F, 1);
    EXPECT_EQ(prompt.OpenBoxes(), 1u);
    EXPECT_EQ(prompt.Calls().size(), 1u);
    prompt.CloseBoxes();
    Relay().PowerOff(0xFF, 0);
    EXPECT_EQ(prompt.OpenBoxes(), 1u);
    EXPECT_EQ(prompt.Calls().size(), 2u);
    // Two lines from before, the three switches here, and one from the probe that runs again when
    // the second box is shown.
    EXPECT_EQ(m_history.lines.size(), 6u);  // every switch recorded all the same (the probe's too)
}

}  // namespace PowerRelayTests
