/*
 * Reads and writes text files and reports file faults to the user. The report helpers show a
 * message at most once per native path and return whether they showed one. CTextFile wraps a POSIX
 * descriptor in a stdio stream, treats a first byte 0xFF as UTF-16LE text on read, and returns and
 * takes UTF-8 text. The free helpers create missing files, write whole files, and copy a factory
 * template into the data folder when the target cannot be opened before loading it.
 * CRegistryReader is a singleton created on first use whose reads always return empty text.
 */
#include "TextFile.h"

#include "AppContext.h"
#include "AtomicFile.h"
#include "IniFile.h"
#include "PathUtil.h"
#include "TextCodec.h"
#include "TraceLog.h"
#include "UserPrompt.h"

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
// Native paths already reported; g_toldLock guards this set.
std::set<std::string> g_toldFiles;

// True the first time for a file.
bool FirstTimeTold(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(g_toldLock);
    // The second part of insert's result is true only for a new path, and paths are made native
    // first, so two spellings of one native path count once.
    return g_toldFiles.insert(ToNativePath(strPath)).second;
}

void ReportWorkFileError(const std::string& strNative, int nError)
{
    BxMessageBox(WorkFileErrorText(strNative, nError), MB_OK | MB_ICONERROR);
}

// "<what> <path>.\n\n<reason>\n\n<consequence>", once per file.
bool TellFileFaultOnce(const char* pszWhat, const std::string& strPath, int nError, const char* pszConsequence)
{
    // Any later fault on the same path, whether a read or a write fault and whatever the error, is
    // not shown and returns false.
    if (!FirstTimeTold(strPath)) return false;
    BxNonModalMessage(std::string(pszWhat) + " " + ToNativePath(strPath) + ".\n\n" + std::strerror(nError) + "\n\n" +
                      pszConsequence);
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

bool ReportIniFault(const std::string& strFile)
{
    const structIniFault fault = IniGetFault(strFile);
    // A read error is reported before a write error; with neither set nothing is shown and the
    // result is false.
    if (fault.nReadError != 0) return ReportUnreadableFile(strFile, fault.nReadError);
    if (fault.nWriteError != 0) return ReportUnwritableFile(strFile, fault.nWriteError);
    return false;
}

bool CTextFile::Open(const std::string& strPath, unsigned nFlags)
{
    TRACE_ENTER();
    // Closing first lets one CTextFile be opened again without leaking the earlier stream.
    Close();
    m_strPath = ToNativePath(strPath);
    m_nFlags = nFlags;
    const bool bWrite = (nFlags & modeWrite) != 0;
    const bool bReadWrite = (nFlags & modeReadWrite) != 0;
    const bool bCreate = (nFlags & modeCreate) != 0;
    // Only modeCreate truncates, and modeNoTruncate prevents it; fdopen with "w" does not
    // truncate, so modeWrite alone keeps an existing file's content and fails when the file is
    // missing.
    const bool bTruncate = bCreate && !(nFlags & modeNoTruncate);
    // modeReadWrite is checked first, so with both flags the file opens for reading and writing.
    int nOpen = bReadWrite ? O_RDWR : (bWrite ? O_WRONLY : O_RDONLY);
    if (bCreate) nOpen |= O_CREAT;
    if (bTruncate) nOpen |= O_TRUNC;
    int fd = ::open(m_strPath.c_str(), nOpen | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    m_pFile = ::fdopen(fd, bReadWrite ? "r+" : (bWrite ? "w" : "r"));
    // When fdopen fails the stream never took the descriptor, so it is closed here.
    if (!m_pFile) {
        ::close(fd);
        return false;
    }
    // An empty file gives EOF, not 0xFF, so it is read as narrow text; rewind moves back to the
    // first byte.
    if (!bWrite) {
        int c = std::fgetc(m_pFile);
        m_bWide = (c == 0xFF);
        std::rewind(m_pFile);
    }
    return true;
}

bool CTextFile::ReadAll(std::string& strText)
{
    TRACE_ENTER();
    strText.clear();
    if (!m_pFile) return false;
    if (std::fseek(m_pFile, 0, SEEK_END) != 0) return false;
    long nSize = std::ftell(m_pFile);
    // The limit keeps nSize + 2 within 2147483647.
    if (nSize < 0 || nSize > 2147483645L) return false;
    std::rewind(m_pFile);
    char* pBuffer = static_cast<char*>(AllocOrDie(static_cast<size_t>(nSize) + 2));
    // Fewer bytes than nSize may arrive, and only those read are kept.
    size_t nRead = std::fread(pBuffer, 1, static_cast<size_t>(nSize), m_pFile);
    std::string strBytes(pBuffer, nRead);
    std::free(pBuffer);
    if (m_bWide) {
        // The two mark bytes are dropped before conversion; a wide file shorter than 2 bytes gives
        // empty text.
        strText = Utf16LeToUtf8(strBytes.size() >= 2 ? strBytes.substr(2) : std::string());
    } else {
        // Narrow text stops at its first NUL: "AB\0CD" is decoded as "AB".
        size_t nNul = strBytes.find('\0');
        if (nNul != std::string::npos) strBytes.resize(nNul);
        strText = DecodeFileText(strBytes);
    }
    return true;
}

bool CTextFile::WriteString(const std::string& strText)
{
    TRACE_ENTER();
    if (!m_pFile) return false;
    // Every write appends at the end of the file, and the flush pushes it out before returning;
    // the result is true only when all bytes were written and the flush succeeded.
    if (std::fseek(m_pFile, 0, SEEK_END) != 0) return false;
    const std::string strBytes = m_bWide ? Utf8ToUtf16Le(strText) : strText;
    bool bOk = std::fwrite(strBytes.data(), 1, strBytes.size(), m_pFile) == strBytes.size();
    return std::fflush(m_pFile) == 0 && bOk;
}

void CTextFile::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

bool CTextFile::EnsureFileExists(const std::string& strPath)
{
    TRACE_ENTER();
    const std::string strNative = ToNativePath(strPath);
    int fd = ::open(strNative.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        // A folder at the path is reported as unreadable with EISDIR.
        const bool bFolder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(fd);
        if (!bFolder) return true;
        ReportUnreadableFile(strNative, EISDIR);
        return false;
    }
    // Only ENOENT and ENOTDIR count as nothing there; any other failure is reported and no file is
    // created.
    if (errno != ENOENT && errno != ENOTDIR) {
        // It exists: what cannot be read is never replaced.
        ReportUnreadableFile(strNative, errno);
        return false;
    }
    // None exists: create it empty, never truncating one that appeared meanwhile.
    fd = ::open(strNative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // EEXIST means a file appeared between the probe and O_EXCL creation, and that counts as
        // success.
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
    // The layout matches TellFileFaultOnce, but its texts come from AppContext.
    return ctx.GetText(242) + " " + ToNativePath(strPath) + ".\n\n" + std::strerror(nError) + "\n\n" + ctx.GetText(738);
}

bool WriteTextFile(const std::string& strPath, const std::string& strText, bool bQuiet)
{
    TRACE_ENTER();
    const std::string strNative = ToNativePath(strPath);
    // "wb" truncates, so empty text leaves an empty file and skips fwrite.
    std::FILE* f = std::fopen(strNative.c_str(), "wb");
    bool bOk = f != nullptr;
    // errno is captured at once and matters only when fopen failed.
    int nError = errno;
    if (f) {
        if (!strText.empty() && std::fwrite(strText.data(), 1, strText.size(), f) != strText.size()) {
            bOk = false;
            nError = errno;
        }
        // fclose flushes buffered bytes, so its failure also fails the write; the first error kept
        // is the one reported.
        if (std::fclose(f) != 0 && bOk) {
            bOk = false;
            nError = errno;
        }
    }
    // bQuiet only suppresses the message; the result is still returned.
    if (!bOk && !bQuiet) ReportWorkFileError(strNative, nError);
    return bOk;
}

std::string ReadWholeTextFile(const std::string& strPath)
{
    TRACE_ENTER();
    CTextFile file;
    std::string strText;
    // A missing or unreadable file gives empty text, the same as an empty file.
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
        // An openable target is left as it is; the scope closes it before any copy.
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
    // When the copy fails, EnsureFileExists creates an empty target, so the load can still succeed
    // with empty text; the message appears only when opening or reading fails.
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

CRegistryReader* CRegistryReader::s_pInstance = nullptr;

CRegistryReader* CRegistryReader::GetInstance()
{
    // Built on first call with no lock; DestroyInstance deletes it and resets the pointer, so a
    // later call builds a new one.
    if (!s_pInstance) s_pInstance = new CRegistryReader();
    return s_pInstance;
}

void CRegistryReader::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

std::string CRegistryReader::ReadString(ERootKey, const std::string&, const std::string&)
{
    // Every root key, key and value name gives empty text.
    return std::string();
}
