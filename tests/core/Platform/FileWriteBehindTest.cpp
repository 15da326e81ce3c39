// Files written behind the window's thread by the file-write worker: settings
// read what was written while the worker has not yet put it on the disk, land
// in order, and a write that fails there is told once; the end of a stint and
// a checkpoint put every file in place once, none on the window's thread.
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "EngineTestBed.h"
#include "HeatRaceHarness.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/ScopedFileWriteWorker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FileWriteBehindTests {

namespace {

namespace fs = std::filesystem;

// Every file put in place while it lives: its name and whether the rename
// ran on the thread that made the recorder. The files of one name's start
// wait a while on the disk before their rename when asked to. A file-write
// worker is made after the recorder, so that it has ended before the
// recorder goes.
class CRenameRecorder
{
public:
    explicit CRenameRecorder(const std::string& strSlowPrefix = std::string())
        : m_callerThread(std::this_thread::get_id()), m_strSlowPrefix(strSlowPrefix)
    {
    }
    // The renames so far, by file name; fails for one made on the caller's thread.
    std::map<std::string, int> CountOffTheCaller()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::map<std::string, int> counts;
        for (const auto& [strName, bOnCaller] : m_renames) {
            EXPECT_FALSE(bOnCaller) << strName << " was put in place on the window's thread";
            ++counts[strName];
        }
        return counts;
    }

private:
    void Record(EFileWriteStep eStep, const std::string& strTarget)
    {
        const std::string strName = NameOf(strTarget);
        if (eStep == EFileWriteStep::Synced && !m_strSlowPrefix.empty() && strName.rfind(m_strSlowPrefix, 0) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (eStep != EFileWriteStep::Renamed) return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_renames.emplace_back(strName, std::this_thread::get_id() == m_callerThread);
    }

    std::mutex m_lock;
    std::vector<std::pair<std::string, bool>> m_renames;
    const std::thread::id m_callerThread;
    const std::string m_strSlowPrefix;  // files whose rename waits a while on the worker
    // Installed last, taken out first.
    CScopedHook<CFileWriteStepHook> m_hook{
        [this](EFileWriteStep eStep, const std::string& strTarget) { Record(eStep, strTarget); }};
};

}  // namespace

TEST(FileWriteBehind, SettingsReadWhatIsNotYetOnTheDiskAndLandInOrder)
{
    CTempDir dir;
    const std::string strFile = dir.File("Settings.ini");
    WriteBytes(strFile, "[Race]\r\nRound=1\r\n");
    CRenameRecorder renames;
    CScopedFileWriteWorker worker;
    worker.Worker().Hold();
    EXPECT_TRUE(WritePrivateProfileString("Race", "Round", "2", strFile));
    EXPECT_TRUE(WritePrivateProfileString("Race", "Heat", "3", strFile));
    EXPECT_EQ(GetPrivateProfileString("Race", "Round", "", strFile), "2");
    std::string strText;
    EXPECT_TRUE(GetPrivateProfileText(strFile, strText));
    EXPECT_EQ(strText, "[Race]\r\nRound=2\r\nHeat=3\r\n");
    EXPECT_EQ(ReadBytes(strFile), "[Race]\r\nRound=1\r\n") << "the worker was held";
    worker.Worker().Release();
    DrainFileWrites();
    EXPECT_EQ(ReadBytes(strFile), "[Race]\r\nRound=2\r\nHeat=3\r\n");
    EXPECT_EQ(renames.CountOffTheCaller(), (std::map<std::string, int>{{"Settings.ini", 2}}));
    EXPECT_EQ(IniGetFault(strFile).nWriteError, 0);
    // Once written, a file replaced by someone else is read again.
    WriteBytes(strFile, "[Race]\r\nRound=17\r\n");
    EXPECT_EQ(GetPrivateProfileString("Race", "Round", "", strFile), "17");
}

TEST(FileWriteBehind, AFailedWriteIsToldOnce)
{
    CEngineTestBed bed(false);
    CTempDir dir;
    const std::string strFile = dir.File("Gone/Settings.ini");  // a folder that does not exist
    {
        CScopedFileWriteWorker worker;
        EXPECT_TRUE(WritePrivateProfileString("Race", "Round", "2", strFile)) << "handed over";
        EXPECT_TRUE(WritePrivateProfileString("Race", "Round", "3", strFile));
        DrainFileWrites();
    }
    EXPECT_EQ(IniGetFault(strFile).nWriteError, ENOENT);
    ASSERT_EQ(bed.m_prompt.Count(), 1u);
    EXPECT_NE(bed.m_prompt.Calls()[0].strText.find("Settings.ini"), std::string::npos);
    // The disk is the truth again: what could not be written is not read.
    EXPECT_EQ(GetPrivateProfileString("Race", "Round", "none", strFile), "none");
}

// A setup saved through the settings layer and read back as text at once (as
// the race setup sent to linked copies is) reads what was written.
TEST(FileWriteBehind, ATextReaderWaitsForTheReplaceOnItsWay)
{
    CTempDir dir;
    const std::string strFile = dir.File("Setup.ini");
    CRenameRecorder renames("Setup.ini");
    CScopedFileWriteWorker worker;
    EXPECT_TRUE(WritePrivateProfileString("Options", "RaceClass", "Open", strFile));
    EXPECT_EQ(ReadWholeTextFile(strFile), "[Options]\r\nRaceClass=Open\r\n");
}

// A program that ends at once (a fatal check) writes what it handed over first.
TEST(FileWriteBehind, AnEndAtOnceWritesWhatWasHandedOver)
{
    CTempDir dir;
    const std::string strFile = dir.File("Settings.ini");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        new CScopedFileWriteWorker;  // still running when the process ends
        CRenameRecorder renames("Settings.ini");
        WritePrivateProfileString("Race", "Round", "4", strFile);
        EndProgramNow(0);
    }
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    EXPECT_EQ(ReadBytes(strFile), "[Race]\r\nRound=4\r\n");
}

class StintEndBehind : public CHeatRaceHarness
{
};

TEST_F(StintEndBehind, EveryFileOnceAndNoneOnTheWindowsThread)
{
    AddHeat(1, 4);
    ShowRace();
    m_pTick->OnButtonStart();
    CRenameRecorder renames;
    CScopedFileWriteWorker worker;
    // Laps that set track records, then the end of the stint.
    DriveStint({2, 3, 4, 5});
    DrainFileWrites();
    const std::map<std::string, int> counts = renames.CountOffTheCaller();
    EXPECT_GE(counts.count("BrexovantRecords.ini"), 1u);
    for (const char* pszName : {"CheckPointHeader_01.txt", "CheckPointSetup_01.txt", "CheckPointEntry_01.txt",
                                "CheckPointStats_01.txt", "CheckPointScoreBoard_01.txt", "Brexovant.ini"}) {
        const auto it = counts.find(pszName);
        EXPECT_EQ(it == counts.end() ? 0 : it->second, 1) << pszName;
    }
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    EXPECT_EQ(GetPrivateProfileInt("PgmSetup", "CheckPointLatest", 0, g_pSettings->GetIniFile()), 1);
    // The slot on the disk is whole: a restore reads the entry list saved.
    CEntryList::GetInstance()->SetDriver(0, "Changed after the save");
    ASSERT_TRUE(CCheckPoint::GetInstance()->Restore(1));
    EXPECT_EQ(CEntryList::GetInstance()->GetDriver(0), "D1");
}

class CheckPointBehind : public testing::Test
{
protected:
    CEngineTestBed m_bed{false};
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
};

TEST_F(CheckPointBehind, ADescriptionWaitsForTheSaveHandedOver)
{
    g_pSettings->Round.Set(2);
    CRenameRecorder renames("CheckPointHeader");
    CScopedFileWriteWorker worker;
    ASSERT_TRUE(CCheckPoint::GetInstance()->Save());
    EXPECT_NE(CCheckPoint::GetInstance()->GetDescription(0), "");
}

TEST_F(CheckPointBehind, ASlotThatCouldNotBeWrittenIsNotTheLatest)
{
    g_pSettings->Round.Set(2);
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    ASSERT_TRUE(pCheckPoint->Save());
    fs::create_directory(pCheckPoint->SlotPath("CheckPointStats", 2));
    {
        CScopedFileWriteWorker worker;
        EXPECT_TRUE(pCheckPoint->Save()) << "handed over";
        DrainFileWrites();
    }
    m_bed.m_pEngine->Inbox().Drain();
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    EXPECT_EQ(GetPrivateProfileInt("PgmSetup", "CheckPointLatest", 0, g_pSettings->GetIniFile()), 1);
    EXPECT_FALSE(fs::exists(pCheckPoint->SlotPath("CheckPointHeader", 2)));
    ASSERT_GE(m_bed.m_prompt.Count(), 1u);
    EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find("CheckPointStats_02.txt"), std::string::npos);
}

}  // namespace FileWriteBehindTests
