// The texts the instance link shows to the user. CLinkLog keeps the last 50
// level-1 lines for the connection window and, while the link server runs,
// appends every line of every level to the link log file of the data folder,
// "ServerLog/<yyyy>/ServerLog<yymmdd>.txt" (named by the date of its first
// line, then kept open for the rest of the process). Lines a connection may
// repeat without end (a trace of each relayed message, a rejected message)
// are summed up: the first of each second is written, and when the second is
// over one line with the count of the rest. Lines about connections that have
// not signed on are summed across connections, by peer address and kind, and
// those of a signed-on track by its client name and kind (a track that signs
// on again is one with its earlier connections): the first is written, the
// rest counted over a window that starts at 1 s and doubles (up to a minute),
// each window with lines in it closed by one line with its count; the run
// ends, and the next line is written as it comes, only after a minute's
// window with none (lines that come in bursts every few seconds stay summed).
// Beyond 16 addresses of a kind at once, the lines of further addresses are
// summed as one; every track (at most 32) keeps its name. The chat window's
// lines are CChatLog's (ChatLog.h).
#pragma once

#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "Network/Link/LogRing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class CLinkLog : public ILinkLog
{
public:
    using StampSource = std::function<std::uint32_t()>;

    // Created on first use (any thread).
    static CLinkLog* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CLinkLog* PeekInstance() { return s_pInstance.load(); }
    // Installs the log behind LinkLog() unless another log is installed.
    static void Install();
    // Removes it from LinkLog() and deletes it (the core's wiring at
    // shut-down, after the link's threads have stopped).
    static void DestroyInstance();

    CLinkLog();
    ~CLinkLog() override;
    CLinkLog(const CLinkLog&) = delete;
    CLinkLog& operator=(const CLinkLog&) = delete;

    // Level 1 lines go into the ring; every line goes to the file while the
    // link server runs. Any thread.
    void Add(const std::string& strText, int nLevel) override;
    // The first line of a connection's kind in a second is written; the
    // rest of that second are counted, and written as one line ("... [N
    // more like this within 1 s]") by the first line or flush after it.
    void AddRepeated(std::int32_t nOrigin, const std::string& strKind, const std::string& strText,
                     int nLevel) override;
    // Summed by address and kind (see above); true when written now.
    bool AddFromAddress(const std::string& strAddress, const std::string& strKind, const std::string& strText,
                        int nLevel) override;
    void SetOriginAddress(std::int32_t nOrigin, const std::string& strAddress) override;
    void FlushRepeated() override;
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
    // The key a signed-on track's lines are summed under (in place of an
    // address): "track <name>".
    static std::string KeyOfTrack(const std::string& strClientName);

    enum {
        eRepeatWindowMs = 1000,
        eLongestAddressWindowMs = 60000,
        eAddressesPerKind = 16,
    };

private:
    // The lines of one connection's kind in the current second.
    struct structRepeat
    {
        std::uint32_t nSince = 0;  // stamp of the line written
        std::uint32_t nCount = 0;  // lines not written since
        std::string strLast;       // the newest of them, cleaned
        int nLevel = 0;
    };
    // The lines of one address's kind in the current window.
    struct structAddressRepeat
    {
        std::uint32_t nSince = 0;     // stamp the window began
        std::uint32_t nWindowMs = 0;  // its length
        std::uint32_t nCount = 0;     // lines not written in it
        std::string strLast;          // the newest of them, cleaned
        int nLevel = 0;
    };
    using AddressKey = std::pair<std::string, std::string>;  // address, kind
    bool AddFromAddressLocked(const std::string& strAddress, const std::string& strKind, std::string strLine,
                              int nLevel, bool bServerRunning);
    // Writes the window's sum when it counted lines; the window goes on,
    // doubled. False when a minute's window had none (the run is over).
    bool CloseAddressWindowLocked(const AddressKey& key, structAddressRepeat& repeat, std::uint32_t nNow,
                                  bool bServerRunning);
    void AddLocked(const std::string& strLine, int nLevel, bool bServerRunning);
    // The sum of a second's unwritten lines, when there were any.
    void WriteSumLocked(const structRepeat& repeat, bool bServerRunning);
    void WriteToFileLocked(const std::string& strText);

    std::mutex m_lock;  // the ring and the file
    CLogRing m_ring;
    bool bFileOpen = false;
    int m_fdLogFile = -1;
    std::string m_strFilePath;
    StampSource m_fnStamp;
    std::map<std::pair<std::int32_t, std::string>, structRepeat> m_repeats;
    std::map<AddressKey, structAddressRepeat> m_addressRepeats;
    std::map<std::string, int> m_addressesOfKind;
    std::map<std::int32_t, std::string> m_originAddresses;

    static std::atomic<CLinkLog*> s_pInstance;
};
