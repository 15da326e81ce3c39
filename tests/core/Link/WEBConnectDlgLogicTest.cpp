// The connection window's logic over a recording link and view: the role
// changes and the setting RemoteConnectionType, the port check, the
// coordination list, the points conversion, the handicap calculators, a
// refused client and the log lines that fit. The chat logic without a link.
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/InboxWindowHandOff.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Link/ChatDlgLogic.h"
#include "Dialogs/Logic/Link/WEBConnectDlgLogic.h"
#include "EngineTestBed.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkPlugIn.h"
#include "Network/Link/LinkServer.h"
#include "PeerProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace WEBConnectDlgLogicTests {

namespace {

// The link as the window drives it; a client start waits until the test answers it.
class CRecordingLink : public IWEBConnectLink
{
public:
    bool IsServerRunning() override { return bServer; }
    bool IsClientRunning() override { return bClient; }
    // The password is checked but never recorded, and an empty one refuses the start and leaves
    // bServer false. The password tests rely on this to see the window's own message instead of a
    // running server.
    bool StartServer(const std::string& strUser, const std::string& strPassword, int nPort) override
    {
        calls.push_back("StartServer " + strUser + " " + std::to_string(nPort));
        if (strPassword.empty()) return false;
        bServer = true;
        return true;
    }
    void StopServer() override
    {
        calls.push_back("StopServer");
        bServer = false;
    }
    // Only the server list is recorded and the completion is kept, while bClient stays unchanged.
    // The window therefore stays in its starting state until the test calls Answer, for as long as
    // a test needs.
    bool StartClient(const structLinkClientStart& start, std::function<void(bool)> fnDone) override
    {
        calls.push_back("StartClient " + start.strServerList);
        m_fnDone = std::move(fnDone);
        return true;
    }
    // Stopping drops bClient but leaves any pending completion in place, so a later Answer still
    // reaches the window.
    void StopClient() override
    {
        calls.push_back("StopClient");
        bClient = false;
    }
    // bRejected is set only by tests; ClearClientRejected resetting it lets a test see that the
    // window acknowledged the refusal.
    bool IsClientRejected() override { return bRejected; }
    void ClearClientRejected() override { bRejected = false; }
    // Level then text, e.g. level 1 and "Auto: ..." give "1 Auto: ...", which is the form the auto
    // test compares against.
    void AddLog(const std::string& strText, int nLevel) override { log.push_back(std::to_string(nLevel) + " " + strText); }
    // The helper's result, as a later tick hands it back.
    void Answer(bool bSuccess)
    {
        // ASSERT_TRUE returns from Answer at once when no start is pending, so no empty function
        // is ever called.
        ASSERT_TRUE(m_fnDone);
        // The completion is moved out and the member cleared before the call. A callback that
        // starts the client again, as the auto fallback can, may then store a new completion
        // without it being wiped afterwards.
        auto fn = std::move(m_fnDone);
        m_fnDone = nullptr;
        // bClient takes the result before the callback, so the window sees IsClientRunning agree
        // with the answer it is handling.
        bClient = bSuccess;
        fn(bSuccess);
    }
    bool IsWaiting() const { return static_cast<bool>(m_fnDone); }

    bool bServer = false, bClient = false, bRejected = false;
    std::vector<std::string> calls, log;

private:
    std::function<void(bool)> m_fnDone;
};

// Keeps every message in order but only the last focus, enable state and notice.
class CRecordingView : public IWEBConnectDlgView
{
public:
    void ShowMessage(const std::string& strText) override { messages.push_back(strText); }
    void SetFocusTo(int nId) override { nFocus = nId; }
    void EnableWindow(bool bEnable) override { bEnabled = bEnable; }
    void SetConnectingNotice(const std::string& strText) override { strNotice = strText; }
    std::vector<std::string> messages;
    int nFocus = 0;
    bool bEnabled = true;
    std::string strNotice;
};

// Counts announcements of the track configuration. The tests use the count to see whether a server
// start or an answered client start went all the way through.
class CRecordingBoard : public CNullScoreboard
{
public:
    std::string BroadcastOurTrackConfiguration() override
    {
        ++nAnnounced;
        return std::string();
    }
    int nAnnounced = 0;
};

class WEBConnectDlgLogicTest : public testing::Test
{
protected:
    // The board is installed and the password is "secret" before the logic exists, so server
    // starts succeed by default and the stored type begins at 0.
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pEngine->m_pScoreboard = &m_board;
        g_pSettings->Password.Set("secret");
        g_pSettings->RemoteConnectionType.Set(0);
        m_pLogic = std::make_unique<CWEBConnectDlgLogic>(&m_link);
        m_pLogic->SetView(&m_view);
    }
    void TearDown() override
    {
        // The logic is destroyed first, while the engine and the board it was built against still
        // exist.
        m_pLogic.reset();
        g_pEngine->m_pScoreboard = nullptr;
        m_bed.DestroyEngine();
    }
    // A role button pressed: the radio group reads that button.
    void Press(int nButton)
    {
        // Button numbers: 0 none, 1 auto, 2 server, 3 or more client. The stored setting uses
        // other numbers; ConnectionTypeOf maps them back.
        m_pLogic->nConnectionType = nButton;
        switch (nButton) {
        case 0: m_pLogic->OnBnClickedRadioNoConnect(); break;
        case 1: m_pLogic->OnBnClickedRadioAutoConnect(); break;
        case 2: m_pLogic->OnBnClickedRadioServerConnect(); break;
        default: m_pLogic->OnBnClickedRadioClientConnect(); break;
        }
    }
    // The stored numbering seen in these tests: 0 none, 1 server, 2 client, 4 auto while trying
    // the client, 3 auto after falling back to the server.
    long Stored() { return g_pSettings->RemoteConnectionType.Get(); }

    CEngineTestBed m_bed{false};
    CRecordingLink m_link;
    CRecordingView m_view;
    CRecordingBoard m_board;
    std::unique_ptr<CWEBConnectDlgLogic> m_pLogic;
};

}  // namespace

TEST(WEBConnectDlgLogic, HandicapFactorAndLinesThatFit)
{
    struct structCase
    {
        const char* pszLaps;
        const char* pszMinutes;
        long nSections;
        const char* pszShown;
    } cases[] = {
        {"12.50", "5", 100, "24.000"},  // 50 sections of 100: half a lap
        {"12.99", "5", 50, "23.086"},   // 99 of 50 sections: capped at 0.995 of a lap
        {"0", "5", 100, "1.000"},      {"12.5", "0", 100, "1.000"}, {"-3", "5", 100, "1.000"},
        {"", "", 100, "1.000"},
    };
    // The factor is seconds per lap over the minutes given. For example, 5 minutes is 300 s, and
    // 300 / 12.5 laps gives 24.000. With "12.99" the fraction .99 is 99 sections of 50, so it is
    // capped at 0.995, and 300 / 12.995 gives 23.086. Zero, negative or empty input gives 1.000.
    for (const auto& c : cases)
        EXPECT_EQ(CWEBConnectDlgLogic::PointFactorText(CWEBConnectDlgLogic::HandicapFactor(c.pszLaps, c.pszMinutes, c.nSections)),
                  c.pszShown)
            << c.pszLaps << " laps in " << c.pszMinutes;
    // From a lap time the factor is the time itself, except that 0 gives 1.000.
    EXPECT_EQ(CWEBConnectDlgLogic::PointFactorText(CWEBConnectDlgLogic::HandicapFactorFromLapTime("4.52")), "4.520");
    EXPECT_EQ(CWEBConnectDlgLogic::PointFactorText(CWEBConnectDlgLogic::HandicapFactorFromLapTime("0")), "1.000");
    // Font height 13: a line is 15 pixels (13 × 1.17 rounded); 16: 19 pixels.
    EXPECT_EQ(CWEBConnectDlgLogic::NumberOfLines(13, 200), 12);
    // A negative height counts as its size. Results are one fewer than whole lines fit: 200 / 15
    // holds 13 lines giving 12, and 100 / 19 holds 5 giving 4. Ten pixels hold none and give 0,
    // not -1.
    EXPECT_EQ(CWEBConnectDlgLogic::NumberOfLines(-16, 100), 4);
    EXPECT_EQ(CWEBConnectDlgLogic::NumberOfLines(16, 10), 0);
}

TEST(WEBConnectDlgLogic, RoleButtonOfEachStoredType)
{
    // Stored 0 none gives button 0, 1 server gives 2, 2 client gives 3, and both 3 and 4 (auto)
    // give 1. Values outside 0..4 give 0; only the first five entries are read.
    const int expected[] = {0, 2, 3, 1, 1, 0, 0};
    for (long n = 0; n <= 4; ++n) EXPECT_EQ(CWEBConnectDlgLogic::ConnectionTypeOf(n), expected[n]) << n;
    EXPECT_EQ(CWEBConnectDlgLogic::ConnectionTypeOf(-1), 0);
    EXPECT_EQ(CWEBConnectDlgLogic::ConnectionTypeOf(9), 0);
}

TEST_F(WEBConnectDlgLogicTest, EachRoleStoresItsTypeAndStartsItsSide)
{
    // The server button stores 1, starts the server and announces once.
    Press(2);
    EXPECT_EQ(Stored(), 1);
    EXPECT_TRUE(m_link.bServer);
    EXPECT_EQ(m_board.nAnnounced, 1);
    // The running role pressed again starts nothing.
    Press(2);
    EXPECT_EQ(m_board.nAnnounced, 1);

    // The client button stops the server first and then waits. The announcement comes only with
    // the successful answer, while the button stays at 3.
    Press(3);
    EXPECT_EQ(Stored(), 2);
    EXPECT_FALSE(m_link.bServer);
    EXPECT_TRUE(m_link.IsWaiting());
    m_link.Answer(true);
    EXPECT_EQ(m_board.nAnnounced, 2);
    EXPECT_EQ(m_pLogic->nConnectionType, 3);

    Press(0);
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(m_pLogic->nConnectionType, 0);
    // The leave notice and the close command wait in the queue for the tick.
    std::uint32_t nLength = 0;
    std::vector<std::int32_t> commands;
    // Bytes 8 and 9 of each queued message are read as the low 16 bits of the command,
    // little-endian. Each popped message is freed so the outbox ends empty.
    while (std::uint8_t* p = CLinkOutbox::GetInstance()->PopMessage(&nLength)) {
        commands.push_back(static_cast<std::int32_t>(p[8] | (p[9] << 8)));
        CLinkOutbox::GetInstance()->FreeMessage(p);
    }
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back(), eCMD_CLOSE_CLIENT);
}

TEST_F(WEBConnectDlgLogicTest, AutoWithoutServerFallsBackToTheServerRole)
{
    // With no server name, auto still starts the client, with an empty server list.
    g_pSettings->ServerName.Set("");
    Press(1);
    // While auto waits for the client, type 4 is stored and the window is disabled until the
    // answer.
    EXPECT_EQ(Stored(), 4);
    EXPECT_FALSE(m_view.bEnabled);
    // A failed answer switches auto to the server role. This re-enables the window, starts the
    // server, stores 3 and keeps button 1.
    m_link.Answer(false);
    EXPECT_TRUE(m_view.bEnabled);
    EXPECT_TRUE(m_link.bServer);
    EXPECT_EQ(Stored(), 3);
    EXPECT_EQ(m_pLogic->nConnectionType, 1);
    ASSERT_GE(m_link.log.size(), 2u);
    EXPECT_EQ(m_link.log[0], "1 Auto: No existing server found, change to SERVER mode");
    // The second log line is an empty level-1 line after the notice.
    EXPECT_EQ(m_link.log[1], "1 ");
    // The next start-up tries the client role first again.
    CWEBConnectDlgLogic restored(&m_link);
    restored.SetView(&m_view);
    restored.OnInitDialog();
    EXPECT_EQ(restored.nConnectionType, 1);
    EXPECT_TRUE(m_link.IsWaiting());
    ASSERT_GE(m_link.calls.size(), 2u);
    EXPECT_EQ(m_link.calls[m_link.calls.size() - 2], "StopServer");
    EXPECT_EQ(m_link.calls.back(), "StartClient ");
}

TEST_F(WEBConnectDlgLogicTest, EmptyPasswordRefusesTheServerAndStoresNoConnection)
{
    // Out of the box: no password, no server address. "Connect as SERVER"
    // and "Auto connect" end the same way; Auto tries no client either, also
    // with a server address (no server signs on a copy without the password).
    for (const char* pszServers : {"", "127.0.0.1"})
    for (int nButton : {2, 1}) {
        // Each round resets the password, the server address, the view, the call record and the
        // logic, so none of the four combinations sees state left by another.
        SCOPED_TRACE(std::to_string(nButton) + " " + pszServers);
        g_pSettings->Password.Set("");
        g_pSettings->ServerName.Set(pszServers);
        m_view = CRecordingView();
        m_link.calls.clear();
        m_pLogic = std::make_unique<CWEBConnectDlgLogic>(&m_link);
        m_pLogic->SetView(&m_view);
        Press(nButton);
        EXPECT_FALSE(m_link.IsWaiting());
        // rfind at position 0 is a prefix test: no recorded call may begin with "StartClient".
        for (const std::string& strCall : m_link.calls) EXPECT_EQ(strCall.rfind("StartClient", 0), std::string::npos);
        ASSERT_EQ(m_view.messages.size(), 1u);
        EXPECT_EQ(m_view.messages[0], "The link server needs a password. Type the password agreed with the other "
                                      "tracks in the field \"Password\", then connect again.");
        // Focus goes to the password field the message names.
        EXPECT_EQ(m_view.nFocus, IDC_WC_PASSWORD);
        EXPECT_FALSE(m_link.bServer);
        EXPECT_EQ(Stored(), 0);
        EXPECT_EQ(m_pLogic->nConnectionType, 0);
        EXPECT_EQ(m_board.nAnnounced, 0);
    }
}

TEST_F(WEBConnectDlgLogicTest, ClientStartThatNeverAnswersKeepsTheWindowWaitingThenFallsBack)
{
    g_pSettings->ServerName.Set("127.0.0.1");
    // The client button with a server address starts waiting, disables the window and shows the
    // connecting notice.
    Press(3);
    EXPECT_TRUE(m_pLogic->IsStarting());
    EXPECT_FALSE(m_view.bEnabled);
    EXPECT_EQ(m_view.strNotice, ">>> Connecting - Please wait <<<");
    // Ticks go on meanwhile: the window's tick work changes nothing.
    for (int i = 0; i < 5; ++i) m_pLogic->UpdateLinkStatus();
    EXPECT_EQ(Stored(), 2);
    // A failed client start falls back to no connection: it stores 0 and selects button 0, with no
    // server fallback as auto has.
    m_link.Answer(false);
    EXPECT_FALSE(m_pLogic->IsStarting());
    EXPECT_TRUE(m_view.bEnabled);
    EXPECT_TRUE(m_view.strNotice.empty());
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(m_pLogic->nConnectionType, 0);
    EXPECT_FALSE(m_link.bServer);
}

TEST_F(WEBConnectDlgLogicTest, ResultAfterTheWindowWentChangesNothing)
{
    Press(3);
    // The logic is destroyed while its start is pending. The later answer must not reach it, which
    // the unchanged announcement count shows.
    m_pLogic.reset();
    m_link.Answer(true);
    EXPECT_EQ(m_board.nAnnounced, 0);
}

TEST_F(WEBConnectDlgLogicTest, PortOutOfRangeStoresNothing)
{
    // 1024 is just below the range, 65536 just above, and "abc" is no number. For each, the window
    // shows one message and writes neither the port nor the server name, stores no type and calls
    // nothing on the link.
    for (const char* psz : {"1024", "65536", "abc"}) {
        m_pLogic->strPort = psz;
        m_pLogic->strServerName = "elsewhere";
        Press(2);
        ASSERT_EQ(m_view.messages.size(), 1u) << psz;
        // Only the fixed start of the message is compared, not the upper bound it names.
        EXPECT_EQ(m_view.messages[0].substr(0, 52), "Valid port number must be a number between 1025 and ");
        EXPECT_EQ(g_pSettings->PortNumber.Get(), 1357);
        EXPECT_EQ(g_pSettings->ServerName.Get(), "");
        EXPECT_EQ(Stored(), 0);
        EXPECT_TRUE(m_link.calls.empty());
        m_view.messages.clear();
    }
    // 1025 is the lowest accepted port. The track text "3x" is read as 3, so its leading digits
    // count and the rest is ignored.
    m_pLogic->strPort = "1025";
    m_pLogic->strTrackNumber = "3x";
    EXPECT_TRUE(m_pLogic->Validate());
    EXPECT_EQ(g_pSettings->PortNumber.Get(), 1025);
    EXPECT_EQ(g_pSettings->ServerName.Get(), "elsewhere");
    EXPECT_EQ(g_pSettings->RemoteTrackNumber.Get(), 3);
}

TEST_F(WEBConnectDlgLogicTest, CoordinationListAndPointsConversion)
{
    // Each entry is padded with 45 spaces. The debug list adds a fourth mode after the three plain
    // ones.
    const auto plain = CWEBConnectDlgLogic::CoordinationEntries(false);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0], "No coordination" + std::string(45, ' '));
    const auto debug = CWEBConnectDlgLogic::CoordinationEntries(true);
    ASSERT_EQ(debug.size(), 4u);
    EXPECT_EQ(debug[3], "Race as one large track" + std::string(45, ' '));
    // Modes 1 and 2 switch point conversion on and modes 0 and 3 switch it off, both in the logic
    // and in the setting, while the mode itself is always stored.
    for (int nMode : {0, 1, 2, 3}) {
        m_pLogic->OnCbnSelchangeComboCoordinationMode(nMode);
        const bool bOn = nMode == 1 || nMode == 2;
        EXPECT_EQ(m_pLogic->bConvertToPoints, bOn) << nMode;
        EXPECT_EQ(g_pSettings->WEBConvertToPoints.Get(), bOn) << nMode;
        EXPECT_EQ(g_pSettings->CoordinationMode.Get(), nMode);
    }
    // An unknown mode is explained as mode 0.
    EXPECT_EQ(CWEBConnectDlgLogic::ExplainRaceCoordinationMode(9), CWEBConnectDlgLogic::ExplainRaceCoordinationMode(0));
    // Mode 1's text either has no line break or uses "\r\n".
    EXPECT_EQ(CWEBConnectDlgLogic::ExplainRaceCoordinationMode(1).find('\n') == std::string::npos ||
                  CWEBConnectDlgLogic::ExplainRaceCoordinationMode(1).find("\r\n") != std::string::npos,
              true);
}

TEST_F(WEBConnectDlgLogicTest, RefusedSignOnStoresNoConnectionAtTheTick)
{
    // The client runs first and stores 2. A tick that finds the refusal then stores 0 and clears
    // the flag, so the next tick does not handle it again.
    Press(3);
    m_link.Answer(true);
    EXPECT_EQ(Stored(), 2);
    m_link.bRejected = true;
    m_pLogic->UpdateLinkStatus();
    EXPECT_EQ(Stored(), 0);
    EXPECT_FALSE(m_link.bRejected);
}

TEST_F(WEBConnectDlgLogicTest, ChatWithoutLinkSaysNotConnected)
{
    CChatDlgLogic chat;
    // Empty input sends nothing and adds no chat line.
    EXPECT_FALSE(chat.SendInput());
    EXPECT_FALSE(CChatLog::GetInstance()->HasNewLines());
    chat.strInput = "hello";
    // Without a link, sending "hello" still succeeds and clears the input. The log gains "(Not
    // connected)", as the expected text shows.
    EXPECT_TRUE(chat.SendInput());
    EXPECT_TRUE(chat.strInput.empty());
    EXPECT_TRUE(chat.RefreshChatText());
    // Three lines and room for ten: seven empty lines, then the three.
    CChatLog::GetInstance()->Add("two");
    CChatLog::GetInstance()->Add("three");
    // 15 × 11 = 165 pixels. With a line of 15 pixels that is 11 whole lines, and one fewer gives
    // 10.
    chat.CalculateNumberOfChatLines(13, 15 * 11);
    EXPECT_EQ(chat.nChatLines, 10);
    EXPECT_EQ(chat.strChatText, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n(Not connected)\r\ntwo\r\nthree");
    // The chat log is a singleton; destroying it lets later tests start with an empty log.
    CChatLog::DestroyInstance();
}

// This copy as a client of a headless linked copy acting as the server: a
// line typed in the chat window shows once here and once on the server and
// never comes back; the server's own line shows here once.
TEST_F(WEBConnectDlgLogicTest, ChatLineTravelsToTheServerOnceAndNeverComesBack)
{
    CPeerProcess server;
    server.OpenInput();
    ASSERT_TRUE(server.Start({BREXOVANT_LINK_COPY, "role=server", "port={port}", "password=pw", "name=S", "scale=0.1"}));
    // The client may only connect once the peer prints "ready".
    ASSERT_TRUE(server.WaitForOutput("ready"));

    g_pSettings->RacewayName.Set("Track A");
    CInboxWindowHandOff handOff;
    CScopedService<CWindowHandOffSeam> windowHandOffInstalled(&handOff);
    CLinkPlugIn::Install();
    CQueue queue;
    CLinkClient* pClient = CLinkClient::GetInstance();
    // The password "pw" matches the one the peer was started with.
    ASSERT_TRUE(pClient->Start(&queue, "Track A", "pw", "127.0.0.1", server.Port()));
    // The scoreboard tick as far as the link goes: what the threads handed
    // over, then every message of this copy's queue to the client.
    auto tick = [&] {
        handOff.Drain();
        while (std::uint8_t* p = queue.Pop()) {
            LinkHandOver().ClientOnMessage(p, CQueue::BlockLength(p));
            CQueue::FreeBlock(p);
        }
        LinkHandOver().OnScoreboardTick();
    };
    // Each check is preceded by a tick, so handed-over work and queued messages are processed
    // while waiting.
    auto tickUntil = [&](const std::function<bool()>& fnDone) {
        return WaitUntil(
            [&] {
                tick();
                return fnDone();
            },
            10000);
    };
    // The peer's sign-on line comes first, then ticks run until this copy's link runtime reports
    // the client running.
    ASSERT_TRUE(server.WaitForOutput("Client signed on: ("));
    ASSERT_TRUE(tickUntil([&] { return LinkRuntime().IsClientRunning(); }));

    auto count = [](const std::string& strText, const std::string& strLine) {
        int n = 0;
        // Searching again from one past each hit counts overlapping occurrences as well.
        for (size_t nAt = strText.find(strLine); nAt != std::string::npos; nAt = strText.find(strLine, nAt + 1)) ++n;
        return n;
    };
    CChatDlgLogic chat;
    chat.strInput = "hello from here";
    ASSERT_TRUE(chat.SendInput());
    ASSERT_TRUE(server.WaitForOutput("chat=Track A: hello from here"));
    // The server's own line marks the end of what it sent after ours.
    ASSERT_TRUE(server.WriteInput("chat marker\n"));
    ASSERT_TRUE(tickUntil([&] {
        chat.RefreshChatText();
        return count(chat.strChatText, "marker") == 1;
    }));
    // Twenty more ticks, 5 ms apart, give a late echo time to show before the counts are checked.
    for (int i = 0; i < 20; ++i) {
        tick();
        chat.RefreshChatText();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(count(chat.strChatText, "Track A: hello from here"), 1) << chat.strChatText;
    EXPECT_EQ(count(chat.strChatText, "marker"), 1) << chat.strChatText;
    EXPECT_EQ(count(server.Output(), "chat=Track A: hello from here"), 1);

    // The client stops before the peer quits and its exit is awaited. Then the plug-in and the
    // singletons go, the hand-off is drained again and the outbox is cleared, so no link state
    // reaches later tests.
    LinkHandOver().StopClient();
    ASSERT_TRUE(server.WriteInput("quit\n"));
    EXPECT_TRUE(server.WaitForExit(5000));
    CLinkPlugIn::Remove();
    CLinkClient::DestroyInstance();
    CLinkServer::DestroyInstance();
    handOff.Drain();
    CSyncState::DestroyInstance();
    CChatLog::DestroyInstance();
    CLinkOutbox::GetInstance()->GetQueue()->Clear();
    CWatch::DestroyInstance();
}

}  // namespace WEBConnectDlgLogicTests
