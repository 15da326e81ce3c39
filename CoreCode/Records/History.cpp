#include "CoreCode/Records/History.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Records/HistoryFileServices.h"
#include "CoreCode/Records/HistoryFileTable.h"
#include "CoreCode/Records/HistoryViewer.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<CHistory*> CHistory::s_pInstance{nullptr};

namespace {
std::mutex g_historyInstanceLock;

const char kFileFilter[] = "History files|*.txt|All Files (*.*)|*.*||";
const char kFolderKey[] = "History";

// A tab, CR or LF inside a text would shift the columns of the line.
std::string CleanField(const std::string& strText)
{
    std::string s = strText;
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

// An event line after its time stamp: type 1, the text, the device's time.
std::string EventRest(const std::string& strText, double dDeviceTime)
{
    return CUtil::FormatC("\t1\t%s\t\t\t\t\t\t\t\t\t\t\t%0.3f\r\n", CleanField(strText).c_str(), dDeviceTime);
}

// The first word of the language setting (read once, on the creating thread).
std::string LanguageWord()
{
    const std::string s = g_pSettings ? g_pSettings->Language.Get() : CDictionary::DefaultLanguage();
    return s.substr(0, s.find(' '));
}

}  // namespace

// ---------------------------------------------------------------- the log

CHistory* CHistory::GetInstance()
{
    if (CHistory* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_historyInstanceLock);
    if (!s_pInstance.load()) {
        CHistory* p = new CHistory();
        s_pInstance.store(p);
        CHistoryLogSeam::InstallIfNone(p);
    }
    return s_pInstance.load();
}

void CHistory::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_historyInstanceLock);
    CHistory* p = s_pInstance.exchange(nullptr);
    if (!p) return;
    CHistoryLogSeam::Remove(p);
    delete p;
}

std::string CHistory::FilePath(const std::string& strDataPath, int nYear, int nMonth, int nDay)
{
    return strDataPath + CUtil::FormatC("History/%04d", nYear) +
           CUtil::FormatC("/History%02d%02d%02d.txt", nYear % 100, nMonth, nDay);
}

std::string CHistory::TitleLine()
{
    // The viewer's 14 titles with their paddings, then the device time stamp's.
    std::string strLine;
    for (const structHistoryColumn& c : HistoryViewerColumns())
        strLine += CUtil::PadRight(c.strHeading, c.nWidth) + '\t';
    return strLine + AppContext().GetText(743) + "\r\n";
}

CHistory::CHistory(std::unique_ptr<IHistoryFlushClock> pClock, SyncFunction fnSync)
    : m_pClock(pClock ? std::move(pClock) : std::make_unique<CHistoryFlushClock>()),
      m_fnSync(fnSync ? std::move(fnSync) : SyncFunction(::fdatasync))
{
    TRACE_ENTER();
    // The titles need the dictionary, whose load may also rename the language.
    CDictionary::GetInstance();
    m_bEnglish = LanguageWord() == "English";

    // 1. Today's file, with its missing folders.
    const structLocalTime now = GetLocalTimeNow();
    m_strPath = FilePath(AppContext().GetDataPath(), now.nYear, now.nMonth, now.nDay);
    CUtil::CreateFolderPath(FolderOf(m_strPath));
    // 2. Without a place for the file the program cannot keep its history:
    //    the message is shown before the program ends.
    struct stat st;
    const bool bExists = ::lstat(m_strPath.c_str(), &st) == 0;
    if (!bExists) {
        const int fd = ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            BxMessageBox(WorkFileErrorText(m_strPath, errno), MB_OK | MB_ICONERROR);
            EndProgramNow(1);
        }
        if (fd >= 0) ::close(fd);
    }
    // 3. Appending (UTF-16 when the file is), never through a link and only
    //    to a plain file; when the file cannot be opened nothing is written.
    if (bExists && !S_ISREG(st.st_mode)) {
        TellNotWritten(S_ISDIR(st.st_mode) ? EISDIR : (S_ISLNK(st.st_mode) ? ELOOP : kNoPlainFileError));
        return;
    }
    if (!m_file.Open(m_strPath, CTextFile::modeReadWrite | CTextFile::modeNoTruncate)) {
        TellNotWritten(errno);
        return;
    }
    // 4. The title line and the start event.
    m_bOpen = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        WriteText(TitleLine());
    }
    WriteEvent(AppContext().GetText(182), 0);
    m_flusher = std::thread([this] { FlushThread(); });
}

void CHistory::TellNotWritten(int nError)
{
    TRACE_ENTER();
    TraceLine("History: " + m_strPath + " is not being written: " + StoredFileErrorText(nError));
    // A message window: the race goes on without its history.
    Tell("The race history is not being written.\n" + m_strPath + "\n" + StoredFileErrorText(nError));
}

void CHistory::Tell(const std::string& strText)
{
    std::lock_guard<std::mutex> lock(m_windowLock);
    if (m_pWindow && !m_pWindow->IsClosed()) m_pWindow->SetText(strText);
    else m_pWindow = UserPrompt().ShowMessageWindow(strText);
}

std::string CHistory::ResumedText(long nLost)
{
    return CUtil::FormatC("The race history is written again: %ld %s lost while it could not be written", nLost,
                          nLost == 1 ? "line was" : "lines were");
}

void CHistory::TellWrittenAgain(long nLost)
{
    TRACE_ENTER();
    TraceLine("History: " + m_strPath + " is written again, " + std::to_string(nLost) +
              (nLost == 1 ? " line" : " lines") + " lost");
    // Told as the failure was: the director who read that the history is not
    // written reads that it is again, and what the gap holds.
    Tell(ResumedText(nLost) + ".\n" + m_strPath);
}

CHistory::~CHistory()
{
    TRACE_ENTER();
    if (IsOpen()) WriteEvent(AppContext().GetText(183), 0);
    // The flush thread goes before the file does.
    m_pClock->Cancel();
    if (m_flusher.joinable()) m_flusher.join();
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_file.IsOpen()) {
        m_fnSync(m_file.Descriptor());
        m_file.Close();
    }
    m_bOpen = false;
}

bool CHistory::IsOpen()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bOpen;
}

bool CHistory::WriteText(const std::string& strText)
{
    // One write call for the line, at the end of the file; a line the disk
    // takes only in part is cut off again (the file stays as it was).
    if (!m_file.WriteString(strText)) {
        const int nError = errno;
        ++m_nLinesLost;
        TraceLine("History: a line was not written: " + std::string(StoredFileErrorText(nError)));
        // The first failure of the run is told (outside the line lock).
        if (!m_bWriteFailed) {
            m_bWriteFailed = true;
            m_nWriteError = nError;
        }
        return false;
    }
    // The flush thread is woken by the first line since its last sync.
    if (!m_bWritten.exchange(true)) m_pClock->Written();
    return true;
}

std::string CHistory::AppendLine(const std::string& strRest)
{
    std::string strWritten;
    bool bTell = false;
    int nError = 0;
    long nLost = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bOpen) return std::string();
        // The time is taken under the lock, so lines stand in the order of their times.
        const structLocalTime t = GetLocalTimeNow();
        const std::string strStamp = CUtil::FormatC("%04d%02d%02d\t%02d%02d%02d.%03d", t.nYear, t.nMonth, t.nDay,
                                                    t.nHour, t.nMinute, t.nSecond, t.nMilliseconds);
        // After lines that could not be written, the first line the file
        // takes again says how many were lost; a later failure is told anew.
        if (m_nLinesLost > 0) {
            const long nLostBefore = m_nLinesLost;
            const std::string strResumed =
                ApplyHistorySeparator(strStamp + EventRest(ResumedText(nLostBefore), 0.0), m_bEnglish);
            if (WriteText(strResumed)) {
                nLost = nLostBefore;
                m_nLinesLost = 0;
                m_bWriteFailed = m_bWriteFailureTold = false;
            } else {
                --m_nLinesLost;  // the note itself is no line of the race
            }
        }
        const std::string strLine = ApplyHistorySeparator(strStamp + strRest, m_bEnglish);
        if (WriteText(strLine)) strWritten = strLine;
        bTell = m_bWriteFailed && !m_bWriteFailureTold;
        if (bTell) {
            m_bWriteFailureTold = true;
            nError = m_nWriteError;
        }
    }
    if (nLost > 0) TellWrittenAgain(nLost);
    if (bTell) TellNotWritten(nError);
    return strWritten;
}

void CHistory::WriteEvent(const std::string& strText, double dDeviceTime)
{
    AppendLine(EventRest(strText, dDeviceTime));
}

void CHistory::WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint, int nLane,
                        float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound, int nRaceId,
                        double dDeviceTime)
{
    TRACE_ENTER();
    const std::string strLine = AppendLine(CUtil::FormatC(
        "\t0\t%s\t%s\t%d\t%d\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%0.3f\r\n", CleanField(strDriver).c_str(),
        CleanField(strComment).c_str(), nHeat, nStint, nLane, CUtil::FormatLaps(fLaps, false).c_str(),
        CUtil::FormatLaps(fTotalLaps, false).c_str(), CUtil::FormatLapTime(fLapTime).c_str(), bValid, nRound, nRaceId,
        dDeviceTime));
    if (!strLine.empty() && m_fnLapLineSink) m_fnLapLineSink(strLine);
}

void CHistory::FlushThread()
{
    NameThisThread("history sync");
    // The line lock is not held while the disk works: writers never wait for it.
    while (m_pClock->WaitNextSecond())
        if (m_bWritten.exchange(false)) m_fnSync(m_file.Descriptor());
}

std::string CHistory::ChooseHistoryFile()
{
    return HistoryFileServices().ChooseFile(kFolderKey, AppContext().GetText(184), kFileFilter);
}

void CHistory::ShowHistoryFile()
{
    TRACE_ENTER();
    IHistoryFileServices& services = HistoryFileServices();
    const std::string strPath = ChooseHistoryFile();
    if (strPath.empty()) return;
    services.BeginWaitCursor();
    services.RememberFileDialogFolder(strPath, kFolderKey);
    std::string strText;
    CTextFile file;
    if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strText)) {
        services.EndWaitCursor();
        BxMessageBox(AppContext().GetText(185));
        return;
    }
    file.Close();
    std::unique_ptr<IHistoryViewer> pViewer = services.CreateViewer();
    if (pViewer) {
        pViewer->AddTitle(strPath);
        for (const structHistoryColumn& c : HistoryViewerColumns())
            pViewer->AddColumn(c.nColumn, c.strHeading, c.nFlags, c.nWidth);
        // The file's text goes to the viewer as it was read, not copied.
        pViewer->AddRows(std::make_unique<CHistoryFileTable>(std::move(strText), m_bEnglish));
    }
    std::string().swap(strText);
    services.EndWaitCursor();
    if (pViewer) pViewer->DoModal();
    // A long race's day is tens of megabytes: what the viewer held goes back
    // to the system, not only to the heap, when it closes.
    pViewer.reset();
    malloc_trim(0);
}

void CHistory::OpenInSpreadsheet()
{
    TRACE_ENTER();
    IHistoryFileServices& services = HistoryFileServices();
    const std::string strPath = ChooseHistoryFile();
    if (strPath.empty()) return;
    services.RememberFileDialogFolder(strPath, kFolderKey);
    services.OpenInSpreadsheet(strPath);
}
