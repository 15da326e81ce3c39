/*
 * Builds files through a temporary file beside the target, named from the target's folder and name
 * plus a six-character tail that mkostemp fills in. CopyFileIfMissing clears leftover temporaries
 * of the target, copies the source into a new temporary, sets its mode, syncs it and gives it the
 * target's name without replacing an existing target. ReplaceFileWhole writes the bytes, sets the
 * mode and renames the temporary over the target. On any failure both unlink the temporary and
 * restore the first errno seen, so a later cleanup error does not hide the cause.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kTempTail[] = "XXXXXX";
// The tail's length without its terminating NUL, 6: the exact count of characters
// RemoveStaleTempFiles expects after the prefix.
const size_t kTempTailSize = sizeof kTempTail - 1;

std::string TempPrefix(const std::string& strTarget)
{
    // For "data/a.cfg" this gives "data/.a.cfg.", so the temporary sits in the target's own folder
    // and the final rename stays within that folder.
    return FolderOf(strTarget) + "." + NameOf(strTarget) + ".";
}

bool WriteAllBytes(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        // Interrupted before anything was written: the same range is tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A zero return for a nonzero count sets no errno, so EIO gives the caller a cause.
            if (w == 0) errno = EIO;
            return false;
        }
        // A partial write advances past the bytes taken, and the loop writes the rest.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Moves the finished temporary file to the target unless the target exists.
bool RenameNoReplace(const std::string& strFrom, const std::string& strTo)
{
    if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors are taken to mean the no-replace rename is unsupported; any other
    // error, such as EEXIST for an existing target, is the answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an existing target too.
    if (::link(strFrom.c_str(), strTo.c_str()) != 0) return false;
    ::unlink(strFrom.c_str());
    // The unlink result is ignored: once the link exists the target is complete, and a leftover
    // temporary has the shape RemoveStaleTempFiles removes.
    return true;
}
}  // namespace

std::string FolderOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    // "/a/b" gives "/a/", keeping the slash so a name can be appended directly; a path without a
    // slash gives an empty folder, meaning the current one.
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

std::string NameOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

int CreateTempBeside(const std::string& strTarget, std::string& strTemp)
{
    strTemp = TempPrefix(strTarget) + kTempTail;
    // mkostemp replaces the six X characters in place in the string's buffer, so strTemp ends up
    // naming the file it created.
    return ::mkostemp(strTemp.data(), O_CLOEXEC);  // created 0600
}

void RemoveStaleTempFiles(const std::string& strTarget)
{
    const std::string strFolder = FolderOf(strTarget);
    const std::string strPrefix = "." + NameOf(strTarget) + ".";
    DIR* pDir = ::opendir(strFolder.empty() ? "." : strFolder.c_str());
    if (!pDir) return;
    // Failed lstat or unlink calls below would otherwise leave their errno behind for the caller.
    const int nSavedErrno = errno;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        // Only names of exactly the prefix plus six characters match, the shape CreateTempBeside
        // produces; for target "a.cfg" that is ".a.cfg." followed by six characters.
        if (strName.size() != strPrefix.size() + kTempTailSize || strName.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        const std::string strPath = strFolder + strName;
        struct stat st;
        // lstat, not stat, so a symbolic link or anything else that is not a regular file is left
        // alone even when its name matches.
        if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(strPath.c_str());
    }
    ::closedir(pDir);
    errno = nSavedErrno;
}

bool CopyFileIfMissing(const std::string& strSource, const std::string& strTarget, mode_t nMode)
{
    int in = ::open(strSource.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // This runs before the new temporary is created, so that file is not among those removed.
    RemoveStaleTempFiles(strTarget);
    std::string strTemp;
    int out = CreateTempBeside(strTarget, strTemp);
    if (out < 0) {
        const int nError = errno;
        ::close(in);
        errno = nError;
        return false;
    }
    bool bOk = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            bOk = false;
            break;
        }
        if (!WriteAllBytes(out, buf, static_cast<size_t>(n))) {
            bOk = false;
            break;
        }
    }
    // The copy's errno is captured here, before close(in) can overwrite it.
    int nError = bOk ? 0 : errno;
    ::close(in);
    if (bOk && ::fchmod(out, nMode) != 0) bOk = false;
    // The contents are flushed to disk before they get the target's name.
    if (bOk && ::fsync(out) != 0) bOk = false;
    // The descriptor is closed even after a failure, and a close error also fails the copy.
    if (::close(out) != 0) bOk = false;
    if (bOk && !RenameNoReplace(strTemp, strTarget)) bOk = false;
    if (!bOk) {
        // A failure in fchmod, fsync, close or the rename was not captured earlier, so the current
        // errno is its cause.
        if (nError == 0) nError = errno;
        ::unlink(strTemp.c_str());
        errno = nError;
    }
    return bOk;
}

bool ReplaceFileWhole(const std::string& strTarget, const std::string& strData, mode_t nMode)
{
    std::string strTemp;
    const int fd = CreateTempBeside(strTarget, strTemp);
    if (fd < 0) return false;
    // The mode is set on the descriptor before the rename, so the target never appears with the
    // temporary's 0600.
    bool bOk = WriteAllBytes(fd, strData.data(), strData.size()) && ::fchmod(fd, nMode) == 0;
    int nError = bOk ? 0 : errno;
    // close always runs, but its error counts only when nothing failed before it, so the first
    // cause is kept.
    if (::close(fd) != 0 && bOk) {
        bOk = false;
        nError = errno;
    }
    // Unlike RenameNoReplace, rename replaces an existing target in one step.
    if (bOk && ::rename(strTemp.c_str(), strTarget.c_str()) != 0) {
        bOk = false;
        nError = errno;
    }
    if (!bOk) {
        ::unlink(strTemp.c_str());
        errno = nError;
    }
    return bOk;
}
