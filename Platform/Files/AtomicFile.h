// Files put in place whole: the new content goes to a temporary file beside
// the target (".NAME.XXXXXX", created with mode 0600 and locked while it is
// written), is put on the disk (fdatasync) and renamed into place once it is
// complete, and the folder is put on the disk after the rename. A crash or a
// power cut at any moment leaves the old file or the new one, never a part of
// it and never an empty file.
//
// A target that is a symbolic link is replaced by the new file, not followed;
// a link in the folder part of the path (a data folder that is itself a link)
// is followed as usual.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The steps of a write, for tests that stop a program at one of them (the
// hook runs on the writing thread; without one nothing happens).
enum class EFileWriteStep {
    TempCreated,  // the temporary file exists, nothing written yet
    HalfWritten,  // half of the bytes are in the temporary file
    Synced,       // the temporary file is complete and on the disk
    Renamed,      // the new file is in place, the folder not yet synced
    Appending,    // a line is about to be appended to a file
    // One call that puts data on the disk was made: the fdatasync of one
    // file, or the syncfs of a batch (CFileCopyBatch; strTarget: the first of
    // its files on that file system). For tests that count them.
    DataSyncCall,
    // One folder's entries were put on the disk (strTarget: the folder).
    FolderSyncCall,
};
class CFileWriteStepHook
    : public CProcessHook<CFileWriteStepHook, void(EFileWriteStep eStep, const std::string& strTarget)>
{
public:
    static constexpr const char* kName = "FileWriteStep";
};
// Tells the step hook, when one is installed, that a write reached eStep.
void FileWriteStep(EFileWriteStep eStep, const std::string& strTarget);

// A disk that fills up, for tests: before each write call to a file (whole
// files and appended lines alike) the hook says how many of the bytes still
// fit. A call with room for fewer writes those and returns their number, and
// one with no room fails with ENOSPC, as a full disk answers. Without a hook
// (the program) every byte fits.
class CFileSpaceHook : public CProcessHook<CFileSpaceHook, size_t(const std::string& strTarget, size_t nBytes)>
{
public:
    static constexpr const char* kName = "FileSpace";
};
// One write call of up to nBytes to fd, the file written for strTarget
// (through the hook); the result and errno as those of write(2).
ssize_t WriteFileCall(int fd, const char* pData, size_t nBytes, const std::string& strTarget);

// Creates a new temporary file beside the target, opens it for writing and
// locks it (flock) so that a sweep of stale files leaves it alone; strTemp
// receives its path. -1 (errno set) on failure.
int CreateTempBeside(const std::string& strTarget, std::string& strTemp);

// Whether a name is one of the temporary names of CreateTempBeside; strTarget
// receives the name of the file it was written for.
bool IsTempNameOf(const std::string& strName, std::string& strTarget);

// Removes the temporary files of the target that a killed program left behind
// (a temporary file still being written by someone is left alone).
void RemoveStaleTempFiles(const std::string& strTarget);
// Removes one file when it is a regular file nobody is writing; true when removed.
bool RemoveStaleFile(const std::string& strPath);

// Puts the folder's entries on the disk (after a rename into it); false when
// the system cannot (some file systems do not sync folders).
bool SyncFolder(const std::string& strFolder);

// 0 when the existing target may be replaced; EISDIR for a folder, EACCES for
// a file nobody may write (mode 0444) or that this user may not write. A
// symbolic link may always be replaced (the link goes, its target stays).
int CheckReplaceAllowed(const std::string& strTarget);

// One file written through a temporary file beside the target. Open, Write
// (or WriteWhole), then Commit; an object destroyed before its Commit
// succeeded removes the temporary file.
class CWholeFileWriter
{
public:
    explicit CWholeFileWriter(const std::string& strTarget) : m_strTarget(strTarget) {}
    ~CWholeFileWriter();
    CWholeFileWriter(const CWholeFileWriter&) = delete;
    CWholeFileWriter& operator=(const CWholeFileWriter&) = delete;

    bool Open();
    bool Write(const char* pData, size_t nSize);
    // All the bytes, in two halves (a test may stop the write between them).
    bool WriteWhole(const std::string& strData);
    // Sets the mode, puts the file on the disk, renames it over the target
    // (or, with bReplace false, only where no target exists: EEXIST
    // otherwise) and puts the folder on the disk.
    bool Commit(mode_t nMode, bool bReplace = true);
    // Commit in its steps, for files put on the disk together
    // (CFileCopyBatch): SetMode, then the bytes put on the disk by the
    // caller, then MoveIntoPlace (the folder's sync is the caller's too).
    bool SetMode(mode_t nMode);
    bool MoveIntoPlace(bool bReplace);
    // The temporary file's descriptor, for a writer that writes to it itself
    // (-1 before Open and after Commit).
    int Descriptor() const { return m_fd; }
    // The errno of the step that failed (0 while nothing failed).
    int Error() const { return m_nError; }
    // The identity of the file put in place (valid after a Commit).
    const struct stat& Stat() const { return m_stat; }

private:
    bool Fail();

    std::string m_strTarget;
    std::string m_strTemp;
    int m_fd = -1;
    int m_nError = 0;
    bool m_bDone = false;
    struct stat m_stat {};
};

// Copies the source to the target through a temporary file. An existing target
// is never replaced and costs no copy (false with errno EEXIST). On failure
// errno tells why and nothing is left behind.
bool CopyFileIfMissing(const std::string& strSource, const std::string& strTarget, mode_t nMode = 0644);

// The copy's first step: opens the source, then the writer's temporary file
// (after removing what a killed run left of the target's), and copies the
// bytes. False (errno set) when the source cannot be read or a write fails;
// the writer then removes its temporary file.
bool CopyIntoWriter(const std::string& strSource, const std::string& strTarget, CWholeFileWriter& writer);

// Puts the bytes in place of the target whole: written to a temporary file
// beside it, then renamed over it, so a reader that opens the target at any
// moment reads one complete version. On failure errno tells why, the old
// target stays and nothing is left behind.
bool ReplaceFileWhole(const std::string& strTarget, const std::string& strData, mode_t nMode = 0644);

// Opens a stored file (nFlags: O_RDONLY, O_WRONLY, ... with O_CREAT, O_APPEND
// and the like) so that the open never waits: whatever stands at its name is
// opened without waiting and kept only when it is a plain file. A folder
// gives -1 with errno EISDIR; a FIFO, a device or a socket -1 with errno
// kNoPlainFileError (a FIFO opened for writing with no reader: ENXIO), never
// a wait for a writer or a reader that may never come. The descriptor of a
// plain file reads and writes as usual (close-on-exec).
int OpenStoredFile(const std::string& strPath, int nFlags, mode_t nMode = 0644);
// The errno of a stored file that is no plain file.
inline constexpr int kNoPlainFileError = ENODEV;
// Why a stored file could not be opened or read, for the user's eyes
// ("it is no plain file (a FIFO, a device or a socket)", else strerror).
std::string StoredFileErrorText(int nError);

// The whole file's bytes; false (errno set) when it cannot be read. Only a
// plain file is read (OpenStoredFile).
bool ReadFileBytes(const std::string& strPath, std::string& strBytes);
// The same for a file of at most nMost bytes: one that holds more is not
// read further and gives false with errno EFBIG (and no bytes).
bool ReadFileBytesUpTo(const std::string& strPath, size_t nMost, std::string& strBytes);

// The path a file that could not be used is kept under: the path + ".bad".
std::string BadCopyPath(const std::string& strPath);
// Keeps the file's present bytes as BadCopyPath beside it (mode 0600,
// replacing an older one). False (errno set) when it could not.
bool KeepBadCopy(const std::string& strPath);
