/*
 * Makes a batch of file copies in two phases. Write copies each missing target's source into a
 * CWholeFileWriter and keeps the writers in m_pending without touching any target. PutInPlace then
 * syncs the pending files once per file system, moves each into place and syncs each touched
 * folder once. Commit runs both, and PutInPlace only handles what the latest Write left in
 * m_pending. Failed keeps the first failure's path and reason, while m_nError follows the last
 * one.
 */
#include "Platform/Files/FileCopyBatch.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether the path names an empty regular file (not through a link).
bool IsEmptyFile(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}
}  // namespace

void CFileCopyBatch::Add(const std::string& strSource, const std::string& strTarget, mode_t nMode)
{
    // Only records the copy; nothing is read or made until Write.
    m_copies.push_back({strSource, strTarget, nMode});
}

CFileCopyBatch::CFileCopyBatch(bool bReplaceEmpty) : m_bReplaceEmpty(bReplaceEmpty) {}

CFileCopyBatch::~CFileCopyBatch() = default;

void CFileCopyBatch::Failed(const std::string& strPath, int nWhy)
{
    // Every failure overwrites m_nError, but only the first sets the path and error that
    // FailedPath and FailedError report.
    m_nError = nWhy;
    if (m_strFailedPath.empty()) {
        m_strFailedPath = strPath;
        m_nFailedError = nWhy;
    }
}

void CFileCopyBatch::Write()
{
    // Results and pending writers from an earlier Write are dropped, so each Write starts from
    // zero.
    m_nMade = 0;
    m_strFailedPath.clear();
    m_nFailedError = 0;
    m_nError = 0;
    m_pending.clear();
    std::map<std::string, std::string> sourceOf;  // a target being made -> where its bytes come from

    // 1. Every copy into its temporary file, nothing synced yet.
    for (const structCopy& copy : m_copies) {
        struct stat st;
        // lstat makes a dangling link count as an existing target; only an empty regular file is
        // passed over, and only with m_bReplaceEmpty.
        if (::lstat(copy.strTarget.c_str(), &st) == 0 && !(m_bReplaceEmpty && IsEmptyFile(copy.strTarget))) continue;
        const auto itMade = sourceOf.find(copy.strSource);
        // Chained copies read from the first source: after A to B, a copy from B to C reads A,
        // since B is not in place yet.
        const std::string strSource = itMade != sourceOf.end() ? itMade->second : copy.strSource;
        const std::string strFolder = FolderOf(copy.strTarget);
        std::error_code ec;
        std::filesystem::create_directories(strFolder, ec);
        // Checking the folder instead of ec lets an existing folder pass; a file in its place
        // fails with ENOTDIR when ec is clear.
        if (!std::filesystem::is_directory(strFolder)) {
            Failed(strFolder, ec ? ec.value() : ENOTDIR);
            continue;
        }
        auto pWriter = std::make_unique<CWholeFileWriter>(copy.strTarget);
        if (!CopyIntoWriter(strSource, copy.strTarget, *pWriter) || !pWriter->SetMode(copy.nMode)) {
            // errno is taken before access can change it.
            const int nWhy = errno;
            Failed(::access(strSource.c_str(), R_OK) != 0 ? strSource : copy.strTarget, nWhy);
            continue;
        }
        // Recorded only after success, so a later copy from a failed target reads that name from
        // disk.
        sourceOf[copy.strTarget] = strSource;
        const dev_t nDevice = pWriter->Stat().st_dev;
        // pCopy points into m_copies, so no Add may come between Write and PutInPlace.
        m_pending.push_back({&copy, std::move(pWriter), nDevice});
    }
}

bool CFileCopyBatch::PutInPlace()
{
    std::vector<structPending> pending = std::move(m_pending);
    m_pending.clear();
    // 2. All of them on the disk: one syncfs for each file system they are
    // on. Where it fails, each file is synced on its own, and a file that
    // cannot be is dropped.
    std::vector<dev_t> devices;
    for (const structPending& p : pending)
        if (std::find(devices.begin(), devices.end(), p.nDevice) == devices.end()) devices.push_back(p.nDevice);
    for (dev_t nDevice : devices) {
        // A match always exists, because every device in the list came from pending.
        auto itFirst = std::find_if(pending.begin(), pending.end(),
                                    [nDevice](const structPending& p) { return p.nDevice == nDevice; });
        const bool bSynced = ::syncfs(itFirst->pWriter->Descriptor()) == 0;
        FileWriteStep(EFileWriteStep::DataSyncCall, itFirst->pCopy->strTarget);
        if (bSynced) continue;
        for (structPending& p : pending) {
            if (p.nDevice != nDevice) continue;
            // EINVAL counts as synced, so a file that cannot be synced that way is not dropped.
            const bool bFileSynced = ::fdatasync(p.pWriter->Descriptor()) == 0 || errno == EINVAL;
            if (!bFileSynced) Failed(p.pCopy->strTarget, errno);
            FileWriteStep(EFileWriteStep::DataSyncCall, p.pCopy->strTarget);
            if (!bFileSynced) p.pWriter.reset();
        }
    }
    for (const structPending& p : pending)
        if (p.pWriter) FileWriteStep(EFileWriteStep::Synced, p.pCopy->strTarget);

    // 3. Into place, then each folder on the disk once.
    std::vector<std::string> folders;
    for (structPending& p : pending) {
        if (!p.pWriter) continue;
        const bool bReplace = m_bReplaceEmpty && IsEmptyFile(p.pCopy->strTarget);
        if (!p.pWriter->MoveIntoPlace(bReplace)) {
            // EEXIST counts as no failure: the final check below finds the target there.
            if (errno != EEXIST) Failed(p.pCopy->strTarget, errno);  // made meanwhile by someone else: there
            continue;
        }
        ++m_nMade;
        const std::string strFolder = FolderOf(p.pCopy->strTarget);
        if (std::find(folders.begin(), folders.end(), strFolder) == folders.end()) folders.push_back(strFolder);
    }
    for (const std::string& strFolder : folders) SyncFolder(strFolder);

    bool bAllThere = true;
    // Every copy is checked, including those skipped because their target already existed; Failed
    // is called here only when nothing failed before, so the first recorded failure stays.
    for (const structCopy& copy : m_copies) {
        struct stat st;
        if (::lstat(copy.strTarget.c_str(), &st) != 0) {
            if (bAllThere && m_strFailedPath.empty()) Failed(copy.strTarget, ENOENT);
            bAllThere = false;
        }
    }
    // errno carries the last failure's reason, or ENOENT when a target is missing without a
    // recorded failure.
    if (!bAllThere) errno = m_nError != 0 ? m_nError : ENOENT;
    return bAllThere;
}
