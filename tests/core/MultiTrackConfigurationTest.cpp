// The track configurations of linked copies and the combined lane numbering.
#include "LinkFakes.h"
#include "LinkRole.h"
#include "MultiTrackConfiguration.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh configuration singleton and fakes for the link's settings, runtime and
// log, so nothing carries over from one test to the next.
class MultiTrackConfigurationTest : public ::testing::Test
{
protected:
    MultiTrackConfigurationTest()
    {
        // With mode 3 every change is logged; the logging test shows that mode 1 logs nothing.
        // With bServer set, IsMultiTrackLinked() reports true, as the case table further down
        // checks.
        m_link.m_settings.nCoordinationMode = 3;
        m_link.m_runtime.bServer = true;
        m_link.m_runtime.strServerName = "pit-pc";
        m_pConfig = CMultiTrackConfiguration::GetInstance();
    }
    // The singletons are destroyed here so that the next test's GetInstance() starts with an empty
    // list of records.
    ~MultiTrackConfigurationTest() override
    {
        CMultiTrackConfiguration::DestroyInstance();
        CLinkRole::DestroyInstance();
    }
    CFoundationFixture m_foundation;
    CLinkFakesFixture m_link;
    CMultiTrackConfiguration* m_pConfig = nullptr;
};

}  // namespace

// Each track's first lane is 1 plus the lanes of the tracks before it: track 2 starts at 1+8=9. A
// track past the last one gives 9+4=13, one past the total of 12, however large its number. Lane
// counts of unknown, zero or negative tracks are -1.
TEST_F(MultiTrackConfigurationTest, AnEightAndAFourLaneTrackGiveFirstLaneNineAndTwelveLanes)
{
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Club Raceway\"", 0));
    // The second argument is the connection the text came from; it is kept as the record's
    // nOrigin.
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"Back Room\"", 412));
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
    // Only the last three lines are compared, because the first update logged its own header and
    // track line before these.
    const auto texts = m_link.m_log.Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()), expected);
    // The second item of each log line is its level.
    EXPECT_EQ(m_link.m_log.lines.back().second, 1);
}

// A record with the same TrackNumber is replaced in place, so the count stays at 2 and the order
// is kept. The total becomes 8+6=14, and both the name and the origin come from the newer text.
TEST_F(MultiTrackConfigurationTest, ASecondConfigurationOfATrackReplacesTheFirst)
{
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"A\"", 0);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"B\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=6 TrackName=\"B2\"", 413);
    ASSERT_EQ(m_pConfig->GetRecords().size(), 2u);
    EXPECT_EQ(m_pConfig->GetNumberOfLanes(2), 6);
    EXPECT_EQ(m_pConfig->GetTotalNumberOfLanes(), 14);
    EXPECT_EQ(m_pConfig->GetRecords()[1].nOrigin, 413);
    EXPECT_EQ(m_pConfig->GetRecords()[1].strTrackName, "B2");
}

// Tracks 2 and 3 share origin 412, so a single removal drops both. Tracks 1 and 4 remain, with
// 8+4=12 lanes.
TEST_F(MultiTrackConfigurationTest, RemovalByOriginDropsEveryRecordOfThatConnection)
{
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Home\"", 0);
    m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=4 TrackName=\"B\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=3 NumberOfLanes=2 TrackName=\"C\"", 412);
    m_pConfig->UpdateFromText("TrackNumber=4 NumberOfLanes=4 TrackName=\"D\"", 500);
    m_pConfig->RemoveByOrigin(412);
    ASSERT_EQ(m_pConfig->GetRecords().size(), 2u);
    EXPECT_EQ(m_pConfig->GetRecords()[0].nTrackNumber, 1);
    EXPECT_EQ(m_pConfig->GetRecords()[1].nTrackNumber, 4);
    EXPECT_EQ(m_pConfig->GetTotalNumberOfLanes(), 12);

    // Once the last record is gone, the log ends with the "No longer connected." line instead of a
    // list.
    m_pConfig->RemoveByOrigin(0);
    m_pConfig->RemoveByOrigin(500);
    EXPECT_TRUE(m_pConfig->GetRecords().empty());
    EXPECT_EQ(m_link.m_log.Texts().back(), "Multi Track configuration: No longer connected.");
}

// Under mode 1 neither an update nor a Clear writes to the log. Under mode 2 a Clear on the list
// writes the single disconnection line.
TEST_F(MultiTrackConfigurationTest, TheListIsLoggedOnlyWhileTheLinkIsMultiTrack)
{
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
    // Lane counts cycle through 1 to 8, so every text is valid and each one changes track 1.
    for (int i = 0; i < 30; ++i)
        m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=" + std::to_string(1 + i % 8) + " TrackName=\"A\"", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    // 30 changes times 2 lines (the header plus the only track) gives 60.
    EXPECT_EQ(m_link.m_log.Texts().size(), 60u);  // every change logged, header and track line
}

TEST_F(MultiTrackConfigurationTest, FirstAndLastTrackOfThisCopy)
{
    struct structCase
    {
        long nRemoteTrack;
        int nTracks;
        bool bLinked, bFirst, bLast;
    };
    // Track 1 of one track is both first and last. Of two tracks, 1 is first and 2 is last. When
    // the link is not linked, both answers are false, whatever the track.
    const structCase cases[] = {
        {1, 1, true, true, true},    // only track 1 known: both
        {1, 2, true, true, false},
        {2, 2, true, false, true},
        {1, 1, false, false, false},  // not linked: neither
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.nRemoteTrack << " of " << c.nTracks << " linked " << c.bLinked);
        m_pConfig->Clear();
        for (int n = 1; n <= c.nTracks; ++n)
            m_pConfig->UpdateFromText("TrackNumber=" + std::to_string(n) + " NumberOfLanes=4 TrackName=\"T\"", n);
        m_link.m_settings.nRemoteTrackNumber = c.nRemoteTrack;
        m_link.m_runtime.bServer = c.bLinked;
        EXPECT_EQ(IsMultiTrackLinked(), c.bLinked);
        EXPECT_EQ(m_pConfig->IsFirstTrack(), c.bFirst);
        EXPECT_EQ(m_pConfig->IsLastTrack(), c.bLast);
    }
}

// Accepted track numbers run from 1 to 99 and lane counts from 1 to 8. Zero, negative and
// overflowing numbers are rejected, and so are a missing NumberOfLanes and an empty text.
TEST_F(MultiTrackConfigurationTest, TrackNumbersAndLaneCountsOutOfRangeAreRejected)
{
    m_pConfig->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"Home\"", 0);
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
        // The log is cleared first so that each rejection can be shown to write exactly one line.
        m_link.m_log.lines.clear();
        EXPECT_FALSE(m_pConfig->UpdateFromText(pszText, 412));
        ASSERT_EQ(m_pConfig->GetRecords().size(), 1u);
        EXPECT_EQ(m_pConfig->GetRecords()[0].nNumberOfLanes, 8);
        EXPECT_EQ(m_pConfig->GetRecords()[0].strTrackName, "Home");
        ASSERT_EQ(m_link.m_log.lines.size(), 1u);
        // rfind with a start of 0 checks that the line begins with this prefix.
        EXPECT_EQ(m_link.m_log.lines[0].first.rfind("Multi Track configuration rejected from (412)", 0), 0u);
    }
    // The limits themselves are accepted; a name without quotes ends at a blank.
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=99 NumberOfLanes=1 TrackName=Far away", 7));
    EXPECT_EQ(m_pConfig->GetRecords().back().strTrackName, "Far");
    // A quoted name with no closing quote takes the rest of the text.
    EXPECT_TRUE(m_pConfig->UpdateFromText("TrackNumber=2 NumberOfLanes=8 TrackName=\"No end", 7));
    EXPECT_EQ(m_pConfig->GetRecords().back().strTrackName, "No end");
}
