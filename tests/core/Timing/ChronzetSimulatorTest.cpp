/*
 * Runs the simulated lap-timer device byte by byte and checks what it queues back to the host, its
 * parser state and its time multiplier. Each case gets a new simulator on a race clock held at
 * 1234 ms. The case writes host bytes, may then inject lane or power events, and finally drains
 * the queue. Expected stamps come from CScriptedTransport::Count, so the cases never spell out the
 * stamp encoding themselves. A second test checks that closing empties the queue and that a read
 * afterwards returns at once, leaving its output byte alone.
 */
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/ScriptedTransport.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace ChronzetSimulatorTests {

namespace {
// The race clock on a hand-stepped timer, standing at 1234 ms.
class CFixedClock
{
public:
    CFixedClock()
    {
        // Members are built before this body runs, so the factory hook already stands here: the
        // watch gets its timer from the lambda, which sets m_pTimer before Step is called.
        CWatch::GetInstance();
        m_pTimer->Step(1234);
    }
    // The destructor body runs before the members are destroyed, so the watch goes while the timer
    // hook is still installed.
    ~CFixedClock() { CWatch::DestroyInstance(); }

private:
    // Not owning: the unique_ptr made in the lambda goes to whoever calls the factory.
    CManualMillisecondTimer* m_pTimer = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[this] {
        auto p = std::make_unique<CManualMillisecondTimer>();
        m_pTimer = p.get();
        return p;
    }};
};

std::string Drain(CChronzetSimulator& sim)
{
    std::string out;
    // Counting first means ReadByte is called only for bytes already queued, so the drain never
    // waits on an empty queue.
    size_t n = sim.GetQueuedCount();
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = 0;
        if (!sim.ReadByte(&b, nullptr)) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}
}  // namespace

TEST(ChronzetSimulator, EdgeCases)
{
    CFixedClock clock;
    ASSERT_EQ(CWatch::GetInstance()->GetTime(), 1234u);
    struct Case {
        const char* name;
        std::string written;                          // host to device
        std::function<void(CChronzetSimulator&)> act;  // injections after the writes
        std::string queued;                           // device to host
        int state;
        int multiplier;
    };
    // The stamp of the fixed clock at multiplier 1, shared by most cases.
    const std::string count1234 = CScriptedTransport::Count(1234);
    // Lanes are reported one higher than injected (lane 0 as '1', lane 7 as '8'), and after 'Z'
    // every stamp is ten times the milliseconds: 1234 gives 12340, and 1500 gives 15000.
    const std::vector<Case> cases = {
        {"initialise: six dots, the boot line and a line feed", ">R", nullptr, "......> ChronzetII - 2.4-SIM\n", 0, 1},
        {"blind time skips its two bytes", Bytes({'>', 'B', 0x01, 0xF4}), nullptr, "", 0, 1},
        {"blind time bytes that look like commands are skipped", Bytes({'>', 'B', '>', 'R'}), nullptr, "", 0, 1},
        {"lane mask skips one byte", Bytes({'>', 'M', 'R'}), nullptr, "", 0, 1},
        {"bytes before '>' are ignored", "RNF>", nullptr, "", 1, 1},
        {"characters outside B..Z keep waiting for a command", Bytes({'>', 'A', 0x10, '[', 'N'}), nullptr,
         ">N" + count1234, 0, 1},
        {"decoder mode: its argument is ignored, still waiting", Bytes({'>', 'J', 0x10}), nullptr, "", 1, 1},
        {"power on and off are acknowledged with the time", ">N>F", nullptr, ">N" + count1234 + ">F" + count1234, 0, 1},
        {"high resolution multiplies the stamps by ten", ">ZN", nullptr, ">N" + CScriptedTransport::Count(12340), 0, 10},
        {"lane 8 and lane -1 queue nothing", "", [](CChronzetSimulator& s) { s.InjectLaneNow(8); s.InjectLaneNow(-1); s.InjectLaneAt(8, 5); },
         "", 0, 1},
        {"lane now carries the current stamp", "", [](CChronzetSimulator& s) { s.InjectLaneNow(7); }, ">8" + count1234, 0, 1},
        {"after Z, lane at 1500 ms counts 15000", ">Z", [](CChronzetSimulator& s) { s.InjectLaneAt(0, 1500); },
         ">1" + CScriptedTransport::Count(15000), 1, 10},
        {"power injection: on is 'D', off is 'A'", "", [](CChronzetSimulator& s) { s.InjectPower(true); s.InjectPower(false); },
         ">D" + count1234 + ">A" + count1234, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, so the parser state and multiplier of one case never
        // reach the next.
        CChronzetSimulator sim;
        ASSERT_TRUE(sim.Open("ignored"));
        // Bytes go in one at a time, and the state checked below is where the last byte left the
        // parser; for "RNF>", the leading bytes are ignored and '>' leaves state 1.
        for (char ch : c.written) EXPECT_TRUE(sim.WriteByte(static_cast<unsigned char>(ch), nullptr));
        if (c.act) c.act(sim);
        EXPECT_EQ(Drain(sim), c.queued);
        EXPECT_EQ(sim.GetParserState(), c.state);
        EXPECT_EQ(sim.GetMultiplier(), c.multiplier);
    }
}

TEST(ChronzetSimulator, ReadOnAClosedSimulatorEndsWithoutAByte)
{
    CFixedClock clock;
    CChronzetSimulator sim;
    ASSERT_TRUE(sim.Open(""));
    // Queues one lane message, so closing has something to discard.
    sim.InjectLaneNow(0);
    sim.Close();
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_EQ(sim.GetQueuedCount(), 0u);  // closing empties the queue
    // A sentinel value: it is still 0x5A afterwards only if the failed read never wrote the byte.
    unsigned char b = 0x5A;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(sim.ReadByte(&b, nullptr));
    // Waiting, it would wait for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(b, 0x5A);
}

}  // namespace ChronzetSimulatorTests
