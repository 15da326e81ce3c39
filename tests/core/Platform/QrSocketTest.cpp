#include "Platform/Sockets/QrSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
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

}  // namespace QrSocketTests
