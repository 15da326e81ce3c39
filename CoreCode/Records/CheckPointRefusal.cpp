// What of a checkpoint slot is refused: a damaged file, or one that is not
// the one its record names, is kept as NAME.bad and named to the user, so
// that a slot that cannot be offered is told once; and why a slot is not
// offered.
#include "CoreCode/Records/CheckPointSlotRecord.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/PathUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
bool PathExists(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

// "PATH (kept as PATH.bad):" or, when it could not be moved, "PATH:".
std::string NameKept(const std::string& strPath, bool bKept)
{
    return ToNativePath(strPath) + (bKept ? " (kept as " + ToNativePath(BadCopyPath(strPath)) + ")" : "") + ":";
}

// Moves a refused file (or folder) aside as NAME.bad, replacing an older
// NAME.bad that is a file; true when it was moved.
bool MoveAside(const std::string& strPath)
{
    const std::string strBad = BadCopyPath(strPath);
    struct stat st
    {
    };
    if (::lstat(strBad.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(strBad.c_str());
    if (std::rename(strPath.c_str(), strBad.c_str()) != 0) {
        TraceLine("Checkpoint: " + strPath + " could not be kept as .bad: " + StoredFileErrorText(errno));
        return false;
    }
    SyncFolder(FolderOf(strPath));
    return true;
}

// Moves a refused file aside (MoveAside) and gives the text naming it and
// why for the user's box.
std::string KeepAside(const std::string& strPath, const std::string& strWhy)
{
    const bool bKept = MoveAside(strPath);
    TraceLine("Checkpoint: " + strPath + " damaged (" + strWhy + ")" + (bKept ? ", kept as .bad" : ""));
    return NameKept(strPath, bKept) + "\n" + strWhy + ".";
}

// A file of a slot (eSlot..., or eSlotFiles for the record) that was
// refused and moved aside, with the text naming it and why.
struct structRefused
{
    int nKind;
    std::string strText;
};

// The round a slot's copies were saved in: the header's round just run.
int SlotRound(const CCheckPoint& checkPoint, int nSlot)
{
    std::string strHeader;
    if (!ReadFileBytes(checkPoint.SlotPath(CCheckPoint::kHeader, nSlot), strHeader)) return 1;
    const int nLast = std::atoi(CCheckPoint::HeaderValue(strHeader, "LastRound=").c_str());
    return nLast >= 1 ? nLast : std::max(1, std::atoi(CCheckPoint::HeaderValue(strHeader, "Round=").c_str()));
}

// A slot's statistics and scoreboard copies that no record vouches for and
// that do not agree with its entry copy (CopyDisagreement), set aside; the
// kinds already refused or damaged by their kind (bits 1 << eSlot...) are
// left out, and so is every copy when the entry copy was refused or is
// damaged.
std::vector<structRefused> SetAsideDisagreeing(const CCheckPoint& checkPoint, int nSlot, unsigned nRefused)
{
    std::vector<structRefused> refused;
    const std::string strEntry = checkPoint.SlotPath(CCheckPoint::eSlotEntry, nSlot);
    // A damaged entry copy is refused by its kind; the copies are not
    // blamed for what it lacks.
    if ((nRefused & (1u << CCheckPoint::eSlotEntry)) ||
        !CCheckPoint::DamageOf(CCheckPoint::eSlotEntry, strEntry).empty())
        return refused;
    const int nRound = SlotRound(checkPoint, nSlot);
    for (int nKind : {CCheckPoint::eSlotStats, CCheckPoint::eSlotScoreBoard}) {
        const std::string strPath = checkPoint.SlotPath(nKind, nSlot);
        // A copy damaged by its kind is refused as that, where its kind is judged.
        if ((nRefused & (1u << nKind)) || !CCheckPoint::DamageOf(nKind, strPath).empty()) continue;
        const std::string strWhy = CCheckPoint::CopyDisagreement(nKind, strPath, strEntry, nRound);
        if (!strWhy.empty()) refused.push_back({nKind, KeepAside(strPath, strWhy)});
    }
    return refused;
}

// Sets aside every file of the slot that is damaged (DamageOf) or, in a slot
// with a whole record, not as the save wrote it; and a damaged record. A file
// no whole record vouches for is judged by its kind against the race in
// progress (an entry copy must hold its entries), and against the slot's
// entry copy (SetAsideDisagreeing).
std::vector<structRefused> SetAsideRefused(const CCheckPoint& checkPoint, int nSlot, const structSlotRecord& record)
{
    std::vector<structRefused> refused;
    unsigned nRefused = 0;
    for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind) {
        const std::string strPath = checkPoint.SlotPath(nKind, nSlot);
        if (!PathExists(strPath)) continue;
        std::string strWhy = CCheckPoint::KindDamage(nKind, strPath, record.eState != structSlotRecord::eWhole);
        if (strWhy.empty()) strWhy = NotAsRecorded(record, nKind, strPath);
        if (strWhy.empty()) continue;
        refused.push_back({nKind, KeepAside(strPath, strWhy)});
        nRefused |= 1u << nKind;
    }
    if (record.eState != structSlotRecord::eWhole)
        for (structRefused& disagreeing : SetAsideDisagreeing(checkPoint, nSlot, nRefused))
            refused.push_back(std::move(disagreeing));
    if (record.eState == structSlotRecord::eDamaged)
        refused.push_back(
            {CCheckPoint::eSlotFiles, KeepAside(checkPoint.SlotPath(CCheckPoint::kRecord, nSlot), record.strWhy)});
    return refused;
}
}  // namespace

std::string CCheckPoint::SetAsideDamagedSlot(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    const std::string strHeader = SlotPath(kHeader, nResolved);
    // The header, whole or not: a slot without it is never offered.
    const std::string strWhy = DamageOf(eSlotHeader, strHeader);
    if (!strWhy.empty()) return KeepAside(strHeader, strWhy);
    if (!RegularFileExists(strHeader)) return std::string();
    // A slot saved with its record: every file as the save wrote it. What is
    // refused goes aside, so the slot is not offered again (a file of the
    // record missing) and the box comes once. A damaged record goes aside,
    // and the slot's files are judged by their kind at once: when they are
    // whole, the slot is judged as one saved without a record from now on;
    // when one is refused, the note keeps the slot, which is then refused as
    // one whose record is missing, and the slot before is offered. A slot
    // whose record is missing is not offered (WhyNotOffered says why);
    // nothing of it is set aside.
    const structSlotRecord record = JudgeSlotRecord(*this, nResolved);
    if (record.eState == structSlotRecord::eMissing) return std::string();
    std::string strText;
    if (record.eState == structSlotRecord::eNone) {
        // No record vouches for the copies: judged against each other, as
        // they were saved together. One that does not agree goes aside, and
        // the note keeps the slot with its header as it is, so that it stays
        // refused and the slot before is offered.
        for (const structRefused& refused : SetAsideDisagreeing(*this, nResolved, 0))
            strText += (strText.empty() ? "" : "\n") + refused.strText;
        if (!strText.empty()) KeepNoteOfRefusedSlot(nResolved, true);
        return strText;
    }
    bool bFileRefused = false;
    for (const structRefused& refused : SetAsideRefused(*this, nResolved, record)) {
        strText += (strText.empty() ? "" : "\n") + refused.strText;
        bFileRefused = bFileRefused || refused.nKind < eSlotFiles;
    }
    if (record.eState == structSlotRecord::eDamaged) KeepNoteOfRefusedSlot(nResolved, bFileRefused);
    return strText;
}

void CCheckPoint::KeepNoteOfRefusedSlot(int nSlot, bool bFileRefused)
{
    // The record refused alone: the slot is judged as one saved without it
    // from now on. With a file refused beside it, the note names the slot's
    // header as it is now (changed too, or not), so that the slot is refused
    // as one whose record is missing and never offered ahead of a whole
    // slot before it.
    if (!bFileRefused) {
        ForgetRecordedSlot(nSlot);
        return;
    }
    std::string strHeader;
    if (ReadFileBytes(SlotPath(kHeader, nSlot), strHeader))
        NoteRecordedSlot(SlotPath(kRecord, nSlot), nSlot, strHeader);
}

unsigned CCheckPoint::SetAsideDamagedFiles(int nSlot)
{
    // A slot saved with its record, which is gone: none of its files can be
    // told from one cut at a line end, so none replaces anything.
    const structSlotRecord record = JudgeSlotRecord(*this, nSlot);
    if (record.eState == structSlotRecord::eMissing) {
        BxMessageBox("The checkpoint could not be restored: its files cannot be checked.\n\n" +
                         NameKept(SlotPath(kRecord, nSlot), false) + "\n" + record.strWhy +
                         ".\n\nNothing was replaced: the race stays as it was.",
                     MB_OK | MB_ICONWARNING);
        return (1u << eSlotFiles) - 1;
    }
    std::string strDamaged;
    unsigned nRefused = 0;
    for (const structRefused& refused : SetAsideRefused(*this, nSlot, record)) {
        nRefused |= 1u << refused.nKind;
        strDamaged += "\n" + refused.strText +
                      (refused.nKind < eSlotFiles ? std::string(" ") + kSlotKinds[refused.nKind].pszStays : "") + "\n";
    }
    // A record refused alone: the slot is judged as one saved without it from
    // now on. With a file refused beside it, the note keeps the slot, which
    // is not offered again.
    if (record.eState == structSlotRecord::eDamaged) KeepNoteOfRefusedSlot(nSlot, nRefused != 1u << eSlotFiles);
    if (!strDamaged.empty())
        BxMessageBox("The checkpoint could not be restored completely: a damaged file replaces nothing.\n" + strDamaged,
                     MB_OK | MB_ICONWARNING);
    return nRefused;
}

std::string CCheckPoint::WhyNotOffered(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    if (nResolved < 1 || nResolved > eSlots) return "No checkpoint of it was saved: it stopped before its first one.";
    const auto named = [](const std::string& strPath, const std::string& strWhy) {
        return NameKept(strPath, false) + "\n" + strWhy + ".";
    };
    const std::string strHeader = SlotPath(kHeader, nResolved);
    const std::string strDamage = DamageOf(eSlotHeader, strHeader);
    if (!strDamage.empty()) return named(strHeader, strDamage);
    if (!RegularFileExists(strHeader))
        return named(strHeader, "It is not there: the race stopped before its first checkpoint, or the file was lost");
    if (std::string strRefused = WhyRefused(nResolved); !strRefused.empty()) return strRefused;
    std::string strText;
    if (ReadFileBytes(strHeader, strText) && DescribeHeader(strText).empty())
        return named(strHeader, "It holds nothing left to resume: the race goes on from the position it was saved at");
    return std::string();
}

std::string CCheckPoint::WhyRefused(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const int nResolved = ResolveSlot(nSlot);
    if (nResolved < 1 || nResolved > eSlots) return std::string();
    const std::string strHeader = SlotPath(kHeader, nResolved);
    if (!RegularFileExists(strHeader) || !DamageOf(eSlotHeader, strHeader).empty()) return std::string();
    const auto named = [](const std::string& strPath, const std::string& strWhy) {
        return NameKept(strPath, false) + "\n" + strWhy + ".";
    };
    const structSlotRecord record = JudgeSlotRecord(*this, nResolved);
    if (record.eState == structSlotRecord::eMissing) return named(SlotPath(kRecord, nResolved), record.strWhy);
    for (int nKind = 0; nKind < eSlotFiles; ++nKind) {
        const std::string strWhy = NotAsRecorded(record, nKind, SlotPath(nKind, nResolved));
        if (!strWhy.empty()) return named(SlotPath(nKind, nResolved), strWhy);
    }
    return std::string();
}
