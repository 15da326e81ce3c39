// The link message queue, the outbox's message layouts, the start
// synchronisation and the link-role predicates.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "LinkFakes.h"
#include "Platform/Sockets/LittleEndian.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace LinkOutboxTests {

namespace {

// Copies the n bytes at p into a vector of their own, so the copy can still be compared once the
// block it came from is freed.
std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::uint32_t n)
{
    return std::vector<std::uint8_t>(p, p + n);
}

// Pops every message of the outbox (bytes as queued).
std::vector<std::vector<std::uint8_t>> Drain()
{
    std::vector<std::vector<std::uint8_t>> messages;
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    std::uint32_t nLength = 0;
    // The loop ends on the first null from PopMessage, and each block is copied before FreeMessage
    // releases it.
    while (std::uint8_t* p = pOutbox->PopMessage(&nLength)) {
        messages.push_back(Bytes(p, nLength));
        pOutbox->FreeMessage(p);
    }
    return messages;
}

class LinkOutboxTest : public ::testing::Test
{
protected:
    // Each test gets fresh singletons because the sync state, the role and the outbox are
    // destroyed here. m_link and m_foundation are destroyed only after this body runs, so all
    // three singletons are gone before the fakes they were built over.
    ~LinkOutboxTest() override
    {
        CSyncState::DestroyInstance();
        CLinkRole::DestroyInstance();
        CLinkOutbox::DestroyInstance();
    }
    // Declared before m_link, so it is constructed first and destroyed last.
    CFoundationFixture m_foundation;
    CLinkFakesFixture m_link;
};

}  // namespace

// The data signal comes up with the first push and stays up while any block is left. Here it is
// still set before the third pop and falls only after the last block is taken. BlockLength reads
// from a popped block the same length that Pop returns.
TEST(QueueTest, PopsInOrderWithLengthsAndKeepsTheDataEventWhileNotEmpty)
{
    CQueue queue;
    EXPECT_FALSE(queue.IsDataSignalled());
    const std::string parts[] = {"A", "BB", "CCC"};
    queue.Push(parts[0].data(), 1);
    EXPECT_TRUE(queue.IsDataSignalled());
    queue.Push(parts[1].data(), 2);
    queue.Push(parts[2].data(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(queue.IsDataSignalled());
        std::uint32_t nLength = 0;
        std::uint8_t* p = queue.Pop(&nLength);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(nLength, parts[i].size());
        EXPECT_EQ(CQueue::BlockLength(p), parts[i].size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p), nLength), parts[i]);
        CQueue::FreeBlock(p);
    }
    EXPECT_FALSE(queue.IsDataSignalled());
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    CQueue::FreeBlock(nullptr);  // accepted and ignored
}

TEST(QueueTest, ClearEmptiesAndAWaiterWakesOnAPushFromAnotherThread)
{
    CQueue queue;
    queue.Push("x", 1);
    queue.Push("y", 1);
    // Clear drops both blocks and lowers the data signal, so the 10 ms wait below times out and
    // returns false.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.IsDataSignalled());
    EXPECT_FALSE(queue.WaitForData(10));

    // The producer pushes about 20 ms in. The main thread's wait, with its 10 s limit, returns
    // true on that push rather than on timing out.
    std::thread producer([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Push("z", 1);
    });
    EXPECT_TRUE(queue.WaitForData(10000));
    producer.join();
    // One block is still queued, so waiting did not take the block the producer pushed.
    EXPECT_EQ(queue.GetCount(), 1u);
    queue.Push("w", 1);  // left in the queue: freed by its destructor
}

TEST(QueueTest, EachProducerFillsOnlyItsShareAndItsBlocksCanBeDiscarded)
{
    CQueue queue;
    // The quota per producer, read with the comment below: three messages or 100 bytes.
    const structQueueShare share{3, 100};
    const std::uint8_t bytes[60] = {};
    // One attempted push: the producer, its length, and whether PushShared is expected to accept
    // it.
    struct Push
    {
        std::int32_t nProducer;
        std::uint32_t nLength;
        bool bQueued;
    };
    // Three messages or 100 bytes each, whichever comes first; this copy's
    // own pushes (producer 0, Push) count for nobody.
    for (const Push& p : std::vector<Push>{{1, 10, true},
                                           {1, 10, true},
                                           {2, 60, true},
                                           {1, 10, true},
                                           {1, 1, false},   // a fourth message
                                           {2, 41, false},  // 101 bytes
                                           {2, 40, true}}) {
        // Producer 1 reaches three messages at 30 bytes, so its fourth push is refused. Producer 2
        // at 60 bytes is refused 41 more (101) but takes 40 (exactly 100), so the byte limit
        // includes its bound.
        SCOPED_TRACE(std::to_string(p.nProducer) + "/" + std::to_string(p.nLength));
        EXPECT_EQ(queue.PushShared(p.nProducer, bytes, p.nLength, share), p.bQueued);
    }
    ASSERT_TRUE(queue.Push(bytes, 5));
    // Six blocks in all: three from producer 1, two from producer 2 and the plain push. The bytes
    // are 30 + 100 + 5 = 135.
    EXPECT_EQ(queue.GetCount(), 6u);
    EXPECT_EQ(queue.GetBytes(), 135u);
    EXPECT_EQ(queue.GetCountFrom(1), 3u);
    // A popped block frees its place in the share.
    std::uint32_t nLength = 0;
    // The first block queued is producer 1's first 10 bytes. Popping it leaves producer 1 two
    // blocks, so one more of its pushes fits again.
    CQueue::FreeBlock(queue.Pop(&nLength));
    EXPECT_EQ(nLength, 10u);
    EXPECT_TRUE(queue.PushShared(1, bytes, 10, share));
    // Discarding one producer keeps the others' blocks in their order.
    EXPECT_EQ(queue.DiscardFrom(1), 3u);
    // Nothing of producer 1 is left, so a second discard removes nothing.
    EXPECT_EQ(queue.DiscardFrom(1), 0u);
    std::vector<std::uint32_t> lengths;
    while (std::uint8_t* p = queue.Pop(&nLength)) {
        lengths.push_back(nLength);
        CQueue::FreeBlock(p);
    }
    // What remains is producer 2's 60 and 40 and the 5-byte plain push, in the order they were
    // queued. Popping all of them brings the byte count to zero, and producer 2 can fill its share
    // again.
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{60, 40, 5}));
    EXPECT_EQ(queue.GetBytes(), 0u);
    EXPECT_TRUE(queue.PushShared(2, bytes, 60, share));
}

TEST(QueueTest, TheStopEventWinsOverTheDataEventAndWakesAWaiter)
{
    CQueue queue;
    // An empty queue with no stop runs the 10 ms out and reports a timeout.
    EXPECT_EQ(queue.WaitForDataOrStop(10), CQueue::eWaitTimeout);
    queue.Push("a", 1);
    EXPECT_EQ(queue.WaitForDataOrStop(10), CQueue::eWaitData);
    CQueue::FreeBlock(queue.Pop());

    std::thread stopper([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.SignalStop();
    });
    // A limit of -1 makes the wait end only on a signal, here the stop raised about 20 ms in.
    EXPECT_EQ(queue.WaitForDataOrStop(-1), CQueue::eWaitStop);
    stopper.join();
    queue.Push("b", 1);
    // The stop stays raised, and with both a block and the stop pending the wait reports stop,
    // even with a zero timeout.
    EXPECT_EQ(queue.WaitForDataOrStop(0), CQueue::eWaitStop);
    EXPECT_TRUE(queue.IsStopSignalled());
}

TEST_F(LinkOutboxTest, BareCommandAndTextSubCommandsHaveTheirLayoutByteForByte)
{
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    // The first 32-bit little-endian field of each message holds its total size, and the second is
    // zero here. A text sub-command adds the text and five zero bytes to the 16-byte header, so an
    // empty text gives 21 bytes and this 30-character text gives 16 + 30 + 5 = 51.
    pOutbox->PostCommand(eCMD_CLOSE_SERVER);
    pOutbox->PostRemoteCommand(eREMOTE_COMMAND_START, "");
    const std::string strText = "TrackNumber=2 NumberOfLanes=4 ";  // 30 characters
    ASSERT_EQ(strText.size(), 30u);
    pOutbox->PostRemoteCommand(eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA, strText);

    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 3u);

    // A bare command is the 16-byte header alone, its size field holding 16.
    const std::vector<std::uint8_t> bare = {16, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(messages[0], bare);

    const std::vector<std::uint8_t> start = {21, 0, 0, 0, 0, 0, 0, 0, 102, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(messages[1], start);

    const auto& config = messages[2];
    ASSERT_EQ(config.size(), 51u);
    EXPECT_EQ(ReadInt32LE(config.data()), 51);
    EXPECT_EQ(ReadInt32LE(config.data() + 4), 0);
    // Both remote commands carry 102 in the third field. The fourth field differs between them: 6
    // for the start, 4 for the configuration data.
    EXPECT_EQ(ReadInt32LE(config.data() + 8), 102);
    EXPECT_EQ(ReadInt32LE(config.data() + 12), 4);
    EXPECT_EQ(std::string(config.begin() + 16, config.begin() + 46), strText);
    // The five bytes after the text are all zero.
    for (size_t i = 46; i < 51; ++i) EXPECT_EQ(config[i], 0) << "byte " << i;
}

TEST_F(LinkOutboxTest, ATextCommandLongerThanALinkedCopyAcceptsIsNotPosted)
{
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    // 65536 - 21 characters plus the 21 bytes of framing come to exactly 65536 bytes. That is
    // still accepted, with nothing logged.
    EXPECT_TRUE(pOutbox->PostRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(65536 - 21, 'e')));
    EXPECT_TRUE(m_link.m_log.lines.empty());
    // One more character makes 65537 bytes. The post returns false, queues nothing and logs one
    // line giving the size and the limit, so Drain finds only the first message.
    EXPECT_FALSE(pOutbox->PostRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(65536 - 20, 'e')));
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), 65536u);
    ASSERT_EQ(m_link.m_log.lines.size(), 1u);
    EXPECT_EQ(m_link.m_log.lines[0].first,
              "eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA not sent: 65537 bytes, more than a linked copy accepts (65536)");
}

TEST_F(LinkOutboxTest, ARowOfDriverDashIsNeverPosted)
{
    struct structCase
    {
        const char* pszDriver;
        bool bPosted;
    };
    // Only a driver exactly "-" is held back. Text that starts with, ends in or is shorter than
    // "-" is posted.
    const structCase cases[] = {{"-", false}, {"-x", true}, {"", true}, {" -", true}, {"Anna", true}};
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszDriver);
        structScoreboardRecord record;
        record.strDriver = c.pszDriver;
        EXPECT_EQ(CLinkOutbox::GetInstance()->PostScoreboardRecord(record), c.bPosted);
        const auto messages = Drain();
        ASSERT_EQ(messages.size(), c.bPosted ? 1u : 0u);
        if (c.bPosted) {
            // A posted record is 168 bytes whether its driver text is empty or four characters.
            EXPECT_EQ(messages[0].size(), 168u);
        }
    }
}

TEST_F(LinkOutboxTest, DestroyingTheOutboxFreesQueuedMessagesAndANewOneStartsEmpty)
{
    CLinkOutbox::GetInstance()->PostCommand(eCMD_PING);
    CLinkOutbox::GetInstance()->PostCommand(eCMD_PING);
    CLinkOutbox::DestroyInstance();
    // GetInstance after DestroyInstance builds a new outbox, and the two pings queued on the old
    // one are not in it.
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
}

TEST_F(LinkOutboxTest, BroadcastRemoteStartPostsOnlyOnTheVirtualLanesServer)
{
    struct structCase
    {
        long nMode;
        bool bServer, bClient, bPosted;
    };
    // Only the server in coordination mode 3 posts. The client in mode 3, no side in mode 3, and
    // the server in modes 0 to 2 post nothing.
    const structCase cases[] = {
        {3, true, false, true},  {3, false, true, false}, {3, false, false, false},
        {2, true, false, false}, {1, true, false, false}, {0, true, false, false},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << " server " << c.bServer << " client " << c.bClient);
        m_link.m_settings.nCoordinationMode = c.nMode;
        m_link.m_runtime.bServer = c.bServer;
        m_link.m_runtime.bClient = c.bClient;
        BroadcastRemoteStart();
        const auto messages = Drain();
        ASSERT_EQ(messages.size(), c.bPosted ? 1u : 0u);
        if (c.bPosted) {
            structRemoteCommand cmd;
            // The one message decodes as the start sub-command with empty text.
            ASSERT_TRUE(DecodeRemoteCommand(messages[0].data(), messages[0].size(), cmd));
            EXPECT_EQ(cmd.nSubCommand, eREMOTE_COMMAND_START);
            EXPECT_EQ(cmd.strText, "");
        }
    }
}

TEST_F(LinkOutboxTest, SyncTransitionsPostAndLogOncePerChangeOnEachRunningSide)
{
    m_link.m_runtime.bClient = true;
    m_link.m_runtime.nClientSocket = 312;
    m_link.m_runtime.strClientName = "Club A";
    CSyncState* pSync = CSyncState::GetInstance();
    EXPECT_EQ(pSync->GetState(), CSyncState::eNotReady);

    // Reset from the not-ready state is no change, so nothing is posted or logged.
    pSync->Reset();  // already not ready: nothing
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(m_link.m_log.lines.empty());

    pSync->SetReady();
    // The second SetReady is no change either: one eCMD_SYNC_READY is queued and one line is
    // logged, naming the client by socket and name, with 2 as its second member.
    pSync->SetReady();
    EXPECT_TRUE(pSync->IsReady());
    auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], EncodeBareCommand(eCMD_SYNC_READY));
    ASSERT_EQ(m_link.m_log.lines.size(), 1u);
    EXPECT_EQ(m_link.m_log.lines[0].first, "CLIENT(312 - Club A) - Sync Ready");
    EXPECT_EQ(m_link.m_log.lines[0].second, 2);

    // With both sides running each posts and logs.
    m_link.m_runtime.bServer = true;
    m_link.m_runtime.strServerName = "pit-pc";
    m_link.m_log.lines.clear();
    // Grant moves the state from ready to granted. With both sides running, it posts
    // eCMD_SYNC_NOTREADY once per side and logs the client's line before the server's.
    pSync->Grant();
    EXPECT_TRUE(pSync->IsGranted());
    EXPECT_FALSE(pSync->IsReady());
    messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], EncodeBareCommand(eCMD_SYNC_NOTREADY));
    EXPECT_EQ(messages[1], EncodeBareCommand(eCMD_SYNC_NOTREADY));
    EXPECT_EQ(m_link.m_log.Texts(), (std::vector<std::string>{"CLIENT(312 - Club A) - Sync no longer ready",
                                                              "SERVER(pit-pc) - Sync no longer ready"}));

    m_link.m_log.lines.clear();
    // Reset from granted again posts once per side, and its log lines are tagged "(Reset)".
    pSync->Reset();
    EXPECT_EQ(pSync->GetState(), CSyncState::eNotReady);
    EXPECT_EQ(Drain().size(), 2u);
    EXPECT_EQ(m_link.m_log.Texts(), (std::vector<std::string>{"CLIENT(312 - Club A) - Sync Not Ready (Reset)",
                                                              "SERVER(pit-pc) - Sync Not Ready (Reset)"}));
}

TEST_F(LinkOutboxTest, SyncTransitionsWithoutALinkOnlyChangeTheState)
{
    CSyncState* pSync = CSyncState::GetInstance();
    // With neither side running here, each transition changes only the state and posts and logs
    // nothing.
    pSync->SetReady();
    EXPECT_TRUE(pSync->IsReady());
    pSync->Grant();
    EXPECT_TRUE(pSync->IsGranted());
    pSync->Reset();
    EXPECT_EQ(pSync->GetState(), CSyncState::eNotReady);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(m_link.m_log.lines.empty());
}

TEST_F(LinkOutboxTest, RolePredicatesOverEveryCoordinationModeAndLinkSide)
{
    // Columns: active, points, virtual lanes, virtual-lanes server, multi-track,
    // shared scoreboard, synced start, track rotation.
    struct structCase
    {
        long nMode;
        bool bServer, bClient;
        bool expected[8];
    };
    // With neither side running, every predicate is false in every mode. With one side running,
    // active and points follow the link. Mode 1 adds the shared scoreboard and synced start, and
    // mode 2 adds multi-track and rotation as well. Mode 3 swaps rotation for virtual lanes, and
    // only its server is the virtual-lanes server. Mode 4 gives only active and points.
    const structCase cases[] = {
        {0, false, false, {false, false, false, false, false, false, false, false}},
        {1, false, false, {false, false, false, false, false, false, false, false}},
        {2, false, false, {false, false, false, false, false, false, false, false}},
        {3, false, false, {false, false, false, false, false, false, false, false}},
        {0, true, false, {true, true, false, false, false, false, false, false}},
        {1, true, false, {true, true, false, false, false, true, true, false}},
        {2, true, false, {true, true, false, false, true, true, true, true}},
        {3, true, false, {true, true, true, true, true, true, true, false}},
        {0, false, true, {true, true, false, false, false, false, false, false}},
        {1, false, true, {true, true, false, false, false, true, true, false}},
        {2, false, true, {true, true, false, false, true, true, true, true}},
        {3, false, true, {true, true, true, false, true, true, true, false}},
        {4, true, true, {true, true, false, false, false, false, false, false}},
    };
    // With the setting on, the points column shows only whether the link is active.
    m_link.m_settings.bConvertToPoints = true;
    CLinkRole* pRole = CLinkRole::GetInstance();
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << " server " << c.bServer << " client " << c.bClient);
        m_link.m_settings.nCoordinationMode = c.nMode;
        m_link.m_runtime.bServer = c.bServer;
        m_link.m_runtime.bClient = c.bClient;
        const bool actual[8] = {pRole->IsLinkActive(),       pRole->IsConvertToPoints(),
                                pRole->IsVirtualLanes(),     pRole->IsVirtualLanesServer(),
                                pRole->IsMultiTrack(),       pRole->IsSharedScoreboard(),
                                pRole->IsSyncedStart(),      pRole->IsTrackRotation()};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(actual[i], c.expected[i]) << "predicate " << i;
    }
    // Points need the setting as well as the link.
    m_link.m_settings.bConvertToPoints = false;
    m_link.m_runtime.bServer = true;
    EXPECT_FALSE(pRole->IsConvertToPoints());
}

TEST(LinkSettingsTest, TheDefaultFormReadsTheSettingsStoreOrTheDefaults)
{
    CFoundationFixture foundation;
    // With no installed seam and no settings store, LinkSettings falls back to its defaults: mode
    // 2, no points, track 1.
    CLinkSettingsSeam::RemoveInstalled();
    g_pSettings = nullptr;
    EXPECT_EQ(LinkSettings().GetCoordinationMode(), 2);
    EXPECT_FALSE(LinkSettings().GetConvertToPoints());
    EXPECT_EQ(LinkSettings().GetRemoteTrackNumber(), 1);

    const std::string strIni = foundation.m_dir.File("Brexovant.ini");
    // The three keys sit in the [ScoreBoard] section of the file the store reads.
    WriteBytes(strIni, "[ScoreBoard]\r\nCoordinationMode=3\r\nWEBConvertToPoints=1\r\nRemoteTrackNumber=4\r\n");
    CProgramSettings store(strIni);
    g_pSettings = &store;
    // The store holds the three items and the link reads them from the file.
    for (const char* pszKey : {"CoordinationMode", "WEBConvertToPoints", "RemoteTrackNumber"})
        EXPECT_NE(store.FindItem(pszKey), nullptr) << pszKey;
    EXPECT_EQ(LinkSettings().GetCoordinationMode(), 3);
    EXPECT_TRUE(LinkSettings().GetConvertToPoints());
    EXPECT_EQ(LinkSettings().GetRemoteTrackNumber(), 4);
    // A change through the store is what the link sees next.
    store.CoordinationMode.Set(1);
    store.WEBConvertToPoints.Set(false);
    store.RemoteTrackNumber.Set(2);
    // Each LinkSettings() call reads the store again, so a Set is seen on the next call.
    EXPECT_EQ(LinkSettings().GetCoordinationMode(), 1);
    EXPECT_FALSE(LinkSettings().GetConvertToPoints());
    EXPECT_EQ(LinkSettings().GetRemoteTrackNumber(), 2);
    // The store is a local destroyed when the test ends, so the global is cleared before then.
    g_pSettings = nullptr;
}

}  // namespace LinkOutboxTests
