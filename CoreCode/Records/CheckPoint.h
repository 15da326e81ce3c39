// Checkpoints: a snapshot of the race position, the race setup, the entry
// list, the statistics and the scoreboard in one of ten rotating slots of the
// folder "CheckPoint/" in the data folder, so that a race can be resumed after
// the program was closed or crashed.
//
// Slot n (1-10) is five files, each folder + name + "_%02d.txt":
//   CheckPointHeader      the race position (key=value lines, CR LF)
//   CheckPointSetup       the race setup in INI form
//   CheckPointEntry       a byte copy of BrexovantEntry.ini
//   CheckPointStats       the statistics text
//   CheckPointScoreBoard  the scoreboard rows as the board exports them
//   CheckPointRecord      our own record of the five: "NAME=size checksum"
//                         lines (CRC-32, eight hex digits), then its own
//                         line of the lines before it
// PgmSetup/CheckPointLatest names the slot written or restored last (0: none
// yet): the race goes on from it.
//
// A slot saved with its record is offered and restored only when each file
// is the one the save wrote (its size and checksum), so that a file cut at a
// line end is not taken for whole; a slot saved without one (by an older
// version) is judged by its files alone, and so is a slot whose record is
// the damaged party (it is kept as NAME.bad and named; the slot is offered
// only when its files are whole by their kind). Judged by its kind, an entry
// copy must hold the race in progress's entries. A slot this program saved
// (our note beside the slots names its header) whose record is missing is
// refused whole; a note that cannot be read, or whose lines do not match
// the slots on disk, is rebuilt at the next save from the slots whole with
// their records (a line that names the header on disk stays). A slot whose
// damaged record was set aside beside a refused file stays noted with its
// header as it is then, so it is never offered ahead of a whole slot before
// it. Every copy that no record vouches for is judged against the race in
// progress (DamageOf).
//
// A save takes a copy of what it writes and puts each file in place whole
// (AtomicFile.h), once, through the file-write worker (FileWriteQueue.h) when
// the program runs one, so the GUI thread never waits for the disk. The
// slot's old header and record go first; the new record comes when the other
// four files are in place, and the header last; CheckPointLatest is written after them, and goes
// back to the slot before when a file could not be written; that is told in
// one message window, which never holds the race. A save cut short
// leaves the latest slot whole and the half-written slot without a header,
// which is never offered. Restoring and describing wait until a save handed
// over is written. GUI thread only.
#pragma once

#include "CoreCode/Foundation/Reports/MessageWindow.h"

#include <memory>
#include <string>
#include <string_view>

class CCheckPoint
{
public:
    enum { eSlots = 10 };
    // The five files of a slot, in the order a restore reads them.
    enum { eSlotHeader, eSlotSetup, eSlotEntry, eSlotStats, eSlotScoreBoard, eSlotFiles };

    // Created on first use (its folder with it); deleted by the core's wiring.
    static CCheckPoint* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CCheckPoint* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();
    CCheckPoint(const CCheckPoint&) = delete;
    CCheckPoint& operator=(const CCheckPoint&) = delete;

    // Writes a new checkpoint into the slot after the latest (after 10 comes
    // 1) and makes it the latest; false when a file could not be written (the
    // user told of the first). With the file-write worker running the files
    // are handed over and true is returned; a slot that then cannot be
    // written whole is told on the GUI thread and the latest goes back.
    bool Save();
    // Restores everything from a slot (1-10, 0: the latest) and starts the
    // stint again; the slot whose position was read becomes the latest. False
    // when a file of the slot was missing, unreadable or damaged (what could
    // be read was restored all the same). Each file is
    // checked first (DamageOf): one that is not a whole file of its kind
    // replaces nothing, is kept as NAME.bad and named to the user in one
    // message box.
    bool Restore(int nSlot);
    // Why a file of a slot (eSlotHeader ... eSlotScoreBoard) is not a whole
    // file of its kind, as the user reads it ("It is empty"); empty when it is
    // whole or not there. Whole is what a save writes: the header its six
    // position lines (each key opening its line), the setup every race
    // option, the entry copy its [EntryList] section with NoOfEntries as the
    // entry list reads it (an entry may have no keys; a copy without entries
    // is refused while the entry list has some), the statistics (each line on
    // a lane the statistics hold) and scoreboard copies their lines (one empty
    // line when there is nothing to hold); every file ends with a line end
    // and holds no NUL byte.
    // Judged by its kind alone, a copy must also hold what the race in
    // progress holds: an entry copy as many entries, and every line of them
    // that holds a text in the entry list now; a statistics copy that holds
    // records one of each driver with a result in the race's round; a
    // scoreboard copy
    // that holds rows one for each driver the entry list names.
    static std::string DamageOf(int nKind, const std::string& strPath);
    // The same; bAgainstRace false for a file its record vouches for, which
    // is not held against the race in progress (an earlier race position
    // may have had other entries).
    static std::string KindDamage(int nKind, const std::string& strPath, bool bAgainstRace);
    // Why a statistics or scoreboard copy does not agree with the entry copy
    // saved with it, as copies written together agree: each statistics
    // record a driver of the entry copy whose total after its last lane is
    // his result in the round (nRound) where that is a number; each row of
    // this track's scoreboard a driver of the entry copy. Empty when they
    // agree or either is not there. For slots no record vouches for.
    static std::string CopyDisagreement(int nKind, const std::string& strPath, const std::string& strEntryPath,
                                        int nRound);
    // What keeps a slot (0: the latest) whose header is there from being
    // offered: a header that is no whole header; in a slot saved with its
    // record, any file that is damaged or not the one the save wrote. Each is
    // kept as NAME.bad, and so is a damaged record, beside the files then
    // refused by their kind (with none, the slot is judged as one without a
    // record and offered; with one, it is not offered); the text naming them
    // and why is for the user's box ("PATH (kept as PATH.bad):\nIt is
    // empty.", one line each); empty when nothing was refused.
    std::string SetAsideDamagedSlot(int nSlot);
    // Why the slot (0: the latest) is not offered, for the user's box
    // ("PATH:\nIt is missing."): no slot saved yet, its header not there or
    // damaged, a file its record names missing or not the one saved, nothing
    // left to resume from it; empty when it is offered. Nothing is set aside.
    std::string WhyNotOffered(int nSlot);
    // Why a slot (0: the latest) whose header is there and whole is refused:
    // saved with its record, which is gone, or a file its record names
    // missing or not the one saved (as WhyNotOffered says it); empty when
    // it is not refused (also when it holds nothing left to resume, or has
    // no header). Nothing is set aside.
    std::string WhyRefused(int nSlot);
    // One line describing the slot (0: the latest), or the empty text when it
    // holds nothing that can be resumed (also when, saved with its record, a
    // file is missing or not the one the save wrote).
    std::string GetDescription(int nSlot);
    // What a resume from the slot (0: the latest) goes back to: the race type
    // on one line, the description on the next; empty when nothing can be
    // resumed from it.
    std::string DescribeResume(int nSlot);
    // The slot a race goes on from when the setting naming the latest cannot
    // be read: of the slots whose header is there (whole or not), the one
    // saved last by its header's date and time (a header that cannot be read
    // as one comes after every whole one), of equal times the last of a run
    // of slots in the ring; 0 when no slot has a header.
    int NewestHeaderSlot();
    // A new race begins: the slots of the race before are no longer offered
    // (their headers are renamed "PreviousRace_...", the files stay).
    void SetAsidePreviousRace();

    // The slot whose files the paths below name.
    void SetSlot(int nSlot);
    // The header's text for the position now (the settings, the engine and
    // the calendar clock).
    static std::string CurrentHeaderText();
    // Reads the header of the current slot into the engine and the settings;
    // false (and the user told) when it cannot be opened.
    bool ReadHeader();

    // The slot after nLatest in the ring 1-10 (a value outside 1-10 gives 1).
    static int NextSlot(int nLatest);
    // The header text of a position.
    static std::string FormatHeader(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                                    int nRaceNo, int nRound, int nHeat, int nStint, int nLastRound, int nLastHeat,
                                    int nLastStint);
    // The description of a header's text (empty: nothing to resume).
    static std::string DescribeHeader(const std::string& strHeader);
    // The text after a key ("Time=") on the line it opens in a header's text
    // (empty when no line opens with it).
    static std::string HeaderValue(const std::string& strHeader, const char* pszKey);

    // What the race director reads in the checkpoint's window: a slot that
    // could not be saved (the first file that failed and why, the mend, and
    // what a crash or a close would go back to while the disk stays full:
    // the checkpoint before, saved at strPreviousTime, nUnsaved lane changes
    // ago, or none), and a checkpoint saved again after nUnsaved without one.
    static std::string SlotFaultText(const std::string& strPath, int nError, bool bPrevious,
                                     const std::string& strPreviousTime, int nUnsaved);
    static std::string SavedAgainText(const std::string& strTime, int nUnsaved);

    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetHeaderPath() const { return m_strHeader; }
    const std::string& GetSetupPath() const { return m_strSetup; }
    const std::string& GetEntryPath() const { return m_strEntry; }
    const std::string& GetStatsPath() const { return m_strStats; }
    const std::string& GetScoreBoardPath() const { return m_strScoreBoard; }
    // The names of a slot's files (SlotPath).
    static constexpr const char* kHeader = "CheckPointHeader";
    static constexpr const char* kSetup = "CheckPointSetup";
    static constexpr const char* kEntry = "CheckPointEntry";
    static constexpr const char* kStats = "CheckPointStats";
    static constexpr const char* kScoreBoard = "CheckPointScoreBoard";
    // Our own record of what a save wrote into the slot: each file's size and
    // checksum, so that a file cut at a line end is not taken for a whole one.
    static constexpr const char* kRecord = "CheckPointRecord";
    // Our note, beside the slots, of each slot a save wrote with its record
    // ("NN=size checksum" of its header), so that a slot whose record went
    // missing is not taken for one an older version saved without it.
    static constexpr const char* kRecordNote = "CheckPointRecordNote.txt";
    // The path of one of the five files of a slot.
    std::string SlotPath(const char* pszName, int nSlot) const;
    std::string SlotPath(int nKind, int nSlot) const;

private:
    // What a save writes into its slot: the copies taken on the GUI thread
    // (bEntryCopied false: the entry file could not be read) and their paths.
    struct structSlotSave
    {
        int nSlot = 0;
        bool bEntryCopied = false;
        std::string strEntry, strStats, strBoard, strHeader;
        std::string strSetupPath, strEntryPath, strStatsPath, strBoardPath, strHeaderPath, strRecordPath;
    };
    // The first file of a slot that could not be written, and why (errno).
    struct structSlotFault
    {
        std::string strPath;
        int nError = 0;
    };

    explicit CCheckPoint(const std::string& strFolder);
    // Sets the slot's damaged files aside (NAME.bad) and names them to the
    // user in one box; the refused ones as bits 1 << eSlot....
    unsigned SetAsideDamagedFiles(int nSlot);
    // In a slot saved with its record, each file is the one the save wrote
    // (true for a slot saved without one, false when its record is missing).
    bool FilesAsRecorded(int nSlot) const;
    // The note of the slots saved with their record: the slot's header
    // written into it (the file-write worker's thread or the GUI thread), or
    // taken out of it when the slot's record was set aside as damaged.
    static void NoteRecordedSlot(const std::string& strRecordPath, int nSlot, std::string_view header);
    void ForgetRecordedSlot(int nSlot) const;
    // A slot whose damaged record was set aside: forgotten by the note when
    // nothing else was refused, else noted with its header as it is now.
    void KeepNoteOfRefusedSlot(int nSlot, bool bFileRefused);
    // The record of a slot's five files as a save writes it: one line each,
    // "NAME=size checksum".
    static std::string RecordText(std::string_view header, std::string_view setup, std::string_view entry,
                                  std::string_view stats, std::string_view scoreBoard);
    // Save, 4.-6.: the copies of the entry file, the statistics, the
    // scoreboard and the header's text, with the paths of the slot nSlot
    // (SetSlot).
    structSlotSave TakeCopies(int nSlot) const;
    // Save, 7.: the slot's files written, the record when the others are in
    // place and the header last; false (fault: the first file that failed)
    // when the slot is not whole. The file-write worker's thread or the GUI
    // thread.
    static bool WriteSlot(const structSlotSave& save, structSlotFault& fault);
    // Tells that a slot could not be saved, and whether the checkpoint before
    // it (strPreviousHeader) is there to recover from; and, after that, that
    // a checkpoint (its header's time strTime) is saved again. Both in one
    // message window that never holds the race (TellInWindow), and on
    // standard error.
    void TellSlotFault(const structSlotFault& fault, const std::string& strPreviousHeader);
    void TellSaved(const std::string& strTime);
    void TellInWindow(const std::string& strText);
    // A slot the setting names, or the latest for 0.
    static int ResolveSlot(int nSlot);
    // A plain file is there (not a folder, not a device).
    static bool RegularFileExists(const std::string& strPath);
    ~CCheckPoint() = default;

    static CCheckPoint* s_pInstance;

    std::string m_strFolder;
    std::string m_strHeader, m_strSetup, m_strEntry, m_strStats, m_strScoreBoard;
    // The window telling that checkpoints are not saved (while it stands),
    // and the saves told failed since the last one that was written.
    std::shared_ptr<CMessageWindow> m_pFaultWindow;
    int m_nUnsaved = 0;
};
