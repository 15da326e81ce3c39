#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Simulation.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "FullDisk.h"
#include "HeldPort.h"
#include "MainDlgFakes.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteWorker.h"
#include "Platform/Files/PathUtil.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace BrexovantDlgLogicTests {

namespace {
class MainDlgLogicTest : public testing::Test
{
protected:
    void TearDown() override
    {
        m_pLogic.reset();
        m_pEngine = nullptr;
        m_pCore.reset();
    }
    // An engine over the data folder (with the settings given) and the logic over the fakes.
    CBrexovantDlgLogic& Make(const std::string& strIni = "[PgmSetup]\r\nCOM_A=(None)\r\n")
    {
        WriteBytes(m_data.File("Brexovant.ini"), strIni);
        return Start();
    }
    // An engine and the logic over the data folder as it is.
    CBrexovantDlgLogic& Start()
    {
        m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        m_pEngine = &m_pCore->Engine();
        m_pLogic = std::make_unique<CBrexovantDlgLogic>(m_surface, *m_pEngine, m_services);
        return *m_pLogic;
    }
    static std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }
    // Drains the engine's inbox, as the tick does, until no version check
    // runs; false after ten seconds.
    bool WaitForVersionCheck(CBrexovantDlgLogic& dlg)
    {
        return WaitUntil(
            [&] {
                m_pEngine->Inbox().Drain();
                return !dlg.IsVersionCheckRunning();
            },
            10000, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    }

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CFakeSurface m_surface;
    CFakeServices m_services;
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
};
}  // namespace

TEST_F(MainDlgLogicTest, NamesSplitIntoRows)
{
    CBrexovantDlgLogic& dlg = Make();
    struct Case { std::string name, shown; int rows; bool centred; };
    const std::vector<Case> cases = {
        {"Ann/Bob", "Ann\nBob", 2, false},
        {"A/B/C", "A\nB\nC", 3, false},
        {"Alexander Smith", "Alexander\n Smith", 2, false},
        {"Maximiliansson", "Maximiliansson", 1, true},  // long, no blank
        {"Bob Ray", "Bob Ray", 1, true},
        {"", "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.DisplayName(2, c.name);
        const auto& f = m_surface[MainLaneIds(2).nName];
        EXPECT_EQ(f.strText, c.shown);
        EXPECT_EQ(f.nRows, c.rows);
        EXPECT_EQ(f.bVCentre, c.centred);
        EXPECT_TRUE(f.bBold);
        EXPECT_EQ(f.nFit, -1);
    }
}

TEST_F(MainDlgLogicTest, PositionsShowNumberApostropheOrDash)
{
    CBrexovantDlgLogic& dlg = Make();
    m_services.m_bLive = true;
    const int arrPos[8] = {0, 1, 8, 9, -1, 4, 15, 2};
    const char* arrShown[8] = {"", "1'", "8'", "-", "", "4'", "-", "2'"};
    for (int i = 0; i < 8; ++i) m_pEngine->GetLane(i).nPosition = arrPos[i];
    EXPECT_TRUE(dlg.DisplayPositions(false));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_surface[MainLaneIds(i).nPosition].strText, arrShown[i]) << i;
    // Nothing differs: nothing is written.
    EXPECT_FALSE(dlg.DisplayPositions(false));
    // A format without live positions empties every field.
    m_services.m_bLive = false;
    EXPECT_TRUE(dlg.DisplayPositions(true));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_surface[MainLaneIds(i).nPosition].strText, "") << i;
}

TEST_F(MainDlgLogicTest, LapListPacksOneRowWhenWideTwoWhenTall)
{
    CBrexovantDlgLogic& dlg = Make();
    m_services.m_bTimeList = true;
    const int nId = MainLaneIds(0).nLapList;
    struct Case { const char* what; structRect rc; int rows; bool smaller; std::string shown; };
    // Wide: 900 x 100 -> 25*900/6000 = 3 per row, 3 kept.
    // Tall: 258 x 48 -> 25*258/1584 = 4 per row, 8 kept, the second row after 4.
    const std::vector<Case> cases = {
        {"wide", {0, 0, 900, 100}, 1, false, "10.000  9.000  8.000"},
        {"tall", {0, 0, 258, 48}, 2, true, "10.000  9.000  8.000  7.000\n 6.000  5.000  4.000  3.000"},
        {"no height", {0, 0, 100, 0}, 1, false, "10.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pEngine->GetLane(0).lstTexts.clear();
        m_surface[nId].rc = c.rc;
        for (int n = 1; n <= 10; ++n) dlg.ShowLapTime(0, n);
        EXPECT_EQ(m_surface[nId].strText, c.shown);
        EXPECT_EQ(m_surface[nId].nRows, c.rows);
        EXPECT_EQ(m_surface[nId].bSmaller, c.smaller);
        EXPECT_EQ(m_surface[MainLaneIds(0).nLapTime].strText, "10.000");
    }
    // Outside the time-list layout only the lap-time field changes.
    m_services.m_bTimeList = false;
    m_surface[nId].strText = "x";
    dlg.ShowLapTime(0, 4.5);
    EXPECT_EQ(m_surface[nId].strText, "x");
    EXPECT_EQ(m_surface[MainLaneIds(0).nLapTime].strText, "4.500");
}

TEST_F(MainDlgLogicTest, DistanceWithSectionsAndChallengeMode)
{
    // Four sections: tenths, last section 0.3.
    struct Case { bool challenge; double heat, est, stintOut, heatOut, distanceOut; };
    const std::vector<Case> cases = {
        {false, 7.3, 0.1, 5.1, 7.1, 9.1},
        {true, 7.3, 0.1, 5.1, 8.0, 10.0},   // 0.4 passes the last section: a whole lap
        {true, 7.1, 0.1, 5.1, 7.2, 9.2},    // 0.2 stays within the lap
        {true, 7.2, 0.1, 5.1, 7.3, 9.3},    // exactly the last section: no carry
    };
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nTrackSections=4\r\nNumberOfLanes=2\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.challenge << " " << c.heat);
        g_pSettings->ChallengeMode.Set(c.challenge);
        m_services.m_dEstimate = c.est;
        CEngine::structLane& lane = m_pEngine->GetLane(0);
        lane.dStintLaps = 5.2;
        lane.dHeatLaps = c.heat;
        lane.dCarriedDistance = 2.0;
        dlg.CalculateAndShowDistance(false);
        EXPECT_DOUBLE_EQ(lane.dHeatLaps, c.heat);  // not stored
        EXPECT_EQ(m_surface[MainLaneIds(0).nLaps].strText, CUtil::FormatLaps(c.stintOut, false));
        dlg.CalculateAndShowDistance(true);
        EXPECT_NEAR(lane.dStintLaps, c.stintOut, 1e-9);
        EXPECT_NEAR(lane.dHeatLaps, c.heatOut, 1e-9);
        EXPECT_NEAR(lane.dDistance, c.distanceOut, 1e-9);
        EXPECT_EQ(m_surface[MainLaneIds(0).nTotal].strText, CUtil::FormatLaps(c.distanceOut, false));
    }
    // One section: nothing is calculated.
    g_pSettings->TrackSections.Set(1);
    m_surface[MainLaneIds(0).nLaps].strText = "unchanged";
    dlg.CalculateAndShowDistance(true);
    EXPECT_EQ(m_surface[MainLaneIds(0).nLaps].strText, "unchanged");
}

TEST_F(MainDlgLogicTest, SixLanesHideTwoRowsAndMoveTheBottomBarUp)
{
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\n"
                                   "[TrkSetup]\r\nNumberOfLanes=6\r\n");
    const structRect rcStart = m_surface[IDC_START].rc;
    const int nPitch = m_surface[1002].rc.top - m_surface[1000].rc.top - 1;
    dlg.InitDialog();  // Layout defaults to "2"
    for (int i = 0; i < 8; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        for (int nId : {ids.nRow, ids.nName, ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nRecord, ids.nCancelBest,
                        ids.nEraseRecord})
            EXPECT_EQ(m_surface[nId].bVisible, i < 6) << "lane " << i << " id " << nId;
    }
    EXPECT_EQ(m_surface[IDC_START].rc.top, rcStart.top - 2 * nPitch);
    EXPECT_EQ(m_surface[IDC_START].rc.Height(), rcStart.Height());
    const CFakeSurface fresh;
    for (int nId : MainBottomBarIds())
        EXPECT_EQ(m_surface[nId].rc.top, fresh.m_controls.at(nId).rc.top - 2 * nPitch) << nId;
    EXPECT_EQ(m_surface.m_nShrunk, 2 * nPitch);

    // Any other layout keeps the bar where it is.
    TearDown();
    SetUp();
    m_surface = CFakeSurface();
    CBrexovantDlgLogic& dlg2 = Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\nLayout=1\r\n"
                                    "[TrkSetup]\r\nNumberOfLanes=6\r\n");
    dlg2.InitDialog();
    EXPECT_EQ(m_surface[IDC_START].rc.top, rcStart.top);
    EXPECT_EQ(m_surface.m_nShrunk, 0);
    EXPECT_FALSE(m_surface[MainLaneIds(7).nRow].bVisible);
}

TEST_F(MainDlgLogicTest, FirstStartCopiesTheFactorySetupsOnce)
{
    CBrexovantDlgLogic& dlg = Make();
    dlg.VersionAdjustment_FixMeUp();
    ASSERT_EQ(m_services.m_arrBrowsed.size(), 1u);
    EXPECT_EQ(m_services.m_arrBrowsed[0], m_pEngine->GetProgramPath() + "BrexovantHelp/BrexovantHelp_Install.htm");
    for (const char* pszName : g_arrFactorySetups) {
        SCOPED_TRACE(pszName);
        const std::string strShipped = ReadBytes(SourceDir() + "/Resources/Setups/Factory setups/" + pszName);
        ASSERT_FALSE(strShipped.empty());
        EXPECT_EQ(ReadBytes(m_data.File(std::string("Setups/Factory setups/") + pszName)), strShipped);
        EXPECT_EQ(ReadBytes(m_data.File(std::string("Setups/") + pszName)), strShipped);
    }
    EXPECT_TRUE(g_pSettings->FirstTime.Get());
    EXPECT_EQ(g_pSettings->AutoConvertStep.Get(), 2);

    // A second start neither opens the page nor replaces a setup the club changed.
    WriteBytes(m_data.File("Setups/Club race"), "[Options]\r\nRaceClass=Ours\r\n");
    std::filesystem::remove(m_data.File("Setups/Free Practice"));
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(m_services.m_arrBrowsed.size(), 1u);
    EXPECT_EQ(ReadBytes(m_data.File("Setups/Club race")), "[Options]\r\nRaceClass=Ours\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_data.File("Setups/Free Practice")));
    EXPECT_EQ(m_prompt.Count(), 0u);
}

TEST_F(MainDlgLogicTest, EveryStartPutsTheWavingFlagInTheDataFolderWhenMissing)
{
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\n");
    const std::string strShipped = ReadBytes(SourceDir() + "/Resources/MultiMedia/WavingFlag.gif");
    ASSERT_FALSE(strShipped.empty());
    const std::string strFlag = m_data.File("MultiMedia/WavingFlag.gif");
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(ReadBytes(strFlag), strShipped);
    // A club's own flag stays; a deleted one comes back.
    WriteBytes(strFlag, "our own flag");
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(ReadBytes(strFlag), "our own flag");
    std::filesystem::remove(strFlag);
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(ReadBytes(strFlag), strShipped);
    // A flag in place costs no copy made and thrown away.
    static std::atomic<int> s_nFlagCopies{0};
    s_nFlagCopies = 0;
    {
        CScopedHook<CFileWriteStepHook> countFlagCopies([](EFileWriteStep eStep, const std::string& strTarget) {
            if (eStep == EFileWriteStep::TempCreated && NameOf(strTarget) == "WavingFlag.gif") ++s_nFlagCopies;
        });
        dlg.VersionAdjustment_FixMeUp();
    }
    EXPECT_EQ(s_nFlagCopies.load(), 0);
    EXPECT_TRUE(m_services.m_arrBrowsed.empty());
    EXPECT_EQ(m_prompt.Count(), 0u);
}

TEST_F(MainDlgLogicTest, FirstStartKilledDuringTheCopiesCopiesAllAtTheNextStart)
{
    // The second setup's copy stops after half of its bytes (the disk takes
    // half, then the write waits), and the program is killed there.
    const std::string strSetups = m_data.File("Setups/");
    const std::string strBlocked = g_arrFactorySetups[1];
    const std::string strWhole = ReadBytes(SourceDir() + "/Resources/Setups/Factory setups/" + strBlocked);
    ASSERT_GT(strWhole.size(), 10u);
    const size_t nHalf = strWhole.size() / 2;
    WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");

    int halted[2];
    ASSERT_EQ(::pipe2(halted, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(halted[0]);
        CScopedHook<CFileSpaceHook> halfThenWait([&](const std::string& strTarget, size_t nBytes) -> size_t {
            static bool s_bHalfWritten = false;
            // The copy into "Setups/", not into "Setups/Factory setups/".
            const std::string strEnd = "/Setups/" + strBlocked;
            if (strTarget.size() < strEnd.size() ||
                strTarget.compare(strTarget.size() - strEnd.size(), strEnd.size(), strEnd) != 0)
                return nBytes;
            if (!s_bHalfWritten) {
                s_bHalfWritten = true;
                return std::min(nBytes, nHalf);
            }
            // The parent is told, and the copy waits until the kill.
            (void)!::write(halted[1], "h", 1);
            for (;;) ::pause();
        });
        Start().VersionAdjustment_FixMeUp();
        ::_exit(0);
    }
    ::close(halted[1]);
    // Wait until the half was written out and the copy waits.
    pollfd wait{halted[0], POLLIN, 0};
    const bool bHalted = ::poll(&wait, 1, 30000) == 1;
    bool bWritten = false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(strSetups, ec))
        bWritten =
            bWritten || (e.is_regular_file() && e.path().filename().string().find(strBlocked) != std::string::npos &&
                         e.file_size() == nHalf);
    ::kill(pid, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ::close(halted[0]);
    ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the start-up ended before it was stopped";
    EXPECT_TRUE(bHalted) << "the copy never reached its half";
    EXPECT_TRUE(bWritten) << "the half copy was never seen";
    EXPECT_FALSE(std::filesystem::exists(strSetups + strBlocked)) << "a part of a setup was left in its place";

    // The next start finds the first start undone and copies all five whole.
    CBrexovantDlgLogic& dlg = Start();
    EXPECT_FALSE(g_pSettings->FirstTime.Get());
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_TRUE(g_pSettings->FirstTime.Get());
    for (const char* pszName : g_arrFactorySetups) {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(ReadBytes(strSetups + pszName), ReadBytes(SourceDir() + "/Resources/Setups/Factory setups/" + pszName));
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(strSetups)) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), 6u) << "temporary files left behind";
}

namespace {
// What a first start puts in the data folder, each with the bytes it must
// hold: the shipped files, and the templates' working copies in "MultiMedia/"
// and "WebMirror/", which follow a club's own page in "MultiMedia/" where
// one is there (given in ours, which stays as it is).
std::map<std::string, std::string> FirstStartFiles(const std::map<std::string, std::string>& ours = {})
{
    const std::string strShipped = SourceDir() + "/Resources/";
    std::map<std::string, std::string> files;
    for (const char* pszName : g_arrFactorySetups) {
        const std::string strBytes = ReadBytes(strShipped + "Setups/Factory setups/" + pszName);
        files["Setups/Factory setups/" + std::string(pszName)] = strBytes;
        files["Setups/" + std::string(pszName)] = strBytes;
    }
    for (const auto& entry : std::filesystem::directory_iterator(strShipped + "MultiMedia/Factory/"))
        files["MultiMedia/Factory/" + entry.path().filename().string()] = ReadBytes(entry.path().string());
    for (const char* pszName : {"BackArrow.png", "GetBrexovantInfo.php", "RacewayDescriptor.htm", "WavingFlag.gif"})
        files["MultiMedia/" + std::string(pszName)] = ReadBytes(strShipped + "MultiMedia/" + pszName);
    int nCount = 0;
    const char* const* ppszTemplates = CPublish::TemplateFiles(nCount);
    for (int i = 0; i < nCount; ++i) {
        const std::string strName = ppszTemplates[i];
        const auto itOurs = ours.find("MultiMedia/" + strName);
        const std::string strBytes =
            itOurs != ours.end() ? itOurs->second : ReadBytes(strShipped + "MultiMedia/Factory/" + strName);
        files["MultiMedia/" + strName] = strBytes;
        files["WebMirror/" + strName] = strBytes;
    }
    for (const auto& [strName, strBytes] : ours) files[strName] = strBytes;
    return files;
}

// The files of the list that are missing from the data folder or hold other bytes.
std::vector<std::string> FilesNotAsExpected(const CTempDir& data, const std::map<std::string, std::string>& files)
{
    std::vector<std::string> wrong;
    for (const auto& [strName, strBytes] : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(data.File(strName), ec) || ReadBytes(data.File(strName)) != strBytes)
            wrong.push_back(strName);
    }
    return wrong;
}

// Counts of the steps of the file writes made while it lives.
class CWriteStepCounter
{
public:
    CWriteStepCounter() : m_hook([](EFileWriteStep eStep, const std::string&) { ++s_counts[static_cast<int>(eStep)]; })
    {
        for (auto& n : s_counts) n = 0;
    }
    int operator[](EFileWriteStep eStep) const { return s_counts[static_cast<int>(eStep)]; }

private:
    static inline std::atomic<int> s_counts[16];
    CScopedHook<CFileWriteStepHook> m_hook;
};
}  // namespace

TEST_F(MainDlgLogicTest, FirstStartStoppedBeforeItsMarkMakesItsCopiesAgainAndKeepsTheClubsFiles)
{
    // Stopped in the middle of the renames (a third of the copies in place),
    // and after every copy and sync, as the mark is being written.
    struct structCase
    {
        const char* pszWhere;
        EFileWriteStep eStep;
        const char* pszName;  // the file whose step it is (empty: any copy)
        int nAt;              // its nAt-th time there
    };
    const std::vector<structCase> cases = {
        {"during the renames", EFileWriteStep::Renamed, "", 25},
        {"at the mark", EFileWriteStep::TempCreated, "Brexovant.ini", 1},
    };
    // A club's own setup and page, there before the first start.
    const std::map<std::string, std::string> ours = {
        {"Setups/Club race", "[Options]\r\nRaceClass=Ours\r\n"},
        {"MultiMedia/BrexovantStyle.css", "body { color: red }\r\n"},
    };
    static structCase s_kill;
    static int s_nLeft;
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszWhere);
        TearDown();
        std::filesystem::remove_all(m_data.Path());
        std::filesystem::create_directories(m_data.File("Setups"));
        std::filesystem::create_directories(m_data.File("MultiMedia"));
        for (const auto& [strName, strBytes] : ours) WriteBytes(m_data.File(strName), strBytes);
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
        s_kill = c;
        s_nLeft = c.nAt;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CBrexovantDlgLogic& dlg = Start();
            CScopedHook<CFileWriteStepHook> kill([](EFileWriteStep eStep, const std::string& strTarget) {
                if (eStep != s_kill.eStep || (*s_kill.pszName && NameOf(strTarget) != s_kill.pszName)) return;
                if (--s_nLeft == 0) ::raise(SIGKILL);
            });
            dlg.VersionAdjustment_FixMeUp();
            ::_exit(0);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the first start ended before it was stopped";
        EXPECT_EQ(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime"), std::string::npos);
        const size_t nMissing = FilesNotAsExpected(m_data, FirstStartFiles(ours)).size();
        if (*c.pszName) {
            EXPECT_EQ(nMissing, 0u) << "the copies were not all made";
        } else {
            EXPECT_GT(nMissing, 0u);
        }
        // Whatever is there is whole.
        for (const auto& [strName, strBytes] : FirstStartFiles(ours)) {
            if (std::filesystem::exists(m_data.File(strName))) {
                EXPECT_EQ(ReadBytes(m_data.File(strName)), strBytes) << strName;
            }
        }

        // The next start finds the first start undone and makes it again.
        CBrexovantDlgLogic& dlg = Start();
        EXPECT_FALSE(g_pSettings->FirstTime.Get());
        dlg.VersionAdjustment_FixMeUp();
        EXPECT_TRUE(g_pSettings->FirstTime.Get());
        EXPECT_EQ(m_services.m_arrBrowsed.size(), 1u);
        m_services.m_arrBrowsed.clear();
        EXPECT_EQ(FilesNotAsExpected(m_data, FirstStartFiles(ours)), std::vector<std::string>());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_data.Path())) {
            std::string strFor;
            EXPECT_FALSE(IsTempNameOf(entry.path().filename().string(), strFor)) << entry.path();
        }
    }
}

TEST_F(MainDlgLogicTest, FirstStartWithoutTheShippedFilesSaysWhereItLookedAndLeavesTheFirstStartToDo)
{
    CTempDir program;  // an empty folder where the shipped files should be
    const std::vector<std::string> folders = {program.Path(), program.File("elsewhere/")};
    {
        CScopedHook<CResourceFoldersHook> lookHere([&folders] { return folders; });
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
        CBrexovantDlgLogic& dlg = Start();
        EXPECT_EQ(m_pEngine->GetProgramPath(), program.Path());
        testing::internal::CaptureStderr();
        dlg.InitDialog();
        // The scoreboard's templates, loaded as its window does: a template
        // that cannot be copied is made as an empty stand-in.
        std::string strTemplate;
        EXPECT_TRUE(LoadTemplate(strTemplate, "MultiMedia/", "ScoreBoardHeader.htm", "MultiMedia/Factory/"));
        const std::string strErr = testing::internal::GetCapturedStderr();

        std::vector<std::string> boxes;
        for (const structPromptCall& call : m_prompt.Calls())
            if (call.strText.find("It looked in:") != std::string::npos) boxes.push_back(call.strText);
        ASSERT_EQ(boxes.size(), 1u);
        for (const std::string& strFolder : folders) {
            EXPECT_NE(boxes[0].find("\n" + strFolder + "\n"), std::string::npos) << strFolder;
            EXPECT_NE(strErr.find(strFolder), std::string::npos) << strFolder;
        }
        EXPECT_NE(strErr.find(boxes[0]), std::string::npos);
        EXPECT_TRUE(m_services.m_arrBrowsed.empty());
        EXPECT_FALSE(g_pSettings->FirstTime.Get());
        EXPECT_FALSE(std::filesystem::exists(m_data.File("Setups")));
    }
    TearDown();
    EXPECT_EQ(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_data.File("MultiMedia/ScoreBoardHeader.htm")), "");

    // A start that finds them makes the first start, the stand-in replaced.
    CBrexovantDlgLogic& dlg = Start();
    dlg.InitDialog();
    EXPECT_TRUE(g_pSettings->FirstTime.Get());
    EXPECT_EQ(m_services.m_arrBrowsed.size(), 1u);
    EXPECT_EQ(FilesNotAsExpected(m_data, FirstStartFiles()), std::vector<std::string>());
}

// A first start whose copies fail (a full disk; a file where the setups'
// folder belongs, refused as a folder that may not be written is) stores no
// mark and tells the director where and why; a later start that can make
// them does, and only then stores the mark.
TEST_F(MainDlgLogicTest, FirstStartWhoseCopiesFailSaysWhereAndWhyAndLeavesItToDo)
{
    const struct
    {
        const char* pszCase;
        const char* pszNamed;  // in the data folder
        int nError;
    } cases[] = {
        {"a full disk", "Setups/Club race", ENOSPC},
        {"a file in place of the setups' folder", "Setups/Factory setups/", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        TearDown();
        std::filesystem::remove_all(m_data.Path());
        std::filesystem::create_directories(m_data.Path());
        m_prompt.Clear();
        m_services.m_arrBrowsed.clear();
        {
            std::unique_ptr<CFullDisk> pDisk;
            if (c.nError == ENOSPC) pDisk = std::make_unique<CFullDisk>("Setups/Club race", 0);
            else WriteBytes(m_data.File("Setups"), "");
            Make().VersionAdjustment_FixMeUp();
        }
        EXPECT_FALSE(g_pSettings->FirstTime.Get());
        EXPECT_EQ(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime"), std::string::npos);
        ASSERT_EQ(m_prompt.Count(), 1u);
        std::string strBox = m_prompt.Calls()[0].strText;  // the test's data folder ends in a '/' of its own
        for (size_t n; (n = strBox.find("//")) != std::string::npos;) strBox.erase(n, 1);
        EXPECT_NE(strBox.find("\n" + m_data.File(c.pszNamed) + "\n" + std::strerror(c.nError) + "\n"),
                  std::string::npos)
            << strBox;
        EXPECT_NE(strBox.find("it copies them at the next start"), std::string::npos) << strBox;

        // The cause gone, the next start makes every copy and the mark.
        TearDown();
        if (c.nError == ENOTDIR) std::filesystem::remove(m_data.File("Setups"));
        Start().VersionAdjustment_FixMeUp();
        EXPECT_TRUE(g_pSettings->FirstTime.Get());
        EXPECT_EQ(FilesNotAsExpected(m_data, FirstStartFiles()), std::vector<std::string>());
        EXPECT_EQ(m_prompt.Count(), 1u);
    }
}

TEST_F(MainDlgLogicTest, FirstStartPutsItsCopiesOnTheDiskWithAFewSyncsAndALaterStartWithNone)
{
    CBrexovantDlgLogic& dlg = Make();
    {
        CWriteStepCounter count;
        dlg.InitDialog();
        // Every shipped file made, with one sync of their bytes and one per
        // folder, and the settings written once at the end.
        EXPECT_GE(count[EFileWriteStep::Renamed], static_cast<int>(FirstStartFiles().size()));
        EXPECT_LE(count[EFileWriteStep::DataSyncCall], 5);
        EXPECT_LE(count[EFileWriteStep::FolderSyncCall], 8);
    }
    EXPECT_EQ(FilesNotAsExpected(m_data, FirstStartFiles()), std::vector<std::string>());
    EXPECT_NE(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime=1"), std::string::npos);

    TearDown();
    CWriteStepCounter count;
    Start().InitDialog();
    EXPECT_EQ(count[EFileWriteStep::Renamed], 0);
    EXPECT_EQ(count[EFileWriteStep::DataSyncCall], 0);
}

// The first start's copies are put on the disk and in place by the
// file-write worker, behind the window: the window's thread flushes nothing
// and puts no copy in place, and the mark that the first start is done is
// stored only once the worker has put every copy there.
TEST_F(MainDlgLogicTest, FirstStartPutsItsCopiesOnTheDiskBehindTheWindowAndOnlyThenItsMark)
{
    CFileWriteWorker worker;
    CScopedService<CFileWriteQueueSeam> workerInstalled(&worker);
    worker.Hold();
    CBrexovantDlgLogic& dlg = Make();
    CWriteStepCounter count;
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(count[EFileWriteStep::DataSyncCall], 0);
    EXPECT_EQ(count[EFileWriteStep::Renamed], 0);
    EXPECT_EQ(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime"), std::string::npos);
    EXPECT_EQ(m_services.m_arrBrowsed.size(), 1u);
    worker.Release();
    worker.WaitUntilDone();
    EXPECT_EQ(FilesNotAsExpected(m_data, FirstStartFiles()), std::vector<std::string>());
    EXPECT_NE(ReadBytes(m_data.File("Brexovant.ini")).find("FirstTime=1"), std::string::npos);
    EXPECT_GE(count[EFileWriteStep::Renamed], static_cast<int>(FirstStartFiles().size()));
    EXPECT_EQ(m_prompt.Count(), 0u);
}

TEST_F(MainDlgLogicTest, StepZeroMovesTheFtpFolderIntoTheHomePath)
{
    struct Case { std::string file, home, name; size_t messages; };
    const std::vector<Case> cases = {
        {"club/web/Results.htm", "club/web/", "Results.htm", 1},
        {"Results.htm", "", "Results.htm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        m_prompt.Clear();
        CBrexovantDlgLogic& dlg =
            Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\n[ScoreBoard]\r\nFTPAutoFilename=" + c.file + "\r\n");
        std::filesystem::create_directories(m_data.File("Results"));
        dlg.VersionAdjustment_FixMeUp();
        EXPECT_EQ(g_pSettings->FTPHomePath.Get(), c.home);
        EXPECT_EQ(g_pSettings->FTPAutoFilename.Get(), c.name);
        ASSERT_EQ(m_prompt.Count(), c.messages);
        if (c.messages) {
            EXPECT_EQ(m_prompt.Calls()[0].strText, "Version update: Your ZeruRudado FTP logon data has been restructured.\n"
                                                   "You might want to have a look at the WEB Publish dialog");
        }
        EXPECT_EQ(g_pSettings->AutoConvertStep.Get(), 2);
        EXPECT_TRUE(std::filesystem::is_directory(m_data.File("WebMirror")));
        EXPECT_TRUE(m_services.m_arrBrowsed.empty());
    }
}

TEST_F(MainDlgLogicTest, ExitQuestionAndPowerAtTheEnd)
{
    CBrexovantDlgLogic& dlg = Make();
    m_prompt.QueueAnswer(IDNO);
    EXPECT_FALSE(dlg.ConfirmExit());
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Calls()[0].strText, Text(69));
    EXPECT_EQ(m_prompt.Calls()[0].nFlags & (MB_TYPEMASK | MB_DEFMASK), unsigned(MB_YESNO | MB_DEFBUTTON2));
    m_prompt.QueueAnswer(IDYES);
    EXPECT_TRUE(dlg.ConfirmExit());

    dlg.PostNcDestroy();
    EXPECT_EQ(m_services.m_strPower, "off FF 0;");
    g_pSettings->ReversedPowerRelay.Set(true);
    m_services.m_strPower.clear();
    dlg.PostNcDestroy();
    EXPECT_EQ(m_services.m_strPower, "on FF 1;");
}

// The offer names what it goes back to; once the director declined it (a
// new race), the checkpoints of that race are no longer offered, though
// their files stay.
TEST_F(MainDlgLogicTest, ResumeOfferRestoresOrResets)
{
    const std::string strIni = "[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\nRaceInProgress=1\r\n"
                               "CheckPointLatest=3\r\n";
    // Slot 3: race 7 stopped after round 1, heat 1, stint 1.
    std::filesystem::create_directories(m_data.File("CheckPoint"));
    const std::string strHeader = CCheckPoint::FormatHeader(2026, 5, 14, 21, 4, 11, 7, 1, 2, 1, 1, 1, 1);
    WriteBytes(m_data.File("CheckPoint/CheckPointHeader_03.txt"), strHeader);
    WriteBytes(m_data.File("CheckPoint/CheckPointSetup_03.txt"), "[Options]\r\nRaceType=Heat race\r\n");
    {
        CBrexovantDlgLogic& dlg = Make(strIni);
        m_prompt.QueueAnswer(IDOK);
        dlg.InitDialog();
        ASSERT_GE(m_prompt.Count(), 1u);
        EXPECT_EQ(m_prompt.Calls()[0].strText,
                  Text(541) + "\n\nHeat race\n" + Text(399) + "=7   " + Text(197) + "=1   " + Text(190) + "=2   " +
                      Text(191) + "=1   " + Text(315) + "=26/05/14-21:04:11");
        EXPECT_EQ(m_services.m_arrRestored, std::vector<int>{3});
        EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, Text(542));
        EXPECT_EQ(m_surface[IDC_EVENT_TITLE].clrText, COLORREF(CLR_MAIN_RESTART));
        EXPECT_EQ(m_surface[IDC_EVENT_TITLE].nRows, 2);
        EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
    }
    TearDown();
    SetUp();
    m_services.m_arrRestored.clear();
    CBrexovantDlgLogic& dlg = Make(strIni);
    m_prompt.QueueAnswer(IDCANCEL);
    dlg.InitDialog();
    EXPECT_TRUE(m_services.m_arrRestored.empty());
    EXPECT_FALSE(g_pSettings->RaceInProgress.Get());
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, m_pEngine->GetEventTitle());

    // The next race was stopped before any checkpoint of its own: nothing is
    // offered, the race before is not brought back. The box's default keeps
    // the race as it is; its OK resets it.
    for (int nAnswer : {0, int(IDOK)}) {
        SCOPED_TRACE(nAnswer == IDOK ? "OK" : "the default");
        TearDown();
        SetUp();
        const size_t nPrompts = m_prompt.Count();
        if (nAnswer) m_prompt.QueueAnswer(nAnswer);
        Make(strIni).InitDialog();
        ASSERT_GT(m_prompt.Count(), nPrompts);
        for (size_t n = nPrompts; n < m_prompt.Count(); ++n)
            EXPECT_EQ(m_prompt.Calls()[n].strText.find(Text(541)), std::string::npos);
        EXPECT_TRUE(m_services.m_arrRestored.empty());
        EXPECT_EQ(g_pSettings->RaceInProgress.Get(), nAnswer != IDOK);
        EXPECT_TRUE(std::filesystem::exists(m_data.File("CheckPoint/PreviousRace_CheckPointHeader_03.txt")));
    }
}

TEST_F(MainDlgLogicTest, StartUpShowsTheBaseDisplay)
{
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });  // the base behaviour
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\n"
                                   "[Options]\r\nRaceClass=GT12\r\n[TrkSetup]\r\nRacewayName=Club Track\r\n");
    dlg.InitDialog();
    EXPECT_EQ(m_surface.m_strTitle, Text(742) + " 3.37.4 - Club Track");
    EXPECT_EQ(m_surface[IDC_CLASS].strText, "GT12");
    EXPECT_EQ(m_surface[IDC_HEAT].strText, m_pEngine->GetRaceTypeName());
    EXPECT_EQ(m_pEngine->GetRaceState(), int(eRaceStateManual));
    EXPECT_EQ(m_surface[IDC_RACE_STATE].strText, Text(170));
    EXPECT_EQ(m_surface[IDC_HEADER_TOTAL].strText, Text(20));
    EXPECT_EQ(m_surface[IDC_HEADER_LAPTIME].strText, Text(21));
    EXPECT_EQ(m_surface[IDC_START].strText, Text(42));
    EXPECT_EQ(m_surface[IDC_PAUSE].strText, Text(28));
    struct Case { int id; bool visible, enabled; };
    for (const Case& c : std::vector<Case>{{IDC_START, true, true}, {IDC_PAUSE, true, true},
                                           {IDC_WARMUP, true, false}, {IDC_WARMUP_SOUND, true, false},
                                           {IDC_ZONE_CORRECTION, false, true}, {IDC_BYE_ROUND, false, true},
                                           {IDC_TRACK_TEST, false, true}, {IDC_MESSAGE, false, true},
                                           {IDC_SIM_ON, true, true}, {IDC_TRACK, true, true}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m_surface[c.id].bVisible, c.visible);
        if (c.visible) {
            EXPECT_EQ(m_surface[c.id].bEnabled, c.enabled);
        }
    }
    for (int i = 0; i < 8; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        EXPECT_EQ(m_surface[ids.nNumber].strText, std::to_string(i + 1));
        EXPECT_EQ(m_surface[ids.nRow].clrBk, COLORREF(g_pSettings->LaneColorRef[i].Get())) << i;
        EXPECT_TRUE(m_surface[ids.nSimulation].bVisible);  // the simulator runs
        EXPECT_FALSE(m_surface[ids.nLapList].bVisible);
    }
    EXPECT_EQ(m_surface.m_nShrunk, 0);  // eight lanes: nothing moves
}

TEST_F(MainDlgLogicTest, TrackRecordsAndInvalidLaps)
{
    CBrexovantDlgLogic& dlg = Make();
    m_services.m_records[0] = {"14/12/26", "4.321", "Ann", 4.321};
    m_services.m_records[1] = {"", "3.000", "Nobody", 3.0};
    m_pEngine->nNewTrackRecordMask = 0x01;
    m_pEngine->nInvalidLapMask = 0x02;
    dlg.DisplayTrackRecords();
    EXPECT_EQ(m_surface[MainLaneIds(0).nRecord].strText, "4.321 - 14/12/26\nAnn");
    EXPECT_EQ(m_surface[MainLaneIds(0).nRecord].clrBk, COLORREF(CLR_MAIN_NEW_RECORD));
    EXPECT_EQ(m_surface[MainLaneIds(1).nRecord].strText, "");
    EXPECT_EQ(m_surface[MainLaneIds(1).nRecord].clrBk, COLORREF(g_pSettings->LaneColorRef[1].Get()));
    EXPECT_EQ(m_surface[MainLaneIds(0).nLapTime].clrBk, COLORREF(CLR_MAIN_TIME));
    EXPECT_EQ(m_surface[MainLaneIds(1).nLapTime].clrBk, COLORREF(CLR_MAIN_INVALID));
    EXPECT_EQ(m_surface[MainLaneIds(1).nLapList].clrBk, COLORREF(CLR_MAIN_INVALID));
}

// A reset asks the simulation for new lap timers through the default service.
TEST_F(MainDlgLogicTest, ResetRestartsTheSimulation)
{
    CBrexovantDlgLogic& dlg = Make();
    CSimulation* pSim = CSimulation::GetInstance();
    for (bool bAll : {true, false}) {
        pSim->bSimRestart = 0;
        m_services.m_nResetChoice = 2;
        EXPECT_TRUE(dlg.ResetFunction(bAll));
        EXPECT_EQ(pSim->bSimRestart.load(), 1) << bAll;
    }
}

TEST_F(MainDlgLogicTest, RedFlagOnlyWhenTheLanesWerePaused)
{
    CBrexovantDlgLogic& dlg = Make();
    m_surface[IDC_EVENT_TITLE].strText = "Event";
    dlg.OnButtonStop2(true);
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, "Event");
    m_services.m_bPaused = true;
    m_surface.SetControlState(IDC_START, CONTROL_DISABLED);
    dlg.OnButtonStop2(true);
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, Text(36));
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].clrText, COLORREF(CLR_MAIN_RED_FLAG));
    EXPECT_TRUE(m_surface[IDC_START].bEnabled);
    dlg.OnButtonStop2(false);
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, m_pEngine->GetEventTitle());
    EXPECT_EQ(m_surface[IDC_EVENT_TITLE].clrText, 0u);
}

TEST_F(MainDlgLogicTest, QualificationEndLetsTheHeatAndClassFieldsOpenTheRaceSetup)
{
    CBrexovantDlgLogic& dlg = Make();
    m_pEngine->SetRaceType(eRaceTypeQualifying);
    dlg.m_bHeatAndClassButtons = false;
    // Nobody left to run: the end display, through the window's surface.
    m_pEngine->GetRaceManager()->SetupMainDisplay(&dlg);
    EXPECT_EQ(m_surface[IDC_HEAT].strText, Text(45));
    EXPECT_TRUE(dlg.m_bHeatAndClassButtons);
    dlg.SetHeatAndClassButtons(false);
    EXPECT_FALSE(dlg.m_bHeatAndClassButtons);
}

// The maker's page answers each check; the notice comes back through the
// engine's inbox, and a title set twice while a check runs carries it once.
TEST_F(MainDlgLogicTest, NewerVersionComparedNumberByNumber)
{
    struct Case { std::string page; std::string announced; };
    const std::vector<Case> cases = {
        {"x BrexovantVersion=3.37.5\r\n", "3.37.5"},
        {"BrexovantVersion=3.37.10 more", "3.37.10"},  // 10 > 4 as numbers
        {"BrexovantVersion=3.4.0", ""},                 // older, although greater as text
        {"BrexovantVersion=3.37.4", ""},
        {"BrexovantVersion=\r\n", ""},
        {"BrexovantVersion=4.0\xC3\xA9", "4.0"},         // a byte from 128 on ends the run
        {"nothing here", ""},
    };
    std::mutex lock;
    std::string strPage;
    CTestHttpServer server([&](const std::string&) {
        std::lock_guard<std::mutex> guard(lock);
        return CTestHttpServer::structReply{{CTestHttpServer::Response("200 OK", strPage)}};
    });
    m_services.SetVersionCheckHost(server.Host());
    CBrexovantDlgLogic& dlg = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        {
            std::lock_guard<std::mutex> guard(lock);
            strPage = c.page;
        }
        dlg.SetProgramTitel();
        dlg.SetProgramTitel();  // a rebuilt title carries the notice once
        const std::string strBase = Text(742) + " 3.37.4 - " + g_pSettings->RacewayName.Get();
        // The title is there at once; the notice follows the answer.
        EXPECT_EQ(m_surface.m_strTitle, strBase);
        ASSERT_TRUE(WaitForVersionCheck(dlg));
        EXPECT_EQ(m_surface.m_strTitle, c.announced.empty() ? strBase : strBase + Text(423) + " (" + c.announced + ")");
    }
    // A race setup confirmed with OK rebuilds the title and asks again; the
    // notice is there once.
    const size_t nAsked = server.Requests().size();
    {
        std::lock_guard<std::mutex> guard(lock);
        strPage = "BrexovantVersion=3.38.0\r\n";
    }
    dlg.ApplyRaceSetup(0);
    ASSERT_TRUE(WaitForVersionCheck(dlg));
    dlg.ApplyRaceSetup(0);
    ASSERT_TRUE(WaitForVersionCheck(dlg));
    EXPECT_EQ(server.Requests().size(), nAsked + 2);
    EXPECT_EQ(m_surface.m_strTitle, Text(742) + " 3.37.4 - " + g_pSettings->RacewayName.Get() + Text(423) + " (3.38.0)");
}

// A server that refuses or never answers leaves the title alone, and the
// logic's end calls a waiting check off at once.
TEST_F(MainDlgLogicTest, VersionCheckWithoutAnswerNeverHoldsTheWindow)
{
    using Clock = std::chrono::steady_clock;
    CBrexovantDlgLogic& dlg = Make();
    const std::string strBase = Text(742) + " 3.37.4 - " + g_pSettings->RacewayName.Get();
    {
        SCOPED_TRACE("connection refused");
        // A port held by the test: nothing listens there, and nobody else can.
        const CHeldPort port;
        m_services.SetVersionCheckHost("127.0.0.1:" + std::to_string(port.Port()));
        const Clock::time_point start = Clock::now();
        dlg.SetProgramTitel();
        ASSERT_TRUE(WaitForVersionCheck(dlg));
        // One retry after a second's pause, then the check gives up.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(m_surface.m_strTitle, strBase);
    }
    SCOPED_TRACE("accepted, never answered");
    CTestHttpServer server([](const std::string&) {
        CTestHttpServer::structReply reply;
        reply.bNeverAnswer = true;
        return reply;
    });
    m_services.SetVersionCheckHost(server.Host());
    Clock::time_point start = Clock::now();
    dlg.SetProgramTitel();
    dlg.SetProgramTitel();
    // A check that held the window would wait 30 s for the silent server.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(m_surface.m_strTitle, strBase);
    WaitUntil([&] { return !server.Requests().empty(); });
    EXPECT_EQ(server.Requests().size(), 1u);  // one check at a time
    m_pEngine->Inbox().Drain();
    EXPECT_TRUE(dlg.IsVersionCheckRunning());
    start = Clock::now();
    m_pLogic.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Nothing of the called-off check is left to reach the window.
    m_pEngine->Inbox().Drain();
    EXPECT_EQ(m_surface.m_strTitle, strBase);
}

// A close right after the start: before the main window stood, and just
// after it came: the check that had not begun is dropped, and the web
// library (the publishing module and the libraries it brings) is never
// opened. In a fresh process, where nothing opened it before.
TEST_F(MainDlgLogicTest, AVersionCheckCalledOffBeforeItBeganIsDroppedWithoutOpeningTheWebLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CProgramStartLatch latch;
            CScopedService<CProgramStartSeam> startInstalled(&latch);
            std::string strSeen;
            for (const bool bShown : {false, true}) {
                TearDown();
                CBrexovantDlgLogic& dlg = Make();
                m_services.SetVersionCheckHost("127.0.0.1:9");
                if (bShown) latch.MarkShown();
                dlg.SetProgramTitel();
                strSeen += dlg.IsVersionCheckRunning() ? "waiting, " : "not waiting, ";
                m_pLogic.reset();  // the close calls the check off
            }
            // The core's threads end before the process does.
            TearDown();
            std::ifstream maps("/proc/self/maps");
            const std::string strMaps((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
            const bool bOpened = strMaps.find("libbrexovant_publishing") != std::string::npos;
            std::fprintf(stderr, "checks %sweb library %s\n", strSeen.c_str(), bOpened ? "opened" : "never opened");
            std::exit(strSeen == "waiting, waiting, " && !bOpened ? 0 : 1);
        },
        testing::ExitedWithCode(0), "checks waiting, waiting, web library never opened");
}

TEST(VersionComparison, PartsCompareAsNumbers)
{
    struct Case { const char* published; const char* own; bool newer; };
    const Case cases[] = {
        {"2.16.0", "2.15.6", true},   {"2.15.6", "2.15.6", false}, {"2.4.0", "2.15.6", false},
        {"2.15.10", "2.15.6", true},  {"", "2.15.6", false},       {"2.15.6.1", "2.15.6", true},
        {"2.15", "2.15.0", false},    {"2.15.6b", "2.15.6", false}, {"3.x", "2.15.6", true},
        {"2.015.6", "2.15.6", false}, {"99999999999999999999.0", "2.15.6", true},
        {"2.15.6", "99999999999999999999.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.published) + " vs " + c.own);
        EXPECT_EQ(CBrexovantDlgLogic::IsNewerVersion(c.published, c.own), c.newer);
    }
}

TEST_F(MainDlgLogicTest, MainListSortsOnAColumnAsNumbers)
{
    CBrexovantDlgLogic& dlg = Make();
    const std::vector<std::vector<std::string>> rows = {
        {"1-Red", "Ann", "12.5"}, {"2-White", "Bob", "3"}, {"3-Green", "Cy", ""}, {"4-Orange", "Di", "1:00.000"},
        {"5-Blue", "Ed", "12.25"}};
    struct Case { bool ascending; std::vector<std::string> drivers; };
    for (const Case& c : std::vector<Case>{{true, {"Cy", "Bob", "Ed", "Ann", "Di"}}, {false, {"Di", "Ann", "Ed", "Bob", "Cy"}}}) {
        SCOPED_TRACE(c.ascending);
        m_surface.m_list = rows;
        dlg.SortOnColumn(2, c.ascending);
        std::vector<std::string> drivers;
        for (const auto& r : m_surface.m_list) drivers.push_back(r[1]);
        EXPECT_EQ(drivers, c.drivers);
        // Whole rows move together.
        for (const auto& r : m_surface.m_list)
            EXPECT_TRUE(std::find(rows.begin(), rows.end(), r) != rows.end());
    }
    // A column the list does not have changes nothing.
    m_surface.m_list = rows;
    dlg.SortOnColumn(5, true);
    EXPECT_EQ(m_surface.m_list, rows);
}

TEST_F(MainDlgLogicTest, TimeListLayoutAndButtons)
{
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\nLaneRotation3=0\r\n");
    m_services.m_bTimeList = true;
    dlg.MainScreenTimeOrTimeListLayout();
    EXPECT_EQ(m_surface[IDC_HEADER_TOTAL].strText, Text(21));
    EXPECT_EQ(m_surface[IDC_HEADER_LAPTIME].strText, "");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const structMainLaneIds& ids = MainLaneIds(i);
        const bool bActive = i != 2;
        EXPECT_EQ(m_surface[ids.nLapList].bVisible, bActive);
        if (bActive) {
            EXPECT_EQ(m_surface[ids.nLapList].strText, "---");
            EXPECT_FALSE(m_surface[ids.nTotal].bVisible);
            EXPECT_FALSE(m_surface[ids.nLapTime].bVisible);
        }
    }
    m_services.m_bTimeList = false;
    g_pSettings->RaceDurationStyle.Set(3);
    dlg.MainScreenTimeOrTimeListLayout();
    EXPECT_EQ(m_surface[IDC_HEADER_TOTAL].strText, Text(292));
    EXPECT_EQ(m_surface[IDC_HEADER_LAPTIME].strText, Text(21));
    EXPECT_TRUE(m_surface[MainLaneIds(0).nTotal].bVisible);
    EXPECT_FALSE(m_surface[MainLaneIds(0).nLapList].bVisible);

    // Cancel-best buttons only on lanes in use; zone correction with its own
    // face. The race formats reach both through the window's surface.
    IMainWindowSurface* pMain = &dlg;
    pMain->ShowBestTimeCancelButton(true);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_surface[MainLaneIds(i).nCancelBest].bVisible, i < 4) << i;
    dlg.ShowBestTimeCancelButton(false);
    EXPECT_FALSE(m_surface[MainLaneIds(0).nCancelBest].bVisible);
    pMain->EnableZoneCorrection(true);
    EXPECT_TRUE(m_surface[IDC_ZONE_CORRECTION].bVisible);
    EXPECT_TRUE(dlg.m_bZoneCorrectionBlink);
    EXPECT_EQ(m_surface[IDC_ZONE_CORRECTION].clrFace, COLORREF(CLR_MAIN_ZONE_FACE));
    dlg.EnableZoneCorrection(false);
    EXPECT_FALSE(m_surface[IDC_ZONE_CORRECTION].bVisible);
    EXPECT_EQ(m_surface[IDC_ZONE_CORRECTION].clrFace, 0xFFFFFFFFu);
    pMain->SetControlText(IDC_HEAT, "Heat 3");
    pMain->SetBackColour(IDC_HEAT, 0x123456);
    EXPECT_EQ(pMain->GetControlText(IDC_HEAT), "Heat 3");
    EXPECT_EQ(m_surface[IDC_HEAT].clrBk, 0x123456u);
}

TEST_F(MainDlgLogicTest, FactorySetupsFitTheirNames)
{
    Make();
    struct Case { const char* file; const char* type; bool challenge; };
    const std::vector<Case> cases = {
        {"Challenge Cup", "Heat race", true}, {"Club race", "Heat race", false},
        {"Free Practice", "Free practice", false}, {"Quick And Dirty", "Heat race", false},
        {"Timed Practice", "Timed practice", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string strFile = SourceDir() + "/Resources/Setups/Factory setups/" + c.file;
        const std::string strText = ReadBytes(strFile);
        EXPECT_EQ(std::count(strText.begin(), strText.end(), '='), 61);
        EXPECT_EQ(strText.find("MaxDriversPerHeat"), std::string::npos);
        g_pSettings->LoadRaceSetup(strFile);
        EXPECT_EQ(g_pSettings->RaceType.Get(), c.type);
        EXPECT_EQ(g_pSettings->RaceClass.Get(), c.file);
        EXPECT_EQ(g_pSettings->ChallengeMode.Get(), c.challenge);
        EXPECT_EQ(g_pSettings->Round.Get(), 1);
        EXPECT_EQ(g_pSettings->Heat.Get(), 1);
    }
}

TEST_F(MainDlgLogicTest, DamagedConvertStepStartsAgainInsteadOfLooping)
{
    CBrexovantDlgLogic& dlg = Make("[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=-3\r\n"
                                   "[ScoreBoard]\r\nFTPAutoFilename=web/Live.htm\r\n");
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(g_pSettings->AutoConvertStep.Get(), 2);
    EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "web/");
    EXPECT_EQ(m_prompt.Count(), 1u);
    // Finished steps are not run again.
    dlg.VersionAdjustment_FixMeUp();
    EXPECT_EQ(m_prompt.Count(), 1u);
}

TEST_F(MainDlgLogicTest, ConfirmedRaceSetupRefreshesTheDisplayAndTheScoreboardHeadings)
{
    class CHeadingsBoard : public CNullScoreboard
    {
    public:
        void UpdateAllScoreBoardHeadings() override { ++nHeadings; }
        int nHeadings = 0;
    };
    struct structCase
    {
        int nImpact;
        bool bTimeList;
        const char* pszClassShown;
        int nRaceType;
    };
    const structCase cases[] = {
        {0, false, "old", eRaceTypeFreePractice},
        {2, true, "F1", eRaceTypeFreePractice},
        {1, true, "F1", eRaceTypeHeatRace},
        {1, false, "F1", eRaceTypeHeatRace},
    };
    Make("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\nLaneRotation3=0\r\n"
         "[Options]\r\nRaceType=Free practice\r\nRaceClass=F1\r\nShowVelocity=1\r\n");
    // The engine points at the board only while the test runs, whatever way it ends.
    const std::unique_ptr<CHeadingsBoard> pBoard = std::make_unique<CHeadingsBoard>();
    CHeadingsBoard& board = *pBoard;
    m_pEngine->m_pScoreboard = pBoard.get();
    struct structBoardTakenBack
    {
        CEngine* pEngine;
        ~structBoardTakenBack() { pEngine->m_pScoreboard = nullptr; }
    } boardTakenBack{m_pEngine};
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.nImpact);
        SCOPED_TRACE(c.bTimeList);
        // The setup dialog stored a heat race; the display shows the old state.
        g_pSettings->RaceType.Set("Heat race");
        if (c.nImpact == 0) g_pSettings->RaceType.Set("Free practice");
        m_surface[IDC_CLASS].strText = "old";
        m_surface[IDC_HEAT].strText = "";
        m_surface[IDC_HEADER_BEST].strText = "";
        for (int i = 0; i < 4; ++i) {
            const structMainLaneIds& ids = MainLaneIds(i);
            for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nLapList})
                m_surface[nId].bVisible = i == 2;
        }
        m_services.m_bTimeList = c.bTimeList;
        const int nBefore = board.nHeadings;
        m_pLogic->ApplyRaceSetup(c.nImpact);

        EXPECT_EQ(m_pEngine->GetRaceType(), c.nRaceType);
        EXPECT_EQ(m_surface[IDC_CLASS].strText, c.pszClassShown);
        EXPECT_EQ(m_surface[IDC_HEAT].strText, m_pEngine->GetRaceManager()->GetStatusText());
        EXPECT_FALSE(m_surface[IDC_HEAT].strText.empty());
        EXPECT_EQ(m_surface[IDC_HEADER_BEST].strText, Text(23));
        EXPECT_EQ(board.nHeadings, nBefore + 1);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const structMainLaneIds& ids = MainLaneIds(i);
            const bool bInUse = i != 2;
            EXPECT_EQ(m_surface[ids.nLaps].bVisible, bInUse);
            EXPECT_EQ(m_surface[ids.nBest].bVisible, bInUse);
            EXPECT_EQ(m_surface[ids.nBest].nRows, 2);
            EXPECT_EQ(m_surface[ids.nLapList].bVisible, bInUse && c.bTimeList);
            EXPECT_EQ(m_surface[ids.nTotal].bVisible, bInUse && !c.bTimeList);
            EXPECT_EQ(m_surface[ids.nLapTime].bVisible, bInUse && !c.bTimeList);
        }
    }
}

// A changed class or race reads the track records of the class now set before
// they are shown; a setup that changed neither leaves them alone.
TEST_F(MainDlgLogicTest, ConfirmedRaceSetupReloadsTheTrackRecordsOfTheNewClass)
{
    class CLoadingRecords : public ITrackRecordStore
    {
    public:
        void Load() override { arrClasses.push_back(g_pSettings->RaceClass.Get()); }
        std::vector<std::string> arrClasses;
    } records;
    Make("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n"
         "[Options]\r\nRaceType=Free practice\r\nRaceClass=F1\r\n");
    CScopedService<CTrackRecordStoreSeam> trackRecordStoreInstalled(&records);
    struct structCase
    {
        int nImpact;
        const char* pszClass;
        bool bLoaded;
    };
    for (const structCase& c : {structCase{0, "F1", false}, structCase{2, "GT", true}, structCase{1, "Slot", true}}) {
        SCOPED_TRACE(c.nImpact);
        g_pSettings->RaceClass.Set(c.pszClass);
        records.arrClasses.clear();
        m_pLogic->ApplyRaceSetup(c.nImpact);
        EXPECT_EQ(!records.arrClasses.empty(), c.bLoaded);
        for (const std::string& strClass : records.arrClasses) EXPECT_EQ(strClass, c.pszClass);
    }
}

}  // namespace BrexovantDlgLogicTests
