#include "CoreCode/Settings/ProgramSettings.h"
#include "HeldPort.h"
#include "LoopbackFrom.h"
#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerHost.h"
#include "PhoneClient.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "TestSupport.h"
#include "WebDriverClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace PhoneServerTests {

namespace fs = std::filesystem;

namespace {
// A lap line as the history log writes it (15 columns, Type "0").
std::string LapLine(const std::string& strDriver = "Anna", const std::string& strLapTime = "4,321",
                    const std::string& strStint = "1", const std::string& strComment = "GT")
{
    return "20261214\t181500.123\t0\t" + strDriver + "\t" + strComment + "\t2\t" + strStint +
           "\t3\t12\t12,5\t" + strLapTime + "\t1\t1\t7\t1234,567\r\n";
}

std::string Field(const structLapLineRecord& r, structLapLineRecord::EField e) { return r.arrFields[e]; }
}  // namespace

TEST(PhoneMessages, ParseLapLine)
{
    using F = structLapLineRecord;
    struct Case { std::string strLine; bool bValid; bool bIsRace; std::string strComment, strTotlaps, strValid; };
    const std::string strCol14 = "a\t0\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\r\n";
    for (const Case& c : std::vector<Case>{
             {LapLine(), true, true, "GT", "12.5", "1"},
             {strCol14, false, false, "", "", ""},
             {"x\t1\t" + LapLine().substr(LapLine().find("\t0\t") + 3), false, false, "", "", ""},
             {LapLine("Anna", "4,321", "1", "two\r\nlines"), true, true, "two\r\nlines", "12.5", "1"},
             {LapLine("Anna", "4,321", "0"), true, false, "GT", "12.5", "1"},
             {LapLine("Anna", "4,321", "3"), true, true, "GT", "12.5", "1"},
             {LapLine("Anna", "4,321", ""), true, false, "GT", "12.5", "1"},
             {LapLine("Anna", "4,321", "x"), true, false, "GT", "12.5", "1"},
             {LapLine("  Bo  ", " 4,5 ", " 2 ", "  c  "), true, true, "c", "12.5", "1"},
         }) {
        SCOPED_TRACE(c.strLine);
        const structLapLineRecord r = ParseLapLine(c.strLine);
        EXPECT_EQ(r.bValid, c.bValid);
        if (!c.bValid) continue;
        EXPECT_EQ(r.bIsRace, c.bIsRace);
        EXPECT_EQ(Field(r, F::eComment), c.strComment);
        EXPECT_EQ(Field(r, F::eTotlaps), c.strTotlaps);
        EXPECT_EQ(Field(r, F::eHwTimestamp), "1234.567");
        EXPECT_EQ(Field(r, F::eValid), c.strValid);
    }
    // Trimmed fields and the ones left alone.
    const structLapLineRecord r = ParseLapLine(LapLine("  Bo  ", " 4,5 ", " 2 "));
    EXPECT_EQ(Field(r, F::eDriver), "Bo");
    EXPECT_EQ(Field(r, F::eLapTime), "4.5");
    EXPECT_EQ(Field(r, F::eStint), "2");
    EXPECT_EQ(Field(r, F::eTime), "181500.123");
    // Valid is exactly "1".
    std::string strSpaced = LapLine();
    strSpaced.replace(strSpaced.find("\t1\t1\t7"), 6, "\t 1\t1\t7");
    EXPECT_FALSE(BuildLapJson(ParseLapLine(strSpaced)).find("\"valid\":true") != std::string::npos);
    EXPECT_EQ(SplitAtTabs("a\t\tb\t"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitAtTabs("abc"), (std::vector<std::string>{"abc"}));
}

TEST(PhoneMessages, GoldenJson)
{
    EXPECT_EQ(BuildLanesConfigJson("Club", {}), R"({"digital":false,"lanes":[],"trackName":"Club","type":"lanes_config"})");
    std::vector<structPhoneLaneInfo> lanes;
    for (int i = 0; i < 8; ++i)
        lanes.push_back({i + 1, "Lane-" + std::to_string(i + 1), PhoneLaneColour(0x0000FFu | (unsigned(i) << 16))});
    const std::string strEight = BuildLanesConfigJson("Raceway \xE9", lanes);
    EXPECT_EQ(strEight.rfind(R"({"digital":false,"lanes":[{"farve":"#ff0000","navn":"Lane-1","nr":1},)"
                             R"({"farve":"#ff0001","navn":"Lane-2",)", 0),
              0u);
    EXPECT_NE(strEight.find(R"({"farve":"#ff0007","navn":"Lane-8","nr":8}],"trackName":"Raceway é","type":"lanes_config"})"),
              std::string::npos);
    EXPECT_EQ(PhoneLaneColour(0x00804020), "#204080");  // red first
    EXPECT_EQ(BuildLapJson(ParseLapLine(LapLine("J\xF6rg"))),
              R"({"comment":"GT","date":"20261214","driver":"Jörg","heat":"2","hwtimestamp":"1234.567",)"
              R"("isRace":true,"laneNumber":"3","lap":"12","raceId":"7","round":"1","stint":"1","time":"4.321",)"
              R"("timeofday":"181500.123","totalLap":12.5,"type":"lap","valid":true})");
    std::string strWhole = LapLine();
    strWhole.replace(strWhole.find("12,5"), 4, "12");
    EXPECT_NE(BuildLapJson(ParseLapLine(strWhole)).find("\"totalLap\":12.0,"), std::string::npos);
    strWhole.replace(strWhole.find("\t12\t4,321"), 3, "\t\t");
    EXPECT_NE(BuildLapJson(ParseLapLine(strWhole)).find("\"totalLap\":0.0,"), std::string::npos);
}

TEST(PhoneMessages, LogKeepsTheSixNewestNewestFirst)
{
    ClearPhoneServerLog();
    EXPECT_EQ(GetPhoneServerLogText(), "");
    for (int i = 1; i <= 7; ++i) AddPhoneServerLog("line " + std::to_string(i));
    EXPECT_TRUE(HasNewPhoneServerLogLines());
    EXPECT_EQ(GetPhoneServerLogText(), "line 7\r\nline 6\r\nline 5\r\nline 4\r\nline 3\r\nline 2\r\n");
    EXPECT_FALSE(HasNewPhoneServerLogLines());
}

namespace {
class PhoneServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->RacewayName.Set("Club");
        g_pSettings->LaneColorRef[0].Set(0x0000FF);
        g_pSettings->LaneColorRef[1].Set(0xFFFFFF);
        ClearPhoneServerLog();
        // Port 0: the server listens on ports the system chose, read back
        // once it listens.
        m_pServer.reset(CreatePhoneServer(0, 0, 64 * 1024, 1500));
    }
    void TearDown() override
    {
        m_pServer.reset();
        g_pSettings = nullptr;
    }
    // Starts the server and waits until it listens; the ports it listens on
    // in m_nWs and m_nHttp.
    bool StartAndWait(const std::string& strAddress = "127.0.0.1")
    {
        m_pServer->Start(strAddress);
        WaitUntil([&] { return m_pServer->IsPhoneServerListening() || !m_pServer->IsRunning(); });
        if (!m_pServer->IsPhoneServerListening()) return false;
        m_nWs = m_pServer->GetWebSocketPort();
        m_nHttp = m_pServer->GetHttpPort();
        return true;
    }
    // The server made again on a WebSocket port of the test's, held all
    // along, so that nobody else takes it while the server is stopped.
    void UseWebSocketPort(const CHeldPort& port)
    {
        m_nWs = static_cast<unsigned short>(port.Port());
        m_pServer.reset(CreatePhoneServer(m_nWs, 0, 64 * 1024, 1500));
    }
    bool WaitForCount(int n)
    {
        return WaitUntil([&] { return m_pServer->GetPhoneConnectionCount() == n; });
    }
    struct Deleter { void operator()(IPhoneServer* p) const { DestroyPhoneServer(p); } };

    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
    unsigned short m_nWs = 0, m_nHttp = 0;
    std::unique_ptr<IPhoneServer, Deleter> m_pServer;
};
}  // namespace

TEST_F(PhoneServerTest, LanesConfigFirstThenLapsToEveryPhone)
{
    ASSERT_TRUE(StartAndWait());
    for (const char* pszName : {"phone websocket", "phone http"}) EXPECT_TRUE(WaitForThreadNamed(pszName)) << pszName;
    CPhoneClient a, b;
    ASSERT_TRUE(a.Connect(m_nWs));
    ASSERT_TRUE(b.Connect(m_nWs));
    ASSERT_TRUE(WaitForCount(2));
    const std::string strConfig =
        R"({"digital":false,"lanes":[{"farve":"#ff0000","navn":"Lane-1","nr":1},{"farve":"#ffffff","navn":"Lane-2","nr":2}],)"
        R"("trackName":"Club","type":"lanes_config"})";
    EXPECT_EQ(a.WaitForFrames(1).at(0), strConfig);
    EXPECT_EQ(b.WaitForFrames(1).at(0), strConfig);
    // An invalid line ends its flush; the lap behind it goes out with the next.
    QueuePhoneLapLine("not a lap line\r\n");  // no program holds a server: nothing happens
    m_pServer->QueueLapLine("20261214\t1\t1\tevent\r\n");
    m_pServer->QueueLapLine(LapLine("Anna"));
    const auto framesA = a.WaitForFrames(2);
    const auto framesB = b.WaitForFrames(2);
    ASSERT_EQ(framesA.size(), 2u);
    ASSERT_EQ(framesB.size(), 2u);
    EXPECT_EQ(framesA[1], BuildLapJson(ParseLapLine(LapLine("Anna"))));
    EXPECT_EQ(framesB[1], framesA[1]);
    a.Close();
    EXPECT_TRUE(WaitForCount(1));
    const std::string strLog = m_pServer->GetPhoneServerLog();
    EXPECT_EQ(strLog.substr(0, strLog.find("\r\n")), "Phone disconnected. Number of connected devices: 1");
    EXPECT_NE(strLog.find("Phone connected. Number connected: 2\r\n"), std::string::npos);
}

// A lap queued when nothing went out for a period goes at once; the laps
// behind it are gathered until a period after that send.
TEST_F(PhoneServerTest, ALapAfterAQuietSpellGoesAtOnceTheNextOnesAreGathered)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(StartAndWait());
    CPhoneClient phone;
    ASSERT_TRUE(phone.Connect(m_nWs));
    ASSERT_EQ(phone.WaitForFrames(1).size(), 1u);
    size_t nFrames = 1;
    auto fastest = std::chrono::hours(1) + Clock::duration();
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // nothing sent for a period
        const auto queued = Clock::now();
        m_pServer->QueueLapLine(LapLine("Anna"));
        ASSERT_EQ(phone.WaitForFrames(++nFrames).size(), nFrames);
        fastest = std::min(fastest, Clock::now() - queued);
        m_pServer->QueueLapLine(LapLine("Bo"));
        m_pServer->QueueLapLine(LapLine("Cleo"));
        nFrames += 2;
        const auto frames = phone.WaitForFrames(nFrames);
        ASSERT_EQ(frames.size(), nFrames);
        EXPECT_GE(Clock::now() - queued, std::chrono::milliseconds(100));
        EXPECT_NE(frames.back().find("\"driver\":\"Cleo\""), std::string::npos);
    }
    // (A timer never fires early: held back for the period, no try comes near.)
    EXPECT_LT(fastest, std::chrono::milliseconds(60));
}

TEST_F(PhoneServerTest, StopStartAndAFailedStart)
{
    const CHeldPort port;
    UseWebSocketPort(port);
    EXPECT_FALSE(m_pServer->IsPhoneServerListening());
    m_pServer->Stop();  // stopped: nothing
    ASSERT_TRUE(StartAndWait("10.0.0.1"));
    m_pServer->Start("10.0.0.2");  // running: only the address changes
    EXPECT_TRUE(m_pServer->IsRunning());
    m_pServer->Stop();
    EXPECT_FALSE(m_pServer->IsRunning());
    EXPECT_FALSE(m_pServer->IsPhoneServerListening());
    ASSERT_TRUE(StartAndWait());
    {
        CPhoneClient a;
        EXPECT_TRUE(a.Connect(m_nWs));
        EXPECT_EQ(a.WaitForFrames(1).size(), 1u);
        m_pServer->Stop();
        EXPECT_TRUE(a.WaitForClose());
    }
    // The WebSocket port is taken: the log says so and the flag clears.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int nOn = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(m_nWs);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_FALSE(StartAndWait());
    WaitUntil([&] { return !m_pServer->IsRunning(); });
    EXPECT_FALSE(m_pServer->IsRunning());
    EXPECT_NE(m_pServer->GetPhoneServerLog().find("ZaDezIzorar: Could not listen on WebSocket port " +
                                                   std::to_string(m_nWs) + ": "),
              std::string::npos);
    ::close(fd);
    EXPECT_TRUE(StartAndWait());
    EXPECT_NE(m_pServer->GetPhoneServerLog().find("ZaDezIzorar: Ready at ws://127.0.0.1:" + std::to_string(m_nWs)),
              std::string::npos);
}

TEST_F(PhoneServerTest, APhoneThatStopsReadingIsClosedAndCanComeBack)
{
    ASSERT_TRUE(StartAndWait());
    // A phone that shakes hands and then never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int nSmall = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof nSmall);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_nWs);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string strHello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ASSERT_EQ(::write(fd, strHello.data(), strHello.size()), static_cast<ssize_t>(strHello.size()));
    ASSERT_TRUE(WaitForCount(1));
    // Far more than the socket buffers hold, then one more flush.
    const std::string strLong(2000, 'x');
    for (int i = 0; i < 3000; ++i) m_pServer->QueueLapLine(LapLine("Anna", "4,321", "1", strLong));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    m_pServer->QueueLapLine(LapLine());
    EXPECT_TRUE(WaitForCount(0));
    // Its connection is closed: after what was sent, the socket ends.
    bool bEnded = false;
    char buf[65536];
    for (int i = 0; i < 2000 && !bEnded; ++i) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) continue;
        bEnded = ::read(fd, buf, sizeof buf) <= 0;
    }
    EXPECT_TRUE(bEnded);
    ::close(fd);
    CPhoneClient again;
    ASSERT_TRUE(again.Connect(m_nWs));
    EXPECT_EQ(again.WaitForFrames(1).size(), 1u);
    // The next lap reaches it (after whatever the burst still had queued).
    m_pServer->QueueLapLine(LapLine("Bo"));
    bool bGotIt = false;
    for (size_t n = 2; n < 10000 && !bGotIt; ++n) {
        const auto frames = again.WaitForFrames(n);
        if (frames.size() < n) break;
        bGotIt = frames.back().find("\"driver\":\"Bo\"") != std::string::npos;
    }
    EXPECT_TRUE(bGotIt);
}

namespace {
// One exchange over a raw socket: what the server answered before it closed
// (with bHeadOnly, only up to the end of the answer's head).
std::string Exchange(unsigned short nPort, const std::string& strRequest, bool bHeadOnly = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "(no connection)";
    }
    (void)!::write(fd, strRequest.data(), strRequest.size());
    std::string strAnswer;
    char buf[4096];
    while (!bHeadOnly || strAnswer.find("\r\n\r\n") == std::string::npos) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 15000) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        strAnswer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bHeadOnly ? strAnswer.substr(0, strAnswer.find("\r\n\r\n")) : strAnswer;
}

std::string HttpExchange(unsigned short nPort, const std::string& strRequest) { return Exchange(nPort, strRequest); }

// Standard error into a file of its own while the object lives. The file
// has no name from the start (it is read through its descriptor), so a test
// that fails or dies leaves nothing behind.
class CCapturedStandardError
{
public:
    CCapturedStandardError() : m_fdSaved(::dup(2))
    {
        std::fflush(stderr);
        const char* pszTemp = std::getenv("TMPDIR");
        std::string strName = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/brexovant-stderr-XXXXXX";
        m_fdFile = ::mkstemp(strName.data());
        if (m_fdFile >= 0) ::unlink(strName.c_str());
        ::dup2(m_fdFile, 2);
    }
    ~CCapturedStandardError()
    {
        Restore();
        ::close(m_fdFile);
    }
    // What was written so far; standard error is put back.
    std::string Text()
    {
        Restore();
        std::string strText;
        char buf[4096];
        ssize_t n;
        while ((n = ::pread(m_fdFile, buf, sizeof buf, static_cast<off_t>(strText.size()))) > 0)
            strText.append(buf, static_cast<size_t>(n));
        return strText;
    }

private:
    void Restore()
    {
        if (m_fdSaved < 0) return;
        std::fflush(stderr);
        ::dup2(m_fdSaved, 2);
        ::close(m_fdSaved);
        m_fdSaved = -1;
    }
    int m_fdSaved;
    int m_fdFile = -1;
};

std::string Status(const std::string& strAnswer) { return strAnswer.substr(0, strAnswer.find("\r\n")); }
std::string ContentType(const std::string& strAnswer)
{
    const auto pos = strAnswer.find("Content-Type: ");
    return pos == std::string::npos ? "" : strAnswer.substr(pos + 14, strAnswer.find("\r\n", pos) - pos - 14);
}

// A program folder of the test's own with a served folder to fill.
class CServedContext : public CDefaultAppContext
{
public:
    CServedContext(const std::string& strData, const std::string& strProgram)
        : CDefaultAppContext(strData), m_strProgram(strProgram) {}
    std::string GetProgramPath() override { return m_strProgram; }
    std::string m_strProgram;
};

// The phone page's folder, holding index.html, in a program folder of the
// test's own, which is the program's while the object lives.
struct structServedFolder
{
    explicit structServedFolder(const std::string& strData)
        : strRoot(program.Path() + "PersonalCommunicationServer/"), context(strData, program.Path())
    {
        fs::create_directories(strRoot);
        WriteBytes(strRoot + "index.html", "<html>phones</html>");
    }
    CTempDir program;
    const std::string strRoot;
    CServedContext context;
    CScopedService<CAppContextSeam> installed{&context};
};

// Waits until the HTTP side on nPort takes a connection.
void WaitUntilHttpConnects(unsigned short nPort)
{
    WaitUntil([&] { return HttpExchange(nPort, "GET / HTTP/1.1\r\n") != "(no connection)"; });
}
}  // namespace

TEST_F(PhoneServerTest, HttpServesOnlyFilesOfItsFolder)
{
    structServedFolder served(m_foundation.m_dir.Path());
    const std::string& strRoot = served.strRoot;
    CTempDir outside;
    fs::create_directories(strRoot + "img");
    fs::create_directories(strRoot + "sub");
    WriteBytes(strRoot + "img/x.png", "PNG");
    WriteBytes(strRoot + "X.HTM", "upper");
    WriteBytes(strRoot + "data.bin", "bin");
    WriteBytes(outside.File("secret.txt"), "secret");
    fs::create_symlink(outside.File("secret.txt"), strRoot + "link.txt");
    ASSERT_TRUE(StartAndWait());
    WaitUntilHttpConnects(m_nHttp);

    struct Case { std::string strRequest, strStatus, strType; };
    for (const Case& c : std::vector<Case>{
             {"GET / HTTP/1.1\r\n", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
             {"GET /?x=1 HTTP/1.1\r\n", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
             {"GET /index.html\r\n", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
             {"GET /img/x.png HTTP/1.1\r\n", "HTTP/1.1 200 OK", "image/png"},
             {"GET /img\\x.png HTTP/1.1\r\n", "HTTP/1.1 200 OK", "image/png"},
             {"GET /X.HTM HTTP/1.1\r\n", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
             {"GET /data.bin HTTP/1.1\r\n", "HTTP/1.1 200 OK", "application/octet-stream"},
             {"GET /a/../b HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", "text/html; charset=utf-8"},
             {"GET /x..y.htm HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", ""},
             {"GET //etc/passwd HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", ""},
             {"GET /C:/x HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", ""},
             {"GET /%2e%2e/x HTTP/1.1\r\n", "HTTP/1.1 404 Not Found", ""},
             {"GET /sub HTTP/1.1\r\n", "HTTP/1.1 404 Not Found", ""},
             {"GET /link.txt HTTP/1.1\r\n", "HTTP/1.1 404 Not Found", ""},
             {"POST /index.html HTTP/1.1\r\n", "HTTP/1.1 405 Method Not Allowed", ""},
             {"get /index.html HTTP/1.1\r\n", "HTTP/1.1 405 Method Not Allowed", ""},
             {"GET\r\n", "HTTP/1.1 400 Bad Request", ""},
             {"GET ?only=query\r\n", "HTTP/1.1 400 Bad Request", ""},
             {"GET /a\x01z HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", ""},
         }) {
        SCOPED_TRACE(c.strRequest);
        const std::string strAnswer = HttpExchange(m_nHttp, c.strRequest);
        EXPECT_EQ(Status(strAnswer), c.strStatus);
        if (!c.strType.empty()) {
            EXPECT_EQ(ContentType(strAnswer), c.strType);
        }
    }
    EXPECT_NE(HttpExchange(m_nHttp, "GET / HTTP/1.1\r\n").find("\r\n\r\n<html>phones</html>"), std::string::npos);
    EXPECT_EQ(HttpExchange(m_nHttp, "GET /missing.htm HTTP/1.1\r\n"),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 48\r\n"
              "Connection: close\r\n\r\n<html><body><h1>404 Not Found</h1></body></html>");
    // A line with no end is closed at the bound, without an answer.
    EXPECT_EQ(HttpExchange(m_nHttp, "GET /" + std::string(100 * 1024, 'a')), "");
    // A phone that never finishes its line is closed after its time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpExchange(m_nHttp, "GET /index.html"), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_EQ(Status(HttpExchange(m_nHttp, "GET / HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
}

namespace {
// The server closed the connection within nMs.
bool ClosedWithin(int fd, int nMs)
{
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, nMs) <= 0) return false;
    char c = 0;
    return ::read(fd, &c, 1) <= 0;
}
}  // namespace

// A full server (of 64 here): 64 connections from 8 addresses that send
// nothing (each may be a phone whose request is on its way). A phone that
// comes waits until they have waited half a second; then the oldest of the
// address holding the most gives way to it. One of them whose request line
// comes is answered.
TEST_F(PhoneServerTest, ConnectionsThatNeverSendTheirRequestGiveWayToPhones)
{
    const structServedFolder served(m_foundation.m_dir.Path());
    // A request line may take 5 s here: the silent ones stay until looked at.
    m_pServer.reset(CreatePhoneServer(0, 0, 64 * 1024, 5000, 64));
    ASSERT_TRUE(StartAndWait());
    WaitUntilHttpConnects(m_nHttp);

    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(ConnectFromLoopbackHost(2 + i % 8, m_nHttp));
        ASSERT_GE(idle.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Status(HttpExchange(m_nHttp, "GET / HTTP/1.1\r\n")), "HTTP/1.1 200 OK");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(ClosedWithin(idle[0], 500));
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(ClosedWithin(idle[i], 0)) << i;
    // A line that comes is answered, however full the server is.
    const std::string strRequest = "GET / HTTP/1.1\r\n";
    ASSERT_EQ(::write(idle[1], strRequest.data(), strRequest.size()), static_cast<ssize_t>(strRequest.size()));
    std::string strAnswer;
    char buf[4096];
    for (;;) {
        pollfd pfd{idle[1], POLLIN, 0};
        if (::poll(&pfd, 1, 5000) <= 0) break;
        const ssize_t n = ::read(idle[1], buf, sizeof buf);
        if (n <= 0) break;
        strAnswer.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(Status(strAnswer), "HTTP/1.1 200 OK");
    for (int fd : idle) ::close(fd);
}

// Phones behind one address (a guest network, a phone's parallel requests):
// 50, and then 100, connect before any sends its request, as over a network
// with some latency (the server, of 64 here, takes each before its request is
// there). Every one gets the page: a request whose line has arrived is
// answered, and those the full server cannot take yet wait for a place.
// A phone silent for the server's give-way time (half a second) may give way
// rightly: a round in which the test itself was held up that long (a loaded
// machine) is tried again, as it shows nothing of the server.
TEST_F(PhoneServerTest, PhonesBehindOneAddressAllGetThePage)
{
    const structServedFolder served(m_foundation.m_dir.Path());
    // A request line may take 5 s here, however long the phones take to connect.
    m_pServer.reset(CreatePhoneServer(0, 0, 64 * 1024, 5000, 64));
    ASSERT_TRUE(StartAndWait());
    WaitUntilHttpConnects(m_nHttp);
    const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int nPhones : {50, 100}) {
        SCOPED_TRACE(nPhones);
        int nAnswered = 0;
        std::chrono::steady_clock::duration silent{};
        for (int nTry = 0; nTry < 5; ++nTry) {
            // The connects go out at once, without waiting for the server.
            const auto firstConnect = std::chrono::steady_clock::now();
            std::vector<int> phones;
            for (int i = 0; i < nPhones; ++i) {
                phones.push_back(ConnectFromLoopbackHost(20, m_nHttp, false));
                ASSERT_GE(phones.back(), 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int fd : phones) {
                pollfd pfd{fd, POLLOUT, 0};
                ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
                ASSERT_EQ(::send(fd, strRequest.data(), strRequest.size(), MSG_NOSIGNAL), ssize_t(strRequest.size()));
            }
            silent = std::chrono::steady_clock::now() - firstConnect;
            nAnswered = 0;
            for (int fd : phones) {
                std::string strAnswer;
                char buf[4096];
                for (;;) {
                    pollfd pfd{fd, POLLIN, 0};
                    if (::poll(&pfd, 1, 5000) <= 0) break;
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n <= 0) break;
                    strAnswer.append(buf, static_cast<size_t>(n));
                }
                nAnswered += Status(strAnswer) == "HTTP/1.1 200 OK" ? 1 : 0;
                ::close(fd);
            }
            if (nAnswered == nPhones || silent < std::chrono::milliseconds(450)) break;
        }
        EXPECT_EQ(nAnswered, nPhones) << "the phones were silent for "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(silent).count() << " ms";
    }
}

// A crowd from many addresses holds the server (of 64 here) full and keeps
// connecting: a phone of its own address that is slow to send its request
// keeps its place.
TEST_F(PhoneServerTest, AFullServerMakesRoomFromTheAddressHoldingTheMostNotFromALatePhone)
{
    const structServedFolder served(m_foundation.m_dir.Path());
    m_pServer.reset(CreatePhoneServer(0, 0, 64 * 1024, 1500, 64));
    ASSERT_TRUE(StartAndWait());
    WaitUntilHttpConnects(m_nHttp);

    std::vector<int> crowd;
    auto join = [&](int nHost) {
        crowd.push_back(ConnectFromLoopbackHost(nHost, m_nHttp));
        ASSERT_GE(crowd.back(), 0);
        (void)!::write(crowd.back(), "GET /", 5);
    };
    // 64 waiting connections, two from each of 32 addresses, fill the server.
    for (int i = 0; i < 64; ++i) join(2 + i % 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int phone = ConnectFromLoopbackHost(50, m_nHttp);
    ASSERT_GE(phone, 0);
    // More than a server's worth of newer ones: each makes room in its turn.
    for (int i = 0; i < 96; ++i) join(2 + i % 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ClosedWithin(phone, 50));
    const std::string strRequest = "GET / HTTP/1.1\r\n";
    ASSERT_EQ(::write(phone, strRequest.data(), strRequest.size()), static_cast<ssize_t>(strRequest.size()));
    std::string strAnswer;
    char buf[4096];
    for (;;) {
        pollfd pfd{phone, POLLIN, 0};
        if (::poll(&pfd, 1, 5000) <= 0) break;
        const ssize_t n = ::read(phone, buf, sizeof buf);
        if (n <= 0) break;
        strAnswer.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(Status(strAnswer), "HTTP/1.1 200 OK");
    ::close(phone);
    for (int fd : crowd) ::close(fd);
}

// A thousand connections that each have sent the first byte of a request
// and trickle the rest, from one address or from 40, far more than the
// server (of 64 here) holds: the phones behind them, of addresses of their
// own or of the crowd's, are answered at once, and the trickling ones give
// way to them (a phone sends its request whole).
TEST_F(PhoneServerTest, PhonesAreAnsweredAtOnceBesideAThousandConnectionsTricklingTheirRequest)
{
    // Both ends of every connection are this process's.
    const size_t nDescriptors = RaiseDescriptorLimit();
    if (nDescriptors != 0 && nDescriptors < 2300)
        GTEST_SKIP() << "the descriptors this process may open (" << nDescriptors << ") hold no such crowd";
    const structServedFolder served(m_foundation.m_dir.Path());
    m_pServer.reset(CreatePhoneServer(0, 0, 64 * 1024, 5000, 64));
    ASSERT_TRUE(StartAndWait());
    WaitUntilHttpConnects(m_nHttp);
    for (const int nHosts : {1, 40}) {
        SCOPED_TRACE(nHosts);
        std::vector<int> crowd;
        for (int i = 0; i < 1000; ++i) {
            crowd.push_back(ConnectFromLoopbackHost(2 + i % nHosts, m_nHttp));
            ASSERT_GE(crowd.back(), 0) << i;
            ASSERT_EQ(::send(crowd.back(), "G", 1, MSG_NOSIGNAL), 1) << i;
        }
        for (const int nPhoneHost : {100, 101, 2, 102, 3}) {
            SCOPED_TRACE(nPhoneHost);
            const auto start = std::chrono::steady_clock::now();
            const int fd = ConnectFromLoopbackHost(nPhoneHost, m_nHttp);
            ASSERT_GE(fd, 0);
            const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            ASSERT_EQ(::write(fd, strRequest.data(), strRequest.size()), static_cast<ssize_t>(strRequest.size()));
            std::string strAnswer;
            char buf[4096];
            for (;;) {
                pollfd pfd{fd, POLLIN, 0};
                if (::poll(&pfd, 1, 15000) <= 0) break;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                strAnswer.append(buf, static_cast<size_t>(n));
            }
            ::close(fd);
            EXPECT_EQ(Status(strAnswer), "HTTP/1.1 200 OK");
            // Behind them it waited seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        }
        // The oldest of the crowd gave way.
        EXPECT_TRUE(ClosedWithin(crowd.front(), 2000));
        for (int fd : crowd) ::close(fd);
    }
}

TEST_F(PhoneServerTest, OnlyTheStandardHandshakeIsAnsweredAndNoLibraryIsNamed)
{
    ASSERT_TRUE(StartAndWait());
    const std::string strUpgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // The pre-standard handshake: two number keys and eight bytes behind the head.
    const std::string strOld = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
                               "Origin: http://127.0.0.1\r\nSec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\n"
                               "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n\r\n^n:ds[4U";
    const std::string strOldWithoutKeyBytes = strOld.substr(0, strOld.size() - 8);
    struct Case { const char* pszName; std::string strRequest, strStatus; };
    const Case cases[] = {
        {"version 13", strUpgrade + "Sec-WebSocket-Version: 13\r\n\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"version 8", strUpgrade + "Sec-WebSocket-Version: 8\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"version 7", strUpgrade + "Sec-WebSocket-Version: 7\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        // The library reads the leading number only; the version must be 13 exactly.
        {"13 and more", strUpgrade + "Sec-WebSocket-Version: 13abc\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"13 and another", strUpgrade + "Sec-WebSocket-Version: 13, 8\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"version 14", strUpgrade + "Sec-WebSocket-Version: 14\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"a version that is no number", strUpgrade + "Sec-WebSocket-Version: x\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"no version", strUpgrade + "\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"no version, pre-standard keys", strOld, "HTTP/1.1 426 Upgrade Required"},
        {"pre-standard without its key bytes", strOldWithoutKeyBytes, "HTTP/1.1 426 Upgrade Required"},
        {"plain HTTP", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        // Version 13 without its key, a handshake that is not GET, a head the library cannot read.
        {"version 13 without a key",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"POST", "POST" + strUpgrade.substr(3) + "Sec-WebSocket-Version: 13\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"a head line without a colon", strUpgrade + "no colon here\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"a head too long", strUpgrade + "X-Long: " + std::string(20000, 'x') + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
    };
    // What the library writes goes to standard error summed up: a crowd of
    // refused handshakes leaves a few lines there, none naming a client.
    CCapturedStandardError captured;
    for (int nRound = 0; nRound < 20; ++nRound)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pszName);
            const std::string strAnswer = Exchange(m_nWs, c.strRequest, true);
            if (nRound > 0) continue;
            EXPECT_EQ(strAnswer.substr(0, strAnswer.find("\r\n")), c.strStatus) << strAnswer;
            if (c.strStatus.find("101") == std::string::npos) {
                EXPECT_NE((strAnswer + "\r\n").find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos)
                    << strAnswer;
            }
            // No library and no version named.
            std::string strLower = strAnswer;
            for (char& ch : strLower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(strLower.find("server:"), std::string::npos) << strAnswer;
            EXPECT_EQ(strLower.find("websocket++"), std::string::npos) << strAnswer;
            EXPECT_EQ(strLower.find("websocketpp"), std::string::npos) << strAnswer;
        }
    // (The phones' own log lines, "Phone connected ...", are the server's.)
    std::istringstream err(captured.Text());
    int nLibraryLines = 0;
    for (std::string strLine; std::getline(err, strLine);)
        if (strLine.rfind("Phone ", 0) != 0) ++nLibraryLines;
    EXPECT_LE(nLibraryLines, 6) << captured.Text();
    // Only the standard one became a phone.
    EXPECT_TRUE(WaitForCount(0));
    CPhoneClient phone;
    ASSERT_TRUE(phone.Connect(m_nWs));
    EXPECT_EQ(phone.WaitForFrames(1).size(), 1u);
}

TEST_F(PhoneServerTest, ThePhonePageInAHeadlessBrowser)
{
    CWebDriverClient browser;
    std::string strWhyNot;
    if (!browser.Start(strWhyNot)) SKIP_WITHOUT_TOOL() << strWhyNot;
    ASSERT_TRUE(StartAndWait());
    // The shipped page, loaded from the HTTP side, opens the WebSocket.
    ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(m_nHttp) + "/?ws=" + std::to_string(m_nWs)));
    EXPECT_TRUE(browser.WaitFor("return document.getElementById('track').textContent;", "\"Club\""));
    EXPECT_TRUE(browser.WaitFor("return document.querySelectorAll('#lanes tbody tr').length;", "2"));
    EXPECT_EQ(browser.Execute("return document.getElementById('lanes').innerText.indexOf('Lane-2') >= 0;"), "true");
    ASSERT_TRUE(WaitForCount(1));
    // A lap queued after the page has loaded shows up.
    m_pServer->QueueLapLine(LapLine("Anna", "4,321"));
    EXPECT_TRUE(browser.WaitFor("return document.querySelector('#lane-3') ? '' : "
                                "document.getElementById('laps').textContent;",
                                "\"Lane 3 Anna lap 12 4.321\""));
    EXPECT_TRUE(browser.SaveScreenshot(std::string(BREXOVANT_TEST_ARTIFACTS) + "/PhonePage.png"));
}

TEST_F(PhoneServerTest, ThePhonePageJoiningMidRace)
{
    CWebDriverClient browser;
    std::string strWhyNot;
    if (!browser.Start(strWhyNot)) SKIP_WITHOUT_TOOL() << strWhyNot;
    // The page connects again to the port it knows when the server restarts.
    const CHeldPort port;
    UseWebSocketPort(port);
    ASSERT_TRUE(StartAndWait());
    // A lap line on a lane: its run (race id, round, heat, stint), laps, lap time and valid flag.
    auto lap = [](int nLane, const std::string& strDriver, const std::string& strLaps, const std::string& strTime,
                  bool bValid = true, int nHeat = 1) {
        return "20261214\t181500.123\t0\t" + strDriver + "\tGT\t" + std::to_string(nHeat) + "\t1\t" +
               std::to_string(nLane) + "\t" + strLaps + "\t" + strLaps + "\t" + strTime + "\t" + (bValid ? "1" : "0") +
               "\t1\t7\t1234,567\r\n";
    };
    // The race is on: a phone already follows it and gets the first laps.
    CPhoneClient early;
    ASSERT_TRUE(early.Connect(m_nWs));
    // (The server counts it once the handshake's answer has gone: a lap
    // queued before that goes out at once without it.)
    ASSERT_TRUE(WaitForCount(1));
    m_pServer->QueueLapLine(lap(1, "Anna", "10", "3,500"));
    ASSERT_EQ(early.WaitForFrames(2).size(), 2u);

    // The page joins now; what it is sent from here on is all it knows.
    ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(m_nHttp) + "/?ws=" + std::to_string(m_nWs)));
    ASSERT_TRUE(browser.WaitFor("return document.querySelectorAll('#lanes tbody tr').length;", "2"));
    ASSERT_TRUE(WaitForCount(2));
    for (const std::string& strLine :
         {lap(1, "Anna", "11", "4,500"), lap(1, "Anna", "12", "4,200"), lap(1, "Anna", "13", "3,900", false),
          lap(2, "Bert", "", ""), lap(2, "Bert", "1", "5,100")})
        m_pServer->QueueLapLine(strLine);
    const std::string strBest = "return [1, 2].map(function (n) { var r = document.getElementById('lane-' + n); "
                                "return r ? r.cells[4].textContent : '?'; }).join('|');";
    EXPECT_TRUE(browser.WaitFor(strBest, "\"4.200|5.100\"")) << browser.Execute(strBest);
    // The list is not numbered: each line names its own lap, or none.
    EXPECT_EQ(browser.Execute("return document.getElementById('laps').tagName + ' ' + "
                              "getComputedStyle(document.querySelector('#laps li')).listStyleType;"),
              "\"UL none\"");
    EXPECT_EQ(browser.Execute("return Array.prototype.map.call(document.querySelectorAll('#laps li'), "
                              "function (li) { return li.textContent; }).join('|');"),
              "\"Lane 2 Bert lap 1 5.100|Lane 2 Bert|Lane 1 Anna lap 13 3.900|Lane 1 Anna lap 12 4.200|"
              "Lane 1 Anna lap 11 4.500\"");
    // The next run on lane 1 starts its own best.
    m_pServer->QueueLapLine(lap(1, "Cleo", "1", "4,800", true, 2));
    EXPECT_TRUE(browser.WaitFor(strBest, "\"4.800|5.100\"")) << browser.Execute(strBest);
    EXPECT_TRUE(browser.SaveScreenshot(std::string(BREXOVANT_TEST_ARTIFACTS) + "/PhonePageMidRace.png"));

    // The server restarts: the page connects again and keeps what it showed.
    m_pServer->Stop();
    ASSERT_TRUE(early.WaitForClose());
    ASSERT_TRUE(StartAndWait());
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_TRUE(browser.WaitFor("return document.getElementById('status').textContent;", "\"Connected\""));
    EXPECT_TRUE(browser.WaitFor(strBest, "\"4.800|5.100\""));
    m_pServer->QueueLapLine(lap(2, "Bert", "2", "5,000"));
    EXPECT_TRUE(browser.WaitFor(strBest, "\"4.800|5.000\"")) << browser.Execute(strBest);
}

namespace {
// A phone over a raw socket, for what a WebSocket client would not do: its
// handshake answered, with a receive buffer of nReceiveBuffer bytes (0: the
// system's); -1 when the server did not answer.
int RawPhone(unsigned short nPort, int nReceiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (nReceiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof nReceiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    const std::string strHello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::write(fd, strHello.data(), strHello.size()) != static_cast<ssize_t>(strHello.size())) {
        ::close(fd);
        return -1;
    }
    // The answer's head, byte by byte: what follows it stays unread.
    std::string strHead;
    char c = 0;
    while (strHead.find("\r\n\r\n") == std::string::npos) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 5000) <= 0 || ::read(fd, &c, 1) != 1) {
            ::close(fd);
            return -1;
        }
        strHead += c;
    }
    return fd;
}

// A ping from a client (masked, with the mask 0) carrying 125 bytes.
std::string PingFrame() { return std::string("\x89\xFD\0\0\0\0", 6) + std::string(125, 'p'); }
}  // namespace

// What the library says of phones that drop while laps are sent to them
// reaches standard error in the program's words, summed up.
TEST_F(PhoneServerTest, PhonesThatDropWhileLapsAreSentAreToldInTheProgramsWords)
{
    // A bound far above what the sockets hold, so that the phones are not
    // closed for it first.
    m_pServer.reset(CreatePhoneServer(0, 0, 256 << 20, 1500));
    ASSERT_TRUE(StartAndWait());
    CCapturedStandardError captured;
    for (int nRound = 0; nRound < 3; ++nRound) {
        // Phones that stop reading, sent more than their sockets hold, so
        // that a send to each is under way when it drops (its connection
        // reset).
        std::vector<int> phones;
        for (int i = 0; i < 5; ++i) {
            phones.push_back(RawPhone(m_nWs, 4096));
            ASSERT_GE(phones.back(), 0);
        }
        ASSERT_TRUE(WaitForCount(5));
        for (int i = 0; i < 400; ++i) m_pServer->QueueLapLine(LapLine("Anna", "4,321", "1", std::string(20000, 'c')));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int fd : phones) {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
        ASSERT_TRUE(WaitForCount(0));
    }
    const std::string strText = captured.Text();
    std::istringstream err(strText);
    int nLines = 0;
    for (std::string strLine; std::getline(err, strLine);) {
        if (strLine.find("Phone server: ") == std::string::npos) continue;
        ++nLines;
        EXPECT_EQ(strLine.find("handle_write_frame"), std::string::npos) << strLine;
        EXPECT_EQ(strLine.find("asio"), std::string::npos) << strLine;
        EXPECT_EQ(strLine.find("websocketpp"), std::string::npos) << strLine;
        EXPECT_EQ(strLine.find("(fatal)"), std::string::npos) << strLine;
    }
    EXPECT_NE(strText.find("Phone server: a phone went away while it was being sent to ("), std::string::npos)
        << strText;
    EXPECT_LE(nLines, 12) << strText;
}

TEST(PhoneMessages, TheLibrarysLinesInTheProgramsWords)
{
    const struct
    {
        const char* pszLibrary;
        const char* pszSaid;
    } cases[] = {
        {"handle_write_frame error: asio.system:32 (Broken pipe)",
         "a phone went away while it was being sent to (Broken pipe)"},
        {"handle_write_frame error: asio.system:104 (Connection reset by peer)",
         "a phone went away while it was being sent to (Connection reset by peer)"},
        {"Protocol error close frame  error: websocketpp:26 (invalid state)",
         "a phone broke the protocol and could not be sent the close (invalid state)"},
        {"Fatal boundaries checking error.", "a phone's data could not be read"},
        {"Internal library error: Processor error: websocketpp.processor:5 (A message was too large)",
         "a phone's connection could not be set up (A message was too large)"},
        {"Timer Expired", "a phone's connection failed (Timer Expired)"},
    };
    for (const auto& c : cases) EXPECT_EQ(PhoneLibraryLine(c.pszLibrary), c.pszSaid) << c.pszLibrary;
}

// A phone that stops reading loses its connection as soon as the server
// gives it up: reset, not closed behind the laps its socket still holds for
// it, where the close would wait for a phone that never reads.
TEST_F(PhoneServerTest, APhoneGivenUpOnIsResetAtOnce)
{
    ASSERT_TRUE(StartAndWait());
    const int fd = RawPhone(m_nWs, 4096);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitForCount(1));
    // Laps a send at a time, each within the bound, until what the phone
    // has not taken passes it.
    const std::string strLong(2000, 'x');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_pServer->GetPhoneConnectionCount() == 1 && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 25; ++i) m_pServer->QueueLapLine(LapLine("Anna", "4,321", "1", strLong));
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    }
    ASSERT_EQ(m_pServer->GetPhoneConnectionCount(), 0);
    // The phone has read nothing: only a reset ends its socket.
    pollfd pfd{fd, 0, 0};
    EXPECT_EQ(::poll(&pfd, 1, 10000), 1);
    int nError = 0;
    socklen_t nSize = sizeof nError;
    EXPECT_EQ(::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize), 0);
    // The reset, either way the system words it: when the server's close
    // (its FIN) came before the reset, the reset of the half-closed socket
    // reads EPIPE. A close alone leaves no error.
    EXPECT_TRUE(nError == ECONNRESET || nError == EPIPE) << std::strerror(nError);
    ::close(fd);
}

// A phone that pings and never reads its pongs is closed once what waits for
// it passes the bound; a phone that reads keeps its laps.
TEST_F(PhoneServerTest, APhoneThatPingsAndNeverReadsIsClosedPastTheBound)
{
    ASSERT_TRUE(StartAndWait());
    CPhoneClient reader;
    ASSERT_TRUE(reader.Connect(m_nWs));
    const int fd = RawPhone(m_nWs, 4096);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitForCount(2));
    std::string strPings;
    for (int i = 0; i < 100; ++i) strPings += PingFrame();
    // Pings until the server closes (a send fails) or far more than the
    // socket buffers on both sides hold have been answered.
    bool bClosed = false;
    size_t nSent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!bClosed && nSent < (size_t(64) << 20) && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, 100) <= 0) continue;
        const ssize_t n = ::send(fd, strPings.data(), strPings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR) bClosed = true;
        if (n > 0) nSent += static_cast<size_t>(n);
        if (pfd.revents & (POLLHUP | POLLERR)) bClosed = true;
    }
    EXPECT_TRUE(bClosed) << nSent << " bytes of pings sent";
    EXPECT_TRUE(WaitForCount(1));
    EXPECT_NE(m_pServer->GetPhoneServerLog().find("Phone not reading, disconnected. Number of connected devices: 1"),
              std::string::npos);
    ::close(fd);
    m_pServer->QueueLapLine(LapLine("Anna"));
    const auto frames = reader.WaitForFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[1].find("\"driver\":\"Anna\""), std::string::npos);
}

}  // namespace PhoneServerTests
