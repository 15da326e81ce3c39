// What the phone server says and serves, without the network: lap lines of
// the history log parsed and turned into the phones' JSON messages, the lane
// configuration, the request-line rules of the HTTP side, the server's
// small log, and the WebSocket library's lines in the program's words.
#pragma once

#include <string>
#include <vector>

// One queued history line. The fields in history-column order.
struct structLapLineRecord
{
    enum EField { eDate, eTime, eType, eDriver, eComment, eHeat, eStint, eLane, eLaps, eTotlaps, eLapTime,
                  eValid, eRound, eRaceId, eHwTimestamp, eFieldCount };
    bool bValid = false;
    std::string arrFields[eFieldCount];
    bool bIsRace = false;
};

struct structPhoneLaneInfo
{
    int nr = 0;
    std::string navn;   // lane name
    std::string farve;  // '#' and six lower-case hex digits, red first
};

// n TABs give n + 1 fields, empty ones included.
std::vector<std::string> SplitAtTabs(const std::string& strLine);
// A lap line (15 or more columns, Type "0"); otherwise an invalid record.
structLapLineRecord ParseLapLine(const std::string& strLine);
// "#rrggbb" of a Windows RGB value.
std::string PhoneLaneColour(unsigned long nColorRef);
// The two messages, serialised compactly with their keys in ascending order.
std::string BuildLanesConfigJson(const std::string& strTrackName, const std::vector<structPhoneLaneInfo>& lanes);
std::string BuildLapJson(const structLapLineRecord& record);

// The HTTP side's answer to one request line.
struct structHttpDecision
{
    int nStatus = 0;          // 200, 400, 404, 405
    std::string strReason;    // "OK", "Bad Request" ...
    std::string strFile;      // the file to serve (status 200)
};
// strRoot is the served folder. Only GET of a regular file inside the folder
// (after symbolic links are resolved) is served.
structHttpDecision DecideHttpRequest(const std::string& strRequestLine, const std::string& strRoot);
std::string GetMimeType(const std::string& strPath);
std::string HttpErrorResponse(int nStatus, const std::string& strReason);
std::string HttpFileResponse(const std::string& strPath);
// The longest request line read; a longer one closes the connection.
constexpr std::size_t kMaxHttpRequestLine = 8192;

// A line the WebSocket library writes about a connection, in the program's
// words: what happened to the phone and the reason the system gave, without
// the library's own names and error categories.
std::string PhoneLibraryLine(const std::string& strLibraryLine);

// The server's log: the 6 newest lines.
void AddPhoneServerLog(const std::string& strText);
// Newest first, each line ending in CR LF; clears the new-lines flag.
std::string GetPhoneServerLogText();
bool HasNewPhoneServerLogLines();
void ClearPhoneServerLog();
