// The texts the instance link shows to the user. CLinkLog keeps the last 50
// level-1 lines for the connection window and, while the link server runs,
// appends every line of every level to the link log file of the data folder,
// "ServerLog/<yyyy>/ServerLog<yymmdd>.txt" (named by the date of its first
// line, then kept open for the rest of the process). The chat window's lines
// are CChatLog's (ChatLog.h).
#pragma once

#include "CoreCode/LinkMessages/LinkSeams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Control characters replaced by a blank: a text from a peer (a client
// name, a chat line) cannot start a line of its own in a log.
std::string BlankControlCharacters(const std::string& strText);

// A ring of the newest 50 lines with its new-lines flag.
class CLogRing
{
public:
    enum { eLineCount = 50 };

    // Advances to the next slot (0 after 49) and stores the text there.
    void Add(const std::string& strText);
    // The newest n lines (at most 50), oldest first, separated by CR LF;
    // clears the new-lines flag.
    std::string GetLastLines(int n);
    // Empties every slot and clears the flag; the newest slot stays where it is.
    void Clear();
    bool HasNewLines() const { return bNewLines; }
    int GetIndex() const { return nIndex; }

private:
    std::string lines[eLineCount];
    int nIndex = 0;
    bool bNewLines = false;
};

class CLinkLog : public ILinkLog
{
public:
    using StampSource = std::function<std::uint32_t()>;

    // Created on first use (any thread).
    static CLinkLog* GetInstance();
    // Installs the log behind LinkLog() unless another log is installed.
    static void Install();
    // Removes it from LinkLog() and deletes it (the engine's destructor,
    // after the link's threads have stopped).
    static void DestroyInstance();

    CLinkLog();
    ~CLinkLog() override;
    CLinkLog(const CLinkLog&) = delete;
    CLinkLog& operator=(const CLinkLog&) = delete;

    // Level 1 lines go into the ring; every line goes to the file while the
    // link server runs. Any thread.
    void Add(const std::string& strText, int nLevel) override;
    std::string GetLastLines(int n);
    // Empties the ring; returns an empty text.
    std::string Clear();
    // A level-1 line was added since the last GetLastLines or Clear.
    bool HasNewLines();
    // Appends one line to the file, opening the file first when needed.
    void WriteToFile(const std::string& strText);

    bool IsFileOpen();
    // The file's path once it is open.
    std::string GetFilePath();
    // Where the millisecond stamp of a file line comes from (the race
    // clock's program stamp by default).
    void SetStampSource(StampSource fnStamp);

    // data folder + "ServerLog/<yyyy>/ServerLog<yymmdd>.txt"
    static std::string FilePath(const std::string& strDataPath, int nYear, int nMonth, int nDay);

private:
    void WriteToFileLocked(const std::string& strText);

    std::mutex m_lock;  // the ring and the file
    CLogRing m_ring;
    bool bFileOpen = false;
    int m_fdLogFile = -1;
    std::string m_strFilePath;
    StampSource m_fnStamp;

    static std::atomic<CLinkLog*> s_pInstance;
};
