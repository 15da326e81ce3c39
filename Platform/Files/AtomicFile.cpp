/*
 * Writes whole files: CreateTempBeside makes a locked temporary file beside the target,
 * WriteFileCall writes it in pieces (the space hook may cut a write short), and Commit runs
 * fdatasync, renames the file over the target or beside a missing one, then syncs the folder.
 * CWholeFileWriter keeps the temporary path and descriptor; Fail records the first error and
 * removes the temporary file, and the destructor does the same unless the move succeeded.
 * RemoveStaleTempFiles matches names with IsTempNameOf and deletes only files whose lock it can
 * take. Many helpers save and restore errno, so cleanup never hides the caller's error.
 */
#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/PathUtil.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const char kTempTail[] = "XXXXXX";
// sizeof counts the terminating zero, so the tail is 6 characters, the six X's that mkostemp
// replaces.
const size_t kTempTailSize = sizeof kTempTail - 1;

std::string TempPrefix(const std::string& strTarget)
{
    return FolderOf(strTarget) + "." + NameOf(strTarget) + ".";
}

bool IsTempTailChar(char c)
{
    // ASCII letters and digits only, the characters mkostemp puts in place of the X's.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Loops because a write may be partial (the space hook can cut one short). A write of zero bytes
// becomes EIO so the loop cannot spin forever.
bool WriteAllBytes(int fd, const char* p, size_t n, const std::string& strTarget)
{
    while (n > 0) {
        ssize_t w = WriteFileCall(fd, p, n, strTarget);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Moves the finished temporary file to the target unless the target exists.
bool RenameNoReplace(const std::string& strFrom, const std::string& strTo)
{
    // With RENAME_NOREPLACE an existing target makes the call fail with EEXIST rather than be
    // replaced.
    if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only EINVAL or ENOSYS (the flag unsupported) falls back to link; any other error, EEXIST
    // included, is returned.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an existing target too.
    if (::link(strFrom.c_str(), strTo.c_str()) != 0) return false;
    ::unlink(strFrom.c_str());
    return true;
}
}  // namespace

void FileWriteStep(EFileWriteStep eStep, const std::string& strTarget)
{
    if (const CFileWriteStepHook::Function& fn = CFileWriteStepHook::Get()) fn(eStep, strTarget);
}

ssize_t WriteFileCall(int fd, const char* pData, size_t nBytes, const std::string& strTarget)
{
    if (const CFileSpaceHook::Function& fn = CFileSpaceHook::Get()) {
        const size_t nRoom = fn(strTarget, nBytes);
        // If the hook answers 100 for a 4096-byte write, 100 bytes are written; an answer of 0
        // fails with ENOSPC unless nothing was asked.
        if (nRoom == 0 && nBytes > 0) {
            errno = ENOSPC;
            return -1;
        }
        if (nRoom < nBytes) nBytes = nRoom;
    }
    return ::write(fd, pData, nBytes);
}

int CreateTempBeside(const std::string& strTarget, std::string& strTemp)
{
    strTemp = TempPrefix(strTarget) + kTempTail;
    // mkostemp rewrites the X's in place, so strTemp ends up holding the real name.
    const int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);  // created 0600
    // The lock tells a sweep at start-up that this file is being written.
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool IsTempNameOf(const std::string& strName, std::string& strTarget)
{
    // "." + target + "." + six letters or digits
    if (strName.size() < kTempTailSize + 3 || strName[0] != '.') return false;
    // For ".a.txt.Ab12Cd" (13 characters), nDot = 13 - 6 - 1 = 6, which is the dot, and the target
    // is "a.txt". Nine characters is the shortest name accepted.
    const size_t nDot = strName.size() - kTempTailSize - 1;
    if (strName[nDot] != '.') return false;
    for (size_t i = nDot + 1; i < strName.size(); ++i)
        if (!IsTempTailChar(strName[i])) return false;
    strTarget = strName.substr(1, nDot - 1);
    return !strTarget.empty();
}

bool RemoveStaleFile(const std::string& strPath)
{
    const int nSavedErrno = errno;
    // O_NOFOLLOW keeps a link with a temporary-looking name from being followed, and O_NONBLOCK
    // keeps a FIFO from blocking the open.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errno = nSavedErrno;
        return false;
    }
    struct stat st;
    bool bRemoved = false;
    // A writer still holds the flock from CreateTempBeside, so the lock fails and its file stays.
    // A killed writer's lock ends with its process, so its file can be removed.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        bRemoved = ::unlink(strPath.c_str()) == 0;
    ::close(fd);
    errno = nSavedErrno;
    return bRemoved;
}

void RemoveStaleTempFiles(const std::string& strTarget)
{
    const std::string strFolder = FolderOf(strTarget);
    const std::string strName = NameOf(strTarget);
    const int nSavedErrno = errno;
    DIR* pDir = ::opendir(strFolder.empty() ? "." : strFolder.c_str());
    if (!pDir) {
        errno = nSavedErrno;
        return;
    }
    while (dirent* pEntry = ::readdir(pDir)) {
        std::string strFor;
        // Only temporary names made for this target's name are swept; the others in the folder are
        // left alone.
        if (IsTempNameOf(pEntry->d_name, strFor) && strFor == strName) RemoveStaleFile(strFolder + pEntry->d_name);
    }
    ::closedir(pDir);
    errno = nSavedErrno;
}

bool SyncFolder(const std::string& strFolder)
{
    const int nSavedErrno = errno;
    const int fd = ::open(strFolder.empty() ? "." : strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fsync on the folder's descriptor puts the renamed entry on the disk.
    bool bOk = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
        // The hook is told whenever the folder could be opened, even when its fsync failed.
        FileWriteStep(EFileWriteStep::FolderSyncCall, strFolder);
    }
    errno = nSavedErrno;
    return bOk;
}

int CheckReplaceAllowed(const std::string& strTarget)
{
    struct stat st;
    // lstat, so a link counts as itself and a missing target needs no check.
    if (::lstat(strTarget.c_str(), &st) != 0) return 0;  // nothing there yet
    if (S_ISLNK(st.st_mode)) return 0;                   // the link is replaced, not followed
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A rename replaces a file whatever its permissions: one that nobody may
    // write (mode 0444, whoever runs the program) or that this user may not
    // write is refused here, as a write in place would be.
    if ((st.st_mode & 0222) == 0) return EACCES;
    // AT_EACCESS tests with the effective user and group, the ids the later rename runs under.
    if (::faccessat(AT_FDCWD, strTarget.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// ---------------------------------------------------------------- CWholeFileWriter

CWholeFileWriter::~CWholeFileWriter()
{
    // After a successful move the temporary name has become the target, so it must not be
    // unlinked.
    if (m_bDone) return;
    const int nSavedErrno = errno;
    if (m_fd >= 0) ::close(m_fd);
    if (!m_strTemp.empty()) ::unlink(m_strTemp.c_str());
    errno = nSavedErrno;
}

bool CWholeFileWriter::Fail()
{
    // Only the first error is kept, and an errno of 0 becomes EIO so callers never see a failure
    // without a cause.
    if (m_nError == 0) m_nError = errno != 0 ? errno : EIO;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_strTemp.empty()) ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    errno = m_nError;
    return false;
}

bool CWholeFileWriter::Open()
{
    // On failure strTemp still holds the template, so it is cleared to keep Fail from unlinking
    // that name.
    m_fd = CreateTempBeside(m_strTarget, m_strTemp);
    if (m_fd < 0) {
        m_strTemp.clear();
        return Fail();
    }
    FileWriteStep(EFileWriteStep::TempCreated, m_strTarget);
    return true;
}

bool CWholeFileWriter::Write(const char* pData, size_t nSize)
{
    // After Fail the descriptor is -1, so later calls return false and keep the first error.
    if (m_fd < 0) return false;
    // Fail returns false, so a failed write cleans up and reports in one expression.
    return WriteAllBytes(m_fd, pData, nSize, m_strTarget) || Fail();
}

bool CWholeFileWriter::WriteWhole(const std::string& strData)
{
    // Five bytes are written as 2 and then 3. An empty string makes two writes of nothing, and
    // WriteAllBytes skips both.
    const size_t nHalf = strData.size() / 2;
    if (!Write(strData.data(), nHalf)) return false;
    FileWriteStep(EFileWriteStep::HalfWritten, m_strTarget);
    return Write(strData.data() + nHalf, strData.size() - nHalf);
}

bool CWholeFileWriter::SetMode(mode_t nMode)
{
    if (m_fd < 0) return false;
    // fstat after fchmod records the identity that Stat returns after the commit.
    if (::fchmod(m_fd, nMode) != 0 || ::fstat(m_fd, &m_stat) != 0) return Fail();
    return true;
}

bool CWholeFileWriter::MoveIntoPlace(bool bReplace)
{
    if (m_fd < 0) return false;
    const bool bMoved = bReplace ? ::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0
                                 : RenameNoReplace(m_strTemp, m_strTarget);
    if (!bMoved) return Fail();
    // m_bDone is set before the close, so the destructor leaves the target's new name alone.
    m_bDone = true;
    FileWriteStep(EFileWriteStep::Renamed, m_strTarget);
    ::close(m_fd);
    m_fd = -1;
    return true;
}

bool CWholeFileWriter::Commit(mode_t nMode, bool bReplace)
{
    if (!SetMode(nMode)) return false;
    // The bytes reach the disk before the name does: a power cut after the
    // rename must not leave an empty file under the target's name.
    const bool bSynced = ::fdatasync(m_fd) == 0 || errno == EINVAL;
    // errno is captured before the hook runs, since the hook may change it.
    const int nSyncErrno = errno;
    FileWriteStep(EFileWriteStep::DataSyncCall, m_strTarget);
    if (!bSynced) {
        errno = nSyncErrno;
        return Fail();
    }
    FileWriteStep(EFileWriteStep::Synced, m_strTarget);
    if (!MoveIntoPlace(bReplace)) return false;
    // The file is already in place, so a folder that cannot be synced does not fail the commit.
    SyncFolder(FolderOf(m_strTarget));
    return true;
}

// ---------------------------------------------------------------- whole files

bool CopyIntoWriter(const std::string& strSource, const std::string& strTarget, CWholeFileWriter& writer)
{
    // The source is opened first, so an unreadable source leaves no temporary file.
    const int in = OpenStoredFile(strSource, O_RDONLY);
    if (in < 0) return false;
    // The sweep runs before this writer's own temporary file exists.
    RemoveStaleTempFiles(strTarget);
    bool bOk = writer.Open();
    char buf[65536];
    while (bOk) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            bOk = false;
            break;
        }
        bOk = writer.Write(buf, static_cast<size_t>(n));
    }
    // The writer's recorded error comes first; a read failure leaves it 0 and errno is used.
    const int nError = bOk ? 0 : (writer.Error() != 0 ? writer.Error() : errno);
    ::close(in);
    errno = nError;
    return bOk;
}

bool CopyFileIfMissing(const std::string& strSource, const std::string& strTarget, mode_t nMode)
{
    // An existing target costs no copy (the no-replace rename below still
    // settles a target that appears while the copy is made).
    struct stat st;
    // lstat, so even a dangling link counts as an existing target.
    if (::lstat(strTarget.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    CWholeFileWriter writer(strTarget);
    // Commit with bReplace false, so a target that appeared during the copy gives EEXIST and the
    // copy is discarded.
    return CopyIntoWriter(strSource, strTarget, writer) && writer.Commit(nMode, false);
}

bool ReplaceFileWhole(const std::string& strTarget, const std::string& strData, mode_t nMode)
{
    CWholeFileWriter writer(strTarget);
    return writer.Open() && writer.WriteWhole(strData) && writer.Commit(nMode);
}

std::string BadCopyPath(const std::string& strPath)
{
    return strPath + ".bad";
}

int OpenStoredFile(const std::string& strPath, int nFlags, mode_t nMode)
{
    // O_NONBLOCK keeps a FIFO from holding the open while it waits for a peer; O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(strPath.c_str(), nFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, nMode);
    if (fd < 0) return -1;
    struct stat st;
    int nError = 0;
    if (::fstat(fd, &st) != 0) nError = errno;
    else if (S_ISDIR(st.st_mode)) nError = EISDIR;
    else if (!S_ISREG(st.st_mode)) nError = kNoPlainFileError;
    else {
        const int nStatus = ::fcntl(fd, F_GETFL);
        // A plain file gets blocking reads and writes back.
        if (nStatus != -1) ::fcntl(fd, F_SETFL, nStatus & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    errno = nError;
    return -1;
}

std::string StoredFileErrorText(int nError)
{
    // ENXIO comes from opening a FIFO for writing while it has no reader.
    if (nError == kNoPlainFileError || nError == ENXIO) return "it is no plain file (a FIFO, a device or a socket)";
    return std::strerror(nError);
}

bool ReadFileBytes(const std::string& strPath, std::string& strBytes)
{
    return ReadFileBytesUpTo(strPath, SIZE_MAX, strBytes);
}

bool ReadFileBytesUpTo(const std::string& strPath, size_t nMost, std::string& strBytes)
{
    strBytes.clear();
    const int fd = OpenStoredFile(strPath, O_RDONLY);
    if (fd < 0) return false;
    char buf[65536];
    bool bOk = true;
    int nError = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bOk = false;
            nError = errno;
        }
        if (n <= 0) break;
        // The test is written as nMost - size so that it cannot overflow; size never exceeds
        // nMost. With nMost 10, 8 bytes kept and a 3-byte chunk, 3 > 2 gives EFBIG.
        if (static_cast<size_t>(n) > nMost - strBytes.size()) {
            // More than the bound: nothing of it is kept.
            strBytes.clear();
            // shrink_to_fit gives back the memory the discarded bytes used.
            strBytes.shrink_to_fit();
            bOk = false;
            nError = EFBIG;
            break;
        }
        strBytes.append(buf, static_cast<size_t>(n));
    }
    if (bOk) nError = errno;
    ::close(fd);
    errno = nError;
    return bOk;
}

bool KeepBadCopy(const std::string& strPath)
{
    std::string strBytes;
    // The bad copy goes in place whole, readable by the owner only.
    return ReadFileBytes(strPath, strBytes) && ReplaceFileWhole(BadCopyPath(strPath), strBytes, 0600);
}
