// Link clients against a real link server on 127.0.0.1, all in this process:
// each copy has its own link message queue, pumped as its scoreboard tick
// would.
#include "Network/Link/LinkClient.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/InboxWindowHandOff.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Singletons/Watch.h"
#include "HeldPort.h"
#include "LinkFakes.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkPlugIn.h"
#include "Network/Link/LinkServer.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace LinkClientTests {

namespace {
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

class CLines : public ILinkLog
{
public:
    void Add(const std::string& strText, int nLevel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::to_string(nLevel) + " " + strText);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int Count(const std::string& strPart)
    {
        const auto lines = Lines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(strPart) != std::string::npos; }));
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A listener on 127.0.0.1 that never accepts, its backlog filled: a further
// connect to it hangs (the system drops its handshake) until it gives up.
class CFullBacklogListener
{
public:
    explicit CFullBacklogListener(int nPort = 0) : m_fdListen(ListenTcp4("127.0.0.1", nPort, 0))
    {
        // Connect until one no longer completes: from then on the queue is full.
        for (int i = 0; i < 16 && m_fdListen >= 0; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<std::uint16_t>(Port()));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) break;
        }
    }
    ~CFullBacklogListener()
    {
        for (int fd : m_fillers) CloseSocket(fd);
        CloseSocket(m_fdListen);
    }
    int Port() const { return LocalPort(m_fdListen); }

private:
    int m_fdListen;
    std::vector<int> m_fillers;
};

// One linked copy on the client side: its queue and what reached it from the server.
struct structCopy
{
    CQueue queue;
    CLinkClient client;
    std::vector<Bytes> received;
};

class LinkClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.SetBindAddress("127.0.0.1");
        m_server.SetClock([this] { return m_nNow.load(); });
        // A held port, so that a test can stop the server and listen there
        // itself with nobody else stepping in.
        ASSERT_TRUE(m_server.Start(&m_serverQueue, "Club", "secret", m_port.Port()));
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (m_server.GetListenPort() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(m_server.GetListenPort(), 0);
        // The accept thread's ready line and the empty line after it come
        // before any line of the test's own.
        for (;;) {
            const std::vector<std::string> lines = m_log.Lines();
            if (lines.size() >= 2 && lines[lines.size() - 2].find("Ready for connections.") != std::string::npos)
                break;
            ASSERT_LT(Clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void TearDown() override
    {
        m_copies.clear();
        m_server.Stop();
        m_serverQueue.Clear();
        m_handOff.Drain();
        CSyncState::DestroyInstance();
        CChatLog::DestroyInstance();
        CLinkOutbox::GetInstance()->GetQueue()->Clear();
        CWatch::DestroyInstance();
    }

    structCopy& NewCopy()
    {
        m_copies.push_back(std::make_unique<structCopy>());
        m_copies.back()->client.SetClock([this] { return m_nNow.load(); });
        return *m_copies.back();
    }

    // One tick of every copy: the server's queue, then each client's.
    void Tick()
    {
        // What the helper threads handed over, first in the tick.
        m_handOff.Drain();
        while (std::uint8_t* p = m_serverQueue.Pop()) {
            m_server.HandleMessage(p, CQueue::BlockLength(p));
            CQueue::FreeBlock(p);
        }
        for (auto& c : m_copies) {
            while (std::uint8_t* p = c->queue.Pop()) {
                const std::uint32_t n = CQueue::BlockLength(p);
                if (ReadInt32LE(p + 4) != 0) c->received.emplace_back(p, p + n);
                c->client.OnMessage(p, n);
                CQueue::FreeBlock(p);
            }
        }
    }
    bool TickUntil(const std::function<bool()>& fnDone)
    {
        return WaitUntil(
            [&] {
                Tick();
                return fnDone();
            },
            10000);
    }
    int Port() { return m_server.GetListenPort(); }

    CInboxWindowHandOff m_handOff;
    CScopedService<CWindowHandOffSeam> m_windowHandOffInstalled{&m_handOff};
    CLines m_log;
    CScopedService<CLinkLogSeam> m_linkLogInstalled{&m_log};
    CFakeLinkRuntime m_runtime = ServerRuntime();
    CFakeLinkSettings m_settings = ModeOne();
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    CScopedService<CLinkSettingsSeam> m_linkSettingsInstalled{&m_settings};
    CQueue m_serverQueue;
    CHeldPort m_port;
    CLinkServer m_server;
    std::atomic<std::uint32_t> m_nNow{1000};
    std::vector<std::unique_ptr<structCopy>> m_copies;
};

TEST_F(LinkClientTest, ClientsSignOnAndRowsReachTheOtherCopy)
{
    structCopy& a = NewCopy();
    structCopy& b = NewCopy();
    // Two separators in a row are skipped.
    ASSERT_TRUE(a.client.Start(&a.queue, "Track A", "secret", "127.0.0.1;;127.0.0.1", Port()));
    ASSERT_TRUE(b.client.Start(&b.queue, "Track B", "secret", ";127.0.0.1;", Port()));
    ASSERT_TRUE(TickUntil([&] { return m_log.Count("Signon accepted.") == 2; }));
    EXPECT_EQ(m_log.Count("Client signed on: ("), 2);
    EXPECT_EQ(m_log.Count("Signing on to server: 127.0.0.1"), 2);

    // A row posted on A goes through the server to B.
    Bytes row(structLinkMessage::eScoreboardRecordSize, 0);
    WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
    WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    row[100] = 42;
    a.queue.Push(row.data(), std::uint32_t(row.size()));
    auto rowAt = [](structCopy& c) {
        return std::count_if(c.received.begin(), c.received.end(),
                             [](const Bytes& m) { return ReadInt32LE(m.data() + 8) == eCMD_SCOREBOARD_DATA; });
    };
    ASSERT_TRUE(TickUntil([&] { return rowAt(b) == 1; }));
    EXPECT_EQ(rowAt(a), 0);

    // A chat line from B reaches A; a ping from A is answered.
    const Bytes chat = EncodeChatMessage("hello");
    b.queue.Push(chat.data(), std::uint32_t(chat.size()));
    a.client.SendPing(false);
    ASSERT_TRUE(TickUntil([&] { return m_log.Count("PING acknowledged from Server: ") == 1; }));
    ASSERT_TRUE(TickUntil([&] {
        return std::any_of(a.received.begin(), a.received.end(),
                           [](const Bytes& m) { return ReadInt32LE(m.data() + 8) == eCMD_CHAT; });
    }));
}

TEST_F(LinkClientTest, RefusedSignOnStopsTheClient)
{
    structCopy& a = NewCopy();
    ASSERT_TRUE(a.client.Start(&a.queue, "Track A", "", "127.0.0.1", Port()));
    ASSERT_TRUE(TickUntil([&] { return !a.client.IsRunning(); }));
    EXPECT_TRUE(a.client.IsRejected());
    EXPECT_EQ(m_log.Count("Signon rejected by SERVER - Wrong password."), 1);
    // A later close finds no connection.
    const Bytes close = EncodeBareCommand(eCMD_CLOSE_CLIENT);
    a.client.OnMessage(close.data(), std::uint32_t(close.size()));
    a.client.Stop();
    EXPECT_EQ(m_log.Count("Stopped as client."), 1);
}

TEST_F(LinkClientTest, ServerListEdgeCases)
{
    structCopy& a = NewCopy();
    // Empty: only the start line.
    const size_t nBefore = m_log.Lines().size();
    EXPECT_FALSE(a.client.Start(&a.queue, "Track A", "secret", "", Port()));
    ASSERT_EQ(m_log.Lines().size(), nBefore + 1);
    EXPECT_EQ(m_log.Lines().back(), "1 CLIENT(Track A) - Is starting.");
    // A leading blank is part of the name that is looked up.
    EXPECT_FALSE(a.client.Start(&a.queue, "Track A", "secret", " no-such-host.invalid", Port()));
    const std::string strLine = "1 " + CDictionary::GetInstance()->Get(142) + " \" no-such-host.invalid\" " +
                                CDictionary::GetInstance()->Get(143);
    EXPECT_EQ(m_log.Lines().back(), strLine);
    EXPECT_FALSE(a.client.IsRunning());
}

TEST_F(LinkClientTest, OwnRowsAreNoSignOfLifeAndRecoverySignsOnAgain)
{
    structCopy& a = NewCopy();
    ASSERT_TRUE(a.client.Start(&a.queue, "Track A", "secret", "127.0.0.1", Port()));
    ASSERT_TRUE(TickUntil([&] { return m_log.Count("Signon accepted.") == 1; }));
    CSyncState::GetInstance()->SetReady();
    Bytes row(structLinkMessage::eScoreboardRecordSize, 0);
    WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
    WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    for (int i = 0; i < 31; ++i) {
        m_nNow += 1000;
        a.client.OnMessage(row.data(), std::uint32_t(row.size()));
        a.client.Watchdog();
    }
    EXPECT_EQ(m_log.Count("Server connection lost - Attempt recovery."), 1);
    ASSERT_TRUE(TickUntil([&] { return m_log.Count("Signon accepted.") == 2; }));
    // Readiness was told again over the new connection: the state posts
    // into this copy's outbox, which the tick hands to the client.
    CQueue* pOutbox = CLinkOutbox::GetInstance()->GetQueue();
    ASSERT_TRUE(TickUntil([&] {
        while (std::uint8_t* p = pOutbox->Pop()) {
            a.queue.Push(p, CQueue::BlockLength(p));
            CQueue::FreeBlock(p);
        }
        return m_log.Count("Client is ready") >= 1;
    }));
    EXPECT_TRUE(a.client.IsRunning());
}

// The connection window's start connects on the helper thread: a listener
// that never answers does not hold the tick up, the failure reaches the
// caller once the connect limit has passed, and a reachable server is
// signed on to by a later tick.
TEST_F(LinkClientTest, BackgroundStartNeverDelaysTheTickAndReportsItsOutcome)
{
    CFullBacklogListener full;
    structCopy& a = NewCopy();
    a.client.SetTimeLimits(structLinkTimeLimits().Scaled(0.3));  // 1500 ms per connect
    std::optional<bool> result;
    auto done = [&](bool bConnected) { result = bConnected; };
    const auto started = Clock::now();
    ASSERT_TRUE(a.client.StartInBackground({&a.queue, "Track A", "secret", "127.0.0.1", full.Port()}, done));
    // A start or a tick that waited for the connect would take its 1500 ms;
    // a loaded machine holds them up for a few hundred milliseconds.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(a.client.IsStarting());
    // One start at a time.
    EXPECT_FALSE(a.client.StartInBackground({&a.queue, "Track A", "secret", "127.0.0.1", Port()}, done));
    auto longest = Clock::duration::zero();
    ASSERT_TRUE(TickUntil([&] {
        const auto t = Clock::now();
        Tick();
        longest = std::max(longest, Clock::now() - t);
        return result.has_value();
    }));
    EXPECT_LT(longest, std::chrono::milliseconds(500));
    EXPECT_FALSE(*result);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1450));
    EXPECT_EQ(m_log.Count("CLIENT(Track A) - Signon failed - Server does not respond (Timeout)."), 1);
    EXPECT_FALSE(a.client.IsRunning());
    EXPECT_FALSE(a.client.IsStarting());

    result.reset();
    ASSERT_TRUE(a.client.StartInBackground({&a.queue, "Track A", "secret", "127.0.0.1", Port()}, done));
    ASSERT_TRUE(TickUntil([&] { return result.has_value() && m_log.Count("Signon accepted.") == 1; }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(a.client.IsRunning());
    EXPECT_EQ(m_log.Count("Is starting."), 2);
}

// A recovery whose connect hangs keeps the tick free; a stop during it
// returns at once, and nothing is put in place afterwards.
TEST_F(LinkClientTest, StopDuringHangingRecoveryReturnsPromptly)
{
    structCopy& a = NewCopy();
    ASSERT_TRUE(a.client.Start(&a.queue, "Track A", "secret", "127.0.0.1", Port()));
    ASSERT_TRUE(TickUntil([&] { return m_log.Count("Signon accepted.") == 1; }));
    // The server goes; on its port a listener that never answers.
    const int nPort = Port();
    m_server.Stop();
    CFullBacklogListener full(nPort);
    ASSERT_EQ(full.Port(), nPort);
    const int nSocket = a.client.GetSocket();

    m_nNow += 30001;
    // A call that waited for the connect would take its 5 s.
    const auto t = Clock::now();
    a.client.Watchdog();
    EXPECT_LT(Clock::now() - t, std::chrono::milliseconds(1000));
    EXPECT_EQ(m_log.Count("Server connection lost - Attempt recovery."), 1);
    EXPECT_TRUE(a.client.IsStarting());
    // Ticks go on unhindered while the helper waits for its connect.
    for (int i = 0; i < 5; ++i) {
        const auto tick = Clock::now();
        Tick();
        a.client.Watchdog();
        EXPECT_LT(Clock::now() - tick, std::chrono::milliseconds(1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(a.client.IsStarting());

    const auto stop = Clock::now();
    a.client.Stop();
    EXPECT_LT(Clock::now() - stop, std::chrono::milliseconds(2500));
    EXPECT_FALSE(a.client.IsStarting());
    EXPECT_FALSE(a.client.IsRunning());
    for (int i = 0; i < 10; ++i) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(a.client.IsRunning());
    EXPECT_EQ(a.client.GetSocket(), -1);
    EXPECT_NE(nSocket, -1);
    EXPECT_EQ(m_log.Count("Signing on to server: "), 1);
    EXPECT_EQ(m_log.Count("Signon failed"), 0);
}

// The scoreboard tick's link call alone keeps the link: the server pings a
// silent client and reports it, the client recovers, with no window open.
TEST(LinkPlugInTest, TickDrivesPingsTimeOutsAndRecovery)
{
    CLines log;
    CFakeLinkSettings settings = ModeOne();
    CInboxWindowHandOff handOff;
    CScopedService<CWindowHandOffSeam> windowHandOffInstalled(&handOff);
    CScopedService<CLinkLogSeam> linkLogInstalled(&log);
    CScopedService<CLinkSettingsSeam> linkSettingsInstalled(&settings);
    CLinkPlugIn::Install();
    std::atomic<std::uint32_t> nNow{1000};
    CQueue serverQueue, clientQueue;
    CLinkServer* pServer = CLinkServer::GetInstance();
    pServer->SetBindAddress("127.0.0.1");
    pServer->SetClock([&] { return nNow.load(); });
    ASSERT_TRUE(pServer->Start(&serverQueue, "Club", "secret", 0));
    WaitUntil([&] { return pServer->GetListenPort() != 0; });
    ASSERT_TRUE(LinkRuntime().IsServerRunning());
    CLinkClient* pClient = CLinkClient::GetInstance();
    pClient->SetClock([&] { return nNow.load(); });
    ASSERT_TRUE(pClient->Start(&clientQueue, "Track A", "secret", "127.0.0.1", pServer->GetListenPort()));
    EXPECT_TRUE(LinkRuntime().IsClientRunning());
    EXPECT_EQ(LinkRuntime().GetClientName(), "Track A");

    // A tick: each queue to its side, then the link call. The client's
    // queue is left unread, so it never answers a ping.
    auto tick = [&](bool bClientReads) {
        handOff.Drain();
        while (std::uint8_t* p = serverQueue.Pop()) {
            LinkHandOver().ServerHandleMessage(p, CQueue::BlockLength(p));
            CQueue::FreeBlock(p);
        }
        while (bClientReads) {
            std::uint8_t* p = clientQueue.Pop();
            if (!p) break;
            LinkHandOver().ClientOnMessage(p, CQueue::BlockLength(p));
            CQueue::FreeBlock(p);
        }
        LinkHandOver().OnScoreboardTick();
    };
    auto until = [&](bool bClientReads, const std::function<bool()>& fnDone) {
        return WaitUntil(
            [&] {
                tick(bClientReads);
                return fnDone();
            },
            10000);
    };
    ASSERT_TRUE(until(true, [&] { return log.Count("Signon accepted.") == 1; }));
    nNow += 15001;
    ASSERT_TRUE(until(false, [&] { return log.Count("Sending PING to (") == 1; }));
    nNow += 10000;
    ASSERT_TRUE(until(false, [&] { return log.Count("has stopped responding.") == 1; }));
    // 30 s without a word from the server (its pings are left unread): the
    // client connects again, and the new connection's answer is read.
    nNow += 20001;
    ASSERT_TRUE(until(false, [&] { return log.Count("Server connection lost - Attempt recovery.") == 1; }));
    ASSERT_TRUE(until(true, [&] { return log.Count("Signon accepted.") == 2; }));
    EXPECT_EQ(log.Count("Server connection lost - Attempt recovery."), 1);

    // The close command stops each side.
    LinkHandOver().StopClient();
    LinkHandOver().StopServer();
    EXPECT_FALSE(LinkRuntime().IsClientRunning());
    EXPECT_FALSE(LinkRuntime().IsServerRunning());
    CLinkPlugIn::Remove();
    CLinkClient::DestroyInstance();
    CLinkServer::DestroyInstance();
    handOff.Drain();
    CSyncState::DestroyInstance();
    CChatLog::DestroyInstance();
    CLinkOutbox::GetInstance()->GetQueue()->Clear();
    CWatch::DestroyInstance();
}

}  // namespace

}  // namespace LinkClientTests
