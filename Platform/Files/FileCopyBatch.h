// Copies put in place together, each whole as CopyFileIfMissing puts one
// (AtomicFile.h), but put on the disk at once instead of one file after
// another: every copy is written to its temporary file, one syncfs per file
// system puts all of them on the disk, then they are renamed into place
// (where no file of that name exists) and each folder is put on the disk
// once. A file under a target's name is therefore always complete, whenever
// the program or the power stops; what was not renamed yet is a temporary
// file, removed at the next attempt. For many small files made at one time (a
// first start's shipped files): a sync per file costs a disk flush each.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class CWholeFileWriter;

class CFileCopyBatch
{
public:
    // bReplaceEmpty: an empty file under a target's name is replaced too
    // (where an empty file can only be a stand-in, never a file with content).
    explicit CFileCopyBatch(bool bReplaceEmpty = false);
    ~CFileCopyBatch();
    CFileCopyBatch(const CFileCopyBatch&) = delete;
    CFileCopyBatch& operator=(const CFileCopyBatch&) = delete;
    // Adds a copy of the source to the target. A source that is the target
    // of an earlier copy of the batch not yet made is read from that copy's
    // source.
    void Add(const std::string& strSource, const std::string& strTarget, mode_t nMode = 0644);
    // Makes the copies whose targets are missing, in the order added, and
    // creates their folders. True when every target is there afterwards
    // (made now or there before); a copy that failed (its source missing or
    // unreadable, a full disk) leaves nothing behind and errno tells why.
    bool Commit() { return Write(), PutInPlace(); }
    // Commit in two halves, for a caller that puts the copies on the disk
    // on another thread (the file-write worker, behind the window): Write
    // makes each temporary copy (nothing put on the disk yet, no target
    // touched); PutInPlace then puts them on the disk and in place, and
    // answers as Commit does.
    void Write();
    bool PutInPlace();
    // How many copies Commit put in place.
    int Made() const { return m_nMade; }
    // Where the first copy that failed stopped (the folder that could not be
    // made, the source that could not be read, or the target) and the
    // system's reason (an errno value); empty and 0 when none failed.
    const std::string& FailedPath() const { return m_strFailedPath; }
    int FailedError() const { return m_nFailedError; }

private:
    struct structCopy
    {
        std::string strSource, strTarget;
        mode_t nMode;
    };
    struct structPending
    {
        const structCopy* pCopy;
        std::unique_ptr<CWholeFileWriter> pWriter;
        dev_t nDevice;
    };
    // The first failure: where it stopped and why.
    void Failed(const std::string& strPath, int nWhy);

    bool m_bReplaceEmpty;
    std::vector<structCopy> m_copies;
    std::vector<structPending> m_pending;  // written by Write, not yet in place
    int m_nError = 0;                      // the last failure's reason
    int m_nMade = 0;
    std::string m_strFailedPath;
    int m_nFailedError = 0;
};
