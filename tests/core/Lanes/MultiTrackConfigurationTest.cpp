// The track configurations of linked copies and the combined lane numbering.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "EngineTestBed.h"
#include "LinkFakes.h"
#include "Network/Link/LinkServer.h"
#include "Platform/Sockets/TcpSocket.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace MultiTrackConfigurationTests {

namespace {

// Fixture that makes this copy a link server named "pit-pc" in coordination mode 3 over the link
// fakes. It destroys the configuration and link role singletons on exit, so each test starts with
// an empty track list.
class MultiTrackConfigurationTest : public ::testing::Test
{
protected:
    MultiTrackConfigurationTest()
    {
        m_link.m_settings.nCoordinationMode = 3;
        m_link.m_runtime.bServer = true;
        m_link.m_runtime.strServerName = "pit-pc";
        m_pConfig = CMultiTrackConfiguration::GetInstance();
    }
    ~MultiTrackConfigurationTest() override
    {
        CMultiTrackConfiguration::DestroyInstance();
        CLinkRole::DestroyInstance();
    }
    // Members are constructed before the constructor body runs, so the fake link settings and
    // runtime exist when GetInstance is called.
    CFoundationFixture m_foundation;
    CLinkFakesFixture m_link;
    CMultiTrackConfiguration* m_pConfig = nullptr;
};

}  // namespace

TEST_F(MultiTrackConfigurationTest, AnEightAndAFourLaneTrackGiveFirstLaneNineAndTwelveLanes)
{
    // The second argument is the origin, the connection a record came from; 0 is used for this
    // copy's own track.
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Club Raceway\"", 0));
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"Back Room\"", 412));
    // First lane numbers accumulate in list order: track 1 starts at 1 and track 2 at 1 + 8 = 9.
    // Any number past the last known track, even 2000000000, gives 1 + 12 = 13. GetNumberOfLanes
    // gives -1 for any track number not in the list, including 0 and negatives.
    EXPECT_EQ(m_pConfig->GetFirstLaneNumber(1), 1);
    EXPECT_EQ(m_pConfig->GetFirstLaneNumber(2), 9);
    EXPECT_EQ(m_pConfig->GetFirstLaneNumber(3), 13);
    EXPECT_EQ(m_pConfig->GetTotalNumberOfLanes(), 12);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(1), 8);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(2), 4);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(3), -1);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(0), -1);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(-1), -1);
    EXPECT_EQ(m_pConfig->GetFirstLaneNumber(2000000000), 13);
    EXPECT_EQ(m_pConfig->GetRecords()[1].strTrackName, "Back Room");
    EXPECT_EQ(m_pConfig->GetRecords()[1].nOrigin, 412);

    // Every change writes the list to the link log at level 1.
    const std::vector<std::string> expected = {
        "Multi Track configuration:",
        "   TrackNumber=1 Name=Club Raceway NumberOfLanes=8",
        "   TrackNumber=2 Name=Back Room NumberOfLanes=4",
    };
    // Only the last three log lines are compared, a header followed by one line per track in list
    // order. The first update logged earlier lines of its own.
    const auto texts = m_link.m_log.Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()), expected);
    EXPECT_EQ(m_link.m_log.lines.back().second, 1);
}

TEST_F(MultiTrackConfigurationTest, ASecondConfigurationOfATrackReplacesTheFirst)
{
    // A record for a known track number replaces the old one in place, taking its lane count, name
    // and origin. The total becomes 8 + 6 = 14.
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"A\"", 0);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"B\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=6 TrackName=\"B2\"", 413);
    ASSERT_EQ(m_pConfig->GetRecords().size(), 2u);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(2), 6);
    EXPECT_EQ(m_pConfig->GetTotalNumberOfLanes(), 14);
    EXPECT_EQ(m_pConfig->GetRecords()[1].nOrigin, 413);
    EXPECT_EQ(m_pConfig->GetRecords()[1].strTrackName, "B2");
}

TEST_F(MultiTrackConfigurationTest, RemovalByOriginDropsEveryRecordOfThatConnection)
{
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Home\"", 0);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"B\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=3 NumberOfLanes=2 TrackName=\"C\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=4 NumberOfLanes=4 TrackName=\"D\"", 500);
    // Removal drops every record with origin 412, here tracks 2 and 3, leaving 8 + 4 = 12 lanes.
    // Once the list is empty, the log gets the disconnect line.
    m_pConfig->RemoveByOrigin(412);
    ASSERT_EQ(m_pConfig->GetRecords().size(), 2u);
    EXPECT_EQ(m_pConfig->GetRecords()[0].nTrackNumber, 1);
    EXPECT_EQ(m_pConfig->GetRecords()[1].nTrackNumber, 4);
    EXPECT_EQ(m_pConfig->GetTotalNumberOfLanes(), 12);

    m_pConfig->RemoveByOrigin(0);
    m_pConfig->RemoveByOrigin(500);
    EXPECT_TRUE(m_pConfig->GetRecords().empty());
    EXPECT_EQ(m_link.m_log.Texts().back(), "Multi Track configuration: No longer connected.");
}

TEST_F(MultiTrackConfigurationTest, TheListIsLoggedOnlyWhileTheLinkIsMultiTrack)
{
    // In mode 1 neither updates nor Clear write to the log; in mode 2 Clear does write the
    // disconnect line.
    m_link.m_settings.nCoordinationMode = 1;
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"A\"", 0);
    m_pConfig->Clear();
    EXPECT_TRUE(m_link.m_log.lines.empty());
    m_link.m_settings.nCoordinationMode = 2;
    m_pConfig->Clear();
    EXPECT_EQ(m_link.m_log.Texts(), std::vector<std::string>{"Multi Track configuration: No longer connected."});
}

TEST_F(MultiTrackConfigurationTest, LoggingNeverHoldsUpTheCallingThread)
{
    // The GUI thread stores the configurations on its 50 ms tick: thirty
    // changes in a row take no noticeable time (a pause of 100 ms after each
    // log would hold the window for three seconds).
    const auto t0 = std::chrono::steady_clock::now();
    // Each of the thirty updates logs two lines, the header and the single track, so 60 lines in
    // all. The 1500 ms bound is what shows that no per-log pause is taken.
    for (int i = 0; i < 30; ++i)
        m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=" + std::to_string(1 + i % 8) + " TrackName=\"A\"", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_EQ(m_link.m_log.Texts().size(), 60u);  // every change logged, header and track line
}

TEST_F(MultiTrackConfigurationTest, FirstAndLastTrackOfThisCopy)
{
    // Each case builds tracks 1..nTracks, each with its own origin. It then sets this copy's
    // remote track number and whether its server runs.
    struct structCase
    {
        long nRemoteTrack;
        int nTracks;
        bool bLinked, bFirst, bLast;
    };
    const structCase cases[] = {
        {1, 1, true, true, true},    // only track 1 known: both
        {1, 2, true, true, false},
        {2, 2, true, false, true},
        {1, 1, false, false, false},  // not linked: neither
    };
    // IsFirstTrack holds when linked as track 1, and IsLastTrack when linked as the highest track
    // in the list, so a lone track is both. Without a running server both are false.
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.nRemoteTrack << " of " << c.nTracks << " linked " << c.bLinked);
        m_pConfig->Clear();
        for (int n = 1; n <= c.nTracks; ++n)
            m_pConfig->UpdateFromText("TrackNumber=" + std::to_string(n) + " NumberOfLanes=4 TrackName=\"T\"", n);
        m_link.m_settings.nRemoteTrackNumber = c.nRemoteTrack;
        m_link.m_runtime.bServer = c.bLinked;
        // With the fixture's mode 3, IsMultiTrackLinked follows the runtime's server flag.
        EXPECT_EQ(IsMultiTrackLinked(), c.bLinked);
        EXPECT_EQ(m_pConfig->IsFirstTrack(), c.bFirst);
        EXPECT_EQ(m_pConfig->IsLastTrack(), c.bLast);
    }
}

TEST_F(MultiTrackConfigurationTest, TrackNumbersAndLaneCountsOutOfRangeAreRejected)
{
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Home\"", 0);
    // Each text breaks a limit: track numbers 1..99, lane counts 1..8, a number that overflows, a
    // missing lane count, or an empty text. A rejection returns false, leaves the list as it was
    // and writes exactly one log line naming the origin.
    const char* texts[] = {
        "TrackNumber=0 NumberOfLanes=4 TrackName=\"X\"",
        "TrackNumber=100 NumberOfLanes=4 TrackName=\"X\"",
        "TrackNumber=99999999999999999999999 NumberOfLanes=4 TrackName=\"X\"",
        "TrackNumber=-2 NumberOfLanes=4 TrackName=\"X\"",
        "TrackNumber=1 NumberOfLanes=9 TrackName=\"X\"",
        "TrackNumber=1 NumberOfLanes=0 TrackName=\"X\"",
        "TrackNumber=1 TrackName=\"X\"",
        "",
    };
    for (const char* pszText : texts) {
        SCOPED_TRACE(pszText);
        m_link.m_log.lines.clear();
        EXPECT_FALSE(m_pConfig->UpdateFromText(pszText, 412));
        ASSERT_EQ(m_pConfig->GetRecords().size(), 1u);
        EXPECT_EQ(m_pConfig->GetRecords()[0].nNumberOfLanes, 8);
        EXPECT_EQ(m_pConfig->GetRecords()[0].strTrackName, "Home");
        ASSERT_EQ(m_link.m_log.lines.size(), 1u);
        EXPECT_EQ(m_link.m_log.lines[0].first.rfind("Multi Track configuration rejected from (412)", 0), 0u);
    }
    // The limits themselves are accepted; a name without quotes ends at a blank.
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=99 NumberOfLanes=1 TrackName=Far away", 7));
    EXPECT_EQ(m_pConfig->GetRecords().back().strTrackName, "Far");
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=8 TrackName=\"No end", 7));
    EXPECT_EQ(m_pConfig->GetRecords().back().strTrackName, "No end");
}

// The link server's threads and the multi-track list: a linked copy that
// keeps reconnecting (each time it signs on, reports its track and drops the
// connection) while the heat race over virtual lanes reads the combined lane
// numbering on the GUI thread, which runs the scoreboard tick now and then.
// Its worth is under ThreadSanitizer (scripts/sanitize.sh thread), which
// reports any access of the list from the server's accept thread.
TEST(MultiTrackConfigurationThreads, AClientReconnectingWhileTheHeatRaceReadsTheLaneNumbering)
{
    // Sets up an engine in which this copy is track 2 of 4 lanes under virtual lanes. It runs a
    // heat race with eight entries on combined lanes 1..8, all in heat 1.
    CEngineTestBed bed(false);
    CEngine& engine = bed.MakeEngine();
    g_pSettings->NumberOfLanes.Set(4);
    g_pSettings->CoordinationMode.Set(eCOORDINATION_VIRTUAL_LANES);
    g_pSettings->RemoteTrackNumber.Set(2);
    engine.SetRaceType(eRaceTypeHeatRace);
    {
        CEntryList& entries = *CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(entries);
        for (int e = 0; e < 8; ++e) {
            entries.SetCount(e + 1, false);
            entries.SetDriver(e, "D" + std::to_string(e + 1));
            entries.SetHeatNumber(e, 1);
            entries.SetLaneNumber(e, e + 1);
        }
    }
    // The scoreboard logic is hooked into the engine so its timer tick can run on this thread,
    // which plays the GUI thread.
    CScoreBoardDlgLogic board(engine);
    engine.m_pScoreboard = &board;
    CLinkServer* pServer = CLinkServer::GetInstance();
    pServer->SetBindAddress("127.0.0.1");
    // The server listens on loopback with password "pw"; GetListenPort gives the port the client
    // thread connects to.
    ASSERT_TRUE(pServer->Start(CLinkOutbox::GetInstance()->GetQueue(), "S", "pw", 0));
    WaitUntil([&] { return pServer->IsRunning(); });
    ASSERT_TRUE(pServer->IsRunning());
    const int nPort = pServer->GetListenPort();
    // This copy is track 2 of 4 lanes; the other copy will be track 1.
    ASSERT_TRUE(CMultiTrackConfiguration::GetInstance()->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"S\"", 0));

    std::atomic<bool> bDone{false};
    std::atomic<int> nConnections{0};
    // The client thread connects 25 times. Each time it signs on, sends track 1's configuration,
    // holds the connection 60 ms and closes it. A failed connect is skipped without counting, so
    // the later check of 25 means every connect succeeded.
    std::thread other([&] {
        const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, "pw", "C", "1.01");
        const std::vector<std::uint8_t> track =
            EncodeRemoteCommand(eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA, "TrackNumber=1 NumberOfLanes=4 TrackName=\"C\"");
        for (int i = 0; i < 25; ++i) {
            const int fd = ConnectTcp4("127.0.0.1", nPort);
            if (fd < 0) continue;
            ++nConnections;
            // The track goes out once the sign-on was accepted.
            SendAll(fd, signOn.data(), signOn.size());
            // The thread reads as many answer bytes as the sign-on had, or stops when the socket
            // closes, so the track message follows the accepted sign-on.
            std::vector<std::uint8_t> answer(signOn.size());
            size_t nRead = 0;
            while (nRead < answer.size()) {
                const long n = RecvSome(fd, answer.data() + nRead, answer.size() - nRead);
                if (n <= 0) break;
                nRead += static_cast<size_t>(n);
            }
            SendAll(fd, track.data(), track.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            CloseSocket(fd);
            // Back at once: the accept thread sweeps the dead connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        bDone = true;
    });
    // RotateVirtualLanes belongs to the heat race manager, so the engine's race manager must be of
    // that type.
    auto* pRace = dynamic_cast<CRaceManagerHeatRace*>(engine.GetRaceManager());
    ASSERT_TRUE(pRace);
    int nReads = 0, nWithBothTracks = 0;
    auto next = std::chrono::steady_clock::now();
    // Until the client is done, this loop runs the scoreboard tick every 20 ms and otherwise keeps
    // rotating the virtual lanes. It reads track 2's first lane each pass: 1 while track 2 is
    // alone, 1 + 4 = 5 once track 1 is listed.
    while (!bDone) {
        if (std::chrono::steady_clock::now() >= next) {
            board.ScoreboardTimerTick();
            next += std::chrono::milliseconds(20);
        }
        // Lane numbering of this track: 1 (alone) or 5 (after track 1).
        for (int nLane = 0; nLane < 4; ++nLane) pRace->RotateVirtualLanes(nLane, 1, 1);
        const int nFirst = CMultiTrackConfiguration::GetInstance()->GetFirstLaneNumber(2);
        EXPECT_TRUE(nFirst == 1 || nFirst == 5) << nFirst;
        nWithBothTracks += nFirst == 5 ? 1 : 0;
        ++nReads;
    }
    other.join();
    // At least one read must have seen both tracks, so that the shared list really changed during
    // the reads.
    EXPECT_EQ(nConnections.load(), 25);
    EXPECT_GT(nReads, 100);
    EXPECT_GT(nWithBothTracks, 0);
    // Once the last connection is swept and the tick has run, only this track is left.
    WaitUntil([] { return CMultiTrackConfiguration::GetInstance()->GetRecords().size() == 1; }, 2000,
              [&] {
                  board.ScoreboardTimerTick();
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              });
    // The wait keeps ticking for up to 2000 ms until only this copy's record remains. After that,
    // track 2 starts at lane 1 again.
    EXPECT_EQ(CMultiTrackConfiguration::GetInstance()->GetRecords().size(), 1u);
    EXPECT_EQ(CMultiTrackConfiguration::GetInstance()->GetFirstLaneNumber(2), 1);
    // The server is stopped and the scoreboard pointer cleared while board is still alive.
    pServer->Stop();
    engine.m_pScoreboard = nullptr;
}

}  // namespace MultiTrackConfigurationTests
