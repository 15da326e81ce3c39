// The link server against raw loopback sockets: the test plays the clients
// byte by byte, pumps the link message queue into the server as the
// scoreboard tick does, and steps the server's clock by hand.
#include "Network/Link/LinkServer.h"

#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Singletons/Watch.h"
#include "HeldPort.h"
#include "LinkFakes.h"
#include "LoopbackFrom.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkPlugIn.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace LinkServerTests {

namespace {
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

class CRecordingLog : public ILinkLog
{
public:
    void Add(const std::string& strText, int nLevel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({strText, nLevel});
        m_threads.push_back(std::this_thread::get_id());
    }
    // The lines holding strPart written on the calling thread.
    int CountOnThisThread(const std::string& strPart)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (size_t i = 0; i < m_lines.size(); ++i)
            n += m_threads[i] == std::this_thread::get_id() && m_lines[i].first.find(strPart) != std::string::npos;
        return n;
    }
    bool Has(const std::string& strText, int nLevel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const auto& l) { return l.first == strText && l.second == nLevel; });
    }
    int Count(const std::string& strPart)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
                                 [&](const auto& l) { return l.first.find(strPart) != std::string::npos; }));
    }
    std::string All()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string s;
        for (const auto& l : m_lines) s += std::to_string(l.second) + " " + l.first + "\n";
        return s;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> m_lines;
    std::vector<std::thread::id> m_threads;
};

// One raw client: a loopback socket and whole frames.
class CRawPeer
{
public:
    explicit CRawPeer(int nPort) : m_fd(ConnectTcp4("127.0.0.1", nPort, 2000)) {}
    // From the loopback address 127.0.0.nHost.
    CRawPeer(int nPort, int nHost) : m_fd(ConnectFromLoopbackHost(nHost, static_cast<unsigned short>(nPort))) {}
    ~CRawPeer() { CloseSocket(m_fd); }
    bool IsConnected() const { return m_fd >= 0; }
    bool Send(const Bytes& bytes) { return SendAll(m_fd, bytes.data(), bytes.size()); }
    // The next whole frame, or empty after nTimeoutMs (or at the end of the stream).
    Bytes Read(int nTimeoutMs = 10000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;) {
            if (m_buffer.size() >= 4) {
                const std::uint32_t n = static_cast<std::uint32_t>(ReadInt32LE(m_buffer.data()));
                if (n >= 12 && m_buffer.size() >= n) {
                    Bytes frame(m_buffer.begin(), m_buffer.begin() + n);
                    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
                    return frame;
                }
            }
            const int nLeft =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (nLeft <= 0) return {};
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, nLeft) <= 0) return {};
            std::uint8_t chunk[4096];
            const long n = RecvSome(m_fd, chunk, sizeof chunk);
            if (n <= 0) return {};
            m_buffer.insert(m_buffer.end(), chunk, chunk + n);
        }
    }
    // The server has not closed this connection (what it sent stays to be read).
    bool IsOpen()
    {
        std::uint8_t c = 0;
        return ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
    }
    // Ends this side's sending and waits for the server to close the
    // connection: it has then taken it out of its list.
    bool LeaveAndWaitClosed(int nTimeoutMs = 10000)
    {
        ::shutdown(m_fd, SHUT_WR);
        return WaitClosed(nTimeoutMs);
    }
    // True when the server closed this connection within nTimeoutMs.
    bool WaitClosed(int nTimeoutMs = 10000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                std::uint8_t chunk[4096];
                if (RecvSome(m_fd, chunk, sizeof chunk) <= 0) return true;
            }
        }
        return false;
    }

private:
    int m_fd;
    Bytes m_buffer;
};

std::int32_t Cmd(const Bytes& frame)
{
    return frame.size() >= 12 ? ReadInt32LE(frame.data() + 8) : -1;
}

// The threads of this process.
int ThreadCount()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
    return n;
}

// Raises the descriptors this process may open as far as the system lets
// it; returns how many it may open now.
int RaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

Bytes Row(std::uint8_t nMark)
{
    Bytes row(structLinkMessage::eScoreboardRecordSize, 0);
    WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
    WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    row[100] = nMark;
    return row;
}

// The link log as the program keeps it, in its file (the server runs), with
// the stamps of the test's clock.
struct structLinkLogFile
{
    explicit structLinkLogFile(std::atomic<std::uint32_t>& nNow)
    {
        log.SetStampSource([&nNow] { return nNow.load(); });
    }
    std::string Text() { return ReadBytes(log.GetFilePath()); }
    int Count(const std::string& strPart)
    {
        const std::string strText = Text();
        int n = 0;
        for (size_t nAt = strText.find(strPart); nAt != std::string::npos; nAt = strText.find(strPart, nAt + 1)) ++n;
        return n;
    }
    CFoundationFixture foundation;
    CLinkLog log;
    CScopedService<CLinkLogSeam> installed{&log};
};

class LinkServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<CLinkServer>();
        m_server->SetClock([this] { return m_nNow.load(); });
        m_server->SetBindAddress("127.0.0.1");
    }
    void TearDown() override
    {
        m_server.reset();
        m_queue.Clear();
        CLinkHandOverSeam::RemoveInstalled();
        CSyncState::DestroyInstance();
        CChatLog::DestroyInstance();
        CMultiTrackConfiguration::DestroyInstance();
        // What the sync state posted on a grant goes with the test.
        CLinkOutbox::DestroyInstance();
        // The connections stamped their times with the program's clock.
        CWatch::DestroyInstance();
    }

    void StartServer(int nPort = 0)
    {
        ASSERT_TRUE(m_server->Start(&m_queue, "Club", "secret", nPort));
        WaitUntil([&] { return m_server->GetListenPort() != 0; });
        ASSERT_NE(m_server->GetListenPort(), 0);
        ASSERT_TRUE(m_server->IsRunning());
    }

    // Hands what arrived to the server, as the scoreboard tick does, until
    // fnDone holds (or 3 s passed).
    bool PumpUntil(const std::function<bool()>& fnDone)
    {
        return WaitUntil(
            [&] {
                while (std::uint8_t* p = m_queue.Pop()) {
                    m_server->HandleMessage(p, CQueue::BlockLength(p));
                    CQueue::FreeBlock(p);
                }
                return fnDone();
            },
            10000);
    }

    std::unique_ptr<CRawPeer> Connect()
    {
        const int nBefore = m_log.Count("Accepting new CLIENT (");
        auto peer = std::make_unique<CRawPeer>(m_server->GetListenPort());
        EXPECT_TRUE(peer->IsConnected());
        EXPECT_TRUE(PumpUntil([&] { return m_log.Count("Accepting new CLIENT (") > nBefore; }));
        return peer;
    }

    // A connected client signed on with the right password.
    std::unique_ptr<CRawPeer> SignedOn(const std::string& strName)
    {
        auto peer = Connect();
        EXPECT_TRUE(peer->Send(EncodeSignOn(eCMD_SIGNON, "secret", strName, "1.01")));
        Bytes answer;
        EXPECT_TRUE(PumpUntil([&] { return !(answer = peer->Read(20)).empty(); }));
        EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
        return peer;
    }

    std::string Server() { return "SERVER(" + m_server->GetServerName() + ") - "; }

    // The origin id of the connection accepted last (ids count on through a process's tests).
    int LastOrigin()
    {
        const std::string strAll = m_log.All();
        const std::string strMark = "Accepting new CLIENT (";
        const size_t nAt = strAll.rfind(strMark);
        return nAt == std::string::npos ? -1 : std::atoi(strAll.c_str() + nAt + strMark.size());
    }

    CRecordingLog m_log;
    CScopedService<CLinkLogSeam> m_linkLogInstalled{&m_log};
    CFakeLinkRuntime m_runtime = ServerRuntime();
    CFakeLinkSettings m_settings = ModeOne();
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    CScopedService<CLinkSettingsSeam> m_linkSettingsInstalled{&m_settings};
    CQueue m_queue;
    std::atomic<std::uint32_t> m_nNow{1000};
    // The link log written to its file, for the tests that read it. It goes
    // after the server: the server's closing thread writes to it until the
    // server has stopped, which a local of the test would not outlive.
    std::optional<structLinkLogFile> m_logFile;
    std::unique_ptr<CLinkServer> m_server;
};

TEST_F(LinkServerTest, SignOnAnswersCarryNoPasswordAndLogTheirReason)
{
    StartServer();
    struct Case
    {
        const char* pszPassword;
        const char* pszVersion;
        std::int32_t eAnswer;
        const char* pszReason;  // nullptr: signed on
    };
    const Case cases[] = {
        {"secret", "1.01", eCMD_SIGNON_OK, nullptr},
        {"Secret", "1.01", eCMD_SIGNON_FAIL_WRONG_PASSWORD, "Wrong password"},
        {"", "1.01", eCMD_SIGNON_FAIL_WRONG_PASSWORD, "Wrong password"},
        {"secret", "1.0", eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION, "Incompatible Brexovant versions"},
        {"wrong", "1.01 ", eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION, "Incompatible Brexovant versions"},
        {"wrong", "1.0", eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION, "Incompatible Brexovant versions"},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(nCase);
        const std::string strName = "Track " + std::to_string(nCase++);
        auto peer = Connect();
        const Bytes signOn = EncodeSignOn(eCMD_SIGNON, c.pszPassword, strName, c.pszVersion);
        ASSERT_TRUE(peer->Send(signOn));
        Bytes answer;
        ASSERT_TRUE(PumpUntil([&] { return !(answer = peer->Read(20)).empty(); }));
        EXPECT_EQ(Cmd(answer), c.eAnswer);
        // Same length and layout, the password bytes zeroed.
        ASSERT_EQ(answer.size(), signOn.size());
        const std::string strPassword = c.pszPassword;
        for (size_t i = 0; i < strPassword.size(); ++i) EXPECT_EQ(answer[12 + i], 0) << i;
        EXPECT_TRUE(std::equal(signOn.begin() + 12 + long(strPassword.size()), signOn.end(),
                               answer.begin() + 12 + long(strPassword.size())));
        if (c.pszReason) {
            EXPECT_EQ(m_log.Count("Failed signon: (") , nCase - 1) << m_log.All();
            EXPECT_EQ(m_log.Count(std::string(" - ") + strName + ") - " + c.pszReason), 1) << m_log.All();
        } else {
            EXPECT_EQ(m_log.Count(" - " + strName + ")"), 1) << m_log.All();
            EXPECT_EQ(m_log.Count("Client signed on: ("), 1);
        }
    }
    // No line anywhere holds the password.
    EXPECT_EQ(m_log.Count("secret"), 0);
}

TEST_F(LinkServerTest, EmptyPasswordDoesNotStart)
{
    EXPECT_FALSE(m_server->Start(&m_queue, "Club", "", 0));
    EXPECT_TRUE(m_log.Has(Server() + "The link server needs a password: not started.", 1)) << m_log.All();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_server->IsRunning());
    EXPECT_EQ(m_server->GetListenPort(), 0);
}

// A port another program holds: the server says so (the start itself
// reports nothing about the listen) and does not run.
TEST_F(LinkServerTest, PortInUseIsReported)
{
    const int fdOther = ListenTcp4("127.0.0.1", 0);
    ASSERT_GE(fdOther, 0);
    const int nPort = LocalPort(fdOther);
    ASSERT_TRUE(m_server->Start(&m_queue, "Club", "secret", nPort));
    const std::string strLine =
        Server() + "Cannot listen for connections on port " + std::to_string(nPort) + ": Address already in use.";
    ASSERT_TRUE(PumpUntil([&] { return m_log.Has(strLine, 1); })) << m_log.All();
    EXPECT_FALSE(m_server->IsRunning());
    EXPECT_EQ(m_log.Count("Ready for connections."), 0);
    CloseSocket(fdOther);
}

TEST_F(LinkServerTest, RefusedAndSilentConnectionsAreRemovedOnTime)
{
    StartServer();
    auto refused = Connect();
    ASSERT_TRUE(refused->Send(EncodeSignOn(eCMD_SIGNON, "nope", "Refused", "1.01")));
    Bytes answer;
    ASSERT_TRUE(PumpUntil([&] { return !(answer = refused->Read(20)).empty(); }));
    ASSERT_EQ(Cmd(answer), eCMD_SIGNON_FAIL_WRONG_PASSWORD);
    auto silent = Connect();
    ASSERT_EQ(m_server->GetConnectionCount(), 2u);

    // 1000 ms: the refused one stays, open and idle, until its time has
    // passed (the tick's housekeeping leaves it to the accept thread).
    m_nNow += 1000;
    m_server->Housekeeping();
    m_server->CheckSignOnDeadline();
    EXPECT_EQ(m_server->GetConnectionCount(), 2u);
    EXPECT_TRUE(refused->IsOpen());
    m_nNow += 1;
    m_server->CheckSignOnDeadline();
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    EXPECT_TRUE(refused->WaitClosed());

    // 3 s after its accept the silent one goes too.
    m_nNow += 1999;
    m_server->CheckSignOnDeadline();
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    m_nNow += 1;
    m_server->CheckSignOnDeadline();
    EXPECT_EQ(m_server->GetConnectionCount(), 0u);
    EXPECT_TRUE(silent->WaitClosed());
    EXPECT_EQ(m_log.Count("Failed connection is being removed."), 2) << m_log.All();
}

// When the waiting places are full, a newcomer takes the place of one
// already refused first, else of the oldest connection that holds no whole
// message, of the address holding the most waiting ones, its own included:
// a stranger beside a track cannot lock it out. A whole sign-on is judged and
// answered as it comes, with no tick to hand it over: a track's signs it on,
// and it never gives way.
TEST_F(LinkServerTest, AFullWaitMakesRoomForANewcomerOfAnyAddressButNotAtATracksCost)
{
    m_server->SetMaxWaiting(4);
    StartServer();
    const int nPort = m_server->GetListenPort();
    // Connects from 127.0.0.nHost and waits (handling nothing) until the
    // server took or refused it.
    auto connectFrom = [&](int nHost) {
        auto seen = [&] { return m_log.Count("Accepting new CLIENT (") + m_log.Count(" is refused"); };
        const int nBefore = seen();
        auto peer = std::make_unique<CRawPeer>(nPort, nHost);
        EXPECT_TRUE(peer->IsConnected());
        WaitUntil([&] { return seen() != nBefore; }, 10000,
                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        EXPECT_GT(seen(), nBefore);
        return peer;
    };
    auto stillOpen = [](CRawPeer& peer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return peer.IsOpen();
    };
    auto givenWay = [&] { return m_log.Count("gives way to a new CLIENT: it has not signed on."); };

    // Four silent strangers of 127.0.0.2 fill the wait; a track of the same
    // address takes the place of the oldest and is signed on at once.
    std::vector<std::unique_ptr<CRawPeer>> strangers;
    for (int i = 0; i < 4; ++i) strangers.push_back(connectFrom(2));
    auto track = connectFrom(2);
    EXPECT_TRUE(strangers[0]->WaitClosed());
    EXPECT_EQ(givenWay(), 1) << m_log.All();
    ASSERT_TRUE(track->Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track 2", "1.01")));
    EXPECT_EQ(Cmd(track->Read()), eCMD_SIGNON_OK) << m_log.All();
    // Newcomers of its address: the first takes the place the track left,
    // then the strangers give way one by one, oldest first; the track is no
    // longer waiting and never gives way.
    std::vector<std::unique_ptr<CRawPeer>> newcomers;
    for (int i = 0; i < 4; ++i) {
        newcomers.push_back(connectFrom(2));
        if (i > 0) {
            EXPECT_TRUE(strangers[size_t(i)]->WaitClosed()) << i;
        }
    }
    EXPECT_EQ(givenWay(), 4);
    EXPECT_TRUE(stillOpen(*track));
    EXPECT_EQ(m_server->GetConnectionCount(), 5u);
    // The silent ones go at their deadline; the track stays.
    m_nNow += 3001;
    m_server->CheckSignOnDeadline();
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    for (auto& newcomer : newcomers) EXPECT_TRUE(newcomer->WaitClosed());

    // Of two addresses, the one holding the most gives way, though the
    // other's waited longer.
    auto ofFour = connectFrom(4);
    std::vector<std::unique_ptr<CRawPeer>> ofThree;
    for (int i = 0; i < 3; ++i) ofThree.push_back(connectFrom(3));
    auto ofFive = connectFrom(5);
    EXPECT_TRUE(ofThree[0]->WaitClosed());
    EXPECT_TRUE(stillOpen(*ofFour));
    // Every waiting one sends a sign-on with a wrong password: each is told
    // at once, and its place goes to the next newcomer, oldest first; none
    // is refused a place.
    std::vector<CRawPeer*> wrong = {ofFour.get(), ofThree[1].get(), ofThree[2].get(), ofFive.get()};
    for (CRawPeer* p : wrong) ASSERT_TRUE(p->Send(EncodeSignOn(eCMD_SIGNON, "wrong", "Stranger", "1.01")));
    for (CRawPeer* p : wrong) EXPECT_EQ(Cmd(p->Read()), eCMD_SIGNON_FAIL_WRONG_PASSWORD);
    const int nGivenWay = givenWay();
    std::vector<std::unique_ptr<CRawPeer>> ofSix;
    for (int i = 0; i < 4; ++i) ofSix.push_back(connectFrom(6));
    EXPECT_EQ(givenWay(), nGivenWay + 4);
    auto again = connectFrom(6);
    ASSERT_TRUE(again->Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track 6", "1.01")));
    EXPECT_EQ(Cmd(again->Read()), eCMD_SIGNON_OK) << m_log.All();
    EXPECT_EQ(m_log.Count(" is refused"), 0) << m_log.All();
    EXPECT_TRUE(stillOpen(*track));
    EXPECT_EQ(m_server->GetConnectionCount(), 5u);
}

// A dialog holds the window's tick for as long as it stands: a sign-on is
// judged and answered all the same. Nothing here hands the link queue to the
// server or runs its housekeeping. A flood of whole sign-ons with a wrong
// password, more than the waiting places, from 20 addresses: each is told
// it is refused, and gives way to the next; an honest track behind it is
// signed on within 500 ms.
TEST_F(LinkServerTest, SignOnsAreAnsweredWhileTheWindowsTickIsHeld)
{
    m_server->SetMaxWaiting(40);
    StartServer();
    const int nPort = m_server->GetListenPort();
    const Bytes wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Stranger", "1.01");
    std::vector<std::unique_ptr<CRawPeer>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<CRawPeer>(nPort, 2 + i % 20));
        ASSERT_TRUE(flood.back()->IsConnected());
        ASSERT_TRUE(flood.back()->Send(wrong));
    }
    const auto start = Clock::now();
    CRawPeer track(nPort, 1);
    ASSERT_TRUE(track.IsConnected());
    ASSERT_TRUE(track.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track", "1.01")));
    const Bytes answer = track.Read();
    const auto took = Clock::now() - start;
    ASSERT_EQ(Cmd(answer), eCMD_SIGNON_OK) << m_log.All();
    EXPECT_LT(took, std::chrono::milliseconds(500));
    for (size_t i = 0; i < flood.size(); ++i) {
        const Bytes refusal = flood[i]->Read();
        ASSERT_EQ(Cmd(refusal), eCMD_SIGNON_FAIL_WRONG_PASSWORD) << i;
    }
    EXPECT_EQ(m_log.Count(" is refused"), 0) << m_log.All();
    EXPECT_EQ(m_log.Count("Failed signon: ("), 60);
    // Nothing waits for the window; the refused ones are let go once their
    // refusal has had its time, by the accept thread alone.
    EXPECT_EQ(m_queue.GetCount(), 0u);
    m_nNow += 1001;
    for (size_t i = 0; i < flood.size(); ++i) EXPECT_TRUE(flood[i]->WaitClosed()) << i;
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
}

// At most 32 tracks: the one beyond is refused with the answer its copy
// understands (the protocol has none for a full server), so its director
// is told, and the server's log says which track it was and why. A track
// that signs on again in the place of its earlier connection is taken.
TEST_F(LinkServerTest, TheTrackBeyondThirtyTwoIsToldItIsRefusedAndTheLogSaysWhy)
{
    StartServer();
    std::vector<std::unique_ptr<CRawPeer>> tracks;
    for (int i = 0; i < 32; ++i) tracks.push_back(SignedOn("T" + std::to_string(i)));
    EXPECT_EQ(m_server->GetConnectionCount(), 32u);
    auto beyond = Connect();
    const Bytes signOn = EncodeSignOn(eCMD_SIGNON, "secret", "T32", "1.01");
    ASSERT_TRUE(beyond->Send(signOn));
    Bytes answer;
    ASSERT_TRUE(PumpUntil([&] { return !(answer = beyond->Read(20)).empty(); }));
    EXPECT_EQ(Cmd(answer), eCMD_SIGNON_FAIL_WRONG_PASSWORD);
    EXPECT_EQ(answer.size(), signOn.size());
    EXPECT_TRUE(m_log.Has(Server() + "Failed signon: (" + std::to_string(LastOrigin()) +
                              " - T32) - 32 tracks are signed on, there is no place for another",
                          1))
        << m_log.All();
    m_nNow += 1001;
    m_server->CheckSignOnDeadline();
    EXPECT_TRUE(beyond->WaitClosed());
    EXPECT_EQ(m_server->GetConnectionCount(), 32u);
    // T5 again, from a new connection: in the place of its earlier one.
    auto again = SignedOn("T5");
    EXPECT_TRUE(tracks[5]->WaitClosed());
    EXPECT_EQ(m_server->GetConnectionCount(), 32u);
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i == 5) continue;
        EXPECT_TRUE(tracks[i]->IsOpen()) << i;
    }
}

// Part of a message keeps no place: a crowd from many addresses that each
// send the first 16 bytes of a sign-on and stall fills the wait, and a track
// still gets in at once, from an address of its own or from the crowd's:
// each takes the place of the oldest half sign-on of the address holding the
// most waiting connections.
TEST_F(LinkServerTest, HalfSignOnsFromManyAddressesGiveWayToTracks)
{
    m_server->SetMaxWaiting(16);
    StartServer();
    const int nPort = m_server->GetListenPort();
    const Bytes wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Stranger", "1.01");
    const Bytes half(wrong.begin(), wrong.begin() + 16);
    std::vector<std::unique_ptr<CRawPeer>> crowd;
    auto halfFrom = [&](int nHost) {
        crowd.push_back(std::make_unique<CRawPeer>(nPort, nHost));
        ASSERT_TRUE(crowd.back()->IsConnected());
        ASSERT_TRUE(crowd.back()->Send(half));
    };
    for (int i = 0; i < 16; ++i) halfFrom(2 + i % 8);
    ASSERT_TRUE(WaitUntil([&] { return m_server->GetConnectionCount() == 16; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // their bytes are read
    auto givenWay = [&] { return m_log.Count("gives way to a new CLIENT: it has not signed on."); };
    for (int nHost : {1, 2}) {
        SCOPED_TRACE(nHost);
        if (nHost == 2) halfFrom(9);  // the wait is full again
        CRawPeer track(nPort, nHost);
        ASSERT_TRUE(track.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track " + std::to_string(nHost), "1.01")));
        Bytes answer;
        ASSERT_TRUE(PumpUntil([&] { return !(answer = track.Read(20)).empty(); })) << m_log.All();
        EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
        EXPECT_EQ(givenWay(), nHost) << m_log.All();
    }
    EXPECT_EQ(m_log.Count(" is refused"), 0) << m_log.All();
}

// A connection costs no thread until it has signed on: a crowd waits
// beside the tracks, and a track of the crowd's own address signs on among
// them, with its two threads.
TEST_F(LinkServerTest, ConnectionsWaitingForTheirSignOnCostNoThread)
{
    // Both ends of every connection are this process's.
    const int nCrowd = std::min(200, (RaiseDescriptorLimit() - 100) / 2);
    ASSERT_GE(nCrowd, 50);
    StartServer();
    const int nPort = m_server->GetListenPort();
    // (The first connection starts the program's clock, which the
    // connections stamp their times with.)
    std::vector<std::unique_ptr<CRawPeer>> crowd;
    crowd.push_back(std::make_unique<CRawPeer>(nPort, 2));
    ASSERT_TRUE(WaitUntil([&] { return m_server->GetConnectionCount() == 1; }));
    const int nThreadsBefore = ThreadCount();
    for (int i = 1; i < nCrowd; ++i) crowd.push_back(std::make_unique<CRawPeer>(nPort, 2 + i % 4));
    ASSERT_TRUE(WaitUntil([&] { return m_server->GetConnectionCount() == size_t(nCrowd); }, 10000))
        << m_server->GetConnectionCount();
    EXPECT_LE(ThreadCount(), nThreadsBefore + 2);

    CRawPeer track(nPort, 2);
    ASSERT_TRUE(track.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track", "1.01")));
    Bytes answer;
    ASSERT_TRUE(PumpUntil([&] { return !(answer = track.Read(20)).empty(); }));
    EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
    EXPECT_LE(ThreadCount(), nThreadsBefore + 4);
    EXPECT_EQ(m_server->GetConnectionCount(), size_t(nCrowd) + 1);
}

// The soft limit of the descriptors the process may open, set while the
// object lives (the hard one stays); what was there is put back.
class CSoftDescriptorLimit
{
public:
    explicit CSoftDescriptorLimit(rlim_t nSoft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = std::min(nSoft, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~CSoftDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    CSoftDescriptorLimit(const CSoftDescriptorLimit&) = delete;
    CSoftDescriptorLimit& operator=(const CSoftDescriptorLimit&) = delete;
    rlim_t Hard() const { return m_saved.rlim_max; }

private:
    rlimit m_saved{};
};

// Under the usual soft limit of 1024 descriptors, half of which (beyond the
// program's reserve) would leave 448 waiting places, the server raises the
// limit to the hard one as it starts and sizes its places from that: a crowd of 1000 from one address
// waits whole (none gives way), and a track of that address gets in beside
// it.
TEST_F(LinkServerTest, UnderTheUsualSoftLimitATrackGetsInBesideAFullCrowdOfOneAddress)
{
    CSoftDescriptorLimit usual(1024);
    if (usual.Hard() < 4096 || usual.Hard() == RLIM_INFINITY)
        GTEST_SKIP() << "the hard limit of descriptors (" << usual.Hard() << ") leaves nothing to raise to";
    StartServer();
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, usual.Hard());
    EXPECT_EQ(m_server->GetMaxWaiting(),
              std::min<size_t>(CLinkServer::eMaxWaitingForSignOn, (usual.Hard() - kReservedDescriptors) / 2));
    const int nPort = m_server->GetListenPort();
    std::vector<int> crowd;
    for (int i = 0; i < 1000; ++i) {
        crowd.push_back(ConnectFromLoopbackHost(2, std::uint16_t(nPort), false));
        ASSERT_GE(crowd.back(), 0) << i << ": " << std::strerror(errno);
    }
    ASSERT_TRUE(WaitUntil([&] { return m_server->GetConnectionCount() == 1000; }, 20000))
        << m_server->GetConnectionCount();
    CRawPeer track(nPort, 2);
    ASSERT_TRUE(track.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track", "1.01")));
    Bytes answer;
    ASSERT_TRUE(PumpUntil([&] { return !(answer = track.Read(20)).empty(); }));
    EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
    EXPECT_EQ(m_server->GetConnectionCount(), 1001u);
    EXPECT_EQ(m_log.Count("gives way"), 0);
    for (int fd : crowd) CloseSocket(fd);
}

// A crowd that passes its sign-on deadline all at once is let go by the
// accept thread, a share at a time: the window's thread, running its ticks
// meanwhile, does none of that work, and a track signs on among it.
TEST_F(LinkServerTest, ACrowdPassingItsDeadlineIsLetGoByTheAcceptThreadNotByTheTick)
{
    // Both ends of every connection are this process's.
    const int nCrowd = std::min(1000, (RaiseDescriptorLimit() - 200) / 2);
    ASSERT_GE(nCrowd, 100);
    // The tick's link work goes to the server the program runs.
    CLinkServer* pServer = CLinkServer::GetInstance();
    pServer->SetClock([this] { return m_nNow.load(); });
    pServer->SetBindAddress("127.0.0.1");
    pServer->SetMaxWaiting(size_t(nCrowd) + 10);
    ASSERT_TRUE(pServer->Start(&m_queue, "Club", "secret", 0));
    ASSERT_TRUE(WaitUntil([&] { return pServer->GetListenPort() != 0; }));
    const int nPort = pServer->GetListenPort();
    std::vector<int> crowd;
    for (int i = 0; i < nCrowd; ++i) crowd.push_back(ConnectFromLoopbackHost(2 + i % 8, std::uint16_t(nPort), false));
    ASSERT_TRUE(WaitUntil([&] { return pServer->GetConnectionCount() == size_t(nCrowd); }, 20000))
        << pServer->GetConnectionCount();

    // All past their deadline at once; a track comes (and wakes the accept
    // thread) while the ticks run.
    m_nNow += 3001;
    CRawPeer track(nPort, 2);
    ASSERT_TRUE(track.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track", "1.01")));
    CLinkPlugIn tick;
    Bytes answer;
    ASSERT_TRUE(WaitUntil(
        [&] {
            while (std::uint8_t* p = m_queue.Pop()) {
                pServer->HandleMessage(p, CQueue::BlockLength(p));
                CQueue::FreeBlock(p);
            }
            tick.OnScoreboardTick();
            if (answer.empty()) answer = track.Read(5);
            return !answer.empty() && pServer->GetConnectionCount() == 1;
        },
        20000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }))
        << pServer->GetConnectionCount();
    EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
    EXPECT_EQ(m_log.Count("Failed connection is being removed."), nCrowd);
    EXPECT_EQ(m_log.CountOnThisThread("Failed connection is being removed."), 0);
    for (int fd : crowd) CloseSocket(fd);
    pServer->Stop();
    CLinkServer::DestroyInstance();
}

// The accept thread and the closing thread carry their names (the system's
// thread lists show them).
TEST_F(LinkServerTest, ItsThreadsCarryTheirNames)
{
    StartServer();
    // A signed-on track's connection has a receive and a send thread.
    auto track = SignedOn("Track A");
    for (const char* pszName : {"link accept", "link closing", "link receive", "link send"})
        EXPECT_TRUE(WaitForThreadNamed(pszName)) << pszName;
}

// The tick may read the time just before the accept thread stamps a new
// connection: a stamp a little in the future is no time passed, not 49 days.
TEST_F(LinkServerTest, ConnectionStampedAfterTheTickReadTheTimeIsLeftAlone)
{
    StartServer();
    auto fresh = Connect();
    m_nNow -= 5;
    m_server->CheckSignOnDeadline();
    m_server->Housekeeping();
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    EXPECT_TRUE(fresh->Read(100).empty());  // no ping
    EXPECT_EQ(m_log.Count("Failed connection is being removed."), 0);
    EXPECT_EQ(m_log.Count("has stopped responding."), 0);
}

// The context switches of this process's thread named strName so far (-1:
// there is none).
long ContextSwitchesOf(const std::string& strName)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string strComm;
        std::getline(std::ifstream(entry.path() / "comm"), strComm);
        if (strComm != strName) continue;
        std::ifstream status(entry.path() / "status");
        long nSwitches = 0;
        for (std::string strLine; std::getline(status, strLine);)
            if (strLine.find("ctxt_switches:") != std::string::npos)
                nSwitches += std::atol(strLine.c_str() + strLine.find(':') + 1);
        return nSwitches;
    }
    return -1;
}

// The program's clock counts milliseconds in 32 bits: two stamps more than
// 24.8 days apart cannot be told apart by their difference, and it turns
// over after 49.7 days. However long a track has been connected, the
// sign-on deadline of a stranger accepted after it holds, and the accept
// thread sleeps once nothing is due.
TEST_F(LinkServerTest, SignOnDeadlinesHoldHoweverLongATrackHasBeenConnected)
{
    structLinkTimeLimits limits;
    limits.nSignOnDeadlineMs = 300;
    for (const std::uint32_t nAge : {0x80000000u, static_cast<std::uint32_t>(0x100000000ull - 10000)}) {
        SCOPED_TRACE(nAge);
        // The server's clock: real time, moved on by hand.
        const auto origin = Clock::now();
        std::atomic<std::uint32_t> nMoved{0};
        m_server = std::make_unique<CLinkServer>();
        m_server->SetClock([&] {
            return static_cast<std::uint32_t>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count()) +
                   nMoved.load();
        });
        m_server->SetTimeLimits(limits);
        m_server->SetBindAddress("127.0.0.1");
        StartServer();
        auto track = SignedOn("Track");
        nMoved += nAge;
        CRawPeer stranger(m_server->GetListenPort(), 2);
        ASSERT_TRUE(stranger.IsConnected());
        EXPECT_TRUE(stranger.WaitClosed(3000)) << m_log.All();
        EXPECT_EQ(m_server->GetConnectionCount(), 1u);
        const long nBefore = ContextSwitchesOf("link accept");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LT(ContextSwitchesOf("link accept") - nBefore, 20);
        EXPECT_TRUE(track->IsOpen());
        m_server.reset();
    }
}

TEST_F(LinkServerTest, SignOnAgainWithSameNameReplacesOtherConnectionButKeepsOwn)
{
    StartServer();
    auto first = SignedOn("Track A");
    CMultiTrackConfiguration::GetInstance()->UpdateFromText("TrackNumber=1 NumberOfLanes=4 TrackName=\"A\"",
                                                            LastOrigin());
    // On the same connection: kept.
    ASSERT_TRUE(first->Send(EncodeSignOn(eCMD_SIGNON, "secret", "Track A", "1.01")));
    Bytes answer;
    ASSERT_TRUE(PumpUntil([&] { return !(answer = first->Read(20)).empty(); }));
    EXPECT_EQ(Cmd(answer), eCMD_SIGNON_OK);
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    EXPECT_EQ(m_log.Count("Previous connection is being removed."), 0);

    // On a new connection: the earlier one goes, its records stay.
    auto second = SignedOn("Track A");
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    EXPECT_EQ(m_log.Count("Previous connection is being removed."), 1);
    EXPECT_TRUE(first->WaitClosed());
    EXPECT_EQ(CMultiTrackConfiguration::GetInstance()->GetRecords().size(), 1u);
}

TEST_F(LinkServerTest, RelaysToEveryOtherConnectionButNoClientStart)
{
    StartServer();
    auto a = SignedOn("A");
    const int nOriginA = LastOrigin();
    auto b = SignedOn("B");
    auto c = SignedOn("C");
    // A row from A that the server rejects (its driver text has no end) goes
    // to nobody, whoever hands it over.
    Bytes bad = Row(8);
    for (int i = 48; i < 88; ++i) bad[i] = 'x';
    WriteInt32LE(bad.data() + 4, nOriginA);
    m_server->HandleMessage(bad.data(), std::uint32_t(bad.size()));
    EXPECT_EQ(m_log.Count("Link message rejected: scoreboard text without its terminator"), 1);
    EXPECT_TRUE(b->Read(100).empty());
    EXPECT_TRUE(c->Read(100).empty());
    // A row from A reaches B and C, not A.
    ASSERT_TRUE(a->Send(Row(7)));
    Bytes atB, atC;
    ASSERT_TRUE(PumpUntil([&] {
        if (atB.empty()) atB = b->Read(5);
        if (atC.empty()) atC = c->Read(5);
        return !atB.empty() && !atC.empty();
    }));
    EXPECT_EQ(Cmd(atB), eCMD_SCOREBOARD_DATA);
    EXPECT_EQ(atB[100], 7);
    EXPECT_EQ(atC[100], 7);
    EXPECT_TRUE(a->Read(200).empty());

    // A client's start and reset stay with the server; its chat goes on.
    ASSERT_TRUE(a->Send(EncodeRemoteCommand(eREMOTE_COMMAND_START, "")));
    ASSERT_TRUE(a->Send(EncodeRemoteCommand(eREMOTE_COMMAND_RESET_ALL, "")));
    ASSERT_TRUE(a->Send(EncodeChatMessage("hello")));
    Bytes next;
    ASSERT_TRUE(PumpUntil([&] { return !(next = b->Read(5)).empty(); }));
    EXPECT_EQ(Cmd(next), eCMD_CHAT);
    EXPECT_EQ(Cmd(c->Read()), eCMD_CHAT);

    // This copy's own start goes to all.
    const Bytes start = EncodeRemoteCommand(eREMOTE_COMMAND_START, "");
    m_server->HandleMessage(start.data(), std::uint32_t(start.size()));
    for (CRawPeer* p : {a.get(), b.get(), c.get()}) {
        const Bytes got = p->Read();
        EXPECT_EQ(Cmd(got), eCMD_CSTRING);
        EXPECT_EQ(ReadInt32LE(got.data() + 12), eREMOTE_COMMAND_START);
    }
}

TEST_F(LinkServerTest, LocalRowIsNotRelayedNorGrantCheckedWhileUnshared)
{
    m_settings.nCoordinationMode = 0;
    StartServer();
    auto a = SignedOn("A");
    const Bytes row = Row(3);
    m_server->HandleMessage(row.data(), std::uint32_t(row.size()));
    EXPECT_TRUE(a->Read(200).empty());

    // The accept thread's sweep changed the tracks (A gone), which the next
    // grant check grants on (mode 0, no tracks): the unshared local row does
    // not run that check. Each passing connection is seen out of the list before the list
    // is looked at, so none can still come in after it was seen empty.
    const Bytes chat = EncodeChatMessage("hi");
    m_server->HandleMessage(chat.data(), std::uint32_t(chat.size()));
    EXPECT_FALSE(CSyncState::GetInstance()->IsGranted());  // A is not ready
    a.reset();
    ASSERT_TRUE(WaitUntil(
        [&] {
            CRawPeer passing(m_server->GetListenPort());
            EXPECT_TRUE(passing.LeaveAndWaitClosed());
            return m_server->GetConnectionCount() == 0;
        },
        10000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    EXPECT_FALSE(CSyncState::GetInstance()->IsGranted());
    m_server->HandleMessage(row.data(), std::uint32_t(row.size()));
    EXPECT_FALSE(CSyncState::GetInstance()->IsGranted());
    m_server->HandleMessage(chat.data(), std::uint32_t(chat.size()));
    EXPECT_TRUE(CSyncState::GetInstance()->IsGranted());

    // Shared: it goes out.
    a = SignedOn("A");
    m_settings.nCoordinationMode = 1;
    m_server->HandleMessage(row.data(), std::uint32_t(row.size()));
    EXPECT_EQ(Cmd(a->Read()), eCMD_SCOREBOARD_DATA);
}

TEST_F(LinkServerTest, GrantCheck)
{
    const Bytes ready = EncodeBareCommand(eCMD_SYNC_READY);
    // No clients: the first local ready grants at once.
    StartServer();
    m_server->HandleMessage(ready.data(), std::uint32_t(ready.size()));
    EXPECT_TRUE(CSyncState::GetInstance()->IsGranted());
    EXPECT_FALSE(m_server->IsServerReady());
    CSyncState::DestroyInstance();

    // A connection that has not signed on is no track: it holds nothing up,
    // and is sent no grant.
    auto unsigned_ = Connect();
    m_server->HandleMessage(ready.data(), std::uint32_t(ready.size()));
    EXPECT_TRUE(CSyncState::GetInstance()->IsGranted());
    EXPECT_TRUE(unsigned_->Read(100).empty());
    CSyncState::DestroyInstance();

    // Mode 0: as soon as every connection is ready, whatever the server's flag.
    m_settings.nCoordinationMode = 0;
    auto a = SignedOn("A");
    auto b = SignedOn("B");
    ASSERT_TRUE(a->Send(ready));
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count("Client is ready") == 1; }));
    EXPECT_FALSE(CSyncState::GetInstance()->IsGranted());
    ASSERT_TRUE(b->Send(ready));
    ASSERT_TRUE(PumpUntil([&] { return CSyncState::GetInstance()->IsGranted(); }));
    EXPECT_EQ(Cmd(a->Read()), eCMD_SYNC_GRANTED);
    EXPECT_EQ(Cmd(b->Read()), eCMD_SYNC_GRANTED);
}

// Every way the last track that holds a synchronised start up leaves the
// list grants the start at the next tick, with no message to wake it: its
// refused sign-on's time, its own close.
TEST_F(LinkServerTest, StartIsGrantedAsSoonAsTheTrackHoldingItUpLeavesTheList)
{
    StartServer();
    auto a = SignedOn("A");
    auto b = SignedOn("B");
    const Bytes ready = EncodeBareCommand(eCMD_SYNC_READY);
    for (const std::string strWay : {"refused", "closes"}) {
        SCOPED_TRACE(strWay);
        auto holder = SignedOn("Holder");
        // Everyone else is ready: the holder holds the start up.
        const int nReady = m_log.Count("Client is ready");
        ASSERT_TRUE(a->Send(ready));
        ASSERT_TRUE(b->Send(ready));
        ASSERT_TRUE(PumpUntil([&] { return m_log.Count("Client is ready") == nReady + 2; }));
        m_server->HandleMessage(ready.data(), std::uint32_t(ready.size()));
        ASSERT_FALSE(CSyncState::GetInstance()->IsGranted());
        if (strWay == "refused") {
            // It signs on again, with a wrong password: refused, and let go
            // after the refusal's time.
            ASSERT_TRUE(holder->Send(EncodeSignOn(eCMD_SIGNON, "wrong", "Holder", "1.01")));
            Bytes answer;
            ASSERT_TRUE(PumpUntil([&] { return !(answer = holder->Read(20)).empty(); }));
            ASSERT_EQ(Cmd(answer), eCMD_SIGNON_FAIL_WRONG_PASSWORD);
            ASSERT_FALSE(CSyncState::GetInstance()->IsGranted());
            m_nNow += 1001;
        } else {
            holder.reset();
        }
        // From here only the tick's work runs.
        Bytes atA, atB;
        ASSERT_TRUE(WaitUntil(
            [&] {
                m_server->CheckSignOnDeadline();
                m_server->Housekeeping();
                if (atA.empty()) atA = a->Read(5);
                if (atB.empty()) atB = b->Read(5);
                return !atA.empty() && !atB.empty();
            },
            10000))
            << m_log.All();
        EXPECT_EQ(Cmd(atA), eCMD_SYNC_GRANTED);
        EXPECT_EQ(Cmd(atB), eCMD_SYNC_GRANTED);
        EXPECT_TRUE(CSyncState::GetInstance()->IsGranted());
        EXPECT_EQ(m_server->GetConnectionCount(), 2u);
        CSyncState::DestroyInstance();
    }
}

// A connection that has not signed on is no track: a stranger that keeps one
// open, opening a new one before it closes the last (each within its sign-on
// deadline) and never signing on, holds no synchronised start up.
TEST_F(LinkServerTest, AStrangerReconnectingUnderItsDeadlineHoldsNoStartUp)
{
    StartServer();
    auto a = SignedOn("A");
    auto b = SignedOn("B");
    auto stranger = Connect();
    const Bytes ready = EncodeBareCommand(eCMD_SYNC_READY);
    ASSERT_TRUE(a->Send(ready));
    ASSERT_TRUE(b->Send(ready));
    m_server->HandleMessage(ready.data(), std::uint32_t(ready.size()));
    Bytes atA, atB;
    for (int i = 0; i < 20 && (atA.empty() || atB.empty()); ++i) {
        // In again before it leaves, 100 ms later each time: each of its
        // connections is in the list well within its deadline.
        auto next = Connect();
        stranger = std::move(next);
        m_nNow += 100;
        // The ticks of 100 ms.
        WaitUntil(
            [&] {
                while (std::uint8_t* p = m_queue.Pop()) {
                    m_server->HandleMessage(p, CQueue::BlockLength(p));
                    CQueue::FreeBlock(p);
                }
                m_server->CheckSignOnDeadline();
                m_server->Housekeeping();
                if (atA.empty()) atA = a->Read(5);
                if (atB.empty()) atB = b->Read(5);
                return !atA.empty() && !atB.empty();
            },
            100);
    }
    EXPECT_EQ(Cmd(atA), eCMD_SYNC_GRANTED) << m_log.All();
    EXPECT_EQ(Cmd(atB), eCMD_SYNC_GRANTED);
    EXPECT_TRUE(CSyncState::GetInstance()->IsGranted());
    EXPECT_EQ(m_log.Count("Failed connection is being removed."), 0);
}

// A signed-on track that floods the link and signs on again each time it
// is dropped: its lines are summed under its name, as a stranger's are
// under its address, whichever connection they come from. It told no
// track configuration, so its going changes none and writes none.
TEST_F(LinkServerTest, ATrackThatFloodsAndReconnectsIsSummedByItsName)
{
    structLinkLogFile& file = m_logFile.emplace(m_nNow);
    m_settings.nCoordinationMode = 2;  // the tracks' configuration is written
    StartServer();
    const int nPort = m_server->GetListenPort();
    const Bytes burst = [] {
        Bytes bytes;
        const Bytes chat = EncodeChatMessage("flood");
        for (size_t i = 0; i < kLinkQueueShare.nMessages + 100; ++i)
            bytes.insert(bytes.end(), chat.begin(), chat.end());
        return bytes;
    }();
    for (int nRound = 0; nRound < 6; ++nRound) {
        SCOPED_TRACE(nRound);
        CRawPeer flooder(nPort);
        ASSERT_TRUE(flooder.Send(EncodeSignOn(eCMD_SIGNON, "secret", "Flooder", "1.01")));
        Bytes answer;
        ASSERT_TRUE(PumpUntil([&] { return !(answer = flooder.Read(20)).empty(); }));
        ASSERT_EQ(Cmd(answer), eCMD_SIGNON_OK);
        // Nothing is handled meanwhile: it goes over its share and is dropped.
        flooder.Send(burst);
        EXPECT_TRUE(flooder.WaitClosed());
        ASSERT_TRUE(WaitUntil(
            [&] {
                m_server->Housekeeping();
                return m_server->GetConnectionCount() == 0;
            },
            10000));
    }
    m_server->Stop();
    const std::string strLines = file.Text();
    EXPECT_EQ(file.Count("Client signed on: ("), 1) << strLines;
    EXPECT_EQ(file.Count("sent more than its share"), 1) << strLines;
    EXPECT_EQ(file.Count("Dead connection is being removed."), 1) << strLines;
    EXPECT_EQ(file.Count("Accepting new CLIENT ("), 1) << strLines;
    EXPECT_EQ(file.Count("Multi Track configuration"), 0) << strLines;
}

// A crowd from 40 addresses that comes in bursts, each let go at its sign-on
// deadline three seconds later, for a minute: its accepted and removed lines
// are summed as the other repeated lines are (a line for each address and
// burst, with its sum, would be some 150 KB), and the log grows by less than
// 30 KB in that minute.
TEST_F(LinkServerTest, ACrowdComingInBurstsIsSummedAsItsOtherRepeatedLinesAre)
{
    structLinkLogFile& file = m_logFile.emplace(m_nNow);
    StartServer();
    const int nPort = m_server->GetListenPort();
    for (int nBurst = 0; nBurst < 20; ++nBurst) {
        SCOPED_TRACE(nBurst);
        std::vector<std::unique_ptr<CRawPeer>> crowd;
        for (int i = 0; i < 80; ++i) crowd.push_back(std::make_unique<CRawPeer>(nPort, 10 + i % 40));
        ASSERT_TRUE(WaitUntil([&] { return m_server->GetConnectionCount() == 80; })) << m_server->GetConnectionCount();
        // Three seconds of ticks, then its deadline.
        for (int nTick = 0; nTick < 60; ++nTick) {
            m_nNow += 50;
            file.log.FlushRepeated();
        }
        m_nNow += 1;
        m_server->CheckSignOnDeadline();
        ASSERT_EQ(m_server->GetConnectionCount(), 0u);
    }
    const std::string strText = file.Text();
    EXPECT_LT(strText.size(), 30u * 1024u) << strText;
    // First lines and sums of at most 17 keys (16 addresses and the further
    // ones), a few each in the minute.
    EXPECT_LE(file.Count("Failed connection is being removed."), 17 * 7) << strText;
    EXPECT_LE(file.Count("Accepting new CLIENT ("), 17 * 7) << strText;
    EXPECT_GT(file.Count("more like this from 127.0.0."), 0) << strText;
}

// Every signed-on track keeps its name in the summed lines (there are at most
// 32), beyond the 16 addresses of a kind at which the lines of strangers
// become one.
TEST_F(LinkServerTest, TheLinesOfEverySignedOnTrackAreSummedByItsName)
{
    structLinkLogFile& file = m_logFile.emplace(m_nNow);
    StartServer();
    // 24 tracks, each from an address of its own.
    std::vector<std::unique_ptr<CRawPeer>> tracks;
    for (int i = 0; i < 24; ++i) {
        tracks.push_back(std::make_unique<CRawPeer>(m_server->GetListenPort(), 30 + i));
        ASSERT_TRUE(tracks.back()->Send(EncodeSignOn(eCMD_SIGNON, "secret", "T" + std::to_string(i), "1.01")));
        Bytes answer;
        ASSERT_TRUE(PumpUntil([&] { return !(answer = tracks.back()->Read(20)).empty(); }));
        ASSERT_EQ(Cmd(answer), eCMD_SIGNON_OK);
    }
    // Each pings twice (as a director's Ping button does) in one second.
    const Bytes ping = EncodeBareCommand(eCMD_PING, 0);
    for (auto& pTrack : tracks) {
        ASSERT_TRUE(pTrack->Send(ping));
        ASSERT_TRUE(pTrack->Send(ping));
    }
    // Both answered, to every track.
    std::vector<int> acks(tracks.size(), 0);
    ASSERT_TRUE(PumpUntil([&] {
        bool bAll = true;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (acks[i] < 2 && Cmd(tracks[i]->Read(5)) == eCMD_PING_ACKNOWLEDGE) ++acks[i];
            bAll = bAll && acks[i] == 2;
        }
        return bAll;
    }));
    m_nNow += 1000;
    file.log.FlushRepeated();
    const std::string strText = file.Text();
    for (int i = 0; i < 24; ++i) {
        const std::string strName = "T" + std::to_string(i);
        EXPECT_EQ(file.Count(" - " + strName + ") [1 more like this from track " + strName + " within 1 s]"), 1)
            << strName << "\n"
            << strText;
    }
    // (What they sent before they signed on is summed by their address.)
    EXPECT_EQ(file.Count("Responding to PING from"), 48) << strText;
}

TEST_F(LinkServerTest, PingsAfterSilenceAndReportsStoppedResponding)
{
    StartServer();
    auto a = SignedOn("A");
    const std::uint32_t nSignedOnAt = m_nNow.load();
    // Two rounds: silence is counted again after each report.
    for (int nRound = 1; nRound <= 2; ++nRound) {
        SCOPED_TRACE(nRound);
        const std::uint32_t nStart = nRound == 1 ? nSignedOnAt : m_nNow.load();
        // 15000 ms: not yet; past it: one silent ping.
        m_nNow = nStart + 15000;
        m_server->Housekeeping();
        EXPECT_TRUE(a->Read(100).empty());
        m_nNow = nStart + 15001;
        m_server->Housekeeping();
        const Bytes ping = a->Read();
        ASSERT_EQ(Cmd(ping), eCMD_PING);
        EXPECT_EQ(ping[12], 1);
        m_server->Housekeeping();
        EXPECT_TRUE(a->Read(100).empty());  // one ping while one is pending
        // 25000 ms: not yet; past it: reported, the connection stays.
        m_nNow = nStart + 25000;
        m_server->Housekeeping();
        EXPECT_EQ(m_log.Count("has stopped responding."), nRound - 1);
        m_nNow = nStart + 25001;
        m_server->Housekeeping();
        EXPECT_EQ(m_log.Count("- A) has stopped responding."), nRound) << m_log.All();
        EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    }
    EXPECT_EQ(m_log.Count("Sending PING to ("), 2);

    // A ping from the client is answered with its silent flag.
    ASSERT_TRUE(a->Send(EncodeBareCommand(eCMD_PING, 0)));
    Bytes ack;
    ASSERT_TRUE(PumpUntil([&] { return !(ack = a->Read(5)).empty(); }));
    EXPECT_EQ(Cmd(ack), eCMD_PING_ACKNOWLEDGE);
    EXPECT_EQ(ack[12], 0);
}

TEST_F(LinkServerTest, DeadConnectionIsSweptWithItsRecords)
{
    StartServer();
    auto a = SignedOn("A");
    m_server->LogStatus();
    EXPECT_EQ(m_log.Count("   - Connected to ("), 1);
    EXPECT_EQ(m_log.Count(Server() + "Status - Sync=0"), 1);
    CMultiTrackConfiguration::GetInstance()->UpdateFromText("TrackNumber=1 NumberOfLanes=4 TrackName=\"A\"",
                                                            LastOrigin());
    ASSERT_EQ(CMultiTrackConfiguration::GetInstance()->GetRecords().size(), 1u);
    a.reset();
    ASSERT_TRUE(PumpUntil([&] {
        m_server->Housekeeping();
        return m_server->GetConnectionCount() == 0;
    }));
    EXPECT_EQ(m_log.Count("Dead connection is being removed."), 1);
    EXPECT_TRUE(CMultiTrackConfiguration::GetInstance()->GetRecords().empty());
}

TEST_F(LinkServerTest, StopRightAfterStartReturnsAndPortCanBeReused)
{
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_server->Start(&m_queue, "Club", "secret", 0));
        m_server->Stop();
        EXPECT_FALSE(m_server->IsRunning());
    }
    // The port stays held while the server is down: nobody else takes it.
    const CHeldPort port;
    StartServer(port.Port());
    const int nPort = m_server->GetListenPort();
    auto a = SignedOn("A");
    m_server->Stop();
    EXPECT_TRUE(a->WaitClosed());
    EXPECT_EQ(m_log.Count("Server stopped."), 21);
    ASSERT_TRUE(m_server->Start(&m_queue, "Club", "secret", nPort));
    ASSERT_TRUE(PumpUntil([&] { return m_server->IsRunning(); }));
    EXPECT_EQ(m_server->GetListenPort(), nPort);
}

TEST(LinkServerCommandName, NamesOfTheTrace)
{
    const Bytes reset = EncodeRemoteCommand(eREMOTE_COMMAND_RESET_ALL, "");
    EXPECT_EQ(CLinkServer::CommandName(reset.data(), std::uint32_t(reset.size())), "eCMD_CSTRING=7");
    const Bytes start = EncodeRemoteCommand(eREMOTE_COMMAND_START, "");
    EXPECT_EQ(CLinkServer::CommandName(start.data(), std::uint32_t(start.size())),
              "eCMD_CSTRING/eREMOTE_COMMAND_START");
    EXPECT_EQ(structLinkTimeLimits().Scaled(0.01).nWatchdogMs, 300u);
}

}  // namespace

}  // namespace LinkServerTests
