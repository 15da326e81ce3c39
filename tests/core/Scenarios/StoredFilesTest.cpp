// The program's stored files under a kill aimed at each step of their write
// (a write stopped between its steps, as a crash or the end of the process
// would stop it): every file holds its old content or its new one, never a
// part and never nothing. And what a killed run leaves behind is swept at the
// next start, in the program's own folders and by its own names only.
#include "CoreCode/Foundation/Program/StaleFiles.h"
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "EngineTestBed.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace StoredFilesTests {

namespace {
namespace fs = std::filesystem;

// The kill: armed in the child once its engine stands, fired at the chosen
// step of the chosen file (its n-th time there).
EFileWriteStep g_eKillStep = EFileWriteStep::TempCreated;
std::string g_strKillName;
int g_nKillCount = 0;
bool g_bArmed = false;

void KillAtStep(EFileWriteStep eStep, const std::string& strTarget)
{
    if (!g_bArmed || eStep != g_eKillStep || NameOf(strTarget) != g_strKillName) return;
    if (--g_nKillCount <= 0) ::raise(SIGKILL);
}

struct structFileKind
{
    const char* pszName;   // what the file is
    std::string strPath;   // inside the data folder
    bool bAppend;          // appended to, not replaced
    std::function<void(const std::string& strData)> prepare;  // the files before the engine starts
    std::function<void()> write;                              // the program's write, in the child
    // Set for a file of a checkpoint slot: the name its write's steps carry
    // (a slot cut short must have no header).
    std::string strStepName = std::string();
    // For content that differs from run to run (an error report holds the
    // trace): what makes it the new content; else it equals the whole run's.
    std::function<bool(const std::string&)> isNew = nullptr;
    // A file the user named (an export): what a killed write leaves beside it
    // is the user's to remove; the start-up sweep keeps to the program's files.
    bool bUserNamed = false;
};

const char kSetupBytes[] = "[Options]\r\nRaceType=Heat race\r\nEvent=Old\r\n";

std::vector<structFileKind> FileKinds()
{
    auto text = [](const char* pszPath, std::string strNew) {
        return [pszPath, strNew] { WriteTextFile(AppContext().GetDataPath() + pszPath, strNew, true); };
    };
    auto old = [](const char* pszPath, std::string strOld) {
        return [pszPath, strOld](const std::string& d) {
            fs::create_directories(fs::path(d + pszPath).parent_path());
            WriteBytes(d + pszPath, strOld);
        };
    };
    std::string strLongText;
    for (int i = 0; i < 2000; ++i) strLongText += "Row " + std::to_string(i) + "\tAnna\t12.345\r\n";
    return {
        {"Brexovant.ini", "Brexovant.ini", false, [](const std::string&) {},
         [] {
             CIniBatch batch(g_pSettings->GetIniFile());
             g_pSettings->Event.Set("Club evening");
             g_pSettings->RacewayName.Set("New raceway");
             g_pSettings->StintTime.Set(240);
         }},
        {"BrexovantEntry.ini", "BrexovantEntry.ini", false,
         [](const std::string& d) {
             WriteBytes(d + "BrexovantEntry.ini", "[EntryList]\r\nNoOfEntries=2\r\nDriver000=Ann\r\nDriver001=Bob\r\n");
         },
         [] {
             CEntryList* pList = CEntryList::GetInstance();
             CEntryList::CWriteBatch batch(*pList);
             for (int i = 0; i < 40; ++i) {
                 pList->SetDriver(i, "Driver " + std::to_string(i));
                 pList->SetHeatNumber(i, 1 + i / 8);
                 pList->SetLaneNumber(i, 1 + i % 8);
             }
         }},
        {"BrexovantRecords.ini", "BrexovantRecords.ini", false, [](const std::string&) {},
         [] { TrackRecordStore().CancelBest(2, true); }},
        {"HeatDistributionHistory.txt", "HeatDistributionHistory.txt", false,
         old("HeatDistributionHistory.txt", "8,8, 8\n"),
         [] {
             WriteTextFile(CEntryDlgLogic::HeatDistributionHistoryPath(),
                           CEntryDlgLogic::HeatDistributionHistoryText({{8, 8, " 8"}, {20, 8, " 8 8 4"}}), true);
         }},
        {"statistics export", "Stats.txt", false, old("Stats.txt", "old statistics\r\n"),
         [] { CStatistics::GetInstance()->ExportText(AppContext().GetDataPath() + "Stats.txt"); }, "", nullptr, true},
        {"result export", "Result.txt", false, old("Result.txt", "old result\r\n"), text("Result.txt", strLongText), "",
         nullptr, true},
        {"entry-list export", "EntryLists/Club.txt", false, old("EntryLists/Club.txt", "Ann\r\n"),
         text("EntryLists/Club.txt", strLongText)},
        {"scoreboard export", "Board.txt", false, old("Board.txt", "old board\r\n"),
         [] { Scoreboard().ExportScoreBoard(AppContext().GetDataPath() + "Board.txt"); }, "", nullptr, true},
        {"live-stream loader page", "MultiMedia/LoaderUStream.htm", false,
         old("MultiMedia/LoaderUStream.htm", "<html>old</html>\r\n"),
         text("MultiMedia/LoaderUStream.htm", "<html>" + strLongText + "</html>\r\n")},
        {"remote race setup", "_TempRaceSetup.ini", false, old("_TempRaceSetup.ini", kSetupBytes),
         text("_TempRaceSetup.ini", "[Options]\r\nRaceType=Free practice\r\nEvent=Received\r\n")},
        {"diploma", "MultiMedia/TempDiploma.htm", false, old("MultiMedia/TempDiploma.htm", "<p>Ann</p>\r\n"),
         text("MultiMedia/TempDiploma.htm", "<p>" + strLongText + "</p>\r\n")},
        {"error report", "ErrorReport_260514_210411.txt", false,
         old("ErrorReport_260514_210411.txt", "an older report\r\n"),
         [] {
             CErrorReport::WriteErrorReport(AppContext().GetDataPath() + "ErrorReport_260514_210411.txt", "kill test",
                                            nullptr);
         },
         "",
         [](const std::string& s) {
             return s.rfind("This is an automated error report: ", 0) == 0 &&
                    s.find("\nError: kill test\n") != std::string::npos &&
                    s.find("\n*** BrexovantEntry.ini ***\n") != std::string::npos;
         }},
        {"published page", "WebMirror/Live.htm", false, old("WebMirror/Live.htm", "<html>old page</html>\r\n"),
         [] { ReplaceFileWhole(AppContext().GetDataPath() + "WebMirror/Live.htm", "<html>new page</html>\r\n"); }},
        {"checkpoint slot", "CheckPoint/CheckPointEntry_01.txt", false,
         [](const std::string& d) {
             WriteBytes(d + "BrexovantEntry.ini", "[EntryList]\r\nNoOfEntries=1\r\nDriver000=Ann\r\n");
         },
         [] { CCheckPoint::GetInstance()->Save(); }, "CheckPointEntry_01.txt"},
        {"history", "History/2026/History260514.txt", true, [](const std::string&) {},
         [] {
             for (int i = 0; i < 5; ++i) HistoryLog().WriteEvent("Event " + std::to_string(i), i);
         }},
        {"history in UTF-16", "History/2026/History260514.txt", true,
         old("History/2026/History260514.txt",
             "\xFF\xFE" + Utf8ToUtf16Le("20260514\t090000.000\t1\tEarlier\t\t\t\t\t\t\t\t\t\t\t0.000\r\n")),
         [] {
             for (int i = 0; i < 5; ++i) HistoryLog().WriteEvent("Event " + std::to_string(i), i);
         }},
    };
}

// Runs the kind's write in a child with the engine over the data folder; the
// child writes the target's bytes just before the write to "before". Returns
// whether the child was killed.
bool RunChild(const structFileKind& kind, const std::string& strData, bool bKill, EFileWriteStep eStep,
              const std::string& strBefore)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        CCoreWiring core({"brexovant", "path=" + strData});
        // The checkpoint's slot is written after the engine's own writes.
        std::string strBytes;
        ReadFileBytes(strData + kind.strPath, strBytes);
        WriteBytes(strBefore, strBytes);
        g_eKillStep = eStep;
        g_strKillName = kind.strStepName.empty() ? NameOf(kind.strPath) : kind.strStepName;
        g_nKillCount = kind.bAppend ? 3 : 1;
        g_bArmed = bKill;
        CScopedHook<CFileWriteStepHook> killAtStep(&KillAtStep);
        kind.write();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return false;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
    return true;
}

// Whole lines (CR LF) in the text of an appended file.
bool WholeLines(const std::string& strText)
{
    return strText.empty() || (strText.size() >= 2 && strText.substr(strText.size() - 2) == "\r\n");
}
}  // namespace

TEST(StoredFiles, AKillAtAnyStepOfAWriteLeavesTheOldOrTheNewFile)
{
    CEngineTestBed bed(false);
    CFixedCalendar calendar(2026, 5, 14, 21, 4, 11);
    const EFileWriteStep replaceSteps[] = {EFileWriteStep::TempCreated, EFileWriteStep::HalfWritten,
                                           EFileWriteStep::Synced, EFileWriteStep::Renamed};
    const char* const stepNames[] = {"temporary file made", "half written", "synced", "renamed", "appending"};
    for (const structFileKind& kind : FileKinds()) {
        SCOPED_TRACE(kind.pszName);
        // The write run whole gives the new content.
        CTempDir whole;
        kind.prepare(whole.Path());
        ASSERT_FALSE(RunChild(kind, whole.Path(), false, EFileWriteStep::TempCreated, whole.File("before")));
        const std::string strNew = ReadBytes(whole.File(kind.strPath));
        ASSERT_NE(strNew, ReadBytes(whole.File("before"))) << "the write changes the file";
        auto isNew = [&](const std::string& s) { return kind.isNew ? kind.isNew(s) : s == strNew; };
        ASSERT_TRUE(isNew(strNew));
        std::vector<EFileWriteStep> steps(std::begin(replaceSteps), std::end(replaceSteps));
        if (kind.bAppend) steps = {EFileWriteStep::Appending};
        for (EFileWriteStep eStep : steps) {
            SCOPED_TRACE(stepNames[static_cast<int>(eStep)]);
            CTempDir data;
            kind.prepare(data.Path());
            ASSERT_TRUE(RunChild(kind, data.Path(), true, eStep, data.File("before")))
                << "the write never reached this step";
            const std::string strOld = ReadBytes(data.File("before"));
            const std::string strFound = ReadBytes(data.File(kind.strPath));
            if (kind.bAppend) {
                // The old lines and some of the new ones, each line whole.
                ASSERT_EQ(strFound.compare(0, strOld.size(), strOld), 0);
                ASSERT_EQ(strNew.compare(0, strFound.size(), strFound), 0);
                EXPECT_GT(strFound.size(), strOld.size()) << "lines written before the kill are kept";
                const std::string strText = ReadWholeTextFile(data.File(kind.strPath));
                EXPECT_TRUE(WholeLines(strText)) << strText;
            } else {
                EXPECT_TRUE(strFound == strOld || isNew(strFound)) << "found: " << strFound.substr(0, 200);
                const bool bInPlace = eStep == EFileWriteStep::Renamed &&
                                      (kind.strStepName.empty() || kind.strStepName == NameOf(kind.strPath));
                EXPECT_EQ(isNew(strFound), bInPlace);
                // A slot cut short is not offered: it has no header.
                if (!kind.strStepName.empty()) {
                    EXPECT_FALSE(fs::exists(data.File("CheckPoint/CheckPointHeader_01.txt")));
                }
            }
            // What the killed write left behind goes at the next start.
            if (kind.bUserNamed) continue;
            RemoveStaleProgramFiles(data.Path());
            for (const auto& e : fs::recursive_directory_iterator(data.Path())) {
                std::string strFor;
                EXPECT_FALSE(IsTempNameOf(e.path().filename(), strFor)) << e.path();
                EXPECT_NE(e.path().extension(), ".tmp") << e.path();
            }
        }
    }
}

// At start-up the engine removes what a killed run left behind: the
// temporary files of its own files, checkpoint files not yet in their slot
// and the scratch setups. Anything else stays, and so does a temporary file
// that a running copy is still writing.
TEST(StoredFiles, StartUpSweepsOnlyTheProgramsOwnStaleFiles)
{
    CEngineTestBed bed(false);
    const std::string d = bed.m_data.Path();
    for (const char* pszFolder : {"CheckPoint", "Setups/Factory setups", "WebMirror/Statistics/2026", "Other"})
        fs::create_directories(d + pszFolder);
    const std::vector<std::string> removed = {
        ".Brexovant.ini.a1B2c3",
        ".BrexovantEntry.ini.zz9ZZ9",
        ".HeatDistributionHistory.txt.Q1w2E3",
        ".ErrorReport_260514_210411.txt.abcdef",
        "SaveTemp.ini",
        "_TempRaceSetup.ini",
        "_TempRaceSetup2.ini",
        "CheckPoint/CheckPointEntry_03.txt.tmp",
        "CheckPoint/CheckPointScoreBoard_10.txt.tmp",
        "CheckPoint/.CheckPointHeader_03.txt.tmp.x1y2z3",
        "Setups/Factory setups/.Club race.AAAAAA",
        "WebMirror/Statistics/2026/.Stats.htm.b2C3d4",
    };
    const std::vector<std::string> kept = {
        ".bashrc.abcdef",                 // not a file of the program's
        ".Brexovant.ini.abc",             // not a temporary name
        "Brexovant.ini.bad",              // kept on purpose
        "Notes.txt.tmp",                  // a .tmp outside the checkpoint folder
        "CheckPoint/CheckPointEntry_03.txt",
        "CheckPoint/Notes.txt.tmp",
        "Other/.Page.htm.abcdef",         // a folder that is not the program's
        ".BrexovantRecords.ini.InUse1",   // still being written (locked)
    };
    for (const std::string& s : removed) WriteBytes(d + s, "half");
    for (const std::string& s : kept) WriteBytes(d + s, "keep");
    // A folder of the program's that is a link to somewhere else is not entered.
    CTempDir outside;
    WriteBytes(outside.File(".Page.htm.abcdef"), "theirs");
    fs::create_directory_symlink(outside.Path(), d + "Autosave");
    const int fdInUse = ::open((d + ".BrexovantRecords.ini.InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdInUse, 0);
    ASSERT_EQ(::flock(fdInUse, LOCK_EX), 0);

    bed.MakeEngine();
    ::close(fdInUse);
    for (const std::string& s : removed) EXPECT_FALSE(fs::exists(d + s)) << s;
    for (const std::string& s : kept) EXPECT_EQ(ReadBytes(d + s), "keep") << s;
    EXPECT_EQ(ReadBytes(outside.File(".Page.htm.abcdef")), "theirs");
    bed.DestroyEngine();
}

// A FIFO at a stored file's name (a settings file, the entry list, a text
// file the program appends to, a source of a copy) is refused at once with
// its reason, never waited on, and never replaced. Run in a child that an
// alarm ends should a call wait for a writer or a reader that never comes.
TEST(StoredFiles, AFifoAtAStoredFilesNameIsRefusedWithoutWaiting)
{
    CTempDir dir;
    const std::string strFifo = dir.File("BrexovantEntry.ini");
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0644), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(60);
        int nStep = 0;
        const auto check = [&nStep](bool bOk) {
            ++nStep;
            if (!bOk) ::_exit(nStep);
        };
        std::string strBytes;
        check(!ReadFileBytes(strFifo, strBytes) && errno == kNoPlainFileError);
        check(StoredFileErrorText(errno) == "it is no plain file (a FIFO, a device or a socket)");
        check(GetPrivateProfileString("EntryList", "NoOfEntries", "none", strFifo) == "none");
        check(IniGetFault(strFifo).nReadError == kNoPlainFileError);
        check(!WritePrivateProfileString("EntryList", "NoOfEntries", "3", strFifo));
        CTextFile file;
        check(!file.Open(strFifo, CTextFile::modeRead) && errno == kNoPlainFileError);
        check(!file.Open(strFifo, CTextFile::modeWrite | CTextFile::modeCreate | CTextFile::modeNoTruncate));
        check(!CTextFile::EnsureFileExists(strFifo));
        check(!CopyFileIfMissing(strFifo, dir.File("copy.ini")) && !fs::exists(dir.File("copy.ini")));
        check(!KeepBadCopy(strFifo));
        ::_exit(0);
    }
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(nStatus)) << "a call waited on the FIFO (signal " << WTERMSIG(nStatus) << ")";
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "the step that failed";
    EXPECT_TRUE(fs::is_fifo(strFifo)) << "the FIFO was replaced";
}

}  // namespace StoredFilesTests
