/*
 * Starts other programs from argument vectors through SpawnProgram, once per call. Each start is
 * either left running (handed to ReapInBackground) or waited for while the process-wide wait pump
 * runs. After a waited program ends, the user is asked to confirm the edit when the program was
 * xdg-open or ended within a second. The code then waits until the file's size and modification
 * time stop changing. The program for each job comes from a settings entry, and the finders search
 * PATH or the data folder. The desktop's default program is resolved through xdg-mime and the Exec
 * line of a desktop entry. The class is a singleton created on first GetInstance and freed by
 * DestroyInstance.
 */
#include "CoreCode/Desktop/ExternalProgram.h"

#include "CoreCode/Desktop/WaitPump.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Processes/ProcessLauncher.h"
#include "Platform/Sockets/QrSocket.h"

#include "BuildConfig.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

// Set by the first GetInstance and cleared by DestroyInstance; there is no lock, so both calls
// must come from one thread.
CExternalProgram* CExternalProgram::s_pInstance = nullptr;

namespace {
// A program that ends sooner than this most likely handed the file on.
constexpr auto kQuickEnd = std::chrono::milliseconds(1000);
// The file counts as settled when two looks 100 ms apart agree; at most this long.
constexpr int kSettlePollMs = 100;
// With a 100 ms poll and a 5000 ms limit, the file is checked at most 50 times before the wait
// gives up without a message.
constexpr int kSettleMaxMs = 5000;

// The program a setting names for a job (empty without a settings store).
std::string ConfiguredProgram(CPersistCString CProgramSettings::*pItem)
{
    // The member pointer picks which setting is read. Without a settings store the result is
    // empty, which OpenWith treats as "nothing configured".
    return g_pSettings ? (g_pSettings->*pItem).Get() : std::string();
}

bool IsExecutableFile(const std::string& strPath)
{
    struct stat st {};
    // Requires a regular file that this process may execute; a directory with its x bit set fails
    // the S_ISREG test.
    return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(strPath.c_str(), X_OK) == 0;
}

// The first of the names found on PATH, with its full path; empty when none.
std::string FindOnPath(std::initializer_list<const char*> names)
{
    const char* pszPath = std::getenv("PATH");
    // The fallback list is used only when PATH is unset. A PATH that is set but empty yields no
    // directories, so nothing is found.
    const std::string strPath = pszPath ? pszPath : "/usr/local/bin:/usr/bin:/bin";
    // Names are tried in the given order, each through every directory. For example, "localc" in
    // the last PATH entry wins over "gnumeric" in the first.
    for (const char* pszName : names) {
        std::stringstream ss(strPath);
        std::string strDir;
        while (std::getline(ss, strDir, ':')) {
            // An empty entry (from "::" or a leading ':') is skipped rather than taken as the
            // current directory.
            if (strDir.empty()) continue;
            const std::string strCandidate = strDir + (strDir.back() == '/' ? "" : "/") + pszName;
            if (IsExecutableFile(strCandidate)) return strCandidate;
        }
    }
    return std::string();
}

// Size and modification time, or nothing when the file is not there.
std::string FileStamp(const std::string& strFile)
{
    struct stat st {};
    // A missing file gives the empty stamp, so a file that stays missing counts as settled at the
    // first poll.
    if (::stat(strFile.c_str(), &st) != 0) return std::string();
    // Joins size and nanosecond mtime into one text, so one string comparison detects either a
    // rewrite or a change in length.
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

void WaitForFileToSettle(const std::string& strFile)
{
    // No file to watch (the QR helper is started without one): nothing to wait for.
    if (strFile.empty()) return;
    std::string strLast = FileStamp(strFile);
    for (int nWaited = 0; nWaited < kSettleMaxMs; nWaited += kSettlePollMs) {
        WaitPump().Pump(kSettlePollMs);
        const std::string strNow = FileStamp(strFile);
        // Two equal stamps 100 ms apart end the wait. Each change restarts the comparison from the
        // newest stamp, but the 5000 ms limit still counts from the first poll.
        if (strNow == strLast) return;
        strLast = strNow;
    }
}
}  // namespace

CExternalProgram* CExternalProgram::GetInstance()
{
    // Created lazily with no lock; callers are expected to use it from one thread.
    if (!s_pInstance) s_pInstance = new CExternalProgram();
    return s_pInstance;
}

void CExternalProgram::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

std::string CExternalProgram::ConfirmEditText(const std::string& strFile)
{
    return "The file was handed to another program:\n" + strFile +
           "\n\nWhen you have finished with it there, save it, close it and click OK.";
}

void CExternalProgram::ReportError(int nCode, const std::string& strProgram)
{
    TRACE_ENTER();
    std::error_code ec;
    // The error_code overload returns an empty path instead of throwing, so building the report
    // cannot itself throw.
    const std::string strCurrent = std::filesystem::current_path(ec).string();
    char szText[256];
    // snprintf truncates to the 256-byte buffer, and the code fits easily in the fixed text.
    std::snprintf(szText, sizeof szText, "An error (%d) occurred while processing external program. Brexovant recovered.",
                  nCode);
    BxMessageBox(std::string(szText) + "\nProgram " + strProgram + "\nCurrentPath " + strCurrent);
}

bool CExternalProgram::Run(const std::vector<std::string>& vecArgs, const std::string& strFile,
                           const std::string& strProgram, bool bViaShell)
{
    TRACE_ENTER();
    // A program named with its folder starts in that folder.
    std::string strWorkDir;
    std::vector<std::string> vecRun = vecArgs;
    // Only a program given with a '/' gets a working directory. For example, "tools/x" becomes
    // "<cwd>/tools/x" and starts in "<cwd>/tools". A bare name such as "xdg-open" keeps an empty
    // working directory.
    const auto pos = vecRun[0].rfind('/');
    if (pos != std::string::npos) {
        std::filesystem::path program = std::filesystem::absolute(vecRun[0]);
        vecRun[0] = program.string();
        strWorkDir = program.parent_path().string();
    }
    pid_t pid = -1;
    // Taken before the spawn so that the quick-end test below measures the program's whole
    // lifetime.
    const auto started = std::chrono::steady_clock::now();
    const int nError = SpawnProgram(vecRun, strWorkDir, pid);
    if (nError != 0) {
        ReportError(nError, strProgram);
        return false;
    }
    if (bViaShell) {
        // Not waited for: the pid goes to ReapInBackground and the call returns at once without
        // any confirmation or settle wait.
        ReapInBackground(pid);
        return true;
    }
    // Waited for: the program's end, then (for a launcher) the race director's
    // word that the edit is done, then a file that has stopped changing.
    while (!HasProcessEnded(pid)) WaitPump().Pump(20);
    // A launcher or a program that ends within 1000 ms has probably passed the file to another
    // process. For example, an editor that forwards to a running instance and exits after 300 ms
    // still gets the confirmation box before the settle wait.
    if (NameOf(vecRun[0]) == "xdg-open" || std::chrono::steady_clock::now() - started < kQuickEnd)
        BxMessageBox(ConfirmEditText(strFile), MB_OK | MB_ICONINFORMATION);
    WaitForFileToSettle(strFile);
    return true;
}

void CExternalProgram::OpenWith(const std::string& strProgram, const std::string& strFile, bool bViaShell)
{
    TRACE_ENTER();
    // An empty program means the job is not configured; nothing is started and nothing is
    // reported.
    if (strProgram.empty()) return;
    try {
        // Only the program goes through ToNativePath; the file is passed as given. Any exception
        // is reported as error -1 instead of leaving the method.
        Run({ToNativePath(strProgram), strFile}, strFile, strProgram, bViaShell);
    } catch (...) {
        ReportError(-1, strProgram);
    }
}

// The job wrappers differ only in the setting they read and whether they wait. The spreadsheet and
// user-entry programs are waited for, the browser, user-stats and video programs are not, and the
// text editor leaves the choice to the caller.
void CExternalProgram::OpenInNotepad(const std::string& strFile, bool bViaShell)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::Notepad), strFile, bViaShell);
}
void CExternalProgram::OpenInSpreadsheet(const std::string& strFile)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::Excel), strFile, false);
}
void CExternalProgram::OpenInBrowser(const std::string& strFile)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::Browser), strFile, true);
}
void CExternalProgram::OpenUserEntry(const std::string& strFile)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::UserEntry), strFile, false);
}
void CExternalProgram::OpenUserStats(const std::string& strFile)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::UserStats), strFile, true);
}
void CExternalProgram::OpenVideo(const std::string& strFile)
{
    OpenWith(ConfiguredProgram(&CProgramSettings::Video), strFile, true);
}

void CExternalProgram::OpenFacebookPage()
{
    TRACE_ENTER();
    const std::string strAddress = BREXOVANT_SOCIAL_PAGE;
    // An empty address set when the program was built is only traced; nothing is opened.
    if (strAddress.empty()) {
        TraceLine("No social page was set when the program was built");
        return;
    }
    OpenInBrowser(strAddress);
}

bool CExternalProgram::StartQrHelper()
{
    TRACE_ENTER();
    // The scanner holds this lock while it runs.
    const std::string strLock =
        std::filesystem::path(CQrSocketServer::SocketPath(AppContext().GetDataPath())).parent_path().string() +
        "/BrexovaQR.lock";
    // The lock file sits next to the QR socket. O_CREAT makes the first check create it, with mode
    // 0600.
    const int fd = ::open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // A non-blocking exclusive lock that fails means another process holds it, so the scanner
        // counts as running. Any flock failure is read that way.
        const bool bRunning = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // A lock taken here is released at once so that the scanner can take it when it starts.
        if (!bRunning) ::flock(fd, LOCK_UN);
        ::close(fd);
        // If the lock file cannot be opened, the check is skipped and the scanner is started as if
        // it were not running.
        if (bRunning) return true;
    }
    const std::string strHelper = QrHelperPath();
    if (!IsExecutableFile(strHelper)) {
        TraceLine("The QR scanner " + strHelper + " is not installed");
        return false;
    }
    // Started without waiting; the empty file means there is no settle wait either.
    OpenWith(strHelper, std::string(), true);
    return true;
}

std::string CExternalProgram::QrHelperPath() { return AppContext().GetProgramPath() + "BrexovaQR"; }

std::string CExternalProgram::QrHelperMissingText()
{
    const std::string strHelper = QrHelperPath();
    return "The QR scanner is not installed, so it cannot be started.\n\nBrexovant looked for the program " +
           NameOf(strHelper) + " at\n" + strHelper +
           "\nand found no program there that can be run. Put the scanner there (as an executable file) and press "
           "'Start QR-Scanner' again.";
}

std::string CExternalProgram::FindBrowser() { return "xdg-open"; }
// "localc" is preferred to "gnumeric"; the result is empty when neither is on PATH.
std::string CExternalProgram::FindSpreadsheet() { return FindOnPath({"localc", "gnumeric"}); }
std::string CExternalProgram::FindHtmlEditor()
{
    const std::string strWriter = FindOnPath({"lowriter"});
    // Falls back to the default notepad, xdg-open, when lowriter is not on PATH.
    return strWriter.empty() ? DefaultNotepad() : strWriter;
}
std::string CExternalProgram::DefaultNotepad() { return "xdg-open"; }
std::string CExternalProgram::DefaultVideoPlayer() { return "xdg-open"; }
std::string CExternalProgram::DefaultUserEntry()
{
    const std::string strPath = AppContext().GetDataPath() + "UserEntry";
    // Only an executable named "UserEntry" directly in the data folder counts; otherwise empty,
    // which leaves the job unconfigured.
    return IsExecutableFile(strPath) ? strPath : std::string();
}
std::string CExternalProgram::DefaultUserStats()
{
    const std::string strPath = AppContext().GetDataPath() + "UserStats";
    return IsExecutableFile(strPath) ? strPath : std::string();
}

std::vector<std::string> CExternalProgram::ExpandDesktopExec(const std::string& strExec, const std::string& strFile)
{
    // Split as the desktop-entry rules say: blanks separate, double quotes
    // group, a backslash inside quotes takes the next character as it is.
    std::vector<std::string> vecWords;
    std::string strWord;
    bool bInWord = false, bQuoted = false;
    for (size_t i = 0; i < strExec.size(); ++i) {
        const char c = strExec[i];
        if (bQuoted) {
            // A backslash as the last character inside quotes is dropped, because there is no next
            // character to take.
            if (c == '\\' && i + 1 < strExec.size()) strWord += strExec[++i];
            else if (c == '"') bQuoted = false;
            else strWord += c;
        } else if (c == '"') {
            // Marks the word as started, so an empty pair of quotes ("") still yields an empty
            // word.
            bQuoted = bInWord = true;
        } else if (c == ' ' || c == '\t') {
            if (bInWord) vecWords.push_back(strWord);
            strWord.clear();
            bInWord = false;
        } else {
            strWord += c;
            bInWord = true;
        }
    }
    // Flushes the last word, because the text need not end with a blank.
    if (bInWord) vecWords.push_back(strWord);
    // Field codes: the file for %f %F %u %U, nothing for the others, '%' for %%.
    std::vector<std::string> vecArgs;
    bool bFileGiven = false;
    for (const std::string& w : vecWords) {
        // Only a whole word counts as the file code. For example, "--file=%f" becomes "--file="
        // below, and the file is then appended as its own last argument.
        if (w == "%f" || w == "%F" || w == "%u" || w == "%U") {
            vecArgs.push_back(strFile);
            bFileGiven = true;
            continue;
        }
        std::string strArg;
        for (size_t i = 0; i < w.size(); ++i) {
            // Codes other than %% are removed along with their letter. A lone '%' at the end of a
            // word is kept.
            if (w[i] == '%' && i + 1 < w.size()) {
                if (w[++i] == '%') strArg += '%';
                continue;
            }
            strArg += w[i];
        }
        // Words that become empty after code removal are dropped. For example, `app %i "%%x"`
        // gives ["app", "%x", file].
        if (!strArg.empty()) vecArgs.push_back(strArg);
    }
    // An Exec with no words gives an empty vector, with no file appended, so OpenWithProgram
    // returns false.
    if (vecArgs.empty()) return vecArgs;
    if (!bFileGiven) vecArgs.push_back(strFile);
    return vecArgs;
}

std::vector<std::string> CExternalProgram::DefaultProgramFor(const std::string& strFile)
{
    TRACE_ENTER();
    // Asks xdg-mime for the file's media type; output that fails the type check below gives an
    // empty vector.
    return DefaultProgramForType(CUtil::Trim(RunAndCapture({"xdg-mime", "query", "filetype", strFile})), strFile);
}

std::vector<std::string> CExternalProgram::DefaultProgramForType(const std::string& strType, const std::string& strFile)
{
    TRACE_ENTER();
    // Anything that is not a "type/subtype" text (such as empty output when xdg-mime is absent)
    // ends the lookup.
    if (strType.empty() || strType.find('/') == std::string::npos) return {};
    std::string strEntry = CUtil::Trim(RunAndCapture({"xdg-mime", "query", "default", strType}));
    // Keeps only the first entry, so "a.desktop;b.desktop" becomes "a.desktop".
    strEntry = strEntry.substr(0, strEntry.find_first_of(";\n"));
    // A desktop entry's plain name only.
    if (strEntry.size() <= 8 || !strEntry.ends_with(".desktop") ||
        strEntry.find('/') != std::string::npos || strEntry[0] == '.')
        return {};
    std::vector<std::string> vecDirs;
    const char* pszHome = std::getenv("XDG_DATA_HOME");
    const char* pszUserHome = std::getenv("HOME");
    // The user folder comes first: XDG_DATA_HOME, else HOME + "/.local/share". When neither is
    // set, only the system folders are searched.
    if (pszHome && *pszHome) vecDirs.push_back(pszHome);
    else if (pszUserHome) vecDirs.push_back(std::string(pszUserHome) + "/.local/share");
    const char* pszDirs = std::getenv("XDG_DATA_DIRS");
    // Folders are searched in order. The first readable entry file decides, even when its Exec
    // line expands to nothing.
    std::stringstream ss(pszDirs && *pszDirs ? pszDirs : "/usr/local/share:/usr/share");
    for (std::string strDir; std::getline(ss, strDir, ':');)
        if (!strDir.empty()) vecDirs.push_back(strDir);
    for (const std::string& strDir : vecDirs) {
        const std::string strText = ReadWholeTextFile(strDir + "/applications/" + strEntry);
        if (strText.empty()) continue;
        std::stringstream lines(strText);
        bool bInEntry = false;
        for (std::string strLine; std::getline(lines, strLine);) {
            strLine = CUtil::Trim(strLine);
            // Each section header switches the state, so only Exec lines under "[Desktop Entry]"
            // are used, not those of action sections.
            if (!strLine.empty() && strLine[0] == '[') bInEntry = strLine == "[Desktop Entry]";
            else if (bInEntry && strLine.rfind("Exec=", 0) == 0) return ExpandDesktopExec(strLine.substr(5), strFile);
        }
    }
    return {};
}

bool CExternalProgram::OpenWithDefaultProgram(const std::string& strFile, bool bWait)
{
    TRACE_ENTER();
    // The waiting flag is passed on unchanged to OpenWithProgram.
    return OpenWithProgram(DefaultProgramFor(strFile), strFile, bWait);
}

bool CExternalProgram::OpenWithProgram(const std::vector<std::string>& vecArgs, const std::string& strFile, bool bWait)
{
    if (vecArgs.empty()) return false;
    try {
        // Waiting is the opposite of bViaShell. The first argument stands in as the program name
        // in any error report.
        return Run(vecArgs, strFile, vecArgs[0], !bWait);
    } catch (...) {
        ReportError(-1, vecArgs[0]);
        return false;
    }
}
