/*
 * Runs the desktop launcher singleton and the file-dialog folder helpers against copies of an
 * argument-recording program, then reads back what those copies wrote. Each fixture gives the
 * application context its own data, program and tools folders and installs a recording user
 * prompt. It points the recorder at record.txt through BXREC_FILE. TearDown clears the recorder
 * variables, restores PATH and destroys the launcher and trace-log singletons, so every test
 * starts with a fresh launcher. Runs turns the record into one structRun per block closed by an
 * end line, waiting first when launches that were not waited for may still be writing.
 */
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/RaceSetupOpeners.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace ExternalProgramTests {

namespace fs = std::filesystem;

namespace {
// A data folder and a program folder of the test's own, so the program
// folder can hold a stand-in QR scanner.
class CProgramsContext : public CDefaultAppContext
{
public:
    // The data folder goes to the base context; the program folder is kept here so the QR test can
    // place a scanner copy where the launcher looks for it.
    CProgramsContext(const std::string& strData, const std::string& strProgram)
        : CDefaultAppContext(strData), m_strProgram(strProgram) {}
    std::string GetProgramPath() override { return m_strProgram; }
    std::string m_strProgram;
};

// One recorded launch: the program name, its working folder and its arguments in order.
struct structRun
{
    std::string strName, strCwd;
    std::vector<std::string> vecArgs;
};

class ExternalProgramTest : public testing::Test
{
protected:
    // The fixture owns the settings and publishes them through g_pSettings. PATH is saved before
    // any test changes it, so PrependPath and TearDown can rebuild it, and the working folder is
    // saved so tests can check that launching never changes it.
    void SetUp() override
    {
        CTraceLog::CreateInstance();
        m_pSettings = std::make_unique<CProgramSettings>(m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        m_strSavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("BXREC_FILE", m_strRecord.c_str(), 1);
        m_strSavedCwd = fs::current_path().string();
    }
    // Undoes SetUp in reverse: the launcher singleton goes before g_pSettings is cleared and the
    // settings freed, and the trace log goes last.
    void TearDown() override
    {
        for (const char* psz : {"BXREC_FILE", "BXREC_SLEEP_MS", "BXREC_REWRITE", "BXREC_STDOUT"}) ::unsetenv(psz);
        ::setenv("PATH", m_strSavedPath.c_str(), 1);
        CExternalProgram::DestroyInstance();
        g_pSettings = nullptr;
        m_pSettings.reset();
        CTraceLog::DestroyInstance();
    }
    // A copy of the stand-in under the given name in a folder of its own.
    std::string StandIn(const std::string& strFolder, const std::string& strName)
    {
        // strFolder must end in '/', because the name is appended directly; an existing folder is
        // left as it is.
        fs::create_directories(strFolder);
        const std::string strPath = strFolder + strName;
        // overwrite_existing lets a loop copy the same name into the same folder on each pass.
        fs::copy_file(BREXOVANT_ARG_RECORDER, strPath, fs::copy_options::overwrite_existing);
        return strPath;
    }
    // The new folder comes first, so its copies win over programs of the same name. The value is
    // built from the saved PATH, so repeated calls replace the prefix instead of stacking it.
    void PrependPath(const std::string& strFolder) { ::setenv("PATH", (strFolder + ":" + m_strSavedPath).c_str(), 1); }
    // The runs recorded so far (a handed-on program may still be writing: wait a little).
    std::vector<structRun> Runs(size_t nExpected = 0)
    {
        // With the default nExpected of 0 the condition already holds, so the record is read as it
        // stands.
        WaitUntil([&] { return Count() >= nExpected; });
        std::vector<structRun> runs;
        std::istringstream in(ReadBytes(m_strRecord));
        structRun run;
        for (std::string strLine; std::getline(in, strLine);) {
            // rfind(prefix, 0) == 0 is a prefix test. A name= line starts a new run and discards a
            // half-read one. Only blocks closed by "end" are kept, so a run still being written is
            // not returned.
            if (strLine.rfind("name=", 0) == 0) run = structRun{strLine.substr(5), {}, {}};
            else if (strLine.rfind("cwd=", 0) == 0) run.strCwd = strLine.substr(4);
            else if (strLine.rfind("arg=", 0) == 0) run.vecArgs.push_back(strLine.substr(4));
            else if (strLine == "end") runs.push_back(run);
        }
        return runs;
    }
    size_t Count()
    {
        // Before any program has run the record file does not exist, which counts as zero runs.
        const std::string s = fs::exists(m_strRecord) ? ReadBytes(m_strRecord) : std::string();
        size_t n = 0;
        // Counts "end\n" occurrences, stepping past each match; "…end\n…end\n" gives 2. A final
        // "end" whose line feed is not yet written is not counted.
        for (size_t pos = 0; (pos = s.find("end\n", pos)) != std::string::npos; pos += 4) ++n;
        return n;
    }

    // m_tools holds the program copies and the record file; m_runtime supplies the runtime folder
    // where the QR scanner's lock file lives.
    CTempDir m_data, m_program, m_tools;
    CRuntimeDir m_runtime;
    // Members are built in declaration order, so the folders exist before the context that uses
    // their paths, and each service exists before its scoped install.
    CProgramsContext m_context{m_data.Path(), m_program.Path()};
    CScopedService<CAppContextSeam> m_appContextInstalled{&m_context};
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    std::unique_ptr<CProgramSettings> m_pSettings;
    // Initialised after m_tools, whose folder it names.
    std::string m_strRecord = m_tools.File("record.txt");
    std::string m_strSavedPath, m_strSavedCwd;
};
}  // namespace

// Each name must reach the program as exactly one argument, byte for byte, including spaces,
// quotes and an empty name. If any were handed to a shell, the command substitutions would create
// the marker file. The program runs in its own folder, which has a space in it, while the test
// process's folder stays as it was.
TEST_F(ExternalProgramTest, FileArrivesAsOneUnchangedArgumentAndOnlyTheProgramChangesFolder)
{
    const std::string strProgram = StandIn(m_tools.Path() + "my programs/", "editor");
    const std::string strMarker = m_tools.File("X");
    const std::vector<std::string> vecFiles = {
        m_data.File("entry list.txt"), "it's \"quoted\".txt", "$(touch " + strMarker + ")",
        "`touch " + strMarker + "`; touch " + strMarker, ""};
    for (const std::string& strFile : vecFiles) CExternalProgram::GetInstance()->OpenWith(strProgram, strFile, false);
    // These launches are not waited for, so Runs polls until one record per file has arrived.
    const auto runs = Runs(vecFiles.size());
    ASSERT_EQ(runs.size(), vecFiles.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(runs[i].vecArgs.size(), 1u);
        EXPECT_EQ(runs[i].vecArgs[0], vecFiles[i]);
        // The recorded folder has no trailing slash, so one is added before comparing.
        EXPECT_EQ(runs[i].strCwd + "/", m_tools.Path() + "my programs/");
    }
    EXPECT_FALSE(fs::exists(strMarker));
    EXPECT_EQ(fs::current_path().string(), m_strSavedCwd);
}

// An empty program name does nothing and says nothing, whatever the third argument. A missing path
// and a missing bare name each give one prompt with error 2, and neither records a run.
TEST_F(ExternalProgramTest, EmptyProgramStartsNothingAndAMissingOneIsReported)
{
    CExternalProgram::GetInstance()->OpenWith("", m_data.File("a.txt"), true);
    CExternalProgram::GetInstance()->OpenWith("", m_data.File("a.txt"), false);
    EXPECT_EQ(m_prompt.Count(), 0u);
    CExternalProgram::GetInstance()->OpenWith(m_tools.File("missing/editor"), "a.txt", true);
    CExternalProgram::GetInstance()->OpenWith("no-such-program-brexovant", "a.txt", false);
    const auto calls = m_prompt.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The text names the program as it was given and the test process's current folder.
    EXPECT_EQ(calls[0].strText, "An error (2) occurred while processing external program. Brexovant recovered.\nProgram " +
                                    m_tools.File("missing/editor") + "\nCurrentPath " + m_strSavedCwd);
    EXPECT_NE(calls[1].strText.find("An error (2) occurred"), std::string::npos);
    EXPECT_NE(calls[1].strText.find("Program no-such-program-brexovant\n"), std::string::npos);
    EXPECT_EQ(Count(), 0u);
}

// Each pass resets the file to "old". The copied program sleeps nSleepMs, then writes "new" into
// the file. OpenWith must return only after that, with the new content readable. A quick-ending
// editor (300 ms) asks the race director to confirm the edit; a slow one (1500 ms) does not. A
// bare xdg-open is expected to ask even after 1500 ms.
TEST_F(ExternalProgramTest, WaitedForProgramIsReadBackAfterItEndedAndTheFileSettled)
{
    const std::string strFile = m_data.File("list.txt");
    struct Case { const char* pszName; int nSleepMs; bool bBareName; bool bConfirm; };
    for (const Case& c : {Case{"editor", 300, false, true}, Case{"editor", 1500, false, false},
                          Case{"xdg-open", 1500, true, true}}) {
        SCOPED_TRACE(std::string(c.pszName) + " " + std::to_string(c.nSleepMs));
        m_prompt.Clear();
        WriteBytes(strFile, "old");
        const std::string strProgram = StandIn(m_tools.Path() + "bin/", c.pszName);
        // Makes the bare name xdg-open resolve to the copy in bin.
        PrependPath(m_tools.Path() + "bin");
        ::setenv("BXREC_SLEEP_MS", std::to_string(c.nSleepMs).c_str(), 1);
        ::setenv("BXREC_REWRITE", "new", 1);
        const auto start = std::chrono::steady_clock::now();
        CExternalProgram::GetInstance()->OpenWith(c.bBareName ? c.pszName : strProgram, strFile, false);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(c.nSleepMs));
        EXPECT_EQ(ReadBytes(strFile), "new");
        const auto calls = m_prompt.Calls();
        // An editor that ended within the program's second of a quick end
        // handed the file on: the race director confirms. On a machine so
        // busy that the whole call took a second, the program may have seen
        // the end later; one that slept longer never counts as quick.
        if (c.bConfirm && !c.bBareName && waited >= std::chrono::seconds(1) && calls.empty()) continue;
        // Reached unless a confirm case with a full path took a second or more and produced no
        // prompt, as the comment above allows.
        ASSERT_EQ(calls.size(), c.bConfirm ? 1u : 0u);
        if (c.bConfirm) {
            EXPECT_EQ(calls[0].strText, CExternalProgram::ConfirmEditText(strFile));
        }
    }
}

// Browser and Video point at the copy and Notepad is empty, so exactly two runs are expected. They
// are sorted before comparing.
TEST_F(ExternalProgramTest, ConfiguredProgramsComeFromTheirSettings)
{
    const std::string strProgram = StandIn(m_tools.Path(), "tool");
    g_pSettings->Browser.Set(strProgram);
    g_pSettings->Notepad.Set("");
    g_pSettings->Video.Set(strProgram);
    CExternalProgram* p = CExternalProgram::GetInstance();
    p->OpenInBrowser("page.htm");
    p->OpenInNotepad("notes.txt", true);  // no editor configured: nothing
    p->OpenVideo("clip.mp4");
    // Neither is waited for, so they may record in either order.
    std::vector<std::vector<std::string>> vecSeen;
    for (const structRun& run : Runs(2)) vecSeen.push_back(run.vecArgs);
    std::sort(vecSeen.begin(), vecSeen.end());
    EXPECT_EQ(vecSeen, (std::vector<std::vector<std::string>>{{"clip.mp4"}, {"page.htm"}}));
}

// In three phases: the scanner is absent, then installed but locked by another process, then free.
TEST_F(ExternalProgramTest, QrHelperStartsOnlyWhenNotRunningAndAMissingOneIsToldAtTheButton)
{
    // Not installed: nothing starts. A queued practice's start says nothing;
    // the race setup's button tells the director what is missing and where.
    testing::internal::CaptureStderr();
    // Not installed: false, one stderr line naming the full expected path, and no prompt.
    EXPECT_FALSE(CExternalProgram::GetInstance()->StartQrHelper());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Brexovant: The QR scanner " + m_program.Path() + "BrexovaQR is not installed\n");
    EXPECT_EQ(m_prompt.Count(), 0u);
    // The race setup's button path prompts with QrHelperMissingText, and the full path sits on a
    // line of its own.
    CDefaultRaceSetupOpeners().StartQrHelper();
    EXPECT_EQ(Count(), 0u);
    ASSERT_EQ(m_prompt.Count(), 1u);
    const std::string strText = m_prompt.Calls()[0].strText;
    EXPECT_EQ(strText, CExternalProgram::QrHelperMissingText());
    EXPECT_NE(strText.find("not installed"), std::string::npos);
    EXPECT_NE(strText.find("\n" + m_program.Path() + "BrexovaQR\n"), std::string::npos) << strText;
    m_prompt.Clear();

    StandIn(m_program.Path(), "BrexovaQR");
    // A running scanner holds the lock.
    const std::string strLock = m_runtime.File("BrexovaQR.lock");
    // toChild carries the release byte to the child; toParent carries the child's "lock held"
    // byte.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child creates the lock file with mode 0600 and blocks in flock until it holds the
        // exclusive lock.
        const int fd = ::open(strLock.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        char c = 1;
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child holds the lock, so StartQrHelper cannot run before the lock is taken.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    CExternalProgram::GetInstance()->StartQrHelper();
    // Gives a wrongly started scanner time to record before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Count(), 0u);
    (void)!::write(toChild[1], &c, 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

    // With the lock free, the button starts the scanner by its full path in the program folder and
    // asks nothing.
    CDefaultRaceSetupOpeners().StartQrHelper();
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].strName, m_program.Path() + "BrexovaQR");
    EXPECT_EQ(m_prompt.Count(), 0u);
}

// PATH holds only bin, which starts out absent, so each finder sees exactly the copies placed
// there.
TEST_F(ExternalProgramTest, ProgramFinders)
{
    const std::string strBin = m_tools.Path() + "bin/";
    ::setenv("PATH", strBin.c_str(), 1);
    CExternalProgram* p = CExternalProgram::GetInstance();
    // Browser and HTML editor fall back to xdg-open; the spreadsheet finder has no fallback and
    // returns empty.
    EXPECT_EQ(p->FindBrowser(), "xdg-open");
    EXPECT_EQ(p->FindSpreadsheet(), "");
    EXPECT_EQ(p->FindHtmlEditor(), "xdg-open");
    StandIn(strBin, "gnumeric");
    StandIn(strBin, "lowriter");
    EXPECT_EQ(p->FindSpreadsheet(), strBin + "gnumeric");
    StandIn(strBin, "localc");
    // Once both spreadsheet names exist, the second one copied wins over the first.
    EXPECT_EQ(p->FindSpreadsheet(), strBin + "localc");
    EXPECT_EQ(p->FindHtmlEditor(), strBin + "lowriter");
    EXPECT_EQ(p->DefaultUserEntry(), "");
    // UserStats exists in the data folder but is not a copy of the program, so it is not offered.
    WriteBytes(m_data.File("UserStats"), "not a program");
    EXPECT_EQ(p->DefaultUserStats(), "");
    StandIn(m_data.Path(), "UserEntry");
    EXPECT_EQ(p->DefaultUserEntry(), m_data.File("UserEntry"));
    EXPECT_EQ(p->DefaultNotepad(), "xdg-open");
    EXPECT_EQ(p->DefaultVideoPlayer(), "xdg-open");
}

// Field codes %U, %u, %f and %F become the file as one argument. %c and %i are dropped and %%
// becomes %. A quoted program path with spaces stays one word, and escaped quotes inside quotes
// are unescaped. A command with no file code gets the file appended, and an empty command gives no
// words.
TEST_F(ExternalProgramTest, DesktopDefaultProgramForAFileType)
{
    struct Case { const char* pszExec; std::vector<std::string> expected; };
    for (const Case& c : std::vector<Case>{
             {"gimp-2.10 %U", {"gimp-2.10", "F"}},
             {"\"/opt/my app/run\" --edit %f --name %c", {"/opt/my app/run", "--edit", "F", "--name"}},
             {"viewer", {"viewer", "F"}},
             {"tool --percent=100%% %i %F", {"tool", "--percent=100%", "F"}},
             {"\"quoted \\\"arg\\\"\" %u", {"quoted \"arg\"", "F"}},
             {"", {}}}) {
        SCOPED_TRACE(c.pszExec);
        EXPECT_EQ(CExternalProgram::ExpandDesktopExec(c.pszExec, "F"), c.expected);
    }
    // The desktop names its program through xdg-mime and a desktop entry.
    const std::string strBin = m_tools.Path() + "bin/";
    fs::create_directories(strBin);
    // The script answers "filetype" (its $2) with image/png and "default" with bxtest.desktop.
    WriteBytes(strBin + "xdg-mime", "#!/bin/sh\ncase \"$2\" in filetype) echo image/png;; default) echo bxtest.desktop;; esac\n");
    // owner_all makes the script executable so the launcher can run it from PATH.
    fs::permissions(strBin + "xdg-mime", fs::perms::owner_all);
    PrependPath(strBin);
    const std::string strApps = m_tools.Path() + "share/applications/";
    fs::create_directories(strApps);
    // Only the Exec line in the [Desktop Entry] group is used; the action group's Exec=wrong must
    // be ignored.
    WriteBytes(strApps + "bxtest.desktop", std::string("[Desktop Entry]\nName=Test\nExec=\"") +
                                               BREXOVANT_ARG_RECORDER + "\" --open %f\n[Desktop Action x]\nExec=wrong\n");
    ::setenv("XDG_DATA_HOME", (m_tools.Path() + "share").c_str(), 1);
    const std::string strImage = m_data.File("my picture.png");
    // The file path, which holds a space, replaces %f as one word.
    EXPECT_EQ(CExternalProgram::GetInstance()->DefaultProgramFor(strImage),
              (std::vector<std::string>{BREXOVANT_ARG_RECORDER, "--open", strImage}));
    EXPECT_TRUE(CExternalProgram::GetInstance()->OpenWithDefaultProgram(strImage, false));
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].vecArgs, (std::vector<std::string>{"--open", strImage}));
    // An entry name that is a path is not followed.
    WriteBytes(strBin + "xdg-mime", "#!/bin/sh\ncase \"$2\" in filetype) echo image/png;; default) echo ../x.desktop;; esac\n");
    // The returned entry name "../x.desktop" contains a path, so no program is found.
    EXPECT_TRUE(CExternalProgram::GetInstance()->DefaultProgramFor(strImage).empty());
    ::unsetenv("XDG_DATA_HOME");
}

// A start folder defaults to the data folder plus the purpose name, except Language, which lives
// in the program folder, and a leading "./" is dropped. Remembering a file stores its folder under
// [Path] in the ini file. A name without a folder stores an empty value. Backslashes in a stored
// value are read as forward slashes.
TEST_F(ExternalProgramTest, FileDialogsOpenWhereTheSamePurposeWasLast)
{
    const std::string strClub = m_tools.Path() + "Setups/Club.ini";
    EXPECT_EQ(FileDialogStartFolder("Setups"), m_data.Path() + "Setups/");
    RememberFileDialogFolder(strClub, "Setups");
    EXPECT_EQ(GetPrivateProfileString("Path", "Setups", "", m_context.GetIniFileName()), m_tools.Path() + "Setups/");
    EXPECT_EQ(FileDialogStartFolder("Setups"), m_tools.Path() + "Setups/");
    EXPECT_EQ(FileDialogStartFolder("EntryLists"), m_data.Path() + "EntryLists/");
    EXPECT_EQ(FileDialogStartFolder("Language"), m_program.Path() + "Language/");
    EXPECT_EQ(FileDialogStartFolder("./History"), m_data.Path() + "History/");
    RememberFileDialogFolder("NoFolder.ini", "Drivers");
    EXPECT_EQ(GetPrivateProfileString("Path", "Drivers", "?", m_context.GetIniFileName()), "");
    // A remembered folder written the old way still works.
    WritePrivateProfileString("Path", "Sound", "C:\\Brexovant\\Sound\\", m_context.GetIniFileName());
    EXPECT_EQ(FileDialogStartFolder("Sound"), "C:/Brexovant/Sound/");

    struct Case { const char* pszFilter; const char* pszQt; };
    // Pipe-separated description and pattern pairs ending in "||" become Qt filters: semicolons
    // between patterns become spaces, "*.*" becomes "*", and filters are joined with ";;".
    for (const Case& c : {Case{"All Files (*.*)|*.*||", "All Files (*.*) (*)"},
                          Case{"Drivers|*.jpg;*.bmp;*.txt|All Files (*.*)|*.*||",
                               "Drivers (*.jpg *.bmp *.txt);;All Files (*.*) (*)"},
                          Case{"Race setup (*.ini)|*.ini||", "Race setup (*.ini) (*.ini)"},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.pszFilter);
        EXPECT_EQ(FileDialogFilterToQt(c.pszFilter), c.pszQt);
    }
}

}  // namespace ExternalProgramTests
