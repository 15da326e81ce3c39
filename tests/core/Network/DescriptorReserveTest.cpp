// Crowds of phones and link peers past every limit, under a low limit of
// descriptors: the program keeps its reserve (its files, a lap timer, a
// track's sign-on), and with the descriptors exhausted no accepting thread
// spins; new phones are answered again as soon as descriptors are free.
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "LinkFakes.h"
#include "LoopbackFrom.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneServer.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "Platform/Sockets/LittleEndian.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace DescriptorReserveTests {

namespace {

using Clock = std::chrono::steady_clock;

int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The soft limit of descriptors while the object lives; put back after.
class CLowDescriptorLimit
{
public:
    explicit CLowDescriptorLimit(rlim_t nSoft) : m_nSoft(nSoft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        Lower();
    }
    ~CLowDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    CLowDescriptorLimit(const CLowDescriptorLimit&) = delete;
    CLowDescriptorLimit& operator=(const CLowDescriptorLimit&) = delete;
    // Again, after something raised it (the link server does as it starts).
    void Lower()
    {
        rlimit limit = m_saved;
        limit.rlim_cur = std::min(m_nSoft, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

private:
    const rlim_t m_nSoft;
    rlimit m_saved{};
};

// A crowd in a process of its own, whose descriptors are not this one's: at
// each Wave, nEach WebSocket handshakes, nEach silent page connections and
// nEach silent link connections, from 127.0.0.2 to 127.0.0.9, held until
// LetGo or until the object goes.
class CCrowdProcess
{
public:
    CCrowdProcess(unsigned short nWs, unsigned short nHttp, unsigned short nLink, int nEach)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            // Nothing of this process's sockets is held by the crowd.
            ::syscall(SYS_close_range, 3u, ~0u, 0u);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            Serve(nWs, nHttp, nLink, nEach);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_fdTo = toChild[1];
        m_fdFrom = fromChild[0];
    }
    ~CCrowdProcess()
    {
        if (m_fdTo >= 0) ::close(m_fdTo);
        if (m_fdFrom >= 0) ::close(m_fdFrom);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    CCrowdProcess(const CCrowdProcess&) = delete;
    CCrowdProcess& operator=(const CCrowdProcess&) = delete;

    // One more wave connected (the connects done; the server takes them as
    // it may).
    bool Wave() { return Ask('w'); }
    bool LetGo() { return Ask('g'); }

private:
    bool Ask(char cWhat)
    {
        if (m_pid <= 0 || ::write(m_fdTo, &cWhat, 1) != 1) return false;
        pollfd pfd{m_fdFrom, POLLIN, 0};
        char c = 0;
        return ::poll(&pfd, 1, 60000) == 1 && ::read(m_fdFrom, &c, 1) == 1 && c == 'k';
    }

    static void Serve(unsigned short nWs, unsigned short nHttp, unsigned short nLink, int nEach)
    {
        const std::string strHello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
                                     "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                     "Sec-WebSocket-Version: 13\r\n\r\n";
        std::vector<int> held;
        char c = 0;
        while (::read(0, &c, 1) == 1) {
            if (c == 'g') {
                for (int fd : held)
                    if (fd >= 0) ::close(fd);
                held.clear();
            }
            for (int i = 0; c == 'w' && i < nEach; ++i) {
                held.push_back(ConnectFromLoopbackHost(2 + i % 8, nHttp, false));
                held.push_back(ConnectFromLoopbackHost(2 + i % 8, nLink, false));
                const int fd = ConnectFromLoopbackHost(2 + i % 8, nWs, false);
                pollfd pfd{fd, POLLOUT, 0};
                if (fd >= 0 && ::poll(&pfd, 1, 5000) == 1)
                    (void)!::send(fd, strHello.data(), strHello.size(), MSG_NOSIGNAL);
                held.push_back(fd);
            }
            if (::write(1, "k", 1) != 1) break;
        }
        for (int fd : held)
            if (fd >= 0) ::close(fd);
    }

    pid_t m_pid = -1;
    int m_fdTo = -1, m_fdFrom = -1;
};

// What a thread of this process has cost: its CPU time (clock ticks) and
// its wake-ups (context switches, voluntary and not).
struct structThreadCost
{
    long nTicks = 0;
    long nWakeUps = 0;
};

std::map<std::string, int> ThreadsByName()
{
    std::map<std::string, int> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string strName;
        std::getline(comm, strName);
        threads[strName] = std::atoi(entry.path().filename().c_str());
    }
    return threads;
}

// A thread's cost as it grows, read through descriptors opened at the start
// (the files are read again while no descriptor is left).
class CThreadCost
{
public:
    explicit CThreadCost(int nTid)
    {
        const std::string strTask = "/proc/self/task/" + std::to_string(nTid);
        m_fdStat = ::open((strTask + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        m_fdStatus = ::open((strTask + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~CThreadCost()
    {
        if (m_fdStat >= 0) ::close(m_fdStat);
        if (m_fdStatus >= 0) ::close(m_fdStatus);
    }
    CThreadCost(const CThreadCost&) = delete;
    CThreadCost& operator=(const CThreadCost&) = delete;
    bool IsOpen() const { return m_fdStat >= 0 && m_fdStatus >= 0; }
    structThreadCost Now() const
    {
        structThreadCost cost;
        const std::string strStat = ReadWhole(m_fdStat);
        // The fields after the name (which may hold spaces): utime and stime
        // are the 14th and 15th of the line.
        std::istringstream fields(strStat.substr(strStat.rfind(')') + 2));
        std::string strField;
        for (int i = 3; i <= 15 && fields >> strField; ++i)
            if (i >= 14) cost.nTicks += std::atol(strField.c_str());
        std::istringstream status(ReadWhole(m_fdStatus));
        for (std::string strLine; std::getline(status, strLine);)
            if (strLine.find("ctxt_switches:") != std::string::npos)
                cost.nWakeUps += std::atol(strLine.c_str() + strLine.find(':') + 1);
        return cost;
    }

private:
    static std::string ReadWhole(int fd)
    {
        std::string strText;
        char buf[4096];
        for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, off_t(strText.size()))) > 0;) strText.append(buf, size_t(n));
        return strText;
    }
    int m_fdStat = -1, m_fdStatus = -1;
};

// The page's status line from the HTTP side, asked from 127.0.0.nHost; empty
// when no answer came within nMs.
std::string PageStatus(unsigned short nPort, int nHost, int nMs)
{
    const int fd = ConnectFromLoopbackHost(nHost, nPort);
    if (fd < 0) return std::string();
    const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::string strAnswer;
    if (::send(fd, strRequest.data(), strRequest.size(), MSG_NOSIGNAL) == ssize_t(strRequest.size())) {
        char buf[4096];
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, nMs) <= 0) break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            strAnswer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return strAnswer.substr(0, strAnswer.find("\r\n"));
}

// A phone from 127.0.0.nHost opens its live connection and is sent the lane
// configuration within nMs.
bool PhoneGetsTheLanes(unsigned short nPort, int nHost, int nMs)
{
    const int fd = ConnectFromLoopbackHost(nHost, nPort);
    if (fd < 0) return false;
    const std::string strHello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    std::string strSeen;
    if (::send(fd, strHello.data(), strHello.size(), MSG_NOSIGNAL) == ssize_t(strHello.size())) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(nMs);
        char buf[4096];
        while (strSeen.find("lanes_config") == std::string::npos && Clock::now() < deadline) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            strSeen.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return strSeen.rfind("HTTP/1.1 101", 0) == 0 && strSeen.find("lanes_config") != std::string::npos;
}

// Standard error into a file while the object lives (the trace's lines),
// read back through a descriptor of its own, opened while there are some.
class CCapturedTrace
{
public:
    explicit CCapturedTrace(const std::string& strPath)
    {
        std::fflush(stderr);
        m_fdSaved = ::dup(2);
        const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        m_fdRead = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~CCapturedTrace()
    {
        Restore();
        if (m_fdRead >= 0) ::close(m_fdRead);
    }
    CCapturedTrace(const CCapturedTrace&) = delete;
    CCapturedTrace& operator=(const CCapturedTrace&) = delete;
    void Restore()
    {
        if (m_fdSaved < 0) return;
        std::fflush(stderr);
        ::dup2(m_fdSaved, 2);
        ::close(m_fdSaved);
        m_fdSaved = -1;
    }
    std::string Text() const
    {
        std::string strText;
        char buf[4096];
        for (ssize_t n; (n = ::pread(m_fdRead, buf, sizeof buf, off_t(strText.size()))) > 0;)
            strText.append(buf, size_t(n));
        return strText;
    }
    int Count(const std::string& strPart) const
    {
        std::istringstream in(Text());
        int nCount = 0;
        for (std::string strLine; std::getline(in, strLine);) nCount += strLine.find(strPart) != std::string::npos;
        return nCount;
    }

private:
    int m_fdSaved = -1;
    int m_fdRead = -1;
};

class CQuietLinkLog : public ILinkLog
{
public:
    void Add(const std::string&, int) override {}
};

class DescriptorReserve : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->RacewayName.Set("Club");
        ClearPhoneServerLog();
    }
    void TearDown() override
    {
        if (m_pPhones) DestroyPhoneServer(m_pPhones);
        m_pPhones = nullptr;
        m_link.reset();
        m_queue.Clear();
        CSyncState::DestroyInstance();
        CChatLog::DestroyInstance();
        CMultiTrackConfiguration::DestroyInstance();
        CLinkOutbox::DestroyInstance();
        CWatch::DestroyInstance();
        g_pSettings = nullptr;
    }

    // A track signs on with the right password, its answer read.
    bool TrackSignsOn(int nHost)
    {
        const int fd = ConnectFromLoopbackHost(nHost, static_cast<unsigned short>(m_link->GetListenPort()));
        if (fd < 0) return false;
        const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, "secret", "Track", "1.01");
        std::vector<std::uint8_t> answer;
        if (::send(fd, signOn.data(), signOn.size(), MSG_NOSIGNAL) == ssize_t(signOn.size())) {
            WaitUntil(
                [&] {
                    while (std::uint8_t* p = m_queue.Pop()) {
                        m_link->HandleMessage(p, CQueue::BlockLength(p));
                        CQueue::FreeBlock(p);
                    }
                    std::uint8_t buf[256];
                    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) answer.insert(answer.end(), buf, buf + n);
                    return answer.size() >= 12 || n == 0;
                },
                10000);
        }
        ::close(fd);
        return answer.size() >= 12 && ReadInt32LE(answer.data() + 8) == eCMD_SIGNON_OK;
    }

    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
    CQuietLinkLog m_linkLog;
    CScopedService<CLinkLogSeam> m_linkLogInstalled{&m_linkLog};
    CFakeLinkRuntime m_runtime = ServerRuntime();
    CFakeLinkSettings m_settings = ModeOne();
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    CScopedService<CLinkSettingsSeam> m_linkSettingsInstalled{&m_settings};
    CQueue m_queue;
    std::unique_ptr<CLinkServer> m_link;
    IPhoneServer* m_pPhones = nullptr;
};

}  // namespace

// Under a limit of 256 descriptors, a crowd far past every limit (page
// requests, live connections, link peers waiting to sign on) leaves the
// program its reserve: the files of a checkpoint save and a history line, a
// lap timer's reopen (a pseudo-terminal) and a track's sign-on all get their
// descriptors, and a new phone gets its page and its lanes. Then, with every
// descriptor taken, the accepting threads wait rather than spin, each says
// so once in the trace, and as soon as descriptors are free new phones are
// answered again.
TEST_F(DescriptorReserve, ACrowdPastEveryLimitLeavesTheRaceItsDescriptorsAndNoAcceptSpins)
{
    constexpr rlim_t kLimit = 256;
    if (OpenDescriptors() > 64) GTEST_SKIP() << "this process holds " << OpenDescriptors() << " descriptors already";
    CLowDescriptorLimit low(kLimit);
    const int nBefore = OpenDescriptors();
    // The link raises the limit as it starts; its places are sized from the
    // low one, which is then set again.
    m_link = std::make_unique<CLinkServer>();
    m_link->SetBindAddress("127.0.0.1");
    m_link->SetMaxWaiting(CrowdPlaces(2, CLinkServer::eMaxWaitingForSignOn));
    ASSERT_TRUE(m_link->Start(&m_queue, "Club", "secret", 0));
    ASSERT_TRUE(WaitUntil([&] { return m_link->GetListenPort() != 0; }));
    low.Lower();
    ASSERT_EQ(DescriptorLimit(), kLimit);
    m_pPhones = CreatePhoneServer(0, 0, 64 * 1024, 1500);
    m_pPhones->Start("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return m_pPhones->IsPhoneServerListening(); }));
    const unsigned short nWs = m_pPhones->GetWebSocketPort(), nHttp = m_pPhones->GetHttpPort();
    const auto nLink = static_cast<unsigned short>(m_link->GetListenPort());
    const int nPlaces = static_cast<int>(CrowdPlaces(4, 4096));
    ASSERT_EQ(nPlaces, 32);

    // 1. A crowd of 200 of each kind: each side holds its places, no more.
    CCrowdProcess crowd(nWs, nHttp, nLink, 200);
    ASSERT_TRUE(crowd.Wave());
    ASSERT_TRUE(WaitUntil([&] { return m_pPhones->GetPhoneConnectionCount() == nPlaces; }, 20000))
        << m_pPhones->GetPhoneConnectionCount();
    ASSERT_TRUE(WaitUntil([&] { return m_link->GetConnectionCount() == size_t(2 * nPlaces); }, 20000))
        << m_link->GetConnectionCount();
    // The crowds' places (a quarter, a quarter and a half), those the link
    // has given way and not closed yet (an eighth of its places), and the
    // servers' own few (listening sockets, their loops' waits): far inside
    // the limit, whatever the crowd.
    EXPECT_LE(OpenDescriptors(), nBefore + 4 * nPlaces + nPlaces / 4 + 16);

    // The race's own: a checkpoint's files, a history line, a lap timer's
    // reopen, a track's sign-on, while the crowd stands.
    const std::filesystem::path folder = m_foundation.m_dir.Path();
    std::vector<int> raceFiles;
    for (int i = 0; i < 24; ++i) {
        raceFiles.push_back(::open((folder / ("CheckPoint" + std::to_string(i))).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        EXPECT_GE(raceFiles.back(), 0) << i << ": " << std::strerror(errno);
    }
    const int fdHistory = ::open((folder / "History.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    EXPECT_GE(fdHistory, 0) << std::strerror(errno);
    EXPECT_EQ(::write(fdHistory, "lap\r\n", 5), 5);
    const int fdLapTimer = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fdLapTimer, 0) << std::strerror(errno);
    ASSERT_EQ(::grantpt(fdLapTimer), 0);
    ASSERT_EQ(::unlockpt(fdLapTimer), 0);
    const int fdDevice = ::open(::ptsname(fdLapTimer), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fdDevice, 0) << std::strerror(errno);
    for (int fd : raceFiles) ::close(fd);
    ::close(fdHistory);
    ::close(fdDevice);
    ::close(fdLapTimer);
    EXPECT_TRUE(TrackSignsOn(40));
    EXPECT_EQ(PageStatus(nHttp, 41, 10000), "HTTP/1.1 200 OK");
    EXPECT_TRUE(PhoneGetsTheLanes(nWs, 42, 10000));

    // 2. The crowd gone, every descriptor taken (by the program's own, say),
    // a new wave waits in the listening queues.
    ASSERT_TRUE(crowd.LetGo());
    ASSERT_TRUE(WaitUntil([&] { return m_pPhones->GetPhoneConnectionCount() == 0; }, 20000));
    // (The tracks that signed on and left go at the window's tick.)
    ASSERT_TRUE(WaitUntil(
        [&] {
            m_link->Housekeeping();
            return m_link->GetConnectionCount() == 0;
        },
        20000));
    // (Their sockets are closed as the servers let them go.)
    ASSERT_TRUE(WaitUntil([&] { return OpenDescriptors() <= nBefore + 20; }, 20000)) << OpenDescriptors();
    CCapturedTrace trace((folder / "trace.txt").string());
    const std::map<std::string, int> threads = ThreadsByName();
    std::map<std::string, std::unique_ptr<CThreadCost>> costs;
    for (const char* pszName : {"phone http", "phone websocket", "link accept"}) {
        ASSERT_TRUE(threads.count(pszName)) << pszName;
        costs[pszName] = std::make_unique<CThreadCost>(threads.at(pszName));
        ASSERT_TRUE(costs[pszName]->IsOpen()) << pszName;
    }
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    ASSERT_TRUE(crowd.Wave());
    const bool bAllTold = WaitUntil([&] { return trace.Count("cannot accept a connection") >= 3; }, 20000);
    std::map<std::string, structThreadCost> before;
    for (const auto& [strName, pCost] : costs) before[strName] = pCost->Now();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::map<std::string, structThreadCost> after;
    for (const auto& [strName, pCost] : costs) after[strName] = pCost->Now();
    for (int fd : taken) ::close(fd);
    ASSERT_TRUE(bAllTold) << trace.Text();
    for (const auto& [strName, cost] : before) {
        // A pause of 100 ms between tries: about 10 a second (a spinning
        // thread made thousands, and used a quarter of a core).
        EXPECT_LE(double(after[strName].nWakeUps - cost.nWakeUps) / dSeconds, 60.0) << strName;
        EXPECT_LE(after[strName].nTicks - cost.nTicks, 10) << strName;
    }

    // 3. Descriptors free: new phones are answered again.
    EXPECT_EQ(PageStatus(nHttp, 43, 10000), "HTTP/1.1 200 OK");
    EXPECT_TRUE(PhoneGetsTheLanes(nWs, 44, 10000));
    EXPECT_TRUE(TrackSignsOn(45));
    trace.Restore();
    // Told once each, however long the shortage lasted.
    for (const char* pszWho : {"Phone server (page): cannot", "Phone server (live): cannot", "Link server: cannot"})
        EXPECT_EQ(trace.Count(pszWho), 1) << pszWho;
}

}  // namespace DescriptorReserveTests
