/*
 * Checks the engine beyond racing. The tests cover the data folder taken from the command line or
 * from HOME, a start over settings and entry files it cannot read, and the development layout.
 * They also cover the race type, duration and state texts, caption splitting, track geometry
 * queries, heat and race resets, and QR texts that arrive on a Unix socket and are passed on
 * through the engine's inbox. Most tests make an engine through EngineFixture, whose factory hook
 * turns every race format into a CRecordingManager, and tear it down in TearDown. Tests of static
 * helpers need no engine.
 */
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/DevelopmentLayout.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "EngineTestBed.h"
#include "Network/Link/LinkClient.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerHost.h"
#include "Network/Phones/PhoneServerPorts.h"
#include "Platform/Sockets/QrSocket.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace EngineTests {

namespace {
// A race format that records what the engine hands it.
class CRecordingManager : public CRaceManagerBase
{
public:
    // A function-local static, so the list outlives each manager the factory creates; tests clear
    // it before they send anything.
    static std::vector<std::string>& Scanned()
    {
        static std::vector<std::string> s;
        return s;
    }
    void OnQRCodeScanned(const std::string& strText) override { Scanned().push_back(strText); }
    // Answering true makes SetRaceType also store LastTypeOfRace, which SetRaceTypeOnlyOnChange
    // checks.
    bool StoresLastTypeOfRace() override { return true; }
};

// An engine over a private data folder, with the recording race format.
class EngineFixture : public testing::Test
{
protected:
    void TearDown() override { m_bed.DestroyEngine(); }
    // The optional text is written as the settings file the engine starts from.
    CEngine& Make(const std::string& strIni = std::string()) { return m_bed.MakeEngine(strIni); }
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRecordingManager(); }};
    CEngineTestBed m_bed{false};
    CTempDir& m_runtime = m_bed.m_runtime;
    CEngine*& m_pEngine = m_bed.m_pEngine;
};

// Connects a sequenced-packet Unix socket to strPath and sends the text as one packet. It returns
// true only when the connect succeeded and every byte was sent, and it closes the descriptor in
// either case.
bool SendQr(const std::string& strPath, const std::string& strText)
{
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf truncates a path that is too long for sun_path and always terminates it.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", strPath.c_str());
    bool bOk = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::send(fd, strText.data(), strText.size(), 0) == static_cast<ssize_t>(strText.size());
    ::close(fd);
    return bOk;
}
}  // namespace

TEST(EngineFolders, PathOnTheCommandLine)
{
    struct Case { std::vector<std::string> args; std::string expected; };
    // Without "path=" the default is returned. Backslashes become slashes, and a slash is appended
    // even when one is already there. The path stops at a tab, later arguments such as "Data" are
    // ignored, and "-x" before it is skipped. An empty "path=" gives "/".
    const std::vector<Case> cases = {
        {{"brexovant"}, "DEFAULT/"},
        {{"brexovant", "path=D:\\Race", "Data"}, "D:/Race/"},
        {{"brexovant", "path=D:\\Race\\"}, "D:/Race//"},
        {{"brexovant", "path=/srv/club"}, "/srv/club/"},
        {{"brexovant", "-x", "path=/srv/club/"}, "/srv/club//"},
        {{"brexovant", "path=/srv/a\tb"}, "/srv/a/"},
        {{"brexovant", "path="}, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(CEngine::DataPathFromArgs(c.args, "DEFAULT/"), c.expected);
    }
}

TEST_F(EngineFixture, DefaultDataFolderIsCreatedUnderHome)
{
    CTempDir home;
    CScopedEnv env("HOME", home.Path());
    // The wiring is built directly rather than through the bed, so the data folder comes from HOME
    // alone.
    m_bed.m_pCore = std::make_unique<CCoreWiring>();
    m_pEngine = &m_bed.m_pCore->Engine();
    EXPECT_EQ(m_pEngine->GetDataPath(), home.Path() + "Brexovant/");
    struct stat st;
    ASSERT_EQ(::stat((home.Path() + "Brexovant/Brexovant.ini").c_str(), &st), 0);
    // The settings file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(AppContext().GetDataPath(), home.Path() + "Brexovant/");
    m_bed.DestroyEngine();
    // Destroying the engine sets the three globals back to null.
    EXPECT_EQ(g_pEngine, nullptr);
    EXPECT_EQ(g_pSettings, nullptr);
    EXPECT_EQ(g_pTraceLog, nullptr);
}

TEST_F(EngineFixture, StartUpLeavesUnreadableSettingsAndEntryFilesAndTellsOnceEach)
{
    // The start opens the program's modules as that user.
    if (const std::string strWhy = WhyOtherUserCannotOpenModules(); !strWhy.empty()) GTEST_SKIP() << strWhy;
    // One start under sudo left both files to another user with mode 0600;
    // the data folder is the user's.
    GiveToOtherUser(m_bed.m_data.Path());
    GiveToOtherUser(m_runtime.Path());
    const std::string strIni = m_bed.m_data.File("Brexovant.ini");
    const std::string strEntry = m_bed.m_data.File("BrexovantEntry.ini");
    const std::string strIniBytes = "[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\nRacewayName=Club\r\n";
    std::string strEntryBytes = "[Entry]\r\nNoOfEntries=20\r\n";
    for (int i = 0; i < 20; ++i) strEntryBytes += "Driver" + std::to_string(i) + "=Driver " + std::to_string(i) + "\r\n";
    // Both files are written with CRLF lines and mode 0600 before the other user starts the
    // program.
    for (const auto& [path, bytes] : {std::make_pair(strIni, strIniBytes), std::make_pair(strEntry, strEntryBytes)}) {
        WriteBytes(path, bytes);
        ::chmod(path.c_str(), 0600);
    }
    // As the other user, the engine is made, a driver and the raceway name are changed and
    // flushed, and the engine is destroyed. The lambda returns every prompt text, each followed by
    // "--".
    const auto result = RunAsOtherUser([&] {
        Make();
        CEntryList::GetInstance()->SetDriver(0, "Someone else");
        g_pSettings->RacewayName.Set("Other");
        g_pSettings->Flush();
        m_bed.DestroyEngine();
        std::string s;
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) s += call.strText + "\n--\n";
        // The data folder given on the command line ends with its own '/'.
        for (size_t n; (n = s.find("//")) != std::string::npos;) s.erase(n, 1);
        return s;
    });
    // An empty result means no other user was available.
    if (!result) GTEST_SKIP() << kNoOtherUser;
    // Neither file changed by a byte, even though the settings were flushed.
    EXPECT_EQ(ReadBytes(strIni), strIniBytes);
    EXPECT_EQ(ReadBytes(strEntry), strEntryBytes);
    const std::string strTail = ".\n\nPermission denied\n\nBrexovant keeps running with what it could read and leaves "
                                "this file unchanged.\n--\n";
    // Exactly one prompt per file, settings first, in the same wording each time.
    EXPECT_EQ(*result, "Unable to read the file " + strIni + strTail + "Unable to read the file " + strEntry + strTail);
}

// The engine runs as on a developer's desk when the program says so: main()
// answers for a debug build started from the build folder that made it. A
// program of another build type, or a copy elsewhere (installed, packaged),
// never does, nor does a program that gives no answer (the tests).
TEST_F(EngineFixture, TheDevelopmentLayoutFollowsWhereTheProgramWasBuiltAndStarted)
{
    CTempDir build;
    const std::string strProgram = build.File("brexovant");
    for (const bool bBuiltHere : {false, true}) {
        // The note in the build folder names that folder and the source resources, which marks the
        // program as built here.
        if (bBuiltHere) WriteBytes(build.File(kSourceTreeNote), build.Path() + "\n" + SourceDir() + "/Resources/\n");
        for (const bool bDebugBuild : {false, true}) {
            SCOPED_TRACE(std::string(bDebugBuild ? "debug build" : "other build") +
                         (bBuiltHere ? " where it was built" : " elsewhere"));
            CScopedHook<CDevelopmentLayoutHook> layout([&] { return IsDevelopmentLayout(strProgram, bDebugBuild); });
            // Only a debug build started where it was built gets the debug layout.
            EXPECT_EQ(Make().bDebugLayout, bDebugBuild && bBuiltHere ? 1 : 0);
            m_bed.DestroyEngine();
        }
    }
    // Without a hook no answer is given, so the layout is never the development one.
    EXPECT_EQ(Make().bDebugLayout, 0);
}

TEST_F(EngineFixture, RaceTypeAndDurationTexts)
{
    CEngine& e = Make();
    struct Case { int type; int style; int stint; int qual; const char* text; };
    // Type 5 is a heat race, 4 is qualification and 0 is free practice. Whole minutes are shown as
    // minutes (180 s as 3 and a qualifying time of 120 s as 2), and the others as seconds. Styles
    // 1 and 3 are shown in laps.
    const std::vector<Case> cases = {
        {5, 0, 150, 0, "Heat race (150 Sec)"},
        {5, 0, 180, 0, "Heat race (3 Minuts)"},
        {5, 1, 25, 0, "Heat race (25 Laps)"},
        {5, 3, 40, 0, "Heat race (40 Laps)"},
        {4, 0, 180, 120, "Qualification (2 Minuts)"},
        {0, 0, 90, 0, "Free practice (90 Sec)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetRaceType(c.type);
        g_pSettings->RaceDurationStyle.Set(c.style);
        g_pSettings->StintTime.Set(c.stint);
        g_pSettings->QualTime.Set(c.qual);
        EXPECT_EQ(e.GetRaceTypeAndDurationXlateText(), c.text);
    }
}

TEST_F(EngineFixture, SetRaceTypeOnlyOnChange)
{
    struct CEvents : IHistoryLog {
        std::vector<std::string> lines;
        void WriteEvent(const std::string& s, double) override { lines.push_back(s); }
    } events;
    CScopedService<CHistoryLogSeam> historyLogInstalled(&events);
    // The type stored in the settings file is the one in force right after the start.
    CEngine& e = Make("[Options]\r\nRaceType=Heat race\r\n");
    EXPECT_EQ(e.GetRaceType(), 5) << "the stored type is taken at start";
    EXPECT_FALSE(e.SetRaceType(5));
    EXPECT_TRUE(e.SetRaceType(4));
    EXPECT_EQ(g_pSettings->RaceType.Get(), "Qualification");
    EXPECT_EQ(g_pSettings->LastTypeOfRace.Get(), "Qualification");
    EXPECT_EQ(e.GetRaceTypeName(), "Qualification");
    e.SetRaceTypeByName("No such format");
    EXPECT_EQ(e.GetRaceType(), 0);
    // An unknown number, 99 or -3, means free practice; the type is already 0, so the call reports
    // no change and logs nothing.
    EXPECT_FALSE(e.SetRaceType(99)) << "an unknown number is free practice";
    EXPECT_TRUE(e.SetRaceType(-3) == false && e.GetRaceType() == 0);
    // There is one event for each real change, including the start's own setting of type 5.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"New RaceType(5)=Heat race", "New RaceType(4)=Qualification",
                                                      "New RaceType(0)=Free practice"}));
}

TEST_F(EngineFixture, RaceStateTexts)
{
    CEngine& e = Make();
    // Only states 1, 2, 4, 5, 9, 10, 11 and 14 have texts; 9 and 11 share "Manual", and -1 and
    // every other state give an empty text.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, ""}, {1, "Racing"}, {2, "Runout..."}, {3, ""}, {4, "Line up"}, {5, "Intermission"},
        {6, ""}, {7, ""}, {8, ""}, {9, "Manual"}, {10, "Warm up"}, {11, "Manual"}, {12, ""},
        {13, ""}, {14, "Lane change"}, {15, ""}, {16, ""}, {-1, ""}};
    for (const auto& [state, text] : cases) {
        e.SetRaceState(state);
        EXPECT_EQ(e.GetRaceStateText(), text) << state;
    }
}

TEST(EngineTexts, SplitCaption)
{
    struct Case { const char* in; int limit; const char* out; int lines; };
    // Slashes always split, even when the text fits. Without a slash, a text longer than the limit
    // is split at its first space, and the space is kept at the start of the second line. A long
    // text with no space stays whole as a single line.
    const std::vector<Case> cases = {
        {"Anna/Berg", 12, "Anna\nBerg", 2},
        {"a/b/c", 1, "a\nb\nc", 3},
        {"Anna Berg Larsen", 12, "Anna\n Berg Larsen", 2},
        {"Anna Berg", 12, "Anna Berg", 1},
        {"Annabergenlarsen", 12, "Annabergenlarsen", 1},
    };
    for (const Case& c : cases) {
        int n = 0;
        EXPECT_EQ(CEngine::SplitCaption(c.in, c.limit, n), c.out) << c.in;
        EXPECT_EQ(n, c.lines) << c.in;
    }
}

TEST_F(EngineFixture, TrackQueries)
{
    // Six lanes, with the third lane's rotation switched off.
    CEngine& e = Make("[TrkSetup]\r\nTrackSections=4\r\nStartLinePos=1\r\nNumberOfLanes=6\r\nLaneRotation3=0\r\n");
    EXPECT_EQ(e.GetSectionDivisor(), 10);
    EXPECT_DOUBLE_EQ(e.GetLastSectionFraction(), 0.3);
    EXPECT_EQ(e.GetStartLinePos(), 1);
    EXPECT_EQ(e.GetStartLineSectionText(), "3");
    g_pSettings->ReverseTrackDirection.Set(true);
    EXPECT_EQ(e.GetStartLinePos(), 3);
    // One of the six lanes is counted as unused.
    EXPECT_EQ(e.GetNumberOfUnusedLanes(), 1);
    g_pSettings->TrackSections.Set(20);
    EXPECT_EQ(e.GetSectionDivisor(), 100);
}

TEST_F(EngineFixture, ResetRaceClearsTheLaneRecordsAndCounters)
{
    CEngine& e = Make();
    CEntryList* pList = CEntryList::GetInstance();
    pList->SetDriver(0, "Ann");
    pList->SetDriver(1, "Bo");
    pList->SetRaceResult(1, "17", 2);
    pList->SetBestTime(1, "4.500");
    pList->SetOffsetLaps(1, "3");
    e.m_lanes[0].nEntry = 0;
    g_pSettings->Round.Set(3);
    g_pSettings->Stint.Set(2);
    e.SetRaceState(1);
    e.SetStintState(2);
    e.m_lanes[0].dHeatLaps = 7;
    e.m_lanes[0].dCarriedDistance = 2;
    e.m_lanes[0].dBestLap = 4.5;
    e.m_lanes[0].nFinishPlace = 1;
    // ResetHeat sets the distance back to the carried 2 and restores the best-lap default, the
    // float value 99.999 widened to double. It also sets Stint back to 1, stops the clock and
    // writes the carried distance as entry 0's result for round 3.
    e.ResetHeat();
    EXPECT_EQ(e.GetRaceState(), 0);
    EXPECT_EQ(e.m_lanes[0].dDistance, 2);
    EXPECT_EQ(e.m_lanes[0].dHeatLaps, 0);
    EXPECT_EQ(e.m_lanes[0].dBestLap, static_cast<double>(99.999f));
    EXPECT_EQ(e.m_lanes[0].nFinishPlace, 0);
    EXPECT_EQ(g_pSettings->Stint.Get(), 1);
    EXPECT_FALSE(CWatch::GetInstance()->IsRunning());
    EXPECT_EQ(pList->GetRaceResult(0, 3), CUtil::FormatLaps(2, false)) << "carried distance as the round result";
    // Without all, results and best times are cleared, but offset laps and drivers are kept.
    e.ResetRace(false);
    EXPECT_EQ(pList->GetRaceResult(1, 2), "");
    EXPECT_EQ(pList->GetBestTime(1), "");
    EXPECT_EQ(pList->GetOffsetLaps(1), "3") << "kept unless all";
    EXPECT_EQ(pList->GetDriver(1), "Bo");
    // With all, offset laps, distances, the round and the stint state are cleared too.
    e.ResetRace(true);
    EXPECT_EQ(pList->GetOffsetLaps(1), "");
    EXPECT_EQ(e.m_lanes[0].dDistance, 0);
    EXPECT_EQ(g_pSettings->Round.Get(), 1);
    EXPECT_EQ(e.GetRound(), 1);
    EXPECT_EQ(e.GetStintState(), 0);
}

TEST_F(EngineFixture, QrTextsReachTheRaceFormatThroughTheInbox)
{
    CEngine& e = Make();
    e.SetRaceType(0);
    CRecordingManager::Scanned().clear();
    const std::string strSocket = m_runtime.File("QRPipe");
    // Three packets are sent; the one that is only a line end carries no text and never reaches
    // the format.
    ASSERT_TRUE(SendQr(strSocket, "ABC\r\n"));
    ASSERT_TRUE(SendQr(strSocket, "\r\n"));
    ASSERT_TRUE(SendQr(strSocket, "Fl\xF8" "de\r"));
    // The pipe's thread only queues; the texts arrive when the inbox is drained.
    WaitUntil([&] { return e.Inbox().Size() >= 2; });
    EXPECT_TRUE(CRecordingManager::Scanned().empty());
    e.Inbox().Drain();
    // Line ends are stripped, and the single byte 0xF8 arrives in its two-byte UTF-8 form C3 B8.
    EXPECT_EQ(CRecordingManager::Scanned(), (std::vector<std::string>{"ABC", "Fl\xC3\xB8" "de"}));
}

}  // namespace EngineTests
