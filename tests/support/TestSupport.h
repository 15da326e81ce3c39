// Shared helpers for the tests: a private temporary data folder, a context
// pointing the foundation at it, and a recording prompt with scripted answers.
#pragma once

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temp folder, removed on destruction.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    const std::string& Path() const { return m_strPath; }  // ends with '/'
    std::string File(const std::string& strName) const { return m_strPath + strName; }

private:
    std::string m_strPath;
};

// The temp folder of one run of a test program, made first thing in main():
// TMPDIR names it for the run, so every folder the tests, their peers
// (servers, browsers) and the copies of the program a death test starts make
// in the temp folder lies inside it, and it goes with the run, whatever a
// test or a copy that ended at once left there. A copy of the program a
// death test starts uses the run's folder it was given.
class CRunTempFolder
{
public:
    CRunTempFolder(int argc, char** argv);
    ~CRunTempFolder();
    CRunTempFolder(const CRunTempFolder&) = delete;
    CRunTempFolder& operator=(const CRunTempFolder&) = delete;

private:
    std::string m_strPath;  // empty in a death test's copy
    std::optional<std::string> m_strOldTmpDir;
};

// Sets an environment variable for its lifetime and puts it back after
// (tzset() is called again for TZ).
class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const std::string& strValue);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_strOld;
};

// A data folder a test shares with the fresh process a death test runs it
// again in (the "threadsafe" style runs the test from its start): the test
// makes it and names it in the environment variable, the copy finds it there.
class CFolderSharedWithDeathTest
{
public:
    explicit CFolderSharedWithDeathTest(const char* pszVariable)
    {
        if (!std::getenv(pszVariable)) {
            m_folder.emplace();
            m_named.emplace(pszVariable, m_folder->Path());
        }
        m_strPath = std::getenv(pszVariable);
    }
    const std::string& Path() const { return m_strPath; }  // ends with '/'

private:
    std::optional<CTempDir> m_folder;
    std::optional<CScopedEnv> m_named;
    std::string m_strPath;
};

// A fresh folder that stands as $XDG_RUNTIME_DIR (the QR socket, the
// companion's socket) for its lifetime; the variable is put back after.
class CRuntimeDir : public CTempDir
{
public:
    CRuntimeDir();

private:
    CScopedEnv m_env;
};

// The calendar (Platform/TimeAndThreads/Calendar.h) stands at this local time while the
// object lives, and what stood before is put back after. A test moves the
// time through Now(), while no other thread reads the calendar. The day of
// the week is what Now() holds (0, Sunday, unless a test sets it).
class CFixedCalendar
{
public:
    explicit CFixedCalendar(const structLocalTime& now) : m_now(now) {}
    CFixedCalendar(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0,
                   int nMilliseconds = 0)
        : CFixedCalendar(structLocalTime{nYear, nMonth, nDay, nHour, nMinute, nSecond, nMilliseconds})
    {
    }
    CFixedCalendar(const CFixedCalendar&) = delete;
    CFixedCalendar& operator=(const CFixedCalendar&) = delete;
    structLocalTime& Now() { return m_now; }

private:
    structLocalTime m_now;
    CScopedHook<CCalendarSourceHook> m_installed{[this] { return m_now; }};
};

// Reads or writes a file's raw bytes.
std::string ReadBytes(const std::string& strPath);
void WriteBytes(const std::string& strPath, const std::string& strBytes);
// Bytes as lower-case hex digits, two a byte (what the scripted link peers read).
std::string HexText(const std::vector<std::uint8_t>& bytes);
// Checks the condition until it holds; false when it still does not after
// nTimeoutMs. Between two checks it runs fnMeanwhile, the work this thread
// owes what the test waits for (the window tests pass PumpEvents, which runs
// the Qt event loop; a race harness passes a tick of the main window), or,
// without one, sleeps 5 ms. The tests' one wait for a condition with a time
// limit.
bool WaitUntil(const std::function<bool()>& condition, int nTimeoutMs = 10000,
               const std::function<void()>& fnMeanwhile = {});
// Whether a thread of this process carries the name (/proc/self/task/*/comm),
// waiting up to nTimeoutMs for one to take it.
bool WaitForThreadNamed(const std::string& strName, int nTimeoutMs = 3000);
// The source tree (for shipped resources and seed files).
std::string SourceDir();

// Runs fn in a forked child as the user and group 65534 (root bypasses file
// permissions, so a test of what a user without rights meets needs another
// user) and returns the text fn returned; nothing when the suite cannot
// switch users (not run as root), and under ThreadSanitizer, which cannot
// follow a forked child of a program with threads that starts threads of its
// own (it mistakes their ids for the parent's). fn must not use test
// assertions: it describes what it saw in its text, and the caller checks
// that. kNoOtherUser is the reason a test skips without it.
extern const unsigned kOtherUserId;
extern const char* const kNoOtherUser;
// When the child ends otherwise than by returning, the text says how (its
// exit code or signal) and why, where this is known, before what fn returned.
std::optional<std::string> RunAsOtherUser(const std::function<std::string()>& fn);
// Why that user cannot open the program's modules (a folder on their way is
// closed to others: the build folder in a home folder of mode 0700), so that
// a step run as that user which opens them fails; empty when it can, when
// there are none, or when no other user can be played. strProgramFile: the
// program whose modules (empty: this one).
std::string WhyOtherUserCannotOpenModules(const std::string& strProgramFile = std::string());
// True where the test command installed the tests' tools (servers, the
// browser and its driver, the X server, the locales) and says so in the
// environment (BREXOVANT_TOOLS_REQUIRED=1).
bool ToolsRequired();
// Ends a test whose tool is missing or does not start, followed by why
// ("<< strWhy"): skipped, or failed where the tools are required, since
// there a skip would hide a test that no longer runs. A test skipped for
// any other reason (no root, a limit of the machine) uses GTEST_SKIP.
#define SKIP_WITHOUT_TOOL()                                                                                      \
    return ::testing::internal::AssertHelper(                                                                    \
               ToolsRequired() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip,    \
               __FILE__, __LINE__,                                                                               \
               ToolsRequired() ? "a tool the test command installed is missing or does not start" : "Skipped") = \
               ::testing::Message()
// Gives a folder to that user (owner and group).
void GiveToOtherUser(const std::string& strPath);

// Forks a child that runs fnWork, kills it (SIGKILL) nMicroseconds after it
// is under way and reaps it: for the tests of what a write cut short by a
// kill leaves behind. fnWork works for ever and calls the function it is
// handed once, when its first round is done (a child that cannot tell the
// parent so ends with exit code 120, one whose fnWork returns with 121). Fails
// the test fatally when the child does not start, never gets under way or
// ends other than by the kill: call it in ASSERT_NO_FATAL_FAILURE.
void KillWhileWorking(const std::function<void(const std::function<void()>& fnUnderWay)>& fnWork,
                      unsigned nMicroseconds);

class CTestAppContext : public CDefaultAppContext
{
public:
    explicit CTestAppContext(const std::string& strDataPath) : CDefaultAppContext(strDataPath) {}
    std::string GetProgramPath() override { return SourceDir() + "/Resources/"; }
};

// What a recorded call showed: a box (modal, non-modal or fatal), or one of
// the program's own windows.
enum class EPromptKind { Box, MessageWindow, Text, HighScoreName, ErrorDescription };

struct structPromptCall
{
    std::string strText;     // box text, message, question, lane text or prompt
    std::string strCaption;  // caption or title
    unsigned nFlags = 0;
    bool bNonModal = false;
    bool bFatal = false;
    EPromptKind eKind = EPromptKind::Box;
    std::string strDefault;  // what a prompt's field started with
};

// Records every box and window; boxes answer from a script, else with the
// default button; prompts answer from their own script (a text is OK with
// that text, nullopt is Cancel), else with OK on what their field started
// with. Message windows stay open until the test closes them.
class CRecordingPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override;
    void NonModalMessage(const std::string& strText, const std::string& strCaption) override;
    // Recorded like NonModalMessage; the box stays open until CloseBoxes.
    void NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                    std::function<void()> onClosed) override;
    void FatalMessage(const std::string& strText) override;
    std::shared_ptr<CMessageWindow> ShowMessageWindow(const std::string& strText) override;
    std::optional<std::string> PromptText(const std::string& strTitle, const std::string& strPrompt,
                                          const std::string& strDefault) override;
    std::optional<std::string> PromptHighScoreName(const std::string& strLaneText,
                                                   const std::string& strName = std::string()) override;
    std::optional<std::string> PromptErrorDescription(const std::string& strPrompt = RTE_DLG_PROMPT) override;

    // Boxes shown until closed that are still open; closing runs their notices.
    size_t OpenBoxes();
    void CloseBoxes();

    void QueueAnswer(int nAnswer);
    void QueueText(std::optional<std::string> answer);
    std::vector<structPromptCall> Calls();
    size_t Count();
    void Clear();
    // The message windows shown so far, oldest first.
    std::vector<std::shared_ptr<CMessageWindow>> MessageWindows();
    // Dismisses every message window still open (as OK would).
    void CloseMessageWindows();

private:
    std::optional<std::string> RecordPrompt(structPromptCall call);

    std::mutex m_lock;
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_texts;
    std::vector<structPromptCall> m_calls;
    std::vector<std::shared_ptr<CMessageWindow>> m_windows;
    std::vector<std::function<void()>> m_openBoxes;
};

// Installs a temporary data folder, its context, a recording prompt and a
// fresh trace ring for one test; undoes all of it afterwards.
class CFoundationFixture
{
public:
    CFoundationFixture();
    ~CFoundationFixture();
    CTempDir m_dir;
    CTestAppContext m_context;
    CRecordingPrompt m_prompt;
    CScopedService<CAppContextSeam> m_appContextInstalled{&m_context};
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    // A failed check writes its report, as in the program.
    CScopedHook<CFatalReportHook> m_fatalReportInstalled{CErrorReport::FatalReportWriter()};
};
