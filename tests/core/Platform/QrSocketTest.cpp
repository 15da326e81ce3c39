#include "Platform/Sockets/QrSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace QrSocketTests {

namespace {
struct Collector {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> texts;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> g(lock);
        texts.push_back(s);
        cv.notify_all();
    }
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, std::chrono::seconds(5), [&] { return texts.size() >= n; });
    }
};

int Connect(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

TEST(QrSocket, TextsArriveWithoutLineEnds)
{
    CTempDir dir;
    Collector got;
    CQrSocketServer server;
    const std::string path = dir.File("QRPipe");
    ASSERT_TRUE(server.Start(path, [&](const std::string& s) { got.Add(s); }));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    int fd = Connect(path);
    ASSERT_GE(fd, 0);
    for (const char* msg : {"ABC\r\n", "\r\n\r\n", "\n", "X1 2\r"}) ASSERT_GT(::send(fd, msg, std::strlen(msg), 0), 0);
    ASSERT_TRUE(got.WaitFor(2));
    ::close(fd);
    // A second scanner connection after the first one left.
    fd = Connect(path);
    std::string big(300, 'Q');
    ::send(fd, big.data(), big.size(), 0);
    ASSERT_TRUE(got.WaitFor(3));
    ::close(fd);
    server.Stop();
    EXPECT_EQ(got.texts, (std::vector<std::string>{"ABC", "X1 2", std::string(256, 'Q')}));
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "socket file removed at stop";
}

TEST(QrSocket, AnEmptyMessageKeepsTheScannerConnected)
{
    // Found by the fuzzer: a message of no bytes read as the scanner's end,
    // and every later text of that scanner was lost.
    CTempDir dir;
    Collector got;
    CQrSocketServer server;
    const std::string path = dir.File("QRPipe");
    ASSERT_TRUE(server.Start(path, [&](const std::string& s) { got.Add(s); }));
    const int fd = Connect(path);
    ASSERT_GE(fd, 0);
    // Many empty messages, and the scanner gone before they are read.
    ASSERT_EQ(::send(fd, "A", 1, 0), 1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(::send(fd, "", 0, MSG_NOSIGNAL), 0);
    ASSERT_EQ(::send(fd, "B", 1, MSG_NOSIGNAL), 1);
    ::close(fd);
    EXPECT_TRUE(got.WaitFor(2));
    server.Stop();
    EXPECT_EQ(got.texts, (std::vector<std::string>{"A", "B"}));
}

TEST(QrSocket, OtherUserIsRefused)
{
    if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    Collector got;
    CQrSocketServer server;
    const std::string path = dir.File("QRPipe");
    ASSERT_TRUE(server.Start(path, [&](const std::string& s) { got.Add(s); }));
    // The socket is 0600 root's: open it up so the check of the peer is what refuses.
    ::chmod(path.c_str(), 0666);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = Connect(path);
        if (fd < 0) ::_exit(4);
        ::send(fd, "EVIL", 4, 0);
        char c;
        ssize_t n = ::recv(fd, &c, 1, 0);  // the server closes (or resets) the connection
        ::_exit(n <= 0 ? 0 : 5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.RefusedCount(), 1);
    int fd = Connect(path);
    ::send(fd, "OK", 2, 0);
    ASSERT_TRUE(got.WaitFor(1));
    ::close(fd);
    server.Stop();
    EXPECT_EQ(got.texts, std::vector<std::string>{"OK"});
}

TEST(QrSocket, StopEndsAWaitingClientPromptly)
{
    CTempDir dir;
    CQrSocketServer server;
    ASSERT_TRUE(server.Start(dir.File("QRPipe"), [](const std::string&) {}));
    int fd = Connect(dir.File("QRPipe"));
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto t0 = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    ::close(fd);
}

// With every descriptor taken, a client waiting to be taken does not set
// the socket's thread spinning on its failed accept: it tries again a few
// times a second, and takes the client once a descriptor is free.
TEST(QrSocket, OutOfDescriptorsTheThreadWaitsAndTakesTheClientOnceFree)
{
    CTempDir dir;
    Collector got;
    CQrSocketServer server;
    const std::string path = dir.File("QRPipe");
    ASSERT_TRUE(server.Start(path, [&](const std::string& s) { got.Add(s); }));
    // The thread's wake-ups (context switches), read through a descriptor
    // opened while there are some.
    std::string strStatus;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(entry.path() / "comm");
            std::string strName;
            std::getline(comm, strName);
            if (strName == "qr socket") strStatus = (entry.path() / "status").string();
        }
        return !strStatus.empty();
    }));
    const int fdStatus = ::open(strStatus.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdStatus, 0);
    const std::string strStat = strStatus.substr(0, strStatus.rfind('/')) + "/stat";
    const int fdStat = ::open(strStat.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdStat, 0);
    // Its CPU time in clock ticks (utime and stime, the 14th and 15th
    // fields; the name before them is in parentheses).
    auto ticks = [&] {
        char buf[1024];
        const ssize_t n = ::pread(fdStat, buf, sizeof buf - 1, 0);
        buf[n > 0 ? n : 0] = 0;
        const char* p = std::strrchr(buf, ')');
        long nTicks = 0;
        for (int nField = 2; p && *p; ++p)
            if (*p == ' ' && ++nField >= 14 && nField <= 15) nTicks += std::atol(p + 1);
        return nTicks;
    };
    auto wakeUps = [&] {
        char buf[4096];
        const ssize_t n = ::pread(fdStatus, buf, sizeof buf - 1, 0);
        buf[n > 0 ? n : 0] = 0;
        long nCount = 0;
        for (const char* p = buf; (p = std::strstr(p, "ctxt_switches:")) != nullptr; p += 14)
            nCount += std::atol(p + 14);
        return nCount;
    };
    const int client = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    // Every descriptor taken (under a low limit, put back after).
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(256, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &low);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool bConnected = ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long nBefore = wakeUps(), nTicksBefore = ticks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long nAfter = wakeUps(), nTicksAfter = ticks();
    for (int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(fdStatus);
    ::close(fdStat);
    ASSERT_TRUE(bConnected);
    // About ten tries a second, nearly no CPU (a spinning thread ran
    // without a break).
    EXPECT_LE(nAfter - nBefore, 60);
    EXPECT_LE(nTicksAfter - nTicksBefore, 10);
    const char text[] = "OPEN-QR";
    EXPECT_EQ(::send(client, text, sizeof text - 1, 0), ssize_t(sizeof text - 1));
    EXPECT_TRUE(got.WaitFor(1));
    ::close(client);
    server.Stop();
}

}  // namespace QrSocketTests
