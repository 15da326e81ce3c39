#include "CoreCode/Foundation/TextFile.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex g_toldLock;
std::set<std::string> g_toldFiles;
std::set<std::string> g_toldByWriter;

// True the first time for a file.
bool FirstTimeTold(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(g_toldLock);
    return g_toldFiles.insert(ToNativePath(strPath)).second;
}

void ReportWorkFileError(const std::string& strNative, int nError)
{
    BxMessageBox(WorkFileErrorText(strNative, nError), MB_OK | MB_ICONERROR);
}

// "<what> <path>.\n\n<reason>\n\n<consequence>", once per file.
bool TellFileFaultOnce(const char* pszWhat, const std::string& strPath, int nError, const char* pszConsequence)
{
    if (!FirstTimeTold(strPath)) return false;
    BxNonModalMessage(std::string(pszWhat) + " " + ToNativePath(strPath) + ".\n\n" + StoredFileErrorText(nError) +
                      "\n\n" + pszConsequence);
    return true;
}
}  // namespace

bool ReportUnreadableFile(const std::string& strPath, int nError)
{
    TRACE_ENTER();
    return TellFileFaultOnce("Unable to read the file", strPath, nError,
                             "Brexovant keeps running with what it could read and leaves this file unchanged.");
}

bool ReportUnwritableFile(const std::string& strPath, int nError)
{
    TRACE_ENTER();
    return TellFileFaultOnce("Unable to save the file", strPath, nError,
                             "Changes are kept while Brexovant runs but are not saved to this file.");
}

bool ReportBadFileKept(const std::string& strPath)
{
    TRACE_ENTER();
    if (!FirstTimeTold(BadCopyPath(strPath))) return false;
    const std::string strNative = ToNativePath(strPath);
    BxNonModalMessage("The file " + strNative +
                      " could not be read: it holds bytes that are no text, or no line Brexovant understands.\n\n"
                      "It is kept as " + BadCopyPath(strNative) + ", and Brexovant writes the file anew.");
    return true;
}

void FileFaultsToldByWriter(const std::string& strFile)
{
    std::lock_guard<std::mutex> lock(g_toldLock);
    g_toldByWriter.insert(ToNativePath(strFile));
}

bool ReportIniFault(const std::string& strFile)
{
    {
        std::lock_guard<std::mutex> lock(g_toldLock);
        if (g_toldByWriter.count(ToNativePath(strFile))) return false;
    }
    const structIniFault fault = IniGetFault(strFile);
    if (fault.nReadError != 0) return ReportUnreadableFile(strFile, fault.nReadError);
    bool bTold = false;
    if (fault.bBadKept) bTold = ReportBadFileKept(strFile);
    if (fault.nWriteError != 0) bTold = ReportUnwritableFile(strFile, fault.nWriteError) || bTold;
    return bTold;
}

namespace {
// Every INI write that fails, and every settings file kept as NAME.bad, is
// told to the user once per file, whichever part of the program wrote it.
// The handler is never destroyed: a write may still fail while the statics
// are taken down.
[[maybe_unused]] const bool g_bIniNoticesTold = [] {
    static CIniNoticeHook::Function* const s_pfnTell =
        new CIniNoticeHook::Function([](const std::string& strFile) { ReportIniFault(strFile); });
    CIniNoticeHook::Install(s_pfnTell);
    return true;
}();
}  // namespace

bool CTextFile::Open(const std::string& strPath, unsigned nFlags)
{
    TRACE_ENTER();
    Close();
    m_strPath = ToNativePath(strPath);
    m_nFlags = nFlags;
    m_bWide = false;
    const bool bWrite = (nFlags & modeWrite) != 0;
    const bool bReadWrite = (nFlags & modeReadWrite) != 0;
    const bool bCreate = (nFlags & modeCreate) != 0;
    const bool bTruncate = bCreate && !(nFlags & modeNoTruncate);
    int nOpen = bReadWrite ? O_RDWR : (bWrite ? O_WRONLY : O_RDONLY);
    // Every write goes to the end of the file in one call, as WriteString
    // promises; a file that is a symbolic link is never written through.
    if (bWrite || bReadWrite) nOpen |= O_APPEND | O_NOFOLLOW;
    if (bCreate) nOpen |= O_CREAT;
    if (bTruncate) nOpen |= O_TRUNC;
    // A settings file read as text is read as last written.
    if (!bWrite && !bReadWrite) IniWaitUntilWritten(m_strPath);
    // Only a plain file: whatever else stands at its name (a FIFO, a
    // device) is refused without waiting for a peer that may never come.
    m_fd = OpenStoredFile(m_strPath, nOpen);
    if (m_fd < 0) return false;
    if (!bWrite) {
        unsigned char c = 0;
        ssize_t n;
        do n = ::pread(m_fd, &c, 1, 0);
        while (n < 0 && errno == EINTR);
        m_bWide = n == 1 && c == 0xFF;
    }
    return true;
}

bool CTextFile::ReadAll(std::string& strText)
{
    TRACE_ENTER();
    strText.clear();
    if (m_fd < 0) return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode) || st.st_size < 0 || st.st_size > 2147483645L) return false;
    const size_t nSize = static_cast<size_t>(st.st_size);
    char* pBuffer = static_cast<char*>(AllocOrDie(nSize + 2));
    size_t nRead = 0;
    while (nRead < nSize) {
        const ssize_t n = ::pread(m_fd, pBuffer + nRead, nSize - nRead, static_cast<off_t>(nRead));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::free(pBuffer);
            return false;
        }
        if (n == 0) break;
        nRead += static_cast<size_t>(n);
    }
    std::string strBytes(pBuffer, nRead);
    std::free(pBuffer);
    if (m_bWide) {
        strText = Utf16LeToUtf8(strBytes.size() >= 2 ? strBytes.substr(2) : std::string());
    } else {
        size_t nNul = strBytes.find('\0');
        if (nNul != std::string::npos) strBytes.resize(nNul);
        strText = DecodeFileText(strBytes);
    }
    return true;
}

bool CTextFile::WriteString(const std::string& strText)
{
    TRACE_ENTER();
    if (m_fd < 0) return false;
    const std::string strConverted = m_bWide ? Utf8ToUtf16Le(strText) : std::string();
    const std::string& strBytes = m_bWide ? strConverted : strText;
    FileWriteStep(EFileWriteStep::Appending, m_strPath);
    // Where the text begins: a text the disk takes only in part is cut off
    // again, so the next one does not continue a broken line.
    struct stat st;
    const bool bKnownEnd = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    // One write call for the whole text; the loop only serves a partial write.
    size_t nDone = 0;
    while (nDone < strBytes.size()) {
        const ssize_t n = WriteFileCall(m_fd, strBytes.data() + nDone, strBytes.size() - nDone, m_strPath);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int nError = n == 0 ? EIO : errno;
            if (nDone > 0 && bKnownEnd) {
                int nCut;
                do nCut = ::ftruncate(m_fd, st.st_size);
                while (nCut != 0 && errno == EINTR);
            }
            errno = nError;
            return false;
        }
        nDone += static_cast<size_t>(n);
    }
    return true;
}

void CTextFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CTextFile::EnsureFileExists(const std::string& strPath)
{
    TRACE_ENTER();
    const std::string strNative = ToNativePath(strPath);
    int fd = OpenStoredFile(strNative, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        // It exists: what cannot be read is never replaced.
        ReportUnreadableFile(strNative, errno);
        return false;
    }
    // None exists: create it empty, never truncating one that appeared meanwhile.
    fd = ::open(strNative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        ReportWorkFileError(strNative, errno);
        return false;
    }
    if (::close(fd) != 0) {
        ReportWorkFileError(strNative, errno);
        return false;
    }
    return true;
}

std::string WorkFileErrorText(const std::string& strPath, int nError)
{
    IAppContext& ctx = AppContext();
    const std::string strText = ctx.GetText(242) + " " + ToNativePath(strPath) + ".\n\n" + StoredFileErrorText(nError);
    // A disk that is full or refuses writes is the whole story: the question
    // of a second running copy would point the director the wrong way.
    switch (nError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EIO:
        return strText;
    default:
        return strText + "\n\n" + ctx.GetText(738);
    }
}

bool WriteTextFile(const std::string& strPath, const std::string& strText, bool bQuiet, int* pnError)
{
    TRACE_ENTER();
    const std::string strNative = ToNativePath(strPath);
    // Put in place whole, never truncated in place: a crash while the file
    // is written leaves the old text or the new one. The file keeps its mode.
    int nError = CheckReplaceAllowed(strNative);
    if (nError == 0) {
        mode_t nMode = 0644;
        struct stat st;
        if (::lstat(strNative.c_str(), &st) == 0 && S_ISREG(st.st_mode)) nMode = st.st_mode & 07777;
        CWholeFileWriter writer(strNative);
        if (!writer.Open() || !writer.WriteWhole(strText) || !writer.Commit(nMode)) nError = writer.Error();
    }
    if (nError != 0 && !bQuiet) ReportWorkFileError(strNative, nError);
    if (pnError) *pnError = nError;
    return nError == 0;
}

std::string ReadWholeTextFile(const std::string& strPath)
{
    TRACE_ENTER();
    CTextFile file;
    std::string strText;
    if (file.Open(strPath, CTextFile::modeRead)) file.ReadAll(strText);
    return strText;
}

bool EnsureFileFromFactory(const std::string& strFolder, const std::string& strFile,
                           const std::string& strFactoryFolder, const std::string& strFactoryFile)
{
    TRACE_ENTER();
    const std::string strData = AppContext().GetDataPath();
    const std::string strTarget = ToNativePath(strData + strFolder + strFile);
    {
        CTextFile file;
        if (file.Open(strTarget, CTextFile::modeRead)) return true;
    }
    const std::string strSource = ToNativePath(strData + strFactoryFolder + strFactoryFile);
    return CopyFileIfMissing(strSource, strTarget);
}

bool EnsureTemplateFromFactory(const std::string& strFolder, const std::string& strFile,
                               const std::string& strFactoryFolder)
{
    return EnsureFileFromFactory(strFolder, strFile, strFactoryFolder, strFile);
}

bool LoadTemplateFile(std::string& strText, const std::string& strFolder, const std::string& strFile,
                      const std::string& strFactoryFolder, const std::string& strFactoryFile)
{
    TRACE_ENTER();
    EnsureFileFromFactory(strFolder, strFile, strFactoryFolder, strFactoryFile);
    const std::string strTarget = AppContext().GetDataPath() + strFolder + strFile;
    CTextFile::EnsureFileExists(strTarget);
    CTextFile file;
    if (file.Open(strTarget, CTextFile::modeRead) && file.ReadAll(strText)) return true;
    IAppContext& ctx = AppContext();
    BxMessageBox(ctx.GetText(806) + " " + strFile + " " + ctx.GetText(807) + " " + strFolder + " " + ctx.GetText(808),
                 MB_OK | MB_ICONERROR);
    return false;
}

bool LoadTemplate(std::string& strText, const std::string& strFolder, const std::string& strFile,
                  const std::string& strFactoryFolder)
{
    return LoadTemplateFile(strText, strFolder, strFile, strFactoryFolder, strFile);
}
