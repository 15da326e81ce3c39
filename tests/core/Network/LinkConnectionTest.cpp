// Link connections over real loopback TCP: the peer is a scripted program in
// a process of its own, our side a CLinkConnection on the connected socket.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/Link/LinkConnection.h"
#include "Network/Link/LinkLog.h"
#include "PeerProcess.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace LinkConnectionTests {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Row(std::uint8_t nMark)
{
    Bytes row(structLinkMessage::eScoreboardRecordSize, 0);
    WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
    WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    row[100] = nMark;
    return row;
}

Bytes SignOn(std::int32_t eCmd)
{
    return EncodeSignOn(eCmd, "secret", "Track A", "1.01");
}

// A chat line whose text runs to the end of the message without its NUL.
Bytes ChatWithoutNul()
{
    Bytes chat = EncodeChatMessage("abc");
    for (size_t i = 12; i < chat.size(); ++i) chat[i] = 'x';
    return chat;
}

std::int32_t Cmd(const Bytes& m)
{
    return ReadInt32LE(m.data() + 8);
}

std::int32_t Origin(const Bytes& m)
{
    return ReadInt32LE(m.data() + 4);
}

class LinkConnectionTest : public ::testing::Test
{
protected:
    ~LinkConnectionTest() override
    {
        m_pConnection.reset();
        m_peer.Stop();
        CWatch::DestroyInstance();
    }

    // Starts the peer with its steps and connects our side to it.
    void Connect(const std::vector<std::string>& vecSteps, ELinkSide eSide,
                 const structQueueShare& share = kLinkQueueShare)
    {
        std::vector<std::string> args = {BREXOVANT_LINK_PEER, "{port}"};
        args.insert(args.end(), vecSteps.begin(), vecSteps.end());
        ASSERT_TRUE(m_peer.Start(args));
        const int fd = ConnectTcp4("127.0.0.1", m_peer.Port());
        ASSERT_GE(fd, 0);
        m_pConnection = std::make_unique<CLinkConnection>(fd, &m_target, eSide, share);
        ASSERT_NE(m_pConnection->nOrigin, 0);
    }

    // Every message delivered so far (a flood can make this long: no copies).
    const std::vector<Bytes>& Delivered()
    {
        // A peer that floods refills the queue as fast as it drains: take a
        // bounded batch each call so every caller gets its answer.
        std::uint32_t nLength = 0;
        for (int i = 0; i < 1000; ++i) {
            std::uint8_t* p = m_target.Pop(&nLength);
            if (!p) break;
            m_delivered.emplace_back(p, p + nLength);
            CQueue::FreeBlock(p);
        }
        return m_delivered;
    }

    bool WaitDelivered(size_t nCount)
    {
        return WaitUntil([&] { return Delivered().size() >= nCount; });
    }

    std::vector<std::int32_t> DeliveredCommands()
    {
        std::vector<std::int32_t> cmds;
        for (const Bytes& m : Delivered()) cmds.push_back(Cmd(m));
        return cmds;
    }

    // The messages the peer printed as received.
    Bytes PeerMessage(size_t nIndex)
    {
        const std::string strOutput = m_peer.Output();
        size_t nPos = 0;
        for (size_t i = 0;; ++i) {
            nPos = strOutput.find("msg ", nPos);
            if (nPos == std::string::npos) return Bytes();
            nPos += 4;
            if (i == nIndex) break;
        }
        const std::string strHex = strOutput.substr(nPos, strOutput.find('\n', nPos) - nPos);
        Bytes bytes;
        for (size_t i = 0; i + 1 < strHex.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    CFoundationFixture m_foundation;
    CLinkLog m_log;
    CScopedService<CLinkLogSeam> m_linkLogInstalled{&m_log};
    CQueue m_target;
    CPeerProcess m_peer;
    std::unique_ptr<CLinkConnection> m_pConnection;
    std::vector<Bytes> m_delivered;
};

}  // namespace

TEST_F(LinkConnectionTest, MessagesTravelBothWaysAndABadOneIsDroppedWhileTheConnectionStays)
{
    const Bytes row = Row(7);
    Connect({"send:" + HexText(SignOn(eCMD_SIGNON)), "recvmsg", "send:" + HexText(ChatWithoutNul()),
             "send:" + HexText(EncodeChatMessage("hello")), "send:" + HexText(Row(9)), "recvmsg", "hold"},
            ELinkSide::eServerSide);

    // The sign-on comes in with this connection as its origin.
    ASSERT_TRUE(WaitDelivered(1));
    EXPECT_EQ(Cmd(Delivered()[0]), eCMD_SIGNON);
    EXPECT_EQ(Origin(Delivered()[0]), m_pConnection->nOrigin);

    m_pConnection->SetSignedOn();
    ASSERT_TRUE(m_pConnection->pSendQueue->Push(SignOn(eCMD_SIGNON_OK).data(), SignOn(eCMD_SIGNON_OK).size()));
    ASSERT_TRUE(m_peer.WaitForOutput("msg "));
    EXPECT_EQ(PeerMessage(0), SignOn(eCMD_SIGNON_OK));

    // The chat without its NUL is dropped with a line naming it; what follows arrives.
    ASSERT_TRUE(WaitDelivered(3));
    EXPECT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SIGNON, eCMD_CHAT, eCMD_SCOREBOARD_DATA}));
    EXPECT_EQ(Delivered()[2][100], 9);
    EXPECT_NE(m_log.GetLastLines(1).find("Link message rejected"), std::string::npos);
    EXPECT_NE(m_log.GetLastLines(1).find("eCMD_CHAT"), std::string::npos);
    EXPECT_TRUE(m_pConnection->IsAlive());

    // Our row reaches the peer whole.
    ASSERT_TRUE(m_pConnection->pSendQueue->Push(row.data(), row.size()));
    ASSERT_TRUE(m_peer.WaitForOutput("msg ", 10000) && WaitUntil([&] { return !PeerMessage(1).empty(); }));
    EXPECT_EQ(PeerMessage(1), row);
}

TEST_F(LinkConnectionTest, AMessageWrittenInPiecesArrivesWhole)
{
    const Bytes signOn = EncodeSignOn(eCMD_SIGNON, std::string(300, 'p'), "Track B", "1.01");
    const Bytes second = SignOn(eCMD_SIGNON);
    const std::string strHex = HexText(signOn);
    const size_t nBody = signOn.size() - 4;
    const size_t nCut1 = 4 + nBody / 3, nCut2 = 4 + 2 * nBody / 3;
    const std::string strSecondHex = HexText(second);
    Connect({"send:" + strHex.substr(0, 8), "sleep:40", "send:" + strHex.substr(8, (nCut1 - 4) * 2), "sleep:40",
             "send:" + strHex.substr(nCut1 * 2, (nCut2 - nCut1) * 2), "sleep:40", "send:" + strHex.substr(nCut2 * 2),
             // The next one's length itself split in two.
             "send:" + strSecondHex.substr(0, 4), "sleep:40", "send:" + strSecondHex.substr(4), "hold"},
            ELinkSide::eServerSide);

    ASSERT_TRUE(WaitDelivered(1));
    Bytes expected = signOn;
    structLinkMessage::SetOrigin(expected.data(), expected.size(), m_pConnection->nOrigin);
    EXPECT_EQ(Delivered()[0], expected);
    // The next is read once the sign-on is answered.
    m_pConnection->SetSignedOn();
    ASSERT_TRUE(WaitDelivered(2));
    EXPECT_EQ(Cmd(Delivered()[1]), eCMD_SIGNON);
    EXPECT_TRUE(m_pConnection->pRecvQueue->bAlive.load());
}

TEST_F(LinkConnectionTest, A65536ByteMessageArrivesAnd65537EndsTheConnection)
{
    const Bytes big = EncodeRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(65536 - 21, 'e'));
    ASSERT_EQ(big.size(), 65536u);
    Bytes tooLong(200, 0);
    WriteInt32LE(tooLong.data(), 65537);
    WriteInt32LE(tooLong.data() + 8, eCMD_CSTRING);
    const std::string strFile = m_foundation.m_dir.File("stream.bin");
    const Bytes stream = Concat({SignOn(eCMD_SIGNON_OK), big, tooLong, EncodeChatMessage("after")});
    WriteBytes(strFile, std::string(stream.begin(), stream.end()));
    Connect({"file:" + strFile, "drain"}, ELinkSide::eClientSide);

    ASSERT_TRUE(WaitUntil([&] { return !m_pConnection->pRecvQueue->bAlive.load(); }));
    ASSERT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SIGNON_OK, eCMD_CSTRING}));
    Bytes expected = big;
    structLinkMessage::SetOrigin(expected.data(), expected.size(), m_pConnection->nOrigin);
    EXPECT_EQ(Delivered()[1], expected);
}

TEST_F(LinkConnectionTest, APeerThatClosesInTheMiddleOfAMessageEndsTheReceiveThread)
{
    const std::string strHex = HexText(SignOn(eCMD_SIGNON));
    Connect({"send:" + strHex.substr(0, 28), "sleep:30", "close", "hold"}, ELinkSide::eServerSide);

    ASSERT_TRUE(WaitUntil([&] { return !m_pConnection->pRecvQueue->bAlive.load(); }));
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(LinkConnectionTest, BeforeSignOnAServerSideConnectionPassesOnlySignOnAndSendsOnlyItsAnswers)
{
    const Bytes stream = Concat({EncodeChatMessage("early"), EncodeBareCommand(eCMD_PING), Row(1),
                                 SignOn(eCMD_SIGNON), EncodeRemoteCommand(eREMOTE_COMMAND_START, ""),
                                 EncodeBareCommand(eCMD_SYNC_READY), EncodeSignOn(eCMD_SIGNON, "", "Track C", "1.01")});
    Connect({"send:" + HexText(stream), "recvmsg", "recvmsg", "drain", "hold"}, ELinkSide::eServerSide);

    // Only the first sign-on comes in (what came before it is dropped), and
    // nothing behind it is read until it is answered.
    ASSERT_TRUE(WaitDelivered(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SIGNON}));
    EXPECT_TRUE(m_pConnection->pRecvQueue->IsAwaitingSignOnAnswer());
    // Dropped without a word.
    EXPECT_EQ(m_log.GetLastLines(50), "");

    // A relayed row is taken and freed unsent; the refusal queued behind it goes out.
    const Bytes row = Row(3);
    const Bytes refusal = SignOn(eCMD_SIGNON_FAIL_WRONG_PASSWORD);
    ASSERT_TRUE(m_pConnection->pSendQueue->Push(row.data(), row.size()));
    ASSERT_TRUE(m_pConnection->pSendQueue->Push(refusal.data(), refusal.size()));
    ASSERT_TRUE(m_peer.WaitForOutput("msg "));
    EXPECT_EQ(PeerMessage(0), refusal);
    EXPECT_TRUE(m_pConnection->pSendQueue->IsEmpty());

    // The server's refusal: it goes out as the last message, and the
    // connection's own threads end it; what waited unread stays unread.
    const Bytes refusal2 = SignOn(eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION);
    m_pConnection->Refuse(refusal2.data(), static_cast<std::uint32_t>(refusal2.size()));
    ASSERT_TRUE(WaitUntil([&] { return !m_pConnection->IsAlive(); }));
    ASSERT_TRUE(m_peer.WaitForOutput("eof 0"));
    EXPECT_EQ(PeerMessage(1), refusal2);
    EXPECT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SIGNON}));
}

TEST_F(LinkConnectionTest, AClientSideConnectionPassesOnlyTheSignOnAnswersUntilTheOkArrives)
{
    // In one write: what a server must not send first, a refusal, the OK,
    // and a row and a chat right behind it.
    const Bytes stream = Concat({EncodeChatMessage("early"), Row(1), SignOn(eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION),
                                 SignOn(eCMD_SIGNON_OK), Row(2), EncodeChatMessage("later")});
    Connect({"recvmsg", "send:" + HexText(stream), "hold"}, ELinkSide::eClientSide);

    // The client's send side is open from the connect.
    const Bytes signOn = SignOn(eCMD_SIGNON);
    ASSERT_TRUE(m_pConnection->pSendQueue->Push(signOn.data(), signOn.size()));
    ASSERT_TRUE(m_peer.WaitForOutput("msg "));
    EXPECT_EQ(PeerMessage(0), signOn);

    ASSERT_TRUE(WaitDelivered(4));
    EXPECT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION, eCMD_SIGNON_OK,
                                                              eCMD_SCOREBOARD_DATA, eCMD_CHAT}));
    EXPECT_EQ(Delivered()[2][100], 2);
    for (const Bytes& m : Delivered()) EXPECT_EQ(Origin(m), m_pConnection->nOrigin);
    EXPECT_TRUE(m_pConnection->pRecvQueue->bSignedOn.load());
}

TEST_F(LinkConnectionTest, PushRefusesWhatNoLinkedCopyAcceptsAndEverythingAfterTheSendThreadEnded)
{
    // The peer reads one message, then closes while we keep sending.
    Connect({"recv:16", "close", "hold"}, ELinkSide::eClientSide);
    CQueuedSend& send = *m_pConnection->pSendQueue;

    // Messages no receiver takes are refused, with a line for the over-long one.
    const Bytes tooLong = EncodeRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(65536 - 20, 'e'));
    EXPECT_FALSE(send.Push(tooLong.data(), tooLong.size()));
    EXPECT_NE(m_log.GetLastLines(1).find("65537 bytes"), std::string::npos);
    const Bytes ping = EncodeBareCommand(eCMD_PING);
    EXPECT_FALSE(send.Push(ping.data(), 15));
    EXPECT_FALSE(send.Push(ping.data(), 8));
    EXPECT_TRUE(send.IsEmpty());

    // Big messages while the peer goes away: the send thread ends, the process lives on.
    const Bytes big = EncodeRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(60000, 'e'));
    ASSERT_TRUE(send.Push(ping.data(), ping.size()));
    ASSERT_TRUE(WaitUntil([&] {
        send.Push(big.data(), big.size());
        return !send.bAlive.load();
    }));
    const size_t nQueued = send.GetCount();
    EXPECT_FALSE(send.Push(ping.data(), ping.size()));
    EXPECT_EQ(send.GetCount(), nQueued);
    EXPECT_FALSE(m_pConnection->IsAlive());
}

TEST_F(LinkConnectionTest, DeletingAConnectionWhosePeerKeepsSendingReturnsAndClosesTheSocketOnce)
{
    // A share with no bound: the flood goes on until the connection is deleted.
    const structQueueShare unbounded{SIZE_MAX, SIZE_MAX};
    Connect({"flood:" + HexText(Concat({EncodeChatMessage("flood"), Row(4)})), "hold"}, ELinkSide::eServerSide,
            unbounded);
    m_pConnection->SetSignedOn();
    ASSERT_TRUE(WaitDelivered(200));

    const int fd = m_pConnection->nSocket;
    const std::uint64_t nClosedBefore = ClosedSocketCount();
    const auto start = Clock::now();
    m_pConnection.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ClosedSocketCount(), nClosedBefore + 1);
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(m_peer.WaitForOutput("flood-ended"));
}

TEST_F(LinkConnectionTest, APeerOverItsShareOfTheQueueIsDroppedWithWhatItHadWaitingAndOneLine)
{
    // Nobody drains the queue, as when the window's thread is busy: the
    // flood fills the connection's share, and the connection ends.
    const Bytes local = Row(7);
    ASSERT_TRUE(m_target.Push(local.data(), static_cast<std::uint32_t>(local.size())));
    Connect({"flood:" + HexText(Concat({EncodeChatMessage("flood"), Row(4)})), "hold"}, ELinkSide::eServerSide,
            structQueueShare{64, 1 << 20});
    m_pConnection->SetSignedOn();
    ASSERT_TRUE(WaitUntil([&] { return !m_pConnection->pRecvQueue->bAlive.load(); }));
    EXPECT_FALSE(m_pConnection->IsAlive());
    // What it had waiting went with it; what others queued stays.
    EXPECT_EQ(m_target.GetCountFrom(m_pConnection->nOrigin), 0u);
    EXPECT_EQ(DeliveredCommands(), (std::vector<std::int32_t>{eCMD_SCOREBOARD_DATA}));
    EXPECT_EQ(m_log.GetLastLines(2), "\r\nConnection (" + std::to_string(m_pConnection->nOrigin) +
                            ") sent more than its share of the link queue (64 messages or 1 MB waiting) - the "
                            "connection ends");
}

TEST_F(LinkConnectionTest, APeerThatDoesNotReadEndsItsConnectionOnceItsSendQueueIsFull)
{
    Connect({"hold"}, ELinkSide::eClientSide);
    CQueuedSend& send = *m_pConnection->pSendQueue;
    const Bytes big = EncodeRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, std::string(60000, 'e'));
    // What the socket takes, then the queue's share (4 MB): the push over it
    // ends the connection; later pushes are refused without a word.
    int nPushed = 0;
    while (nPushed < 1000 && send.Push(big.data(), static_cast<std::uint32_t>(big.size()))) ++nPushed;
    EXPECT_LT(nPushed, 1000);
    EXPECT_FALSE(send.Push(big.data(), static_cast<std::uint32_t>(big.size())));
    ASSERT_TRUE(WaitUntil([&] { return !m_pConnection->IsAlive(); }));
    EXPECT_TRUE(send.IsEmpty());
    EXPECT_EQ(m_log.GetLastLines(2), "\r\nConnection (" + std::to_string(m_pConnection->nOrigin) +
                                         ") does not read what is sent to it (8192 messages or 4 MB waiting) - "
                                         "the connection ends");
}

}  // namespace LinkConnectionTests
