// The history log: the race history of a day in one tab-separated text file,
// data folder + "History/<yyyy>/History<yymmdd>.txt", to which every lap and
// every notable event is appended as one line at once. The file is opened for
// appending when the log is created (the date of that moment names it, so a
// run past midnight keeps the day's file); each line reaches the file with one
// write call and no buffer in between (CTextFile, in UTF-16 when the day's
// file begins with its byte-order mark), so a killed program loses no line
// already written, and a background thread puts the file on the disk at most
// once a second while lines are written. Lap lines also go to the phones.
//
// A day's file that exists but cannot be opened (a folder, a link, no
// permission) leaves the history off for the run; the user is told once in a
// message window. A line the disk does not take (full) is cut off again, so
// the file keeps only whole lines, and the user is told once per run in the
// same way; later lines are tried again and land whole when there is room.
// Only a data folder that cannot hold the file ends the program (exit code 1,
// after the message).
#pragma once

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Records/HistoryFlushClock.h"
#include "CoreCode/Records/HistoryLog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CHistory : public IHistoryLog
{
public:
    using SyncFunction = std::function<int(int)>;
    using LapLineSink = std::function<void(const std::string&)>;

    // Creates the log on first use and installs it as the process-wide history
    // log unless another log is installed already.
    static CHistory* GetInstance();
    static CHistory* PeekInstance() { return s_pInstance.load(); }
    // Writes the end event and closes the file (the core's wiring at shut-down).
    static void DestroyInstance();

    // Opens today's file and writes the title line and the start event. The
    // dictionary is loaded first; the first word of the language setting is
    // taken now and kept. When the file cannot be made the process ends
    // (exit code 1); when it exists but cannot be opened, nothing is written.
    // pClock and fnSync replace the flush's clock and its sync call.
    explicit CHistory(std::unique_ptr<IHistoryFlushClock> pClock = nullptr, SyncFunction fnSync = nullptr);
    ~CHistory() override;
    CHistory(const CHistory&) = delete;
    CHistory& operator=(const CHistory&) = delete;

    // Any thread.
    void WriteEvent(const std::string& strText, double dDeviceTime) override;
    // GUI thread (the numbers are formatted with the current settings).
    void WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint, int nLane,
                  float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound, int nRaceId,
                  double dDeviceTime) override;

    // Lets the user choose a history file and shows it in the viewer; today's
    // file stays open and keeps being written meanwhile.
    void ShowHistoryFile();
    // Lets the user choose a history file and opens it with the spreadsheet program.
    void OpenInSpreadsheet();

    const std::string& GetPath() const { return m_strPath; }
    bool IsOpen();
    bool IsEnglish() const { return m_bEnglish; }
    // Where lap lines go besides the file (nowhere until set: the core's
    // wiring hands them to the phone server); set before the log is used.
    void SetLapLineSink(LapLineSink fnSink) { m_fnLapLineSink = std::move(fnSink); }

    // The title line of a history file (translated titles, no separator rule).
    static std::string TitleLine();
    // The event that opens the file's lines again after nLost could not be
    // written: "The race history is written again: 3 lines were lost while
    // it could not be written".
    static std::string ResumedText(long nLost);
    // The data folder's history file of a date: History/<yyyy>/History<yymmdd>.txt.
    static std::string FilePath(const std::string& strDataPath, int nYear, int nMonth, int nDay);

private:
    // Puts the local date and time in front of the rest of a line, applies the
    // separator rule and appends the line; returns the line written (empty
    // when nothing was written).
    std::string AppendLine(const std::string& strRest);
    // Under the line lock.
    bool WriteText(const std::string& strText);
    // The file cannot be opened, or a line could not be written (a full
    // disk): the user is told in a message window, once per outage.
    void TellNotWritten(int nError);
    // Lines are written again after nLost could not be: told in a message
    // window (the history's own line says it too).
    void TellWrittenAgain(long nLost);
    // Both are told in one window while it stands: a disk that fills and
    // frees again and again updates it instead of opening new ones.
    void Tell(const std::string& strText);
    std::string ChooseHistoryFile();
    void FlushThread();

    static std::atomic<CHistory*> s_pInstance;

    std::string m_strPath;
    bool m_bEnglish = true;
    std::mutex m_lock;  // the open flag, every write, the close
    CTextFile m_file;
    bool m_bOpen = false;
    // A line that could not be written: the first error, and whether it was told.
    bool m_bWriteFailed = false;
    bool m_bWriteFailureTold = false;
    int m_nWriteError = 0;
    // Lines not written since the file last took one.
    long m_nLinesLost = 0;
    std::atomic<bool> m_bWritten{false};
    std::mutex m_windowLock;
    std::shared_ptr<CMessageWindow> m_pWindow;  // what was told last (under m_windowLock)
    std::unique_ptr<IHistoryFlushClock> m_pClock;
    SyncFunction m_fnSync;
    LapLineSink m_fnLapLineSink;
    std::thread m_flusher;
};
