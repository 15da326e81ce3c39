// Three copies linked over 127.0.0.1, each a process of its own (the headless
// brexovant_link_copy): one server and two clients, started and ended by pid
// and driven through their standard input; what each copy dispatched and
// logged is read from its output.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "HeldPort.h"
#include "PeerProcess.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace LinkProcessesTests {

namespace {
int Count(const CPeerProcess& copy, const std::string& strText)
{
    const std::string strOutput = copy.Output();
    int n = 0;
    for (size_t nAt = strOutput.find(strText); nAt != std::string::npos; nAt = strOutput.find(strText, nAt + 1)) ++n;
    return n;
}

// The lines of the output that hold every one of the parts.
int CountLines(const CPeerProcess& copy, const std::vector<std::string>& parts)
{
    const std::string strOutput = copy.Output();
    int n = 0;
    size_t nStart = 0;
    while (nStart < strOutput.size()) {
        size_t nEnd = strOutput.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strOutput.size();
        const std::string strLine = strOutput.substr(nStart, nEnd - nStart);
        bool bAll = true;
        for (const std::string& strPart : parts) bAll = bAll && strLine.find(strPart) != std::string::npos;
        n += bAll ? 1 : 0;
        nStart = nEnd + 1;
    }
    return n;
}

bool WaitForCount(const CPeerProcess& copy, const std::string& strText, int nCount, int nTimeoutMs = 10000)
{
    return WaitUntil([&] { return Count(copy, strText) >= nCount; }, nTimeoutMs);
}

// The number in the copy's last line that holds strMark, right behind it.
int LastNumberAfter(const CPeerProcess& copy, const std::string& strMark)
{
    const std::string strOutput = copy.Output();
    const size_t nAt = strOutput.rfind(strMark);
    return nAt == std::string::npos ? -1 : std::atoi(strOutput.c_str() + nAt + strMark.size());
}

// FNV-1a, as the copy prints it for a text.
std::string TextHash(const std::string& strText)
{
    std::uint32_t nHash = 2166136261u;
    for (unsigned char c : strText) nHash = (nHash ^ c) * 16777619u;
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", nHash);
    return buffer;
}

class LinkProcessesTest : public ::testing::Test
{
protected:
    // The server on a free port (or nPort), time limits scaled by dScale.
    void StartServer(CPeerProcess& server, int nPort = 0, double dScale = 0.1)
    {
        server.OpenInput();
        ASSERT_TRUE(server.Start({BREXOVANT_LINK_COPY, "role=server", "port={port}", "password=pw", "name=S",
                                  "scale=" + std::to_string(dScale)},
                                 nPort));
        ASSERT_TRUE(server.WaitForOutput("ready"));
    }
    // A client of the server at nPort; bSignedOn: wait until its sign-on was accepted.
    void StartClient(CPeerProcess& client, const std::string& strName, int nPort,
                     const std::string& strPassword = "pw", bool bSignedOn = true, double dScale = 0.1)
    {
        client.OpenInput();
        ASSERT_TRUE(client.StartUntilOutput({BREXOVANT_LINK_COPY, "role=client", "port={port}",
                                             "password=" + strPassword, "name=" + strName, "servers=127.0.0.1",
                                             "scale=" + std::to_string(dScale)},
                                            "ready", nPort));
        if (bSignedOn) {
            ASSERT_TRUE(client.WaitForOutput("Signon accepted."));
        }
    }
    // S with C1 and C2 signed on.
    void StartThree(CPeerProcess& s, CPeerProcess& c1, CPeerProcess& c2)
    {
        ASSERT_NO_FATAL_FAILURE(StartServer(s));
        ASSERT_NO_FATAL_FAILURE(StartClient(c1, "C1", s.Port()));
        ASSERT_NO_FATAL_FAILURE(StartClient(c2, "C2", s.Port()));
        ASSERT_TRUE(WaitForCount(s, "Client signed on: (", 2));
    }
    static void Type(CPeerProcess& copy, const std::string& strLine) { ASSERT_TRUE(copy.WriteInput(strLine + "\n")); }
};

TEST_F(LinkProcessesTest, ChatRowsAndGrantBetweenThreeCopies)
{
    CPeerProcess s, c1, c2;
    ASSERT_NO_FATAL_FAILURE(StartThree(s, c1, c2));

    // A chat line from C1 reaches S and C2 once each and never comes back.
    Type(c1, "chat hello from C1");
    ASSERT_TRUE(WaitForCount(c2, "chat=hello from C1", 1));
    ASSERT_TRUE(WaitForCount(s, "chat=hello from C1", 1));
    Type(c2, "chat marker one");
    ASSERT_TRUE(WaitForCount(c1, "chat=marker one", 1));
    EXPECT_EQ(Count(s, "chat=hello from C1"), 1);
    EXPECT_EQ(Count(c2, "chat=hello from C1"), 1);
    EXPECT_EQ(CountLines(c1, {"chat=hello from C1"}), 1);
    EXPECT_EQ(CountLines(c1, {"origin=0 ", "chat=hello from C1"}), 1);

    // In mode 0 a row from C1 never leaves C1; a row from C2 is relayed by S
    // whatever S's own mode.
    Type(c1, "mode 0");
    Type(s, "mode 0");
    Type(c1, "row Row of C1");
    Type(c1, "chat marker two");
    Type(c2, "row Row of C2");
    ASSERT_TRUE(WaitForCount(c2, "chat=marker two", 1));
    ASSERT_TRUE(WaitForCount(c1, "driver=Row of C2", 1));
    EXPECT_EQ(CountLines(c1, {"origin=0 ", "driver=Row of C1"}), 1);
    EXPECT_EQ(Count(s, "driver=Row of C1"), 0);
    EXPECT_EQ(Count(c2, "driver=Row of C1"), 0);
    EXPECT_EQ(Count(s, "driver=Row of C2"), 1);

    // Ready on all three: the start is granted on all three.
    Type(s, "mode 1");
    Type(c1, "mode 1");
    Type(c1, "ready");
    Type(c2, "ready");
    ASSERT_TRUE(WaitForCount(s, "Client is ready", 2));
    EXPECT_EQ(Count(s, "Granted to server."), 0);
    Type(s, "ready");
    ASSERT_TRUE(WaitForCount(s, "Granted to server.", 1));
    ASSERT_TRUE(WaitForCount(c1, "Sync granted to client.", 1));
    ASSERT_TRUE(WaitForCount(c2, "Sync granted to client.", 1));

    for (CPeerProcess* p : {&c1, &c2, &s}) {
        Type(*p, "quit");
        int nStatus = -1;
        ASSERT_TRUE(p->WaitForExit(5000, &nStatus));
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    }
}

TEST_F(LinkProcessesTest, TextCommandsStartsAndSizes)
{
    CPeerProcess s, c1, c2;
    ASSERT_NO_FATAL_FAILURE(StartThree(s, c1, c2));

    // A 1000-character race setup arrives intact; a 70 KB entry list is
    // refused by its sender.
    std::string strSetup;
    for (int i = 0; i < 1000; ++i) strSetup += static_cast<char>('a' + (i * 7) % 26);
    Type(c1, "cstring 2 " + strSetup);
    const std::string strArrived = "sub=2 textlen=1000 hash=" + TextHash(strSetup);
    ASSERT_TRUE(WaitForCount(c2, strArrived, 1));
    ASSERT_TRUE(WaitForCount(s, strArrived, 1));
    EXPECT_EQ(CountLines(c2, {"cmd=102 ", "len=1021 ", strArrived}), 1);
    Type(c1, "cstring 1 " + std::string(70000, 'e'));
    ASSERT_TRUE(WaitForCount(c1, "eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA not sent: 70021 bytes", 1));

    // Mode 3 everywhere. A start posted on C1 is obeyed by nobody.
    for (CPeerProcess* p : {&s, &c1, &c2}) Type(*p, "mode 3");
    Type(c1, "cstring 6");
    ASSERT_TRUE(WaitForCount(s, "ignored start", 1));
    Type(c1, "chat marker");
    ASSERT_TRUE(WaitForCount(c2, "chat=marker", 1));
    EXPECT_EQ(Count(c2, "sub=6 "), 0);
    EXPECT_EQ(Count(c1, "obeyed start") + Count(c2, "obeyed start") + Count(s, "obeyed start"), 0);

    // The server's own start (its start button in mode 3) is obeyed by both clients.
    Type(s, "start");
    ASSERT_TRUE(WaitForCount(c1, "obeyed start", 1));
    ASSERT_TRUE(WaitForCount(c2, "obeyed start", 1));
    EXPECT_EQ(Count(s, "obeyed start"), 0);
}

TEST_F(LinkProcessesTest, KilledClientIsRemovedAndWrongPasswordIsRefused)
{
    CPeerProcess s, c1, c2;
    ASSERT_NO_FATAL_FAILURE(StartServer(s, 0, 1.0));
    ASSERT_NO_FATAL_FAILURE(StartClient(c1, "C1", s.Port(), "pw", true, 1.0));
    ASSERT_NO_FATAL_FAILURE(StartClient(c2, "C2", s.Port(), "pw", true, 1.0));
    ASSERT_TRUE(WaitForCount(s, "Client signed on: (", 2));
    // kill -9 of C2.
    ASSERT_EQ(::kill(c2.Pid(), SIGKILL), 0);
    ASSERT_TRUE(c2.WaitForExit(5000));
    ASSERT_TRUE(WaitForCount(s, "Dead connection is being removed. (", 1));
    EXPECT_EQ(CountLines(s, {"Dead connection is being removed. (", " - C2)"}), 1);

    // A wrong password: C3 is refused and stops; S removes its connection
    // (as dead once C3 has closed it, else when the refusal's second is over).
    CPeerProcess c3;
    ASSERT_NO_FATAL_FAILURE(StartClient(c3, "C3", s.Port(), "not the password", false, 1.0));
    ASSERT_TRUE(WaitForCount(c3, "Signon rejected by SERVER - Wrong password.", 1));
    ASSERT_TRUE(WaitForCount(c3, "Stopped as client.", 1));
    ASSERT_TRUE(WaitForCount(s, "- C3) - Wrong password", 1));
    auto removed = [&] {
        return CountLines(s, {"Failed connection is being removed.", " - C3)"}) +
               CountLines(s, {"Dead connection is being removed.", " - C3)"});
    };
    WaitUntil([&] { return removed() != 0; });
    EXPECT_EQ(removed(), 1);
    EXPECT_EQ(Count(s, "Client signed on: ("), 2);
    EXPECT_EQ(Count(s, "pw"), 0);  // the password is in no line
}

TEST_F(LinkProcessesTest, ClientRecoversWhenServerComesBackOnItsPort)
{
    // The port stays held while the server is down: nobody else takes it.
    CHeldPort port;
    const int nPort = port.Port();
    auto s = std::make_unique<CPeerProcess>();
    ASSERT_NO_FATAL_FAILURE(StartServer(*s, nPort));
    CPeerProcess c1;
    ASSERT_NO_FATAL_FAILURE(StartClient(c1, "C1", nPort));
    ASSERT_EQ(::kill(s->Pid(), SIGKILL), 0);
    ASSERT_TRUE(s->WaitForExit(5000));
    s = std::make_unique<CPeerProcess>();
    ASSERT_NO_FATAL_FAILURE(StartServer(*s, nPort));
    // 3 s (scaled) without a word from the server: recovery.
    ASSERT_TRUE(WaitForCount(c1, "Server connection lost - Attempt recovery.", 1, 15000));
    ASSERT_TRUE(WaitForCount(c1, "Signon accepted.", 2, 15000));
    ASSERT_TRUE(WaitForCount(*s, "Client signed on: (", 1));
    // The new connection carries what C1 posts.
    Type(c1, "chat after recovery");
    ASSERT_TRUE(WaitForCount(*s, "chat=after recovery", 1));
}

TEST_F(LinkProcessesTest, ABadFrameLengthIsNamedInTheServerLog)
{
    CPeerProcess s;
    ASSERT_NO_FATAL_FAILURE(StartServer(s));
    // Each length ends its connection with one line naming the connection
    // and the length, before the connection is removed as dead.
    const std::int32_t lengths[] = {11, 0, -1, 0x7fffffff, 65537};
    int nDead = 0;
    for (std::int32_t nLength : lengths) {
        SCOPED_TRACE(nLength);
        const int fd = ConnectTcp4("127.0.0.1", s.Port());
        ASSERT_GE(fd, 0);
        const std::string strName = "Bad" + std::to_string(nDead);
        const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, "pw", strName, "1.01");
        ASSERT_TRUE(SendAll(fd, signOn.data(), signOn.size()));
        ASSERT_TRUE(WaitForCount(s, "Client signed on: (", nDead + 1));
        const int nOrigin = LastNumberAfter(s, "Client signed on: (");
        std::vector<std::uint8_t> frame(12, 0);
        WriteInt32LE(frame.data(), nLength);
        ASSERT_TRUE(SendAll(fd, frame.data(), frame.size()));
        ++nDead;
        ASSERT_TRUE(WaitForCount(s, "Dead connection is being removed. (", nDead));
        const std::string strOrigin = "(" + std::to_string(nOrigin);
        EXPECT_EQ(CountLines(s, {"log1 Link message rejected: length " + std::to_string(nLength) +
                                     " outside 12..65536 on connection " + strOrigin + ") - the connection ends"}),
                  1)
            << s.Output();
        EXPECT_EQ(CountLines(s, {"Dead connection is being removed. " + strOrigin + " - " + strName + ")"}), 1);
        CloseSocket(fd);
    }
}

TEST_F(LinkProcessesTest, ARowTheServerRejectsIsRelayedToNobody)
{
    CPeerProcess s, c1, c2;
    ASSERT_NO_FATAL_FAILURE(StartThree(s, c1, c2));
    // A row whose driver text fills its field with no end, as a faulty copy sends it.
    structScoreboardRecord record;
    record.strDriver = "Ghost";
    const auto encoded = record.Encode();
    std::vector<std::uint8_t> row(encoded.begin(), encoded.end());
    for (int i = 0; i < structScoreboardRecord::eDriverField; ++i)
        row[structScoreboardRecord::eDriverOffset + i] = 'G';
    Type(c1, "raw " + HexText(row));
    Type(c1, "row Good row");
    ASSERT_TRUE(WaitForCount(c2, "driver=Good row", 1));
    ASSERT_TRUE(WaitForCount(s, "driver=Good row", 1));
    EXPECT_EQ(CountLines(s, {"log1 Link message rejected: scoreboard text without its terminator"}), 1) << s.Output();
    // Neither the server nor the other client dispatched it.
    EXPECT_EQ(CountLines(s, {"dispatch cmd=80 "}), 1);
    EXPECT_EQ(CountLines(c2, {"dispatch cmd=80 "}), 1);
    EXPECT_EQ(Count(c2, "Link message rejected"), 0);
}

TEST_F(LinkProcessesTest, EntryListAndRaceSetupAreObeyedOnlyWhereTheModeSharesThem)
{
    CPeerProcess s, c1, c2;
    ASSERT_NO_FATAL_FAILURE(StartThree(s, c1, c2));
    struct Case
    {
        long nMode;
        bool bEntryList, bRaceSetup;
    };
    // An entry list from C1 reaches S and C2; a race setup from S reaches C1 and C2.
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}};
    int nRound = 0, nEntryObeyed = 0, nSetupObeyed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMode);
        ++nRound;
        for (CPeerProcess* p : {&s, &c1, &c2}) Type(*p, "mode " + std::to_string(c.nMode));
        for (CPeerProcess* p : {&s, &c1, &c2}) {
            ASSERT_TRUE(WaitForCount(*p, "mode set", nRound));
        }
        Type(c1, "cstring 1 E" + std::to_string(nRound));
        Type(s, "cstring 2 S" + std::to_string(nRound));
        nEntryObeyed += c.bEntryList ? 1 : 0;
        nSetupObeyed += c.bRaceSetup ? 1 : 0;
        for (CPeerProcess* p : {&s, &c2}) {
            ASSERT_TRUE(WaitForCount(*p, "entrylist", nRound));
            EXPECT_EQ(Count(*p, "obeyed entrylist"), nEntryObeyed);
            EXPECT_EQ(Count(*p, "ignored entrylist"), nRound - nEntryObeyed);
            // Each one dropped is said in the link log and in the chat window;
            // the server names the sender by the track it signed on as.
            const std::string strFrom = p == &s ? "from track \"C1\" (connection " : "from connection ";
            // (Its lines follow the line of the message, a moment later on a loaded machine.)
            const std::vector<std::string> logLine = {"log1 eCMD_CSTRING/eREMOTE_COMMAND_DRIVER_ENTRY_DATA " + strFrom,
                                                      " ignored: "};
            const std::vector<std::string> chatLine = {"chatline (Entry list " + strFrom, " not applied: "};
            WaitUntil([&] {
                return CountLines(*p, logLine) >= nRound - nEntryObeyed &&
                       CountLines(*p, chatLine) >= nRound - nEntryObeyed;
            });
            EXPECT_EQ(CountLines(*p, logLine), nRound - nEntryObeyed);
            EXPECT_EQ(CountLines(*p, chatLine), nRound - nEntryObeyed);
        }
        for (CPeerProcess* p : {&c1, &c2}) {
            ASSERT_TRUE(WaitForCount(*p, "racesetup", nRound));
            EXPECT_EQ(Count(*p, "obeyed racesetup"), nSetupObeyed);
            EXPECT_EQ(Count(*p, "ignored racesetup"), nRound - nSetupObeyed);
            const std::vector<std::string> chatLine = {"chatline (Race setup from connection ", " not applied: "};
            WaitUntil([&] { return CountLines(*p, chatLine) >= nRound - nSetupObeyed; });
            EXPECT_EQ(CountLines(*p, chatLine), nRound - nSetupObeyed);
        }
        // Nobody obeys its own.
        EXPECT_EQ(Count(c1, "entrylist"), 0);
        EXPECT_EQ(Count(s, "racesetup"), 0);
    }
}

}  // namespace

}  // namespace LinkProcessesTests
