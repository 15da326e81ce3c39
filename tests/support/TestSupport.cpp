/*
 * Holds shared helpers for the tests. A run-wide temp folder takes over TMPDIR, and per-test temp
 * folders sit inside it. Other helpers read and write whole files as bytes and run a function as
 * another user in a forked child, reporting how that child ended. There is also a prompt fake that
 * records every call and hands out queued answers, along with polling, killing a child part way
 * through its work and scoped environment variables. The forked helpers read the child's output
 * through a pipe until end of file, and only then reap the child.
 */
#include "TestSupport.h"

#if defined(__SANITIZE_THREAD__)
// Set when GCC's macro or clang's feature test reports ThreadSanitizer; it decides
// kThreadSanitizer below.
#define BX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BX_TSAN 1
#endif
#endif

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Processes/ServiceModule.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

CRunTempFolder::CRunTempFolder(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return;
    std::string strTemplate = (std::filesystem::temp_directory_path() / "bxrun-XXXXXX").string();
    // If no folder can be made, m_strPath stays empty and TMPDIR is left as it was.
    if (!::mkdtemp(strTemplate.data())) return;
    // As the system's temp folder: tests run programs as other users too.
    ::chmod(strTemplate.c_str(), 01777);
    m_strPath = strTemplate;
    // The old value is kept in an optional, so the destructor can tell an empty setting from no
    // setting and unset TMPDIR in the latter case.
    if (const char* pszOld = std::getenv("TMPDIR")) m_strOldTmpDir = pszOld;
    ::setenv("TMPDIR", m_strPath.c_str(), 1);
}

CRunTempFolder::~CRunTempFolder()
{
    if (m_strPath.empty()) return;
    if (m_strOldTmpDir) ::setenv("TMPDIR", m_strOldTmpDir->c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

CTempDir::CTempDir()
{
    std::string strTemplate = (std::filesystem::temp_directory_path() / "bxtest-XXXXXX").string();
    char* p = ::mkdtemp(strTemplate.data());
    // The path ends with '/', so callers append file names directly.
    m_strPath = std::string(p ? p : "/tmp") + "/";
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

std::string ReadBytes(const std::string& strPath)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

std::string HexText(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    // Two lowercase digits per byte, high nibble first: {0x0a, 0xff} gives "0aff".
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The user and group id the forked child switches to, and the owner GiveToOtherUser sets.
const unsigned kOtherUserId = 65534;

namespace {
#ifdef BX_TSAN
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
}  // namespace

bool ToolsRequired()
{
    const char* pszRequired = std::getenv("BREXOVANT_TOOLS_REQUIRED");
    // Only the exact value "1" counts; any other value, or none, means tools may be missing.
    return pszRequired && std::string(pszRequired) == "1";
}

const char* const kNoOtherUser =
    "cannot run as another user here: run the suite as root, without ThreadSanitizer, to test this";

namespace {
// Runs fn as the other user in a forked child: its text and how it ended
// (waitpid's status); nothing when no other user can be played.
std::optional<std::pair<std::string, int>> RunForkedAsOtherUser(const std::function<std::string()>& fn)
{
    // Gives nothing unless the process runs as effective root and is built without
    // ThreadSanitizer.
    if (::geteuid() != 0 || kThreadSanitizer) return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Supplementary groups go first, then the group, then the user; after setuid the child
        // could no longer change its group. Exit code 77 tells the parent that switching failed,
        // and the parent then returns nothing.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUserId) != 0 || ::setuid(kOtherUserId) != 0) ::_exit(77);
        const std::string strResult = fn();
        size_t nDone = 0;
        // write may take only part of the text, so the loop goes on from where the last write
        // stopped; a failed write ends the child with code 3.
        while (nDone < strResult.size()) {
            ssize_t n = ::write(fds[1], strResult.data() + nDone, strResult.size() - nDone);
            if (n <= 0) ::_exit(3);
            nDone += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string strResult;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        strResult.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int nStatus = 0;
    // Retried while interrupted by a signal, so the child is always reaped.
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 77) return std::nullopt;
    return std::make_pair(strResult, nStatus);
}
}  // namespace

std::optional<std::string> RunAsOtherUser(const std::function<std::string()>& fn)
{
    const auto run = RunForkedAsOtherUser(fn);
    if (!run) return std::nullopt;
    const auto& [strResult, nStatus] = *run;
    // Only exit code 0 hands back the child's text as it is. Any other end becomes a message, for
    // example "child ended with exit code 3: " followed by whatever text arrived.
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) return strResult;
    std::string strEnd = WIFEXITED(nStatus)     ? "with exit code " + std::to_string(WEXITSTATUS(nStatus))
                         : WIFSIGNALED(nStatus) ? "by signal " + std::to_string(WTERMSIG(nStatus)) + " (" +
                                                      ::strsignal(WTERMSIG(nStatus)) + ")"
                                                : "with status " + std::to_string(nStatus);
    // When the other user cannot reach the program's modules, that reason is appended, since it is
    // a common cause of such a failure.
    const std::string strModules = WhyOtherUserCannotOpenModules();
    if (!strModules.empty()) strEnd += "; " + strModules;
    return "child ended " + strEnd + ": " + strResult;
}

std::string WhyOtherUserCannotOpenModules(const std::string& strProgramFile)
{
    std::string strProgram = strProgramFile;
    if (strProgram.empty()) {
        std::error_code ec;
        // Without a program file, the running executable is used, read from /proc/self/exe.
        strProgram = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    }
    // The first folder a module is looked in that the other user cannot
    // search; nothing when it can search one, or none is there.
    const auto run = RunForkedAsOtherUser([&] {
        std::string strClosed;
        for (const std::string& strFolder : ServiceModuleFolders(strProgram)) {
            // One folder the other user can search is enough, and the result is then empty.
            // Missing folders are passed over, and only the first folder closed for another reason
            // is reported.
            if (::access(strFolder.c_str(), X_OK) == 0) return std::string();
            if (errno != ENOENT && strClosed.empty()) strClosed = strFolder + ": " + std::strerror(errno);
        }
        return strClosed;
    });
    // Nothing is reported when the child cannot run (not root, or ThreadSanitizer) or found no
    // closed folder.
    if (!run || run->first.empty()) return std::string();
    return "user " + std::to_string(kOtherUserId) + " cannot open the program's modules (" + run->first +
           "): a folder on their way is closed to other users (a home folder of mode 0700); build in a folder "
           "they may enter to run this test";
}

void GiveToOtherUser(const std::string& strPath)
{
    // When the owner cannot be changed, the path is opened to everyone instead.
    if (::chown(strPath.c_str(), kOtherUserId, kOtherUserId) != 0) ::chmod(strPath.c_str(), 0777);
}

std::string SourceDir()
{
    const char* p = std::getenv("BREXOVANT_TEST_SOURCE");
    // A non-empty environment value wins over the folder compiled in.
    if (p && *p) return p;
    return BREXOVANT_TEST_SOURCE_DIR;
}

namespace {
structPromptCall MakeCall(const std::string& strText, const std::string& strCaption, EPromptKind eKind,
                          const std::string& strDefault = std::string())
{
    structPromptCall call;
    call.strText = strText;
    call.strCaption = strCaption;
    call.eKind = eKind;
    call.strDefault = strDefault;
    return call;
}
}  // namespace

int CRecordingPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    std::lock_guard<std::mutex> lock(m_lock);
    structPromptCall call = MakeCall(strText, strCaption, EPromptKind::Box);
    call.nFlags = nFlags;
    m_calls.push_back(call);
    // Queued answers are used first in first out; once none is left, DefaultAnswer chooses from
    // the flags.
    if (!m_answers.empty()) {
        int n = m_answers.front();
        m_answers.pop_front();
        return n;
    }
    return DefaultAnswer(nFlags);
}

void CRecordingPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    std::lock_guard<std::mutex> lock(m_lock);
    structPromptCall call = MakeCall(strText, strCaption, EPromptKind::Box);
    call.bNonModal = true;
    m_calls.push_back(call);
}

void CRecordingPrompt::NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                                  std::function<void()> onClosed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    structPromptCall call;
    call.strText = strText;
    call.strCaption = strCaption;
    call.bNonModal = true;
    m_calls.push_back(call);
    // onClosed is kept until CloseBoxes runs it.
    m_openBoxes.push_back(std::move(onClosed));
}

size_t CRecordingPrompt::OpenBoxes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_openBoxes.size();
}

void CRecordingPrompt::CloseBoxes()
{
    std::vector<std::function<void()>> boxes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The callbacks are taken under the lock but run outside it, so one of them may call back
        // into this prompt without deadlocking on the mutex.
        boxes.swap(m_openBoxes);
    }
    for (auto& onClosed : boxes)
        if (onClosed) onClosed();
}

void CRecordingPrompt::FatalMessage(const std::string& strText)
{
    std::lock_guard<std::mutex> lock(m_lock);
    structPromptCall call = MakeCall(strText, "Brexovant", EPromptKind::Box);
    call.bFatal = true;
    m_calls.push_back(call);
}

std::shared_ptr<CMessageWindow> CRecordingPrompt::ShowMessageWindow(const std::string& strText)
{
    // The window is kept in m_windows, so the test can later list and close it.
    auto pWindow = std::make_shared<CMessageWindow>(strText);
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(MakeCall(strText, "", EPromptKind::MessageWindow));
    m_windows.push_back(pWindow);
    return pWindow;
}

std::optional<std::string> CRecordingPrompt::RecordPrompt(structPromptCall call)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(call);
    // Queued texts are used first in first out; a queued std::nullopt is returned as it is, and
    // with an empty queue the call's default is the answer.
    if (m_texts.empty()) return call.strDefault;
    std::optional<std::string> answer = m_texts.front();
    m_texts.pop_front();
    return answer;
}

std::optional<std::string> CRecordingPrompt::PromptText(const std::string& strTitle, const std::string& strPrompt,
                                                        const std::string& strDefault)
{
    return RecordPrompt(MakeCall(strPrompt, strTitle, EPromptKind::Text, strDefault));
}

std::optional<std::string> CRecordingPrompt::PromptHighScoreName(const std::string& strLaneText,
                                                                 const std::string& strName)
{
    return RecordPrompt(MakeCall(strLaneText, AppContext().GetText(749), EPromptKind::HighScoreName, strName));
}

std::optional<std::string> CRecordingPrompt::PromptErrorDescription(const std::string& strPrompt)
{
    return RecordPrompt(MakeCall(strPrompt, RTE_DLG_CAPTION, EPromptKind::ErrorDescription));
}

void CRecordingPrompt::QueueText(std::optional<std::string> answer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts.push_back(std::move(answer));
}

std::vector<std::shared_ptr<CMessageWindow>> CRecordingPrompt::MessageWindows()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_windows;
}

void CRecordingPrompt::CloseMessageWindows()
{
    // MessageWindows() copies the list under the lock; the windows are marked closed outside it.
    for (const auto& pWindow : MessageWindows()) pWindow->MarkClosed();
}

void CRecordingPrompt::QueueAnswer(int nAnswer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.push_back(nAnswer);
}

std::vector<structPromptCall> CRecordingPrompt::Calls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

size_t CRecordingPrompt::Count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.size();
}

void CRecordingPrompt::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the recorded calls are cleared; queued answers, texts, open boxes and windows stay.
    m_calls.clear();
}

// m_context is built from m_dir's path, so m_dir must be declared before m_context, since members
// are built in declaration order.
CFoundationFixture::CFoundationFixture() : m_context(m_dir.Path())
{
    CTraceLog::CreateInstance();
}

CFoundationFixture::~CFoundationFixture()
{
    CTraceLog::DestroyInstance();
}

bool WaitForThreadNamed(const std::string& strName, int nTimeoutMs)
{
    return WaitUntil(
        [&] {
            std::error_code ec;
            // Linux lists each thread of the process under /proc/self/task, with its name in comm;
            // names longer than 15 characters are cut there, so they never match.
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
                std::string strComm;
                std::getline(std::ifstream(entry.path() / "comm"), strComm);
                if (strComm == strName) return true;
            }
            return false;
        },
        nTimeoutMs);
}

bool WaitUntil(const std::function<bool()>& condition, int nTimeoutMs, const std::function<void()>& fnMeanwhile)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // The condition is checked before any wait, so a true condition returns at once. A timeout of
    // 0 still checks it once before giving up.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // fnMeanwhile takes the place of the 5 ms sleep, which lets the caller pump work between
        // checks.
        if (fnMeanwhile) fnMeanwhile();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void KillWhileWorking(const std::function<void(const std::function<void()>& fnUnderWay)>& fnWork,
                      unsigned nMicroseconds)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        const int fdUnderWay = fds[1];
        // fnWork calls this at the point it wants to be killed after, and the parent learns of it
        // through the pipe's single byte. Exit 121 means fnWork returned without being killed, and
        // 120 means the byte could not be written.
        fnWork([fdUnderWay] {
            const char c = 1;
            if (::write(fdUnderWay, &c, 1) != 1) ::_exit(120);
        });
        ::_exit(121);
    }
    ::close(fds[1]);
    char c = 0;
    // The parent closed its write end, so a child that ends without signalling makes read return 0
    // instead of blocking.
    const ssize_t nRead = ::read(fds[0], &c, 1);
    ::close(fds[0]);
    if (nRead == 1) ::usleep(static_cast<useconds_t>(nMicroseconds));
    ::kill(pid, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ASSERT_EQ(nRead, 1) << "the child never got under way";
    ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the child ended by itself, "
                                      << (WIFEXITED(nStatus) ? "exit code " + std::to_string(WEXITSTATUS(nStatus))
                                                             : "wait status " + std::to_string(nStatus));
}

CScopedEnv::CScopedEnv(const char* pszName, const std::string& strValue) : m_strName(pszName)
{
    if (const char* psz = std::getenv(pszName)) m_strOld = psz;
    ::setenv(pszName, strValue.c_str(), 1);
    // tzset makes the C time functions read the new zone now; the destructor does the same after
    // restoring it.
    if (m_strName == "TZ") ::tzset();
}

CScopedEnv::~CScopedEnv()
{
    if (m_strOld)
        ::setenv(m_strName.c_str(), m_strOld->c_str(), 1);
    else
        ::unsetenv(m_strName.c_str());
    if (m_strName == "TZ") ::tzset();
}

// XDG_RUNTIME_DIR points at this object's path for its lifetime, and m_env restores the old value
// when it goes.
CRuntimeDir::CRuntimeDir() : m_env("XDG_RUNTIME_DIR", Path()) {}
