/*
 * Turns the history log's lap lines into the phones' JSON messages, builds the lane message,
 * decides and writes the HTTP side's answers, and keeps the server's small log. A lap line goes
 * through ParseLapLine, which splits it with SplitAtTabs and evens out its numbers and ends, then
 * through BuildLapJson, and both messages are written by Json. DecideHttpRequest picks a status
 * and a file, which HttpErrorResponse or HttpFileResponse turns into the whole response. The log
 * is at most six lines and a new-lines flag, both under one mutex.
 */
#include "Network/Phones/PhoneMessages.h"

#include "CoreCode/Foundation/Util.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Keys come out in ascending order because nlohmann::json keeps objects in a std::map; replace
// puts U+FFFD where a byte is not UTF-8 instead of throwing.
std::string Json(const nlohmann::json& j)
{
    // Compact, UTF-8 as it is; a byte that is not UTF-8 can never end the server.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

// Tabs are never merged: a, two tabs, b gives a, an empty field, b; a trailing tab gives a last
// empty field, and an empty line one empty field.
std::vector<std::string> SplitAtTabs(const std::string& strLine)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = strLine.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(strLine.substr(start));
            return fields;
        }
        fields.push_back(strLine.substr(start, tab - start));
        start = tab + 1;
    }
}

structLapLineRecord ParseLapLine(const std::string& strLine)
{
    structLapLineRecord record;
    // Only the final run of line ends goes.
    std::string strText = strLine;
    while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n')) strText.pop_back();
    // The strip matters for the last field, the hardware timestamp, which is not trimmed below and
    // would otherwise keep the CR LF.
    const std::vector<std::string> fields = SplitAtTabs(strText);
    // Fewer than 15 fields, or a type other than exactly "0", returns the default record: bValid
    // false, every field empty. Fields past the fifteenth are dropped.
    if (fields.size() < structLapLineRecord::eFieldCount || fields[structLapLineRecord::eType] != "0") return record;
    for (int i = 0; i < structLapLineRecord::eFieldCount; ++i) record.arrFields[i] = fields[i];
    // Numbers written with a decimal comma read with a point.
    using F = structLapLineRecord;
    for (int i : {F::eTime, F::eLaps, F::eTotlaps, F::eLapTime, F::eHwTimestamp})
        for (char& c : record.arrFields[i])
            if (c == ',') c = '.';
    // Every C white-space character goes from both ends, vertical tab and form feed too.
    for (int i : {F::eDriver, F::eComment, F::eHeat, F::eStint, F::eLaps, F::eTotlaps, F::eLapTime})
        record.arrFields[i] = CUtil::Trim(record.arrFields[i], " \t\r\n\v\f");
    // A stint that is empty, "0" or not a number gives 0, so bIsRace is false; "2" makes it true.
    record.bIsRace = std::atoi(record.arrFields[F::eStint].c_str()) > 0;
    record.bValid = true;
    return record;
}

// Red is the low byte, so 0x0000FF gives "#ff0000"; each byte is masked to two hex digits and bits
// above 23 are ignored, so the 8-byte buffer always fits.
std::string PhoneLaneColour(unsigned long nColorRef)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, "#%02x%02x%02x", static_cast<unsigned>(nColorRef & 0xFF),
                  static_cast<unsigned>((nColorRef >> 8) & 0xFF), static_cast<unsigned>((nColorRef >> 16) & 0xFF));
    return sz;
}

std::string BuildLanesConfigJson(const std::string& strTrackName, const std::vector<structPhoneLaneInfo>& lanes)
{
    // No lanes give an empty lanes array.
    nlohmann::json jLanes = nlohmann::json::array();
    for (const structPhoneLaneInfo& lane : lanes)
        jLanes.push_back({{"farve", lane.farve}, {"navn", ToUtf8Lenient(lane.navn)}, {"nr", lane.nr}});
    return Json({{"digital", false}, {"lanes", jLanes}, {"trackName", ToUtf8Lenient(strTrackName)},
                 {"type", "lanes_config"}});
}

std::string BuildLapJson(const structLapLineRecord& r)
{
    using F = structLapLineRecord;
    // The C library's conversion, whatever the locale's decimal separator.
    std::istringstream in(r.arrFields[F::eTotlaps]);
    in.imbue(std::locale::classic());
    double dTotal = 0.0;
    // An empty or non-numeric total gives 0, "12.5" gives 12.5; only this field becomes a JSON
    // number, and valid is true only for exactly "1".
    if (!(in >> dTotal)) dTotal = 0.0;
    return Json({{"comment", ToUtf8Lenient(r.arrFields[F::eComment])},
                 {"date", ToUtf8Lenient(r.arrFields[F::eDate])},
                 {"driver", ToUtf8Lenient(r.arrFields[F::eDriver])},
                 {"heat", r.arrFields[F::eHeat]},
                 {"hwtimestamp", r.arrFields[F::eHwTimestamp]},
                 {"isRace", r.bIsRace},
                 {"laneNumber", r.arrFields[F::eLane]},
                 {"lap", r.arrFields[F::eLaps]},
                 {"raceId", r.arrFields[F::eRaceId]},
                 {"round", r.arrFields[F::eRound]},
                 {"stint", r.arrFields[F::eStint]},
                 {"time", r.arrFields[F::eLapTime]},
                 {"timeofday", r.arrFields[F::eTime]},
                 {"totalLap", dTotal},
                 {"type", "lap"},
                 {"valid", r.arrFields[F::eValid] == "1"}});
}

std::string GetMimeType(const std::string& strPath)
{
    const std::string strName = NameOf(strPath);
    std::string strExt = ExtensionOf(strName);
    if (strName == "." || strName == ".." || strExt.empty()) return "application/octet-stream";
    // Lower-cased first, so INDEX.HTML matches the table; any extension not listed gets
    // application/octet-stream.
    for (char& c : strExt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".svg", "image/svg+xml"}, {".ico", "image/x-icon"}};
    for (const auto& [pszExt, pszType] : kTypes)
        if (strExt == pszExt) return pszType;
    return "application/octet-stream";
}

// The first failing check decides: method exactly GET (else 405); a path present, free of control
// characters, not only a query, with no "..", not absolute or drive-lettered (each 400); the
// folder and file resolved, the file regular and inside the folder (each 404). Percent escapes are
// not decoded. GET /app.js?v=2 HTTP/1.1 serves app.js.
structHttpDecision DecideHttpRequest(const std::string& strRequestLine, const std::string& strRoot)
{
    auto answer = [](int nStatus, const char* pszReason) { return structHttpDecision{nStatus, pszReason, {}}; };
    // The first line, split at white space: method, path, version (unused).
    std::string strLine = strRequestLine.substr(0, strRequestLine.find('\n'));
    std::istringstream words(strLine);
    std::string strMethod, strPath;
    words >> strMethod >> strPath;
    if (strMethod != "GET") return answer(405, "Method Not Allowed");
    if (strPath.empty()) return answer(400, "Bad Request");
    for (unsigned char c : strPath)
        if (c < 0x20 || c == 0x7F) return answer(400, "Bad Request");
    strPath = strPath.substr(0, strPath.find('?'));
    if (strPath.empty()) return answer(400, "Bad Request");
    if (strPath == "/") strPath = "/index.html";
    if (strPath.find("..") != std::string::npos) return answer(400, "Bad Request");
    // The rest after the first character, relative to the folder; '\' separates as '/' does.
    std::string strRest = strPath.substr(1);
    for (char& c : strRest)
        if (c == '\\') c = '/';
    // With the leading character cut, //etc/passwd leaves /etc/passwd and /C:/x leaves C:/x, both
    // refused.
    if (strRest.empty() || strRest[0] == '/' || (strRest.size() > 1 && strRest[1] == ':'))
        return answer(400, "Bad Request");
    std::error_code ec;
    const fs::path root = fs::canonical(strRoot, ec);
    // A missing served folder makes every request 404.
    if (ec) return answer(404, "Not Found");
    const fs::path file = fs::canonical(root / strRest, ec);
    if (ec || !fs::is_regular_file(file, ec)) return answer(404, "Not Found");
    // Confinement: the file, links resolved, lies inside the folder.
    const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (mismatch.first != root.end()) return answer(404, "Not Found");
    return structHttpDecision{200, "OK", file.string()};
}

std::string HttpErrorResponse(int nStatus, const std::string& strReason)
{
    const std::string strBody =
        "<html><body><h1>" + std::to_string(nStatus) + " " + strReason + "</h1></body></html>";
    return "HTTP/1.1 " + std::to_string(nStatus) + " " + strReason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(strBody.size()) +
           "\r\nConnection: close\r\n\r\n" + strBody;
}

std::string HttpFileResponse(const std::string& strPath)
{
    // A plain file only: a FIFO at its name never holds the page.
    std::string strBody;
    // A file that cannot be read still gets 200 with Content-Length 0.
    if (!ReadFileBytes(strPath, strBody)) strBody.clear();
    return "HTTP/1.1 200 OK\r\nContent-Type: " + GetMimeType(strPath) +
           "\r\nContent-Length: " + std::to_string(strBody.size()) + "\r\nConnection: close\r\n\r\n" + strBody;
}

namespace {
std::mutex g_logLock;
std::deque<std::string> g_log;  // oldest first
bool g_bNewLogLines = false;
}  // namespace

// Example: "handle_write_frame error: asio.misc:2 (End of file)" gives "a phone went away while it
// was being sent to (End of file)".
std::string PhoneLibraryLine(const std::string& strLibraryLine)
{
    // The library writes "<where> error: <category>:<value> (<reason>)", or
    // a text of its own.
    std::string strWhere = strLibraryLine, strReason;
    size_t nError = std::string::npos;
    for (size_t n = strLibraryLine.find(" error: "); n != std::string::npos;
         n = strLibraryLine.find(" error: ", n + 1)) {
        const size_t nCode = n + 8, nOpen = strLibraryLine.find(" (", n + 8);
        const size_t nColon = strLibraryLine.find(':', nCode);
        // An occurrence fits only when a colon precedes " (", the line ends in ')', and the code
        // holds no space; otherwise the next " error: " is tried, and the first fit wins.
        if (nOpen == std::string::npos || nColon > nOpen || strLibraryLine.back() != ')' ||
            strLibraryLine.find(' ', nCode) != nOpen)
            continue;
        nError = n;
        strWhere = strLibraryLine.substr(0, n);
        strReason = strLibraryLine.substr(nOpen + 2, strLibraryLine.size() - nOpen - 3);
        break;
    }
    while (!strWhere.empty() && (strWhere.back() == ' ' || strWhere.back() == '.')) strWhere.pop_back();
    static const struct
    {
        const char* pszWhere;
        const char* pszSaid;
    } kSaid[] = {
        {"handle_write_frame", "a phone went away while it was being sent to"},
        {"Protocol error close frame", "a phone broke the protocol and could not be sent the close"},
        {"Fatal boundaries checking error", "a phone's data could not be read"},
        {"Internal library error: Processor", "a phone's connection could not be set up"},
        {"Internal library error: missing processor", "a phone's connection could not be set up"},
    };
    std::string strSaid;
    for (const auto& said : kSaid)
        if (strWhere == said.pszWhere) strSaid = said.pszSaid;
    // Anything else: the connection failed, for the reason given.
    if (strSaid.empty()) {
        strSaid = "a phone's connection failed";
        // Only a line with no fitting error part keeps the whole line as its reason; an empty line
        // gives just the phrase.
        if (strReason.empty() && nError == std::string::npos) strReason = strLibraryLine;
    }
    return strReason.empty() ? strSaid : strSaid + " (" + strReason + ")";
}

void AddPhoneServerLog(const std::string& strText)
{
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        while (g_log.size() >= 6) g_log.pop_front();
        // The oldest go first until five remain, so there are never more than six.
        g_log.push_back(strText);
        g_bNewLogLines = true;
    }
    std::fprintf(stderr, "%s\r\n", strText.c_str());
}

std::string GetPhoneServerLogText()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    std::string strOut;
    // Each line goes in front of the earlier ones, so a, b, c read c, b, a; an empty log gives an
    // empty string.
    for (const std::string& strLine : g_log) strOut = strLine + "\r\n" + strOut;
    g_bNewLogLines = false;
    return strOut;
}

bool HasNewPhoneServerLogLines()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    return g_bNewLogLines;
}

void ClearPhoneServerLog()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.clear();
    g_bNewLogLines = false;
}
