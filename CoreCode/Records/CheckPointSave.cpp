// The save: a new checkpoint in the slot after the latest, its files copied
// on the GUI thread and put in place whole, once (through the file-write
// worker when the program runs one): the record (and the note of it) when
// the other four are in place, the header last, then CheckPointLatest.
#include "CoreCode/Records/CheckPoint.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A copy with nothing to hold (no statistics yet, an empty board) is one empty
// line, so that an emptied file is never taken for it.
const char* const kNothingHeld = "\r\n";
}  // namespace

std::string CCheckPoint::FormatHeader(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nRaceNo,
                                      int nRound, int nHeat, int nStint, int nLastRound, int nLastHeat, int nLastStint)
{
    const std::string strDate = CUtil::FormatC("%02d/%02d/%02d", nYear % 100, nMonth, nDay);
    const std::string strTime = CUtil::FormatC("%02d:%02d:%02d", nHour, nMinute, nSecond);
    return CUtil::FormatC("Date=%s\r\nTime=%s\r\nRaceNo=%d\r\nRound=%d\r\nHeat=%d\r\nStint=%d\r\nLastRound=%d\r\n"
                          "LastHeat=%d\r\nLastStint=%d\r\n",
                          strDate.c_str(), strTime.c_str(), nRaceNo, nRound, nHeat, nStint, nLastRound, nLastHeat,
                          nLastStint);
}

std::string CCheckPoint::CurrentHeaderText()
{
    const structLocalTime now = GetLocalTimeNow();
    IRaceState* pRace = RunningRace();
    return FormatHeader(now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond,
                        g_pSettings->RaceNumber.Get(), g_pSettings->Round.Get(), g_pSettings->Heat.Get(),
                        g_pSettings->Stint.Get(), pRace ? pRace->GetRound() : 0, pRace ? pRace->GetHeat() : 0,
                        pRace ? pRace->GetStint() : 0);
}

bool CCheckPoint::Save()
{
    TRACE_ENTER();
    // 1. The slot after the latest.
    const int nPrevious = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const int nSlot = NextSlot(nPrevious);
    // 2. Its five paths.
    SetSlot(nSlot);
    // Until the new header is in place the slot is not offered; the record
    // of the slot's old files goes with it.
    std::remove(m_strHeader.c_str());
    std::remove(SlotPath(kRecord, nSlot).c_str());

    // 3. The race setup, written anew through the settings layer (behind
    // this thread when the file-write worker runs, in order with the rest).
    std::remove(m_strSetup.c_str());
    FileFaultsToldByWriter(m_strSetup);  // told below, with the slot's other files
    g_pSettings->SaveRaceSetup(m_strSetup);

    // 4.-6. The copies of the entry file, the statistics, the scoreboard and
    // the header's text.
    structSlotSave save = TakeCopies(nSlot);

    // Each file is put in place whole, once, by the file-write worker (or at
    // once without one); the header last, and only when the slot is whole.
    // What became of it is told on the GUI thread, in a window that never
    // holds the race: the worker never waits for the window.
    const std::string strTime = HeaderValue(save.strHeader, "Time=");
    auto fnWrite = [save = std::move(save)](structSlotFault& fault) { return WriteSlot(save, fault); };
    // One window for the slot, whatever number of its files failed. Whether a
    // recovery has a checkpoint to go back to is seen when it is told: a new
    // race's first save comes after the race before was set aside.
    const std::string strPreviousHeader = nPrevious >= 1 && nPrevious <= eSlots ? SlotPath(kHeader, nPrevious) : "";
    IFileWriteQueue& queue = FileWriteQueue();
    if (!queue.IsBehind()) {
        // 7. Written at once: only a whole slot becomes the latest.
        structSlotFault fault;
        if (!fnWrite(fault)) {
            TellSlotFault(fault, strPreviousHeader);
            return false;
        }
        TellSaved(strTime);
    } else {
        // 7. Written behind: a slot that could not be written whole is the
        // latest no longer, the slot before it is again.
        // A save after one told failed tells that it was written (a failure
        // told after this save was queued included).
        queue.Queue([fnWrite = std::move(fnWrite), strPreviousHeader, strTime, nSlot, nPrevious] {
            structSlotFault fault;
            if (fnWrite(fault)) {
                WindowHandOff().Post([strTime] {
                    if (CCheckPoint* pThis = PeekInstance()) pThis->TellSaved(strTime);
                });
                return;
            }
            WindowHandOff().Post([fault, strPreviousHeader, nSlot, nPrevious] {
                if (g_pSettings && static_cast<int>(g_pSettings->CheckPointLatest.Get()) == nSlot)
                    g_pSettings->CheckPointLatest.Set(nPrevious);
                CCheckPoint* pThis = PeekInstance();
                if (!pThis) {
                    TraceLine("Checkpoint: " + ToNativePath(fault.strPath) + ": " + std::strerror(fault.nError));
                    return;
                }
                pThis->TellSlotFault(fault, strPreviousHeader);
            });
        });
    }
    g_pSettings->CheckPointLatest.Set(nSlot);
    return true;
}

CCheckPoint::structSlotSave CCheckPoint::TakeCopies(int nSlot) const
{
    // Copies of the entry file as the settings layer holds it (read under the
    // entry list's lock), the statistics and the scoreboard, after one tick
    // has put every queued row on it; the header's text.
    std::string strEntry;
    bool bEntryCopied = false;
    {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        // An entry file never written yet (no driver entered since it was
        // made) gets its count first, so the copy reads as an entry list.
        if (GetPrivateProfileString("EntryList", "NoOfEntries", "", pList->GetPath()).empty())
            pList->SetCount(pList->GetCount(), true);
        bEntryCopied = GetPrivateProfileText(pList->GetPath(), strEntry);
    }
    if (!bEntryCopied) TraceLine("Checkpoint: the entry file could not be read");
    std::string strStats = CStatistics::GetInstance()->GetExportText();
    IScoreboard& board = Scoreboard();
    board.CheckPointTimerTick();
    std::string strBoard = board.GetScoreBoardText();
    if (strStats.empty()) strStats = kNothingHeld;
    if (strBoard.empty()) strBoard = kNothingHeld;
    std::string strHeader = CurrentHeaderText();
    return structSlotSave{.nSlot = nSlot,
                          .bEntryCopied = bEntryCopied,
                          .strEntry = std::move(strEntry),
                          .strStats = std::move(strStats),
                          .strBoard = std::move(strBoard),
                          .strHeader = std::move(strHeader),
                          .strSetupPath = m_strSetup,
                          .strEntryPath = m_strEntry,
                          .strStatsPath = m_strStats,
                          .strBoardPath = m_strScoreBoard,
                          .strHeaderPath = m_strHeader,
                          .strRecordPath = SlotPath(kRecord, nSlot)};
}

bool CCheckPoint::WriteSlot(const structSlotSave& save, structSlotFault& fault)
{
    auto write = [&fault](const std::string& strPath, const std::string& strText) {
        int nError = 0;
        if (WriteTextFile(strPath, strText, true, &nError)) return true;
        if (fault.strPath.empty()) fault = {strPath, nError};
        return false;
    };
    // The setup's replace was handed over before this work, so it is done.
    const int nSetupError = IniGetFault(save.strSetupPath).nWriteError;
    bool bOk = nSetupError == 0 && RegularFileExists(save.strSetupPath);
    if (!bOk) fault = {save.strSetupPath, nSetupError != 0 ? nSetupError : ENOENT};
    // An entry list that could not be read leaves its copy unwritten: told
    // by the copy's name.
    if (!save.bEntryCopied && fault.strPath.empty()) fault = {save.strEntryPath, EIO};
    bOk = save.bEntryCopied && write(save.strEntryPath, save.strEntry) && bOk;
    bOk = write(save.strStatsPath, save.strStats) && bOk;
    bOk = write(save.strBoardPath, save.strBoard) && bOk;
    // The record of the files as they are on the disk, then the header.
    std::string strSetupBytes;
    if (bOk && !ReadFileBytes(save.strSetupPath, strSetupBytes)) {
        fault = {save.strSetupPath, errno};
        bOk = false;
    }
    if (bOk) {
        if (!write(save.strRecordPath,
                   RecordText(save.strHeader, strSetupBytes, save.strEntry, save.strStats, save.strBoard)))
            return false;
        // Noted before the header: a slot of this program whose record goes missing is refused.
        NoteRecordedSlot(save.strRecordPath, save.nSlot, save.strHeader);
        return write(save.strHeaderPath, save.strHeader);
    }
    TraceLine("Checkpoint: " + CUtil::FormatC("slot %d left incomplete", save.nSlot));
    return false;
}

std::string CCheckPoint::SlotFaultText(const std::string& strPath, int nError, bool bPrevious,
                                       const std::string& strPreviousTime, int nUnsaved)
{
    const std::string strAgo =
        nUnsaved == 1 ? std::string("one lane change ago") : std::to_string(nUnsaved) + " lane changes ago";
    // The mend follows the cause: a full disk, or a folder or disk that
    // refuses the files.
    const bool bFull = nError == ENOSPC || nError == EDQUOT;
    const std::string strMend = bFull
                                    ? "Free space on that disk to save it again."
                                    : "Make that folder writable again (its disk, its access rights) to save it again.";
    const std::string strIf = bFull ? "If it stays full, " : "Until then, ";
    const std::string strLost =
        !bPrevious ? strIf + "there is no checkpoint of this race to go back to after a crash or a close."
        : strPreviousTime.empty()
            ? strIf + "a crash or a close goes back to the checkpoint before (" + strAgo + ")."
            : strIf + "a crash or a close goes back to the checkpoint of " + strPreviousTime + " (" + strAgo + ").";
    return "The checkpoint could not be saved: " + std::string(StoredFileErrorText(nError)) + "\n" +
           ToNativePath(strPath) + "\nThe race goes on. " + strMend + "\n" + strLost;
}

std::string CCheckPoint::SavedAgainText(const std::string& strTime, int nUnsaved)
{
    return "The checkpoint is saved again" + (strTime.empty() ? std::string() : " (" + strTime + ")") + ", after " +
           (nUnsaved == 1 ? std::string("one lane change") : std::to_string(nUnsaved) + " lane changes") +
           " without one.";
}

void CCheckPoint::TellSlotFault(const structSlotFault& fault, const std::string& strPreviousHeader)
{
    if (fault.strPath.empty()) return;
    ++m_nUnsaved;
    const bool bPrevious = !strPreviousHeader.empty() && RegularFileExists(strPreviousHeader);
    std::string strHeader;
    if (bPrevious) ReadFileBytes(strPreviousHeader, strHeader);
    const std::string strText =
        SlotFaultText(fault.strPath, fault.nError, bPrevious, HeaderValue(strHeader, "Time="), m_nUnsaved);
    TraceLine("Checkpoint: " + OneLine(strText));
    TellInWindow(strText);
}

void CCheckPoint::TellSaved(const std::string& strTime)
{
    if (m_nUnsaved == 0) return;
    const std::string strText = SavedAgainText(strTime, m_nUnsaved);
    m_nUnsaved = 0;
    TraceLine("Checkpoint: " + strText);
    TellInWindow(strText);
}

void CCheckPoint::TellInWindow(const std::string& strText)
{
    // One window while it stands: a disk that stays full, or fills and frees
    // again, updates it in place of opening new ones; it never waits for an
    // answer, so the race goes on.
    if (m_pFaultWindow && !m_pFaultWindow->IsClosed()) m_pFaultWindow->SetText(strText);
    else m_pFaultWindow = UserPrompt().ShowMessageWindow(strText);
}
